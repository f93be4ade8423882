#!/usr/bin/env bash
# Tries the mission editor alone (-ME, no game) as a mission author would,
# under a virtual X server, in a copy of the game folder: started with a
# sample's copy named by its absolute path, with and without blanks, its
# nodes shown, and ended through File, Exit; started with the copy in a
# folder and under a name with blanks ("Scripts/My Missions/Test
# Cars.qzScript", one argument), its nodes shown (a shot by ImageMagick's
# import); Ctrl+S writes it as it was; File, Open starts in
# "Scripts", where the name "Autoload.qzScript" alone opens the sample whose
# street spawners are roots no link reaches, and Ctrl+S writes it as it was;
# File, New shows the new mission's node; a Time Trigger placed, linked from
# the mission node and set to 5 seconds in its dialog, and a second one no
# link reaches; File, Save As "Scripts/Mine.qzScript", where Save asks
# whether to leave out the node no link reaches and Yes saves. The linked
# trigger moved, File, Exit asks to save the change: Cancel keeps the editor,
# No ends the program with 0, and GTK logged no critical assertion on the
# way. The saved file, read by the construct description, holds the mission
# node and the linked trigger where it was saved only.
# Usage: editor_alone.sh <corvantis executable>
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

# Counts of the shot's pixels in the mission node's dark red (128, 0, 0) and
# in the orange body of an unselected trigger (255, 155, 155).
colour_counts() {
  "$im_convert" "$1" -alpha off -depth 8 rgb:- | /usr/bin/python3 "$shot_rgb" |
    awk '$1 == 128 && $2 == 0 && $3 == 0 { red++ } $1 == 255 && $2 == 155 && $3 == 155 { orange++ }
         END { print red + 0, orange + 0 }'
}
# A shot of the screen once it shows the mission node and, when asked, at
# least as many trigger pixels: a window repaints a moment after it changes.
screen_shot() {
  local red orange
  until import -window root "$1" && read -r red orange < <(colour_counts "$1") &&
    [ "$red" -gt 500 ] && [ "$orange" -ge "${2:-0}" ] && [ "$orange" -le "${3:-100000000}" ]; do
    waiting "waiting for the editor to draw ${4:-its mission}"
  done
}
# How many pixels of the screen show the orange of an unselected trigger.
orange_now() {
  import -window root now.png && colour_counts now.png | cut -d" " -f2
}

# Saves the mission shown with Ctrl+S and checks that the file was written
# again (a new file takes its place) with the bytes it had.
saved_unchanged() {
  local before
  before=$(stat -c %i "$1")
  cp "$1" original.qzScript
  save_with_box
  [ "$(stat -c %i "$1")" != "$before" ] || fail "Ctrl+S did not write $1"
  cmp "$1" original.qzScript || fail "saving $1 as it was opened changed it"
}

# start_editor <path> <shot> <what>: the editor started alone on the path,
# its palette moved off the canvas, and a shot once the sample's mission node
# and its volume trigger's orange body show.
start_editor() {
  ./corvantis -ME "$1" > game.out 2>&1 &
  pid=$!
  editor=$(find_window VantoralEditor)
  palette=$(find_window "Mission editor")
  xdotool windowmove "$palette" 820 40
  screen_shot "$2" 1500 100000000 "$3"
}

SECONDS=0
mkdir -p "Scripts/My Missions"
cp Scripts/Test_Cars.qzScript "Scripts/My Missions/Test Cars.qzScript"
cp Scripts/Test_Cars.qzScript Scripts/Absolute.qzScript
# An absolute path on the command line, with and without blanks: one that
# begins with '/' was taken for a switch, and an empty mission opened.
for path in "$PWD/Scripts/Absolute.qzScript" "$PWD/Scripts/My Missions/Test Cars.qzScript"; do
  start_editor "$path" editor_absolute.png "the sample named by $path"
  while kill -0 "$pid" 2> /dev/null; do
    xdotool windowfocus --sync "$editor" key --delay 120 Escape alt+f x 2> /dev/null || true
    for _ in $(seq 1 30); do
      kill -0 "$pid" 2> /dev/null || break
      [ "$SECONDS" -lt "$deadline" ] || fail "the editor opened by $path did not exit"
      nap 0.1
    done
  done
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the editor opened by $path ended with exit code $status"
  # The next start's windows are not to be taken for these.
  while shown VantoralEditor; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the windows of the editor opened by $path stayed"
    nap 0.1
  done
done

# The file named on the command line: one argument with blanks in it.
start_editor "Scripts/My Missions/Test Cars.qzScript" editor_open.png "the sample named on the command line"
saved_unchanged "Scripts/My Missions/Test Cars.qzScript"

# File, Open starts in "Scripts": the name alone opens the sample there.
menu "shown 'Open File'" alt+f o
choose_file "Open File" "Autoload.qzScript" ctrl+l
saved_unchanged Scripts/Autoload.qzScript

