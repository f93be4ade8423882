# Sourced by the end-to-end scripts with the path of the corvantis executable:
# the rest of the script runs in a fresh copy of its game folder (so shots and
# the log land in a clean place), removed when the script ends.
game=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
x_game=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/x_game.sh
work=$(mktemp -d)
# CORVANTIS_E2E_KEEP=1 keeps the folder (its logs) for a failure's post-mortem.
# A script that sets an EXIT trap of its own calls remove_work in it.
remove_work() { [ -n "${CORVANTIS_E2E_KEEP:-}" ] || rm -rf "$work"; }
if [ -n "${CORVANTIS_E2E_KEEP:-}" ]; then
  echo "e2e: the game folder is kept in $work"
fi
trap remove_work EXIT
cp -r "$(dirname "$game")"/. "$work"/
cd "$work"
# The game keeps its shader translations in the user's cache folder: a run
# starts without another run's, Mesa's own cache staying where it was.
# (Mesa keeps it in a folder "mesa_shader_cache" in the folder named.)
export MESA_SHADER_CACHE_DIR="${MESA_SHADER_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}}"
export XDG_CACHE_HOME="$work/cache"
