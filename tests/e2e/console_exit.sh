#!/usr/bin/env bash
# Plays a new user under a virtual X server: starts the game windowed without
# movies, opens the console with the key left of 1, takes a screenshot with
# the console open (it must show the log's text), types EXIT and Return, and
# checks that the game ends with exit code 0.
# Usage: console_exit.sh <path of the corvantis executable>
set -euo pipefail
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
start_game -F -M -W3
# A first shot proves that keys reach the game, so the key that opens the
# console is not lost while the game takes its focus.
shoot
rm -f Shot0001.TGA
tap grave
# The log lines fill the panel above the input line once it is down: white
# text on the dark panel, so a fair share of the lower half is bright. The
# shot is stored bottom row first; -auto-orient puts its top row first.
bright_text() {
  $im_convert Shot0001.TGA -auto-orient -crop 780x280+10+300 -colorspace gray -threshold 70% -format '%[fx:mean]' info:
}
for _ in $(seq 1 40); do
  shoot
  bright=$(bright_text)
  awk -v b="$bright" 'BEGIN { exit !(b > 0.002) }' && break
  rm -f Shot0001.TGA  # still sliding down: look again
done
$im_convert Shot0001.TGA -auto-orient console.png
awk -v b="$bright" 'BEGIN { exit !(b > 0.002) }' || fail "no log text on the console ($bright)"

xdotool type --delay 50 EXIT
tap Return
end_game
grep -q "EXIT" Console.RTF || fail "the typed line was not echoed"
echo "e2e: console showed the log, EXIT ended the game with 0"
INNER

status=0
in_fresh_x session.sh || status=$?
[ -f console.png ] && cp console.png "$pictures/console_e2e.png"
exit "$status"
