# Sourced by the career runs' scripts (the session scripts after x_game.sh):
# the way a user with a started career goes into the hub.
#
# play_short_copies: in the game folder, the missions' short copies
# (Scripts\Short: the same rewards and outcomes in a few seconds of driving)
# take the real ones' places, so a run plays the career in CI's time.
play_short_copies() {
  cp Scripts/Short/*.qzScript Scripts/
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
