#!/usr/bin/env bash
# Starts the game where it cannot have a renderer that draws right: no video
# driver at all, no OpenGL 3.3 context, or one without clip control (pictures
# would come out upside down with the wrong depth range). Each time it must say
# so in its log, with the reason, and end with a non-zero code instead of
# crashing or drawing wrongly, and say the same on standard error, where a
# game that ends at once is looked for first.
# Usage: no_renderer.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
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
  game_logs
  status=0
  # A game that starts anyway would run on: it is stopped and fails.
  timeout 120 env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ${rest#*|} ./corvantis -F -M -W1 > game.out 2>&1 ||
    status=$?
  game_ended "exit code $status"
  [ "$status" -eq 1 ] || fail "$what: exit code $status"
  grep -q "D3D9Video: Cannot create renderer\." Console.RTF || { cat Console.RTF; fail "$what: no failure line"; }
  grep -qF "$reason" Console.RTF || { cat Console.RTF; fail "$what: not said why"; }
  grep -q "Shutting down\.\.\." Console.RTF || fail "$what: no 'Shutting down...'"
  # Standard error says it without the log's speakers.
  said=${reason#D3D9Video: }
  said=${said#qzWindow: Cannot create the window: }
  grep -q "^Corvantis: no video device" game.out && grep -qF "$said" game.out || fail "$what: not said on standard error"
  echo "e2e: $what: no renderer, exit code 1; on standard error: $(grep -F "$said" game.out | head -n 1)"
done
