#!/usr/bin/env bash
# Records the replay fixtures (tests/fixtures/replays) again with the players' build (Release)
# and writes beside each the result it must re-play to (NAME.expect). Run it after any change
# of the match's rules or of the version: the old replays no longer verify then
# (scripts/verify_fixtures.sh says so). Starts a virtual display when there is none.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/xvfb.sh"
out="$root/tests/fixtures/replays"
start_scratch_display 221 230
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export XDG_DATA_HOME="$work/data"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

build="$root/build/release"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DLUMIVEX_TESTS=OFF -DLUMIVEX_BENCH=OFF \
    -DLUMIVEX_WERROR=ON

# name, then the automated run's options: a solo run at the first boss, a co-op and a versus run.
fixtures=(
    "solo_boss --stage 4 --seconds 25 --seed 4c564d5831000004"
    "coop --coop --seconds 30 --seed 4c564d5832000001"
    "versus --versus --seconds 40 --seed 4c564d5833000001"
)
mkdir -p "$out"
for fixture in "${fixtures[@]}"; do
    read -r name args <<<"$fixture"
    # shellcheck disable=SC2086 # the options are words
    timeout 600 "$build/lumivex" --autotest --noshots --shots "$work/$name" --record "$work/$name.lvxr" $args \
        >"$work/$name.log" 2>&1 || { cat "$work/$name.log"; echo "$name: the run failed"; exit 1; }
    "$build/lumivex-verify" "$work/$name.lvxr" >"$work/$name.report" ||
        { cat "$work/$name.report"; echo "$name: the players' build does not verify its own run"; exit 1; }
    cp "$work/$name.lvxr" "$out/$name.lvxr"
    grep -E '^(result|mode|score|score1|score2|level|hash|frames|ended)=' "$work/$name.report" >"$out/$name.expect"
    echo "$name: $(stat -c %s "$out/$name.lvxr") bytes, $(tr '\n' ' ' <"$out/$name.expect")"
done
