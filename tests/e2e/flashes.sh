#!/usr/bin/env bash
# Photosensitivity check: busy automated play (co-op at a late level, deaths and bombs
# included) at FLASHES 0, 50 and 100 with SCREEN SHAKE 0; the game counts the general
# flashes of every frame it shows (--flash-check). More than three in any one second at
# FLASHES 0 fails. Prints the counts of all three.
# Usage: flashes.sh <lumivex binary> <source dir>
# LUMIVEX_FLASH_SECONDS sets the length of each run (default 20; 60 for the full minute),
# LUMIVEX_FLASH_QUALITY the effects quality (default: what the renderer picks).
set -euo pipefail
game="$1"
. "$2/tests/e2e/checks.sh"
seconds="${LUMIVEX_FLASH_SECONDS:-20}"
quality=()
[ -n "${LUMIVEX_FLASH_QUALITY:-}" ] && quality=(--quality "$LUMIVEX_FLASH_QUALITY")

line_re='^flashes=[0-9]+ max_per_second=[0-9]+ transitions=[0-9]+ frames=[0-9]+ seconds=[0-9]+\.[0-9]$'
for level in 0 50 100; do
    data="$work/data$level"
    mkdir -p "$data/Lumivex"
    printf 'flash=%s\nshake=0\nnotice_seen=1\n' "$level" >"$data/Lumivex/settings.txt"
    if ! XDG_DATA_HOME="$data" timeout 600 "$game" --autotest --noshots --flash-check --coop --stage 30 \
        --seconds "$seconds" "${quality[@]}" --shots "flashes$level" >"run$level.log" 2>&1; then
        fail "the run at FLASHES $level did not exit 0"; cat "run$level.log"; continue
    fi
    line="$(cat "flashes${level}_flashes.txt" 2>/dev/null || true)"
    echo "FLASHES $level: $line"
    if [[ ! "$line" =~ $line_re ]]; then
        fail "no flash count at FLASHES $level"; continue
    fi
    per_second="$(sed -E 's/.*max_per_second=([0-9]+).*/\1/' <<<"$line")"
    if [ "$level" = 0 ] && [ "$per_second" -gt 3 ]; then
        fail "$per_second general flashes within one second at FLASHES 0 (at most 3)"
    fi
done

finish_checks
echo "at most 3 general flashes in any second at FLASHES 0"
