#!/usr/bin/env bash
# Starts the game as a player would (windowed, no movies, verbose log) under a
# virtual X server, presses Print, checks the 800x600 screenshot, asks the
# game to quit and checks that it shut down cleanly.
# Usage: screenshot_and_quit.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"

cat > run.sh <<'INNER'
set -euo pipefail
# Only the X server: a game that cannot reach it must not run unseen on
# another video driver.
export SDL_VIDEODRIVER=x11
export SDL_AUDIODRIVER=dummy
rm -f Console.RTF game.out no_display
./corvantis -F -M -W3 > game.out 2>&1 &
pid=$!
fail() { echo "e2e: $*"; kill -KILL "$pid" 2>/dev/null || true; tail -n 40 game.out || true; exit 1; }

window=""
for _ in $(seq 1 240); do
  window=$(xdotool search --name '^Corvantis$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    # Now and then a fresh virtual X server refuses connections on a busy
    # machine; the game then has no renderer. That is the server: try another.
    grep -q "D3D9Video: Cannot create renderer" Console.RTF 2>/dev/null && { echo "e2e: no usable display"; touch no_display; exit 1; }
    fail "the game ended before its window appeared"
  fi
  sleep 0.25
done
[ -n "$window" ] || fail "no window"
# Keys pressed before the keyboard is set up are lost; the verbose log says
# when it is.
for _ in $(seq 1 480); do
  grep -q "ENGINE: Keyboard inited" Console.RTF 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended during start-up"
  sleep 0.25
done
grep -q "ENGINE: Keyboard inited" Console.RTF || fail "the keyboard was never set up"
# A slow frame may miss a key that comes too early after the focus, so Print
# is pressed again every few seconds until the first shot is there.
for i in $(seq 0 239); do
  [ -s Shot0001.TGA ] && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended before its screenshot"
  if [ $((i % 12)) -eq 0 ]; then
    xdotool windowfocus --sync "$window"
    sleep 0.5
    xdotool key Print
  fi
  sleep 0.25
done
[ -s Shot0001.TGA ] || fail "no Shot0001.TGA"
sleep 0.5  # the file is complete once the frame that wrote it is over
size=$(identify -format '%m %wx%h' Shot0001.TGA)
[ "$size" = "TGA 800x600" ] || fail "Shot0001.TGA is '$size'"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q "Shutting down\.\.\." Console.RTF || fail "no 'Shutting down...' in Console.RTF"
echo "e2e: screenshot $size, clean exit"
INNER

for attempt in 1 2 3; do
  status=0
  xvfb-run -a -s "-screen 0 1024x768x24" bash run.sh || status=$?
  [ -e no_display ] || exit "$status"
done
echo "e2e: no usable virtual X server in three tries"
exit 1
