#!/usr/bin/env bash
# The short NAT lab: symmetric NATs and a firewall behind namespace routers, connecting through
# the lobby's TURN relay, and failing without it. Skips (77) without root, namespaces or nftables.
# Usage: nat_lab.sh <lumivex binary> <source dir>
set -euo pipefail
exec bash "$2/scripts/nat_lab.sh" --short --game "$1"
