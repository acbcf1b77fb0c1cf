# Sourced by the run and test scripts: a Wine session of the project's own, with a 32-bit
# prefix inside the build tree, an X display (Xvfb on a display number of our own unless one
# is given) and a wineserver whose service processes are started detached, so that nothing
# holds a test runner's pipes open.
#   wine_session_start [--xvfb]   then   wine_session_stop
# Both are safe to call more than once; stop is also run on exit.

wine_session_root=${WINE_SESSION_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wine}
export WINEPREFIX=$wine_session_root/prefix
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
wine_session_xvfb_pid=

wine_session_free_display() {
    local n
    for n in $(seq 91 199); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            echo "$n"
            return 0
        fi
    done
    return 1
}

wine_session_start() {
    # A second start replaces the first session rather than leaving its display behind.
    [ -z "$wine_session_xvfb_pid" ] || wine_session_stop
    if [ "${1:-}" = --xvfb ] || [ -z "${DISPLAY:-}" ]; then
        local display
        display=$(wine_session_free_display)
        Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        wine_session_xvfb_pid=$!
        export DISPLAY=":$display"
        local i
        for i in $(seq 1 100); do
            xdpyinfo >/dev/null 2>&1 && break
            sleep 0.1
        done
        xdpyinfo >/dev/null 2>&1 || { echo "wine-session: Xvfb did not start" >&2; return 1; }
    fi
    trap wine_session_stop EXIT

    mkdir -p "$wine_session_root"
    # A wineserver left over from an interrupted run would keep another display.
    wineserver -k >/dev/null 2>&1 || true
    local here settings
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    settings=$here/wine-settings.reg
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-session: creating the Wine prefix $WINEPREFIX (this takes a minute)"
        wineboot -i </dev/null >/dev/null 2>&1
        wineserver -w
    fi
    # The project's settings, applied again whenever they change.
    if ! cmp -s "$settings" "$WINEPREFIX/project-settings.reg"; then
        wine regedit /S "$(winepath -w "$settings" 2>/dev/null)" </dev/null >/dev/null 2>&1
        wineserver -w
        cp "$settings" "$WINEPREFIX/project-settings.reg"
    fi
    # A persistent wineserver with its services running before any test starts.
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
}

wine_session_stop() {
    wineserver -k >/dev/null 2>&1 || true
    if [ -n "$wine_session_xvfb_pid" ]; then
        kill "$wine_session_xvfb_pid" 2>/dev/null || true
        wait "$wine_session_xvfb_pid" 2>/dev/null || true
        wine_session_xvfb_pid=
    fi
}
