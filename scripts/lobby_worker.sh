#!/usr/bin/env bash
# Runs one leaderboard verifier worker against the lobby's database until stopped.
#
#   scripts/lobby_worker.sh [--once | --drain] [--idle SECONDS]
#
# Settings come from lobby/lobby.ini or LUMIVEX_LOBBY_* variables, as the lobby's do: the same
# dsn and ticket_secret, and "verifier", the path of the lumivex-verify program (default
# lobby/bin/lumivex-verify). Start several for several cores; on several machines, point them
# all at one PostgreSQL database.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
command -v php >/dev/null 2>&1 || { echo "worker: php is not installed (apt-get install php-cli php-sqlite3)" >&2; exit 77; }
exec php -d display_errors=stderr -d log_errors=0 "$root/lobby/bin/worker.php" "$@"
