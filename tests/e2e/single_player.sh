#!/usr/bin/env bash
# Plays a new user into single play under a virtual X server: on a fresh
# profile the single-player entry loads the prologue through the loading
# screen and the game becomes the current state, as PRINTMLPSTACK tells in
# the console; once the words under its cinema bars have left the screen, a
# shot shows the player's car (its steelblue skin), the dashboard's speed
# dial and the evening sky in its top rows; its
# "ENTITYDUMP" lists walkers (qzAmbientPed), whom the prologue's spawner node
# puts near the camera; Escape shows the main menu over it and a second
# Escape goes back into the game. The game is given "-TEST" twice: test mode,
# whose session has the console's ENTITYDUMP, without the test start, so the
# main menu comes as for a user. Up held then drives the car through the
# three gates of the prologue's short copy (the tests' own), whose end takes
# the player to the career hub ("Using Hub" in a frame line); the saved
# profile then holds the started career, 1000 in money, the car "Scooter1"
# and no race result. The states are read from the verbose log's frame lines
# ("Using <state> for ...").
# Usage: single_player.sh <path of the corvantis executable> <folder of the short copies>
set -euo pipefail
short_copies=$(cd "$2" && pwd)
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
export pictures
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
rm -f Misc/Config.OVS*
# The prologue's short copy: its three gates straight up the west street in
# place of the lap round the city.
cp "$short_copies"/Prologue.qzScript Scripts/

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
start_game -F -M -W3 -TEST -TEST
shoot
mark=$(log_mark)
press Return  # the selection starts on single player
state_after "$mark" Loading
state_after "$mark" Game
frames_past "$(($(frames) + 5))" "running the prologue"
shot_now
# The prologue's first words stand under cinema bars, over the sky and the
# dashboard, for its first twelve seconds: the shots go on until they leave.
until [ "$(crop Shot0001.TGA 1 0.1 0 0 | awk '$1 < 20 && $2 < 20 && $3 < 20' | wc -l)" -lt 40000 ]; do
  waiting "the prologue's words leaving the screen"
  shot_now
done
"$im_convert" Shot0001.TGA -auto-orient "$pictures/single_player_e2e_prologue.png"
n=$(car_skin_pixels Shot0001.TGA)
dial=$(dial_pixels Shot0001.TGA)
echo "e2e: the prologue's shot: $n steelblue pixels of the car, $dial white pixels of the dial"
[ "$n" -ge 40 ] || fail "the prologue's shot does not show the player's car"
[ "$dial" -ge 200 ] || fail "the prologue's shot has no dashboard"
# The street between the walls: the sky shows in a narrow middle.
sky=$(sky_share Shot0001.TGA 0.06 0.47)
echo "e2e: $sky of the prologue's top rows show the evening sky"
awk -v s="$sky" 'BEGIN { exit !(s > 0.9) }' || fail "no evening sky in the prologue's top rows ($sky)"
console PRINTMLPSTACK "MLPStack has"
log_since "$mark" | grep -aE "[0-9]\. Game" > /dev/null || fail "PRINTMLPSTACK does not name Game"
console ENTITYDUMP "EntityDump complete"
logged_since "$mark" "EntityType: Name = qzAmbientPed" || fail "the prologue's ENTITYDUMP lists no walker"
mark=$(log_mark)
press Escape
state_after "$mark" Main
mark=$(log_mark)
press Escape
state_after "$mark" Game
mark=$(log_mark)
xdotool keydown Up
state_after "$mark" Hub
xdotool keyup Up
echo "e2e: Up held drove through the prologue's gates into the career hub"
kill -TERM "$pid"
end_game
echo "e2e: single player loaded the prologue; Escape showed the main menu and went back"
INNER

in_fresh_x session.sh
json=$($describe parse Misc/Config.OVS) || { echo "e2e: the saved file is refused by the description"; exit 1; }
for want in '"careerStarted": 1' '"money": 1000' '"ownedCars": ["Scooter1"]' '"raceResults": []'; do
  grep -qF "$want" <<<"$json" || { echo "e2e: the saved profile lacks $want: $json"; exit 1; }
done
echo "e2e: the saved profile holds the started career, the prologue's money and its car"
