#!/usr/bin/env bash
# The Debian package as a player gets it: installs it with apt-get, checks the menu entry, icons,
# metainfo and man page where the desktop and man look for them, runs an automated run of the
# installed program with a clean HOME, purges the package and checks that nothing of it is left.
# The package is $LUMIVEX_DEB when set (scripts/test.sh makes it from the release build), else
# this script builds one from the source dir in a temporary folder.
# Needs root and dpkg (exits 77 otherwise, and when a lumivex package is already installed: this
# test never touches one it did not install).
# Usage: package.sh <lumivex binary> <source dir>
set -euo pipefail
src="$(cd "$2" && pwd)"
source "$src/scripts/xvfb.sh"
app_id=org.lumivex.Lumivex

[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
for tool in dpkg dpkg-deb apt-get desktop-file-validate appstreamcli identify; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing"; exit 77; }
done
if dpkg-query -W -f='${Status}' lumivex 2>/dev/null | grep -q 'installed'; then
    echo "SKIP: a lumivex package is already installed on this machine"
    exit 77
fi

work="$(mktemp -d)"
installed=0
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    if [ "$installed" -eq 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 lumivex >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

deb="${LUMIVEX_DEB:-}"
if [ -z "$deb" ]; then
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVEX_TESTS=OFF -DLUMIVEX_BENCH=OFF \
        >/dev/null
    cmake --build "$work/build" >/dev/null
    (cd "$work/build" && cpack -G DEB >/dev/null)
    deb="$(ls "$work"/build/lumivex_*.deb)"
fi
[ -f "$deb" ] || { echo "FAIL: no package at $deb"; exit 1; }
echo "package: $(basename "$deb")"

# Dependencies come from the program's libraries (dpkg-shlibdeps), with the libraries it opens at
# run time (OpenGL, and libcurl, libnice and GLib for online play) named in CMakeLists.txt.
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for lib in libc6 libsdl2 libcurl libnice libpng libepoxy libglib2.0 libgl1; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
files="$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$')"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "$deb" \
    >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install"; exit 1; }
installed=1

# Where a desktop looks: the program on PATH, the entry in applications/, the icon in hicolor.
program="$(command -v lumivex || true)"
[ "$program" = /usr/bin/lumivex ] || fail "lumivex on PATH is '$program'"
entry=/usr/share/applications/$app_id.desktop
if [ -f "$entry" ]; then
    desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
    [ "$(sed -n 's/^Exec=//p' "$entry")" = lumivex ] || fail "the entry does not start lumivex"
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    for size in 16 22 24 32 48 64 128 256 512; do
        png="/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        [ -f "$png" ] || { fail "no $png"; continue; }
        [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is not ${size}x${size}"
    done
else
    fail "no $entry"
fi
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
[ -f "$metainfo" ] && appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" 2>/dev/null; fail "AppStream metainfo missing or invalid"; }
[ -f /usr/share/man/man6/lumivex.6.gz ] || fail "no man page"
version="$("$program" --version)" || fail "lumivex --version exited with an error"
[[ "$version" =~ ^Lumivex\ [0-9]+\.[0-9]+\.[0-9]+\ \(build\ [0-9a-z]+\)$ ]] || fail "--version printed '$version'"
number="$(cut -d' ' -f2 <<<"$version")"
grep -q "<release version=\"$number\"" "$metainfo" 2>/dev/null || fail "the metainfo has no release $number"

# An automated run of the installed program, as a new user: a clean HOME, no XDG folders set.
start_xvfb 191 220
mkdir -p "$work/home" "$work/run"
if (cd "$work/run" && env -i HOME="$work/home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy \
    LUMIVEX_STUN= LUMIVEX_ICE_ADDRS=127.0.0.1 timeout 120 lumivex --autotest --seconds 2 --noshots >"$work/run.log" 2>&1); then
    stats="$(cat "$work/run/autotest_stats.txt" 2>/dev/null || true)"
    echo "installed run: $stats"
    [[ "$stats" =~ ^frames=[0-9]+\ .*state=[012] ]] || fail "the installed program wrote no statistics"
else
    cat "$work/run.log"
    fail "the installed program's automated run failed"
fi

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 lumivex >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log"; fail "apt-get purge"; }
installed=0
dpkg-query -W -f='${Status}' lumivex 2>/dev/null | grep -q 'installed' && fail "still installed after purge"
left=0
while read -r file; do
    [ -e "$file" ] && { echo "left behind: $file"; left=1; }
done <<<"$files"
[ "$left" -eq 0 ] || fail "files of the package are left after purge"
for dir in /usr/share/doc/lumivex; do
    [ -e "$dir" ] && fail "$dir is left after purge"
done
command -v lumivex >/dev/null 2>&1 && fail "lumivex is still on PATH"

if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "package installs, runs and purges cleanly"
