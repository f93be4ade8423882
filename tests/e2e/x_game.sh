# Sourced by the end-to-end scripts, in the fresh game folder game_copy.sh made.
#
# in_fresh_x <session script>: runs the script under a virtual X server of its
# own. Xvfb picks a free display itself and writes its number to a pipe
# (-displayfd), so parallel runs never share a server; its own output goes to
# xvfb.log, shown when the game cannot reach it.
#
# session_script <file>: writes the session script, its lines read from
# standard input after the two every session starts with: strict mode, and
# this file (its first argument) sourced.
#
# Inside the session script (which sources this file too):
# start_game <args>: starts ./corvantis on the X server only (a game that
# cannot reach it must not run unseen on another video driver), with sound off
# unless the session records it (SDL_AUDIODRIVER=disk), waits for its window,
# for the keyboard and for its first frame (the log must be verbose, -W3),
# and sets $pid and $window.
# shoot [file]: presses Print every few seconds until the shot (Shot0001.TGA
# unless given; the game numbers its shots on) is complete.
# shot_complete <file>: true once a TGA file holds all the pixels its header names.
# fail <message>: kills the game, shows the end of its output, ends the session.
#
# Every wait polls the game's own state, never a fixed time: its verbose log
# (a line at the start of every frame names the current state object and its
# time in it), its screenshots and its exit. The one bound is the session's
# deadline, just inside the test's own timeout (600 s, tests/CMakeLists.txt):
# a game under a heavy load is slow, not hung, and past the deadline the
# failure says where it stood.
# press <key ...>: each key tapped (tap) and handled in frames of its own;
# tap <key ...>: keys tapped, each press and release sent as one (x_tap.py);
# shot_now: a shot.
# hold <key> <seconds>: the key held down for that much game time.
# type_text <text>: typed into the open console, taken whole;
# console <line> [answer]: a console line answered, the console closed again.
# frames, frames_past <count>, run_for <seconds>, state_after <mark> <state>,
# state_shown <mark> <state> (its first frame drawn),
# log_mark, log_since <mark>: the frame lines and the log (below).
# crop <shot> <width> <height> <left> <top>: a region of a shot as pixels;
# car_skin_pixels <shot>, dial_pixels <shot>: the player's car and its
# dashboard in a shot (below); sky_share <shot> [width left]: how much of the
# top rows' middle (a quarter of the width, or the given fractions) shows the
# evening sky.
# end_game: waits for the game to end by itself and checks its exit code 0
# and a log without shader faults (shader_faults).
# nap <seconds>: a pause that starts no process (every wait polls with it).
#
# Each X server and each game keep their logs in a folder of the run's
# ($e2e_run, game_copy.sh): x1, x2 ... hold the server's log (xvfb.log), the
# session's output (session.out) and its exit status; game1, game2 ... the
# game's log (Console.RTF), its output (game.out) and its exit code, or why
# the run killed it. The game folder's Console.RTF, game.out and xvfb.log
# point there, so the logs are whole even when the run is cut off.
# game_logs: gives the next game started by hand such a folder ($game_log);
# game_ended <text>: notes how that game ended.
#
# late_display <game args>: starts x_proxy.py, a display that takes no
# connections yet, in front of the session's X server ($proxy: given SIGTERM
# when the session ends; $late: its display number; SIGUSR1 makes it answer),
# and the game on it, with the game's logs kept ($pid); the game waits for
# it, saying so on standard error.
#
# ImageMagick is called by its Debian names (convert-im6.q16, identify-im6.q16):
# a plain "convert" on the path need not be ImageMagick.

# A pause that starts no process: read waits out its time on a pipe no one
# writes to. The waits below poll ten times a second, and starting a sleep
# process for each poll cost a run about a fifth of its processor time.
exec {nap_fd}<> <(:)
nap() { read -rt "$1" -u "$nap_fd" || true; }

# A run started without game_copy.sh keeps its logs in a folder of its own.
: "${e2e_run:=$(mktemp -d)}"
export e2e_run

im_convert=convert-im6.q16
im_identify=identify-im6.q16
# Pixels as text lines for awk (shot_rgb.py): ImageMagick writes them raw.
shot_rgb=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/shot_rgb.py
x_proxy=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/x_proxy.py
x_tap=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/x_tap.py

session_script() {
  { printf '%s\n' 'set -euo pipefail' 'source "$1"'; cat; } > "$1"
}

