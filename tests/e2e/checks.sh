# Sourced by the end-to-end scripts that run the game in a scratch folder: the folder goes on
# exit, the game stays silent and away from the player's own data folder, and failed checks are
# counted so one failure does not hide the next; finish_checks ends the script with the verdict.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export XDG_DATA_HOME="$work/data"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish_checks() {
    if [ "$failures" -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
}
