#!/bin/bash
# The golden drive in two separate processes, run side by side: both must
# pass and print the same bytes. Usage: two_drives.sh <vehicles_tests binary>
set -euo pipefail
binary="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pids=()
for run in first second; do
  CORVANTIS_DRIVE_OUT="$work/$run.txt" "$binary" --gtest_filter='CarGoldenDrive.*' > "$work/$run.log" 2>&1 &
  pids+=($!)
done
status=0
for i in 0 1; do
  run=$([ "$i" -eq 0 ] && echo first || echo second)
  if ! wait "${pids[$i]}"; then
    cat "$work/$run.log"
    echo "the $run run failed"
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1
if ! cmp -s "$work/first.txt" "$work/second.txt"; then
  diff "$work/first.txt" "$work/second.txt" || true
  echo "the two processes drove differently"
  exit 1
fi
cat "$work/first.txt"
