#!/usr/bin/env bats
# An entry run by hand takes the path it takes in the test command: ctest -R of one entry of the
# tree (TREE, the Windows tree under test, of RUN_TEST_ARCH) brings the entries it needs, and no
# other: the tree's build for every entry; the prefix's boot for one with a Wine session; the
# shared session's start and stop for one that takes turns in it; the host tree's end-to-end
# programs for an end-to-end entry.
bats_require_minimum_version 1.5.0
load ../harness/assertions

# brings ENTRY FIXTURE...: ctest -R of ENTRY alone lists ENTRY and those fixtures' entries, in
# the tree's order.
brings() {
    local entry=$1 expected=() name
    shift
    run ctest --test-dir "$TREE" -N -R "^${entry//./\\.}\$"
    assert_success
    for name in "$@"; do
        expected+=("$RUN_TEST_ARCH.$name")
    done
    run bash -c 'grep -o "Test *#[0-9]*: .*" <<<"$0" | sed "s/^Test *#[0-9]*: //" | sort' "$output"
    assert_output "$(printf '%s\n' "${expected[@]}" "$entry" | sort)"
}

@test "an entry brings what it needs, as in the test command, and nothing else" {
    local a=$RUN_TEST_ARCH
    brings "$a.tarvex1_image" build
    brings "$a.support_test" build prefix shared_session shared_session_stop
    brings "$a.bounce_soak_test" build prefix
    brings "$a.tarvex1_end_to_end" build prefix e2e_programs
    brings "$a.run_command" build prefix
}
