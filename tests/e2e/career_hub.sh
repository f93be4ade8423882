#!/usr/bin/env bash
# Plays a user with a started career into the career hub under a virtual X
# server, sound recorded by SDL's disk driver: Single player opens the hub,
# which reads every mission's header without a line of "Unknown ClassID";
# Down selects the second mission, which needs respect 300, so Return plays
# the refusal sound (False.WAV, a 110 Hz tone) and the hub stays; "RESPECK 300"
# in the console opens the mission, and Return then runs the loading screen
# into the game, which PRINTMLPSTACK names. After SIGTERM the settings file
# holds the new respect and the choice the hub wrote.
# Usage: career_hub.sh <path of the corvantis executable>
set -euo pipefail
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
career_helpers=$(cd "$(dirname "$0")" && pwd)/career_helpers.sh
export career_helpers
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
rm -f Misc/Config.OVS*
$describe fixture v2 Misc/Config.OVS careerStarted=1 homies=0 progress=2 musicVolume=0 effectsVolume=1 \
  respect=0 money=0 lastContact=0 lastMission=0 ownedCars= currentCar=Scooter1 carColour=0

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
source "$career_helpers"
# The recording's bytes so far: 44100 frames a second of two 16-bit samples.
recorded() { stat -c %s audio.raw 2>/dev/null || echo 0; }

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$PWD/audio.raw
open_hub -F -M -W3
# The hub has read every mission's header; a mission's roots after its start
# trigger (the samples' walkers) must not be read from the trigger's links.
if grep -a "Unknown ClassID while reading" Console.RTF >&2; then fail "the hub misread the missions above"; fi
shot_now
cp Shot0001.TGA hub.tga
press Down
sound_mark=$(($(recorded) / 4 * 4))  # whole sample frames
mark=$(log_mark)
press Return
run_for 1
if log_since "$mark" | grep -a "qzEngine: Using Loading for " > /dev/null; then fail "a locked mission started"; fi
grep -a "qzEngine: Using " Console.RTF | tail -n 1 | grep "Using Hub for" > /dev/null || fail "the hub did not stay"
# The recording from the press on, cut into 50 ms blocks: the refusal is a
# loud block whose strongest tone below 1 kHz is 110 Hz. The recording runs
# on the audio thread's clock, not the game's, and a sound waits for its
# loader: under load both lag the frames, so the recording is read again each
# second it grows until the tone is there (another menu sound whose loader
# finished late may share it: a whole-window peak once heard the main menu's
# 300 Hz bar instead). Only the session's deadline bounds the wait: a sound
# is heard late at worst.
cat > tones.py <<'PY'
import sys
import numpy as np
mono = np.fromfile(sys.argv[1], dtype="<i2").reshape(-1, 2).mean(axis=1)
block = 2205
freqs = np.fft.rfftfreq(block, 1 / 44100)
band = (freqs > 20) & (freqs < 1000)
for start in range(0, len(mono) - block + 1, block):
    x = mono[start:start + block]
    if np.sqrt((x * x).mean()) > 2000:
        spectrum = np.abs(np.fft.rfft(x * np.hanning(block)))
        print("%.2f %d" % (start / 44100, round(freqs[band][spectrum[band].argmax()])))
PY
second=$((44100 * 4))
read_to=$sound_mark
tones=""
# The first loud block's time (s after the press) at 100-120 Hz, if any.
onset() { echo "$tones" | awk '$2 >= 100 && $2 <= 120 { print $1; exit }'; }
until [ -n "$(onset)" ]; do
  until [ "$(recorded)" -ge $((read_to + second)) ]; do
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "no block of the recording since the press sounds the 110 Hz tone (loud blocks, s and Hz: $(echo $tones))"
    waiting "recording the refusal"
  done
  read_to=$(($(recorded) / 4 * 4))
  dd if=audio.raw of=refusal.raw iflag=skip_bytes,count_bytes skip="$sound_mark" count=$((read_to - sound_mark)) status=none
  tones=$(/usr/bin/python3 tones.py refusal.raw)
done
echo "e2e: the refusal's 110 Hz tone starts $(onset) s into the recording after the press"

console "RESPECK 300"
mark=$(log_mark)
press Return
state_after "$mark" Loading
state_after "$mark" Game
console PRINTMLPSTACK "MLPStack has"
log_since "$mark" | grep -aE "[0-9]\. Game" > /dev/null || fail "PRINTMLPSTACK does not name Game"
kill -TERM "$pid"
end_game
INNER

status=0
in_fresh_x session.sh || status=$?
[ -f hub.tga ] && convert-im6.q16 hub.tga -auto-orient "$pictures/career_hub_e2e.png"
[ "$status" -eq 0 ] || exit "$status"
json=$($describe parse Misc/Config.OVS) || { echo "e2e: the saved file is refused by the description"; exit 1; }
for want in '"respect": 300' '"lastContact": 0' '"lastMission": 1' '"currentCar": "Scooter1"'; do
  grep -q "$want" <<<"$json" || { echo "e2e: the saved profile lacks $want: $json"; exit 1; }
done
echo "e2e: the hub refused the locked mission with the 110 Hz tone, RESPECK opened it, and it loaded"
