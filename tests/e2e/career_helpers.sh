# Sourced by the career runs' session scripts (after x_game.sh): the way a
# user with a started career goes into the hub.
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
