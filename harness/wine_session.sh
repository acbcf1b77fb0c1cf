# shellcheck shell=bash
# Sourced by the run, test, screenshot and benchmark scripts and by harness/with_wine.sh: a Wine
# session of the project's own, with a prefix of the architecture asked for inside the build
# tree, an X display (Xvfb on a display number of its own unless one is given), a wineserver
# whose service processes are started detached, so that nothing holds a test runner's pipes
# open, and the desktop's explorer.exe kept for the session's whole life.
#   wine_session_start [--xvfb] [--desktop] [--window-manager] [--fresh] [--xvfb-args ARGS]
#   wine_session_begin ...  the same, and a whole new session once when that one does not start
#   wine_session_stop
#     --xvfb            a display of its own even when DISPLAY is set
#     --desktop         a prefix with Wine's own settings, as on a user's desktop, instead of
#                       the test settings (unmanaged windows that Wine frames itself)
#     --window-manager  openbox on the session's Xvfb display
#     --fresh           a prefix of the session's own over the never-used one, whose writes
#                       live in memory and vanish with the session, so that sessions can run
#                       side by side; only in a mount namespace of the project's own (each
#                       session of harness/with_wine.sh, a run of scripts/test.sh)
#     --xvfb-args ARGS  the screen and options of the Xvfb display (default: a 24-bit screen)
#   wine_session_display [--window-manager] XVFB-ARG...
#                          an Xvfb display of the session's own, as DISPLAY, and openbox managing
#                          it when asked, with no prefix or wineserver: what start does for its
#                          display, for a caller that only needs the display; stop ends them
#   wine_session_prepare   boots the architecture's prefixes now, so that sessions started
#                          later only mount or copy them
#   wine_session_emulated  whether the session's Windows code runs under qemu-user: 32-bit code
#                          where i386_emulated (harness/namespaces.sh) says so
#   wine_session_pids      prints the pids of the processes that run with the session's prefix
#   wine_session_copy FROM TO
#                          a prefix of its own at TO from the booted prefix FROM
#   wine_session_overlay TEMPLATE
#                          start's --fresh prefix over TEMPLATE, as WINEPREFIX
# The globals each reads and sets: start, begin and display set DISPLAY and the session's state
# below; start and begin set WINEPREFIX too, and stop clears the state; prepare and start read
# WINE_SESSION_ARCH and WINE_SESSION_ROOT (taken when this file is sourced); overlay reads
# WINE_SESSION_NAMESPACE and sets wine_session_layers and WINEPREFIX; pids reads WINEPREFIX;
# emulated reads WINE_SESSION_ARCH and I386_EMULATED; copy none. A function whose name begins
# with _wine_session_ is this file's own, called from nowhere else.
# Start and begin return 0 once the session is up, 2 on an option they do not take (the refusal
# and usage line of harness/command_line.sh's command_unknown_word, the caller's shell left
# running), and 1 with a message when a step failed, however they are called: each step is checked
# (errexit or not), and every wait has a limit (wait_until, harness/wait.sh). A start registers
# wine_session_stop with harness/cleanup.sh, so that it runs when the shell exits beside the
# caller's own cleanups, and keeps an EXIT trap the caller set before. Starting again replaces
# the session; stop is safe to call more than once, and fails, saying so, only when the server
# does not end or the prefix stays busy.
# Each prefix is booted once per architecture ("base": Wine's own settings, never used itself;
# "settings": the same with the project's test settings, made as a copy of base), under a
# lock. A --fresh session's prefix is an overlay over one of those two, its writes in a tmpfs;
# any other session's (scripts/run.sh, the screenshots, the benchmarks) is a copy kept in the
# build tree, the big DLL files as hard links (Wine never writes them once a prefix is booted),
# everything else as files of its own.
# WINE_SESSION_ARCH is win32 (the default) or win64; WINE_SESSION_ROOT is the folder of the
# prefixes. Programs start with "$WINE_SESSION_LOADER" program.exe: for 64-bit programs that is
# Wine's 64-bit loader itself, since the `wine` command starts the 32-bit loader first, through
# harness/wine64_loader.sh.
#
# The session's state, all of it here. This shell's own, set by start and cleared by stop, kept
# when the script is sourced again, so that a second start still stops the first session; a
# caller may read them (bench/bench.sh counts the Xvfb's CPU), never set them:
#   wine_session_xvfb_pid   the Xvfb that the session started, or empty
#   wine_session_wm_pid     the openbox that it started, or empty
#   wine_session_hold_fd    the write end of the pipe that the desktop's holder waits on
#   wine_session_layers     the folder of a --fresh prefix's overlay and its layers, or empty
#   wine_session_explorers  _wine_session_find_explorers's result: the prefix's explorer.exe pids
# Exported for the session's programs: WINE_SESSION_ARCH, WINE_SESSION_LOADER,
# WINE_SESSION_SYSTEM32, WINEARCH, WINEDEBUG (-all unless set), WINEDLLOVERRIDES and, once
# started, DISPLAY and WINEPREFIX; WINEPATH is unset.

