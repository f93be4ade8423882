#!/usr/bin/env bash
# Tries the mission editor over the running game as a mission author would,
# under a virtual X server: the test start (-TEST), "MISSIONEDITOR" in the
# console opens "VantoralEditor" and its palette "Mission editor" with the
# test start's Autoload shown (a shot by ImageMagick's import); the game keeps
# running while its window is in front. A Time Trigger placed by a click,
# linked from the mission node with the normal link tool, its dialog opened
# by a double-click and set to 5 seconds; Ctrl+S saves ("Mission saved",
# Return): the saved file holds the trigger as placed and set, and the
# Autoload's street spawners, roots no link reaches. File, New: a Create Car
# placed, linked from the mission node and set to "Scooter1", put on the
# street by Backspace in the game; Ctrl+R hands the mission to the game,
# which restarts with it: "ENTITYDUMP" lists its Create Car and the one car
# (a shot of the game by Print). A sample opened through File, Open (by its
# name in "Scripts") and saved keeps its bytes, and so do the saved bytes
# opened again. "EXIT" in the game's console closes the editor, which asks
# about the new mission never saved (answered No), the game ends with 0, and
# GTK logged no critical assertion.
# Usage: editor_over_game.sh <corvantis executable>
set -euo pipefail
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/game_copy.sh" "$1"
export qzscript_format="$source_dir/tests/editor/qzscript_format.py"
export editor_windows="$source_dir/tests/e2e/editor_windows.sh"
source "$x_game"
# The editor's frame and palette open beside the game's window.
export e2e_screen=1024x768x24
# The editor keeps its recent files under HOME.
export HOME=$PWD/home
mkdir -p "$HOME"

cat > editor.sh <<'INNER'
set -euo pipefail
source "$1"
source "$editor_windows"

# The editor's windows take keys only while they have the focus; the game
# runs only while its own has it.
to_editor() { xdotool windowraise "$editor" windowraise "$palette" windowfocus --sync "$editor"; }
to_game() { xdotool windowraise "$window" windowfocus --sync "$window"; }
# A shot of the screen once the editor has drawn its mission node again
# (dark red, or bright red selected): a raised window repaints a moment
# after it comes up, and until then the screen shows what lay on top.
screen_shot() {
  until import -window root "$1" &&
    [ "$("$im_convert" "$1" -alpha off -depth 8 rgb:- | /usr/bin/python3 "$shot_rgb" |
      awk '$2 == 0 && $3 == 0 && ($1 == 128 || $1 == 255) { n++ } END { print n + 0 }')" -gt 500 ]; do
    waiting "waiting for the editor to draw its mission node"
  done
}
# Where a canvas point (at the starting zoom of 80 %) lies on the screen: the
# canvas's top-left corner is found once from the start node's colour.

start_game -F -M -W3 -TEST
state_after 0 Game
run_for 0.5

mark=$(log_mark)
press grave
type_text MISSIONEDITOR
tap Return
editor=$(find_window VantoralEditor)
palette=$(find_window "Mission editor")
# Without a window manager nothing arranges the windows: the palette moves to
# the screen's right, clear of the canvas's nodes.
xdotool windowmove "$palette" 820 40
# Back in front, the game runs its frames from the editor's idle turns.
to_game
frames_past "$(($(frames) + 3))" "running under the editor"
press grave

