# Sourced by the run and test scripts: a Wine session of the project's own, with a prefix of
# the architecture asked for inside the build tree, an X display (Xvfb on a display number of
# our own unless one is given) and a wineserver whose service processes are started detached,
# so that nothing holds a test runner's pipes open.
#   wine_session_start [--xvfb] [--desktop] [--window-manager]   then   wine_session_stop
#     --xvfb            a display of its own even when DISPLAY is set
#     --desktop         a prefix with Wine's own settings, as on a user's desktop, instead of
#                       the test settings (unmanaged windows that Wine frames itself)
#     --window-manager  openbox on the session's Xvfb display
# WINE_SESSION_ARCH is win32 (the default) or win64; WINE_SESSION_ROOT is the folder of the
# prefixes. Programs start with "$WINE_SESSION_LOADER" program.exe: for 64-bit programs that is
# Wine's 64-bit loader itself, since the `wine` command starts the 32-bit loader first.
# Both functions are safe to call more than once; stop is also run on exit.

wine_session_root=${WINE_SESSION_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wine}
export WINE_SESSION_ARCH=${WINE_SESSION_ARCH:-win32}
export WINEARCH=$WINE_SESSION_ARCH
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH
# Kept when the script is sourced again, so that a second start still stops the first display.
wine_session_xvfb_pid=${wine_session_xvfb_pid:-}
wine_session_wm_pid=${wine_session_wm_pid:-}

case "$WINE_SESSION_ARCH" in
win32) WINE_SESSION_LOADER=wine ;;
win64)
    WINE_SESSION_LOADER=$(dpkg -L wine64 2>/dev/null | grep -m 1 '/wine64$' || command -v wine64)
    ;;
*)
    echo "wine-session: unknown architecture $WINE_SESSION_ARCH" >&2
    return 1
    ;;
esac
export WINE_SESSION_LOADER

# Whether this session's Windows code runs under qemu-user: 32-bit code on a kernel that cannot
# execute i386, where the set-up registered the emulator.
wine_session_emulated() {
    [ "$WINE_SESSION_ARCH" = win32 ] && grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386
}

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

# The fonts of Debian's fonts-wine package, which Debian's Wine never finds by itself: without
# Marlett the caption buttons are drawn as letters, without Tahoma menus and dialogs fall back
# to other fonts.
wine_session_install_fonts() {
    local fonts=$WINEPREFIX/drive_c/windows/Fonts font
    mkdir -p "$fonts"
    for font in $(dpkg -L fonts-wine 2>/dev/null | grep -i '\.ttf$'); do
        [ -f "$fonts/$(basename "$font")" ] || cp "$font" "$fonts/"
    done
}

wine_session_start() {
    local xvfb=no desktop=no window_manager=no
    while [ $# -gt 0 ]; do
        case "$1" in
        --xvfb) xvfb=yes ;;
        --desktop) desktop=yes ;;
        --window-manager) window_manager=yes ;;
        esac
        shift
    done
    # A second start replaces the first session rather than leaving its display behind.
    [ -z "$wine_session_xvfb_pid" ] || wine_session_stop
    if [ $xvfb = yes ] || [ -z "${DISPLAY:-}" ]; then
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
        if [ $window_manager = yes ]; then
            openbox >/dev/null 2>&1 &
            wine_session_wm_pid=$!
        fi
    fi
    trap wine_session_stop EXIT

    export WINEPREFIX=$wine_session_root/$WINE_SESSION_ARCH
    [ $desktop = no ] || WINEPREFIX+=-desktop
    mkdir -p "$wine_session_root"
    # A wineserver left over from an interrupted run would keep another display.
    wineserver -k >/dev/null 2>&1 || true
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "wine-session: creating the $WINE_SESSION_ARCH Wine prefix $WINEPREFIX" \
            "(about a minute)"
        "$WINE_SESSION_LOADER" wineboot -i </dev/null >/dev/null 2>&1
        wineserver -w
    fi
    wine_session_install_fonts
    if [ $desktop = no ]; then
        local settings
        settings=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-settings.reg
        # The project's settings, applied again whenever they change.
        if ! cmp -s "$settings" "$WINEPREFIX/project-settings.reg"; then
            local windows_path
            windows_path=$("$WINE_SESSION_LOADER" winepath -w "$settings" 2>/dev/null)
            "$WINE_SESSION_LOADER" regedit /S "$windows_path" </dev/null >/dev/null 2>&1
            wineserver -w
            cp "$settings" "$WINEPREFIX/project-settings.reg"
        fi
    fi
    # A persistent wineserver with its services running before any test starts.
    wineserver -p </dev/null >/dev/null 2>&1
    "$WINE_SESSION_LOADER" wineboot </dev/null >/dev/null 2>&1
}

wine_session_stop() {
    [ -z "${WINEPREFIX:-}" ] || wineserver -k >/dev/null 2>&1 || true
    local pid
    for pid in $wine_session_wm_pid $wine_session_xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    wine_session_wm_pid=
    wine_session_xvfb_pid=
}
