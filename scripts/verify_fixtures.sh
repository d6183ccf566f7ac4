#!/usr/bin/env bash
# Verifies the committed replays (tests/fixtures/replays, recorded by the players' build) with the
# given lumivex-verify: each must re-play to the result written beside it (NAME.expect: score,
# level, state hash, ...). With a verifier of another compiler or optimisation this proves that
# build re-plays the players' runs bit for bit.
# Usage: verify_fixtures.sh <lumivex-verify> [fixture folder]
set -euo pipefail
verify="$1"
dir="${2:-$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/replays}"
[ -x "$verify" ] || { echo "no verifier at $verify"; exit 2; }
failures=0
count=0
for expect in "$dir"/*.expect; do
    [ -e "$expect" ] || break
    name="$(basename "$expect" .expect)"
    count=$((count + 1))
    report="$("$verify" "$dir/$name.lvxr" || true)"
    missing="$(grep -vxF -f <(printf '%s\n' "$report") "$expect" || true)"
    if [ -n "$missing" ]; then
        echo "FAIL $name: expected $(tr '\n' ' ' <<<"$missing")"
        echo "  got: $(tr '\n' ' ' <<<"$report")"
        failures=$((failures + 1))
    else
        echo "ok $name: $(grep -E '^(score|level|hash)=' <<<"$report" | tr '\n' ' ')"
    fi
done
[ "$count" -gt 0 ] || { echo "no fixtures in $dir"; exit 2; }
if [ "$failures" -ne 0 ]; then
    echo "$failures of $count fixture(s) do not re-play as recorded. After a change of the match's rules or of"
    echo "the version, record them again: scripts/record_fixtures.sh"
    exit 1
fi
