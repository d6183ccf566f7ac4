#!/usr/bin/env bash
# A local Lumivex lobby for playing and testing.
#
#   scripts/lobby.sh [--port N] [--listen ADDRESS] [--dsn DSN] [--workers N]
#       Serves the lobby with PHP's built-in server at http://ADDRESS:N/lumivex/lobby/api.php
#       (default 127.0.0.1, this machine only; 0.0.0.0 or :: serves a LAN too; default port 8787;
#       SQLite in lobby/data/ unless --dsn says otherwise). Runs until stopped: stopping this
#       script (Ctrl+C, or SIGTERM to its process id) stops PHP's worker processes with it.
#   scripts/lobby.sh postgres start <dir> <port>
#       Creates and starts a throwaway PostgreSQL cluster in <dir> on 127.0.0.1:<port> and prints
#       its DSN. Exits 77 when PostgreSQL or PHP's pdo_pgsql is not installed.
#   scripts/lobby.sh postgres createdb <dir> <port> <name>
#   scripts/lobby.sh postgres restart <dir>
#       Restarts the cluster as a database server restart would (every connection is dropped).
#   scripts/lobby.sh postgres stop <dir>
#
# Other settings come from the environment (LUMIVEX_LOBBY_IDLE_SECONDS, ...; see lobby/lobby.ini.example).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

pg_bin() {
    local tool="$1"
    if command -v "$tool" >/dev/null 2>&1; then command -v "$tool"; return; fi
    local found
    found="$(ls -d /usr/lib/postgresql/*/bin/"$tool" 2>/dev/null | sort -V | tail -n 1 || true)"
    [ -n "$found" ] && echo "$found"
}

# initdb and postgres refuse to run as root; the cluster then belongs to the postgres user.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        local owner=postgres
        id "$owner" >/dev/null 2>&1 || owner=nobody
        runuser -u "$owner" -- "$@"
    else
        "$@"
    fi
}

postgres_cmd() {
    local what="${1:-}" dir="${2:-}"
    [ -n "$what" ] && [ -n "$dir" ] || { echo "usage: $0 postgres start|createdb|stop <dir> ..." >&2; exit 2; }
    case "$what" in
    start)
        local port="${3:?port}"
        local initdb pg_ctl
        initdb="$(pg_bin initdb || true)"
        pg_ctl="$(pg_bin pg_ctl || true)"
        local modules
        modules="$(php -m 2>/dev/null || true)"
        if [ -z "$initdb" ] || [ -z "$pg_ctl" ] || ! grep -qx pdo_pgsql <<<"$modules"; then
            echo "lobby: PostgreSQL or pdo_pgsql not installed" >&2
            exit 77
        fi
        mkdir -p "$dir"
        [ "$(id -u)" -eq 0 ] && chown "$(id -u postgres >/dev/null 2>&1 && echo postgres || echo nobody)" "$dir"
        as_owner "$initdb" -D "$dir/data" -U lobby --auth=trust --encoding=UTF8 --no-instructions >"$dir/initdb.log" 2>&1
        as_owner "$pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
            -o "-h 127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=100" start >/dev/null
        echo "pgsql:host=127.0.0.1;port=$port;dbname=postgres;user=lobby"
        ;;
    createdb)
        local port="${3:?port}" name="${4:?name}"
        [[ "$name" =~ ^[a-z][a-z0-9_]*$ ]] || { echo "lobby: bad database name" >&2; exit 2; }
        psql "host=127.0.0.1 port=$port user=lobby dbname=postgres" -q -v ON_ERROR_STOP=1 \
            -c "CREATE DATABASE $name" >/dev/null
        echo "pgsql:host=127.0.0.1;port=$port;dbname=$name;user=lobby"
        ;;
    restart)
        as_owner "$(pg_bin pg_ctl)" -D "$dir/data" -l "$dir/server.log" -m fast -w -t 30 restart >/dev/null
        ;;
    stop)
        local pg_ctl
        pg_ctl="$(pg_bin pg_ctl)"
        as_owner "$pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
        rm -rf "$dir"
        ;;
    *)
        echo "usage: $0 postgres start|createdb|restart|stop <dir> ..." >&2
        exit 2
        ;;
    esac
}

if [ "${1:-}" = postgres ]; then
    shift
    postgres_cmd "$@"
    exit
fi

port=8787
listen=127.0.0.1
workers=4
usage="usage: $0 [--port N] [--listen ADDRESS] [--dsn DSN] [--workers N]"
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
    case "$1" in
    --port) port="$2"; shift 2 ;;
    --listen) listen="$2"; shift 2 ;;
    --dsn) export LUMIVEX_LOBBY_DSN="$2"; shift 2 ;;
    --workers) workers="$2"; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
    esac
done
command -v php >/dev/null 2>&1 || { echo "lobby: php is not installed (apt-get install php-cli php-sqlite3)" >&2; exit 77; }
# IPv6 addresses are bracketed in URLs and in PHP's listen argument.
[[ "$listen" == *:* && "$listen" != \[* ]] && listen="[$listen]"
echo "lobby: http://$listen:$port/lumivex/lobby/api.php" >&2
# Workers let a slow request (or two guests racing to join) run side by side.
export PHP_CLI_SERVER_WORKERS="$workers"
# The service reads the request body itself: PHP's own form parsing would log warnings about
# bodies any client can send (no multipart boundary, too many or too deeply nested fields,
# oversize bodies), and nothing but the body is parsed at all.
# PHP's workers are its children; in their own process group they can be stopped together.
set -m
php -d display_errors=0 -d log_errors=1 -d enable_post_data_reading=0 -d variables_order=S \
    -S "$listen:$port" -t "$root/lobby/public" &
server=$!
trap 'kill -TERM -- "-$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; exit 0' INT TERM
trap 'kill -TERM -- "-$server" 2>/dev/null || true' EXIT
wait "$server"
