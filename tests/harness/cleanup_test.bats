#!/usr/bin/env bats
# harness/cleanup.sh: the commands a shell adds run when it exits, newest first, each once,
# whatever the others ended with; the shell's own exit status is kept, so that a failure is still
# reported after its cleanups; an EXIT trap set before still runs; a subshell's list is its own.
bats_require_minimum_version 1.5.0
bats_load_library bats-support
bats_load_library bats-assert

# script BODY: runs BODY in a new bash that has sourced cleanup.sh, under bats's run.
script() {
    run bash -c "source '$BATS_TEST_DIRNAME/../../harness/cleanup.sh'
$1"
}

@test "the commands run at exit, newest first, and each only once" {
    script 'cleanup_add echo first; cleanup_add echo "second one"; cleanup_add echo first
        echo body'
    assert_success
    assert_equal "$output" $'body\nsecond one\nfirst'
}

@test "the shell's exit status is kept: an exit with 3 still ends with 3" {
    script 'cleanup_add echo cleaned; exit 3'
    assert_failure 3
    assert_output cleaned
}

@test "a command that fails under errexit still fails the shell, after the cleanups" {
    script 'set -e; cleanup_add echo cleaned; false; echo not reached'
    assert_failure 1
    assert_output cleaned
}

@test "a cleanup that fails neither stops the others nor changes the status" {
    script 'cleanup_add echo last; cleanup_add false; cleanup_add echo first; exit 4'
    assert_failure 4
    assert_equal "$output" $'first\nlast'
}

@test "an EXIT trap set before runs too, last" {
    script "trap 'echo the earlier trap' EXIT; cleanup_add echo added"
    assert_success
    assert_equal "$output" $'added\nthe earlier trap'
}

@test "a subshell runs its own cleanups and never its parent's" {
    script 'cleanup_add echo parent; (cleanup_add echo child; echo in the subshell); echo after'
    assert_success
    assert_equal "$output" $'in the subshell\nchild\nafter\nparent'
}
