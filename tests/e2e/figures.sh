#!/usr/bin/env bash
# Meets the sample character as a new user would, under a virtual X server:
# the test start (windowed, no movies, verbose log) runs the mission whose
# character node stands "Player\Olvek" up the street from the start view,
# facing it. "ENTITYDUMP" lists a
# qzCharacter; a shot has 40 or more bright blue pixels (the city's windows
# are dark blue) below the horizon just right of centre, and a shot 4 s later
# differs there (the figure breathes and then fidgets); no line names a bad
# or missing file of "Player"; SIGTERM ends the game with 0. The shots are
# kept in test-pictures. Later figures (pedestrians, the driver) extend it.
# Pedestrians: "ENTITYDUMP" lists walkers (qzAmbientPed) and hookers
# (qzHookerPed); the start view holds 40 or more magenta (the hookers) and
# 40 or more cyan (the walkers) pixels, and a shot 1.5 s later differs in
# both; "SHOWNODES 1" draws the pavement graph in blue; no line names a bad
# or missing file of "Pedestrians".
# The driver: the test start puts the sample car "Scooter1" with its driver
# "Players\Olvek" down the street, left of centre; "ENTITYDUMP" lists a qzCar
# and a qzAnimatedDriver, the car holds 40 or more bright blue pixels (the
# driver in its seat), and no line names a bad or missing file of "Players"
# or "Moves".
# Usage: figures.sh <path of the corvantis executable>
set -euo pipefail
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
export pictures
source "$(dirname "$0")/game_copy.sh" "$1"
# The test start runs CityView in place of its Autoload: the start view with its figures, which no player's car takes the camera from.
cp Scripts/CityView.qzScript Scripts/Autoload.qzScript
source "$x_game"

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
im=$(command -v convert-im6.q16 || command -v convert)

# The region below the horizon just right of centre (the figure stands at
# x = -8: looking along -z, -x lies right of centre), as text, of a shot in
# fractions of its size; and its bright blue pixels (the windows' blue is
# far darker).
region() { crop "$1" 0.23 0.33 0.45 0.42; }
bright_blue() { awk '{ if ($3 >= 80 && $3 > 2.5 * $1 && $3 > 2 * $2) n++ } END { print n + 0 }'; }
blue() { region "$1" | bright_blue; }

# The pedestrians' pixels of a whole shot, one "x,y" a line: magenta (the
# hookers, red and blue well above green) or cyan (the walkers, green and
# blue well above red); and the pavement graph's pure blue lines.
pixels() {
  "$im" "$1" -auto-orient -alpha off -depth 8 rgb:- |
    /usr/bin/python3 "$shot_rgb" "$("$im" "$1" -auto-orient -format '%w' info:)" |
    awk -v kind="$2" '{
      r = $3; g = $4; b = $5
      if (kind == "magenta") ok = r >= 70 && b >= 60 && r > 2 * g && b > 2 * g
      else if (kind == "cyan") ok = g >= 70 && b >= 70 && g > 2 * r && b > 2 * r
      else ok = b >= 150 && r < 40 && g < 40
      if (ok) print $1 "," $2
    }'
}

# The driver: the sample car stands at x = 10, left of centre, its driver
# seated in it facing the view.
driver_region() { crop "$1" 0.12 0.18 0.38 0.50; }
driver_checks() {
  local n
  n=$(driver_region first.TGA | bright_blue)
  echo "e2e: $n bright blue pixels where the driver sits"
  [ "$n" -ge 40 ] || fail "the driver does not show up in the sample car ($n bright blue pixels)"
  local mark
  mark=$(log_mark)
  console ENTITYDUMP qzAnimatedDriver
  logged_since "$mark" qzCar || fail "ENTITYDUMP lists no qzCar"
}
driver_files_checks() {
  if grep -a -E "Players|Moves" Console.RTF | grep -aE "not found|is not a|missing|cannot|not a usable|contains errors|deep in combos"; then
    fail "a file of the driver is reported missing or bad"
  fi
  echo "e2e: the sample car's driver sits in it"
}

start_game -F -M -W3 -TEST
state_after 0 Game
frames_past "$(($(frames) + 5))" "running the game"
# The mission's spawner brings its walkers into the view one a step: a few
# seconds of game time fill it, however fast the frames come.
run_for 3
# --- Pedestrians: walkers on the pavements, hookers posing at their markers.
shot_now
mv Shot0001.TGA peds_first.TGA
"$im" peds_first.TGA -auto-orient "$pictures/figures_e2e_pedestrians_first.png"
run_for 1.5
shot_now
mv Shot0001.TGA peds_later.TGA
"$im" peds_later.TGA -auto-orient "$pictures/figures_e2e_pedestrians_later.png"
for kind in magenta cyan; do
  n=$(pixels peds_first.TGA "$kind" | wc -l)
  echo "e2e: $n $kind pixels in the start view"
  [ "$n" -ge 40 ] || fail "too few $kind pedestrian pixels in the start view ($n)"
  if [ "$(pixels peds_first.TGA "$kind" | md5sum)" = "$(pixels peds_later.TGA "$kind" | md5sum)" ]; then
    fail "the $kind pedestrians stand still as a picture for 1.5 s"
  fi
done
shot_now
mv Shot0001.TGA first.TGA
"$im" first.TGA -auto-orient "$pictures/figures_e2e_first.png"
run_for 4
shot_now
mv Shot0001.TGA later.TGA
"$im" later.TGA -auto-orient "$pictures/figures_e2e_later.png"

n=$(blue first.TGA)
echo "e2e: $n bright blue pixels where the character stands"
[ "$n" -ge 40 ] || fail "the character does not show up the street ($n bright blue pixels)"
if [ "$(region first.TGA | md5sum)" = "$(region later.TGA | md5sum)" ]; then
  fail "the character stands still as a picture for 4 s"
fi

console ENTITYDUMP qzCharacter

# --- Pedestrians: listed, and their pavement graph drawn on asking.
console ENTITYDUMP qzAmbientPed
console ENTITYDUMP qzHookerPed
shot_now
before=$(pixels Shot0001.TGA blue | wc -l)
console "SHOWNODES 1" "SHOWNODES"
shot_now
"$im" Shot0001.TGA -auto-orient "$pictures/figures_e2e_pavement_graph.png"
after=$(pixels Shot0001.TGA blue | wc -l)
echo "e2e: $before pure blue pixels before SHOWNODES 1, $after after"
[ "$after" -ge $((before + 100)) ] || fail "SHOWNODES 1 draws no pavement graph ($before, then $after)"
# --- end of the pedestrians' block

driver_checks
kill -TERM "$pid"
end_game
if grep -a "Player" Console.RTF | grep -aE "not found|is not a|missing|cannot|not a usable"; then
  fail "a file of the character is reported missing or bad"
fi
driver_files_checks
pedestrian_files_sound() {
  if grep -a "Pedestrians" Console.RTF | grep -aE "not found|is not a|missing|cannot|not a usable|Unable to find"; then
    fail "a file of the pedestrians is reported missing or bad"
  fi
}
pedestrian_files_sound

echo "e2e: the sample character stands up the street and moves; pedestrians walk and pose"
INNER

in_fresh_x session.sh
