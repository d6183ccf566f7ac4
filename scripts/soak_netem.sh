#!/usr/bin/env bash
# A bounded online soak over a bad link: two network namespaces joined by a veth pair. The
# lobby and the hosting instance run in lvx-a (10.203.0.1), the joining instance in lvx-b
# (10.203.0.2); nothing is routed anywhere else. The link is spoilt either by netem (delay,
# jitter, reordering and loss on both ends) or, on kernels without netem, by nftables: 10 % of
# the UDP datagrams dropped at random each way, and every 30 s a burst in which both ends drop
# every datagram for 2 s. One match per mode (co-op, then versus) is played by the autopilots.
#
# Each match passes when both instances exit 0, the one that ends first still reports the
# running match, and both peak resident sizes stay under the bound. With nftables the two
# instances also trace what they show (LUMIVEX_SYNC_TRACE), and scripts/soak_check.py checks
# that the guest's view of the host's ship and enemies stays within the interpolation tolerance
# of the host's own positions at the same host time (frames where the guest has no snapshot
# for the shown time are left out), and that the guest takes every event once, in order, as
# the host queued it.
#
#   scripts/soak_netem.sh [--seconds N] [--game PATH] [--nft | --no-netem] [--modes "coop versus"]
#       --seconds  length of each host's run (default 120; the guest runs 20 s longer)
#       --game     lumivex binary to use (default: builds build/soak/lumivex)
#       --nft      spoil the link with nftables instead of netem
#       --no-netem the same run on a clean link
#       --modes    the matches to play (default: coop with netem, "coop versus" with nftables)
#
# Needs root, iproute2, php, curl and Xvfb (and nft and python3 for --nft). Exits 77 when the
# machine cannot make namespaces, or lacks netem (or nftables with --nft).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

seconds=120
game=""
impair=netem
modes=""
while [ $# -gt 0 ]; do
    case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --game) game="$2"; shift 2 ;;
    --no-netem) impair=none; shift ;;
    --nft) impair=nft; shift ;;
    --modes) modes="$2"; shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--game PATH] [--nft | --no-netem] [--modes \"coop versus\"]" >&2; exit 2 ;;
    esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 10 ] || { echo "soak: --seconds must be 10 or more" >&2; exit 2; }
if [ -z "$modes" ]; then
    modes=coop
    [ "$impair" = nft ] && modes="coop versus"
fi
for mode in $modes; do
    [[ "$mode" =~ ^(coop|versus)$ ]] || { echo "soak: unknown mode $mode" >&2; exit 2; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root (network namespaces)"; exit 77; }
if [ "$impair" = nft ]; then
    for tool in nft python3; do
        command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
    done
fi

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
burst_every=30
burst_seconds=2
# Peak resident size either instance may reach, KiB.
rss_bound=$((600 * 1024))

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
    # The nftables rules live in the namespaces and go with them.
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
if ! ip netns add "$ns_a" 2>"$work/netns.err"; then
    echo "SKIP: cannot make network namespaces ($(cat "$work/netns.err"))"
    exit 77
fi
ip netns add "$ns_b"
ip link add lvx-a0 netns "$ns_a" type veth peer name lvx-b0 netns "$ns_b"
ip -n "$ns_a" addr add "$addr_a/24" dev lvx-a0
ip -n "$ns_b" addr add "$addr_b/24" dev lvx-b0
for ns in "$ns_a" "$ns_b"; do
    ip -n "$ns" link set lo up
    ip -n "$ns" link set "lvx-${ns#lvx-}0" up
done
# nft_in <namespace> <nft arguments...>
nft_in() { ip netns exec "$1" nft "${@:2}"; }
case "$impair" in
netem)
    if ! tc -n "$ns_a" qdisc add dev lvx-a0 root "${netem[@]}" 2>"$work/tc.err"; then
        echo "SKIP: this kernel has no netem ($(cat "$work/tc.err")); --nft or --no-netem run without it"
        exit 77
    fi
    tc -n "$ns_b" qdisc add dev lvx-b0 root "${netem[@]}"
    echo "link: ${netem[*]} on both ends"
    ;;
nft)
    # Each end drops a tenth of what it receives; the burst chain is filled only during a burst.
    # Only UDP is spoilt, so the lobby's HTTP stays usable. The loss is made on the way in: a
    # datagram dropped on the way out fails its send with EPERM, which no real network does and
    # which libnice takes as a failed connectivity check.
    for ns in "$ns_a" "$ns_b"; do
        dev="lvx-${ns#lvx-}0"
        if ! nft_in "$ns" add table inet lvxsoak 2>"$work/nft.err"; then
            echo "SKIP: nftables does not work here ($(cat "$work/nft.err"))"
            exit 77
        fi
        nft_in "$ns" add chain inet lvxsoak burst
        nft_in "$ns" add chain inet lvxsoak in '{ type filter hook input priority 0; policy accept; }'
        nft_in "$ns" add rule inet lvxsoak in iifname "$dev" meta l4proto udp jump burst
        nft_in "$ns" add rule inet lvxsoak in iifname "$dev" meta l4proto udp numgen random mod 10 0 drop
    done
    echo "link: nftables, 10% UDP loss each way, ${burst_seconds} s of total loss every ${burst_every} s"
    ;;
none) echo "link: clean (--no-netem)" ;;
esac

