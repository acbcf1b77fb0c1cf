#!/usr/bin/env bats
# scripts/run.sh with a program that never shows its window (RUN_NO_WINDOW_EXE, a stand-in that
# runs until it is ended): without a display it waits for the window, ends the program, starts
# it once more and waits again, then names the window it waited for and ends with 1, and leaves
# no process of the program behind. Each wait lasts 20 s here (RUN_WAIT_SECONDS), where a user's
# lasts a minute: what is tested is what the command does when a wait gives up.
# The command runs in a tree of its own, so that this entry goes on beside the other command
# tests instead of taking turns with them: links to the repository's files, the build trees
# among them, and a build/ of its own for what a run writes (its build log, its run folder and
# its prefixes, copied from the test run's booted ones as a session copies a prefix).
bats_require_minimum_version 1.5.0
load ../harness/assertions
load command_tree

setup() {
    tree=$BATS_TEST_TMPDIR/tree
    command_tree "$tree"
}

@test "a program that shows no window ends the command with 1, naming the window" {
    RUN_PROGRAM_EXE=$RUN_NO_WINDOW_EXE RUN_WAIT_SECONDS=20 run env -u DISPLAY \
        -u WINE_SESSION_ROOT "$tree/scripts/run.sh" --arch "$RUN_TEST_ARCH" tarvex1
    assert_failure 1
    assert_line 'note: no new window titled "Tarvex" within 20 s (attempt 1)'
    assert_line 'note: no new window titled "Tarvex" within 20 s (attempt 2)'
    assert_line 'run: tarvex1 showed no window titled "Tarvex"; it wrote:'
    # Each start's launcher ended with its program.
    refute_line --partial 'is killed'
    run pgrep -f no_window_stand_in
    assert_failure
    # What the run wrote stayed in its own tree.
    assert [ -d "$tree/build/run/tarvex1-$RUN_TEST_ARCH" ]
    assert [ -d "$tree/build/wine/$RUN_TEST_ARCH" ]
}
