#!/usr/bin/env bats
# scripts/run.sh, the README's first command, as a user runs it, on one architecture
# (RUN_TEST_ARCH): without a display, where it saves a screenshot of the program's window; and on
# a display with a window manager, where the user closes the window from it. Each path runs a
# real program and ends with 0, and runs a stand-in whose exit code, 259, does not fit a Unix
# status (RUN_EXIT_259_EXE): the command must say 259 and end with 1. The words are given in a
# different order in each case.
bats_require_minimum_version 1.5.0
load ../harness/assertions

setup_file() {
    export RUN_TEST_ROOT
    RUN_TEST_ROOT=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
}

setup() {
    source "$RUN_TEST_ROOT/harness/wine_session.sh"
    # The commands' driver, for finding windows and looking at pictures.
    drive=$RUN_TEST_ROOT/build/$RUN_TEST_ARCH/tests/driver/drive
    # The viewer's 0.5 grey, in which it draws its outlines.
    mid_grey='rgb(128,128,128)'
    run_pid=''
}

teardown() {
    if [ -n "$run_pid" ]; then
        kill "$run_pid" 2>/dev/null || true
        wait "$run_pid" 2>/dev/null || true
    fi
    wine_session_stop
}

# run_without_display WORD...: scripts/run.sh with those words and no X display.
run_without_display() {
    run env -u DISPLAY "$RUN_TEST_ROOT/scripts/run.sh" "$@"
}

# a_display_with_a_window_manager: an Xvfb display of its own with openbox managing it, as
# DISPLAY, as a session makes its own; teardown ends them.
a_display_with_a_window_manager() {
    wine_session_display --window-manager -screen 0 1280x1024x24
}

# run_on_the_display TITLE COLOUR WORD...: scripts/run.sh with those words on the display; once
# its window titled TITLE shows its first frame, a pixel of COLOUR, closes it as a user does,
# with Alt+F4 through the window manager, and sets status, output and lines as bats's run does.
run_on_the_display() {
    local title=$1 colour=$2 window=''
    shift 2
    "$RUN_TEST_ROOT/scripts/run.sh" "$@" >"$BATS_TEST_TMPDIR/run.out" 2>&1 &
    run_pid=$!
    # Its wait is the whole start: the build, the session and the program's.
    if ! window=$("$drive" window --limit 300 --while "$run_pid" "$title") ||
        ! "$drive" shows --what "the first frame" "$window" "$colour"; then
        cat "$BATS_TEST_TMPDIR/run.out"
        return 1
    fi
    # The window is active once the window manager has taken it in: a request made before then
    # is never answered, so the driver asks again at each poll.
    "$drive" focus --activate "$window" alt+F4
    status=0
    wait_until 120 "the end of scripts/run.sh" process_ended "$run_pid"
    wait "$run_pid" || status=$?
    run_pid=''
    output=$(cat "$BATS_TEST_TMPDIR/run.out")
    mapfile -t lines <"$BATS_TEST_TMPDIR/run.out"
}

process_ended() { # process_ended PID: whether the process has ended
    ! kill -0 "$1" 2>/dev/null || { echo "process $1 runs"; return 1; }
}

# screenshot_of SCREENSHOT WIDTH HEIGHT COLOUR...: the screenshot is a picture of that size with
# pixels of every colour given.
screenshot_of() {
    local picture=$1 colour
    assert [ -s "$picture" ]
    assert_equal "$("$drive" size "$picture")" "$2 $3"
    for colour in "${@:4}"; do
        assert "$drive" colour-box "$picture" "$colour"
    done
}

@test "without a display, the program runs, its window is saved at its size, and it ends with 0" {
    case $RUN_TEST_ARCH in
    # The default architecture, tarvex1 named first.
    win32) run_without_display tarvex1 1 ;;
    win64) run_without_display 1 --arch win64 ruvane ;;
    esac
    assert_success
    assert_regex "${lines[-1]}" '^(tarvex1|ruvane) exited with code 0; screenshot: /'
    local picture=${lines[-1]#*screenshot: }
    case $RUN_TEST_ARCH in
    win32) screenshot_of "$picture" 250 250 blue red ;;
    win64) screenshot_of "$picture" 400 400 white "$mid_grey" ;;
    esac
}

@test "on a display with a window manager, the user closes the window and it ends with 0" {
    a_display_with_a_window_manager
    case $RUN_TEST_ARCH in
    win32) run_on_the_display "Robot Ruvane" "$mid_grey" --arch win32 ruvane ;;
    win64) run_on_the_display Tarvex red tarvex1 --arch=win64 ;;
    esac
    assert_success
    assert_line --regexp '^(tarvex1|ruvane) exited with code 0$'
}

@test "on a display, a program that ends before its window is looked for gives its exit code" {
    # The launcher itself, given no program, prints its usage and ends with 2, with no window:
    # as a program whose window the user closed before the command saw it.
    a_display_with_a_window_manager
    RUN_PROGRAM_EXE=$RUN_TEST_ROOT/build/$RUN_TEST_ARCH/tests/e2e/launcher.exe \
        run "$RUN_TEST_ROOT/scripts/run.sh" --arch "$RUN_TEST_ARCH" tarvex1
    assert_failure 2
    assert_line 'tarvex1 exited with code 2'
    refute_line --partial 'showed no window'
}

@test "without a display, the program's own exit code is said, and it ends with 1 for 259" {
    RUN_PROGRAM_EXE=$RUN_EXIT_259_EXE run_without_display --arch "$RUN_TEST_ARCH" tarvex1 1
    assert_failure 1
    assert_regex "${lines[-1]}" '^tarvex1 exited with code 259; screenshot: /'
    screenshot_of "${lines[-1]#*screenshot: }" 250 250 blue red
}

@test "on a display, the program's own exit code is said, and it ends with 1 for 259" {
    a_display_with_a_window_manager
    RUN_PROGRAM_EXE=$RUN_EXIT_259_EXE run_on_the_display Tarvex red tarvex1 --arch "$RUN_TEST_ARCH"
    assert_failure 1
    assert_line 'tarvex1 exited with code 259'
}
