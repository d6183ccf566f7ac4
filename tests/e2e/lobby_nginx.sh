#!/usr/bin/env bash
# The lobby as deployed: real nginx and PHP-FPM running the site, locations and pool of
# lobby/deploy/ (their paths moved into a temporary folder, their ports to free loopback ports),
# as processes this script owns and stops on every exit. Checks the protocol over HTTPS with the
# certificate verified, the redirect from plain HTTP, that nothing outside lobby/public is
# served, the health endpoint (200, then 503 with the database gone), then plays the online
# automated matches through it (plain HTTP on loopback: the game would not trust a test
# certificate). Exits 77 when nginx, PHP-FPM, openssl or curl is missing.
# Usage: lobby_nginx.sh <lumivex binary> <source dir>
set -euo pipefail
game="$1"
src="$(cd "$2" && pwd)"
source "$src/scripts/xvfb.sh"

nginx="$(command -v nginx || ls /usr/sbin/nginx 2>/dev/null || true)"
fpm="$(ls /usr/sbin/php-fpm* 2>/dev/null | sort -V | tail -n 1 || true)"
for tool in openssl curl python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -n "$nginx" ] || { echo "SKIP: nginx is not installed"; exit 77; }
[ -n "$fpm" ] || { echo "SKIP: php-fpm is not installed"; exit 77; }

work="$(mktemp -d)"
nginx_pid=""
fpm_pid=""
xvfb_pid=""
online_pid=""
cleanup() {
    # The online runs first: their own exit stops the game instances they started.
    for pid in $online_pid $nginx_pid $fpm_pid $xvfb_pid; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in $online_pid $nginx_pid $fpm_pid $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

read -r plain_port http_port https_port < <(python3 -c '
import socket
socks = [socket.socket() for _ in range(3)]
for s in socks: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in socks])')
host=lobby.lumivex.example
mkdir -p "$work"/{nginx,tmp,log,db,etc,tls,acme}

# The deployment's files with this folder's paths and ports.
moved() {
    sed -e "s|/srv/lumivex|$src|g" \
        -e "s|/var/lib/lumivex-lobby|$work/db|g" \
        -e "s|/etc/lumivex|$work/etc|g" \
        -e "s|/var/log/lumivex|$work/log|g" \
        -e "s|/var/log/nginx/|$work/log/|g" \
        -e "s|/run/php/lumivex-lobby.sock|$work/php.sock|g" \
        -e "s|/etc/nginx/snippets/lumivex-lobby.conf|$work/nginx/lumivex-lobby.conf|g" \
        -e "s|/etc/letsencrypt/live/$host/fullchain.pem|$work/tls/cert.pem|g" \
        -e "s|/etc/letsencrypt/live/$host/privkey.pem|$work/tls/key.pem|g" \
        -e "s|/var/www/letsencrypt|$work/acme|g" \
        -e "s|listen 80;|listen 127.0.0.1:$http_port;|" \
        -e "s|listen 443 ssl http2;|listen 127.0.0.1:$https_port ssl http2;|" \
        -e '/listen \[::\]/d' \
        "$1"
}
moved "$src/lobby/deploy/nginx-site.conf" >"$work/nginx/site.conf"
moved "$src/lobby/deploy/nginx-lobby.conf" >"$work/nginx/lumivex-lobby.conf"
cp /etc/nginx/fastcgi.conf "$work/nginx/"
# Users are the machine's business: this FPM runs as whoever runs the test.
moved "$src/lobby/deploy/php-fpm-pool.conf" | sed -E '/^(user|group|listen\.owner|listen\.group) =/d' >"$work/pool.conf"
fpm_root=()
nginx_user=""
if [ "$(id -u)" -eq 0 ]; then
    fpm_root=(-R)
    nginx_user="user root;"
fi

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj "/CN=$host" \
    -addext "subjectAltName=DNS:$host" -keyout "$work/tls/key.pem" -out "$work/tls/cert.pem" 2>/dev/null
cat >"$work/etc/lobby.ini" <<INI
dsn = "sqlite:$work/db/lobby.sqlite"
; Every online run below joins from 127.0.0.1.
join_limit = 30
INI

