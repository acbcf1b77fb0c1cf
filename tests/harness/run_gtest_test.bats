#!/usr/bin/env bats
# The GoogleTest entries' verdict, harness/run_gtest.sh, on commands that print what a test
# program under the launcher prints: it passes only on a launcher's exit code of 0 with closing
# lines of at least one test, all passed, whatever status the command itself ends with, and
# every other case fails with its reason.
#   bats tests/harness/run_gtest_test.bats

setup() {
    load assertions
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
}

ran_two=$'[==========] 2 tests from 1 test suite ran. (5 ms total)\r\n[  PASSED  ] 2 tests.\r'
one_failed=$'[==========] 2 tests from 1 test suite ran. (5 ms total)\r\n[  PASSED  ] 1 test.\r
[  FAILED  ] 1 test, listed below:\r\n[  FAILED  ] Suite.Fails\r'
ran_none=$'[==========] 0 tests from 0 test suites ran. (0 ms total)\r\n[  PASSED  ] 0 tests.\r'

# run_gtest_on OUTPUT COMMAND-STATUS: runs run_gtest.sh, under bats' `run`, on a command that
# prints OUTPUT and ends with COMMAND-STATUS.
run_gtest_on() {
    printf '%s\n' "$1" >"$BATS_TEST_TMPDIR/printed"
    # shellcheck disable=SC2016 # the inner script's own arguments
    run bash "$root/harness/run_gtest.sh" bash -c 'cat "$1"; exit "$2"' - \
        "$BATS_TEST_TMPDIR/printed" "$2"
}

@test "every test passed and the program ended with 0" {
    run_gtest_on "$ran_two"$'\nlauncher: exit 0\r' 0
    assert_success
    assert_line --regexp '^run_gtest: passed: 2 tests'
}

@test "the launcher's process killed after its line: the line counts" {
    run_gtest_on "$ran_two"$'\nlauncher: exit 0\r' 137
    assert_success
    assert_line --regexp '^run_gtest: passed: 2 tests'
}

@test "a program that crashed after its tests passed" {
    run_gtest_on "$ran_two"$'\nlauncher: exit 3221225477\r' 0
    assert_failure 1
    assert_line --regexp '^run_gtest: FAILED: the program ended with status 3221225477$'
}

@test "no exit code from the launcher, as when the session did not start" {
    run_gtest_on "" 1
    assert_failure 1
    assert_line --regexp \
        '^run_gtest: FAILED: the launcher gave no exit code \(the command ended with status 1\)$'
}

@test "closing lines but no exit code" {
    run_gtest_on "$ran_two" 0
    assert_failure 1
    assert_line --regexp '^run_gtest: FAILED: the launcher gave no exit code'
}

@test "a failed test" {
    run_gtest_on "$one_failed"$'\nlauncher: exit 1\r' 0
    assert_failure 1
    assert_line --regexp '^run_gtest: FAILED: GoogleTest reports failed tests'
}

@test "no test ran" {
    run_gtest_on "$ran_none"$'\nlauncher: exit 0\r' 0
    assert_failure 1
    assert_line --regexp '^run_gtest: FAILED: the program ran no test$'
}

@test "no closing lines" {
    run_gtest_on $'[ RUN      ] Suite.Hangs\r\nlauncher: exit 0\r' 0
    assert_failure 1
    assert_line --regexp "^run_gtest: FAILED: GoogleTest's closing lines are missing"
}

# Wine's error messages: kept out of the output shown as it comes, and shown after the reasons
# of a failure, so that a Wine process that ended before its launcher's line says why.
wine_error='0024:err:module:import_dll Library MSVCRT.dll not found'

@test "a Wine process that ended before the launcher's line: Wine's errors are shown" {
    run_gtest_on "$wine_error" 1
    assert_failure 1
    assert_line --index 0 --regexp '^run_gtest: FAILED: the launcher gave no exit code'
    assert_line "run_gtest: Wine's error messages (1, the last 40):"
    assert_line "    wine: $wine_error"
}

@test "a Wine process that ended before the launcher's line without a word: that is said" {
    run_gtest_on "" 1
    assert_failure 1
    assert_line "run_gtest: Wine wrote no error message"
}

@test "Wine's lines after the launcher's: the launcher's last line counts, not the last line" {
    run_gtest_on "$ran_two"$'\nlauncher: exit 0\r\n'"$wine_error" 0
    assert_success
    assert_line --regexp '^run_gtest: passed: 2 tests'
}

@test "Wine's errors in a passing run are not shown" {
    run_gtest_on "$wine_error"$'\n'"$ran_two"$'\nlauncher: exit 0\r' 0
    assert_success
    refute_line --partial "import_dll"
}
