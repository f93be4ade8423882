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

cat > run.sh <<'INNER'
set -euo pipefail
# Only the X server: a game that cannot reach it must not run unseen on
# another video driver.
export SDL_VIDEODRIVER=x11
export SDL_AUDIODRIVER=dummy
rm -f Console.RTF game.out no_display Shot0001.TGA
./corvantis -F -M -W3 > game.out 2>&1 &
pid=$!
fail() { echo "e2e: $*"; kill -KILL "$pid" 2>/dev/null || true; tail -n 40 game.out || true; exit 1; }

window=""
for _ in $(seq 1 240); do
  window=$(xdotool search --name '^Corvantis$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    # A fresh virtual X server may refuse connections on a busy machine.
    grep -q "D3D9Video: Cannot create renderer" Console.RTF 2>/dev/null && { echo "e2e: no usable display"; touch no_display; exit 1; }
    fail "the game ended before its window appeared"
  fi
  sleep 0.25
done
[ -n "$window" ] || fail "no window"
for _ in $(seq 1 480); do
  grep -q "ENGINE: Keyboard inited" Console.RTF 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended during start-up"
  sleep 0.25
done
grep -q "ENGINE: Keyboard inited" Console.RTF || fail "the keyboard was never set up"
xdotool windowfocus --sync "$window"
sleep 1  # a slow frame may miss a key that comes right after the focus
xdotool key grave
sleep 2  # the panel slides down over one second
# Print is pressed again every few seconds until the shot is there.
for i in $(seq 0 239); do
  [ -s Shot0001.TGA ] && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended before its screenshot"
  [ $((i % 12)) -eq 0 ] && xdotool key Print
  sleep 0.25
done
[ -s Shot0001.TGA ] || fail "no Shot0001.TGA"
sleep 0.5  # the file is complete once the frame that wrote it is over
# The shot is stored bottom row first; -auto-orient puts its top row first.
convert Shot0001.TGA -auto-orient console.png
# The log lines fill the panel above the input line: white text on the dark
# panel, so a fair share of the lower half is bright.
bright=$(convert Shot0001.TGA -auto-orient -crop 780x280+10+300 -colorspace gray -threshold 70% -format '%[fx:mean]' info:)
awk -v b="$bright" 'BEGIN { exit !(b > 0.002) }' || fail "no log text on the console ($bright)"

xdotool type --delay 50 EXIT
xdotool key Return
status=0
for _ in $(seq 1 240); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.25
done
kill -0 "$pid" 2>/dev/null && fail "EXIT did not end the game"
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q "EXIT" Console.RTF || fail "the typed line was not echoed"
echo "e2e: console showed the log, EXIT ended the game with 0"
INNER

for attempt in 1 2 3; do
  status=0
  xvfb-run -a -s "-screen 0 1024x768x24" bash run.sh || status=$?
  [ -e no_display ] && continue
  [ -f console.png ] && cp console.png "$pictures/console_e2e.png"
  exit "$status"
done
echo "e2e: no usable virtual X server in three tries"
exit 1
