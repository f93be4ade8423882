#!/usr/bin/env bash
# Two players meet in a LAN lobby, each game in its own folder under its own
# virtual X server, both with started careers: Alpha chooses Multiplayer and
# opens a game; Bravo's browser lists it and a double click joins it; both
# lobbies list both names (the shots go to test-pictures); Bravo chats (Alpha
# logs the relay) and clicks start (Alpha logs Bravo ready); Alpha kicks
# Bravo (Bravo's browser, "MPMenu", comes back); Bravo rejoins with
# "CONNECT 127.0.0.1"; Alpha's back button sends Bravo to "MPMenu" again.
# The game port moves to a free one and the beacons stay on loopback
# (127.255.255.255): a run never reaches the real network.
# Usage: lan_lobby.sh <path of the corvantis executable>
set -euo pipefail
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
source "$(dirname "$0")/two_games.sh"
loopback_network

two_game_folders 1

cat > bravo.sh <<'INNER'
set -euo pipefail
source "$1"
deadline=$((SECONDS + time_left))
start_game -F -M -W3
pid_b=$pid window_b=$window display_b=$DISPLAY

source "$lobby_helpers"

alpha_hosts_bravo_joins
lobby_shot lan_lobby_alpha.png
as_bravo
lobby_shot lan_lobby_bravo.png

# Bravo chats (the lobby view types into the chat) and gets ready.
mark_a=$(wc -l < "$root/Alpha/Console.RTF")
xdotool type --delay 60 "hello"
frames_past "$(($(frames) + 2))" "typing the chat line"
press Return
click_at 710 495  # start: ready
as_alpha
until logged_since "$mark_a" "chat from client [0-9]*: Bravo: hello"; do waiting "Alpha relaying the chat"; done
until logged_since "$mark_a" "qzNewCarMPSection: Bravo is ready"; do waiting "Alpha hearing Bravo ready"; done

# Alpha kicks Bravo: the second row, then the kick button.
as_bravo
mark_b=$(log_mark)
as_alpha
click_at 400 257
click_at 380 495
until logged_since "$mark_a" "kicked client"; do waiting "Alpha kicking Bravo"; done
as_bravo
state_after "$mark_b" MPMenu

# Bravo comes back by address, and Alpha's back button ends the game.
console "CONNECT 127.0.0.1"
state_after "$mark" Hub
mark_b=$(log_mark)
as_alpha
until [ "$(grep -ac "qzNewCarMPSection: client [0-9]* joined" Console.RTF)" -ge 3 ]; do
  waiting "Alpha taking Bravo in again"
done
mark_a=$(log_mark)
click_at 600 25  # back
state_after "$mark_a" MPMenu
as_bravo
state_after "$mark_b" MPMenu

kill -TERM "$pid_b"
end_game
echo "e2e: Bravo found Alpha's game, both lobbies listed both, chat and readiness reached the host," \
  "a kick and the host's departure sent Bravo back to the browser"
INNER

status=0
in_fresh_x alpha.sh || status=$?
exit "$status"
