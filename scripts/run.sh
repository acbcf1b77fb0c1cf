#!/usr/bin/env bash
# Builds and runs one of the programs under Wine, as a user meets it:
#   scripts/run.sh [tarvex1|ruvane] [SECONDS] [--arch win32|win64] [-h|--help]
# Options and operands in any order; tarvex1, the 32-bit build and 5 seconds by default. Its
# words are checked before anything is installed, built or started.
# On the user's X display when there is one, in a prefix with Wine's own settings, so that the
# window manager frames and lists the windows; it ends when the program does. Without a display
# it runs the program under Xvfb, waits up to a minute for its window, keeps it for SECONDS,
# saves a screenshot of the window, ends it with Alt+F4 and prints the screenshot's path.
# Either way it prints the program's Windows exit code, as the tests read it (the launcher's
# last line; see docs/testing.md, Exit codes), and ends with it; a code above 255 ends it with 1.
# A window that never shows, a program that ends before its window and a program that does not
# end within a minute of Alt+F4 are said, with what the program and Wine wrote, and end it
# with 1. RUN_PROGRAM_EXE runs another .exe in the program's place, for the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=harness/command_line.sh
source harness/command_line.sh
usage="usage: scripts/run.sh [tarvex1|ruvane] [SECONDS] [--arch win32|win64]"
help="$usage
Builds the program and runs it under Wine: on your X display until you close it, or, without
a display, on a virtual one for SECONDS (default 5), then saves a screenshot. Ends with the
program's exit code.
  --arch win32|win64   the 32-bit build (the default) or the 64-bit one"
arch=win32 program='' seconds=''
while [ $# -gt 0 ]; do
    case $1 in
    -h | --help) command_help "$help" ;;
    --arch)
        arch=$(command_value "$@") || command_refuse "$usage" "run: --arch needs win32 or win64"
        shift
        ;;
    --arch=?*) arch=${1#--arch=} ;;
    --arch=) command_refuse "$usage" "run: --arch needs win32 or win64" ;;
    -*) command_refuse "$usage" "run: unknown option $1" ;;
    tarvex1 | ruvane)
        [ -z "$program" ] || command_refuse "$usage" "run: one program, not $program and $1"
        program=$1
        ;;
    *)
        command_number "$1" ||
            command_refuse "$usage" "run: \"$1\" is neither a program nor a number of seconds"
        [ -z "$seconds" ] || command_refuse "$usage" "run: one number of seconds, not $seconds and $1"
        seconds=$((10#$1))
        ;;
    esac
    shift
done
case $arch in
win32 | win64) ;;
*) command_refuse "$usage" "run: no architecture $arch (win32 or win64)" ;;
esac
program=${program:-tarvex1}
seconds=${seconds:-5}
case $program in
tarvex1) title="Tarvex" ;;
ruvane) title="Robot Ruvane" ;;
esac
# How long the program has to show its window, and to end after Alt+F4.
limit=60

echo "run: checking the packages this needs"
scripts/setup.sh
echo "run: building $program for $arch"
log=build/run-build.log
mkdir -p build
# A tree configured once is only built: its build reconfigures when a CMakeLists changes.
if ! { { [ -f "build/$arch/CMakeCache.txt" ] || cmake --preset "$arch"; } &&
    cmake --build --preset "$arch" -j "$(nproc)" --target "$program" launcher; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
exe=${RUN_PROGRAM_EXE:-$PWD/build/$arch/$program/$program.exe}
launcher=$PWD/build/$arch/tests/e2e/launcher.exe
export WINE_SESSION_ARCH=$arch
# shellcheck source=harness/wine-session.sh
source harness/wine-session.sh
# shellcheck source=harness/wait.sh
source harness/wait.sh
# What the launcher, the program and Wine write, kept for the user to read.
output=$PWD/build/run-$program-$arch.log

# The program's Windows exit code from the launcher's last line; nothing when it printed none.
exit_code() {
    sed -n 's/^launcher: exit \([0-9][0-9]*\)\r\{0,1\}$/\1/p' "$output" | tail -n 1
}

# finish UNIX-STATUS [SCREENSHOT]: says how the program ended and ends with its exit code.
finish() {
    local code
    code=$(exit_code)
    if [ -z "$code" ]; then
        echo "run: $program gave no exit code (Wine's process ended with $1); it wrote:" >&2
        sed 's/^/    /' "$output" | tail -n 20 >&2
        exit 1
    fi
    echo "$program exited with code $code${2:+; screenshot: $2}"
    exit $((code > 255 ? 1 : code))
}

# Drive Z: is the host's root.
windows_exe="Z:${exe//\//\\}"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    wine_session_start --desktop
    echo "run: starting $program on $DISPLAY"
    status=0
    "$WINE_SESSION_LOADER" "$launcher" "$windows_exe" 2>&1 | tee "$output" || status=${PIPESTATUS[0]}
    finish "$status"
fi

wine_session_start --xvfb
echo "run: starting $program on a virtual display for $seconds s"
WINEDEBUG=${WINEDEBUG:+$WINEDEBUG,}err+all "$WINE_SESSION_LOADER" "$launcher" "$windows_exe" \
    </dev/null >"$output" 2>&1 &
pid=$!

# window_or_end: whether the program's window is shown, into window, or the program has ended.
window=''
window_or_end() {
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
    [ -n "$window" ] || ! kill -0 "$pid" 2>/dev/null
}
ended() { ! kill -0 "$pid" 2>/dev/null; }

if ! wait_until "$limit" "a window titled \"$title\"" window_or_end 2>/dev/null ||
    [ -z "$window" ]; then
    if ended; then
        echo "run: $program ended (exit code: $(exit_code)) before its window \"$title\" was" \
            "shown; it wrote:" >&2
    else
        echo "run: no window titled \"$title\" within $limit s; $program wrote:" >&2
    fi
    sed 's/^/    /' "$output" | tail -n 20 >&2
    exit 1
fi
sleep "$seconds"
mkdir -p build/screenshots
shot=$PWD/build/screenshots/$program-$arch.png
rm -f "$shot"
# import waits for a click on the screen when the window is gone, so it is asked only about a
# window that is there, and only for as long as a screenshot can take.
if xwininfo -id "$window" >/dev/null 2>&1 && timeout "$limit" import -window "$window" "$shot"; then
    # Ends the program as a user would, with Alt+F4.
    timeout "$limit" xdotool windowfocus --sync "$window" key alt+F4 || true
else
    echo "run: the window \"$title\" closed before its screenshot" >&2
    shot=''
fi
if ! wait_until "$limit" "the end of $program" ended; then
    echo "run: $program did not end within $limit s of Alt+F4" >&2
    exit 1
fi
status=0
wait "$pid" || status=$?
finish "$status" "$shot"
