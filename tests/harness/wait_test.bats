#!/usr/bin/env bats
# The harness's waits and scratch files (harness/wait.sh) and the shell's own mkdir
# (harness/builtins.sh), which the sessions, the namespaces and the commands use: a wait whose
# state never comes gives up within its limit, saying what did not happen and what its
# condition said last; one that cannot make its condition's file fails at once; scratch makes a
# new file, fifo or folder at each call and refuses a name that is taken; mkdir -p side by side
# makes every folder however the calls meet; and a call that blocks (wait_within) passes on what
# it said and its status or is ended at its limit, however it takes TERM.
#   bats tests/harness/wait_test.bats
# shellcheck disable=SC2154 # stderr, set by bats's run --separate-stderr
bats_require_minimum_version 1.5.0
load assertions

setup() {
    # shellcheck source=harness/wait.sh
    source "$BATS_TEST_DIRNAME/../../harness/wait.sh"
}

# said_last N: a condition that fails, saying which poll it was, in the file of its own counter.
said_last() {
    local polls
    polls=$(($(cat "$BATS_TEST_TMPDIR/polls" 2>/dev/null || echo 0) + 1))
    echo "$polls" >"$BATS_TEST_TMPDIR/polls"
    echo "not yet (poll $polls)"
    return 1
}

@test "a wait whose state never comes gives up and says what did not happen, and what it saw" {
    run --separate-stderr wait_until 0 "the impossible" said_last
    assert_failure 1
    assert_equal "$stderr" $'timeout: the impossible did not happen within 0 s\n    not yet (poll 1)'
    run --separate-stderr wait_until 1 "the impossible" said_last
    assert_failure 1
    assert_regex "$stderr" $'^timeout: the impossible did not happen within 1 s\n    not yet \\(poll [0-9]+\\)$'
}

@test "a wait that cannot make the file for its condition's output fails at once, saying so" {
    TMPDIR=$BATS_TEST_TMPDIR/none run --separate-stderr wait_until 100 "the state" said_last
    assert_failure 1
    assert_equal "$stderr" \
        "wait: no new file could be made as $BATS_TEST_TMPDIR/none/condition.XXXXXX (8 tries)"
    assert [ ! -e "$BATS_TEST_TMPDIR/polls" ]
}

@test "scratch makes a new empty file, fifo or folder at each call, from its template" {
    local first second fifo folder
    echo "another's" >"$BATS_TEST_TMPDIR/taken"
    scratch first file "$BATS_TEST_TMPDIR/shot-XXXXXX.png"
    scratch second file "$BATS_TEST_TMPDIR/shot-XXXXXX.png"
    scratch fifo fifo "$BATS_TEST_TMPDIR/pause.XXXXXX"
    scratch folder dir "$BATS_TEST_TMPDIR/run-XXXXXX"
    assert [ -d "$folder" ]
    assert_equal "$(stat -c %a "$folder")" 700
    assert [ "$first" != "$second" ]
    assert_regex "$first" "^$BATS_TEST_TMPDIR/shot-[0-9]+-[0-9]+\.png\$"
    assert [ -f "$first" ]
    assert [ ! -s "$first" ]
    assert [ -f "$second" ]
    assert [ ! -s "$second" ]
    assert [ -p "$fifo" ]
    # A template without XXXXXX names one file, which is taken: it is not made again.
    run scratch again file "$BATS_TEST_TMPDIR/taken"
    assert_failure
    assert_output "wait: no new file could be made as $BATS_TEST_TMPDIR/taken (8 tries)"
    assert_equal "$(cat "$BATS_TEST_TMPDIR/taken")" "another's"
}

@test "mkdir -p side by side makes the folders, however the calls meet, and says a real failure" {
    local round call calls pid
    # Six calls at once, each making the same folders on the way to a folder of its own; each
    # call's own status is waited for by its pid, which bash keeps however soon the call ends.
    for ((round = 1; round <= 30; round++)); do
        calls=()
        for call in 1 2 3 4 5 6; do
            mkdir -p "$BATS_TEST_TMPDIR/$round/a/b/c/$call" &
            calls+=($!)
        done
        for pid in "${calls[@]}"; do
            wait "$pid"
        done
        run ls "$BATS_TEST_TMPDIR/$round/a/b/c"
        assert_output $'1\n2\n3\n4\n5\n6'
    done
    run mkdir -p "$BATS_TEST_TMPDIR/taken/folder"
    assert_success
    : >"$BATS_TEST_TMPDIR/file"
    run mkdir -p "$BATS_TEST_TMPDIR/file/folder"
    assert_failure
    assert_output --partial "Not a directory"
}

# A call that blocks runs under a limit: what it says and its status pass on; one still running
# at the limit is ended, however it takes TERM, and the wait says what did not happen. Each
# sleep has a length of its own, by which none of it is found left.

@test "wait_within: a call passes on what it said and its status, or gives up at the limit" {
    local call=(
        # limit | the call | its status | its output | its standard error
        5 'echo said' 0 said ''
        5 'echo said >&2; exit 3' 3 '' said
        # Killed before the limit: its own end, not the limit's.
        5 'kill -KILL $$' 137 '' ''
        1 'exec sleep 987651' 1 '' "timeout: the call's end did not happen within 1 s"
        1 'trap "" TERM; exec sleep 987652' 1 '' "timeout: the call's end did not happen within 1 s"
    )
    local row
    for ((row = 0; row < ${#call[@]}; row += 5)); do
        run --separate-stderr wait_within "${call[row]}" "the call's end" sh -c "${call[row + 1]}"
        assert_equal "$status" "${call[row + 2]}"
        assert_equal "$output" "${call[row + 3]}"
        assert_equal "$stderr" "${call[row + 4]}"
    done
    run pgrep -f 'sleep 98765[12]'
    assert_failure
}

@test "wait_within refuses a limit of 0, which timeout takes for none, and a function" {
    local call
    for call in '0 x true' 'x x true' '5 x' '5 x said_last'; do
        # shellcheck disable=SC2086 # the words of the call
        run --separate-stderr wait_within $call
        assert_equal "$status" 2
        assert_regex "$stderr" '^wait_within: usage: '
    done
}
