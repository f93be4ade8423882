#!/usr/bin/env bash
# Starts the game with a "Data.QZP" of 3,000 random bytes and a language file
# cut inside its header. Both are read before the game has its consoles:
# with -W3 their lines must still reach "Console.RTF", and the game must
# start and end normally all the same.
# Usage: early_log_lines.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
head -c 3000 /dev/urandom > Data.QZP
head -c 12 Misc/English.QZL > cut.qzl && mv cut.qzl Misc/English.QZL
rm -f Console.RTF game.out
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./corvantis -F -M -W3 > game.out 2>&1 &
pid=$!
expected=("qzArchiveSource: Data.QZP is not a readable archive" "Misc\\\\\\\\English.QZL is a damaged QZL File")
# Until both lines and the keyboard are in the log; the whole run is bounded
# just inside the test's own timeout (a heavily loaded machine is slow).
deadline=$((SECONDS + 570))
while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
  seen=0
  for line in "${expected[@]}"; do grep -q "$line" Console.RTF 2>/dev/null && seen=$((seen + 1)); done
  [ "$seen" -eq "${#expected[@]}" ] && grep -q "ENGINE: Keyboard inited" Console.RTF && break
  sleep 0.5
done
# SIGTERM closes the game's window, which ends it normally.
kill -TERM "$pid" 2>/dev/null || true
while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
kill -KILL "$pid" 2>/dev/null && echo "e2e: the game did not end"
status=0
wait "$pid" || status=$?
for line in "${expected[@]}"; do
  grep -q "$line" Console.RTF || { echo "e2e: no line '$line' in Console.RTF"; head -c 3000 Console.RTF; tail -n 20 game.out; exit 1; }
done
[ "$status" -eq 0 ] || { echo "e2e: exit code $status"; tail -n 40 game.out; exit 1; }
echo "e2e: the lines logged before the consoles existed are in Console.RTF"
