#!/usr/bin/env bats
# harness/lifeline.cpp (LIFELINE, built in each tree), which keeps a shared session no longer
# than its ctest: the command's status when it ends first; the command killed, said, when the
# process it lives with ends first, however that ends; and the words it refuses.
bats_require_minimum_version 1.5.0
load assertions

@test "a command that ends first: its status, or 128 + the signal that killed it" {
    run "$LIFELINE" $$ bash -c 'exit 3'
    assert_failure 3
    run "$LIFELINE" $$ bash -c 'kill -KILL $$'
    assert_failure 137
    run "$LIFELINE" $$ true
    assert_success
}

@test "the process it lives with ends first, killed or not: the command is killed, and that said" {
    local signal partner
    for signal in TERM KILL; do
        sleep 600 3>&- &
        partner=$!
        run --separate-stderr "$LIFELINE" "$partner" bash -c "kill -$signal $partner; exec sleep 600"
        assert_failure 1
        # shellcheck disable=SC2154 # set by run --separate-stderr
        assert_regex "$stderr" "^lifeline: process $partner ended, and bash \(pid [0-9]+\) with it$"
    done
}

@test "words it refuses: no process, no command, a pid that is no number" {
    run "$LIFELINE" 999999999 true
    assert_failure 1
    assert_output --partial "lifeline: no process 999999999 to live with"
    local words
    for words in "" "$$" "x true" "0 true"; do
        # shellcheck disable=SC2086 # the words of each case
        run "$LIFELINE" $words
        assert_failure 2
        assert_output "usage: lifeline PID COMMAND..."
    done
}
