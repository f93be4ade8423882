#!/usr/bin/env bash
# Runs the editor's window tests under a virtual X server of their own, in a
# fresh folder with HOME there (the recent-file list), the game's editor
# pictures (the palette's icons) and a German locale made by localedef,
# which the editor must keep from its numbers. GTK's critical assertions
# end the run: each one is a fault of the editor's calls.
# Usage: run_in_x.sh <editor_gui_tests> <folder holding de_DE.UTF-8> <the game's Editor folder>
#        [gtest arguments]
set -euo pipefail
tests=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
locales=$(cd "$2" && pwd)
pictures=$(cd "$3" && pwd)
shift 3
x_game=$(cd "$(dirname "$0")/../e2e" && pwd)/x_game.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir home
ln -s "$pictures" Editor
cat > run.sh <<INNER
export HOME=$work/home LOCPATH=$locales LC_ALL=de_DE.UTF-8 NO_AT_BRIDGE=1 G_DEBUG=fatal-criticals
"$tests" $(printf "'%s' " "$@")
INNER
source "$x_game"
in_fresh_x run.sh