# A new folder of the run's for one X server or one game: x1, x2 ... or
# game1, game2 ... (made by mkdir, so sessions running side by side in one
# run never take the same one).
run_folder() {
  local n=1
  until mkdir "$e2e_run/$1$n" 2>/dev/null; do n=$((n + 1)); done
  echo "$e2e_run/$1$n"
}

game_logs() {
  game_log=$(run_folder game)
  : > "$game_log/Console.RTF"
  : > "$game_log/game.out"
  echo "running" > "$game_log/status"
  rm -f Console.RTF game.out
  ln -s "$game_log/Console.RTF" Console.RTF
  ln -s "$game_log/game.out" game.out
}

game_ended() {
  if [ -n "${game_log:-}" ]; then echo "$1" > "$game_log/status"; fi
}

late_display() {
  /usr/bin/python3 "$x_proxy" "${DISPLAY#:}" > proxy.out 2>&1 &
  proxy=$!
  # It gives its display number back however the session ends.
  trap 'kill -TERM "$proxy" 2>/dev/null || true' EXIT
  until [ -n "$(head -n 1 proxy.out)" ]; do
    kill -0 "$proxy" 2>/dev/null || { cat proxy.out; fail "the display's stand-in did not start"; }
    [ "$SECONDS" -lt "$deadline" ] || fail "the display's stand-in took no display number"
    nap 0.1
  done
  late=$(head -n 1 proxy.out)
  game_logs
  DISPLAY=":$late" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ./corvantis "$@" > game.out 2>&1 &
  pid=$!
  echo "running: ./corvantis $* on :$late (process $pid)" > "$game_log/status"
}

