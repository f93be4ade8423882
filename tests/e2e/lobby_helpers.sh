# Sourced by bravo.sh of the scripts that two_games.sh serves: acting on
# either game, and the clicks, browser and shots of a lobby run.
# The helpers of x_game.sh act on the game whose folder, display, process and
# window are current.
as_alpha() { cd "$root/Alpha"; export DISPLAY=$display_a; pid=$pid_a; window=$window_a; }
as_bravo() { cd "$root/Bravo"; export DISPLAY=$display_b; pid=$pid_b; window=$window_b; }
fail() {
  echo "e2e: $*"
  for folder in Alpha Bravo; do
    echo "e2e: $folder's log:"
    sed -e 's/\\par$//' -e 's/^\\cf[0-9]* //' "$root/$folder/Console.RTF" | grep -av "qzEngine: Using " | tail -n 25
    echo "e2e: $folder's output:"
    tail -n 40 "$root/$folder/game.out"
  done
  kill -KILL "$pid_a" "$pid_b" 2>/dev/null || true
  exit 1
}
# A click at a point of the window, the pointer having rested there for two
# frames first, and two frames for the game to answer. A player's quick
# click: press and release may reach the game in one frame, which still takes
# it (list rows too, though they take a button that is down).
click_at() {
  xdotool mousemove --window "$window" "$1" "$2"
  frames_past "$(($(frames) + 2))" "moving to ($1, $2)"
  xdotool click 1
  frames_past "$(($(frames) + 2))" "clicking at ($1, $2)"
}
# A double click at a player's pace: two clicks a tenth of a second apart,
# well within the quarter of a second a double click allows. The game times
# the clicks by when they happened, so a loaded machine whose frame reads
# both, or reads each in a slow frame of its own, still sees a double click.
# The X server spaces the clicks (x_tap.py): xdotool's own sleep between them
# let a loaded machine stamp them over a quarter second apart.
double_click_at() {
  xdotool mousemove --window "$window" "$1" "$2"
  frames_past "$(($(frames) + 2))" "moving to ($1, $2)"
  /usr/bin/python3 "$x_tap" --double-click 100
  frames_past "$(($(frames) + 2))" "double-clicking at ($1, $2)"
}
to_browser() {
  xdotool mousemove --window "$window" 799 599  # no menu entry under the pointer
  local mark
  mark=$(log_mark)
  press Down Return  # from single player down to multiplayer
  state_after "$mark" MPMenu
}
# A shot of the lobby once its panels have slid in, into test-pictures.
lobby_shot() {
  run_for 1.5
  shot_now
  convert-im6.q16 Shot0001.TGA -auto-orient "$pictures/$1"
}

# Alpha creates a LAN game from its browser and Bravo joins it from its own,
# both then in the lobby's hub with Alpha having taken Bravo in; mark_a and
# mark_b are left where each log stood before its last step.
alpha_hosts_bravo_joins() {
  as_alpha
  to_browser
  mark_a=$(log_mark)
  click_at 490 70  # create
  state_after "$mark_a" Hub

  as_bravo
  mark_b=$(log_mark)
  to_browser
  until logged_since "$mark_b" "qzMPScreen_Local: listed Alpha game"; do waiting "Bravo hearing Alpha's game"; done
  bravo_joins "Alpha taking Bravo in"
}
# Bravo joins the game its browser lists first and Alpha takes Bravo in (the
# argument says what Alpha is waiting on): one double click on the row joins,
# made while Bravo's frames last 0.4 s, as on a loaded machine, so that one
# frame reads both clicks or each comes in a slow frame of its own.
bravo_joins() {
  as_bravo
  console "SLEEPTIME 0.4"
  mark_b=$(log_mark)
  double_click_at 150 212
  state_after "$mark_b" Hub
  console "SLEEPTIME -1"

  as_alpha
  until [ "$(log_since "$mark_a" | grep -ac "qzNewCarMPSection: client [0-9]* joined")" -ge 2 ]; do
    waiting "$1"
  done
}
