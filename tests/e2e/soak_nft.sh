#!/usr/bin/env bash
# Short lossy soak across two network namespaces (exit 77 where they cannot be made).
# Under 10 % loss a match sometimes fails to connect within its 30 s; one retry tells that
# apart from a real fault.
set -uo pipefail
bash "$2/scripts/soak_netem.sh" --nft --seconds 30 --game "$1"
rc=$?
[ "$rc" = 0 ] || [ "$rc" = 77 ] && exit "$rc"
echo "soak: retrying once"
exec bash "$2/scripts/soak_netem.sh" --nft --seconds 30 --game "$1"