to_editor
screen_shot editor_open.png
# The mission node (its body dark red, its box at 50, 50 of the canvas: 40,
# 40 of the window at 80 %) shows where the canvas lies: from its body's
# first pixel, up and left to the box's outline.
read -r canvas_x canvas_y < <(/usr/bin/python3 - editor_open.png <<'PY'
import subprocess, sys
w, h = map(int, subprocess.run(["identify-im6.q16", "-format", "%w %h", sys.argv[1]],
                               capture_output=True, text=True).stdout.split())
raw = subprocess.run(["convert-im6.q16", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True).stdout
px = lambda x, y: tuple(raw[3 * (y * w + x):3 * (y * w + x) + 3])
body = next(((i // 3) % w, (i // 3) // w) for i in range(0, len(raw), 3) if raw[i:i + 3] == bytes((128, 0, 0)))
x, y = body
while y > 0 and px(x + 2, y - 1) != (255, 255, 255): y -= 1
while x > 0 and px(x - 1, y + 2) != (255, 255, 255): x -= 1
print(x - 40, y - 40)
PY
) || true
[ -n "${canvas_y:-}" ] || fail "the Autoload's mission node is not on the screen"

# A Time Trigger (tool 8, the Basic group's second row) placed at 650, 400,
# clear of the Autoload's nodes.
palette_button 22 189
canvas_click 650 400
# A normal link (tool 2) dragged from the mission node to the trigger.
palette_button 82 77
canvas_drag 100 70 700 420
# The right button brings the select arrow back; a double-click opens the
# trigger's dialog, set to 5 seconds.
canvas_click 700 600 3
set_in_dialog 680 425 "Time Trigger" 5
screen_shot editor_placed.png

# Saved: "Mission saved" in a box, closed with Return.
to_editor
save_with_box

# The saved mission holds the trigger as placed and set: its class, the 5
# seconds typed and its box at the click (the description knows only the
# mission node and the trigger, so the file's bytes are searched); and the
# Autoload's three roots, its street spawners with the mission node.
/usr/bin/python3 - Scripts/Autoload.qzScript "$qzscript_format" <<'PY' || fail "the saved mission lacks the time trigger as placed and set, or a root"
import os, struct, sys
sys.path.insert(0, os.path.dirname(sys.argv[2]))
from qzscript_format import hash_type_name
data = open(sys.argv[1], "rb").read()
record = struct.pack("<if2i", hash_type_name("qzTimeTrigger"), 5.0, 650, 400)
sys.exit(0 if record in data and struct.unpack_from("<i", data, 15)[0] == 3 else 1)
PY

# A new mission whose node links to a Create Car (tool 17, the Car group's
# first button) placed at 400, 300 and set to "Scooter1" in its dialog.
# The new mission's node (at 100, 100 of the canvas) shows where the
# Autoload's showed none.
new_mission_shown() {
  import -window root now.png &&
    [ "$("$im_convert" now.png -crop "1x1+$((canvas_x + 84))+$((canvas_y + 100))" -depth 8 txt:- |
      tail -n 1 | awk '{ print $3 }')" = "#800000" ]
}
menu new_mission_shown alt+f n
palette_button 22 320
canvas_click 400 300
palette_button 82 77
canvas_drag 160 130 475 318
canvas_click 700 600 3
set_in_dialog 430 320 "Create Car" Scooter1
screen_shot editor_car.png
# The double-click left the car's node selected: Backspace in the game puts
# it on the street below the camera.
to_game
hold BackSpace 0.3

# Run mission: the game restarts with the new mission, whose one car is the
# author's.
to_editor
xdotool key ctrl+r
to_game
until [ -f Temp.qzScript ]; do waiting "handing the mission over"; done
run_for 1
# How many entities of the class the newest "ENTITYDUMP" lists (its name
# line, then its count line).
listed() {
  log_since "$mark" | tr -d '\r' | sed 's/\\par$//; s/^\\cf[0-9]* //' |
    awk -v name="$1" '$0 == "EntityType: Name = " name { take = 1; next }
      take && /EntityType: Count = / { n = $NF; take = 0 } END { print n + 0 }'
}
console ENTITYDUMP "EntityDump complete"
echo "e2e: ENTITYDUMP lists $(listed qzCreateCar) qzCreateCar and $(listed qzCar) qzCar"
[ "$(listed qzCreateCar)" -eq 1 ] || fail "the handed-over mission's Create Car is not in the game"
[ "$(listed qzCar)" -eq 1 ] || fail "the game does not hold exactly the car the author placed"
shot_now
"$im_convert" Shot0001.TGA -auto-orient game_after.png

# A sample whose spawners are roots of their own, opened through the menus
# (File, Open starts in "Scripts") and saved: its bytes as they were; then
# the saved bytes opened afresh under another name and saved again.
to_editor
cp Scripts/Contact1_B1.qzScript original.qzScript
for name in Contact1_B1 Reopened; do
  menu "shown 'Open File'" alt+f o
  choose_file "Open File" "$name.qzScript" ctrl+l
  before=$(stat -c %i "Scripts/$name.qzScript")
  save_with_box
  [ "$(stat -c %i "Scripts/$name.qzScript")" != "$before" ] || fail "Ctrl+S did not write $name"
  cmp "Scripts/$name.qzScript" original.qzScript || fail "opening and saving $name changed it"
  cp Scripts/Contact1_B1.qzScript Scripts/Reopened.qzScript
done

to_game
mark=$(log_mark)
press grave
type_text EXIT
tap Return
# The new mission was never saved: the editor asks before it ends with the
# game (Yes or No alone, as it ends either way), and No discards it.
answer_question alt+n
end_game
! grep -a "Gtk-CRITICAL" game.out > /dev/null 2>&1 || fail "GTK logged critical assertions"
echo "e2e: the editor opened over the game, placed, linked and set a time trigger and saved it; the game ran a new mission's car; a sample opened and saved stayed as it was"
INNER

status=0
in_fresh_x editor.sh || status=$?
for f in editor_open editor_placed editor_car game_after; do
  [ -f $f.png ] && cp $f.png "$pictures/editor_over_game_$f.png"
done
exit "$status"
