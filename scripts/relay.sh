#!/usr/bin/env bash
# A local TURN relay (coturn) for playing and testing, on loopback unless told otherwise, with
# the tree's configuration (lobby/deploy/turnserver.conf: UDP only, only public peers, quotas).
#
#   scripts/relay.sh [options]
#       Runs turnserver in the foreground until stopped. Without --secret or --user it makes a
#       throwaway shared secret and prints the lobby settings that go with it.
#   scripts/relay.sh start <dir> [options]
#       The same in the background: state, log and pid in <dir>; returns once it answers.
#   scripts/relay.sh stop <dir>
#       Stops the relay started in <dir> and removes <dir>.
#
# Options:
#   --listen IP        address to listen and relay on (default 127.0.0.1)
#   --listen6 IP       an IPv6 address to listen and relay on as well
#   --allow-peer A-B   let peers in this range through although the configuration denies them
#                      (repeatable; the loopback relay lets 127.0.0.1 through for its tests)
#   --port N           TURN/STUN port, UDP and TCP (default 3478)
#   --secret S         REST-API shared secret (coturn's use-auth-secret), as the lobby's turn_secret
#   --user NAME:PASS   a static user instead (the game's turn setting: NAME:PASS@IP:PORT)
#   --ports MIN-MAX    relayed port range (default 49152-65535)
#   --stun-only        answer STUN only, no relaying (a plain STUN server)
#   --verbose          log every session and relayed packet decision
#
# Exits 77 when coturn is not installed. Never touches the system's own coturn service.
set -euo pipefail

usage() {
    echo "usage: $0 [start <dir> | stop <dir>] [--listen IP] [--port N] [--secret S] [--user NAME:PASS]" \
        "[--ports MIN-MAX] [--stun-only]" >&2
    exit 2
}

mode=foreground
dir=""
case "${1:-}" in
start | stop)
    mode="$1"
    dir="${2:-}"
    [ -n "$dir" ] || usage
    shift 2
    ;;
esac

if [ "$mode" = stop ]; then
    if [ -f "$dir/turnserver.pid" ]; then
        pid="$(cat "$dir/turnserver.pid")"
        if [[ "$pid" =~ ^[0-9]+$ ]] && kill "$pid" 2>/dev/null; then
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -rf "$dir"
    exit 0
fi

listen=127.0.0.1
listen6=""
allow=()
port=3478
secret=""
user=""
ports=49152-65535
stun_only=0
verbose=()
while [ $# -gt 0 ]; do
    case "$1" in
    --listen) listen="$2"; shift 2 ;;
    --listen6) listen6="$2"; shift 2 ;;
    --allow-peer) allow+=(--allowed-peer-ip="$2"); shift 2 ;;
    --port) port="$2"; shift 2 ;;
    --secret) secret="$2"; shift 2 ;;
    --user) user="$2"; shift 2 ;;
    --ports) ports="$2"; shift 2 ;;
    --stun-only) stun_only=1; shift ;;
    --verbose) verbose=(--Verbose); shift ;;
    *) usage ;;
    esac
done
[[ "$port" =~ ^[0-9]+$ ]] || usage
[[ "$ports" =~ ^[0-9]+-[0-9]+$ ]] || usage
command -v turnserver >/dev/null 2>&1 || { echo "relay: coturn is not installed (scripts/setup.sh)" >&2; exit 77; }

[ -n "$dir" ] || dir="$(mktemp -d)"
mkdir -p "$dir"
chmod 700 "$dir"

args=(--listening-ip="$listen" --listening-port="$port" --relay-ip="$listen"
    --min-port="${ports%-*}" --max-port="${ports#*-}"
    --pidfile="$dir/turnserver.pid" --userdb="$dir/turndb"
    --log-file="$dir/turnserver.log" --no-stdout-log "${allow[@]}")
[ -n "$listen6" ] && args+=(--listening-ip="$listen6" --relay-ip="$listen6")
case "$listen" in 127.*) args+=(--allow-loopback-peers --allowed-peer-ip=127.0.0.1) ;; esac
# The tree's configuration, with this run's credentials; the secret goes through this file, not
# the command line other users can read.
umask 077
conf="$dir/turnserver.conf"
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "$stun_only" -eq 1 ]; then
    grep -v '^use-auth-secret' "$root/lobby/deploy/turnserver.conf" >"$conf"
    args+=(--stun-only)
elif [ -n "$user" ]; then
    grep -v '^use-auth-secret' "$root/lobby/deploy/turnserver.conf" >"$conf"
    args+=(--lt-cred-mech --user="$user")
else
    if [ -z "$secret" ]; then
        secret="$(head -c 24 /dev/urandom | base64 | tr -d '/+=')"
        echo "relay: throwaway secret for this run; start the lobby with" >&2
        echo "  LUMIVEX_LOBBY_TURN_SERVER=$listen:$port LUMIVEX_LOBBY_TURN_SECRET=$secret" >&2
    fi
    { cat "$root/lobby/deploy/turnserver.conf"; printf 'static-auth-secret=%s\n' "$secret"; } >"$conf"
fi
args=(-c "$conf" "${args[@]}" "${verbose[@]}")

if [ "$mode" = foreground ]; then
    echo "relay: turn:$listen:$port" >&2
    exec turnserver "${args[@]}"
fi

turnserver "${args[@]}" -o >"$dir/start.log" 2>&1
for _ in $(seq 100); do
    if [ -s "$dir/turnserver.pid" ] && grep -qs 'Total General servers\|IPv4. UDP listener opened on' "$dir"/turnserver*.log; then
        exit 0
    fi
    sleep 0.05
done
echo "relay: turnserver did not start" >&2
cat "$dir/start.log" "$dir"/turnserver*.log >&2 2>/dev/null || true
exit 1
