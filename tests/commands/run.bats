#!/usr/bin/env bats
# scripts/run.sh, the README's first command, as a user runs it, on one architecture
# (RUN_TEST_ARCH): without a display, where it saves a screenshot of the program's window; and on
# a display with a window manager, where the user closes the window from it. Each path runs a
# real program and ends with 0, and runs a stand-in whose exit code, 259, does not fit a Unix
# status (RUN_EXIT_259_EXE): the command must say 259 and end with 1. The words are given in a
# different order in each case.
bats_require_minimum_version 1.5.0
bats_load_library bats-support
bats_load_library bats-assert

setup_file() {
    export RUN_TEST_ROOT
    RUN_TEST_ROOT=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
}

setup() {
    source "$RUN_TEST_ROOT/harness/wait.sh"
    display_pids=()
    run_pid=''
}

teardown() {
    local pid
    for pid in $run_pid "${display_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# run_without_display WORD...: scripts/run.sh with those words and no X display.
run_without_display() {
    run env -u DISPLAY "$RUN_TEST_ROOT/scripts/run.sh" "$@"
}

# a_display_with_a_window_manager: an Xvfb display of its own with openbox on it, as DISPLAY.
a_display_with_a_window_manager() {
    local ready=$BATS_TEST_TMPDIR/display
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
    display_pids+=($!)
    wait_until 60 "an Xvfb display" test -s "$ready"
    DISPLAY=":$(tr -d '\n' <"$ready")"
    export DISPLAY
    openbox >/dev/null 2>&1 &
    display_pids+=($!)
    wait_until 60 "openbox managing the display" managed
}
managed() {
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# run_on_the_display TITLE WORD...: scripts/run.sh with those words on the display; once its
# window titled TITLE shows, closes it as a user does, with Alt+F4 through the window manager,
# and sets status and output as bats's run does.
run_on_the_display() {
    local title=$1 window
    shift
    "$RUN_TEST_ROOT/scripts/run.sh" "$@" >"$BATS_TEST_TMPDIR/run.out" 2>&1 &
    run_pid=$!
    if ! wait_until 300 "a window titled \"$title\"" window_or_end "$title" "$run_pid" ||
        ! window=$(shown_window "$title"); then
        cat "$BATS_TEST_TMPDIR/run.out"
        return 1
    fi
    xdotool windowactivate --sync "$window" key alt+F4
    status=0
    wait_until 120 "the end of scripts/run.sh" ended "$run_pid"
    wait "$run_pid" || status=$?
    run_pid=''
    output=$(cat "$BATS_TEST_TMPDIR/run.out")
    mapfile -t lines <"$BATS_TEST_TMPDIR/run.out"
}
window_or_end() { # window_or_end TITLE PID
    shown_window "$1" || ended "$2"
}
shown_window() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .
}
ended() {
    ! kill -0 "$1" 2>/dev/null
}

# screenshot_of SCREENSHOT WIDTH HEIGHT COLOUR...: the screenshot is a picture of that size with
# pixels of every colour given.
screenshot_of() {
    local picture=$1 colour
    assert [ -s "$picture" ]
    assert_equal "$(identify -format '%wx%h' "$picture")" "$2x$3"
    for colour in "${@:4}"; do
        assert_equal "$(has_colour "$picture" "$colour")" 1
    done
}
# has_colour PICTURE COLOUR: 1 when a pixel of the picture has that colour, else 0.
has_colour() {
    convert "$1" -alpha off -fuzz 8% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:maxima.r]' info:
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
    win64) screenshot_of "$picture" 400 400 white 'rgb(128,128,128)' ;;
    esac
}

@test "on a display with a window manager, the user closes the window and it ends with 0" {
    a_display_with_a_window_manager
    case $RUN_TEST_ARCH in
    win32) run_on_the_display "Robot Ruvane" --arch win32 ruvane ;;
    win64) run_on_the_display Tarvex tarvex1 --arch=win64 ;;
    esac
    assert_success
    assert_line --regexp '^(tarvex1|ruvane) exited with code 0$'
}

@test "without a display, the program's own exit code is said, and it ends with 1 for 259" {
    RUN_PROGRAM_EXE=$RUN_EXIT_259_EXE run_without_display --arch "$RUN_TEST_ARCH" tarvex1 1
    assert_failure 1
    assert_regex "${lines[-1]}" '^tarvex1 exited with code 259; screenshot: /'
    screenshot_of "${lines[-1]#*screenshot: }" 250 250 blue
}

@test "on a display, the program's own exit code is said, and it ends with 1 for 259" {
    a_display_with_a_window_manager
    RUN_PROGRAM_EXE=$RUN_EXIT_259_EXE run_on_the_display Tarvex tarvex1 --arch "$RUN_TEST_ARCH"
    assert_failure 1
    assert_line 'tarvex1 exited with code 259'
}
