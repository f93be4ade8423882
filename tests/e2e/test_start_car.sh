#!/usr/bin/env bash
# Plays the test start as a new user would, under a virtual X server: the
# test start (windowed, no movies, verbose log) puts the player at the wheel
# of the sample car "Scooter1" at the west street's south end, lights on,
# behind a three-second countdown. A shot taken as the game shows its first
# frames has the countdown's white text above the car (a number, or the start
# word if slow frames have run the count down already); once the count is
# over, a shot has the car's steelblue skin ("C1") in the lower middle, just
# above where the bare start view shows street, as much with its lights on as
# after L has put them out; Scroll Lock takes the dashboard off its corner and
# a second press brings it back; then Up held for 3 s of game time drives the car
# north, so "CAMLOC"'s z falls by 100 or more, however much game time slow
# frames have run before and during the hold (the mission's chaser waits for
# the car to set off, then holds its fire, and the road ahead is clear);
# "ENTITYDUMP" lists three or more cars, the human driver, two computer
# drivers (the cruiser's, made at the start, and the chaser's, made once the
# car has entered its zone up the street; neither goes while the mission
# runs), the driver figures, the character and the player's rock (not the
# chaser's minigun, which the random pick-up at its start may have replaced
# by then), and the street life: traffic drivers and walkers; after "ROCKET"
# a rocket launcher is listed; "LOADSCRIPT Test_Cars" ends the game with the
# credits. SIGTERM ends the game with 0.
# The first shot's top rows show the evening sky the mission's first node
# loads. The shots are kept in test-pictures. The game's sound is recorded:
# the countdown's four tones ("3", "2" and "1", then the start) are heard a
# second apart, in order.
# Usage: test_start_car.sh <path of the corvantis executable>
set -euo pipefail
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
export pictures
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
im=$(command -v convert-im6.q16 || command -v convert)
bands=$(cd "$(dirname "$1")/../support" && pwd)/band_levels.py

camera_z() {
  console CAMLOC "Pos = " >/dev/null
  log_since "$mark" | grep -a "Pos = " | tail -n 1 | sed -E 's/.*Pos = [-0-9.]+, [-0-9.]+, ([-0-9.]+).*/\1/'
}

# The game's sound is recorded (SDL's disk driver: 44100 frames a second of
# two 16-bit samples, on the device's clock).
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$PWD/audio.raw
start_game -F -M -W3 -TEST
state_after 0 Game
shot_now
mv Shot0001.TGA countdown.TGA
"$im" countdown.TGA -auto-orient "$pictures/test_start_car_e2e_countdown.png"
# The countdown's text: white pixels round a sixth of the height from the top,
# where the street scene has none.
text=$(crop countdown.TGA 0.1 0.12 0.45 0.1 | awk '$1 > 230 && $2 > 230 && $3 > 230 { n++ } END { print n + 0 }')
echo "e2e: $text white pixels of the countdown above the car"
[ "$text" -ge 100 ] || fail "no countdown text over the car ($text white pixels)"
# The car is the player's once the countdown is over. Its lights are on: the
# lamps show as spots on its back, and the body reads as well as with them
# out (within a quarter of the skin's pixels); their halos once covered it.
until awk -v t="$(game_time)" 'BEGIN { exit !(t >= 4.5) }'; do waiting "the countdown"; done
frames_past "$(($(frames) + 5))" "the lights at full"
shot_now
mv Shot0001.TGA lit.TGA
"$im" lit.TGA -auto-orient "$pictures/test_start_car_e2e_lights.png"
press l
frames_past "$(($(frames) + 5))" "putting the lights out"
shot_now
mv Shot0001.TGA car.TGA
"$im" car.TGA -auto-orient "$pictures/test_start_car_e2e.png"
n=$(car_skin_pixels car.TGA)
echo "e2e: $n steelblue pixels in the lower middle"
[ "$n" -ge 40 ] || fail "the player's car does not show in the lower middle ($n steelblue pixels)"
lit=$(car_skin_pixels lit.TGA)
echo "e2e: $lit steelblue pixels with the lights on"
[ "$((lit * 4))" -ge "$((n * 3))" ] || fail "the lights' halos cover the car ($lit steelblue pixels lit, $n dark)"
# The street between the walls: the sky shows in a narrow middle.
sky=$(sky_share car.TGA 0.06 0.47)
echo "e2e: $sky of the top rows show the evening sky"
awk -v s="$sky" 'BEGIN { exit !(s > 0.9) }' || fail "no evening sky in the top rows ($sky)"

# The dashboard goes and comes back.
press Scroll_Lock
shot_now
mv Shot0001.TGA nohud.TGA
"$im" nohud.TGA -auto-orient "$pictures/test_start_car_e2e_no_dashboard.png"
press Scroll_Lock
shot_now
mv Shot0001.TGA hud.TGA
on=$(dial_pixels car.TGA)
off=$(dial_pixels nohud.TGA)
again=$(dial_pixels hud.TGA)
echo "e2e: $on white dial pixels, $off after Scroll Lock, $again after a second press"
[ "$on" -ge 200 ] && [ "$off" -lt "$((on / 4))" ] || fail "Scroll Lock leaves the dashboard's corner as it was"
[ "$again" -ge "$((on * 3 / 4))" ] || fail "a second Scroll Lock does not bring the dashboard back"
echo "e2e: Scroll Lock takes the dashboard away and brings it back"

