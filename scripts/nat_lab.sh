#!/usr/bin/env bash
# The NAT lab: two real game instances behind routers built from network namespaces, connecting
# through a lobby, a STUN server and a TURN relay that live on an "internet" namespace.
#
#   internet (100.64.0.1 on its loopback: lobby, STUN on 19302, coturn on 3478)
#     |- 100.64.1.0/24 - host router  - host machine  (LAN 10.231.1.0/24, or 100.64.11.0/24 when public)
#     `- 100.64.2.0/24 - guest router - guest machine (LAN 10.231.2.0/24, or 100.64.12.0/24 when public)
#
# Kinds of home network (routers use nftables, no netem):
#   public     the machine has a public address, the router only routes
#   cone       NAT with nftables masquerade: port-preserving, endpoint-independent mapping
#   symmetric  NAT with masquerade random,fully-random: a new random port per destination
#   firewall   cone NAT whose firewall drops all UDP except to the relay's port
# Each run hosts an automated co-op match in one home and joins it from the other, and prints
#   pair=<host kind>-<guest kind> relay=<on|off> connected=<yes|no> path=<host|srflx|relay|none> rtt=<ms>
# With the relay on every pair must connect; with it off (the lobby hands out no relay) the pairs
# that need one (firewall, symmetric with anything but public) must fail, so the lab is known to
# be real. The guest peeks as soon as the game is listed, before the host's relayed candidate
# reaches the lobby: it must connect all the same.
#
# The relay runs with the tree's configuration (lobby/deploy/turnserver.conf), which denies every
# peer that is not a public address; the lab's own "public" addresses are carrier-grade NAT
# space, so only they are let through. Before the matches, scripts/turn_probe.py, holding relay
# credentials from the lobby, must fail to reach a metadata-like address (169.254.169.254), a
# carrier-grade NAT address outside the lab (100.100.100.100), a private IPv6 address (fd00::1)
# and multicast (224.0.0.1), each with an echo server behind it, and must not get a TCP relay;
# an allowed address with an echo server shows the probe itself works.
#
#   scripts/nat_lab.sh [--short | --pair HOST-GUEST] [--relay on|off] [--game PATH] [--logs DIR]
#       --short  symmetric-symmetric with and without the relay, firewall-cone with it, and cone-cone
#                without it (the players learn their public addresses from the STUN server)
#       --game   lumivex binary (default: builds build/natlab/lumivex)
#       --logs   keep the games' (with libnice's trace), the lobby's and the relay's logs in DIR
#       --pair   only this pair, <host kind>-<guest kind>, with and without the relay
#       --relay  only the runs with the relay on, or only those with it off
#
# Needs root, iproute2, nftables, coturn, php, curl and Xvfb; exits 77 when any is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

short=0
game=""
logs=""
pair=""
relays=(on off)
while [ $# -gt 0 ]; do
    case "$1" in
    --short) short=1; shift ;;
    --game) game="$2"; shift 2 ;;
    --logs) logs="$2"; shift 2 ;;
    --pair) pair="$2"; shift 2 ;;
    --relay) relays=("$2"); shift 2 ;;
    *) echo "usage: $0 [--short | --pair HOST-GUEST] [--relay on|off] [--game PATH] [--logs DIR]" >&2; exit 2 ;;
    esac
done

case "${relays[*]}" in "on off" | on | off) ;; *) echo "nat_lab: --relay takes on or off" >&2; exit 2 ;; esac

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "the NAT lab needs root (network namespaces)"
for tool in ip nft turnserver php curl Xvfb; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup.sh)"
done
probe="lvxnat-probe-$$"
if ! ip netns add "$probe" 2>/dev/null; then skip "network namespaces are not available"; fi
if ! ip netns exec "$probe" nft add table ip lvxnat 2>/dev/null; then
    ip netns del "$probe"
    skip "nftables does not work here"
fi
ip netns del "$probe"

if [ -z "$game" ]; then
    cmake -S "$root" -B "$root/build/natlab" -G Ninja >/dev/null
    cmake --build "$root/build/natlab" --target lumivex >/dev/null
    game="$root/build/natlab/lumivex"
fi
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"

