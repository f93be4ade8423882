# Sourced by the end-to-end scripts, in the fresh game folder game_copy.sh made.
#
# in_fresh_x <session script>: runs the script under a new virtual X server.
# Now and then a fresh server refuses connections on a busy machine; the game
# then has no renderer and the session says so by leaving "no_display", so
# another server is tried, three in all.
#
# Inside the session script (which sources this file too):
# start_game <args>: starts ./corvantis on the X server only (a game that
# cannot reach it must not run unseen on another video driver), waits for its
# window, for the keyboard and for its first frame (the log must be verbose,
# -W3), and sets $pid and $window.
# shoot [file]: presses Print every few seconds until the shot (Shot0001.TGA
# unless given; the game numbers its shots on) is complete.
# fail <message>: kills the game, shows the end of its output, ends the session.

in_fresh_x() {
  local status
  for _ in 1 2 3; do
    status=0
    xvfb-run -a -s "-screen 0 1024x768x24" bash "$1" "$x_game" || status=$?
    [ -e no_display ] || return "$status"
  done
  echo "e2e: no usable virtual X server in three tries"
  return 1
}

fail() {
  echo "e2e: $*"
  kill -KILL "$pid" 2>/dev/null || true
  tail -n 40 game.out || true
  exit 1
}

start_game() {
  export SDL_VIDEODRIVER=x11
  export SDL_AUDIODRIVER=dummy
  rm -f Console.RTF game.out no_display Shot0*.TGA
  ./corvantis "$@" > game.out 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 1 240); do
    window=$(xdotool search --name '^Corvantis$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      grep -q "D3D9Video: Cannot create renderer" Console.RTF 2>/dev/null &&
        { echo "e2e: no usable display"; touch no_display; exit 1; }
      fail "the game ended before its window appeared"
    fi
    sleep 0.25
  done
  [ -n "$window" ] || fail "no window"
  # Keys pressed before the keyboard is set up are lost; the verbose log says
  # when it is.
  for _ in $(seq 1 480); do
    grep -q "ENGINE: Keyboard inited" Console.RTF 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended during start-up"
    sleep 0.25
  done
  grep -q "ENGINE: Keyboard inited" Console.RTF || fail "the keyboard was never set up"
  # The front end is built after the keyboard, and keys pressed before the
  # first frame are lost: wait for the verbose log's first frame line.
  for _ in $(seq 1 480); do
    grep -aq "qzEngine: Using " Console.RTF 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended during start-up"
    sleep 0.25
  done
  grep -aq "qzEngine: Using " Console.RTF || fail "no frame ran"
  xdotool windowfocus --sync "$window"
  sleep 1  # a slow frame may miss a key that comes right after the focus
}

shoot() {
  local shot=${1:-Shot0001.TGA}
  for i in $(seq 0 239); do
    [ -s "$shot" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended before its screenshot"
    if [ $((i % 12)) -eq 0 ]; then
      xdotool windowfocus --sync "$window"
      xdotool key Print
    fi
    sleep 0.25
  done
  [ -s "$shot" ] || fail "no $shot"
  sleep 0.5  # the file is complete once the frame that wrote it is over
}
