#!/usr/bin/env bash
# Plays a new user through the game session under a virtual X server: starts
# the test mission (windowed, no movies, verbose log), waits until the game
# session is current and the console's state stack says so, switches to wireframe (a blue
# frame), pauses (the text shows above the centre), checks that Escape does
# nothing while paused, unpauses, opens the menu over the game with Escape,
# and ends the game with SIGTERM.
# Usage: game_session.sh <path of the corvantis executable>
set -euo pipefail
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source "$(dirname "$0")/game_copy.sh" "$1"
# The test start runs CityView in place of its Autoload: the start view, which no player's car takes the camera from.
cp Scripts/CityView.qzScript Scripts/Autoload.qzScript
source "$x_game"
# The session's own frames: the sample city's and its sky's wireframe would
# cross the rows where the pause text is counted.
rm -f Maps/World.QZW Models/Sky.QZM

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
im=$(command -v convert-im6.q16 || command -v convert)

# The state stack as PRINTMLPSTACK listed it after the mark, newest last.
stack_after() { log_since "$mark" | grep -a "^\\\\cf0 [0-9]\\. " | sed -E 's/^\\cf0 //; s/\\par.*//'; }
stack_lines() { stack_after | tr '\n' ' '; }
# The current state (the list's last line), and the one under it.
current_is() { stack_after | tail -n 1 | grep "^[0-9]\\. $1\$" > /dev/null; }
under_is() { stack_after | tail -n 2 | sed -n 1p | grep "^[0-9]\\. $1\$" > /dev/null; }

# start_game gives the window the focus; keys pressed while the game takes it
# may be lost: the first shot proves they reach it.
start_game -F -M -W3 -TEST
shoot
# The loading screen runs its stages a frame each and then hands over.
until grep -aq "qzEngine: Using Game for " Console.RTF; do waiting "loading"; done
# shoot may have pressed Print more than once: a few frames with input steps
# (more than two fixed steps of game time) take every press it made.
first=$(frames)
run_for 0.1
frames_past "$((first + 2))"
console PRINTMLPSTACK "MLPStack has"
current_is Game || fail "the game session is not current: $(stack_lines)"

# Sets shot to a fresh shot of the newest frame.
next_shot() {
  shot_now
  shot=shot_$((++shots)).tga
  mv Shot0001.TGA "$shot"
}
shots=0
blue_share() {
  "$im" "$1" -fill black +opaque "rgb(0,0,255)" -fill white -opaque "rgb(0,0,255)" -format '%[fx:mean]' info:
}
# Texels that are not pure blue in rows 19 to 64 above the centre, where the
# pause text stands, 800 wide about the centre. The game's display mode is the
# settings' choice (on the virtual screen its one mode, larger than the window
# there, whose right-hand part then lies off the screen), so the shot's own
# size gives the centre.
band() {
  local w h
  read -r w h < <("$im" "$1" -format '%w %h\n' info:)
  "$im" "$1" -auto-orient -crop "800x45+$((w / 2 - 400))+$((h / 2 - 64))" +repage -fill white +opaque "rgb(0,0,255)" \
    -fill black -opaque "rgb(0,0,255)" -format '%[fx:round(mean*w*h)]' info:
}

console "WIREFRAME 1"
next_shot
blue=$(blue_share "$shot")
"$im" "$shot" -auto-orient first.png
awk -v b="$blue" 'BEGIN { exit !(b > 0.5) }' || fail "the wireframe frame is not blue at its median ($blue)"
before=$(band "$shot")

# Pause: the veil (in wireframe its border and a diagonal) and the text's
# glyph quads fade in over a second of game time.
press Pause
run_for 1.5
next_shot
after=$(band "$shot")
"$im" "$shot" -auto-orient paused.png
[ "$after" -gt $((200 + 4 * before)) ] || fail "no pause text: $after texels in its rows, $before before"

# While paused, Escape does nothing.
press Escape
console PRINTMLPSTACK "MLPStack has"
current_is Game || fail "Escape acted while the game was paused: $(stack_lines)"

# A second Pause goes on: the text fades out.
press Pause
run_for 1.5
next_shot
count=$(band "$shot")
[ "$count" -le $((before + 100)) ] || fail "the pause text stayed: $count texels in its rows, $before before"

# Then Escape opens the menu over the game.
press Escape
console PRINTMLPSTACK "MLPStack has"
current_is "Main" || fail "Escape did not open the menu: $(stack_lines)"
under_is Game || fail "the game is not under the menu: $(stack_lines)"

kill -TERM "$pid"
end_game
grep -q "Shutting down\.\.\." Console.RTF || fail "no 'Shutting down...' in Console.RTF"
echo "e2e: the game session paused, showed its text ($before then $after texels), opened the menu and ended cleanly"
INNER

status=0
in_fresh_x session.sh || status=$?
for shot in first paused; do
  [ -f "$shot.png" ] && cp "$shot.png" "$pictures/session_e2e_$shot.png"
done
exit "$status"
