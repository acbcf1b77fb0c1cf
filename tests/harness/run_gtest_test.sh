#!/usr/bin/env bash
# The GoogleTest entries' verdict, harness/run-gtest.sh, on commands that print what a test
# program under the launcher prints: it passes only on a launcher's exit code of 0 with closing
# lines of at least one test, all passed, whatever status the command itself ends with, and
# every other case fails with its reason.
#   tests/harness/run_gtest_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/harness/self_test.sh
source "$root/tests/harness/self_test.sh"

ran_two=$'[==========] 2 tests from 1 test suite ran. (5 ms total)\r\n[  PASSED  ] 2 tests.\r'
one_failed=$'[==========] 2 tests from 1 test suite ran. (5 ms total)\r\n[  PASSED  ] 1 test.\r
[  FAILED  ] 1 test, listed below:\r\n[  FAILED  ] Suite.Fails\r'
ran_none=$'[==========] 0 tests from 0 test suites ran. (0 ms total)\r\n[  PASSED  ] 0 tests.\r'

# verdict_of WHAT STATUS PATTERN OUTPUT COMMAND-STATUS: runs run-gtest.sh on a command that
# prints OUTPUT and ends with COMMAND-STATUS, and requires its status and a line matching
# PATTERN (grep -E).
verdict_of() {
    local what=$1 expected=$2 pattern=$3 status
    printf '%s\n' "$4" >"$work/printed"
    bash "$root/harness/run-gtest.sh" bash -c 'cat "$1"; exit "$2"' - "$work/printed" "$5" \
        >"$work/said" 2>&1
    status=$?
    if [ "$status" != "$expected" ]; then
        verdict "$what: ended with $status, not $expected: $(cat "$work/said")" no
    elif ! grep -qE -- "$pattern" "$work/said"; then
        verdict "$what: no line matches \"$pattern\" in: $(cat "$work/said")" no
    else
        verdict "$what" yes
    fi
}

verdict_of "every test passed and the program ended with 0" 0 '^run-gtest: passed: 2 tests' \
    "$ran_two"$'\nlauncher: exit 0\r' 0
verdict_of "the launcher's process killed after its line: the line counts" 0 \
    '^run-gtest: passed: 2 tests' "$ran_two"$'\nlauncher: exit 0\r' 137
verdict_of "a program that crashed after its tests passed" 1 \
    '^run-gtest: FAILED: the program ended with status 3221225477$' \
    "$ran_two"$'\nlauncher: exit 3221225477\r' 0
verdict_of "no exit code from the launcher, as when the session did not start" 1 \
    '^run-gtest: FAILED: the launcher gave no exit code \(the command ended with status 1\)$' \
    "" 1
verdict_of "closing lines but no exit code" 1 '^run-gtest: FAILED: the launcher gave no exit code' \
    "$ran_two" 0
verdict_of "a failed test" 1 '^run-gtest: FAILED: GoogleTest reports failed tests' \
    "$one_failed"$'\nlauncher: exit 1\r' 0
verdict_of "no test ran" 1 '^run-gtest: FAILED: the program ran no test$' \
    "$ran_none"$'\nlauncher: exit 0\r' 0
verdict_of "no closing lines" 1 "^run-gtest: FAILED: GoogleTest's closing lines are missing" \
    $'[ RUN      ] Suite.Hangs\r\nlauncher: exit 0\r' 0

self_test_summary
