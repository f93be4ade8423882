#!/usr/bin/env bash
# Two players meet in a LAN lobby, each game in its own folder under its own
# virtual X server, both with started careers: Alpha chooses Multiplayer and
# opens a game; Bravo's browser lists it and a double click joins it; both
# lobbies list both names (the shots go to test-pictures); Bravo chats (Alpha
# logs the relay) and clicks start (Alpha logs Bravo ready); Alpha kicks
# Bravo (Bravo's browser, "MPMenu", comes back); Bravo rejoins with
# "CONNECT 127.0.0.1"; Alpha's back button sends Bravo to "MPMenu" again.
# The game port moves to a free one and the beacons stay on loopback
# (127.255.255.255): a run never reaches the real network.
# Usage: lan_lobby.sh <path of the corvantis executable>
set -euo pipefail
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"

CORVANTIS_NET_PORT=$(/usr/bin/python3 -c '
import socket
with socket.socket() as tcp, socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
    tcp.bind(("", 0)); udp.bind(("", tcp.getsockname()[1])); print(tcp.getsockname()[1])')
export CORVANTIS_NET_PORT CORVANTIS_NET_BROADCAST=127.255.255.255
case "$CORVANTIS_NET_BROADCAST" in 127.*) ;; *) echo "e2e: beacons would leave the machine"; exit 1 ;; esac

# The two games' folders, each a copy of the game with its own profile. Both
# stand at the first contact and owe nothing, so the hub's shot lists the
# sample network mission as open.
for player in Alpha Bravo; do
  mkdir "$player"
  find . -mindepth 1 -maxdepth 1 ! -name Alpha ! -name Bravo -exec cp -r {} "$player"/ \;
  rm -f "$player"/Misc/Config.OVS*
  $describe fixture v2 "$player/Misc/Config.OVS" careerStarted=1 "playerName=$player" "gameName=$player game" \
    localBrowser=1 musicVolume=0 effectsVolume=0 currentCar=Scooter1 carColour=0 ownedCars= \
    lastContact=0 lastMission=0 money=0
done
export root=$PWD x_game pictures

# Alpha's session starts its game and then runs Bravo's, which drives both.
cat > alpha.sh <<'INNER'
set -euo pipefail
source "$1"
cd "$root/Alpha"
start_game -F -M -W3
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

cat > bravo.sh <<'INNER'
set -euo pipefail
source "$1"
deadline=$((SECONDS + time_left))
start_game -F -M -W3
pid_b=$pid window_b=$window display_b=$DISPLAY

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
# frames first. The button stays down until a frame has surely read it: list
# rows take a button that is down, and a press and a release within one
# frame would leave it up when the game looks.
click_at() {
  xdotool mousemove --window "$window" "$1" "$2"
  frames_past "$(($(frames) + 2))" "moving to ($1, $2)"
  xdotool mousedown 1
  frames_past "$(($(frames) + 2))" "pressing at ($1, $2)"
  xdotool mouseup 1
  frames_past "$(($(frames) + 2))" "releasing at ($1, $2)"
}
# A double click at a player's pace: a click, and a second press a tenth of
# a second later, well within the quarter of a second of game time a double
# click allows (polling the log between the two would take longer on a busy
# machine). The second press stays down until a frame has surely read it: the
# list takes the second click only on a row the button holds.
double_click_at() {
  xdotool mousemove --window "$window" "$1" "$2"
  frames_past "$(($(frames) + 2))" "moving to ($1, $2)"
  xdotool click 1 sleep 0.1 mousedown 1
  frames_past "$(($(frames) + 2))" "pressing again at ($1, $2)"
  xdotool mouseup 1
  frames_past "$(($(frames) + 2))" "releasing at ($1, $2)"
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

as_alpha
to_browser
mark_a=$(log_mark)
click_at 490 70  # create
state_after "$mark_a" Hub

as_bravo
mark_b=$(log_mark)
to_browser
until logged_since "$mark_b" "qzMPScreen_Local: listed Alpha game"; do waiting "Bravo hearing Alpha's game"; done
# A click selects the row; then a double click joins. Both clicks of a
# double click may fall in one frame of a loaded machine, which counts them
# as one: the player clicks twice again then.
mark_b=$(log_mark)
click_at 150 212
for attempt in 1 2 3 4 5; do
  double_click_at 150 212
  logged_since "$mark_b" "qzEngine: Using Hub for " && break
done
state_after "$mark_b" Hub

as_alpha
until [ "$(log_since "$mark_a" | grep -ac "qzNewCarMPSection: client [0-9]* joined")" -ge 2 ]; do
  waiting "Alpha taking Bravo in"
done
lobby_shot lan_lobby_alpha.png
as_bravo
lobby_shot lan_lobby_bravo.png

# Bravo chats (the lobby view types into the chat) and gets ready.
mark_a=$(wc -l < "$root/Alpha/Console.RTF")
xdotool type --delay 60 "hello"
frames_past "$(($(frames) + 2))" "typing the chat line"
press Return
click_at 710 495  # start: ready
as_alpha
until logged_since "$mark_a" "chat from client [0-9]*: Bravo: hello"; do waiting "Alpha relaying the chat"; done
until logged_since "$mark_a" "qzNewCarMPSection: Bravo is ready"; do waiting "Alpha hearing Bravo ready"; done

# Alpha kicks Bravo: the second row, then the kick button.
as_bravo
mark_b=$(log_mark)
as_alpha
click_at 400 257
click_at 380 495
until logged_since "$mark_a" "kicked client"; do waiting "Alpha kicking Bravo"; done
as_bravo
state_after "$mark_b" MPMenu

# Bravo comes back by address, and Alpha's back button ends the game.
console "CONNECT 127.0.0.1"
state_after "$mark" Hub
mark_b=$(log_mark)
as_alpha
until [ "$(grep -ac "qzNewCarMPSection: client [0-9]* joined" Console.RTF)" -ge 3 ]; do
  waiting "Alpha taking Bravo in again"
done
mark_a=$(log_mark)
click_at 600 25  # back
state_after "$mark_a" MPMenu
as_bravo
state_after "$mark_b" MPMenu

kill -TERM "$pid_b"
end_game
echo "e2e: Bravo found Alpha's game, both lobbies listed both, chat and readiness reached the host," \
  "a kick and the host's departure sent Bravo back to the browser"
INNER

status=0
in_fresh_x alpha.sh || status=$?
exit "$status"
