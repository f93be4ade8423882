#!/usr/bin/env bash
# Makes the intro music: four slow chords (C, A minor, F, G), two seconds
# each, in stereo with some reverb, encoded as Ogg Vorbis. Repeatable: fixed
# dither seed and Ogg serial number.
# Usage: make_intro.sh <output.ogg> <work folder>
set -euo pipefail
out=$1
work=$2
mkdir -p "$work" "$(dirname "$out")"
chords=("%-21 %-17 %-14" "%-24 %-21 %-17" "%-28 %-24 %-21" "%-26 %-22 %-19")
parts=()
for i in "${!chords[@]}"; do
  read -r a b c <<<"${chords[$i]}"
  sox -R -n -r 44100 -c 1 -b 16 "$work/chord$i.wav" \
    synth 2 sine "$a" sine mix "$b" sine mix "$c" fade q 0.4 2 0.6 vol 0.25
  parts+=("$work/chord$i.wav")
done
sox -R "${parts[@]}" -c 2 "$work/intro.wav" reverb 40 gain -n -6
oggenc -Q -q 3 -s 1 -o "$out" "$work/intro.wav"
