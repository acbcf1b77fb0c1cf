#!/usr/bin/env bats
# .ci/run, what CI runs, on a stand-in for scripts/test.sh: it fails a run by its exit status
# and, apart from it, by its closing line ("test: N passed, M failed", the last such line),
# which must be there and count no failure and some passes, even when the run ended with 0; it
# shows the run's output as it comes, and loses none of it when its own output goes to a file,
# as CI sends it; and where the kernel runs i386 code it makes a second run, --emulated, after
# a first that passed.
#   bats tests/harness/ci_run_test.bats
bats_require_minimum_version 1.5.0
load assertions

setup() {
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    tree=$BATS_TEST_TMPDIR/tree
    mkdir -p "$tree/.ci" "$tree/scripts"
    ln -s "$root/.ci/run" "$tree/.ci/"
    ln -s "$root/harness" "$tree/"
    runs=$BATS_TEST_TMPDIR/runs
    : >"$runs"
}

# test_command STATUS LINE...: the tree's scripts/test.sh: records its words in $runs, prints
# those lines and ends with STATUS.
test_command() {
    local status=$1
    shift
    {
        echo '#!/usr/bin/env bash'
        echo "echo \"scripts/test.sh \$*\" >>'$runs'"
        printf 'echo %q\n' "$@"
        echo "exit $status"
    } >"$tree/scripts/test.sh"
    chmod +x "$tree/scripts/test.sh"
}

# ci_run [I386_EMULATED]: .ci/run in the tree, as CI runs it (no standard input), on a machine
# whose kernel runs i386 code (no) or not (yes); sets status, output and lines as bats's run.
ci_run() {
    run env CI=true I386_EMULATED="${1:-no}" bash "$tree/.ci/run" </dev/null
}

# ci_verdict STATUS SAID TEST-STATUS LINE...: .ci/run over a test.sh that prints those lines and
# ends with TEST-STATUS passes (STATUS 0) or fails (1), having shown every line, and its last
# line is SAID ("" for the run's own last line).
ci_verdict() {
    local expected=$1 said=$2
    shift 2
    test_command "$@"
    ci_run yes
    assert_equal "$status" "$expected"
    local line
    for line in "${@:2}"; do
        assert_line "$line"
    done
    assert_equal "${lines[-1]}" "${said:-${*: -1}}"
}

counts_a_failure="ci: scripts/test.sh ended with 0, but the closing line counts a failure, or no \
test passed:"

@test "a run that ends with 0, its closing line counting no failure: CI passes" {
    ci_verdict 0 "" 0 "100% tests passed, 0 tests failed out of 297" "test: 297 passed, 0 failed"
}

@test "a run that ends with 0, its closing line counting a failure: CI fails" {
    ci_verdict 1 "$counts_a_failure test: 296 passed, 1 failed" \
        0 "The following tests FAILED:" \
        "test: 296 passed, 1 failed"
}

@test "a run that ends with 0 with no closing line: CI fails" {
    ci_verdict 1 'ci: scripts/test.sh ended with 0, but no closing line "test: N passed, M failed"' \
        0 "100% tests passed, 0 tests failed out of 297"
}

@test "a run that ends with 0, nothing passed: CI fails" {
    ci_verdict 1 "$counts_a_failure test: 0 passed, 0 failed" 0 "test: 0 passed, 0 failed"
}

@test "a run that ends with 0, a count passing and then its last counting a failure, after which it went on: CI fails" {
    ci_verdict 1 'ci: scripts/test.sh ended with 0, but no closing line "test: N passed, M failed"' \
        0 "test: 297 passed, 0 failed" "test: 296 passed, 1 failed" "test: the run took 80.0 s of wall time"
}

@test "a count indented in an entry's output is no closing line: CI fails" {
    ci_verdict 1 'ci: scripts/test.sh ended with 0, but no closing line "test: N passed, M failed"' \
        0 "    test: 297 passed, 0 failed"
}

@test "a run that ends with 1, its closing line counting no failure: CI fails" {
    ci_verdict 1 "ci: scripts/test.sh ended with 1" 1 "test: 297 passed, 0 failed"
}

@test "where the kernel runs i386 code: a second run, --emulated, after the first" {
    test_command 0 "test: 297 passed, 0 failed"
    ci_run no
    assert_success
    run cat "$runs"
    assert_output "$(printf 'scripts/test.sh \nscripts/test.sh --emulated')"
}

@test "where the kernel runs i386 code, a first run that fails: no second run" {
    test_command 0 "test: 296 passed, 1 failed"
    ci_run no
    assert_failure
    run cat "$runs"
    assert_output "scripts/test.sh "
}

@test "where i386 code is emulated: one run" {
    test_command 0 "test: 297 passed, 0 failed"
    ci_run yes
    assert_success
    run cat "$runs"
    assert_output "scripts/test.sh "
}

@test "the run's output shows as it comes, before the run ends" {
    # The stand-in prints a line, then ends only once that line has reached .ci/run's output.
    local out=$BATS_TEST_TMPDIR/out
    cat >"$tree/scripts/test.sh" <<EOF
#!/usr/bin/env bash
source "$root/harness/wait.sh"
echo "test: setup passed"
wait_until 60 "the line on .ci/run's output" grep -qx "test: setup passed" "$out" || exit 1
echo "test: 297 passed, 0 failed"
EOF
    chmod +x "$tree/scripts/test.sh"
    local status=0
    env CI=true I386_EMULATED=yes bash "$tree/.ci/run" </dev/null >"$out" 2>&1 || status=$?
    assert_equal "$status" 0
}

@test "nothing is lost when CI sends the output to a file" {
    local out=$BATS_TEST_TMPDIR/out
    test_command 0 "test: first" "test: 297 passed, 0 failed"
    {
        echo "CI: before"
        env CI=true I386_EMULATED=no bash "$tree/.ci/run" </dev/null
        echo "CI: after"
    } >"$out" 2>&1
    run cat -A "$out"
    assert_output "$(printf '%s$\n' "CI: before" "test: first" "test: 297 passed, 0 failed" \
        "test: first" "test: 297 passed, 0 failed" "CI: after")"
}