# This file's folder as an absolute path, without a fork: it is sourced at every start of an
# entry, a session and a command.
case ${BASH_SOURCE[0]} in
/*) wine_session_dir=${BASH_SOURCE[0]%/*} ;;
*/*) wine_session_dir=$PWD/${BASH_SOURCE[0]%/*} ;;
*) wine_session_dir=$PWD ;;
esac
# cleanup.sh brings wait.sh, this file's waits: each source line is analysed anew by shellcheck
# -x in every script that sources this, so none is said twice.
# shellcheck source=harness/cleanup.sh
source "$wine_session_dir/cleanup.sh"
# shellcheck source=harness/namespaces.sh
source "$wine_session_dir/namespaces.sh"
# shellcheck source=harness/command_line.sh
source "$wine_session_dir/command_line.sh"
wine_session_root=${WINE_SESSION_ROOT:-${wine_session_dir%/*}/build/wine}
wine_session_xvfb_pid=${wine_session_xvfb_pid:-}
wine_session_wm_pid=${wine_session_wm_pid:-}
wine_session_hold_fd=${wine_session_hold_fd:-}
wine_session_layers=${wine_session_layers:-}
wine_session_explorers=()
export WINE_SESSION_ARCH=${WINE_SESSION_ARCH:-win32}
export WINEARCH=$WINE_SESSION_ARCH
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer, and no winemenubuilder, which every desktop's explorer starts to
# put the prefix's programs into the host's menus: a Wine process more in every session (one of
# the costliest under qemu-user) that writes outside the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset WINEPATH

case "$WINE_SESSION_ARCH" in
win32) WINE_SESSION_LOADER=wine ;;
win64)
    WINE_SESSION_LOADER=$wine_session_dir/wine64_loader.sh
    # The loader and setarch's answer, asked once for every Wine process of this shell and its
    # children, not by each. Without a loader they stay unset, and each start says so.
    if [ -z "${WINE64_LOADER:-}" ] &&
        _wine_session_loader=$("$WINE_SESSION_LOADER" --which 2>/dev/null); then
        read -r WINE64_LOADER WINE64_LOADER_SETARCH <<<"$_wine_session_loader"
        export WINE64_LOADER WINE64_LOADER_SETARCH
    fi
    ;;
*)
    echo "wine_session: unknown architecture $WINE_SESSION_ARCH" >&2
    return 1
    ;;
esac
export WINE_SESSION_LOADER
# The folder of Wine's own programs, for starting them by their Windows path
# ("$WINE_SESSION_SYSTEM32\\start.exe"): the loader then runs the program itself, where a bare
# name (`wine start`) is first handed to a start.exe of its own, one more Wine process for every
# start, which costs about 0.7 s of CPU under qemu-user.
export WINE_SESSION_SYSTEM32='C:\windows\system32'

wine_session_emulated() {
    [ "$WINE_SESSION_ARCH" = win32 ] && i386_emulated
}

# _wine_session_xvfb ARGS...: an Xvfb display; sets DISPLAY. Xvfb picks the number itself and
# writes it once it accepts connections, so sessions started side by side never race for one.
_wine_session_xvfb() {
    local ready
    scratch ready file "${TMPDIR:-/tmp}/wine_session-display.XXXXXX" || return 1
    # -noreset: else the server starts over whenever its last client leaves, as a test's
    # connection to it does between two steps, and compiles its keymap anew each time
    # (an xkbcomp, by a shell): some 190 times, 380 processes, in a test run.
    # -nolisten unix -nolock: its clients reach it by its abstract socket alone, which the
    # kernel takes back however the server ends, and no socket or lock file is left in /tmp by
    # a session that is killed; displays side by side still get numbers of their own, since
    # no two servers can bind one abstract name.
    Xvfb -displayfd 3 "$@" -nolisten tcp -nolisten unix -nolock -noreset 3>"$ready" \
        >/dev/null 2>&1 &
    wine_session_xvfb_pid=$!
    # Ready or ended: an Xvfb that cannot have its screen ends at once.
    wait_until 20 "Xvfb's display number" _wine_session_xvfb_settled "$ready" || true
    if [ ! -s "$ready" ]; then
        rm -f "$ready"
        echo "wine_session: Xvfb did not start ($*)" >&2
        return 1
    fi
    local number=
    # Xvfb ends the number with a newline; read fails without one, but takes the number.
    read -r number <"$ready" || true
    export DISPLAY=:$number
    rm -f "$ready"
}

# _wine_session_xvfb_settled READY: whether Xvfb has written its display number to READY, or
# has ended.
_wine_session_xvfb_settled() {
    [ -s "$1" ] && return 0
    if ! kill -0 "$wine_session_xvfb_pid" 2>/dev/null; then
        echo "Xvfb (pid $wine_session_xvfb_pid) ended"
        return 0
    fi
    echo "Xvfb (pid $wine_session_xvfb_pid) runs and has not written its display number"
    return 1
}

wine_session_display() {
    local window_manager=no
    if [ "${1:-}" = --window-manager ]; then
        window_manager=yes
        shift
    fi
    _wine_session_xvfb "$@" || return 1
    [ $window_manager = no ] || _wine_session_window_manager
}

# _wine_session_window_manager: openbox on the session's display, once it manages the display.
# An openbox that cannot open a display that has only just come up, on a loaded machine, ends:
# it is started again, within the wait's limit (docs/testing.md, "Wine sessions").
_wine_session_window_manager() {
    local log
    scratch log file "${TMPDIR:-/tmp}/wine_session-openbox.XXXXXX" || return 1
    wait_until 60 "openbox managing the display $DISPLAY" _wine_session_managed "$log" ||
        { rm -f "$log"; return 1; }
    rm -f "$log"
}

# _wine_session_managed LOG: whether the session's openbox manages its display; starts one, with
# its output in LOG, when none runs.
_wine_session_managed() {
    if [ -z "$wine_session_wm_pid" ] || ! kill -0 "$wine_session_wm_pid" 2>/dev/null; then
        [ -z "$wine_session_wm_pid" ] || echo "openbox ended; it wrote: $(cat "$1")"
        openbox >"$1" 2>&1 &
        wine_session_wm_pid=$!
        return 1
    fi
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    echo "openbox (pid $wine_session_wm_pid) runs and does not manage the display yet"
    return 1
}

# The fonts of Debian's fonts-wine package, which Debian's Wine never finds by itself: without
# Marlett the caption buttons are drawn as letters, without Tahoma menus and dialogs fall back
# to other fonts.
_wine_session_install_fonts() {
    local fonts=$1/drive_c/windows/Fonts font
    mkdir -p "$fonts" || return 1
    for font in $(dpkg -L fonts-wine 2>/dev/null | grep -i '\.ttf$'); do
        [ -f "$fonts/${font##*/}" ] || cp "$font" "$fonts/" || return 1
    done
}

