#!/usr/bin/env bash
# Two players start a network game together, each game in its own folder
# under its own virtual X server: Alpha opens a game, Bravo's LAN browser
# lists it and a double click joins it, Bravo readies and Alpha starts; both
# show "Loading" and then "Game" (the sample city loaded), both logs name the
# same two cars (ID and client); Alpha holds Up, and Bravo's view shows
# Alpha's car, which stood in front of Bravo's, gone from there; then Bravo
# holds Up, and Alpha's view shows Bravo's car gone from where it stood; when
# Bravo's game ends, Alpha's log names Bravo as gone. Each game's views go to
# test-pictures.
# The game port moves to a free one and the beacons stay on loopback
# (127.255.255.255): a run never reaches the real network.
# Usage: lan_game.sh <path of the corvantis executable>
set -euo pipefail
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
source "$(dirname "$0")/two_games.sh"
loopback_network
# Alpha's game has the developer keys (test mode without the test start):
# its camera is to stay where it stands when Alpha's car drives off.
export alpha_options="-TEST -TEST"

two_game_folders 1

cat > bravo.sh <<'INNER'
set -euo pipefail
source "$1"
deadline=$((SECONDS + time_left))
start_game -F -M -W3
pid_b=$pid window_b=$window display_b=$DISPLAY

source "$lobby_helpers"

alpha_hosts_bravo_joins

# Bravo is ready; Alpha starts.
as_bravo
mark_b=$(log_mark)
click_at 710 495
as_alpha
until logged_since "$mark_a" "qzNewCarMPSection: Bravo is ready"; do waiting "Alpha hearing Bravo ready"; done
click_at 710 495
until logged_since "$mark_a" "qzNewCarMPSection: the game starts"; do waiting "Alpha starting the game"; done

# Both load together and play.
state_after "$mark_a" Loading
as_bravo
state_after "$mark_b" Loading
as_alpha
state_after "$mark_a" Game
as_bravo
state_after "$mark_b" Game
# Each game makes the team's two cars under the same IDs, for the same clients.
cars() { grep -ao "qzMPCreateCar: car [-0-9]* for client [-0-9]*" "$root/$1/Console.RTF" | sort || true; }
as_alpha
until [ "$(cars Alpha | wc -l)" -ge 2 ]; do waiting "Alpha making the cars"; done
as_bravo
until [ "$(cars Bravo | wc -l)" -ge 2 ]; do waiting "Bravo making the cars"; done
[ "$(cars Alpha)" = "$(cars Bravo)" ] || fail "the two games made different cars: '$(cars Alpha)', '$(cars Bravo)'"

# shot_as <name>: a shot of the current game, kept in test-pictures.
shot_as() {
  shot_now
  "$im_convert" Shot0001.TGA -auto-orient "$pictures/lan_game_$1.png"
}
# differing <name> <name> <width> <height> <left> <top>: how many pixels of
# the region (fractions of the shot) differ between two kept shots by more
# than 40 in a channel.
differing() {
  paste -d ' ' <(crop "$pictures/lan_game_$1.png" "$3" "$4" "$5" "$6") <(crop "$pictures/lan_game_$2.png" "$3" "$4" "$5" "$6") |
    awk '{ d = 0; for (i = 1; i <= 3; i++) { e = $i - $(i + 3); if (e < 0) e = -e; if (e > d) d = e }; n += d > 40 }
         END { print n + 0 }'
}
# moved <before> <still> <after> <region...>: the region differs between the
# second and third shots many times more than between the first two, taken a
# second apart while nobody drove.
moved() {
  local still after
  still=$(differing "$1" "$2" "${@:4}")
  after=$(differing "$2" "$3" "${@:4}")
  echo "e2e: $3: $after pixels changed where the car stood ($still while nobody drove)"
  [ "$after" -ge 300 ] && [ "$after" -gt $((4 * still)) ]
}

# Alpha's camera stops following Alpha's car (X held, the free camera) and
# stays behind it, where it sees Bravo's car beside Alpha's; first it comes
# to rest there (it starts the game elsewhere).
as_alpha
run_for 2
hold x 0.1
shot_as alpha_free

# Alpha holds Up: Bravo sees Alpha's car drive away. The team starts two
# abreast, Alpha's car in the left lane of Bravo's view (the region holds
# most of it).
as_bravo
run_for 1
shot_as bravo_still_0
run_for 1
shot_as bravo_still_1
as_alpha
hold Up 2
as_bravo
run_for 1
shot_as bravo_after
moved bravo_still_0 bravo_still_1 bravo_after 0.2 0.15 0.05 0.45 || fail "Bravo did not see Alpha's car move"

# Bravo holds Up: Alpha sees Bravo's car drive away. Alpha's camera, left
# where it stood, sees Bravo's car in the right lane.
as_alpha
run_for 1
shot_as alpha_still_0
run_for 1
shot_as alpha_still_1
as_bravo
hold Up 2
as_alpha
run_for 1
shot_as alpha_after
moved alpha_still_0 alpha_still_1 alpha_after 0.2 0.12 0.68 0.45 || fail "Alpha did not see Bravo's car move"

# Bravo leaves the game: Alpha's log names the player who left.
as_alpha
mark_a=$(log_mark)
as_bravo
kill -TERM "$pid_b"
end_game
as_alpha
until logged_since "$mark_a" "qzGame: client [0-9]* (Bravo) left the game"; do waiting "Alpha hearing Bravo leave"; done
echo "e2e: Bravo joined Alpha's game, both loaded the city and made the same cars, each saw the other's car drive off," \
  "and Alpha's log named Bravo when Bravo left"
INNER

status=0
in_fresh_x alpha.sh || status=$?
exit "$status"
