#!/usr/bin/env bats
# scripts/run.sh on a program that a learner has edited, in the default architecture's tree
# (RUN_TEST_ARCH, win32): tarvex1 with a green square in place of its red one, built and run by the
# command with the README's words, without a display. The command knows nothing of what a program
# draws, so it must end with 0 and its screenshot must show the new colour, and not the old. The
# command runs in a tree of its own (command_tree.bash) whose tarvex1/ is a copy with the edit and
# whose build tree is its own, configured and built by the command.
bats_require_minimum_version 1.5.0
load ../harness/assertions
load command_tree

# shellcheck disable=SC2154 # root: the repository, which command_tree sets
setup() {
    tree=$BATS_TEST_TMPDIR/tree
    command_tree "$tree"
    rm "$tree/build/$RUN_TEST_ARCH" "$tree/tarvex1"
    # A copy of the files, never a link that the edit would go through to the repository's own.
    cp -RL "$root/tarvex1" "$tree/tarvex1"
    [ ! -L "$tree/tarvex1" ]
    sed -i 's/glColor3f(1.0f, 0.0f, 0.0f);/glColor3f(0.0f, 1.0f, 0.0f);/' \
        "$tree/tarvex1/bounce_model.cpp"
    # The edit is made, or the case would test the program as it was.
    grep -q 'glColor3f(0.0f, 1.0f, 0.0f);' "$tree/tarvex1/bounce_model.cpp"
    # The commands' driver that the command built beside the program, for the screenshot.
    drive=$tree/build/$RUN_TEST_ARCH/tests/driver/drive
}

@test "a learner's tarvex1 with a green square runs, and its screenshot shows the green square" {
    run env -u DISPLAY -u WINE_SESSION_ROOT "$tree/scripts/run.sh" tarvex1 1
    assert_success
    assert_regex "${lines[-1]}" '^tarvex1 exited with code 0; screenshot: /'
    local picture=${lines[-1]#*screenshot: }
    assert "$drive" colour-box "$picture" 'rgb(0,255,0)'
    assert "$drive" colour-box "$picture" blue
    run "$drive" colour-box "$picture" red
    assert_failure 1
    assert_output "no pixel of rgb(255,0,0) in $picture"
}
