# Sourced: start_xvfb FIRST LAST [SCREEN] [NICENESS] starts a virtual display (SCREEN, by default
# 1920x1080x24) on the first free number in FIRST..LAST when there is no display, exports DISPLAY
# and sets xvfb_pid (the caller stops it on exit). Each script has its own range, so scripts
# started by one another never pick the same number. The display's path socket is waited for:
# it is the one that reaches into network namespaces.
start_xvfb() {
    [ -z "${DISPLAY:-}" ] || return 0
    local n
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        nice -n "${4:-0}" Xvfb ":$n" -screen 0 "${3:-1920x1080x24}" -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        break
    done
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
}

# For scripts that need no more than a scratch folder and a display: makes $work, starts the
# display as start_xvfb does (same arguments) and removes both on exit.
start_scratch_display() {
    work="$(mktemp -d)"
    xvfb_pid=""
    trap stop_scratch_display EXIT
    start_xvfb "$@"
}
stop_scratch_display() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
