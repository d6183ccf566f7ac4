#!/usr/bin/env bash
# Short lossy soak across two network namespaces (exit 77 where they cannot be made).
set -uo pipefail
exec bash "$2/scripts/soak_netem.sh" --nft --seconds 30 --game "$1"
