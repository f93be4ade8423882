#!/usr/bin/env bash
# Plays the show mission as a new user would, under a virtual X server with
# its sound recorded by SDL's disk driver: the test start (windowed, no
# movies, verbose log) loads "Test_Show" from the console. Once its title card
# has faded, a shot has black bars over the top and bottom sixths with the
# message's white text in the lower one; the recording holds the mission
# music's 880 Hz tone; O takes the bars away and R turns the sky to night:
# with the camera held still by the mission's camera shot, the sky's rows of
# a shot after R are darker than those of one just before it; after the
# camera shot "ENTITYDUMP" lists the chopper boss it spawned (qzChopperBoss).
# SIGTERM ends the game with 0. The shots are kept in test-pictures.
# Usage: script_show.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"

session_script session.sh <<'INNER'
# The recording's bytes so far: 44100 frames a second of two 16-bit samples.
recorded() { stat -c %s audio.raw 2>/dev/null || echo 0; }
# The share of a region's pixels that pass an awk test of r, g and b.
share() {
  crop "$1" "$2" "$3" "$4" "$5" | awk "{ n++; if ($6) k++ } END { printf \"%.3f\", n ? k / n : 0 }"
}
# The mean brightness of the top rows' middle, the sky between the walls.
sky_brightness() {
  crop "$1" 0.06 0.066 0.47 0.017 | awk '{ n++; s += $1 + $2 + $3 } END { printf "%d", n ? s / n / 3 : 0 }'
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$PWD/audio.raw
start_game -F -M -W3 -TEST
state_after 0 Game
frames_past "$(($(frames) + 5))" "running the game"
console "LOADSCRIPT Test_Show"
sound_mark=$(($(recorded) / 4 * 4))  # whole sample frames
run_for 1.5  # the title card fades in and out within a second
shot_now
mv Shot0001.TGA bars.TGA
"$im_convert" bars.TGA -auto-orient "$pictures/script_show_e2e_bars.png"
top=$(share bars.TGA 1 0.15 0 0.005 '$1 + $2 + $3 < 30')
bottom=$(share bars.TGA 1 0.15 0 0.845 '$1 + $2 + $3 < 30')
text=$(share bars.TGA 0.96 0.12 0.02 0.875 '$1 > 200 && $2 > 200 && $3 > 200')
middle=$(share bars.TGA 1 0.6 0 0.2 '$1 + $2 + $3 < 30')
echo "e2e: black $top of the top sixth, $bottom of the bottom one, $middle of the middle; white text $text"
above "$top" 0.98 || fail "no black bar over the top sixth ($top)"
above "$bottom" 0.6 || fail "no black bar over the bottom sixth ($bottom)"
above "$text" 0.01 || fail "no white message text in the lower bar ($text)"
above 0.5 "$middle" || fail "the middle of the view is black too ($middle)"

# Three seconds of the recording from the mission's start, mono, and its
# strongest frequency between 600 Hz and 1.2 kHz: the music's tone. The
# recording runs on the audio thread's clock: the window is waited for.
window=$((44100 * 4 * 3))
until [ "$(recorded)" -ge $((sound_mark + window)) ]; do waiting "recording the music"; done
dd if=audio.raw of=music.raw iflag=skip_bytes,count_bytes skip="$sound_mark" count="$window" status=none
sox -t raw -r 44100 -e signed -b 16 -c 2 music.raw -c 1 music.wav
peak=$(sox music.wav -n stat -freq 2>&1 | awk 'NF == 2 && $1 + 0 > 600 && $1 + 0 < 1200 {
  if ($2 + 0 > best) { best = $2 + 0; freq = $1 + 0 } } END { printf "%d", freq }')
echo "e2e: the recording's strongest tone between 600 Hz and 1.2 kHz is at $peak Hz"
[ "$peak" -ge 860 ] && [ "$peak" -le 900 ] || fail "the mission's music is not heard ($peak Hz, not 880 Hz)"

press o
run_for 0.3
shot_now
mv Shot0001.TGA evening.TGA
"$im_convert" evening.TGA -auto-orient "$pictures/script_show_e2e_evening.png"
bar=$(share evening.TGA 1 0.15 0 0.005 '$1 + $2 + $3 < 30')
above 0.5 "$bar" || fail "O leaves the top bar ($bar)"
press r
run_for 0.3
shot_now
mv Shot0001.TGA night.TGA
"$im_convert" night.TGA -auto-orient "$pictures/script_show_e2e_night.png"
evening=$(sky_brightness evening.TGA)
night=$(sky_brightness night.TGA)
echo "e2e: the sky's rows are $evening bright before R, $night after it"
[ "$night" -lt $((evening - 20)) ] || fail "the night sky does not darken the sky's rows ($evening, then $night)"

console ENTITYDUMP "EntityDump complete"
logged_since "$mark" "EntityType: Name = qzChopperBoss" || fail "ENTITYDUMP lists no chopper boss after the camera shot"

kill -TERM "$pid"
end_game
echo "e2e: the show mission framed its message in bars, played its music and turned the sky to night"
INNER

in_fresh_x session.sh