# burst_loop: both ends drop every datagram for burst_seconds, every burst_every seconds.
burst_loop() {
    # A short run still gets its burst, halfway.
    local wait=$((seconds < 2 * burst_every ? seconds / 2 : burst_every))
    while :; do
        sleep "$wait"
        wait=$burst_every
        for ns in "$ns_a" "$ns_b"; do nft_in "$ns" add rule inet lvxsoak burst drop; done
        echo "burst: $(date +%T) link down for ${burst_seconds} s" >>"$work/bursts.log"
        sleep "$burst_seconds"
        for ns in "$ns_a" "$ns_b"; do nft_in "$ns" flush chain inet lvxsoak burst; done
    done
}

. "$root/scripts/xvfb.sh"
start_xvfb 51 90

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
    XDG_DATA_HOME="$work/$side" LUMIVEX_ICE_ADDRS="$addr" LUMIVEX_SYNC_TRACE="$trace_dir/$side.trace" \
        ip netns exec "$ns" /usr/bin/time -f %M -o "$work/$side.rss" \
        "$game" --autotest --noshots --shots "$work/$side" --lobby "$url" --seconds "$secs" "$@" \
        >"$work/$side.log" 2>&1 &
    pids+=($!)
}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# play <mode>: one match, host in lvx-a and guest in lvx-b, checked as described above.
play() {
    local mode="$1" name="SOAK${1^^}"
    trace_dir="$work/trace-$mode"
    mkdir -p "$trace_dir"
    rm -rf "$work"/host* "$work"/guest* "$work/bursts.log"
    echo "== $mode"
    run "$ns_a" "$addr_a" host "$seconds" --host "$mode" --name "$name"
    local host_pid=${pids[-1]}
    local code=""
    for _ in $(seq 1 150); do
        code="$(lobby_list | sed -n 's/^room=//p' | sed 's/%2C/,/g' | grep "^[A-Z0-9]*,$mode,$name," |
            head -n 1 | cut -d, -f1 || true)"
        [ -n "$code" ] && break
        sleep 0.1
    done
    [ -n "$code" ] || { cat "$work/host.log"; fail "the hosted $mode game never appeared in the lobby's list"; return; }
    echo "code: $code"
    run "$ns_b" "$addr_b" guest $((seconds + 20)) --join "$code" --name SOAKGUEST
    local guest_pid=${pids[-1]}
    local burst_pid=""
    if [ "$impair" = nft ]; then
        burst_loop &
        burst_pid=$!
        pids+=("$burst_pid")
    fi

    # Whichever ends first wrote its statistics mid-match; the other one only sees it leave.
    local first="" host_rc="" guest_rc=""
    # --seconds counts game time, whose frame step is capped: a busy machine plays slower than the clock.
    local deadline=$((SECONDS + 8 * (seconds + 20) + 120))
    while [ -z "$host_rc" ] || [ -z "$guest_rc" ]; do
        if [ "$SECONDS" -gt "$deadline" ]; then fail "an instance did not end in time"; exit 1; fi
        if [ -z "$host_rc" ] && ! kill -0 "$host_pid" 2>/dev/null; then
            host_rc=0; wait "$host_pid" || host_rc=$?
            first="${first:-host}"
            # The match is over: the link is left alone for the guest's goodbye.
            if [ -n "$burst_pid" ]; then
                kill "$burst_pid" 2>/dev/null || true
                wait "$burst_pid" 2>/dev/null || true
                burst_pid=""
                for ns in "$ns_a" "$ns_b"; do nft_in "$ns" flush chain inet lvxsoak burst; done
            fi
        fi
        if [ -z "$guest_rc" ] && ! kill -0 "$guest_pid" 2>/dev/null; then
            guest_rc=0; wait "$guest_pid" || guest_rc=$?
            first="${first:-guest}"
        fi
        sleep 0.2
    done
    [ -n "$burst_pid" ] && { kill "$burst_pid" 2>/dev/null || true; wait "$burst_pid" 2>/dev/null || true; }
    [ -f "$work/bursts.log" ] && echo "bursts: $(wc -l <"$work/bursts.log")"

    local side rc rss
    for side in host guest; do
        rc=$host_rc
        [ "$side" = guest ] && rc=$guest_rc
        rss="$(tail -n 1 "$work/$side.rss" 2>/dev/null || echo 0)"
        echo "$side: exit $rc, peak RSS $rss KiB"
        echo "$side: $(cat "$work/${side}_stats.txt" 2>/dev/null || echo 'no statistics')"
        [ "$rc" -eq 0 ] || { fail "$side exited with $rc"; tail -n 20 "$work/$side.log"; }
        [[ "$rss" =~ ^[0-9]+$ ]] && [ "$rss" -le "$rss_bound" ] || fail "$side peak RSS $rss KiB over $rss_bound KiB"
    done
    local role=1
    [ "$first" = guest ] && role=2
    local line
    line="$(cat "$work/${first}_stats.txt" 2>/dev/null || true)"
    [[ "$line" =~ role=$role\ net=CONNECTED\ rtt=[0-9]+ms ]] || fail "the $first (ended first) did not report the running match"
    if [ "$impair" = nft ]; then
        python3 "$root/scripts/soak_check.py" "$trace_dir/host.trace" "$trace_dir/guest.trace" ||
            fail "the guest's view or events did not follow the host ($mode)"
    fi
}

for mode in $modes; do play "$mode"; done

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "soak passed"