in_fresh_x() {
  local status=0 display="" xvfb x_log
  x_log=$(run_folder x)
  echo "running" > "$x_log/status"
  rm -f xvfb.display xvfb.log
  : > "$x_log/xvfb.log"
  ln -s "$x_log/xvfb.log" xvfb.log
  # -noreset: an X server whose last client leaves resets itself and drops
  # whoever connects meanwhile. Our GLX probe leaves before the game comes;
  # the game would wait for the server's reset (it keeps its own first
  # connection until its window is made: late_display.sh), but need not.
  # -r: no key auto-repeat. Under load xdotool may hold a key longer than the
  # repeat delay, and the server's repeats would type a letter twice.
  # The screen is the smallest display mode the game offers (800 x 600, as
  # its front end), so the game draws its street in that too: llvmpipe's
  # frames cost by the pixel, and the runs wait on frames. A run that needs
  # room for other windows (the editor's) sets e2e_screen.
  Xvfb -displayfd 3 -screen 0 "${e2e_screen:-800x600x24}" -nolisten tcp -noreset -r 3>xvfb.display >xvfb.log 2>&1 &
  xvfb=$!
  # The number arrives once the server listens; bounded by the server's own
  # start-up, which ends in a number or in its death.
  for _ in $(seq 1 1200); do
    display=$(head -n 1 xvfb.display 2>/dev/null || true)
    [ -n "$display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    nap 0.05
  done
  if [ -z "$display" ]; then
    echo "e2e: the virtual X server did not start"
    cat xvfb.log
    kill "$xvfb" 2>/dev/null || true
    x_session_ended "$x_log" 1 "the virtual X server did not start"
    return 1
  fi
  # The first OpenGL client of a server that has just started can find its
  # GLX unusable for good (the game then has no renderer); one that waits
  # until the server answers a GLX query (the DRI driver's name) never does.
  local glx=""
  for _ in $(seq 1 1200); do
    glx=$(DISPLAY=":$display" xdriinfo 2>/dev/null || true)
    [ -n "$glx" ] && break
    nap 0.05
  done
  if [ -z "$glx" ]; then
    echo "e2e: the virtual X server on :$display never answered a GLX query"
    cat xvfb.log
    kill "$xvfb" 2>/dev/null || true
    x_session_ended "$x_log" 1 "the virtual X server on :$display never answered a GLX query"
    return 1
  fi
  # The session's output (its failure and where each wait began) is kept
  # with the logs too.
  { DISPLAY=":$display" bash "$1" "$x_game" 2>&1 || echo "$?" > "$x_log/session.status"; } | tee "$x_log/session.out"
  if [ -f "$x_log/session.status" ]; then status=$(cat "$x_log/session.status"); fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  x_session_ended "$x_log" "$status" "the session on :$display ended with exit status $status"
  return "$status"
}

# Notes how an X session ended; a failure is named in the run's FAILED and
# the run says where its logs are.
x_session_ended() {
  echo "exit status $2" > "$1/status"
  if [ "$2" -ne 0 ]; then
    echo "$3" >> "$e2e_run/FAILED"
    echo "e2e: this run's logs are kept in $e2e_run"
  fi
}

# side_by_side <folder> <session script>: runs the session under an X server
# of its own here and, at the same time, in the folder (a second game folder,
# which gets a copy of the script); true only when both pass. The second
# run's output follows the first's.
side_by_side() {
  local other status=0 other_status=0
  cp "$2" "$1"/
  (cd "$1" && in_fresh_x "$2") > "$1/run.out" 2>&1 &
  other=$!
  in_fresh_x "$2" || status=$?
  wait "$other" || other_status=$?
  cat "$1/run.out"
  [ "$status" -eq 0 ] && [ "$other_status" -eq 0 ]
}

# The message and the game's output go to standard error: a wait inside a
# command substitution (window=$(find_window ...)) fails there, where standard
# output is only the variable's value and would never be seen.
fail() {
  echo "e2e: $*" >&2
  if kill -KILL "${pid:-}" 2>/dev/null; then
    game_ended "killed by the run: $*"
  elif [ -n "${game_log:-}" ] && grep -q "^running" "$game_log/status"; then
    # It ended by itself; only the shell that started it can ask its exit
    # code (a wait inside a command substitution cannot).
    local code=0
    wait "${pid:-}" 2>/dev/null || code=$?
    if [ "$code" -eq 127 ]; then game_ended "ended by itself (the run: $*)"
    else game_ended "exit code $code (the run: $*)"; fi
  fi
  echo "$*" >> "$e2e_run/FAILED"
  tail -n 40 game.out >&2 || true
  shader_faults >&2
  exit 1
}

# The lines of the game's log that say a shader draws nothing: a program that
# does not compile, a technique that failed to validate, a program file or a
# shader constant not found. Every run ends through end_game, which fails on
# them, and a failure shows them.
shader_faults() {
  grep -aE "does not compile|failed to validate|Shader Constant .* not found|not found while compiling" \
    Console.RTF 2>/dev/null | sed -e 's/\\par$//' -e 's/^\\cf[0-9]* //' | sort -u | head -n 8 || true
}

start_game() {
  export SDL_VIDEODRIVER=x11
  # A session that records its sound keeps the disk driver.
  [ "${SDL_AUDIODRIVER:-}" = disk ] || export SDL_AUDIODRIVER=dummy
  rm -f Shot0*.TGA
  game_logs
  ./corvantis "$@" > game.out 2>&1 &
  pid=$!
  echo "running: ./corvantis $* (process $pid)" > "$game_log/status"
  window=""
  while [ "$SECONDS" -lt "$deadline" ]; do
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
    nap 0.25
  done
  [ -n "$window" ] || fail "no window"
  # Keys pressed before the keyboard is set up are lost; the verbose log says
  # when it is.
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -q "ENGINE: Keyboard inited" Console.RTF 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended during start-up"
    nap 0.25
  done
  grep -q "ENGINE: Keyboard inited" Console.RTF || fail "the keyboard was never set up"
  # The front end is built after the keyboard, and keys pressed before the
  # first frame are lost: wait for the verbose log's first frame line.
  while [ "$SECONDS" -lt "$deadline" ]; do
    grep -aq "qzEngine: Using " Console.RTF 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended during start-up"
    nap 0.25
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
  local i=0
  while [ "$SECONDS" -lt "$deadline" ]; do
    shot_complete "$shot" && return 0
    kill -0 "$pid" 2>/dev/null || fail "the game ended before its screenshot"
    if [ $((i % 12)) -eq 0 ] && [ ! -e "$shot" ]; then
      xdotool windowfocus --sync "$window"
      tap Print
    fi
    i=$((i + 1))
    nap 0.25
  done
  fail "no complete $shot"
}

deadline=$((SECONDS + 570))
# Fails once the game has ended or the deadline has passed; else waits a moment.
# Each new wait is noted with the run's seconds (on stderr, which ctest shows
# for a failed run), so a run that ran out of time shows where the time went.
waited_for=
waiting() {
  if [ "$1" != "$waited_for" ]; then
    waited_for=$1
    echo "e2e: ${SECONDS} s: $1" >&2
  fi
  kill -0 "$pid" 2>/dev/null || fail "the game ended while $1"
  [ "$SECONDS" -lt "$deadline" ] || fail "the game hung while $1 ($(state))"
  nap 0.1
}
# Where the game stood, for a failure's message: its frames, its newest frame
# line, the window with the keyboard's focus (keys sent to the game go there),
# the shots there and its newest other log lines.
state() {
  echo "$(frames) frames, $(grep -a "qzEngine: Using " Console.RTF | tail -n 1 | tr -d '\r')"
  echo "keyboard focus: $(xdotool getwindowfocus getwindowname 2>/dev/null || echo none)"
  echo "shots: $(ls Shot*.TGA 2>/dev/null | tr '\n' ' ')"
  grep -av "qzEngine: Using " Console.RTF | tail -n 12
}

# Lines of the log so far; what came after such a mark.
log_mark() { wc -l < Console.RTF; }
log_since() { tail -n "+$(($1 + 1))" Console.RTF; }
# Whether a line after the mark matches (grep arguments follow the mark). grep
# reads to the end: "grep -q" would stop at its match, tail would then die of a
# broken pipe, and under pipefail a line that is there would count as missing.
logged_since() {
  local mark=$1
  shift
  log_since "$mark" | grep -a "$@" > /dev/null
}
# Frames begun so far.
frames() { grep -ac "qzEngine: Using " Console.RTF || true; }
# Waits until the game has begun frames beyond the count.
frames_past() {
  until [ "$(frames)" -gt "$1" ]; do waiting "${2:-running its frames}"; done
}
# The newest whole frame line's state and its time in that state, as "name
# time"; nothing before the first. The game may be writing its newest line:
# a line cut short would name no state or a time cut short, so only whole
# lines count.
frame_state() {
  { grep -aE "qzEngine: Using .+ for [-0-9.]+ seconds" Console.RTF || true; } | tail -n 1 |
    sed -E 's/.*qzEngine: Using (.*) for ([-0-9.]+) seconds.*/\1 \2/'
}
# The time the game has spent in its current state, by its newest frame line.
game_time() {
  local now
  now=$(frame_state)
  echo "${now##* }"
}
# Waits until the game has run the seconds of game time more. A state's time
# starts again at 0 in the next state (a command may end the game into the
# credits meanwhile), so the time run in each state is added up: waiting for
# the old state's time to come back would outlast any deadline.
run_for() {
  local need=$1 now name time from last_name last_time
  until now=$(frame_state) && [ -n "$now" ]; do waiting "running its first frame"; done
  last_name=${now% *}
  last_time=${now##* }
  from=$last_time
  while :; do
    now=$(frame_state)
    name=${now% *}
    time=${now##* }
    if [ "$name" != "$last_name" ]; then
      need=$(awk -v n="$need" -v a="$from" -v b="$last_time" 'BEGIN { print n - (b - a) }')
      from=0
    fi
    last_name=$name
    last_time=$time
    awk -v n="$need" -v a="$from" -v b="$time" 'BEGIN { exit !(b - a >= n) }' && return 0
    waiting "running for $1 s of game time"
  done
}
# Waits until a frame line after the mark names the state.
state_after() {
  until logged_since "$1" "qzEngine: Using $2 for "; do waiting "waiting for a frame of $2"; done
}
# Waits until the state's first frame after the mark is on the screen: its
# frame line, then the next one. A frame shows its picture only at its end, and
# the keys its input steps read come before that: Print pressed as the state's
# first frame line appears shoots the screen before it (the game's first frame
# reads its keys over the loading screen's last picture).
state_shown() {
  state_after "$1" "$2"
  local first
  # Frame lines up to the state's first (awk reads to the end: see logged_since).
  first=$(head -n "$1" Console.RTF | grep -ac "qzEngine: Using " || true)
  first=$((first + $(log_since "$1" | awk -v s="qzEngine: Using $2 for " '
    /qzEngine: Using / { n++ } !at && index($0, s) { at = n } END { print at + 0 }')))
  frames_past "$first" "drawing the first frame of $2"
}

# Taps the keys: each key's press and release reach the X server in one
# write, handled back to back, so the game reads them in one frame. xdotool's
# key sleeps and waits for the server between the two: under load it held a
# Down for half a second, past the menus' repeat delay (a quarter second), and
# the game repeated it as it should a key held down. x_tap.py returns once the
# server has sent the keys on to the game.
tap() { /usr/bin/python3 "$x_tap" "$@"; }
# Presses the keys one at a time, each in frames of its own: two presses of
# one key in the same frame count as one, and a key that starts a key capture
# must be handled before the next one comes. The tap returns once the X server
# has sent the key to the game; the first frame begun after that may have
# pumped its window messages before, the second reads the key, and a third
# frame's line means the second has run whole.
press() {
  for key in "$@"; do
    tap "$key"
    frames_past "$(($(frames) + 2))" "handling the key $key"
  done
}
# Holds the key down while the game runs the seconds of game time, then lets
# it go; the frames on both sides read the key's new state.
hold() {
  xdotool keydown "$1"
  frames_past "$(($(frames) + 2))" "pressing $1"
  run_for "$2"
  xdotool keyup "$1"
  frames_past "$(($(frames) + 2))" "letting go of $1"
}
# A shot of the newest frame as Shot0001.TGA (earlier shots are removed: the
# game names a shot by the first free number).
shot_now() {
  rm -f Shot*.TGA
  tap Print
  until shot_complete Shot0001.TGA; do waiting "taking a shot"; done
}

# The "r g b" of each pixel of a region of a shot given in fractions of its size.
crop() {
  local geometry
  geometry=$("$im_convert" "$1" -auto-orient -format '%w %h' info: |
    awk -v w="$2" -v h="$3" -v x="$4" -v y="$5" '{ printf "%dx%d+%d+%d", w * $1, h * $2, x * $1, y * $2 }')
  "$im_convert" "$1" -auto-orient -crop "$geometry" +repage -alpha off -depth 8 rgb:- | /usr/bin/python3 "$shot_rgb"
}
# The player's car seen by the chase camera: pixels of its steelblue skin
# ("C1": ImageMagick's steelblue lit and shaded, blue well above red, green
# between) in the lower middle, over the car's tail.
car_skin_pixels() {
  crop "$1" 0.2 0.12 0.4 0.5 |
    awk '{ if ($3 >= 60 && $3 > 1.6 * $1 && $2 > 1.1 * $1 && $3 > 1.1 * $2) n++ } END { print n + 0 }'
}
# The dashboard's speed dial, bottom left: the white pixels of its ring and
# figures.
dial_pixels() {
  crop "$1" 0.17 0.22 0.01 0.76 | awk '{ if ($1 > 235 && $2 > 235 && $3 > 235) n++ } END { print n + 0 }'
}

# The share of the pixels of the top rows' middle that lie on the evening
# sky's gradient (its green and blue follow its red from the deep blue zenith
# to the orange horizon); the loading screen's empty sky set leaves it black.
sky_share() {
  crop "$1" "${2:-0.25}" 0.066 "${3:-0.375}" 0.017 |
    awk '{ r = $1 + 0; g = $2 + 0; b = $3 + 0; n++
           t = (r - 26) / (240 - 26); if (t < 0) t = 0; if (t > 1) t = 1
           dg = 36 + t * (160 - 36) - g; db = 80 + t * (96 - 80) - b
           hits += dg < 25 && dg > -25 && db < 25 && db > -25 }
         END { printf "%.3f", n ? hits / n : 0 }'
}

# Waits for the game to end by itself (after it was asked to), bounded by the
# deadline, and fails unless its exit code is 0.
end_game() {
  while kill -0 "$pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the game did not end ($(state))"
    nap 0.1
  done
  local status=0
  wait "$pid" || status=$?
  game_ended "exit code $status"
  [ "$status" -eq 0 ] || fail "the game ended with exit code $status"
  [ -z "$(shader_faults)" ] || fail "the game's log names a shader that draws nothing (below)"
}

# Text typed into the open console, four characters at a time (with Shift,
# four key events each), each group followed by Print: the engine reads keys
# in the order they came and takes the shot while it reads Print, so once the
# shot is whole the characters before it were taken. Typed characters reach
# their field between frames: the next frame's beginning is awaited too.
type_text() {
  local text=$1
  while [ -n "$text" ]; do
    rm -f Shot*.TGA
    xdotool type --delay 20 "${text:0:4}"
    tap Print
    until shot_complete Shot0001.TGA; do waiting "taking the typed text ${text:0:4}"; done
    frames_past "$(frames)" "taking the typed text ${text:0:4}"
    text=${text:4}
  done
}

# Types a console line and waits until the console has echoed it and the
# command has run (answer: a text the command prints, or the echo itself);
# then closes the console and waits for its panel to slide away (a second of
# game time). Sets mark to where the log stood before the command.
console() {
  local answer=${2:-$1}
  mark=$(log_mark)
  press grave
  type_text "$1"
  tap Return  # the console repeats a held Return
  until log_since "$mark" | grep -aF "$answer" > /dev/null; do waiting "answering $1"; done
  # Commands run at the end of the frame that took the line.
  frames_past "$(($(frames) + 1))" "running $1"
  press grave
  run_for 1.2
}
