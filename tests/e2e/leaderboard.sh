#!/usr/bin/env bash
# The verified leaderboard end to end through a local lobby: a ticket, an automated run played
# on the ticket's seed until its match ends, the run submitted, a worker verifying it with
# lumivex-verify, the "scores" answer and the scores page in headless Chromium listing it; a
# forged submission (claimed score edited) and a replay sent on another ticket never appear.
# Usage: leaderboard.sh <lumivex binary> <source dir>
set -euo pipefail
game="$1"
root="$2"
verify="$(dirname "$game")/lumivex-verify"
[ -x "$verify" ] || { echo "lumivex-verify is not built"; exit 77; }
command -v php >/dev/null 2>&1 || { echo "php is not installed"; exit 77; }
command -v curl >/dev/null 2>&1 || { echo "curl is not installed"; exit 77; }
work="$(mktemp -d)"
lobby_pid=""
cleanup() {
    [ -n "$lobby_pid" ] && kill -TERM "$lobby_pid" 2>/dev/null && wait "$lobby_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export XDG_DATA_HOME="$work/data"
export LUMIVEX_LOBBY_CONFIG="$work/none.ini" LUMIVEX_LOBBY_DSN="sqlite:$work/lobby.sqlite"
export LUMIVEX_LOBBY_TICKET_SECRET="e2e-secret-0123456789abcdef0123456789" LUMIVEX_LOBBY_VERIFIER="$verify"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
url="http://127.0.0.1:$port/lumivex/lobby/api.php"
bash "$root/scripts/lobby.sh" --port "$port" >"$work/lobby.log" 2>&1 &
lobby_pid=$!
for _ in $(seq 100); do curl -s -o /dev/null "$url" && break; sleep 0.1; done
call() { curl -s --max-time 20 "$url" --data "$1"; }
value() { sed -nE "s/^$1=(.*)$/\1/p"; }
b64url() { base64 -w0 "$1" | tr '+/' '-_' | tr -d '='; }

ticket_reply="$(call 'action=ticket&v=1&mode=solo')"
ticket="$(value ticket <<<"$ticket_reply")"
seed="$(value seed <<<"$ticket_reply")"
[ -n "$ticket" ] && [ -n "$seed" ] || { echo "no ticket: $ticket_reply"; exit 1; }

# A high start stage, so the autopilot's match ends within the run. The autopilot plays on real
# frame time, so now and then it outlives a run (seen on a loaded machine): then it plays again.
for attempt in 1 2 3; do
    timeout 600 "$game" --autotest --noshots --shots "$work/run" --stage 100 --seconds 70 --seed "$seed" \
        --record "$work/run.lvxr" >"$work/run.log" 2>&1 || { fail "the automated run"; break; }
    "$verify" "$work/run.lvxr" >"$work/report" || { fail "the run does not verify: $(tr '\n' ' ' <"$work/report")"; break; }
    [ "$(value ended <"$work/report")" = 1 ] && break
    echo "attempt $attempt: the autopilot outlived the run; playing again"
done
score="$(value score <"$work/report")"
[ "$(value ended <"$work/report")" = 1 ] || fail "the run's match did not end: $(tr '\n' ' ' <"$work/report")"
echo "run: seed $seed score $score $(stat -c %s "$work/run.lvxr") bytes"

replay="$(b64url "$work/run.lvxr")"
submitted="$(call "action=submit&v=1&mode=solo&name=E2E&score=$score&ticket=$ticket&replay=$replay")"
id="$(value id <<<"$submitted")"
[ -n "$id" ] || fail "submit: $submitted"
# Forged: the same run claiming more, on a fresh ticket (whose seed it was not played on).
forged_reply="$(call 'action=ticket&v=1&mode=solo')"
forged="$(call "action=submit&v=1&mode=solo&name=FORGER&score=$((score + 5000))&ticket=$(value ticket <<<"$forged_reply")&replay=$replay")"
forged_id="$(value id <<<"$forged")"

start=$(date +%s.%N)
php "$root/lobby/bin/worker.php" --drain 2>"$work/worker.log" || fail "the worker"
echo "worker: $(tr '\n' ' ' <"$work/worker.log") ($(echo "$(date +%s.%N) - $start" | bc) s)"
[ "$(call "action=status&v=1&id=$id" | value state)" = verified ] || fail "the run was not verified: $(call "action=status&v=1&id=$id")"
[ "$(call "action=status&v=1&id=$forged_id" | value state)" = rejected ] || fail "the forged run was not rejected"
scores="$(call 'action=scores&v=1&mode=solo&period=week')"
[ "$(value name1 <<<"$scores")" = E2E ] && [ "$(value score1 <<<"$scores")" = "$score" ] || fail "scores: $scores"
grep -q FORGER <<<"$scores" && fail "the forged run is listed"

if command -v chromium >/dev/null 2>&1; then
    page="$(chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/chromium" --dump-dom \
        "http://127.0.0.1:$port/lumivex/scores/?mode=solo" 2>/dev/null)"
    grep -q ">E2E<" <<<"$page" || fail "the scores page does not show the run"
    grep -q FORGER <<<"$page" && fail "the scores page shows the forged run"
    if [ -n "${LUMIVEX_SCORES_SHOT:-}" ]; then
        chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/chromium" --window-size=1000,500 \
            --screenshot="$LUMIVEX_SCORES_SHOT" "http://127.0.0.1:$port/lumivex/scores/?mode=solo" >/dev/null 2>&1
    fi
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "leaderboard: all good"
