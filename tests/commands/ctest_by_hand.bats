#!/usr/bin/env bats
# ctest by hand, interrupted by Ctrl-C or killed by SIGKILL while one entry runs in the shared
# session that its fixture started and another in a session of its own, as a user runs one entry
# of a tree: no process of the run is left, though a killed ctest runs no fixture's cleanup. In
# the 64-bit tree alone, where a session costs least: the way out is the same for both.
# The ctest runs in a tree of its own (command_tree.bash), its entries through the tree's own
# harness.
bats_require_minimum_version 1.5.0
load ../harness/assertions
load command_tree
load ctest_folder
load run_processes

setup() {
    tree=$BATS_TEST_TMPDIR/tree
    command_tree "$tree"
    # Every process of the run inherits it: what is left of the run is found by it.
    marker=CTEST_BY_HAND_RUN=$BATS_TEST_TMPDIR
}

teardown() {
    [ -z "${caller:-}" ] || kill -KILL -- "-$caller" 2>/dev/null || true
}

@test "ctest by hand, interrupted by Ctrl-C or killed by SIGKILL while its entries run, leaves nothing" {
    local row signal to folder out=$BATS_TEST_TMPDIR/out
    # the signal | where it goes: Ctrl-C's to ctest's process group; SIGKILL to ctest alone,
    # which then runs no fixture's cleanup
    for row in "INT group" "KILL ctest"; do
        read -r signal to <<<"$row"
        folder=$BATS_TEST_TMPDIR/ctest-$signal
        a_ctest_folder "$folder"
        a_program_entry "$folder" shared shared
        a_program_entry "$folder" own own
        env -u DISPLAY -u WINE_SESSION_ROOT -u WINE_SESSION_SHARED "$marker" \
            env --default-signal=INT,TERM setsid ctest --test-dir "$folder" -j 3 >"$out" 2>&1 3>&- &
        caller=$!
        if ! wait_until 300 "both programs' start" programs_named tarvex1.exe 2; then
            cat "$out"
            return 1
        fi
        if [ "$to" = group ]; then
            kill -s "$signal" -- "-$caller"
        else
            kill -s "$signal" "$caller"
        fi
        wait "$caller" || true
        caller=''
        if ! run wait_until 60 "the end of every process of the run" no_process_of_the_run; then
            cat "$out"
        fi
        assert_success
    done
}
