#!/usr/bin/env bash
# Plays a new user under a virtual X server, in a game folder without
# settings: the main menu shows the captions of entries 1-5 in their boxes,
# none in disabled entry 0's, and the selected entry's picture (shots in
# test-pictures); then, by keys only, the Video page's gamma floor
# goes up three steps, action 6 is bound to Q on the Controls page, and Quit
# ends the game cleanly with both values in "Misc\Config.OVS". Before a row's
# value is changed, or Quit chosen, the verbose log's selection lines must
# show the keys left the menu on that row. A second run starts with the values
# and leaves the file as the first left it.
# Usage: main_menu.sh <path of the corvantis executable>
set -euo pipefail
describe="/usr/bin/python3 $(cd "$(dirname "$0")/../frontend" && pwd)/config_ovs.py"
pictures=$(pwd)/test-pictures
mkdir -p "$pictures"
source "$(dirname "$0")/game_copy.sh" "$1"
source "$x_game"
rm -f Misc/Config.OVS*

cat > session.sh <<'INNER'
set -euo pipefail
source "$1"
# The colour at a point of a shot, as "r,g,b".
colour_at() {
  $im_convert "$1" -auto-orient -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}
near() {  # near "r,g,b" "r,g,b": within 12 per channel
  local a b
  IFS=, read -r -a a <<<"$1"
  IFS=, read -r -a b <<<"$2"
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    [ "${d#-}" -le 12 ] || return 1
  done
}
# The near-white pixels (caption letters) in a box of a shot: x y w h.
white_in() {
  $im_convert "$1" -auto-orient -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 80% \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}
# Shots until entries 1-5 show their captions in their boxes at rest
# (60 + 10 i, 158 + 45 i; the letters sit below the box's top), while
# disabled entry 0's box never shows one.
captions_shown() {
  local counts ok n zero
  while :; do
    shot_now
    counts=""
    ok=1
    for i in 1 2 3 4 5; do
      n=$(white_in Shot0001.TGA $((60 + 10 * i)) $((158 + 45 * i + 8)) 200 28)
      counts="$counts $n"
      [ "$n" -ge 40 ] || ok=0
    done
    zero=$(white_in Shot0001.TGA 60 158 300 36)
    [ "$zero" -eq 0 ] || fail "a caption shows in disabled entry 0's box ($zero white pixels)"
    [ "$ok" -eq 1 ] && break
    waiting "showing the captions of entries 1-5 (white pixels:$counts)"
  done
}
# The selected entry's picture stands at (486, 175), 300 x 226: a scene of
# the game's own, drawn at build time. picture_cells: that area of a shot made
# small, 12 x 9 cells of "r g b"; cells_apart: the mean difference of two
# such lists per channel (0-255).
picture_cells() {
  $im_convert "$1" -auto-orient -crop 300x226+486+175 +repage -resize '12x9!' -depth 8 txt:- |
    sed -nE 's/^[0-9]+,[0-9]+: *\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/p'
}
cells_apart() {
  paste -d ' ' "$1" "$2" | awk '
    function gap(a, b) { return a > b ? a - b : b - a }
    { d += gap($1, $4) + gap($2, $5) + gap($3, $6); n += 3 }
    END { printf "%.1f", n ? d / n : 255 }'
}
# Shots of the newest frame until the selected entry's picture has faded in:
# two shots in a row show the same picture, a scene of many colours (not a
# plain box, nor the bare background), and, when a picture is named, one
# apart from it. The last shot is kept as the file named, its cells beside it.
picture_shown() {
  local last="" apart="-" colours
  while :; do
    shot_now
    picture_cells Shot0001.TGA > cells.now
    colours=$(crop Shot0001.TGA 0.375 0.376 0.6075 0.2917 |
      awk '{ c[int($1 / 16) " " int($2 / 16) " " int($3 / 16)] = 1 } END { print length(c) }')
    if [ -n "$last" ] && [ "$colours" -ge 100 ] && awk -v d="$(cells_apart cells.last cells.now)" 'BEGIN { exit !(d < 2) }'; then
      apart=255
      [ -z "${2:-}" ] || apart=$(cells_apart "$2.cells" cells.now)
      awk -v d="$apart" 'BEGIN { exit !(d > 12) }' && break
    fi
    cp cells.now cells.last
    last=1
    waiting "showing a picture of the game's own that has faded in (${colours} colours${2:+, $apart apart from the last})"
  done
  cp Shot0001.TGA "$1"
  cp cells.now "$1.cells"
}
# Waits for a frame of the state after the mark, then for a frame of the
# state after that (its first frame may be the one that took the key).
now_in() {
  state_after "$1" "$2"
  frames_past "$(frames)" "showing $2"
}
# The row (or entry) a menu's keys left selected since the mark, by the
# verbose log's "selects" lines; nothing when none moved it.
selected_row() {
  { log_since "$1" | grep -aE "qz(MenuScreen|FrontEndMenu): $2 selects (row|entry) " || true; } | tail -n 1 |
    sed -E 's/.* selects (row|entry) ([-0-9]+).*/\2/'
}
# Fails unless the menu's selection stands on the row: a key that moved it
# once too often, or not at all, would change another row's value. The
# failure lists each move with the menu's time at the frame that made it.
on_row() {
  local row
  row=$(selected_row "$1" "$2")
  [ "$row" = "$3" ] || fail "the $2 menu's keys left row ${row:-none} selected, not row $3; its moves: $(
    log_since "$1" | awk -v s="$2" '
      index($0, "qzEngine: Using " s " for ") { t = $0; sub(/.* for /, "", t); sub(/ seconds.*/, "", t) }
      $0 ~ "qz(MenuScreen|FrontEndMenu): " s " selects (row|entry) " {
        r = $0; sub(/.* selects (row|entry) /, "", r); sub(/[^-0-9].*/, "", r)
        printf "%s row %s at %s s", n++ ? "," : "", r, t }')"
}
quit_by_menu() {
  # The selection starts on single player; quit is four entries down.
  local mark
  mark=$(log_mark)
  press Down Down Down Down
  on_row "$mark" Main 5
  tap Return  # the game ends: no frame follows
  end_game
  grep -q "Shutting down\.\.\." Console.RTF || fail "no 'Shutting down...' in Console.RTF"
  if grep -q "is not in language" Console.RTF; then fail "a text is missing from the language table"; fi
}

