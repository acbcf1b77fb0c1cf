#!/usr/bin/env bats
# harness/cleanup.sh: the commands a shell adds run when it exits, newest first, each once,
# whatever the others ended with; the shell's own exit status is kept, so that a failure is still
# reported after its cleanups; an EXIT trap set before still runs; a subshell's list is its own;
# a script's cleanup and a library's both run, whichever was added first. On SIGINT and SIGTERM
# to its process group a script says that it was interrupted, runs its cleanups and ends as
# killed by the signal, so that the shell that called it stops too.
bats_require_minimum_version 1.5.0
load assertions

setup() {
    source "$BATS_TEST_DIRNAME/../../harness/wait.sh"
}

# script BODY: runs BODY in a new bash that has sourced cleanup.sh, under bats's run.
script() {
    run bash -c "source '$BATS_TEST_DIRNAME/../../harness/cleanup.sh'
$1"
}

# interrupted SIGNAL BODY: BODY as a script that has sourced cleanup.sh, called by a shell that
# goes on after it ("after: STATUS") unless it stops, both in a process group of their own with
# the signals' default actions (a shell started in the background ignores SIGINT); once the
# script has printed "ready", SIGNAL goes to the group. The calling shell waits out a SIGTERM to
# see the script's status. Sets status (the calling shell's) and output as run does.
interrupted() {
    local out=$BATS_TEST_TMPDIR/out caller called
    printf 'source %q\n%s\n' "$BATS_TEST_DIRNAME/../../harness/cleanup.sh" "$2" \
        >"$BATS_TEST_TMPDIR/script.sh"
    env --default-signal=INT,TERM setsid bash -c 'trap "echo caller: SIGTERM" TERM
        bash "$0"; echo "after: $?"' "$BATS_TEST_TMPDIR/script.sh" >"$out" 2>&1 &
    caller=$!
    wait_until 60 "the script's ready line" grep -q '^ready$' "$out"
    kill -s "$1" -- "-$caller"
    wait_group "$caller" "the end of the script after SIG$1"
    status=$called
    output=$(cat "$out")
    mapfile -t lines <"$out"
}


# wait_group and group_ended, for the cases that interrupt a command.
load process_groups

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

@test "a script under errexit before it sources the libraries still stops at a failing command" {
    # As the commands do: set -euo pipefail first, then the libraries, which bring wait.sh and
    # the shell's own rm, mkdir, ln and mkfifo (harness/builtins.sh).
    local harness=$BATS_TEST_DIRNAME/../../harness
    run bash -c "set -euo pipefail
source '$harness/cleanup.sh'; source '$harness/namespaces.sh'; source '$harness/test_run.sh'
rm -f '$BATS_TEST_TMPDIR/none'; false; echo not reached"
    assert_failure 1
    assert_output ""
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

# a_library_starts: what a library such as harness/wine_session.sh does when it starts something.
library='a_library_starts() { cleanup_add echo "the library stopped it"; }'

@test "a script's cleanup and a library's both run, newest first, whichever came first" {
    local order expected
    for order in "own first" "library first"; do
        case $order in
        "own first")
            script "$library; cleanup_add echo own; a_library_starts"
            expected=$'the library stopped it\nown'
            ;;
        "library first")
            script "$library; a_library_starts; cleanup_add echo own"
            expected=$'own\nthe library stopped it'
            ;;
        esac
        assert_success
        assert_equal "$output" "$expected"
    done
}

@test "SIGINT and SIGTERM: said, the cleanups run, and the caller sees the script killed by it" {
    local row signal code
    # signal | what the calling shell sees: it stops on SIGINT, and waits out a SIGTERM
    for row in "INT 130" "TERM 143"; do
        read -r signal code <<<"$row"
        interrupted "$signal" 'cleanup_add echo cleaned; echo ready; sleep 600; echo not reached'
        assert_line "script: interrupted by SIG$signal"
        assert_line cleaned
        refute_line "not reached"
        if [ "$signal" = INT ]; then
            assert_equal "$status" 130
            refute_line --partial after
        else
            assert_line "after: $code"
        fi
    done
}

@test "a script with no cleanup of its own is interrupted the same, under the name it gives" {
    interrupted INT 'cleanup_signals demo; echo ready; sleep 600'
    assert_equal "$status" 130
    assert_line "demo: interrupted by SIGINT"
}

@test "a script waiting for a background command is interrupted at once, its cleanup run" {
    interrupted TERM 'cleanup_add echo cleaned; sleep 600 & echo ready; wait; echo not reached'
    assert_line "script: interrupted by SIGTERM"
    assert_line cleaned
    assert_line "after: 143"
}

@test "a script without these traps goes on after SIGINT: the case the traps are for" {
    # The sleep runs under timeout, in a process group of its own that the SIGINT misses: bash
    # takes it that its child handled the interrupt, and goes on. The ready line comes from
    # inside that group, so that the signal never comes before timeout has made it.
    interrupted INT 'timeout 2 bash -c "echo ready; exec sleep 600"; echo went on'
    assert_line "went on"
    interrupted INT 'cleanup_signals; timeout 2 bash -c "echo ready; exec sleep 600"; echo went on'
    refute_line "went on"
    assert_equal "$status" 130
}
