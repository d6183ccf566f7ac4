#!/usr/bin/env bash
# A bounded online soak over a bad link: two network namespaces joined by a veth pair, each end
# delaying, jittering, reordering and dropping packets with netem. The lobby and the hosting
# instance run in lvx-a (10.203.0.1), the joining instance in lvx-b (10.203.0.2); nothing is
# routed anywhere else. Passes when both instances exit 0 and the one that ends first still
# reports the running match; prints both statistics lines and both peak resident sizes.
#
#   scripts/soak_netem.sh [--seconds N] [--game PATH] [--no-netem]
#       --seconds  length of the host's run (default 120; the guest runs 20 s longer)
#       --game     lumivex binary to use (default: builds build/soak/lumivex)
#       --no-netem the same run on a clean link, for kernels without netem
#
# Needs root, iproute2, php, curl and Xvfb. Exits 77 when netem is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

seconds=120
game=""
impair=1
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --game) game="$2"; shift 2 ;;
    --no-netem) impair=0; shift ;;
    *) echo "usage: $0 [--seconds N] [--game PATH] [--no-netem]" >&2; exit 2 ;;
    esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 10 ] || { echo "soak: --seconds must be 10 or more" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "soak: needs root (network namespaces)" >&2; exit 2; }

if ! command -v ip >/dev/null 2>&1 || ! command -v tc >/dev/null 2>&1; then
    echo "soak: installing iproute2"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends iproute2 >/dev/null
fi
for tool in php curl; do
    command -v "$tool" >/dev/null 2>&1 || { echo "soak: $tool is not installed (scripts/setup.sh)" >&2; exit 2; }
done

if [ -z "$game" ]; then
    cmake -S "$root" -B "$root/build/soak" -G Ninja >/dev/null
    cmake --build "$root/build/soak" --target lumivex
    game="$root/build/soak/lumivex"
fi
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"

ns_a=lvx-a
ns_b=lvx-b
addr_a=10.203.0.1
addr_b=10.203.0.2
port=8787
url="http://$addr_a:$port/lumivex/lobby/api.php"
netem=(netem loss 10% delay 40ms 10ms reorder 25%)