# Names carry the script's pid, so two labs never share a namespace.
ns_inet="lvxnat-$$-inet"
ns_hr="lvxnat-$$-hr"
ns_h="lvxnat-$$-h"
ns_gr="lvxnat-$$-gr"
ns_g="lvxnat-$$-g"
server=100.64.0.1
stun_port=19302
turn_port=3478
lobby_on=8787
lobby_off=8788

work="$(mktemp -d)"
pids=()
xvfb_pid=""
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    if [ -n "$logs" ]; then
        mkdir -p "$logs"
        cp "$work"/*.log "$work"/*.txt "$work"/turn/*.log "$logs"/ 2>/dev/null || true
        cp "$work"/stun/turnserver.log "$logs"/stunserver.log 2>/dev/null || true
    fi
    for dir in "$work/stun" "$work/turn"; do
        [ -d "$dir" ] && bash "$root/scripts/relay.sh" stop "$dir"
    done
    # Whatever still runs inside a namespace would outlive it and hold the caller's output open.
    for ns in "$ns_h" "$ns_hr" "$ns_g" "$ns_gr" "$ns_inet"; do
        ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
        ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cd "$work"

. "$root/scripts/xvfb.sh"
start_xvfb 150 199 1280x800x24 -10
# Abstract X sockets stay behind in the outer namespace; the path socket reaches every namespace.
[ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] || skip "no X socket in /tmp/.X11-unix for $DISPLAY"

in_ns() { local ns="$1"; shift; ip netns exec "$ns" "$@"; }

# The internet: the servers on its loopback, one link per home router.
ip netns add "$ns_inet"
in_ns "$ns_inet" ip link set lo up
in_ns "$ns_inet" ip addr add "$server/32" dev lo
in_ns "$ns_inet" sysctl -qw net.ipv4.ip_forward=1
# Like the real internet, packets to private addresses vanish: a send must not fail at once
# (coturn drops an allocation whose relayed send reports an error, and a blackhole route makes
# every such send fail). They go to a neighbour no one answers to, and the other end of the
# link throws the frames away.
in_ns "$ns_inet" ip link add void0 type veth peer name void1
in_ns "$ns_inet" ip link set void0 up
in_ns "$ns_inet" ip link set void1 up
in_ns "$ns_inet" ip addr add 192.0.2.1/30 dev void0
in_ns "$ns_inet" ip neigh add 192.0.2.2 lladdr 02:00:00:00:00:02 dev void0 nud permanent
in_ns "$ns_inet" ip route add default via 192.0.2.2
# Addresses no relay client may reach, each with an echo server behind it, on a link of their own.
in_ns "$ns_inet" ip link add inside0 type veth peer name inside1
in_ns "$ns_inet" ip link set inside0 up
in_ns "$ns_inet" ip link set inside1 up
in_ns "$ns_inet" ip addr add 169.254.169.254/32 dev inside0
in_ns "$ns_inet" ip addr add 100.100.100.100/32 dev inside0
in_ns "$ns_inet" ip -6 addr add fd00::1/128 dev inside0 nodad
in_ns "$ns_inet" ip -6 addr add fd64::1/128 dev lo nodad

secret="$(head -c 24 /dev/urandom | base64 | tr -d '/+=')"
in_ns "$ns_inet" bash "$root/scripts/relay.sh" start "$work/stun" --listen "$server" --port "$stun_port" --stun-only
# The relay's own address (relay to relay), the routers' and the public machines' addresses.
relay_options=(--secret "$secret" --ports 50000-50999 --listen6 fd64::1 --allow-peer "$server"
    --allow-peer 100.64.1.0-100.64.2.255 --allow-peer 100.64.11.0-100.64.12.255)
[ -n "$logs" ] && relay_options+=(--verbose)
in_ns "$ns_inet" bash "$root/scripts/relay.sh" start "$work/turn" --listen "$server" --port "$turn_port" \
    "${relay_options[@]}"
# The lobby on the internet's address (scripts/lobby.sh serves loopback only); one worker is
# plenty for two players.
start_lobby() {
    local port="$1"
    shift
    ip netns exec "$ns_inet" env "$@" LUMIVEX_LOBBY_DSN="sqlite:$work/lobby_$port.sqlite" \
        LUMIVEX_LOBBY_CONFIG="$work/none.ini" LUMIVEX_LOBBY_CREATE_LIMIT=0 LUMIVEX_LOBBY_REQUEST_LIMIT=0 \
        LUMIVEX_LOBBY_PEEK_LIMIT=0 LUMIVEX_LOBBY_JOIN_LIMIT=0 LUMIVEX_LOBBY_GAMES_PER_CLIENT=0 \
        php -d display_errors=0 -d log_errors=1 -S "$server:$port" -t "$root/lobby/public" \
        >"$work/lobby_$port.log" 2>&1 &
    pids+=($!)
}
# The secret reaches the lobby through its environment only.
start_lobby "$lobby_on" LUMIVEX_LOBBY_TURN_SERVER="$server:$turn_port" LUMIVEX_LOBBY_TURN_SECRET="$secret"
start_lobby "$lobby_off"
lobby_url() { echo "http://$server:$1/lumivex/lobby/api.php"; }
lobby_call() { in_ns "$ns_inet" curl -s --max-time 2 "$@" 2>/dev/null || true; }
for port in "$lobby_on" "$lobby_off"; do
    for _ in $(seq 100); do
        lobby_call -d action=list -d v=1 "$(lobby_url "$port")" | grep -q '^ok=1' && break
        sleep 0.1
    done
done

# The relay's deny checks, with the credentials the lobby hands a host. Started without the
# in_ns function, so that $! is the echo server itself and the cleanup stops it.
ip netns exec "$ns_inet" python3 -c '
import select, socket
socks = []
for family, address in ((socket.AF_INET, "169.254.169.254"), (socket.AF_INET, "100.100.100.100"),
                        (socket.AF_INET6, "fd00::1"), (socket.AF_INET, "'"$server"'")):
    s = socket.socket(family, socket.SOCK_DGRAM)
    s.bind((address, 7))
    socks.append(s)
while True:
    for s in select.select(socks, [], [])[0]:
        data, peer = s.recvfrom(2048)
        s.sendto(data, peer)
' &
pids+=($!)
created="$(lobby_call -d action=create -d v=1 -d mode=coop -d name=PROBE -d 'desc=a%3Dcandidate%3A1' "$(lobby_url "$lobby_on")")"
field() { sed -n "s/^$1=//p" <<<"$created" | python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.stdin.read().strip()))'; }
probe="$(in_ns "$ns_inet" python3 "$root/scripts/turn_probe.py" "$server:$turn_port" "$(field turnuser)" \
    "$(field turnpass)" --tcp "$server:7" 169.254.169.254:7 100.100.100.100:7 "[fd00::1]:7" 224.0.0.1:7 || true)"
echo "$probe" | sed 's/^/relay probe: /'
deny_failures=0
grep -qx "peer=$server:7 permission=granted reply=yes" <<<"$probe" || deny_failures=$((deny_failures + 1))
for peer in 169.254.169.254:7 100.100.100.100:7 "\[fd00::1\]:7" 224.0.0.1:7; do
    grep -qx "peer=$peer permission=refused:403 reply=no" <<<"$probe" || deny_failures=$((deny_failures + 1))
done
grep -q '^tcp-relay=refused' <<<"$probe" || deny_failures=$((deny_failures + 1))
lobby_call -d action=close -d "code=$(field code)" -d "token=$(field token)" "$(lobby_url "$lobby_on")" >/dev/null
if [ "$deny_failures" -ne 0 ]; then
    echo "nat_lab: FAIL relay deny checks: $deny_failures unexpected answer(s)" >&2
fi

# home <side 1|2> <kind>: the router and machine of one side, for one run.
home() {
    local side="$1" kind="$2" router machine lan_net
    if [ "$side" = 1 ]; then router="$ns_hr" machine="$ns_h"; else router="$ns_gr" machine="$ns_g"; fi
    lan_net="10.231.$side"
    [ "$kind" = public ] && lan_net="100.64.1$side"
    ip netns add "$router"
    ip netns add "$machine"
    ip link add wan netns "$router" type veth peer name "home$side" netns "$ns_inet"
    ip link add lan netns "$router" type veth peer name eth0 netns "$machine"
    in_ns "$ns_inet" ip addr add "100.64.$side.1/24" dev "home$side"
    in_ns "$ns_inet" ip link set "home$side" up
    # Only a public LAN is routed on the internet; private ones are reached through their NAT.
    [ "$kind" = public ] && in_ns "$ns_inet" ip route replace "$lan_net.0/24" via "100.64.$side.2"
    in_ns "$router" ip link set lo up
    in_ns "$router" ip addr add "100.64.$side.2/24" dev wan
    in_ns "$router" ip addr add "$lan_net.1/24" dev lan
    in_ns "$router" ip link set wan up
    in_ns "$router" ip link set lan up
    in_ns "$router" ip route add default via "100.64.$side.1"
    in_ns "$router" sysctl -qw net.ipv4.ip_forward=1
    in_ns "$machine" ip link set lo up
    in_ns "$machine" ip addr add "$lan_net.2/24" dev eth0
    in_ns "$machine" ip link set eth0 up
    in_ns "$machine" ip route add default via "$lan_net.1"

    local nat="" firewall=""
    case "$kind" in
    cone) nat="masquerade" ;;
    symmetric) nat="masquerade random,fully-random" ;;
    firewall)
        nat="masquerade"
        firewall="iifname \"lan\" oifname \"wan\" meta l4proto udp ip daddr != $server drop
        iifname \"lan\" oifname \"wan\" udp dport != $turn_port drop"
        ;;
    esac
    [ "$kind" = public ] && return
    # Unsolicited packets to the router itself are dropped before their conntrack entry is
    # confirmed, so they cannot take the port a later outgoing mapping wants.
    in_ns "$router" nft -f - <<EOF
table ip lvxnat {
    chain postrouting {
        type nat hook postrouting priority srcnat; policy accept;
        oifname "wan" $nat
    }
    chain input {
        type filter hook input priority filter; policy accept;
        iifname "wan" ct state != { established, related } drop
    }
    chain forward {
        type filter hook forward priority filter; policy accept;
        $firewall
        iifname "wan" ct state != { established, related } drop
    }
}
EOF
}

unhome() {
    # A deleted namespace is torn down later by the kernel, and its veth peers in the internet
    # namespace with it: delete those ends now so the next run can take their names at once.
    for side in 1 2; do in_ns "$ns_inet" ip link del "home$side" 2>/dev/null || true; done
    for ns in "$ns_h" "$ns_hr" "$ns_g" "$ns_gr"; do ip netns del "$ns" 2>/dev/null || true; done
    for side in 1 2; do
        in_ns "$ns_inet" ip route del "100.64.1$side.0/24" 2>/dev/null || true
        in_ns "$ns_inet" ip route del "10.231.$side.0/24" 2>/dev/null || true
    done
}

# The code of the open game hosted by <name>, from the lobby's list.
listed_code() {
    lobby_call -d action=list -d v=1 "$1" | sed -n 's/^room=//p' | sed 's/%2C/,/g' |
        grep "^[A-Z0-9]*,coop,$2," | head -n 1 | cut -d, -f1 || true
}

machine_ip() { if [ "$1" = public ]; then echo "100.64.1$2.2"; else echo "10.231.$2.2"; fi; }

failures="$deny_failures"
results=()
# run <host kind> <guest kind> <on|off>
run() {
    local hk="$1" gk="$2" relay="$3" tag="$1-$2-$3"
    unhome
    home 1 "$hk"
    home 2 "$gk"
    local url
    url="$(lobby_url "$([ "$relay" = on ] && echo "$lobby_on" || echo "$lobby_off")")"
    # The games' lobby polling and ICE timers assume a few frames a second at least: on a busy
    # machine they run ahead of the other programs, so that load cannot pass for a NAT failure.
    local common=(nice -n -10 env SDL_AUDIODRIVER=dummy DISPLAY="$DISPLAY" XDG_DATA_HOME="$work/data_$tag"
        LUMIVEX_STUN="$server:$stun_port" LUMIVEX_TURN=)
    [ -n "$logs" ] && common+=(LUMIVEX_ICE_DEBUG=1 G_MESSAGES_DEBUG=libnice)
    # Player names are upper case however they are given.
    local hname="H${hk:0:3}${gk:0:3}${relay}"
    hname="${hname^^}"
    ip netns exec "$ns_h" "${common[@]}" LUMIVEX_ICE_ADDRS="$(machine_ip "$hk" 1)" \
        "$game" --autotest --noshots --shots "host_$tag" --host coop --lobby "$url" --name "$hname" \
        --seconds 600 >"host_$tag.log" 2>&1 &
    local host_pid=$!
    pids+=("$host_pid")
    local code=""
    for _ in $(seq 300); do
        code="$(listed_code "$url" "$hname")"
        [ -n "$code" ] && break
        sleep 0.1
    done
    # The guest peeks at once: the host's relayed candidate reaches it with its join.
    local line="" path=none rtt=0 connected=no
    if [ -n "$code" ]; then
        ip netns exec "$ns_g" "${common[@]}" LUMIVEX_ICE_ADDRS="$(machine_ip "$gk" 2)" \
            "$game" --autotest --noshots --shots "guest_$tag" --join "$code" --lobby "$url" --name "G$tag" \
            --seconds 20 >"guest_$tag.log" 2>&1 &
        local guest_pid=$!
        pids+=("$guest_pid")
        timeout 400 tail --pid="$guest_pid" -f /dev/null || kill "$guest_pid" 2>/dev/null || true
        wait "$guest_pid" 2>/dev/null || true
        [ -f "guest_${tag}_stats.txt" ] && line="$(cat "guest_${tag}_stats.txt")"
    else
        echo "nat_lab: $tag: the hosted game never appeared in the lobby's list" >&2
    fi
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true

    if [[ "$line" =~ net=CONNECTED\ rtt=([0-9]+)ms ]]; then
        connected=yes
        rtt="${BASH_REMATCH[1]}"
        # Each side names its end of the pair; a relay at either end makes the path relayed.
        local seen
        seen="$(cat "host_$tag.log" "guest_$tag.log" 2>/dev/null | sed -n 's/.*NET: path //p' | sort -u)"
        if grep -qx relay <<<"$seen"; then path=relay
        elif grep -qx srflx <<<"$seen"; then path=srflx
        elif grep -qx host <<<"$seen"; then path=host
        fi
    fi
    local result="pair=$hk-$gk relay=$relay connected=$connected path=$path rtt=$rtt"
    echo "$result"
    results+=("$result")

    # Without a relay, a firewall or a symmetric NAT facing anything but a public address fails.
    local expect=yes
    if [ "$relay" = off ]; then
        case "$hk-$gk" in
        firewall-* | *-firewall | symmetric-symmetric | symmetric-cone | cone-symmetric) expect=no ;;
        esac
    fi
    if [ "$connected" != "$expect" ]; then
        echo "nat_lab: FAIL $tag: expected connected=$expect" >&2
        tail -n 5 "host_$tag.log" "guest_$tag.log" >&2 2>/dev/null || true
        failures=$((failures + 1))
    fi
    if [ "$relay" = on ] && [ "$expect" = yes ] && [ "$connected" = yes ]; then
        case "$hk-$gk" in
        firewall-* | *-firewall | symmetric-symmetric)
            if [ "$path" != relay ]; then
                echo "nat_lab: FAIL $tag: expected the relayed path" >&2
                failures=$((failures + 1))
            fi
            ;;
        esac
    fi
}

kinds=(public cone symmetric firewall)
if [ -n "$pair" ]; then
    [[ " ${kinds[*]} " == *" ${pair%-*} "* && " ${kinds[*]} " == *" ${pair#*-} "* ]] || {
        echo "nat_lab: --pair takes two of: ${kinds[*]}" >&2
        exit 2
    }
    for relay in "${relays[@]}"; do run "${pair%-*}" "${pair#*-}" "$relay"; done
elif [ "$short" -eq 1 ]; then
    run symmetric symmetric on
    run symmetric symmetric off
    run firewall cone on
    run cone cone off
else
    for relay in "${relays[@]}"; do
        for hk in "${kinds[@]}"; do
            for gk in "${kinds[@]}"; do run "$hk" "$gk" "$relay"; done
        done
    done
    echo
    printf '%-20s %-6s %-10s %-6s %s\n' pair relay connected path rtt
    for result in "${results[@]}"; do
        read -r p r c pa t <<<"$result"
        printf '%-20s %-6s %-10s %-6s %s\n' "${p#pair=}" "${r#relay=}" "${c#connected=}" "${pa#path=}" "${t#rtt=}"
    done
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "nat lab passed"
