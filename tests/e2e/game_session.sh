#!/usr/bin/env bash
# Plays a new user through the game session under a virtual X server: starts
# the test mission (windowed, no movies, verbose log), asks the console for
# the state stack until the game is current, switches to wireframe (a blue
# frame), pauses (the text shows above the centre), checks that Escape does
# nothing while paused, unpauses, opens the menu over the game with Escape,
# and ends the game with SIGTERM.
# Usage: game_session.sh <path of the corvantis executable>
set -euo pipefail
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
im=$(command -v convert-im6.q16 || command -v convert)

# Types a console line: the console opens with the key left of 1 and closes
# again; its panel takes a second to slide either way. The keys come well
# apart: a frame of the sanitised build may take a while, and a close seen
# in the same input step as Return would drop the line.
console() {
  xdotool windowfocus --sync "$window"
  xdotool key grave
  sleep 2
  xdotool type --delay 50 "$1"
  sleep 0.5
  xdotool key Return
  sleep 1.5
  xdotool key grave
  sleep 2
}

# The state stack as PRINTMLPSTACK last listed it: its newest lines.
stack_says() {
  grep -a "^\\\\cf0 [0-9]\\. " Console.RTF | tail -n "$2" | grep -q "$1"
}

# The console's newest lines about the stack, for a failure's message.
stack_lines() {
  grep -a "MLPStack has\\|^\\\\cf0 [0-9]\\. " Console.RTF | tail -n 6 | tr '\n' ' '
}

start_game -F -M -W3 -TEST
# The loading screen takes a few dozen frames; ask until the game is current.
for _ in $(seq 1 40); do
  console PRINTMLPSTACK
  stack_says "[0-9]\\. Game" 1 && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended while loading"
  sleep 1
done
stack_says "[0-9]\\. Game" 1 || fail "the game session never became current"

# Sets shot to the newest shot, once shoot has made the next one. A slow
# frame may take two presses of Print for one; the numbering follows what is
# there.
next_shot() {
  shoot "$(printf 'Shot%04d.TGA' $(($(ls Shot*.TGA 2>/dev/null | wc -l) + 1)))"
  shot=$(ls Shot*.TGA | sort | tail -n 1)
}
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
# A key the game may miss when a stalled frame lets it arrive with another:
# pressed again, a few times at most, until the shot shows what it should.
# Leaves the shot in shot and its texel count in count.
pause_until() {
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$window"
    xdotool key Pause
    sleep 3
    next_shot
    count=$(band "$shot")
    if [ "$1" = on ] && [ "$count" -gt $((200 + 4 * before)) ]; then return 0; fi
    if [ "$1" = off ] && [ "$count" -le $((before + 100)) ]; then return 0; fi
  done
  fail "Pause did not turn the pause $1 ($count texels in the text's rows)"
}

for _ in 1 2 3; do
  console "WIREFRAME 1"
  next_shot
  blue=$(blue_share "$shot")
  awk -v b="$blue" 'BEGIN { exit !(b > 0.5) }' && break
done
"$im" "$shot" -auto-orient first.png
awk -v b="$blue" 'BEGIN { exit !(b > 0.5) }' || fail "the wireframe frame is not blue at its median ($blue)"
before=$(band "$shot")

# Pause: the veil (in wireframe its border and a diagonal) and the text's
# glyph quads fade in over a second.
pause_until on
after=$count
"$im" "$shot" -auto-orient paused.png

# While paused, Escape does nothing.
xdotool key Escape
sleep 2
console PRINTMLPSTACK
stack_says "[0-9]\\. Game" 1 || fail "Escape acted while the game was paused: $(stack_lines)"

# A second Pause goes on; then Escape opens the menu over the game.
pause_until off
for _ in 1 2 3; do
  xdotool windowfocus --sync "$window"
  xdotool key Escape
  sleep 2
  console PRINTMLPSTACK
  stack_says "[0-9]\\. Main menu" 1 && break
done
stack_says "[0-9]\\. Main menu" 1 || fail "Escape did not open the menu: $(stack_lines)"
stack_says "[0-9]\\. Game" 2 || fail "the game is not under the menu: $(stack_lines)"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q "Shutting down\.\.\." Console.RTF || fail "no 'Shutting down...' in Console.RTF"
echo "e2e: the game session paused, showed its text ($before then $after texels), opened the menu and ended cleanly"
INNER

status=0
in_fresh_x session.sh || status=$?
for shot in first paused; do
  [ -f "$shot.png" ] && cp "$shot.png" "$pictures/session_e2e_$shot.png"
done
exit "$status"
