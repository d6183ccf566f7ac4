#!/usr/bin/env bash
# The short lossy soak: a co-op and a versus match of the real program across two network
# namespaces, with nftables dropping 10 % of the datagrams each way and one 2 s outage per
# match; both views and the event streams are compared (scripts/soak_netem.sh has the details).
# Skips (77) where namespaces or nftables are not available.
# Usage: soak_nft.sh <lumivex binary> <source dir>
set -euo pipefail
exec bash "$2/scripts/soak_netem.sh" --nft --seconds 30 --game "$1"