cat >"$work/php-fpm.conf" <<CONF
[global]
pid = $work/php-fpm.pid
error_log = $work/log/php-fpm.log
daemonize = no
include = $work/pool.conf
CONF
cat >"$work/nginx/nginx.conf" <<CONF
$nginx_user
worker_processes 2;
pid $work/nginx.pid;
error_log $work/log/nginx.log warn;
events { worker_connections 256; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log $work/log/access.log;
    client_body_temp_path $work/tmp/body;
    fastcgi_temp_path $work/tmp/fastcgi;
    proxy_temp_path $work/tmp/proxy;
    scgi_temp_path $work/tmp/scgi;
    uwsgi_temp_path $work/tmp/uwsgi;
    server {
        listen 127.0.0.1:$plain_port;
        include $work/nginx/lumivex-lobby.conf;
    }
    include $work/nginx/site.conf;
}
CONF

# The service units and the log rotation parse (the worker and relay are not started here).
if command -v systemd-analyze >/dev/null 2>&1; then
    mkdir -p "$work/units/coturn.service.d"
    cp "$src/lobby/deploy/lumivex-verifier@.service" "$work/units/"
    units=("$work/units/lumivex-verifier@1.service")
    if [ -f /lib/systemd/system/coturn.service ]; then
        cp /lib/systemd/system/coturn.service "$work/units/"
        cp "$src/lobby/deploy/coturn-lumivex.conf" "$work/units/coturn.service.d/lumivex.conf"
        units+=("$work/units/coturn.service")
    fi
    complaints="$(SYSTEMD_UNIT_PATH="$work/units:" systemd-analyze verify --man=no "${units[@]}" 2>&1 |
        grep -F "$work/units" || true)"
    [ -z "$complaints" ] || fail "systemd finds fault with the units: $complaints"
fi
if command -v logrotate >/dev/null 2>&1; then
    moved "$src/lobby/deploy/logrotate.conf" | sed "s/lumivex-lobby adm/$(id -un) $(id -gn)/" >"$work/logrotate.conf"
    logrotate -d -s "$work/logrotate.state" "$work/logrotate.conf" >"$work/log/logrotate.out" 2>&1 ||
        { cat "$work/log/logrotate.out"; fail "logrotate rejects its configuration"; }
fi

"$fpm" -t -y "$work/php-fpm.conf" "${fpm_root[@]}" >"$work/log/fpm-test.log" 2>&1 ||
    { cat "$work/log/fpm-test.log"; fail "the PHP-FPM pool does not load"; exit 1; }
"$nginx" -t -q -p "$work/nginx/" -c "$work/nginx/nginx.conf" ||
    { fail "the nginx site does not load"; exit 1; }
"$fpm" -F -y "$work/php-fpm.conf" "${fpm_root[@]}" >>"$work/log/php-fpm.log" 2>&1 &
fpm_pid=$!
"$nginx" -p "$work/nginx/" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!

https="https://$host:$https_port"
tls=(--resolve "$host:$https_port:127.0.0.1" --resolve "$host:$http_port:127.0.0.1" --cacert "$work/tls/cert.pem")
for _ in $(seq 1 100); do
    [ -S "$work/php.sock" ] && curl -s -o /dev/null "${tls[@]}" "$https/" && break
    sleep 0.1
done

# api <field=value>...: one lobby request over HTTPS; the reply's lines on stdout.
api() {
    local args=()
    for field in "$@"; do args+=(--data-urlencode "$field"); done
    curl -s --max-time 10 "${tls[@]}" "${args[@]}" "$https/lumivex/lobby/api.php"
}
value() { sed -n "s/^$1=//p" | head -n 1; }
# status <curl args...>: the HTTP status of one request.
status() { curl -s -o /dev/null -w '%{http_code}' --max-time 10 "${tls[@]}" "$@"; }

# Plain HTTP only redirects to HTTPS.
redirect="$(curl -s -o /dev/null -w '%{http_code} %{redirect_url}' "${tls[@]}" "http://$host:$http_port/lumivex/lobby/api.php")"
[ "$redirect" = "301 https://$host/lumivex/lobby/api.php" ] || fail "plain HTTP answered '$redirect', not a redirect to HTTPS"

