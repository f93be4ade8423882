#!/usr/bin/env bash
# Plays a career into bankruptcy under a virtual X server, on the missions'
# short copies (over the real ones): a profile with 500 in
# money opens the hub on the chase, which a loss costs 1000 (the client's
# scooter). Return starts it; waiting, the hunters wreck the car or its time
# runs out, and the results say so (shot). Return leaves them: the money
# falls below 1, the career is lost, and instead of the hub the game-over
# mission plays in the same game, its words under the cinema bars (shot);
# then the game ends into the credits, whose text lists the libraries and
# tools the game is built with (shot: the title in gold, the lines of white
# text down the screen). Return goes back to the main menu, whose entry
# picture is a scene of the city (shot: many colours, not a plain box), and
# single player starts the prologue again, as for a new player. After SIGTERM the
# saved profile holds the reset career: not started, no money, respect,
# missions won, cars or results.
# Usage: career_game_over.sh <path of the corvantis executable> <folder of the short copies>
set -euo pipefail
short_copies=$(cd "$2" && pwd)
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
career_helpers=$(cd "$(dirname "$0")" && pwd)/career_helpers.sh
export career_helpers
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
source "$career_helpers"
rm -f Misc/Config.OVS*
$describe fixture v2 Misc/Config.OVS careerStarted=1 homies=0 progress=2 musicVolume=0 effectsVolume=0 \
  respect=500 money=500 lastContact=0 lastMission=2 ownedCars=Scooter1 currentCar=Scooter1 carColour=0 \
  currentProfile=0 carOption=1
play_short_copies "$short_copies"

session_script session.sh <<'INNER'
source "$career_helpers"
keep() { "$im_convert" "${2:-Shot0001.TGA}" -auto-orient "$pictures/career_game_over_e2e_$1.png"; }
# The cinema bars with words: the top bar black and white pixels of the
# current message in the bottom one (the results screen's bottom panel also
# holds white text, but no black bar at the top).
bars_with_words() {
  local black words shot=${1:-Shot0001.TGA}
  black=$(crop "$shot" 1 0.15 0 0 | awk '$1 < 20 && $2 < 20 && $3 < 20' | wc -l)
  words=$(crop "$shot" 1 0.15 0 0.85 | awk '$1 > 220 && $2 > 220 && $3 > 220' | wc -l)
  [ "$black" -ge 70000 ] && [ "$words" -ge 300 ]
}

open_hub -F -M -W3
start_mission
mission=chase
mark=$(log_mark)
await_results "$mark" || fail "the chase ended without its results"
keep chase_lost
mark=$(log_mark)
rm -f Shot*.TGA
tap Return
# The game-over mission's words; never the hub. They show for five seconds of
# game time, a few frames on a loaded machine, fewer than the shots looked at
# one by one took: a shot of every frame until the credits come, looked at
# once they have come.
until logged_since "$mark" "qzEngine: Using Credits for "; do
  logged_since "$mark" "qzEngine: Using Hub for " && fail "the bankrupt career went back to the hub"
  tap Print
  frames_past "$(($(frames) + 1))" "showing the game-over words"
done
words=
for shot in Shot*.TGA; do
  shot_complete "$shot" && bars_with_words "$shot" && words=$shot && break
done
[ -n "$words" ] || fail "no frame of the game-over mission showed its words under the bars"
keep words "$words"
echo "e2e: the lost chase left the career bankrupt and the game-over mission showed its words"
state_after "$mark" Credits
logged_since "$mark" "qzEngine: Using Hub for " && fail "the bankrupt career went back to the hub"
run_for 1
shot_now
keep credits
# The title in gold at the top, and lines of white text down the screen:
# 20-pixel rows from the top fifth to the bottom fifth that hold 150 or more.
gold=$(crop Shot0001.TGA 1 0.1 0 0.03 | awk '$1 > 220 && $2 > 190 && $3 > 100 && $3 < 180' | wc -l)
lines=$(crop Shot0001.TGA 1 0.6 0 0.2 | awk '$1 > 235 && $2 > 235 && $3 > 235 { n[int((NR - 1) / 16000)]++ }
                                         END { for (r in n) if (n[r] >= 150) k++; print k + 0 }')
echo "e2e: the credits: $gold gold pixels of the title, $lines rows of white text"
[ "$gold" -ge 500 ] || fail "the credits show no title"
[ "$lines" -ge 8 ] || fail "the credits show no lines of text"
mark=$(log_mark)
press Return
state_after "$mark" Main
# The main menu's entry picture, where the selected entry's shows at (486,
# 175): a scene of the game's own, not a plain box.
run_for 1
shot_now
keep main_menu
colours=$(crop Shot0001.TGA 0.375 0.376 0.6075 0.2917 |
  awk '{ c[int($1 / 16) " " int($2 / 16) " " int($3 / 16)] = 1 } END { print length(c) }')
echo "e2e: the main menu's entry picture holds $colours colours"
[ "$colours" -ge 100 ] || fail "the main menu's entry picture is a plain box"
mark=$(log_mark)
press Return  # single player: the career is lost, so the prologue starts again
state_after "$mark" Loading
state_after "$mark" Game
echo "e2e: single player started the prologue again"
kill -TERM "$pid"
end_game
INNER

in_fresh_x session.sh
json=$($describe parse Misc/Config.OVS) || { echo "e2e: the saved file is refused by the description"; exit 1; }
/usr/bin/python3 - "$json" <<'PY'
import json, sys
after = json.loads(sys.argv[1])
wanted = {"careerStarted": 0, "money": 0, "respect": 0, "progress": 0, "ownedCars": [], "raceResults": []}
problems = ["%s %s" % (k, after[k]) for k, v in wanted.items() if after[k] != v]
if problems:
    print("e2e: the saved profile is not the reset career: %s" % "; ".join(problems))
    sys.exit(1)
print("e2e: the saved profile holds the reset career")
PY
