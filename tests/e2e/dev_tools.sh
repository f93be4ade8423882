#!/usr/bin/env bash
# Tries the developer tools as a new user would, under a virtual X server: a
# small world written by the world writer as "Maps\World.QZW" and a
# "Skies\Evening1" without settings files (the set the test mission loads;
# its lights then keep their defaults) in a fresh game folder; the test
# mission; in the console "CAMLOC", "SETLIGHT 3", "AMBIENTR 128", "SAVELIGHT",
# "FLARESAVE" and "SETSTEPSIZE 0" (their lines in Console.RTF, read by unrtf,
# and the files read by the python description); M + Enter and S + Enter (the
# map and shadow pictures, read by ImageMagick); X, then W held, moves the
# camera ("CAMLOC" before and after); SIGTERM ends the game.
# Usage: dev_tools.sh <corvantis executable> <make_world_seeds executable>
set -euo pipefail
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
seeds=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
source "$(dirname "$0")/game_copy.sh" "$1"
# The test start runs the bare streets (EmptyCity) in place of its Autoload: no car or driver of a mission.
cp Scripts/EmptyCity.qzScript Scripts/Autoload.qzScript
source "$x_game"

# The sample city gives way to the small square world; its visibility file
# belongs to the city and goes with it.
mkdir -p seeds Maps Skies/Evening1
"$seeds" seeds
cp seeds/ground.qzw Maps/World.QZW
rm -f Maps/*.QZV Skies/Evening1/*.OVS
export ovs_format="$source_dir/tests/world/ovs_format.py"

cat > devtools.sh <<'INNER'
set -euo pipefail
source "$1"

# The camera's position as the last CAMLOC printed it.
camera_at() { log_since "$mark" | grep -ao "Pos = [-0-9., ]*[0-9]" | tail -n 1; }
# A key held through frames and fixed steps of its own: the game reads the
# key's state in its steps, which a quick press may fall between.
hold() {
  xdotool keydown "$1"
  frames_past "$(($(frames) + 2))" "holding $1"
  run_for 0.1
  xdotool keyup "$1"
}
# A key held down while another is pressed in frames of its own.
chord() {
  xdotool keydown "$1"
  frames_past "$(($(frames) + 2))" "holding $1"
  press "$2"
  xdotool keyup "$1"
}

start_game -F -M -W3 -TEST
shoot
# The loading screen runs the world's stages a frame each, then hands over;
# shoot may have pressed Print more than once: a few frames with input steps
# take every press it made.
state_after 0 Game
first=$(frames)
run_for 0.1
frames_past "$((first + 2))"

console CAMLOC "Rot = "
before=$(camera_at)
console "SETLIGHT 3" "Light 3 Specular: "
console "AMBIENTR 128"
console SAVELIGHT
console FLARESAVE
console "SETSTEPSIZE 0" "SETSTEPSIZE: 0 steps per second is outside 1 to 1000"

text=$(unrtf --text Console.RTF 2>/dev/null)
for line in "Pos = " "Rot = " "Light 3 Intensity: 255" "Light 3 Ambient: 255, 255, 255" \
  "Light 3 Diffuse: 255, 255, 255" "Light 3 Specular: 255, 255, 255" \
  "SETSTEPSIZE: 0 steps per second is outside 1 to 1000"; do
  grep -qF "$line" <<< "$text" || fail "no \"$line\" in Console.RTF"
done
for f in Lighting DynamicLighting; do
  [ "$(stat -c %s "Skies/Evening1/$f.OVS")" -eq 235 ] || fail "Skies/Evening1/$f.OVS is not 235 bytes"
done
[ "$(stat -c %s Skies/Evening1/Flare.OVS)" -eq 19 ] || fail "Skies/Evening1/Flare.OVS is not 19 bytes"
described=$(/usr/bin/python3 "$ovs_format" Skies/Evening1/Lighting.OVS Skies/Evening1/Flare.OVS)
grep -qF "light2=0,0,0,1,1,0.501960814,1,1,1," <<< "$described" || fail "light 3 is not as set: $described"
grep -qF "mark=268435456" <<< "$described" || fail "the flare file is not as written: $described"

# The map and the shadow picture: M or S held, Enter pressed.
chord m Return
until shot_complete GeneratedMap.TGA; do waiting "writing the map"; done
chord s Return
until shot_complete GeneratedShadow.TGA; do waiting "writing the shadow picture"; done
map_size=$(identify-im6.q16 -format '%w %h' GeneratedMap.TGA)
shadow_size=$(identify-im6.q16 -format '%w %h' GeneratedShadow.TGA)
[ "$map_size" = "2048 2048" ] || fail "the map of the square world is $map_size"
[ "$shadow_size" = "2048 2048" ] || fail "the shadow picture is $shadow_size"
convert-im6.q16 GeneratedMap.TGA -resize 256x256 map.png

# The free camera: X, then W held for a second of game time.
hold x
xdotool keydown w
run_for 1
xdotool keyup w
console CAMLOC "Rot = "
after=$(camera_at)
[ -n "$before" ] && [ -n "$after" ] || fail "CAMLOC printed no position"
[ "$before" != "$after" ] || fail "the free camera did not move: $before"

kill -TERM "$pid"
end_game
echo "e2e: the developer commands answered and saved, the pictures are $map_size and $shadow_size," \
  "and the free camera went from '$before' to '$after'"
INNER

status=0
in_fresh_x devtools.sh || status=$?
[ -f map.png ] && cp map.png "$pictures/devtools_e2e_map.png"
exit "$status"
