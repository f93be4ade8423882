# Sourced by the career runs' scripts (the session scripts after x_game.sh):
# the way a user with a started career goes into the hub, and the missions'
# results screen.
#
# play_short_copies <folder>: in the game folder, the missions' short copies
# (the build's tests/short_missions, never in a player's game folder: the
# same rewards and outcomes in a few seconds of driving) take the real ones'
# places in Scripts, so a run plays the career in CI's time.
play_short_copies() {
  cp "$1"/*.qzScript Scripts/
}
# open_hub <game arguments>: starts the game, takes a first shot, and Return
# on the main menu (its selection starts on single player) opens the hub;
# waits until the hub's panels have slid in.
open_hub() {
  local mark
  start_game "$@"
  shoot
  mark=$(log_mark)
  press Return
  state_after "$mark" Hub
  run_for 1.5
}
# start_mission: from the hub, Return starts the mission the hub opened on;
# waits for the game's first frame.
start_mission() {
  local mark
  mark=$(log_mark)
  press Return
  state_after "$mark" Loading
  state_after "$mark" Game
}
# results_shown: whether the newest shot shows the results screen's bottom
# panel: its orange line across the whole width (FinishBottom.QZT), which
# nothing of the street or the race's display shows; the winner's trophy
# stands over its middle, so its two ends are counted.
results_shown() {
  local left right
  orange() { awk '$1 > 240 && $2 > 150 && $2 < 180 && $3 < 20' | wc -l; }
  left=$(crop Shot0001.TGA 0.3 0.01 0 0.835 | orange)
  right=$(crop Shot0001.TGA 0.3 0.01 0.7 0.835 | orange)
  [ "$left" -ge 180 ] && [ "$right" -ge 180 ]
}
# await_results <mark>: shots until the results show; false once a frame of
# the hub came after the mark instead. $mission names the mission waited on.
await_results() {
  local mark=$1
  while :; do
    shot_now
    results_shown && return 0
    logged_since "$mark" "qzEngine: Using Hub for " && return 1
    waiting "waiting for the results of ${mission:-the mission}"
  done
}
