#!/usr/bin/env bash
# Builds and runs one of the programs under Wine, as a user meets it:
#   scripts/run.sh [tarvex1|ruvane] [SECONDS] [--arch win32|win64] [-h|--help]
# Options and operands in any order; tarvex1, the 32-bit build and 5 seconds by default. Its
# words are checked before anything is installed, built or started.
# On the user's X display when there is one, in a prefix with Wine's own settings, so that the
# window manager frames and lists the windows; it ends when the program does. Without a display
# it runs the program under Xvfb, keeps its window for SECONDS from its first frame, saves a
# screenshot of the window, ends it with Alt+F4 and prints the screenshot's path; its first frame
# is the one it has drawn once it waits for input, which any program of a window does, so the
# command knows nothing of what a program draws. Either way the
# program starts as the end-to-end tests start it, through the tests' driver as one command
# (tests/driver/drive.cpp, built with the program): each wait gives up after a minute, and a
# program still running without a window then is started once more. The
# command prints the program's Windows exit code, the launcher's last line (docs/testing.md,
# Exit codes), and ends with it; a code above 255 ends it with 1. A window that never shows, a
# program that ends before its window (without a display: on one, the user may have closed it,
# and its exit code is the answer), a first frame that never comes and a program that does not
# end after Alt+F4 are said, with what the program and Wine wrote (kept in build/run/), and end
# it with 1. RUN_WAIT_SECONDS, a whole number above 0, sets how long each wait lasts in place of
# the minute, for a slow machine or for the tests; RUN_PROGRAM_EXE runs another .exe in the
# program's place, for the tests.
# After the set-up, the command runs in PID and mount namespaces of its own
# (harness/namespaces.sh): on SIGINT or SIGTERM to its process group (Ctrl-C) it says that it was
# interrupted, ends the build, the program and the session, and ends as killed by that signal
# (harness/cleanup.sh); nothing it started is left.
set -euo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac
# shellcheck source=harness/cleanup.sh
source harness/cleanup.sh
cleanup_signals run
# shellcheck source=harness/command_line.sh
source harness/command_line.sh
usage="usage: scripts/run.sh [tarvex1|ruvane] [SECONDS] [--arch win32|win64]"
help="$usage
Builds the program and runs it under Wine: on your X display until you close it, or, without
a display, on a virtual one for SECONDS (default 5), then saves a screenshot. Ends with the
program's exit code. Each wait for the program gives up after a minute, or after
RUN_WAIT_SECONDS.
  --arch win32|win64   the 32-bit build (the default) or the 64-bit one"
arch=win32 program='' seconds='' words=("$@")
while [ $# -gt 0 ]; do
    case $1 in
    -h | --help) command_help "$help" ;;
    --arch)
        arch=$(command_value "$@") || command_refuse "$usage" "run: --arch needs win32 or win64"
        shift
        ;;
    --arch=?*) arch=${1#--arch=} ;;
    --arch=) command_refuse "$usage" "run: --arch needs win32 or win64" ;;
    -*) command_unknown "$usage" run "$1" ;;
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
wait_seconds=${RUN_WAIT_SECONDS:-60}
command_number "$wait_seconds" ||
    command_refuse "$usage" "run: RUN_WAIT_SECONDS is \"$wait_seconds\", not a number of seconds"
program=${program:-tarvex1}
seconds=${seconds:-5}
case $program in
tarvex1) title="Tarvex" ;;
ruvane) title="Robot Ruvane" ;;
esac
# shellcheck source=harness/namespaces.sh
source harness/namespaces.sh
if ! namespaces_inside "$PWD/scripts/run.sh"; then
    echo "run: checking the packages this needs"
    scripts/setup.sh
