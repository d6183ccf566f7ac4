#!/usr/bin/env bash
# The short NAT lab: two real games behind symmetric NATs connect only through the TURN relay,
# and a game behind a firewall that lets nothing but the relay's port out connects through it
# too (scripts/nat_lab.sh has the details and the full matrix).
# Skips (77) without root, namespaces, nftables, coturn, php or Xvfb.
# Usage: nat_lab.sh <lumivex binary> <source dir>
set -euo pipefail
exec bash "$2/scripts/nat_lab.sh" --short --game "$1"
