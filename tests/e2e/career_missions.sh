#!/usr/bin/env bash
# Plays the career's first three missions as a new user does, under a virtual
# X server, in one start of the game from the profile the prologue leaves
# (written with config_ovs.py), on their short copies (Scripts\Short copied
# over the real ones: the same rewards and outcomes in a few seconds of
# driving each): Single player opens the hub on the mission
# played last, Return starts it, and the hub comes back after each. The rush,
# the race and the chase are each lost by waiting and then won with Up and
# boost (left Ctrl) held, in that order; a win opens the next mission and the
# hub opens on it. A shot shows the first mission's countdown over the car.
# Every mission shows its results (shot), a loss with its reason (the chase's
# hunters wreck the waiting car or its time runs out): Return goes on, after
# a win through the high-score panel (shot). The keys are held until the
# results show, however slowly the game runs. After SIGTERM the saved
# profile holds what the three wins paid (and what the street's bonus
# pick-ups paid), three more missions won, a lost and a won result for each
# mission in the order played, and the tracks' race and lap records.
# Usage: career_missions.sh <path of the corvantis executable>
set -euo pipefail
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
export pictures
career_helpers=$(cd "$(dirname "$0")" && pwd)/career_helpers.sh
export career_helpers
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
source "$career_helpers"
rm -f Misc/Config.OVS*
play_short_copies
$describe fixture v2 Misc/Config.OVS careerStarted=1 homies=1 progress=0 musicVolume=0 effectsVolume=0 \
  respect=0 money=1000 lastContact=0 lastMission=0 ownedCars=Scooter1 currentCar=Scooter1 carColour=0 \
  currentProfile=0 carOption=1
before=$($describe parse Misc/Config.OVS)

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
source "$career_helpers"
keep() { "$im_convert" Shot0001.TGA -auto-orient "$pictures/career_e2e_$1.png"; }
# The results screen's bottom panel: its orange line across the whole width
# (FinishBottom.QZT), which nothing of the street or the race's display shows;
# the winner's trophy stands over its middle, so its two ends are counted.
results_shown() {
  local left right
  orange() { awk '$1 > 240 && $2 > 150 && $2 < 180 && $3 < 20' | wc -l; }
  left=$(crop Shot0001.TGA 0.3 0.01 0 0.835 | orange)
  right=$(crop Shot0001.TGA 0.3 0.01 0.7 0.835 | orange)
  [ "$left" -ge 180 ] && [ "$right" -ge 180 ]
}
# Shots until the results show; false once a frame of the hub came after the
# mark instead.
await_results() {
  local mark=$1
  while :; do
    shot_now
    results_shown && return 0
    logged_since "$mark" "qzEngine: Using Hub for " && return 1
    waiting "waiting for the results of $mission"
  done
}
# From the hub, Return starts the mission the hub opened on.
play() {
  local mark
  mark=$(log_mark)
  press Return
  state_after "$mark" Loading
  state_after "$mark" Game
}
# Waiting loses: the results with the reason (shot), Return, the hub. With
# "countdown", the mission's first shot is kept:
# the countdown's white figure over the street in the upper middle. The
# first frames after the loading screen may be long enough to run the three
# seconds through before the shot, so the count is told, not required.
lose() {
  local mark n
  play
  mark=$(log_mark)
  if [ "${1:-}" = countdown ]; then
    shot_now
    keep countdown
    n=$(crop Shot0001.TGA 0.3 0.25 0.35 0.03 | awk '$1 > 235 && $2 > 235 && $3 > 235' | wc -l)
    echo "e2e: the $mission's first shot: $n white pixels of the countdown's figure"
  fi
  await_results "$mark" || fail "$mission ended in the hub without its results"
  keep "${mission}_lost"
  mark=$(log_mark)
  press Return
  state_after "$mark" Hub
  echo "e2e: the $mission was lost by waiting, its results said why, and the hub came back"
}
# Flat out with boost until the results show (shot): Return shows the
# high-score panel (shot), Return again the hub.
win() {
  local mark
  play
  mark=$(log_mark)
  xdotool keydown Up Control_L
  await_results "$mark" || { xdotool keyup Up Control_L; fail "$mission ended in the hub without its results"; }
  xdotool keyup Up Control_L
  keep "${mission}_won"
  mark=$(log_mark)
  press Return
  frames_past "$(($(frames) + 5))" "showing the high-score panel"
  shot_now
  keep "${mission}_records"
  press Return
  state_after "$mark" Hub
  echo "e2e: the $mission was won flat out and the hub came back"
}

open_hub -F -M -W3

mission=rush
lose countdown
win
for mission in race chase; do
  lose
  win
done
kill -TERM "$pid"
end_game
INNER

in_fresh_x session.sh
json=$($describe parse Misc/Config.OVS) || { echo "e2e: the saved file is refused by the description"; exit 1; }
/usr/bin/python3 - "$before" "$json" <<'PY'
import json, sys
before, after = json.loads(sys.argv[1]), json.loads(sys.argv[2])
# mission, what its win pays in respect and money
missions = [("Contact1_C1", 300, 0), ("Contact1_B1", 200, 500), ("Contact1_B2", 300, 300)]
problems = []
# The street's bonus pick-ups pay on their own where the car drives over them.
if after["respect"] < before["respect"] + sum(m[1] for m in missions): problems.append("respect %d" % after["respect"])
if after["money"] < before["money"] + sum(m[2] for m in missions): problems.append("money %d" % after["money"])
if after["progress"] != before["progress"] + 3: problems.append("missions won %d" % after["progress"])
results = after["raceResults"][len(before["raceResults"]):]
wanted = [{"name": "Scripts\\%s.qzScript" % m[0], "won": won} for m in missions for won in (0, 1)]
if results != wanted: problems.append("results %s" % results)
for track in ("Contact1_C1", "Contact1_B1", "Contact1_B2"):
    tracks = [t for t in after["trackRecords"] if t["track"] == track]
    if len(tracks) != 1 or not tracks[0]["raceTimes"] or not tracks[0]["lapTimes"]:
        problems.append("track records %s" % tracks)
if problems:
    print("e2e: the saved profile is wrong: %s" % "; ".join(problems))
    sys.exit(1)
print("e2e: the saved profile holds the three wins' respect and money, three missions won, each mission's lost and"
      " won result and the races' records")
PY
