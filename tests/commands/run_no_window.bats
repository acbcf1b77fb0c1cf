#!/usr/bin/env bats
# scripts/run.sh with a program that never shows its window (RUN_NO_WINDOW_EXE, a stand-in that
# runs until it is ended): without a display it waits a minute for the window, starts the program
# once more and waits another, then names the window it waited for and ends with 1, and leaves
# no process of the program behind.
bats_require_minimum_version 1.5.0
bats_load_library bats-support
bats_load_library bats-assert

@test "a program that shows no window ends the command with 1, naming the window" {
    local root
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    RUN_PROGRAM_EXE=$RUN_NO_WINDOW_EXE run env -u DISPLAY "$root/scripts/run.sh" \
        --arch "$RUN_TEST_ARCH" tarvex1
    assert_failure 1
    assert_line 'note: no new window titled "Tarvex" within 60 s (attempt 1)'
    assert_line 'note: no new window titled "Tarvex" within 60 s (attempt 2)'
    assert_line 'run: tarvex1 showed no window titled "Tarvex"; it wrote:'
    run pgrep -f no_window_stand_in
    assert_failure
}
