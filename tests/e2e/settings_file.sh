#!/usr/bin/env bash
# Plays a new user under a virtual X server: a first start in a fresh game
# folder, ended with SIGTERM, leaves a settings file the construct
# description accepts, with the default names; beside it, in a second copy, a
# garbled file is kept as "Config.OVS.bad", the game starts on the defaults
# and says so in the log. The two games share nothing: each has its own
# folder and X server, and they run side by side.
# Usage: settings_file.sh <path of the corvantis executable>
set -euo pipefail
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
rm -f Misc/Config.OVS*
garbled=$(mktemp -d)
trap 'rm -rf "$work" "$garbled"' EXIT
cp -r "$work"/. "$garbled"/
printf 'garbled, not a settings file' > "$garbled"/Misc/Config.OVS

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
start_game -F -M -W3
run_for 0.5  # the deferred save (a tenth of a second) runs out
kill -TERM "$pid"
end_game
INNER
side_by_side "$garbled" session.sh || exit 1
[ -s Misc/Config.OVS ] || { echo "e2e: no Misc/Config.OVS after the first run"; exit 1; }
json=$($describe parse Misc/Config.OVS) || { echo "e2e: the first run's file is refused by the description"; exit 1; }
grep -q '"playerName": "Player"' <<<"$json" || { echo "e2e: no default player name: $json"; exit 1; }
grep -q '"gameName": "My game"' <<<"$json" || { echo "e2e: no default game name: $json"; exit 1; }
[ "$(cat "$garbled"/Misc/Config.OVS.bad)" = "garbled, not a settings file" ] ||
  { echo "e2e: the garbled file was not kept"; exit 1; }
$describe parse "$garbled"/Misc/Config.OVS >/dev/null || { echo "e2e: the second run's file is refused"; exit 1; }
grep -q 'refused (not a QZ2 file), kept as Misc' "$garbled"/Console.RTF ||
  { echo "e2e: the log does not say the file was refused"; tail -n 20 "$garbled"/Console.RTF; exit 1; }
echo "e2e: a first run saved its settings; a garbled file was kept aside and the defaults used"
