#!/usr/bin/env bash
# Starts the game where no OpenGL 3.3 context can be made: it must say so in
# its log and end with a non-zero code instead of crashing.
# Usage: no_renderer.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
status=0
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_GL_VERSION_OVERRIDE=3.0 ./corvantis -F -M -W1 > game.out 2>&1 || status=$?
[ "$status" -eq 1 ] || { echo "e2e: exit code $status"; tail -n 40 game.out; exit 1; }
grep -q "D3D9Video: Cannot create renderer\." Console.RTF || { echo "e2e: no failure line"; cat Console.RTF; exit 1; }
grep -q "Shutting down\.\.\." Console.RTF || { echo "e2e: no 'Shutting down...'"; exit 1; }
echo "e2e: no renderer, exit code 1"