work="$(mktemp -d)"
pids=()
xvfb_pid=""
cleanup() {
    # ip netns exec hands over to /usr/bin/time, whose child is the game: stop both.
    for pid in "${pids[@]}"; do
        pkill -TERM -P "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    ip netns del "$ns_a" 2>/dev/null || true
    ip netns del "$ns_b" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cd "$work"

# A namespace left behind by a killed run would make "add" fail.
ip netns del "$ns_a" 2>/dev/null || true
ip netns del "$ns_b" 2>/dev/null || true
ip netns add "$ns_a"
ip netns add "$ns_b"
ip link add lvx-a0 netns "$ns_a" type veth peer name lvx-b0 netns "$ns_b"
ip -n "$ns_a" addr add "$addr_a/24" dev lvx-a0
ip -n "$ns_b" addr add "$addr_b/24" dev lvx-b0
for ns in "$ns_a" "$ns_b"; do
    ip -n "$ns" link set lo up
    ip -n "$ns" link set "lvx-${ns#lvx-}0" up
done
if [ "$impair" -eq 1 ]; then
    if ! tc -n "$ns_a" qdisc add dev lvx-a0 root "${netem[@]}" 2>"$work/tc.err"; then
        echo "SKIP: this kernel has no netem ($(cat "$work/tc.err")); --no-netem runs the clean link"
        exit 77
    fi
    tc -n "$ns_b" qdisc add dev lvx-b0 root "${netem[@]}"
    echo "link: ${netem[*]} on both ends"
else
    echo "link: clean (--no-netem)"
fi

if [ -z "${DISPLAY:-}" ]; then
    display=51
    Xvfb ":$display" -screen 0 1920x1080x24 >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$display"
    for _ in $(seq 1 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
fi

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export LUMIVEX_STUN=

LUMIVEX_LOBBY_DSN="sqlite:$work/lobby.sqlite" PHP_CLI_SERVER_WORKERS=2 \
    ip netns exec "$ns_a" php -d display_errors=0 -d log_errors=1 -S "$addr_a:$port" -t "$root/lobby/public" \
    >"$work/lobby.log" 2>&1 &
pids+=($!)
lobby_list() { ip netns exec "$ns_a" curl -s --max-time 2 -d action=list -d v=1 "$url"; }
for _ in $(seq 1 100); do
    lobby_list | grep -q '^ok' && break
    sleep 0.1
done
lobby_list | grep -q '^ok' || { cat "$work/lobby.log"; echo "FAIL: the lobby did not start"; exit 1; }
ip netns exec "$ns_b" curl -s --max-time 5 --retry 3 -d action=list -d v=1 "$url" | grep -q '^ok' ||
    { echo "FAIL: the lobby cannot be reached from $ns_b"; exit 1; }

# run <namespace> <address> <side> <seconds> <args...>: one instance, its peak RSS in <side>.rss.
run() {
    local ns="$1" addr="$2" side="$3" secs="$4"
    shift 4
    mkdir -p "$work/$side"
    XDG_DATA_HOME="$work/$side" LUMIVEX_ICE_ADDRS="$addr" \
        ip netns exec "$ns" /usr/bin/time -f %M -o "$work/$side.rss" \
        "$game" --autotest --noshots --shots "$work/$side" --lobby "$url" --seconds "$secs" "$@" \
        >"$work/$side.log" 2>&1 &
    pids+=($!)
}

run "$ns_a" "$addr_a" host "$seconds" --host coop --name SOAKHOST
host_pid=${pids[-1]}
code=""
for _ in $(seq 1 150); do
    code="$(lobby_list | sed -n 's/^room=//p' | sed 's/%2C/,/g' | grep '^[A-Z0-9]*,coop,SOAKHOST,' |
        head -n 1 | cut -d, -f1 || true)"
    [ -n "$code" ] && break
    sleep 0.1
done
[ -n "$code" ] || { cat "$work/host.log"; echo "FAIL: the hosted game never appeared in the lobby's list"; exit 1; }
echo "code: $code"
run "$ns_b" "$addr_b" guest $((seconds + 20)) --join "$code" --name SOAKGUEST
guest_pid=${pids[-1]}

# Whichever ends first wrote its statistics mid-match; the other one only sees it leave.
first=""
host_rc="" guest_rc=""
# --seconds counts game time, whose frame step is capped: a busy machine plays slower than the clock.
deadline=$((SECONDS + 3 * (seconds + 20) + 60))
while [ -z "$host_rc" ] || [ -z "$guest_rc" ]; do
    if [ "$SECONDS" -gt "$deadline" ]; then echo "FAIL: an instance did not end in time"; exit 1; fi
    if [ -z "$host_rc" ] && ! kill -0 "$host_pid" 2>/dev/null; then
        host_rc=0; wait "$host_pid" || host_rc=$?
        first="${first:-host}"
    fi
    if [ -z "$guest_rc" ] && ! kill -0 "$guest_pid" 2>/dev/null; then
        guest_rc=0; wait "$guest_pid" || guest_rc=$?
        first="${first:-guest}"
    fi
    sleep 0.2
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for side in host guest; do
    rc=$host_rc
    [ "$side" = guest ] && rc=$guest_rc
    echo "$side: exit $rc, peak RSS $(tail -n 1 "$work/$side.rss" 2>/dev/null || echo '?') KiB"
    echo "$side: $(cat "$work/${side}_stats.txt" 2>/dev/null || echo 'no statistics')"
    [ "$rc" -eq 0 ] || { fail "$side exited with $rc"; tail -n 20 "$work/$side.log"; }
done
role=1
[ "$first" = guest ] && role=2
line="$(cat "$work/${first}_stats.txt" 2>/dev/null || true)"
[[ "$line" =~ role=$role\ net=CONNECTED\ rtt=[0-9]+ms ]] || fail "the $first (ended first) did not report the running match"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "soak passed"
