# Sourced by the end-to-end scripts with the path of the corvantis executable:
# the rest of the script runs in a fresh copy of its game folder (so shots and
# the log land in a clean place), removed when the script ends.
game=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
x_game=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/x_game.sh
work=$(mktemp -d)
# Every run keeps its logs in a folder of its own under the test's pictures
# folder, test-pictures/<script>/<date>-<time>-<random>: each game it starts
# and each X server write their logs there as they run (x_game.sh), so a run
# cut off by ctest's time-out keeps what it wrote and the next run, or a
# re-run of the same test in the same tree, takes nothing of it away.
# The run's "status" holds the script's exit status once it has ended, each
# X server's folder (x1, x2 ...) its session's, each game's folder (game1 ...)
# the game's exit code or why the run killed it; "FAILED" names every failure.
# The pictures a script keeps (its shots, as PNG) go straight into
# test-pictures ($pictures).
pictures=$(pwd)/test-pictures
export pictures
e2e_runs=$pictures/$(basename "$0" .sh)
mkdir -p "$e2e_runs"
e2e_run=$(mktemp -d "$e2e_runs/$(date +%Y%m%d-%H%M%S)-XXXX")
export e2e_run
# Whether a run ended and passed: no failure named, the run's own status
# written (as it ends: a run still going beside this one, between its X
# sessions and its last checks, has only its sessions'), and every status it
# wrote reads 0.
e2e_run_passed() {
  [ ! -e "$1/FAILED" ] && [ -f "$1/status" ] || return 1
  local file found=""
  for file in "$1/status" "$1"/x*/status; do
    [ -f "$file" ] || continue
    found=1
    grep -qx "exit status 0" "$file" || return 1
  done
  [ -n "$found" ]
}
# The ten newest runs stay, and every run that failed or did not end (cut off
# by a time-out, or still running beside this one); older passed runs go.
e2e_prune_runs() {
  local run newer=0
  for run in $(ls -1d "$e2e_runs"/*/ 2>/dev/null | sort -r); do
    newer=$((newer + 1))
    [ "$newer" -gt 10 ] && e2e_run_passed "$run" && rm -rf "$run"
  done
  return 0
}
e2e_prune_runs
# CORVANTIS_E2E_KEEP=1 keeps the folder (its logs) for a failure's post-mortem.
# A script that sets an EXIT trap of its own calls remove_work in it.
remove_work() {
  local status=$?
  [ -f "$e2e_run/status" ] || echo "exit status $status" > "$e2e_run/status"
  [ -n "${CORVANTIS_E2E_KEEP:-}" ] || rm -rf "$work"
}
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
