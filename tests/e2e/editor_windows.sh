# Sourced by the end-to-end sessions that drive the mission editor's windows,
# after x_game.sh (its waiting bounds every wait).
#
# find_window <title>: a window by its exact title, waited for: the widest
# shown one (wx keeps a small leader window under the application's title
# too; dialogs are wider than 100 pixels).
find_window() {
  local found=""
  until [ -n "$found" ]; do
    found=$(for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
      echo "$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p') $w"
    done | awk '$1 > 100' | sort -n | tail -n 1 | cut -d" " -f2)
    [ -n "$found" ] || waiting "waiting for the window $1"
  done
  echo "$found"
}
# palette_button <x> <y>: the palette's tool button at that point of the
# palette pressed, until the button shows the tool chosen (its face in the
# theme's pressed grey left of its icon). Nothing keeps the palette
# over the frame without a window manager, and the editor raises its frame
# by itself (as a new mission opens, as its canvas takes the focus), later
# than the run's own raise when it is busy: the click then lands on the
# frame and the tool is not chosen. Any canvas click that follows would
# use the previous tool, so the run goes on only once the palette shows it.
palette_pressed() {
  [ "$(import -window "$palette" -crop "1x1+$(($1 - 11))+$2" -depth 8 txt:- 2>/dev/null |
    tail -n 1 | awk '{ print $3 }')" = "#D6D1CD" ]
}
palette_button() {
  until palette_pressed "$1" "$2"; do
    xdotool windowraise "$palette" mousemove --window "$palette" "$1" "$2" click 1
    for _ in $(seq 1 20); do
      palette_pressed "$1" "$2" && return 0
      waiting "choosing the tool at $1, $2 of the palette"
    done
  done
}
# gone <title>: waits until no shown window has the title; shown <title>:
# whether one has.
gone() {
  while xdotool search --onlyvisible --name "^$1\$" > /dev/null 2>&1; do waiting "closing $1"; done
}
shown() { xdotool search --onlyvisible --name "^$1\$" > /dev/null 2>&1; }
# menu_open: whether a menu of the editor shows (GTK marks its window a
# popup menu; it has taken the keyboard by the time the window shows).
menu_open() {
  local w
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null || true); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_POPUP_MENU" && return 0
  done
  return 1
}
# menu <check> <menu key> <entry key>: a menu entry by its keys (Alt and the
# menu's letter, then the entry's); the check then passes (a dialog shows).
# The entry's key goes once the menu shows: before, it would reach the frame
# and be lost. The menu's key goes again (after Escape, which closes a menu
# that opened meanwhile) only while no menu shows, at most every ten seconds:
# keys that reach the frame before it takes them are lost. The
# entry's key goes once: the check is waited for however long the editor
# takes to act, within the session's deadline, where a hang fails with its
# cause. An entry chosen again after a count of polls opened a slow dialog a
# second time or closed it with the Escape that came first.
menu() {
  local check=$1 opener=$2 entry=$3 asked
  if menu_open; then
    xdotool key Escape
    while menu_open; do waiting "closing a menu left open"; done
  fi
  xdotool windowfocus --sync "$editor" key "$opener"
  asked=$SECONDS
  # Shown on two looks a pause apart: GTK shows a menu and takes it down
  # again when it cannot take the keyboard, and a key then goes nowhere.
  until menu_open && nap 0.3 && menu_open; do
    if [ $((SECONDS - asked)) -ge 10 ]; then
      xdotool windowfocus --sync "$editor" key --delay 120 Escape "$opener"
      asked=$SECONDS
    fi
    waiting "opening the menu by $opener"
  done
  xdotool key "$entry"
  until eval "$check"; do waiting "choosing $opener $entry in the menu"; done
}
# choose_file <dialog title> <path> <key>: the file chooser takes a typed path
# in its location box (Ctrl+L) when it opens a file, in its name box when it
# saves one; a relative path starts in the folder it shows. A dialog that has
# just come up may miss the first keys: the path is typed again (replacing
# what the box holds) until the dialog closes.
choose_file() {
  local dialog
  dialog=$(find_window "$1")
  while shown "$1"; do
    xdotool windowfocus --sync "$dialog" key "$3" ctrl+a
    xdotool type --delay 10 "$2"
    xdotool key Return
    for _ in $(seq 1 30); do
      shown "$1" || return 0
      waiting "closing $1"
    done
  done
}
# question_shown: whether the editor asks to save a changed mission (a box
# under the editor's own title, beside its frame "$editor" and the small
# leader window); answer_question <key>: waits for that box, answers it with
# the key (Escape cancels, alt+n discards, alt+y saves) and waits until it
# has gone.
# (The lists go to grep and the first line is cut off by the shell: a
# pipe's reader that stops early ends the writer by a broken pipe, which
# pipefail counts as a failure.)
question_windows() {
  local w width
  for w in $(xdotool search --onlyvisible --name '^VantoralEditor$' 2>/dev/null || true); do
    [ "$w" != "$editor" ] || continue
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p') || width=0
    if [ "${width:-0}" -gt 100 ]; then echo "$w"; fi
  done
  return 0
}
question_shown() { [ -n "$(question_windows)" ]; }
answer_question() {
  local box=""
  until [ -n "$box" ]; do
    box=$(question_windows)
    box=${box%%$'\n'*}
    [ -n "$box" ] || waiting "waiting for the question to save"
  done
  xdotool windowfocus --sync "$box" key "$1"
  # The answer may end the program: its end takes the box too.
  while kill -0 "$pid" 2> /dev/null && grep -qx "$box" <<< "$(question_windows)"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the question to save stayed"
    nap 0.1
  done
}
# save_with_box: Ctrl+S in the editor, and its box "Mission saved" (caption
# "Ostravel") closed with Return.
# A box that never comes ends the session where the wait failed (a failure
# inside a command substitution ends only the substitution).
save_with_box() {
  local box
  xdotool windowfocus --sync "$editor" key ctrl+s
  box=$(find_window Ostravel)
  xdotool windowfocus --sync "$box" key Return
  gone Ostravel
}
# canvas_click <x> <y> [button]: a click at a canvas point, at the starting
# zoom of 80 % from the canvas's top-left corner (canvas_x, canvas_y) on the
# screen. canvas_drag <x0> <y0> <x1> <y1>: the left button pressed at one
# point, moved through the middle and let go at the other (a link tool's
# drag).
canvas_click() {
  xdotool mousemove $((canvas_x + $1 * 4 / 5)) $((canvas_y + $2 * 4 / 5)) click "${3:-1}"
}
canvas_drag() {
  xdotool mousemove $((canvas_x + $1 * 4 / 5)) $((canvas_y + $2 * 4 / 5)) mousedown 1
  xdotool mousemove $((canvas_x + ($1 + $3) * 2 / 5)) $((canvas_y + ($2 + $4) * 2 / 5))
  xdotool mousemove $((canvas_x + $3 * 4 / 5)) $((canvas_y + $4 * 4 / 5)) mouseup 1
}
# set_in_dialog <x> <y> <title> <text>: a double-click at the canvas point
# opens the node's dialog, its first box takes the text, Return is OK. The X
# server spaces the two clicks (x_tap.py), so a loaded machine does not
# stamp them too far apart for GTK to take them for one double-click.
set_in_dialog() {
  xdotool mousemove $((canvas_x + $1 * 4 / 5)) $((canvas_y + $2 * 4 / 5))
  /usr/bin/python3 "$x_tap" --double-click 80
  xdotool windowfocus --sync "$(find_window "$3")" key ctrl+a type "$4"
  xdotool key Return
  gone "$3"
}
