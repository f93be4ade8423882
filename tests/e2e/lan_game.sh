#!/usr/bin/env bash
# Two players start a network game together, each game in its own folder
# under its own virtual X server: Alpha opens a game, Bravo's LAN browser
# lists it and a double click joins it, Bravo readies and Alpha starts; both
# show "Loading" and then "Game" (the sample city loaded), both logs name the
# same start record, and each game's view of the city goes to test-pictures.
# The game port moves to a free one and the beacons stay on loopback
# (127.255.255.255): a run never reaches the real network.
# Usage: lan_game.sh <path of the corvantis executable>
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

# Bravo is ready; Alpha starts.
as_bravo
mark_b=$(log_mark)
click_at 710 495
as_alpha
until logged_since "$mark_a" "qzNewCarMPSection: Bravo is ready"; do waiting "Alpha hearing Bravo ready"; done
click_at 710 495
until logged_since "$mark_a" "qzNewCarMPSection: the game starts"; do waiting "Alpha starting the game"; done

# Both load together and play.
state_after "$mark_a" Loading
as_bravo
state_after "$mark_b" Loading
as_alpha
state_after "$mark_a" Game
as_bravo
state_after "$mark_b" Game
start_a=$(grep -ao "the game starts: first entity ID [-0-9]*, seed [-0-9]*" "$root/Alpha/Console.RTF" | tail -n 1)
start_b=$(grep -ao "the game starts: first entity ID [-0-9]*, seed [-0-9]*" "$root/Bravo/Console.RTF" | tail -n 1)
[ -n "$start_a" ] && [ "$start_a" = "$start_b" ] || fail "the two games started differently: '$start_a', '$start_b'"

as_alpha
run_for 1
shot_now
"$im_convert" Shot0001.TGA -auto-orient "$pictures/lan_game_alpha.png"
as_bravo
run_for 1
shot_now
"$im_convert" Shot0001.TGA -auto-orient "$pictures/lan_game_bravo.png"

kill -TERM "$pid_b"
end_game
echo "e2e: Bravo joined Alpha's game, both loaded the city from the same start record and play"
INNER

status=0
in_fresh_x alpha.sh || status=$?
exit "$status"
