#!/usr/bin/env bash
# Two players meet through the test lobby web server (lobby_server.py) on
# loopback, each game in its own folder under its own virtual X server, both
# browsers on the internet list: Alpha opens a game and the server lists it
# under its game name; Bravo's browser shows the row with "1 (4)" and a double
# click joins it once the server has vouched for Bravo; both lobbies list both
# names; Alpha leaves, the server's list empties and Bravo is back at
# "MPMenu"; Bravo's refresh lists nothing. The shots of both browsers and
# lobbies go to test-pictures. The game port moves to a free one and the
# beacons an internet host sends too stay on loopback (127.255.255.255).
# Usage: internet_lobby.sh <path of the corvantis executable>
set -euo pipefail
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
server_script=$(cd "$(dirname "$0")/../multiplayer/lobby" && pwd)/lobby_server.py
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
source "$(dirname "$0")/two_games.sh"
loopback_network

# The lobby server, on 127.0.0.1 only; it ends itself just after the run's
# deadline if nothing else ends it.
mkdir lobby_server
lobby_state=$PWD/lobby_server/state lobby_record=$PWD/lobby_server/record
/usr/bin/python3 "$server_script" serve lobby_server/port "$lobby_record" "$lobby_state" 600 > lobby_server/out 2>&1 &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; remove_work' EXIT
for _ in $(seq 1 6000); do
  [ -s lobby_server/port ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat lobby_server/out; exit 1; }
  sleep 0.01
done
[ -s lobby_server/port ] || { echo "e2e: the lobby server did not start"; exit 1; }
export CORVANTIS_LOBBY_SERVER=127.0.0.1:$(cat lobby_server/port) lobby_state lobby_record

two_game_folders 0

cat > bravo.sh <<'INNER'
set -euo pipefail
source "$1"
deadline=$((SECONDS + time_left))
start_game -F -M -W3
pid_b=$pid window_b=$window display_b=$DISPLAY

source "$lobby_helpers"
# The requests of a kind the lobby server has read so far.
requests_to() { grep -ac "$(printf '%s' "$1" | od -An -tx1 | tr -d ' \n')" "$lobby_record" || true; }

as_alpha
to_browser
mark_a=$(log_mark)
click_at 490 70  # create
state_after "$mark_a" Hub
until grep -aq $'\tAlpha game\t1$' "$lobby_state"; do waiting "the lobby server listing Alpha's game"; done

as_bravo
mark_b=$(log_mark)
to_browser
until logged_since "$mark_b" "qzMPScreen_Live: listed Alpha game, 1 (4)"; do waiting "Bravo listing Alpha's game"; done
lobby_shot internet_browser_bravo.png
bravo_joins "Alpha taking Bravo in once the server vouched for Bravo"
lobby_shot internet_lobby_alpha.png
as_bravo
lobby_shot internet_lobby_bravo.png

# Alpha leaves: the server forgets the game and Bravo is sent back.
mark_b=$(log_mark)
as_alpha
mark_a=$(log_mark)
click_at 600 25  # back
state_after "$mark_a" MPMenu
until [ ! -s "$lobby_state" ]; do waiting "the lobby server forgetting Alpha's game"; done
as_bravo
state_after "$mark_b" MPMenu

# Bravo's refresh lists nothing.
asked=$(requests_to /Game_GetHosts.php)
mark_b=$(log_mark)
click_at 660 70  # refresh
until [ "$(requests_to /Game_GetHosts.php)" -gt "$asked" ]; do waiting "Bravo asking for the list again"; done
run_for 1
logged_since "$mark_b" "qzMPScreen_Live: listed" && fail "Bravo listed a game that is gone"
lobby_shot internet_browser_bravo_empty.png

kill -TERM "$pid_b"
end_game
echo "e2e: Alpha's game was listed by the lobby server and joined by Bravo through it, both lobbies listed both," \
  "Alpha's departure emptied the server's list and sent Bravo back, and Bravo's refresh listed nothing"
INNER

status=0
in_fresh_x alpha.sh || status=$?
exit "$status"
