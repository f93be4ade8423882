# Sourced by the end-to-end scripts in which two games meet in a lobby
# (lan_lobby.sh, internet_lobby.sh), after game_copy.sh and x_game.sh.
#
# two_game_folders <localBrowser>: the folders Alpha and Bravo, each a copy
# of the game with its own profile, the browser opening on the list source
# given; and alpha.sh, the outer session, which starts Alpha's game and then
# runs bravo.sh (the caller writes it) under an X server of its own. bravo.sh
# sources $lobby_helpers (lobby_helpers.sh) for acting on either game.
# alpha_options (exported), when set, are more options for Alpha's game.
# loopback_network: the game port moved to a free one and the beacons kept
# on loopback (127.255.255.255), so a run never reaches the real network.
lobby_helpers=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lobby_helpers.sh
export lobby_helpers
# The run ends by its own deadline 550 s after the calling script began, well
# before ctest's kill at 600 s: a stalled run then fails in lobby_helpers.sh's
# fail, which prints both games' logs, rather than being cut off silently.
two_games_end=$(($(date +%s) - SECONDS + 550))
export two_games_end

two_game_folders() {
  # Both stand at the first contact and owe nothing, so the hub's shot lists
  # the sample network mission as open.
  for player in Alpha Bravo; do
    mkdir "$player"
    find . -mindepth 1 -maxdepth 1 ! -name Alpha ! -name Bravo -exec cp -r {} "$player"/ \;
    rm -f "$player"/Misc/Config.OVS*
    $describe fixture v2 "$player/Misc/Config.OVS" careerStarted=1 "playerName=$player" "gameName=$player game" \
      "localBrowser=$1" musicVolume=0 effectsVolume=0 currentCar=Scooter1 carColour=0 ownedCars= \
      lastContact=0 lastMission=0 money=0
  done
  export root=$PWD x_game pictures

  # Alpha's session starts its game and then runs Bravo's, which drives both.
  cat > alpha.sh <<'INNER'
set -euo pipefail
source "$1"
deadline=$((SECONDS + two_games_end - $(date +%s)))
cd "$root/Alpha"
start_game -F -M -W3 ${alpha_options:-}
export pid_a=$pid window_a=$window display_a=$DISPLAY time_left=$((deadline - SECONDS))
status=0
(cd "$root/Bravo" && in_fresh_x "$root/bravo.sh") || status=$?
if [ "$status" -ne 0 ]; then
  kill -KILL "$pid" 2>/dev/null || true
  exit "$status"
fi
kill -TERM "$pid"
end_game
INNER
}

loopback_network() {
  CORVANTIS_NET_PORT=$(/usr/bin/python3 -c '
import socket
with socket.socket() as tcp, socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
    tcp.bind(("", 0)); udp.bind(("", tcp.getsockname()[1])); print(tcp.getsockname()[1])')
  export CORVANTIS_NET_PORT CORVANTIS_NET_BROADCAST=127.255.255.255
  case "$CORVANTIS_NET_BROADCAST" in 127.*) ;; *) echo "e2e: beacons would leave the machine"; exit 1 ;; esac
}
