#!/usr/bin/env bash
# Online automated runs of the real program under the current display: a local lobby, one
# instance hosting, one joining with the code read from the lobby's list, ICE on loopback only.
# Co-op and versus, each twice: whichever instance ends first writes its statistics while the
# match is still running (the one that ends later would only see the other leave), so every
# mode runs once with the host ending first and once with the guest ending first.
# Usage: online.sh <lumivex binary> <source dir>
# With LUMIVEX_E2E_LOBBY_URL set the runs use that lobby (already serving) instead of starting
# one with PHP's built-in server; LUMIVEX_E2E_MODES narrows the modes (default "coop versus").
set -euo pipefail
game="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$2"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

command -v php >/dev/null 2>&1 || { echo "SKIP: php is not installed"; exit 77; }
command -v curl >/dev/null 2>&1 || { echo "SKIP: curl is not installed"; exit 77; }

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export XDG_DATA_HOME="$work/data"
export LUMIVEX_STUN=
export LUMIVEX_ICE_ADDRS=127.0.0.1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ -n "${LUMIVEX_E2E_LOBBY_URL:-}" ]; then
    url="$LUMIVEX_E2E_LOBBY_URL"
else
    port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
    url="http://127.0.0.1:$port/lumivex/lobby/api.php"
    bash "$src/scripts/lobby.sh" --port "$port" --dsn "sqlite:$work/lobby.sqlite" --workers 2 >"$work/lobby.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 1 100); do
        curl -s -o /dev/null --max-time 1 -d action=list -d v=1 "$url" && break
        sleep 0.1
    done
fi
curl -s --max-time 2 -d action=list -d v=1 "$url" | grep -q '^ok' || { cat "$work/lobby.log" 2>/dev/null; fail "lobby did not start"; exit 1; }

# The code of the open game hosted by <name>, from the lobby's list (empty when not listed yet).
listed_code() {
    curl -s --max-time 2 -d action=list -d v=1 "$url" | sed -n 's/^room=//p' | sed 's/%2C/,/g' |
        grep "^[A-Z0-9]*,$1,$2," | head -n 1 | cut -d, -f1 || true
}

# session <mode> <first: host|guest>: one online match; the first to end must report it running.
session() {
    local mode="$1" first="$2" tag="${1}_${2}_first"
    local host_seconds=60 guest_seconds=60
    if [ "$first" = host ]; then host_seconds=10; else guest_seconds=7; fi
    # Names as the game cleans them: upper case, at most 12 characters.
    local hname="H${tag//_/}" gname="G${tag//_/}"
    hname="${hname^^}"
    gname="${gname^^}"
    hname="${hname:0:12}"
    gname="${gname:0:12}"

    "$game" --autotest --noshots --shots "host_$tag" --host "$mode" --lobby "$url" --name "$hname" \
        --seconds "$host_seconds" >"host_$tag.log" 2>&1 &
    local host_pid=$!
    pids+=("$host_pid")
    local code=""
    for _ in $(seq 1 80); do
        code="$(listed_code "$mode" "$hname")"
        [ -n "$code" ] && break
        sleep 0.1
    done
    if [ -z "$code" ]; then
        fail "$tag: the hosted game never appeared in the lobby's list"
        kill "$host_pid" 2>/dev/null || true
        return
    fi
    "$game" --autotest --noshots --shots "guest_$tag" --join "$code" --lobby "$url" --name "$gname" \
        --seconds "$guest_seconds" >"guest_$tag.log" 2>&1 &
    local guest_pid=$!
    pids+=("$guest_pid")

    local ender=$host_pid other=$guest_pid stats="host_${tag}_stats.txt" role=1
    if [ "$first" = guest ]; then ender=$guest_pid other=$host_pid stats="guest_${tag}_stats.txt" role=2; fi
    if ! timeout 60 tail --pid="$ender" -f /dev/null; then fail "$tag: the $first did not end"; fi
    wait "$ender" || fail "$tag: the $first exited with an error"
    kill "$other" 2>/dev/null || true
    wait "$other" 2>/dev/null || true

    if [ ! -f "$stats" ]; then
        fail "$tag: no statistics from the $first"
        cat "host_$tag.log" "guest_$tag.log"
        return
    fi
    local line
    line="$(cat "$stats")"
    echo "$tag ($first): $line"
    [[ "$line" =~ role=$role\ net=CONNECTED\ rtt=[0-9]+ms$ ]] || fail "$tag: the $first did not report the running match"
    [[ "$line" =~ state=[12] ]] || fail "$tag: the $first was not in the match"
}

for mode in ${LUMIVEX_E2E_MODES:-coop versus}; do
    session "$mode" host
    session "$mode" guest
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "online runs passed"
