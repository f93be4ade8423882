#!/usr/bin/env bash
# Draws the editor's pictures into the game folder: the palette's 16 x 16
# icons (Editor/Icons/<number>.png, letters on a coloured square, from
# icons.txt) and the toolbar's 16 x 15 buttons (Editor/Toolbar/<name>.png).
set -euo pipefail
table=$1
out=$2
convert=convert-im6.q16
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
mkdir -p "$out/Icons" "$out/Toolbar"

while read -r number letters colour _; do
  case $number in '#'* | '') continue ;; esac
  $convert -size 16x16 "xc:$colour" -fill none -stroke '#404040' -draw 'rectangle 0,0 15,15' \
    -stroke none -fill black -font "$font" -pointsize 8 -gravity center -annotate +0+0 "$letters" \
    "PNG32:$out/Icons/$number.png"
done <"$table"

toolbar() {
  $convert -size 16x15 xc:'#d4d0c8' "$@"
}
toolbar -fill white -stroke black -draw 'polygon 3,1 10,1 13,4 13,13 3,13' "PNG32:$out/Toolbar/new.png"
toolbar -fill '#f0d060' -stroke black -draw 'rectangle 1,5 14,13' -draw 'line 1,5 5,2' "PNG32:$out/Toolbar/open.png"
toolbar -fill '#4060c0' -stroke black -draw 'rectangle 2,1 13,13' -fill white -draw 'rectangle 4,2 11,6' \
  "PNG32:$out/Toolbar/save.png"
toolbar -stroke black -draw 'line 4,1 11,10' -draw 'line 11,1 4,10' -fill none -draw 'circle 4,12 5,13' \
  -draw 'circle 11,12 12,13' "PNG32:$out/Toolbar/cut.png"
toolbar -fill white -stroke black -draw 'rectangle 1,1 9,10' -draw 'rectangle 5,4 14,13' "PNG32:$out/Toolbar/copy.png"
toolbar -fill '#c09050' -stroke black -draw 'rectangle 2,2 12,13' -fill white -draw 'rectangle 6,6 14,14' \
  "PNG32:$out/Toolbar/paste.png"
toolbar -fill '#20a020' -stroke black -draw 'polygon 4,2 13,7 4,12' "PNG32:$out/Toolbar/run.png"
toolbar -fill '#20a020' -stroke black -draw 'polygon 2,2 9,7 2,12' -fill none -draw 'rectangle 10,3 14,11' \
  "PNG32:$out/Toolbar/runsel.png"
toolbar -fill '#3060ff' -stroke black -draw 'circle 7,7 7,13' -fill white -stroke none -font "$font" -pointsize 9 \
  -gravity center -annotate +0+0 '?' "PNG32:$out/Toolbar/about.png"
