#!/usr/bin/env bash
# Plays a new user's career under a virtual X server, in one start of the
# game from a fresh game folder without a profile, as the README's run
# command starts it, on the missions' short copies (copied over the real
# ones: the same rewards and outcomes in a few seconds of
# driving each). Single player starts the prologue: a shot shows its words
# under the cinema bars and its green gate ahead, and Up held drives through
# it into the career hub (Escape and single player open it again on the
# first mission: Up held as it came moved its selection). The rush, the race
# and the chase are each lost by waiting and then won with Up and boost (left
# Ctrl) held, in that order; a win opens the next mission and the hub opens
# on it.
# A shot shows the first mission's countdown over the car (the first frames
# after the loading screen may be long enough to run the three seconds
# through before it, so the count is told, not required). Every loss shows
# the results with its reason (shot; the chase's hunters wreck the waiting
# car or its time runs out), Return goes on; a win shows them too, and Return
# goes on through the high-score panel (shot). The chase's win opens the
# second contact: the hub opens on its first mission (its own contact
# picture, shot), and Return starts it. The keys are held until the results
# show or the hub comes back, however slowly the game runs. After SIGTERM the
# saved profile holds the started career, what the three wins paid, what the
# lost chase cost (and what the street's bonus pick-ups paid), three missions
# won, the second contact open and chosen, a lost and a won result for each
# mission in the order played, and the tracks' race and lap records.
# Usage: career_missions.sh <path of the corvantis executable> <folder of the short copies>
set -euo pipefail
short_copies=$(cd "$2" && pwd)
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
career_helpers=$(cd "$(dirname "$0")" && pwd)/career_helpers.sh
export career_helpers
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
source "$career_helpers"
rm -f Misc/Config.OVS*
play_short_copies "$short_copies"

session_script session.sh <<'INNER'
source "$career_helpers"
keep() { "$im_convert" Shot0001.TGA -auto-orient "$pictures/career_e2e_$1.png"; }
# Waiting loses: the results, with the reason (shot), Return, the hub.
lose() {
  local mark
  start_mission
  mark=$(log_mark)
  await_results "$mark" || fail "the $mission ended in the hub without its results"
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
  start_mission
  mark=$(log_mark)
  xdotool keydown Up Control_L
  await_results "$mark" || { xdotool keyup Up Control_L; fail "the $mission ended in the hub without its results"; }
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

start_game -F -M -W3
shoot
mark=$(log_mark)
press Return  # the selection starts on single player: a new career's prologue
state_after "$mark" Loading
state_after "$mark" Game
# The prologue's first words under the cinema bars (white in the bottom bar)
# with its first gate ahead, green over the street in the upper middle.
words=0
gate=0
until [ "$words" -ge 300 ] && [ "$gate" -ge 300 ]; do
  waiting "showing the prologue's words and its gate"
  shot_now
  words=$(crop Shot0001.TGA 1 0.15 0 0.85 | awk '$1 > 220 && $2 > 220 && $3 > 220' | wc -l)
  gate=$(crop Shot0001.TGA 0.5 0.35 0.25 0.1 | awk '$2 > 90 && $2 > 1.6 * $1 && $2 > 1.6 * $3' | wc -l)
done
keep prologue
echo "e2e: the prologue's shot: $words white pixels of its words in the bottom bar, $gate green pixels of its gate"
mark=$(log_mark)
xdotool keydown Up
state_after "$mark" Hub
xdotool keyup Up
echo "e2e: Up held drove through the prologue's gates into the career hub"
run_for 1.5

# Up, still held as the hub came, moved its selection on: back to the main
# menu, and single player opens the hub on the first mission.
mark=$(log_mark)
press Escape
state_after "$mark" Main
mark=$(log_mark)
press Return
state_after "$mark" Hub
run_for 1.5

mission=rush
start_mission
mark=$(log_mark)
shot_now
keep countdown
n=$(crop Shot0001.TGA 0.3 0.25 0.35 0.03 | awk '$1 > 235 && $2 > 235 && $3 > 235' | wc -l)
echo "e2e: the rush's first shot: $n white pixels of the countdown's figure"
await_results "$mark" || fail "the rush ended in the hub without its results"
keep rush_lost
mark=$(log_mark)
press Return
state_after "$mark" Hub
echo "e2e: the rush was lost by waiting, its results said why, and the hub came back"
win
for mission in race chase; do
  lose
  win
done
# The hub opens on the second contact: its picture (a blue gradient, where
# the first contact's is red) behind the mission list, once the panels have
# slid in (the screen's own background is blue as well).
run_for 1.5
shot_now
keep contact2
read -r red blue < <(crop Shot0001.TGA 0.25 0.05 0.02 0.47 | awk '{ r += $1; b += $3 } END { print r, b }')
echo "e2e: the hub's contact picture below the mission list: red $red, blue $blue"
[ "$blue" -gt "$red" ] || fail "the hub did not open on the second contact"
start_mission
echo "e2e: the second contact's first mission started"
kill -TERM "$pid"
end_game
INNER

in_fresh_x session.sh
json=$($describe parse Misc/Config.OVS) || { echo "e2e: the saved file is refused by the description"; exit 1; }
/usr/bin/python3 - "$json" <<'PY'
import json, sys
after = json.loads(sys.argv[1])
# mission, what its win pays in respect and money, what its loss costs
missions = [("Contact1_C1", 300, 0, 0), ("Contact1_B1", 200, 500, 0), ("Contact1_B2", 300, 300, -1000)]
problems = []
if after["careerStarted"] != 1: problems.append("career not started")
# The prologue's 1000; the street's bonus pick-ups pay on their own where the
# car drives over them.
if after["respect"] < sum(m[1] for m in missions): problems.append("respect %d" % after["respect"])
if after["money"] < 1000 + sum(m[2] + m[3] for m in missions): problems.append("money %d" % after["money"])
if after["progress"] != 3: problems.append("missions won %d" % after["progress"])
if after["homies"] != 1: problems.append("contacts open %d" % after["homies"])
if (after["lastContact"], after["lastMission"]) != (1, 0):
    problems.append("chosen contact %d, mission %d" % (after["lastContact"], after["lastMission"]))
if after["ownedCars"] != ["Scooter1"]: problems.append("cars %s" % after["ownedCars"])
wanted = [{"name": "Scripts\\%s.qzScript" % m[0], "won": won} for m in missions for won in (0, 1)]
if after["raceResults"] != wanted: problems.append("results %s" % after["raceResults"])
for track in ("Contact1_C1", "Contact1_B1", "Contact1_B2"):
    tracks = [t for t in after["trackRecords"] if t["track"] == track]
    if len(tracks) != 1 or not tracks[0]["raceTimes"] or not tracks[0]["lapTimes"]:
        problems.append("track records %s" % tracks)
if problems:
    print("e2e: the saved profile is wrong: %s" % "; ".join(problems))
    sys.exit(1)
print("e2e: the saved profile holds the started career, the three wins' respect and money less the lost chase's"
      " cost, three missions won, the second contact open and chosen, each mission's lost and won result and the"
      " tracks' records")
PY
