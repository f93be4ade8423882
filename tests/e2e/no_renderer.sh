#!/usr/bin/env bash
# Starts the game where it cannot have a renderer that draws right: no video
# driver at all, no OpenGL 3.3 context, or one without clip control (pictures
# would come out upside down with the wrong depth range). Each time it must say
# so in its log, with the reason, and end with a non-zero code instead of
# crashing or drawing wrongly.
# Usage: no_renderer.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
# what | the reason the log must give | environment
machines=(
  "no video|qzWindow: Cannot create the window: no video: nowhere not available|SDL_VIDEODRIVER=nowhere"
  "no OpenGL 3.3|D3D9Video: no OpenGL 3.3 core context|MESA_GL_VERSION_OVERRIDE=3.0"
  "no clip control|D3D9Video: the OpenGL driver has no clip control|MESA_GL_VERSION_OVERRIDE=3.3 MESA_EXTENSION_OVERRIDE=-GL_ARB_clip_control"
)
for machine in "${machines[@]}"; do
  what=${machine%%|*}
  rest=${machine#*|}
  reason=${rest%%|*}
  rm -f Console.RTF game.out
  status=0
  # A game that starts anyway would run on: it is stopped and fails.
  timeout 120 env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ${rest#*|} ./corvantis -F -M -W1 > game.out 2>&1 ||
    status=$?
  [ "$status" -eq 1 ] || { echo "e2e: $what: exit code $status"; tail -n 40 game.out; exit 1; }
  grep -q "D3D9Video: Cannot create renderer\." Console.RTF || { echo "e2e: $what: no failure line"; cat Console.RTF; exit 1; }
  grep -qF "$reason" Console.RTF || { echo "e2e: $what: not said why"; cat Console.RTF; exit 1; }
  grep -q "Shutting down\.\.\." Console.RTF || { echo "e2e: $what: no 'Shutting down...'"; exit 1; }
  echo "e2e: $what: no renderer, exit code 1"
done
