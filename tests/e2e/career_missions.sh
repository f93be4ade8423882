#!/usr/bin/env bash
# Plays a career mission as a new user does, under a virtual X server, from
# the profile the missions before it leave (written with config_ovs.py):
# Single player opens the hub, Down picks the mission's row and Return starts
# it; a shot shows the countdown over the player's car. Waiting loses (the
# races show their results, whose shot is kept, and Return goes back to the
# hub; the chase ends in the hub by its timer or its hunters). Started again
# with Up and boost (left Ctrl) held the player wins: the races show their
# results (shot), Return the high-score panel (shot) and Return the hub; the
# chase goes straight to the hub. The game is started again for the second
# play. After SIGTERM the saved profile holds the
# win's respect and money (and what the street's bonus pick-ups paid), one more mission won, the lost and the won
# result, and for the races the track's race and lap records.
# Usage: career_missions.sh rush|race|chase <path of the corvantis executable>
set -euo pipefail
kind=$1
case "$kind" in
  # mission, hub row, respect and money before, what a win pays
  rush) mission=Contact1_C1 row=0 respect=0 money=1000 won=0 pays_respect=300 pays_money=0 ;;
  race) mission=Contact1_B1 row=1 respect=300 money=1000 won=1 pays_respect=200 pays_money=500 ;;
  chase) mission=Contact1_B2 row=2 respect=500 money=1500 won=2 pays_respect=300 pays_money=300 ;;
  *) echo "e2e: no mission kind $kind"; exit 1 ;;
esac
export kind mission row
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
export pictures
source "$(dirname "$0")/game_copy.sh" "$2"
source "$x_game"
rm -f Misc/Config.OVS*
$describe fixture v2 Misc/Config.OVS careerStarted=1 homies=1 progress=$won musicVolume=0 effectsVolume=0 \
  respect=$respect money=$money lastContact=0 lastMission=0 ownedCars=Scooter1 currentCar=Scooter1 carColour=0 \
  currentProfile=0 carOption=1
before=$($describe parse Misc/Config.OVS)

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
keep() { "$im_convert" Shot0001.TGA -auto-orient "$pictures/career_${kind}_e2e_$1.png"; }
# From the hub: Down as often as given (the hub opens on the row played
# last), then into the game.
play() {
  local mark
  for _ in $(seq 1 "$1"); do press Down; done
  mark=$(log_mark)
  press Return
  state_after "$mark" Loading
  state_after "$mark" Game
}
back_in_hub() {
  local mark=$1
  state_after "$mark" Hub
  echo "e2e: $mission $2 and went back to the hub"
}

# The game, Single player into the hub.
to_hub() {
  local mark
  start_game -F -M -W3
  shoot
  mark=$(log_mark)
  press Return  # the main menu's selection starts on single player
  state_after "$mark" Hub
  run_for 1.5  # the hub's panels slide in
}

to_hub
play "$row"
shot_now
keep countdown
# The countdown's white figure over the street in the upper middle: the
# first frames after the loading screen may be long enough to run the three
# seconds through before the shot, so the count is told, not required.
n=$(crop Shot0001.TGA 0.3 0.25 0.35 0.03 | awk '$1 > 235 && $2 > 235 && $3 > 235' | wc -l)
echo "e2e: the mission's first shot: $n white pixels of the countdown's figure"

# Waiting: the first gate's time runs out (the chase's timer, or its hunters).
mark=$(log_mark)
if [ "$kind" = chase ]; then
  back_in_hub "$mark" "was lost by waiting"
else
  run_for 8
  shot_now
  keep lost
  press Return
  back_in_hub "$mark" "was lost by waiting"
fi
# The game ends there and starts again from the profile it saved: a second
# mission in the same run stands its car on what the first left behind.
kill -TERM "$pid"
end_game

# Flat out, with boost; the hub opens on the row played last.
to_hub
play 0
mark=$(log_mark)
xdotool keydown Up Control_L
if [ "$kind" = chase ]; then
  back_in_hub "$mark" "was won flat out"
  xdotool keyup Up Control_L
else
  run_for 6
  xdotool keyup Up Control_L
  shot_now
  keep won
  press Return
  run_for 0.5
  shot_now
  keep records
  press Return
  back_in_hub "$mark" "was won flat out"
fi
kill -TERM "$pid"
end_game
INNER

in_fresh_x session.sh
json=$($describe parse Misc/Config.OVS) || { echo "e2e: the saved file is refused by the description"; exit 1; }
/usr/bin/python3 - "$before" "$json" <<PY
import json, sys
before, after = json.loads(sys.argv[1]), json.loads(sys.argv[2])
mission = "Scripts\\\\$mission.qzScript"
problems = []
# The street's bonus pick-ups pay on their own where the car drives over them.
if after["respect"] < before["respect"] + $pays_respect: problems.append("respect %d" % after["respect"])
if after["money"] < before["money"] + $pays_money: problems.append("money %d" % after["money"])
if after["progress"] != before["progress"] + 1: problems.append("missions won %d" % after["progress"])
results = after["raceResults"][len(before["raceResults"]):]
if results != [{"name": mission, "won": 0}, {"name": mission, "won": 1}]: problems.append("results %s" % results)
if "$kind" != "chase":
    tracks = [t for t in after["trackRecords"] if t["track"] == "$mission"]
    if len(tracks) != 1 or not tracks[0]["raceTimes"] or not tracks[0]["lapTimes"]:
        problems.append("track records %s" % tracks)
if problems:
    print("e2e: the saved profile is wrong: %s" % "; ".join(problems))
    sys.exit(1)
print("e2e: the saved profile holds the win's respect and money, the mission won, both results%s"
      % ("" if "$kind" == "chase" else " and the track's records"))
PY
