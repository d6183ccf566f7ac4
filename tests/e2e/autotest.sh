#!/usr/bin/env bash
# Automated runs of the real program under the current display: solo, co-op and versus,
# the boss stage, god mode, no screenshots, a zero-second run and a prefix with a folder.
# Usage: autotest.sh <lumivex binary> <source dir>
set -euo pipefail
game="$1"
. "$2/tests/e2e/checks.sh"

stats_re='^frames=[0-9]+ seconds=[0-9]+\.[0-9] avg_fps=[0-9]+\.[0-9] particles=[0-9]+ enemies=[0-9]+ shots=[0-9]+ score=-?[0-9]+ stage=[0-9]+ boss=[01] bosshp=-?[0-9]+ state=[012] role=[012] net=[A-Z_]* rtt=[0-9]+ms$'

# run <prefix> <args...>: one automated run; its stats line is left in $line.
run() {
    local prefix="$1"; shift
    if ! timeout 120 "$game" --autotest --shots "$prefix" "$@" >"$prefix.log" 2>&1; then
        fail "run $prefix ($*) did not exit 0"; cat "$prefix.log"; line=""; return
    fi
    if [ ! -f "${prefix}_stats.txt" ]; then fail "run $prefix wrote no statistics"; line=""; return; fi
    line="$(cat "${prefix}_stats.txt")"
    echo "$prefix: $line"
    [[ "$line" =~ $stats_re ]] || fail "run $prefix: statistics line has the wrong format"
}

field() { sed -E "s/.*(^| )$1=([^ ]*).*/\2/" <<<"$line"; }

# check_shots <prefix>: four 1280 x 720 screenshots, lit and with more than one hue.
check_shots() {
    local prefix="$1"
    for i in 1 2 3 4; do
        local png="${prefix}_$i.png"
        [ -f "$png" ] || { fail "$png missing"; continue; }
        local size lit hues
        size="$(identify -format '%wx%h' "$png")"
        [ "$size" = "1280x720" ] || fail "$png is $size"
        lit="$(convert "$png" -colorspace Gray -threshold 8% -format '%[fx:mean]' info:)"
        awk -v v="$lit" 'BEGIN { exit !(v > 0.004) }' || fail "$png is nearly blank (lit share $lit)"
        hues="$(convert "$png" -colorspace HSL -channel R -separate -threshold 1% +channel \
            -format '%[fx:standard_deviation]' info:)"
        awk -v v="$hues" 'BEGIN { exit !(v > 0) }' || fail "$png shows a single hue"
    done
}

run solo --seconds 4
[ "$(field state)" != "" ] && [ "$(field role)" = 0 ] || fail "solo: role is not 0"
check_shots solo

run coop --coop --seconds 4
check_shots coop

run versus --versus --seconds 4
[ "$(field score)" = 0 ] || fail "versus: score should stay 0"
check_shots versus

run boss --stage 4 --seconds 5 --noshots
[ "$(field stage)" = 4 ] || fail "stage 4: stage is $(field stage)"
[ "$(field boss)" = 1 ] || fail "stage 4: no boss after the intro"

run god --god --stage 3 --seconds 6 --noshots
[ "$(field state)" = 1 ] || fail "god: the game ended (state $(field state))"

run noshots --noshots --seconds 2
ls noshots_*.png >/dev/null 2>&1 && fail "--noshots wrote images"

run zero --seconds 0
[ "$(field frames)" = 1 ] || fail "--seconds 0: frames=$(field frames)"

mkdir -p out/nested
run out/nested/run --seconds 2
[ -f out/nested/run_1.png ] || fail "prefix with a folder: no image in the folder"

[ -z "$(find "$work/data" -type f 2>/dev/null)" ] || fail "an automated run wrote to the data folder"

finish_checks
echo "all automated runs passed"