# The processes that run with the session's prefix, its wineserver included. Some environments
# cannot be read (init's; those of processes that have just ended), and grep then ends with
# status 2 whatever it found, which under pipefail would fail the caller's pipeline.
wine_session_pids() {
    { grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null || true; } |
        cut -d / -f 3
}

# Whether no explorer.exe of the session's prefix runs (the owner of a desktop); says which do.
_wine_session_no_explorer() {
    _wine_session_find_explorers
    [ ${#wine_session_explorers[@]} -gt 0 ] || return 0
    echo "explorer.exe processes: ${wine_session_explorers[*]}"
    return 1
}

# The pids of the session's explorer.exe processes, into wine_session_explorers. Shell builtins
# only, since it is polled: a poll that started grep, sed and xargs ten times a second took
# half a CPU under qemu-user.
_wine_session_find_explorers() {
    local proc words environ variable
    wine_session_explorers=()
    for proc in /proc/[0-9]*; do
        mapfile -d '' -t words 2>/dev/null <"$proc/cmdline" || continue
        [[ ${words[*]} = *explorer.exe* ]] || continue
        mapfile -d '' -t environ 2>/dev/null <"$proc/environ" || continue
        for variable in "${environ[@]}"; do
            if [ "$variable" = "WINEPREFIX=$WINEPREFIX" ]; then
                wine_session_explorers+=("${proc#/proc/}")
                break
            fi
        done
    done
}

# _wine_session_maps PID TEXT: whether a file whose path holds TEXT is mapped into the process.
_wine_session_maps() {
    local maps
    mapfile -t maps 2>/dev/null <"/proc/$1/maps" || return 1
    [[ ${maps[*]} = *"$2"* ]]
}

# The desktop's explorer.exe, started by the session and kept for it. Otherwise the first window
# of every program starts one, since Wine closes a desktop, and ends its explorer, a second after
# the last program on it has ended; and a program waits only 10 s for that explorer: after that
# CreateWindow fails ("The explorer process failed to start") and the program ends with no
# window. On a loaded machine, and under qemu-user, explorer can take longer than that. A
# command interpreter that waits on a pipe nothing writes to stays on the desktop for the
# session, so the desktop never closes; the session waits, for a minute rather than 10 s, until
# explorer has made its desktop. wineboot leaves a desktop behind that is closing: all this
# starts once its explorer has ended.
_wine_session_hold_desktop() {
    local fifo holder
    wait_until 30 "the end of the explorer.exe that wineboot left" _wine_session_no_explorer ||
        return 1
    scratch fifo fifo "${TMPDIR:-/tmp}/wine_session-hold.XXXXXX" || return 1
    "$WINE_SESSION_LOADER" "$WINE_SESSION_SYSTEM32\\cmd.exe" /c pause <"$fifo" >/dev/null 2>&1 &
    holder=$!
    exec {wine_session_hold_fd}>"$fifo" || return 1
    rm -f "$fifo"
    wait_until 60 "the desktop's holder (cmd.exe, pid $holder) loading user32" \
        _wine_session_maps "$holder" user32.dll || return 1
    # The desktop is up once its explorer has loaded the display driver, which it does when it
    # makes the desktop window; its X windows tell nothing (see "Machines whose kernel cannot
    # run i386 code" in docs/testing.md). One that never gets that far fails the session, for
    # wine_session_begin to make a new one; a minute is far longer than any start has taken.
    "$WINE_SESSION_LOADER" "$WINE_SESSION_SYSTEM32\\explorer.exe" /desktop \
        </dev/null >/dev/null 2>&1 &
    wait_until 60 "the desktop's explorer.exe making its desktop" _wine_session_desktop_up
}

# Whether an explorer.exe of the session has loaded the display driver: its desktop is up. Says
# which explorers run when none has.
_wine_session_desktop_up() {
    local pid
    _wine_session_find_explorers
    for pid in "${wine_session_explorers[@]}"; do
        _wine_session_maps "$pid" winex11 && return 0
    done
    echo "explorer.exe processes, none with the display driver: ${wine_session_explorers[*]:-none}"
    return 1
}

# wine_session_copy FROM TO: a prefix of its own from a booted one. The PE and locale files are
# hard links; the registry, the ini files, the symbolic links (the drives, the user's folders)
# and everything else Wine may write in place, or a caller may chown, are copies, made by one cp
# over the list rather than one cp a file.
wine_session_copy() {
    local tmp=$2.tmp-$$
    rm -rf "$tmp"
    # cp takes a symbolic link and its hard link for one file, and would leave it shared.
    cp -a --link "$1" "$tmp" && find "$tmp" -type l -delete || return 1
    (cd "$1" && find . \( -type l -o -type f ! -iname '*.dll' ! -iname '*.exe' ! -iname '*.drv' \
        ! -iname '*.sys' ! -iname '*.ocx' ! -iname '*.acm' ! -iname '*.cpl' ! -iname '*.ttf' \
        ! -iname '*.tlb' ! -iname '*.ax' ! -iname '*.ds' ! -iname '*.msstyles' \
        ! -iname '*.nls' ! -iname '*.vxd' ! -iname '*.com' ! -iname '*16' \) -print0 |
        xargs -0 -r cp -a --parents --remove-destination -t "$tmp") || return 1
    rm -rf "$2" || return 1
    mv "$tmp" "$2"
}

# wine_session_overlay TEMPLATE: a prefix of the session's own, an overlay over a booted prefix
# that it never changes, whose writes land in a tmpfs: nothing is copied, and nothing is left on
# disk however the session ends. The tmpfs is mounted over fresh/ once per mount namespace (each
# with_wine.sh session has one, and so has a whole test run), under a lock, since the sessions
# of one namespace start side by side and a second tmpfs would hide the first one's layers;
# every session there keeps its layers in a folder of its own; the mounts vanish with the
# namespace.
wine_session_overlay() {
    local fresh=$wine_session_root/fresh lock status=0
    if [ -z "${WINE_SESSION_NAMESPACE:-}" ]; then
        echo "wine_session: a fresh prefix needs a mount namespace of its own" \
            "(harness/with_wine.sh)" >&2
        return 1
    fi
    mkdir -p "$fresh" || return 1
    exec {lock}>"$wine_session_root/.fresh.lock" || return 1
    flock -w 60 "$lock" || status=1
    if [ $status = 0 ] && ! mountpoint -q "$fresh"; then
        mount -t tmpfs -o mode=0755 wine_session "$fresh" || status=1
    fi
    exec {lock}>&-
    if [ $status != 0 ]; then
        echo "wine_session: no tmpfs for the fresh prefixes on $fresh" >&2
        return 1
    fi
    scratch wine_session_layers dir "$fresh/$WINE_SESSION_ARCH.XXXXXX" || return 1
    mkdir "$wine_session_layers/upper" "$wine_session_layers/work" \
        "$wine_session_layers/prefix" || return 1
    mount -t overlay -o "lowerdir=$1,upperdir=$wine_session_layers/upper" \
        -o "workdir=$wine_session_layers/work" wine_session "$wine_session_layers/prefix" ||
        return 1
    WINEPREFIX=$wine_session_layers/prefix
}

# _wine_session_unmounted FOLDER: unmounts FOLDER; whether it is no longer a mount point.
_wine_session_unmounted() {
    umount "$1" 2>/dev/null || ! mountpoint -q "$1"
}

# _wine_session_server_ended LIMIT: waits, LIMIT seconds at most, until the wineserver of
# WINEPREFIX has ended (at once when there is none); says so when it has not.
_wine_session_server_ended() {
    local status=0
    wait_within "$1" "the end of the wineserver of $WINEPREFIX" wineserver -w >/dev/null ||
        status=$?
    # Only the limit fails it, as wait_within says: a wineserver -w that fails by itself found
    # no server to wait for.
    [ $status != 1 ]
}

# _wine_session_in PREFIX COMMAND...: runs a Wine command in another prefix and waits, two
# minutes at most, for its wineserver to end. The command's status is not the answer (the
# wineserver may kill a Wine process after it has ended: see tests/e2e/launcher.cpp): the caller
# looks at what it made.
_wine_session_in() {
    local -x WINEPREFIX=$1
    shift
    "$@" </dev/null >/dev/null 2>&1
    _wine_session_server_ended 120
}

# The installed Wine, so that prefixes booted by another version are booted again.
_wine_session_wine_version() {
    dpkg-query -W -f '${Version}' wine 2>/dev/null || true
}

# _wine_session_booted_by_installed BASE: whether the prefix BASE was booted by the Wine that is
# installed. Asked at every session's start, so dpkg is asked only when its record of the wine
# package is newer than the prefix's boot: a shell test, where dpkg-query is a process.
_wine_session_booted_by_installed() {
    [ -f "$1/project-wine-version" ] || return 1
    [ "$1/project-wine-version" -nt /var/lib/dpkg/info/wine.list ] && return 0
    [ "$(cat "$1/project-wine-version")" = "$(_wine_session_wine_version)" ]
}

# Boots the base and settings prefixes of the architecture unless they are there, under a lock
# that sessions starting side by side share; ten minutes at most for another's boot.
wine_session_prepare() {
    local lock status=0
    mkdir -p "$wine_session_root" || return 1
    exec {lock}>"$wine_session_root/.$WINE_SESSION_ARCH.lock" || return 1
    if flock -w 600 "$lock"; then
        _wine_session_prepare_locked || status=1
    else
        echo "wine_session: the lock of the $WINE_SESSION_ARCH prefixes was held for 600 s" >&2
        status=1
    fi
    exec {lock}>&-
    return $status
}

# _wine_session_prepare_locked: wine_session_prepare's work, the lock held.
_wine_session_prepare_locked() {
    local base=$wine_session_root/$WINE_SESSION_ARCH-base
    local settings=$wine_session_root/$WINE_SESSION_ARCH-settings
    local version reg=$wine_session_dir/wine_settings.reg windows_path
    if ! _wine_session_booted_by_installed "$base"; then
        version=$(_wine_session_wine_version)
        echo "wine_session: creating the $WINE_SESSION_ARCH Wine prefix $base (once)" >&2
        rm -rf "$base" "$settings" || return 1
        mkdir -p "$base" || return 1
        # wineboot opens no window, but Wine's user driver wants a display of some kind.
        _wine_session_in "$base" env DISPLAY='' "$WINE_SESSION_LOADER" wineboot -i || return 1
        if [ ! -f "$base/system.reg" ]; then
            echo "wine_session: wineboot made no registry in $base" >&2
            return 1
        fi
        _wine_session_install_fonts "$base" || return 1
        echo "$version" >"$base/project-wine-version" || return 1
    fi
    if ! cmp -s "$reg" "$settings/project-settings.reg"; then
        wine_session_copy "$base" "$settings.new" || return 1
        windows_path=$(WINEPREFIX=$settings.new "$WINE_SESSION_LOADER" winepath -w "$reg" 2>/dev/null)
        if [ -z "$windows_path" ]; then
            echo "wine_session: winepath gave no Windows path for $reg" >&2
            return 1
        fi
        _wine_session_in "$settings.new" "$WINE_SESSION_LOADER" regedit /S "$windows_path" ||
            return 1
        cp "$reg" "$settings.new/project-settings.reg" || return 1
        rm -rf "$settings" || return 1
        mv "$settings.new" "$settings" || return 1
    fi
}

wine_session_usage="usage: wine_session_start [--xvfb] [--desktop] [--window-manager] [--fresh]\
 [--xvfb-args ARGS]"

wine_session_start() {
    local xvfb=no desktop=no window_manager=no fresh=no xvfb_args=(-screen 0 1280x1024x24)
    while [ $# -gt 0 ]; do
        case "$1" in
        --xvfb) xvfb=yes ;;
        --desktop) desktop=yes ;;
        --window-manager) window_manager=yes ;;
        --fresh) fresh=yes ;;
        --xvfb-args)
            # The value is the display's arguments, which begin with - ("-screen 0 ...").
            [ $# -ge 2 ] || command_refused "$wine_session_usage" \
                "wine_session_start: --xvfb-args takes the display's arguments" || return
            read -r -a xvfb_args <<<"$2"
            shift
            ;;
        *) command_unknown_word "$wine_session_usage" wine_session_start "$1" || return ;;
        esac
        shift
    done
    # A second start replaces the first session rather than leaving its display behind; the new
    # one needs nothing of the old one's stop, which says what it could not do.
    [ -z "$wine_session_xvfb_pid$wine_session_layers" ] || wine_session_stop || true
    cleanup_add wine_session_stop
    if [ $xvfb = yes ] || [ -z "${DISPLAY:-}" ]; then
        local manager=()
        [ $window_manager = no ] || manager=(--window-manager)
        wine_session_display "${manager[@]}" "${xvfb_args[@]}" || return 1
    fi

    wine_session_prepare || return 1
    local template=$wine_session_root/$WINE_SESSION_ARCH-settings
    export WINEPREFIX=$wine_session_root/$WINE_SESSION_ARCH
    if [ $desktop = yes ]; then
        template=$wine_session_root/$WINE_SESSION_ARCH-base
        WINEPREFIX+=-desktop
    fi
    if [ $fresh = yes ]; then
        wine_session_overlay "$template" || return 1
    elif [ ! -f "$WINEPREFIX/system.reg" ] ||
        ! cmp -s "$template/project-wine-version" "$WINEPREFIX/project-wine-version" ||
        ! cmp -s "$template/project-settings.reg" "$WINEPREFIX/project-settings.reg"; then
        wine_session_copy "$template" "$WINEPREFIX" || return 1
    fi
    # A wineserver left over from an interrupted run would keep another display; a fresh
    # prefix, mounted just now, has none.
    if [ $fresh = no ]; then
        wineserver -k >/dev/null 2>&1 || true
        _wine_session_server_ended 60 || return 1
    fi
    # A persistent wineserver with its services running before any program starts. wineboot's
    # status is not the answer (see _wine_session_in): the desktop's wait is.
    if ! wineserver -p </dev/null >/dev/null 2>&1; then
        echo "wine_session: the wineserver of $WINEPREFIX did not start" >&2
        return 1
    fi
    "$WINE_SESSION_LOADER" "$WINE_SESSION_SYSTEM32\\wineboot.exe" </dev/null >/dev/null 2>&1 ||
        true
    _wine_session_hold_desktop || return 1
}

