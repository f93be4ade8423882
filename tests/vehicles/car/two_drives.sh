#!/bin/bash
# The golden drive in two separate processes: both must pass and print the
# same bytes. Usage: two_drives.sh <vehicles_tests binary>
set -euo pipefail
binary="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for run in first second; do
  CORVANTIS_DRIVE_OUT="$work/$run.txt" "$binary" --gtest_filter='CarGoldenDrive.*' > "$work/$run.log" 2>&1 ||
    { cat "$work/$run.log"; echo "the $run run failed"; exit 1; }
done
if ! cmp -s "$work/first.txt" "$work/second.txt"; then
  diff "$work/first.txt" "$work/second.txt" || true
  echo "the two processes drove differently"
  exit 1
fi
cat "$work/first.txt"
