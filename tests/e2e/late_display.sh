#!/usr/bin/env bash
# Starts the game as a player would (windowed, no movies, verbose log) on an
# X display that answers late: x_proxy.py stands in front of the run's X
# server and takes no connections when the game starts, as an X server
# started just before the game does not yet, and like a server that resets
# itself when its last client leaves, it drops whoever connects once its
# clients have all gone. The game must wait for the display and say so on
# standard error (it used to end at once, with no video device and exit code
# 1), each time it says so the display answers; and it must keep its first
# connection until its window is made (the desktop's size and the window come
# over one connection), so the display drops none of the game's. The game then
# shows its menu (800 x 600 shots until it has faded in) and SIGTERM ends it
# with 0.
# Usage: late_display.sh <path of the corvantis executable>
set -euo pipefail
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
export pictures
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
late_display -F -M -W3
echo "e2e: the game starts on :$late, which takes no connections yet"
export DISPLAY=":$late"
# Each time the game says it waits, the display takes connections again.
answered=0
until grep -aq "qzEngine: Using " Console.RTF; do
  said=$(grep -c "waiting up to .* for the display" game.out || true)
  if [ "$said" -gt "$answered" ]; then
    echo "e2e: the game waits for the display: $(grep "waiting up to" game.out | tail -n 1)"
    kill -USR1 "$proxy"
    answered=$said
  fi
  waiting "starting on a display that answers late"
done
grep -q "the display answered after" game.out || fail "the game does not say that the display answered"
window=$(xdotool search --name '^Corvantis$' | head -n 1)
[ -n "$window" ] || fail "no window"
shoot
size=$($im_identify -format '%m %wx%h' Shot0001.TGA)
[ "$size" = "TGA 800x600" ] || fail "Shot0001.TGA is '$size'"
# The menu fades in from black: shots until a fair share of it is lit.
lit() { $im_convert Shot0001.TGA -colorspace gray -format '%[fx:mean]' info:; }
until awk -v m="$(lit)" 'BEGIN { exit !(m > 0.05) }'; do
  waiting "showing the main menu"
  shot_now
done
$im_convert Shot0001.TGA -auto-orient "$pictures/late_display_e2e.png"
echo "e2e: the main menu shows ($(lit) of full brightness)"
kill -TERM "$pid"
end_game

kill -TERM "$proxy"
wait "$proxy" || true
counts=$(grep "^connections" proxy.out || true)
echo "e2e: the display: $counts"
case "$counts" in
  "connections "*" dropped 0") ;;
  *) fail "the game left the display without a client during its start, which dropped its next connection ($counts)" ;;
esac
echo "e2e: the game waited for the display, kept its connection and ended with 0"
INNER

in_fresh_x session.sh
