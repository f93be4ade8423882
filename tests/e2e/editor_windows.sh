# Sourced by the end-to-end sessions that drive the mission editor's windows,
# after x_game.sh (its waiting bounds every wait).
#
# find_window <title>: a window by its exact title, waited for: the widest
# shown one (wx keeps a small leader window under the application's title
# too; dialogs are wider than 100 pixels).
find_window() {
  local found=""
  until [ -n "$found" ]; do
    found=$(for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
      echo "$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p') $w"
    done | awk '$1 > 100' | sort -n | tail -n 1 | cut -d" " -f2)
    [ -n "$found" ] || waiting "waiting for the window $1"
  done
  echo "$found"
}