# Health: the database answers.
health="$(curl -s -w ' %{http_code}' "${tls[@]}" "$https/lumivex/lobby/health.php")"
[ "$health" = "ok=1
 200" ] || fail "health with a working database: '$health'"
[ "$(status -X POST "$https/lumivex/lobby/health.php")" = 405 ] || fail "health answered a POST"

# The protocol, one game from create to close.
desc=$'a=ice-ufrag:Ab\r\na=ice-pwd:secret\r\na=candidate:1 1 UDP 2122252543 127.0.0.1 50000 typ host\r\n'
created="$(api action=create v=1 mode=versus name=ACE "desc=$desc" public=1)"
code="$(value code <<<"$created")"
token="$(value token <<<"$created")"
[ -n "$code" ] && [ -n "$token" ] || fail "create: '$created'"
api action=list v=1 | grep -q "^room=$code%2Cversus%2CACE%2C" || fail "the new game is not listed"
peeked="$(api action=peek code="$code" v=1)"
[ "$(value mode <<<"$peeked")" = versus ] && [ "$(value name <<<"$peeked")" = ACE ] || fail "peek: '$peeked'"
encoded="$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$desc")"
[ "$(value desc <<<"$peeked")" = "$encoded" ] || fail "peek did not hand back the host's description byte for byte"
api action=join code="$code" v=1 name=NOVA "desc=$desc" | grep -qx 'ok=1' || fail "join refused"
polled="$(api action=poll code="$code" token="$token")"
[ "$(value state <<<"$polled")" = joined ] && [ "$(value guestname <<<"$polled")" = NOVA ] || fail "poll: '$polled'"
api action=close code="$code" token="$token" | grep -qx 'ok=1' || fail "close refused"
[ "$(api action=peek code="$code" v=1 | value error)" = notfound ] || fail "a closed game is still found"
[ "$(api action=create v=2 mode=coop name=A desc=d public=1 | value error)" = version ] || fail "another version was not refused"
[ "$(status "$https/lumivex/lobby/api.php")" = 405 ] || fail "GET of the endpoint is not refused"
big="$(head -c 20000 /dev/zero | tr '\0' 'x')"
[ "$(api action=list v=1 "pad=$big" | value error)" = toolarge ] || fail "an oversize body was not refused"
# A multipart body without a boundary would make PHP's own form parsing log a warning.
curl -s -o /dev/null "${tls[@]}" -H 'Content-Type: multipart/form-data' --data-binary 'action=list&v=1' \
    "$https/lumivex/lobby/api.php"

# Only lobby/public is served, never the service's code, settings or data.
for path in /lumivex/lobby/missing.php /src/service.php /lobby.ini /lumivex/lobby/../../src/config.php \
    /lumivex/lobby/api.php/x.php /.git/config; do
    code_seen="$(status --path-as-is "$https$path")"
    [[ "$code_seen" =~ ^40[34]$ ]] || fail "$path answered $code_seen"
done
shot_type="$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "${tls[@]}" "$https/lumivex/screenshots/solo.png")"
[ "$shot_type" = "200 image/png" ] || fail "the AppStream screenshot is not served: '$shot_type'"
headers="$(curl -s -D - -o /dev/null "${tls[@]}" -d action=list -d v=1 "$https/lumivex/lobby/api.php")"
grep -qi '^x-powered-by' <<<"$headers" && fail "PHP announces itself"
grep -qi '^server: nginx/' <<<"$headers" && fail "nginx announces its version"
grep -qi '^strict-transport-security' <<<"$headers" || fail "no HSTS header"
[ -s "$work/log/lobby-php.log" ] && { cat "$work/log/lobby-php.log"; fail "PHP logged for requests a client may send"; }
echo "protocol through nginx and PHP-FPM: checked"

# The online matches of the game through the same pool.
start_xvfb 161 190
# Co-op, the host and then the guest ending first; tests/e2e/online.sh plays versus through PHP's server.
LUMIVEX_E2E_MODES=coop LUMIVEX_E2E_LOBBY_URL="http://127.0.0.1:$plain_port/lumivex/lobby/api.php" \
    bash "$src/tests/e2e/online.sh" "$game" "$src" &
online_pid=$!
wait "$online_pid" || fail "the online matches through nginx and PHP-FPM"
online_pid=""

# Health: the database gone (a folder where its file was) is 503, and back is 200.
mv "$work/db" "$work/db.away"
mkdir -p "$work/db/lobby.sqlite"
gone="$(curl -s -w ' %{http_code}' "${tls[@]}" "$https/lumivex/lobby/health.php")"
[ "$gone" = "ok=0
error=database
 503" ] || fail "health without a database: '$gone'"
grep -q 'lobby health: ' "$work/log/lobby-php.log" || fail "the failed health check was not logged"
rm -rf "$work/db"
mv "$work/db.away" "$work/db"
[ "$(status "$https/lumivex/lobby/health.php")" = 200 ] || fail "health did not recover with the database"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    for log in "$work"/log/*.log; do echo "== $log"; tail -n 20 "$log"; done
    exit 1
fi
echo "lobby through nginx and PHP-FPM passed"
