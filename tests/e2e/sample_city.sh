#!/usr/bin/env bash
# Plays a new user into the sample city under a virtual X server: the test
# start (windowed, no movies, verbose log) loads "Maps\World.QZW" under the
# evening sky; once the game session runs, a shot of the start view must show
# the sky above the horizon, the street in the lower middle and walls on both
# sides; no file of the city or of its effects may be reported missing or
# bad, nor the explosions' flash folders missing; the shot is the whole
# frame, opaque; SIGTERM ends the game with 0. The shot is kept in
# test-pictures.
# Usage: sample_city.sh <path of the corvantis executable>
set -euo pipefail
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
export pictures
source "$(dirname "$0")/game_copy.sh" "$1"
# The test start runs CityView in place of its Autoload: the start view, which no player's car takes the camera from.
cp Scripts/CityView.qzScript Scripts/Autoload.qzScript
source "$x_game"

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
im=$(command -v convert-im6.q16 || command -v convert)

start_game -F -M -W3 -TEST
# The loading screen runs the world's stages a frame each, then hands over.
state_after 0 Game
frames_past "$(($(frames) + 5))" "running the game"
shot_now
"$im" Shot0001.TGA -auto-orient "$pictures/sample_city_e2e.png"

# The share of texels of a region that pass a test of r, g and b. The region
# is given in fractions of the shot, which has the display mode's size: the
# regions lie where any mode shows them.
share() {
  local x0=$1 y0=$2 x1=$3 y1=$4 test=$5
  local geometry
  geometry=$("$im" Shot0001.TGA -auto-orient -format '%w %h' info: | awk -v a="$x0" -v b="$y0" -v c="$x1" -v d="$y1" \
    '{ printf "%dx%d+%d+%d", (c - a) * $1, (d - b) * $2, a * $1, b * $2 }')
  "$im" Shot0001.TGA -auto-orient -crop "$geometry" +repage -alpha off -depth 8 rgb:- |
    /usr/bin/python3 "$shot_rgb" |
    awk -v test="$test" '
      {
        r = $1 + 0; g = $2 + 0; b = $3 + 0; n++
        if (test == "sky") {
          t = (r - 26) / (240 - 26); if (t < 0) t = 0; if (t > 1) t = 1
          dg = 36 + t * (160 - 36) - g; db = 80 + t * (96 - 80) - b
          ok = dg < 25 && dg > -25 && db < 25 && db > -25
        } else if (test == "street") {
          ok = r < 150 && r >= b && r - b < 45 && r - g < 30 && g - r < 30
        } else {
          ok = r - b > 30 || (b > r && r + g + b < 240)
        }
        hits += ok
      }
      END { printf "%.3f", n ? hits / n : 0 }'
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }
sky=$(share 0.375 0.017 0.625 0.083 sky)
street=$(share 0.36 0.8 0.44 0.86 street)
left=$(share 0.18 0.42 0.3 0.58 wall)
right=$(share 0.7 0.42 0.82 0.58 wall)
echo "e2e: sky $sky, street $street, left walls $left, right walls $right"
above "$sky" 0.9 || fail "no evening sky above the horizon ($sky)"
above "$street" 0.9 || fail "no street in the lower middle ($street)"
above "$left" 0.6 || fail "no walls on the left ($left)"
above "$right" 0.6 || fail "no walls on the right ($right)"
# The shot is the game's whole frame, opaque, though the game's mode is the
# virtual screen's and the window only shows it scaled where it stands: the
# walls reach the shot's right edge, and no texel lets a viewer see through.
edge=$(share 0.92 0.42 0.99 0.58 wall)
above "$edge" 0.6 || fail "the shot is cut short of the frame's right edge ($edge)"
[ "$("$im" Shot0001.TGA -format '%[opaque]' info:)" = true ] || fail "the shot is not opaque"

kill -TERM "$pid"
end_game
# The log file is RTF; the script kernel's missing autoload mission is expected.
if grep -aE "not found|cannot be decoded|is not a|contains errors|does not compile|failed to validate|Could not find node|Extension loop" Console.RTF |
   grep -v "Autoload"; then
  fail "the city's content is reported missing or bad"
fi
# The session's explosion types list their flash folders and sounds from the
# game folder; without a folder every blast would go without its flash.
if grep -a "qzExplosion: no folder matches" Console.RTF; then
  fail "the explosion types found no flash animation"
fi
echo "e2e: the sample city's start view shows sky, street and walls"
INNER

in_fresh_x session.sh