# File, New: the new mission's node alone.
menu "[ \"\$(orange_now)\" -eq 0 ]" alt+f n
screen_shot editor_new.png 0 0 "the new mission alone"
# The canvas's top-left corner, from the mission node's body (at 100, 100 of
# the canvas, 80, 80 of the window at 80 %): up and left to its outline.
read -r canvas_x canvas_y < <(/usr/bin/python3 - editor_new.png <<'PY'
import subprocess, sys
w, h = map(int, subprocess.run(["identify-im6.q16", "-format", "%w %h", sys.argv[1]],
                               capture_output=True, text=True).stdout.split())
raw = subprocess.run(["convert-im6.q16", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True).stdout
px = lambda x, y: tuple(raw[3 * (y * w + x):3 * (y * w + x) + 3])
x, y = next(((i // 3) % w, (i // 3) // w) for i in range(0, len(raw), 3) if raw[i:i + 3] == bytes((128, 0, 0)))
while y > 0 and px(x + 2, y - 1) != (255, 255, 255): y -= 1
while x > 0 and px(x - 1, y + 2) != (255, 255, 255): x -= 1
print(x - 80, y - 80)
PY
) || true
[ -n "${canvas_y:-}" ] || fail "the new mission's node is not on the screen"

# Two Time Triggers (tool 8, the Basic group's second row): one at 650, 400,
# linked from the mission node with the normal link tool (tool 2), and one
# at 650, 600 that nothing links to.
palette_button 22 189
canvas_click 650 400
canvas_click 650 600
palette_button 82 77
canvas_drag 150 130 700 420
# The right button brings the select arrow back; a double-click opens the
# linked trigger's dialog, set to 5 seconds.
canvas_click 700 700 3
set_in_dialog 680 425 "Time Trigger" 5
screen_shot editor_placed.png 1000 100000000 "the placed triggers"

# File, Save As. The trigger no link reaches is left out, and Save asks
# first (a box captioned "Ostravel" with Yes and No); nothing is written
# until Yes, then "Mission saved" shows in a box of its own.
menu "shown 'Save As'" alt+f a
choose_file "Save As" "$PWD/Scripts/Mine.qzScript" ctrl+a
question=$(find_window Ostravel)
import -window root editor_question.png
[ ! -f Scripts/Mine.qzScript ] || fail "Scripts/Mine.qzScript was written before the question was answered"
until [ -f Scripts/Mine.qzScript ]; do
  xdotool windowfocus --sync "$question" key alt+y 2> /dev/null || true
  for _ in $(seq 1 20); do
    [ -f Scripts/Mine.qzScript ] && break
    waiting "answering Yes"
  done
done
saved=$(find_window Ostravel)
while [ "$saved" = "$question" ]; do
  waiting "the box after the question"
  saved=$(find_window Ostravel)
done
xdotool windowfocus --sync "$saved" key Return
gone Ostravel

# A change after the save: the linked trigger dragged down by its title.
canvas_drag 700 405 700 505
# File, Exit asks about the changed mission first: Escape (Cancel) keeps the
# editor running; asked again, No discards the change and the program ends
# with 0.
menu question_shown alt+f x
answer_question Escape
kill -0 "$pid" 2> /dev/null || fail "Cancel ended the editor"
menu question_shown alt+f x
answer_question alt+n
while kill -0 "$pid" 2> /dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the editor did not exit"
  nap 0.1
done
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the editor ended with exit code $status"
! grep -a "Gtk-CRITICAL" game.out || fail "GTK logged critical assertions"

# The file holds the mission node and the linked trigger, set to 5 seconds
# at the click (the move was discarded); the trigger no link reaches is not
# saved.
outline=$(/usr/bin/python3 "$qzscript_format" outline Scripts/Mine.qzScript) ||
  fail "Scripts/Mine.qzScript is no mission"
echo "$outline"
[ "$(echo "$outline" | sed -n 2p)" = "roots #0" ] || fail "the mission node is not the root"
# The outline goes to grep as a here-string: piped from echo, a grep -q that
# stops at its match can end the echo by a broken pipe, which pipefail counts
# as the check failing.
grep -q "^#0 qzStartTrigger rect=100,100,220,160 targets=#1 " <<< "$outline" ||
  fail "no mission node linked to the trigger"
grep -qx "#1 qzTimeTrigger rect=650,400,800,[0-9]* targets= duration=5.0" <<< "$outline" ||
  fail "no trigger as placed and set"
[ "$(echo "$outline" | wc -l)" -eq 4 ] || fail "the unlinked trigger was saved"
echo "e2e: the editor alone opened two samples and saved them unchanged, then built and saved a new mission, in ${SECONDS} s"
INNER

status=0
in_fresh_x editor.sh || status=$?
for f in editor_absolute editor_open editor_new editor_placed editor_question; do
  [ -f $f.png ] && cp $f.png "$pictures/editor_alone_$f.png"
done
exit "$status"
