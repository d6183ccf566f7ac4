#!/usr/bin/env bash
# Online play when the name server never answers: in a network and mount namespace of its own,
# /etc/resolv.conf names a resolver whose queries nftables drops, and the STUN server and the
# relay are given by name. Gathering must not wait on those names: the host opens its game with
# its local candidates and the guest connects over them, within the game's own timeouts.
# Skips (77) without root, namespaces, nftables, php or curl.
# Usage: dns_silent.sh <lumivex binary> <source dir>
set -euo pipefail
game="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$(cd "$2" && pwd)"

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root (network and mount namespaces)"
for tool in unshare ip nft php curl; do command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"; done
unshare -n -m true 2>/dev/null || skip "network or mount namespaces are not available"
unshare -n nft add table inet lvxdns 2>/dev/null || skip "nftables does not work here"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

[ -n "${DISPLAY:-}" ] || command -v Xvfb >/dev/null 2>&1 || skip "no display and no Xvfb"
. "$src/scripts/xvfb.sh"
start_xvfb 200 249 1280x800x24
# The namespace reaches the display through its path socket only.
[ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] || skip "no X socket in /tmp/.X11-unix for $DISPLAY"

printf 'nameserver 10.253.0.53\noptions timeout:30 attempts:1\n' >"$work/resolv.conf"
cat >"$work/inside.sh" <<'EOF'
# Runs inside the namespaces: everything made here ends with them.
set -euo pipefail
game="$1" src="$2" work="$3"
cd "$work"
ip link set lo up
ip link add dns0 type veth peer name dns1
ip link set dns0 up
ip link set dns1 up
ip addr add 10.253.0.53/32 dev dns0
nft -f - <<'NFT'
table inet lvxdns {
    # On the way in: a query dropped on the way out would fail at once, not go unanswered.
    chain input {
        type filter hook input priority filter; policy accept;
        ip daddr 10.253.0.53 udp dport 53 drop
        ip daddr 10.253.0.53 tcp dport 53 drop
    }
}
NFT
mount --bind "$work/resolv.conf" /etc/resolv.conf

# The silence is real: a lookup of the relay's name is still waiting after 3 s.
status=0
timeout 3 getent hosts turn.lumivex.invalid >/dev/null 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
    echo "FAIL: the name lookup ended (status $status) instead of waiting"
    exit 1
fi

port=8797
url="http://127.0.0.1:$port/lumivex/lobby/api.php"
bash "$src/scripts/lobby.sh" --port "$port" --dsn "sqlite:$work/lobby.sqlite" --workers 2 >"$work/lobby.log" 2>&1 &
lobby_pid=$!
trap 'kill $lobby_pid 2>/dev/null || true; kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    curl -s -o /dev/null --max-time 1 -d action=list -d v=1 "$url" && break
    sleep 0.1
done

export SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data" LUMIVEX_ICE_ADDRS=127.0.0.1
export LUMIVEX_STUN=stun.lumivex.invalid:19302 LUMIVEX_TURN=pilot:secret@turn.lumivex.invalid:3478
start=$(date +%s)
"$game" --autotest --noshots --shots host --host coop --lobby "$url" --name HOSTDNS --seconds 40 >host.log 2>&1 &
host_pid=$!
code=""
for _ in $(seq 1 150); do
    code="$(curl -s --max-time 2 -d action=list -d v=1 "$url" | sed -n 's/^room=//p' | sed 's/%2C/,/g' |
        grep '^[A-Z0-9]*,coop,HOSTDNS,' | head -n 1 | cut -d, -f1 || true)"
    [ -n "$code" ] && break
    sleep 0.1
done
if [ -z "$code" ]; then
    echo "FAIL: the host never opened its game"
    cat host.log
    exit 1
fi
echo "game $code listed $(( $(date +%s) - start ))s after the host started"
"$game" --autotest --noshots --shots guest --join "$code" --lobby "$url" --name GUESTDNS --seconds 12 >guest.log 2>&1 &
guest_pid=$!
timeout 60 tail --pid="$guest_pid" -f /dev/null || true
wait "$guest_pid" || { echo "FAIL: the guest exited with an error"; cat guest.log; exit 1; }
kill "$host_pid" 2>/dev/null || true
[ -n "${LUMIVEX_KEEP_LOGS:-}" ] && cp host.log guest.log "$LUMIVEX_KEEP_LOGS"/
line="$(cat guest_stats.txt 2>/dev/null || true)"
echo "guest: $line"
grep -h 'NET: no answer for the name' host.log guest.log | sed 's/^.*NET/NET/' | sort | uniq -c || true
[[ "$line" =~ net=CONNECTED ]] || { echo "FAIL: the guest did not connect"; tail -n 20 host.log guest.log; exit 1; }
echo "connected with a silent name server"
EOF
unshare -n -m bash "$work/inside.sh" "$game" "$src" "$work"