fi
run_again_in_namespaces "$PWD/scripts/run.sh" "${words[@]}"
echo "run: building $program for $arch"
log=build/run-build-$arch.log jobs=$(nproc)
mkdir -p build
# A tree configured once is only built: its build reconfigures when a CMakeLists changes.
if ! harness/build_tree.sh "$arch" "$jobs" --target "$program" launcher >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
# The driver's command is built while the session starts, which needs nothing of it: on a fresh
# machine its compile takes seconds, as the prefix's boot does. A build of the program that
# fails is said before that, at once.
drive_log=build/run-build-$arch-drive.log
cmake --build --preset "$arch" -j "$jobs" --target drive >"$drive_log" 2>&1 &
drive_build=$!
exe=${RUN_PROGRAM_EXE:-$PWD/build/$arch/$program/$program.exe}
export WINE_SESSION_ARCH=$arch
# shellcheck source=harness/wine_session.sh
source harness/wine_session.sh
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    on_display=yes
    wine_session_start --desktop
else
    on_display=no
    wine_session_start --xvfb
fi
if ! wait "$drive_build"; then
    cat "$drive_log" >&2
    exit 1
fi
# Programs start, are awaited and are pictured as the end-to-end tests do it, by the driver's
# command, one call a step: under the launcher, whose last line is the exit code, with Wine's
# errors kept beside their output. Its waits give up after wait_seconds; its folder of starts,
# with that output, is kept in build/run/PROGRAM-ARCH.
drive=$PWD/build/$arch/tests/driver/drive
export E2E_LAUNCHER=$PWD/build/$arch/tests/e2e/launcher.exe
starts=$PWD/build/run/$program-$arch
rm -rf "$starts"
mkdir -p "$starts"
limit=(--limit "$((10#$wait_seconds))")

# what_it_wrote: the last lines that the launcher, the program and Wine wrote.
what_it_wrote() {
    [ -f "$output" ] || return 0
    sed 's/^/    /' "$output" | tail -n 20 >&2
}

# finish CODE [SCREENSHOT]: says how the program ended and ends with its exit code.
finish() {
    if ! [[ $1 =~ ^[0-9]+$ ]]; then
        echo "run: $program gave no exit code: $1; it wrote:" >&2
        what_it_wrote
        exit 1
    fi
    echo "$program exited with code $1${2:+; screenshot: $2}"
    exit $(($1 > 255 ? 1 : $1))
}

if [ $on_display = yes ]; then
    echo "run: starting $program on $DISPLAY"
else
    echo "run: starting $program on a virtual display for $seconds s"
fi
# Its first frame is known by the program's waiting for input (--idle). The start's line: the
# launcher's pid, its window (0 when none came) and the file of what it wrote.
shown=yes
started=$("$drive" start --idle "${limit[@]}" --log "$starts" "$exe" "$title") || shown=no
read -r pid window output <<<"$started"
pid=${pid:-0} output=${output:--}
if [ $shown = no ]; then
    # On a display the user may close the window before it was looked for: a program that has
    # ended is reported by its exit code, as one whose window was seen.
    if [ $on_display = yes ] && { [ "$pid" = 0 ] || ! kill -0 "$pid" 2>/dev/null; }; then
        finish "$("$drive" exit-code "$pid" "$output")"
    fi
    echo "run: $program showed no window titled \"$title\"; it wrote:" >&2
    what_it_wrote
    exit 1
fi
if [ $on_display = yes ]; then
    # Until the user closes it.
    finish "$("$drive" wait-exit --until-closed "$pid" "$output")"
fi

# The seconds count from the program's first frame: once it waits for input, it has handled
# its first WM_PAINT, whatever it draws, a learner's edit of it too.
"$drive" first-frame "${limit[@]}" --what "the first frame of $program" "$pid" "$output" ||
    exit 1
sleep "$seconds"
mkdir -p build/screenshots
shot=$PWD/build/screenshots/$program-$arch.png
rm -f "$shot"
if "$drive" shot "${limit[@]}" "$window" "$shot"; then
    # Ends the program as a user would, with Alt+F4.
    "$drive" focus "${limit[@]}" "$window" alt+F4 || true
else
    echo "run: the window \"$title\" closed before its screenshot" >&2
    shot=''
fi
if ! code=$("$drive" wait-exit "${limit[@]}" "$pid" "$output"); then
    echo "run: $program did not end within $((10#$wait_seconds)) s of Alt+F4" >&2
    exit 1
fi
finish "$code" "$shot"
