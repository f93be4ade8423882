#!/usr/bin/env bash
# Starts the game as a player would (windowed, no movies, verbose log) under a
# virtual X server, presses Print, checks the 800x600 screenshot, asks the
# game to quit and checks that it shut down cleanly.
# Usage: screenshot_and_quit.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"

session_script session.sh <<'INNER'
start_game -F -M -W3
shoot
size=$($im_identify -format '%m %wx%h' Shot0001.TGA)
[ "$size" = "TGA 800x600" ] || fail "Shot0001.TGA is '$size'"

kill -TERM "$pid"
end_game
grep -q "Shutting down\.\.\." Console.RTF || fail "no 'Shutting down...' in Console.RTF"
echo "e2e: screenshot $size, clean exit"
INNER

in_fresh_x session.sh