# The drive comes as soon as the car is the player's and its dashboard
# checked, before any console typing: the longer the car stands, the more
# game time a loaded machine runs past it (typing waits on frames), and
# a car standing that long was found turned off its northward line.
before=$(camera_z)
hold Up 3
after=$(camera_z)
# The car drove: the countdown was over and its tones are all recorded.
countdown_bytes=$(stat -c %s audio.raw)
echo "e2e: the camera's z went from $before to $after with Up held for 3 s"
awk -v a="$before" -v b="$after" 'BEGIN { exit !(a - b >= 100) }' || fail "Up does not drive the car north ($before, then $after)"
shot_now
"$im" Shot0001.TGA -auto-orient "$pictures/test_start_car_e2e_driven.png"

# How many entities of the class the newest "ENTITYDUMP" lists (its name
# line, then its count line).
listed() {
  log_since "$mark" | tr -d '\r' | sed 's/\\par$//; s/^\\cf[0-9]* //' |
    awk -v name="$1" '$0 == "EntityType: Name = " name { take = 1; next }
      take && /EntityType: Count = / { n = $NF; take = 0 } END { print n + 0 }'
}
console ENTITYDUMP "EntityDump stats"
frames_past "$(($(frames) + 2))" "listing the entities"
for row in "qzCar 3" "qzHumanDriver 1" "qzAIDriver 2" "qzAnimatedDriver 1" "qzCharacter 1" "qzCarRock 1" \
  "qzTrafficDriver 1" "qzAmbientPed 1"; do
  set -- $row
  n=$(listed "$1")
  echo "e2e: ENTITYDUMP lists $n $1"
  [ "$n" -ge "$2" ] || fail "ENTITYDUMP lists fewer than $2 $1"
done
echo "e2e: the cars, their drivers (the cruiser's and the chaser's), the character, the player's rock, the traffic and the walkers are listed"

console ROCKET
console ENTITYDUMP "EntityDump stats"
frames_past "$(($(frames) + 2))" "listing the entities"
[ "$(listed qzCarRocket)" -ge 1 ] || fail "after ROCKET, ENTITYDUMP lists no qzCarRocket"
echo "e2e: ROCKET gives the car a rocket launcher"


# The car check: its computer car drives into the volume, is hurt to a wreck
# and the wreck ends the game, which shows the credits.
console "LOADSCRIPT Test_Cars"
state_after "$mark" Credits
echo "e2e: the wrecked computer car ends the game with the credits"

kill -TERM "$pid"
end_game

# The countdown's tones in the recording up to the drive: "3", "2" and "1"
# (660 Hz, 0.2 s), then the start (1320 Hz, 0.5 s), a second apart in the
# game's time. The recording runs on the device's clock and a tone sounds in
# the frame whose steps cross its second: a frame runs at most a second of
# steps, and the engine's smoothed frame time keeps the frames after a long
# one running a second each in less time. So each gap may be off by the
# countdown's longest frame (F below): on a quiet machine a second, give or
# take a little; where llvmpipe takes seconds over the city's first frames,
# only the four tones and their order. A tone starts where a 20 ms window of
# its band rises above 4000 (a lone tone reaches about 12000, the engines
# stay near 1000) after 0.1 s below; two tones started in one frame sound as
# one of twice the level and count as two.
head -c "$countdown_bytes" audio.raw > countdown.raw
onsets() {
  /usr/bin/python3 "$bands" countdown.raw "$1" "$2" 0.02 |
    awk '{ t = (NR - 1) * 0.02 }
      $1 > 4000 && t - last > 0.1 && !on { on = 1; start = t; peak = 0 }
      on && $1 > peak { peak = $1 }
      on && $1 <= 4000 { on = 0; last = t; print start, peak }
      $1 > 4000 { last = t }'
}
low=$(onsets 640 680)
high=$(onsets 1300 1340)
echo "e2e: 660 Hz tones at (s, level): $(echo $low)"
echo "e2e: 1320 Hz tones at (s, level): $(echo $high)"
# The countdown's frames: from the mission's first frame until the steps,
# at most a second a frame, have run its three seconds; F is twice the
# longest (the log's frame times are averaged with the frames before).
frame=$(grep -a "qzEngine: Using Game for " Console.RTF | sed -E 's/.*for ([-0-9.]+) seconds.*/\1/' |
  awk 'NR > 1 { d = $1 - last; run += d < 1 ? d : 1; if (d > longest) longest = d } { last = $1 }
    run >= 3.2 { exit } END { printf "%.2f", 2 * longest + 0.1 }')
echo "e2e: the countdown's longest frame, doubled: $frame s"
echo "$low" | awk -v high="$high" -v f="$frame" '
  # The start tone (alone: the last of the four) sets the level of one tone.
  BEGIN { split(high, h, " "); start = h[1]; lone = h[2] }
  NF == 2 && n < 3 && start != "" && $1 < start {
    times[++n] = $1
    if (n < 3 && $2 > 1.6 * lone) times[++n] = $1
  }
  END {
    if (start == "") { print "e2e: no start tone of 1320 Hz"; exit 1 }
    if (n != 3) { print "e2e: " n " tones of 660 Hz before the start tone, not 3"; exit 1 }
    times[4] = start
    for (i = 2; i <= 4; i++) {
      gap = times[i] - times[i - 1]
      if (gap < 1 - f || gap > 1 + f) {
        printf "e2e: tone %d came %.2f s after tone %d (a second, give or take %.2f s)\n", i, gap, i - 1, f; exit 1
      }
    }
    printf "e2e: the four tones at %.2f, %.2f, %.2f and %.2f s\n", times[1], times[2], times[3], times[4]
  }' || fail "the countdown's four tones are not heard a second apart"
echo "e2e: the player drives the sample car with its dashboard among the computer cars"
INNER

in_fresh_x session.sh
