#!/usr/bin/env bash
# Plays a new user under a virtual X server: a first start in a fresh game
# folder, ended with SIGTERM, leaves a settings file the construct
# description accepts, with the default names; a garbled file is kept as
# "Config.OVS.bad", the game starts on the defaults and says so in the log.
# Usage: settings_file.sh <path of the corvantis executable>
set -euo pipefail
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
rm -f Misc/Config.OVS*

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
run_and_end() {
  start_game -F -M -W3
  run_for 0.5  # the deferred save (a tenth of a second) runs out
  kill -TERM "$pid"
  end_game
}
run_and_end
[ -s Misc/Config.OVS ] || fail "no Misc/Config.OVS after the first run"
cp Misc/Config.OVS first.OVS
printf 'garbled, not a settings file' > Misc/Config.OVS
run_and_end
cp Console.RTF second.RTF
INNER

status=0
in_fresh_x session.sh || status=$?
[ "$status" -eq 0 ] || exit "$status"
json=$($describe parse first.OVS) || { echo "e2e: the first run's file is refused by the description"; exit 1; }
grep -q '"playerName": "Player"' <<<"$json" || { echo "e2e: no default player name: $json"; exit 1; }
grep -q '"gameName": "My game"' <<<"$json" || { echo "e2e: no default game name: $json"; exit 1; }
[ "$(cat Misc/Config.OVS.bad)" = "garbled, not a settings file" ] || { echo "e2e: the garbled file was not kept"; exit 1; }
$describe parse Misc/Config.OVS >/dev/null || { echo "e2e: the second run's file is refused"; exit 1; }
grep -q 'refused (not a QZ2 file), kept as Misc' second.RTF ||
  { echo "e2e: the log does not say the file was refused"; tail -n 20 second.RTF; exit 1; }
echo "e2e: a first run saved its settings; a garbled file was kept aside and the defaults used"
