#!/usr/bin/env bash
# Installs the Debian 12 packages Lumivex needs to build, test and run; skips what is present.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  libsdl2-dev libepoxy-dev libpng-dev zlib1g-dev libnice-dev libglib2.0-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  php-cli php-sqlite3 php-pgsql php-fpm nginx postgresql coturn nftables iproute2
  desktop-file-utils appstream logrotate dpkg-dev file man-db openssl curl
  xvfb xauth libgl1-mesa-dri mesa-utils
  clang libclang-rt-14-dev sox imagemagick valgrind
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Packages like coturn, postgresql, nginx and php-fpm start a system service on install; our
  # scripts start their own instances with their own settings, so keep the package's service
  # from starting now, and (below) from starting at the next boot.
  policy=/usr/sbin/policy-rc.d
  made_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    made_policy=1
  fi
  trap 'if [ "$made_policy" -eq 1 ]; then $sudo rm -f "$policy"; fi' EXIT
  enabled_units() {
    command -v systemctl >/dev/null 2>&1 || return 0
    systemctl list-unit-files --state=enabled --no-legend --type=service 2>/dev/null | awk '{print $1}' | sort
  }
  before="$(enabled_units)"
  $sudo apt-get update -qq -o DPkg::Lock::Timeout=600
  $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" >/dev/null
  # Only what this install enabled; services the machine had enabled before stay as they were.
  for unit in $(comm -13 <(echo "$before") <(enabled_units)); do
    $sudo systemctl disable --quiet "$unit" 2>/dev/null || true
  done
fi
