#!/usr/bin/env bash
# Remakes the committed desktop art from the game's own drawing: the hicolor icon set
# (dist/linux/icons/, the ship through the glow chain, by tools/render_icons.cpp) and the
# AppStream screenshots (lobby/public/lumivex/screenshots/, which the lobby's web server serves,
# from automated runs). Needs a display; starts Xvfb when there is none.
# Usage: scripts/make_art.sh [build dir]   (default build/test; configured with benchmarks on)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/xvfb.sh"
build="$(realpath -m "${1:-$root/build/test}")"

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target lumivex lumivex_icons
start_scratch_display 130 160
export SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data"

rm -rf "$root/dist/linux/icons"
"$build/lumivex_icons" "$root/dist/linux/icons" org.lumivex.Lumivex

# shot <name> <which of the run's four screenshots> <options...>
shot() {
    local name="$1" which="$2"; shift 2
    (cd "$work" && "$build/lumivex" --autotest --quality full --shots "$name" "$@" >"$work/$name.log" 2>&1) || { cat "$work/$name.log"; exit 1; }
    mkdir -p "$root/lobby/public/lumivex/screenshots"
    cp "$work/${name}_$which.png" "$root/lobby/public/lumivex/screenshots/$name.png"
    echo "wrote lobby/public/lumivex/screenshots/$name.png"
}
shot solo 4 --stage 2 --god --seconds 6
shot coop 4 --coop --stage 3 --god --seconds 6
shot boss 4 --stage 4 --god --seconds 8
