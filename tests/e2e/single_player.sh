#!/usr/bin/env bash
# Plays a new user into single play under a virtual X server: on a fresh
# profile the single-player entry loads the prologue through the loading
# screen and the game becomes the current state, as PRINTMLPSTACK tells in
# the console; Escape shows the main menu
# over it and a second Escape goes back into the game. The states are read
# from the verbose log's frame lines ("Using <state> for ...").
# Usage: single_player.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
rm -f Misc/Config.OVS*

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
start_game -F -M -W3
shoot
mark=$(log_mark)
press Return  # the selection starts on single player
state_after "$mark" Loading
state_after "$mark" Game
console PRINTMLPSTACK "MLPStack has"
log_since "$mark" | grep -aE "[0-9]\. Game" > /dev/null || fail "PRINTMLPSTACK does not name Game"
mark=$(log_mark)
press Escape
state_after "$mark" Main
mark=$(log_mark)
press Escape
state_after "$mark" Game
kill -TERM "$pid"
end_game
echo "e2e: single player loaded the prologue; Escape showed the main menu and went back"
INNER

in_fresh_x session.sh
