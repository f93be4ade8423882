#!/usr/bin/env bash
# Plays a new user with the sample car: in a fresh copy of the game folder the
# game starts windowed without movies in test mode, loads the car catalogue
# (the car the test start gives its players) and the city, plays half a
# second and is ended with SIGTERM; its log must hold no missing, unreadable
# or undecodable file of the car's folder and no missing tape.
# Beside it, in a second copy with the car's 2.CAM removed, the log must name
# that file as missing. The two games share nothing: each has its own folder
# and X server, and they run side by side.
# Usage: sample_car.sh <path of the corvantis executable>
set -euo pipefail
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
missing=$(mktemp -d)
trap 'rm -rf "$work" "$missing"' EXIT
cp -r "$work"/. "$missing"/
rm "$missing"/Vehicles/Scooter1/2.CAM

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
start_game -F -M -W3 -TEST
# The loading screen hands over to the game session.
until grep -aq "qzEngine: Using Game for " Console.RTF; do waiting "loading"; done
run_for 0.5
kill -TERM "$pid"
end_game
grep -q "Shutting down\.\.\." Console.RTF || fail "no 'Shutting down...' in Console.RTF"
if [ -e Vehicles/Scooter1/2.CAM ]; then
  # The log file is RTF: a backslash of a path may come doubled.
  if grep -E "(Scooter1|Vehicles).*(is missing!|is not a valid|not found|cannot be decoded)|Missing tape" Console.RTF; then
    fail "the sample car is incomplete"
  fi
  grep -q "Scooter1" Console.RTF && fail "the sample car logged a line"
  echo "e2e: the sample car loads whole"
else
  grep -qE 'Vehicles\\+Scooter1\\+2\.CAM is missing!' Console.RTF || fail "the missing 2.CAM is not named"
  [ "$(grep -cE 'CAM is missing!' Console.RTF)" -eq 1 ] || fail "another camera file is reported missing"
  echo "e2e: the sample car's missing 2.CAM is named"
fi
INNER
side_by_side "$missing" session.sh
