#!/usr/bin/env bash
# The program without its online libraries: libcurl and libnice are opened on first online use,
# so with neither loadable (broken files first on the library path) an automated run still plays
# offline, hosting and joining end on the message page with a warning naming the library, and
# every run exits 0.
# Usage: online_libraries.sh <lumivex binary> <source dir>
set -euo pipefail
game="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$(cd "$2" && pwd)"
source "$src/scripts/xvfb.sh"
trap 'exit 130' INT
trap 'exit 143' TERM
start_scratch_display 221 240
cd "$work"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" XDG_DATA_HOME="$work/data" LUMIVEX_STUN= LUMIVEX_ICE_ADDRS=127.0.0.1
mkdir libs
for name in libcurl.so.4 libcurl-gnutls.so.4 libnice.so.10; do echo "not a library" >"libs/$name"; done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run <prefix> <library named in the warning, or empty> <args...>
run() {
    local prefix="$1" library="$2"; shift 2
    if ! LD_LIBRARY_PATH="$work/libs" timeout 120 "$game" --autotest --noshots --seconds 1.5 --shots "$prefix" "$@" \
        >"$prefix.log" 2>&1; then
        fail "$prefix ($*) did not exit 0"; cat "$prefix.log"; return
    fi
    [ -f "${prefix}_stats.txt" ] || fail "$prefix wrote no statistics"
    if [ -n "$library" ]; then
        grep -q "NET: online play needs $library, which cannot be loaded" "$prefix.log" ||
            { fail "$prefix: no warning naming $library"; cat "$prefix.log"; }
    elif grep -q "NET: online play needs" "$prefix.log"; then
        fail "$prefix: an offline run opened an online library"
    fi
}

run solo "" --coop
run host libnice --host coop
run join libcurl --join K7QX2
run list libcurl --join list
grep -q "state=1" solo_stats.txt || fail "the offline run did not play: $(cat solo_stats.txt)"

[ "$failures" -eq 0 ] && echo "online libraries: all passed"
exit $((failures > 0))
