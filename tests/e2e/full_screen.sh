#!/usr/bin/env bash
# Starts the game as it starts with no arguments, full screen (no movies,
# verbose log), under a virtual X server of 1,024 x 768 without a window
# manager: the screen shows the whole 800 x 600 frame scaled up to fill it
# (the screen read back matches the game's own shot, enlarged), and the mouse,
# moved from the corner by the screen distance to the "Credits" entry,
# clicks it: the credits open. The screen, before and with the cursor over
# Credits, is kept in test-pictures.
# Usage: full_screen.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
export e2e_screen=1024x768x24

session_script session.sh <<'INNER'
# The game takes the mouse's own motion (relative mode). SDL reads it from
# the input device, where a pointer moved by xdotool makes none; warping the
# pointer instead turns xdotool's moves into motion as a mouse's would be.
export SDL_MOUSE_RELATIVE_MODE_WARP=1
start_game -M -W3
# The main menu's entries slide in and come to rest within a few seconds of
# game time; a first frame that took long throws them past their place, and
# they come back from the right. The screen is read between two shots of the
# game that agree, so it shows the frame the shots show: a screen read while
# the menu still moved would differ from a shot taken a few frames earlier.
run_for 5
shot_difference() {
  "$im_convert" \( "$1" -auto-orient -resize 64x48! \) \( "$2" -auto-orient -resize 64x48! \) \
    -compose difference -composite -colorspace gray -format '%[fx:mean]' info:
}
while :; do
  rm -f Shot*.TGA
  shoot Shot0001.TGA
  import -window root screen.png
  shoot Shot0002.TGA
  moved=$(shot_difference Shot0001.TGA Shot0002.TGA)
  awk -v d="$moved" 'BEGIN { exit !(d < 0.002) }' && break
  echo "e2e: the menu moved while the screen was read ($moved between the shots)"
  waiting "the menu coming to rest"
done
"$im_convert" screen.png "$pictures/full_screen_e2e.png"
size=$("$im_identify" -format '%wx%h' screen.png)
[ "$size" = "1024x768" ] || fail "the screen is $size"
# The frame on the screen against the game's shot of it enlarged, both made
# small: alike but for the gamma ramp, which the screen has and the shot not
# (0.024 when this was written). The screen showing the bottom-left 800 x 600
# of the frame enlarged differed by 0.108.
difference=$(shot_difference screen.png Shot0001.TGA)
echo "e2e: the screen differs from the frame enlarged by $difference on average"
awk -v d="$difference" 'BEGIN { exit !(d < 0.05) }' || fail "the screen does not show the whole frame ($difference)"

# The mouse to the screen's corner (the cursor stops there too), then by the
# screen distance to a point of the "Credits" caption: (130, 355) of the frame
# shows at (166, 454) on the screen. Each move starts from the screen's middle,
# where the game puts the pointer back.
for move in "mousemove 0 0" "mousemove 0 0" "mousemove_relative -- 83 227" "mousemove_relative -- 83 227"; do
  xdotool $move
  frames_past "$(($(frames) + 2))" "moving the mouse ($move)"
done
import -window root "$pictures/full_screen_e2e_cursor.png"
mark=$(log_mark)
xdotool click 1
run_for 1.5
logged_since "$mark" "qzEngine: Using Credits for " || fail "the click where the screen shows Credits missed ($(state))"
echo "e2e: a click where the screen shows Credits opened the credits"
kill -TERM "$pid"
end_game
INNER

in_fresh_x session.sh