# wine_session_begin OPTION...: wine_session_start, and when that session does not come up, a
# whole new one once: display, wineserver and prefix. An option it does not take is refused
# at once (2).
wine_session_begin() {
    local status=0
    wine_session_start "$@" || status=$?
    [ $status != 0 ] || return 0
    [ $status != 2 ] || return 2
    echo "wine_session: the session did not start; starting a new one" >&2
    wine_session_stop || true
    wine_session_start "$@"
}

wine_session_stop() {
    local status=0 pid
    # The server must be gone before its prefix is: a wineserver is found by the inode of its
    # prefix, and a new prefix may get the inode of one just removed.
    if [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k >/dev/null 2>&1 || true
        _wine_session_server_ended 60 || status=1
    fi
    if [ -n "$wine_session_hold_fd" ]; then
        exec {wine_session_hold_fd}>&-
        wine_session_hold_fd=
    fi
    for pid in $wine_session_wm_pid $wine_session_xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$wine_session_layers" ]; then
        # wineserver -w returns once the server has let go of its lock, while the server, whose
        # working folder is the prefix, and the processes it killed may still be ending: a busy
        # prefix is given 30 s to be let go of.
        if wait_until 30 "the unmount of $wine_session_layers/prefix" \
            _wine_session_unmounted "$wine_session_layers/prefix"; then
            rm -rf "$wine_session_layers"
        else
            status=1
        fi
    fi
    wine_session_wm_pid=
    wine_session_xvfb_pid=
    wine_session_layers=
    return $status
}
