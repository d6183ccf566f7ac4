#!/usr/bin/env bash
# Replays of automated runs: a solo and a co-op run are recorded, verified headless by
# lumivex-verify (built beside the game), the solo run watched to its end with the full look
# (screenshots, and the statistics line of its end), and a corrupted copy is refused. With LUMIVEX_VERIFY_OTHER set to a
# lumivex-verify of another build (clang, unoptimised), both runs must verify there with the
# same hash too.
# Usage: replay.sh <lumivex binary> <source dir>
set -euo pipefail
game="$1"
verify="$(dirname "$game")/lumivex-verify"
[ -x "$verify" ] || { echo "lumivex-verify is not built"; exit 77; }
. "$2/tests/e2e/checks.sh"
report_field() { sed -nE "s/^$1=(.*)$/\1/p" "$2"; }

for mode in solo coop; do
    args=(--seconds 12 --noshots --record "$work/$mode.lvxr")
    [ "$mode" = coop ] && args+=(--coop)
    timeout 300 "$game" --autotest --shots "$work/$mode" "${args[@]}" >"$work/$mode.log" 2>&1 || fail "$mode run"
    [ -s "$work/$mode.lvxr" ] || { fail "$mode: no replay written"; continue; }
    echo "$mode: $(stat -c %s "$work/$mode.lvxr") bytes"
    if "$verify" "$work/$mode.lvxr" >"$work/$mode.report"; then
        echo "$mode: $(tr '\n' ' ' <"$work/$mode.report")"
    else
        fail "$mode: not verified: $(tr '\n' ' ' <"$work/$mode.report")"
    fi
    if [ -n "${LUMIVEX_VERIFY_OTHER:-}" ]; then
        "$LUMIVEX_VERIFY_OTHER" "$work/$mode.lvxr" >"$work/$mode.other" || fail "$mode: not verified by the other build"
        [ "$(report_field hash "$work/$mode.other")" = "$(report_field hash "$work/$mode.report")" ] ||
            fail "$mode: another hash in the other build"
    fi
    # One byte of the packed body changed: refused as a bad file, exit 2.
    cp "$work/$mode.lvxr" "$work/bad.lvxr"
    size="$(stat -c %s "$work/bad.lvxr")"
    printf '\x5a' | dd of="$work/bad.lvxr" bs=1 seek=$((size - 20)) conv=notrunc status=none
    set +e
    "$verify" "$work/bad.lvxr" >"$work/bad.report"
    status=$?
    set -e
    [ "$status" -ne 0 ] || fail "$mode: a corrupted replay verified"
done

# Watching: the solo run played back to its end under the automated run, with screenshots. The
# statistics line then tells the replay's end: its score and level as verified, the end-of-game
# screen (state 2).
played="$(report_field seconds "$work/solo.report")"
timeout 300 "$game" --autotest --seconds "$(awk -v s="$played" 'BEGIN { print int(s) + 2 }')" --shots "$work/watch" \
    --replay "$work/solo.lvxr" >"$work/watch.log" 2>&1 || fail "watching did not exit 0"
ls "$work"/watch_*.png >/dev/null 2>&1 || fail "watching wrote no screenshots"
stats="$(cat "$work/watch_stats.txt" 2>/dev/null || true)"
echo "watching: $stats"
for want in "score=$(report_field score "$work/solo.report")" "stage=$(report_field level "$work/solo.report")" \
    "state=2" "role=0"; do
    grep -qw -- "$want" <<<"$stats" || fail "watching: the statistics line lacks $want"
done
if [ -n "${LUMIVEX_REPLAY_SHOTS:-}" ]; then cp "$work"/watch_*.png "$LUMIVEX_REPLAY_SHOTS"/ 2>/dev/null || true; fi
# A replay that cannot be watched leaves the automated run on the menu with the reason; no match
# of its own starts.
timeout 120 "$game" --autotest --seconds 1 --noshots --shots "$work/refused" --replay "$work/bad.lvxr" \
    >"$work/refused.log" 2>&1 || fail "watching a corrupted replay did not exit 0"
grep -qw "state=0" "$work/refused_stats.txt" 2>/dev/null || fail "a corrupted replay did not leave the run on the menu"

finish_checks
echo "replay: all good"
