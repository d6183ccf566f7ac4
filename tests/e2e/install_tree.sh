#!/usr/bin/env bash
# `cmake --install` of the build the program comes from, into a temporary prefix: every file
# where the desktop, software centres and man look for it, each passing its validator, and the
# installed program answering --version. Needs no root (tests/e2e/package.sh does the package).
# Usage: install_tree.sh <lumivex binary> <source dir>
set -euo pipefail
build="$(cd "$(dirname "$1")" && pwd)"
src="$2"
app_id=org.lumivex.Lumivex
for tool in desktop-file-validate appstreamcli man identify; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$work/usr" >/dev/null
share="$work/usr/share"
[ -x "$work/usr/bin/lumivex" ] || fail "no program in bin/"
desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop-file-validate"
icon="$(sed -n 's/^Icon=//p' "$share/applications/$app_id.desktop")"
for size in 16 22 24 32 48 64 128 256 512; do
    png="$share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] || fail "icon $png"
done
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli validate"; }
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man6/lumivex.6.gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the man page has warnings: $warnings"
man_text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$share/man/man6/lumivex.6.gz" 2>/dev/null)"
version="$("$work/usr/bin/lumivex" --version)" || fail "--version exited with an error"
number="$(cut -d' ' -f2 <<<"$version")"
grep -q "Lumivex $number" <<<"$man_text" || fail "the man page does not name version $number"
grep -q "<release version=\"$number\"" "$share/metainfo/$app_id.metainfo.xml" || fail "the metainfo has no release $number"
# Every option the program takes is in the man page.
for option in $(grep -o '"--[a-z]*"' "$src/app/options.cpp" | tr -d '"' | sort -u); do
    grep -q -- "$option" <<<"$man_text" || fail "the man page lacks $option"
done

if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "install tree: $version, validators clean"
