#!/usr/bin/env bash
# Ends the test start with SIGTERM, as a desktop or a script ending the game
# does, at four moments of one play, each in a start of its own: before its
# window, while it waits for a display that does not answer yet (x_proxy.py
# in front of the run's X server, taking no connections; the signal killed
# the game there, before SDL's quit handling existed); while the loading
# screen loads the world; during the three-second countdown; and while the
# player's car drives up the street with Up held. Each time the game must log
# "Shutting down..." and end with exit code 0.
# Usage: test_start_sigterm.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"

# Ends the game with SIGTERM and checks that it shut down cleanly.
terminate() {
  kill -TERM "$pid"
  end_game
  grep -q "Shutting down\.\.\." Console.RTF || fail "no 'Shutting down...' after SIGTERM $1"
  echo "e2e: SIGTERM $1: the game shut down and ended with 0"
}

# Before its window: the display takes no connections, the game waits.
late_display -F -M -W3 -TEST
until grep -q "waiting up to .* for the display" game.out; do waiting "waiting for the display"; done
terminate "while waiting for its display"
kill -TERM "$proxy"

# While loading: the loading screen has begun the world's stages.
start_game -F -M -W3 -TEST
# Its stages run once it has faded in, a second into its state.
until frame_state | awk '$1 == "Loading" && $2 >= 1 { ok = 1 } END { exit !ok }'; do
  waiting "loading the world"
done
terminate "while loading the world"
echo "e2e: the last frame: $(frame_state)"

# During the countdown: the mission's first frames.
start_game -F -M -W3 -TEST
state_after 0 Game
awk -v t="$(game_time)" 'BEGIN { exit !(t < 3) }' || fail "the countdown was over before SIGTERM ($(game_time) s)"
terminate "during the countdown"

# While driving: the car is the player's once the countdown is over.
start_game -F -M -W3 -TEST
state_after 0 Game
until awk -v t="$(game_time)" 'BEGIN { exit !(t >= 4.5) }'; do waiting "the countdown"; done
xdotool keydown Up
frames_past "$(($(frames) + 2))" "pressing Up"
run_for 1
terminate "while driving"
xdotool keyup Up
INNER

in_fresh_x session.sh