start_game -F -M -W3
# The pointer away from every entry: the one under it would be selected.
xdotool mousemove --window "$window" 799 599
captions_shown
picture_shown menu_first.tga  # the continue entry's picture
press Down
picture_shown menu_down.tga menu_first.tga  # multiplayer's, another
press Up
# Options, Video; seven rows down to the gamma floor (the spacer is skipped).
mark=$(log_mark)
press Down Down Return
now_in "$mark" Options
mark=$(log_mark)
press Return
now_in "$mark" Video
mark=$(log_mark)
press Down Down Down Down Down Down Down
on_row "$mark" Video 8  # the gamma floor
press Right Right Right Escape
now_in "$mark" Options
# Controls; seven rows down to action 6 (label 147); Q binds it.
mark=$(log_mark)
press Down Down Return
now_in "$mark" Controls
mark=$(log_mark)
press Down Down Down Down Down Down Down
on_row "$mark" Controls 8  # action 6
press Return q Escape
now_in "$mark" Options
mark=$(log_mark)
press Escape
now_in "$mark" Main
quit_by_menu
cp Misc/Config.OVS first.OVS

start_game -F -M -W3
quit_by_menu
INNER

status=0
in_fresh_x session.sh || status=$?
for shot in menu_first menu_down; do
  if [ -f "$shot.tga" ]; then convert-im6.q16 "$shot.tga" -auto-orient "$pictures/main_$shot.png"; fi
done
[ "$status" -eq 0 ] || exit "$status"
json=$($describe parse first.OVS) || { echo "e2e: the first run's file is refused by the description"; exit 1; }
grep -q '"gammaFloor": 13' <<<"$json" || { echo "e2e: gammaFloor is not 13: $json"; exit 1; }
pair=$(/usr/bin/python3 -c 'import json,sys; p=json.loads(sys.argv[1])["profiles"][0]["pairs"][6]; print(p["first"], p["second"])' "$json")
[ "$pair" = "16 -1" ] || { echo "e2e: action 6 is bound to $pair, not 16 -1"; exit 1; }
cmp -s first.OVS Misc/Config.OVS || { echo "e2e: the second run changed Config.OVS"; exit 1; }
echo "e2e: the main menu showed its pictures; gamma floor 13 and Q for action 6 were kept over two runs"
