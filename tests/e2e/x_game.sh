# Sourced by the end-to-end scripts, in the fresh game folder game_copy.sh made.
#
# in_fresh_x <session script>: runs the script under a virtual X server of its
# own. Xvfb picks a free display itself and writes its number to a pipe
# (-displayfd), so parallel runs never share a server; its own output goes to
# xvfb.log, shown when the game cannot reach it.
#
# Inside the session script (which sources this file too):
# start_game <args>: starts ./corvantis on the X server only (a game that
# cannot reach it must not run unseen on another video driver), waits for its
# window, for the keyboard and for its first frame (the log must be verbose,
# -W3), and sets $pid and $window.
# shoot [file]: presses Print every few seconds until the shot (Shot0001.TGA
# unless given; the game numbers its shots on) is complete.
# shot_complete <file>: true once a TGA file holds all the pixels its header names.
# fail <message>: kills the game, shows the end of its output, ends the session.
#
# ImageMagick is called by its Debian names (convert-im6.q16, identify-im6.q16):
# a plain "convert" on the path need not be ImageMagick.

im_convert=convert-im6.q16
im_identify=identify-im6.q16

in_fresh_x() {
  local status=0 display="" xvfb
  rm -f xvfb.display
  # -noreset: an X server whose last client leaves resets itself and drops
  # whoever connects meanwhile. Our GLX probe leaves, and the game closes its
  # first connection before it opens its window, so without it the
  # game's next connection could be refused ("x11 not available").
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>xvfb.display >xvfb.log 2>&1 &
  xvfb=$!
  # The number arrives once the server listens; bounded by the server's own
  # start-up, which ends in a number or in its death.
  for _ in $(seq 1 1200); do
    display=$(head -n 1 xvfb.display 2>/dev/null || true)
    [ -n "$display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$display" ]; then
    echo "e2e: the virtual X server did not start"
    cat xvfb.log
    kill "$xvfb" 2>/dev/null || true
    return 1
  fi
  # The first OpenGL client of a server that has just started can find its
  # GLX unusable for good (the game then has no renderer); one that waits
  # until the server answers a GLX query (the DRI driver's name) never does.
  local glx=""
  for _ in $(seq 1 1200); do
    glx=$(DISPLAY=":$display" xdriinfo 2>/dev/null || true)
    [ -n "$glx" ] && break
    sleep 0.05
  done
  if [ -z "$glx" ]; then
    echo "e2e: the virtual X server on :$display never answered a GLX query"
    cat xvfb.log
    kill "$xvfb" 2>/dev/null || true
    return 1
  fi
  DISPLAY=":$display" bash "$1" "$x_game" || status=$?
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  return "$status"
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
  rm -f Console.RTF game.out Shot0*.TGA
  ./corvantis "$@" > game.out 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 1 240); do
    window=$(xdotool search --name '^Corvantis$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      if grep -q "D3D9Video: Cannot create renderer" Console.RTF 2>/dev/null; then
        echo "e2e: the game could not use the X server on $DISPLAY; the server's log, then the game's:"
        cat xvfb.log
        echo "e2e: the server now: $(xdpyinfo 2>&1 | head -n 2 | tr '\n' ' ')"
        echo "e2e: X servers running: $(pgrep -a Xvfb | tr '\n' ';') sockets: $(ls /tmp/.X11-unix | tr '\n' ' ')"
        sed -e 's/\\par$//' -e 's/^\\cf[0-9]* //' Console.RTF | tail -n 15
      fi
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
}

shot_complete() {
  [ -f "$1" ] || return 1
  # Header: id length (byte 0), width and height (bytes 12-15), bits per pixel (16).
  local header
  header=($(od -An -tu1 -N18 "$1" 2>/dev/null))
  [ "${#header[@]}" -eq 18 ] || return 1
  local width=$((header[12] + 256 * header[13])) height=$((header[14] + 256 * header[15]))
  local size=$((18 + header[0] + width * height * header[16] / 8))
  [ "$width" -gt 0 ] && [ "$(stat -c %s "$1")" -ge "$size" ]
}

# Presses Print until the game has written the shot whole. A press lost
# while the game takes its focus is simply repeated: the shot is the proof
# that keys reach the game.
shoot() {
  local shot=${1:-Shot0001.TGA}
  for i in $(seq 0 239); do
    shot_complete "$shot" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended before its screenshot"
    if [ $((i % 12)) -eq 0 ] && [ ! -e "$shot" ]; then
      xdotool windowfocus --sync "$window"
      xdotool key Print
    fi
    sleep 0.25
  done
  fail "no complete $shot"
}
