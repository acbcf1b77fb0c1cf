#!/usr/bin/env bash
# The test command's own machinery, tested: its verdict from the stages' logs (every entry
# passed; one failed; a stage failed before its entries ran, or after they had passed; a stage
# never ended; nothing ran), and a stage's output shown as it comes without losing what the
# run printed before it, whether the run's output goes to a file, a pipe or a log that two runs
# write to one after the other.
#   tests/harness/test_run_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=harness/test-run.sh
source "$root/harness/test-run.sh"
# shellcheck source=tests/harness/self_test.sh
source "$root/tests/harness/self_test.sh"
export TEST_T0=$EPOCHREALTIME TEST_BUSY0=0 TEST_KIND="a test of the test command"


# logs_of STAGE:STATUS[:CLOSING-LINE]...: a folder of stage logs as a run leaves them, STATUS
# "-" for a stage that never ended; prints its path.
logs_of() {
    local folder entry name status closing
    folder=$(mktemp -d "$work/logs.XXXXXX")
    for entry in "$@"; do
        IFS=: read -r name status closing <<<"$entry"
        echo 1.0 >"$folder/$name.start"
        [ "$status" = - ] || echo "2.0 $status" >"$folder/$name.end"
        printf 'output of %s\n%s\n' "$name" "$closing" >"$folder/$name.log"
    done
    echo "$folder"
}

# verdict_of WHAT STATUS SAID STAGE:STATUS[:CLOSING-LINE]...: run_verdict over such logs ends with STATUS (0 or
# 1) and prints SAID as its last line.
verdict_of() {
    local what=$1 status=$2 said=$3 got last
    shift 3
    logs=$(logs_of "$@")
    got=$(run_verdict 2>&1)
    local ended=$?
    [ $ended = 0 ] || ended=1
    last=$(tail -n 1 <<<"$got")
    if [ "$ended" = "$status" ] && [ "$last" = "$said" ]; then
        verdict "$what" yes
    else
        verdict "$what: ended with $ended, not $status, or said \"$last\", not \"$said\"" no
    fi
}

ctest_passed='100% tests passed, 0 tests failed out of 30'
ctest_one_failed='97% tests passed, 1 tests failed out of 30'
verdict_of "every entry passed" 0 "test: 36 passed, 0 failed" \
    setup:0 static-checks:0 build-host:0 "host-tests:0:100% tests passed, 0 tests failed out of 5" \
    "windows-tests:0:$ctest_passed"
verdict_of "one entry failed" 1 "test: 35 passed, 1 failed" \
    setup:0 static-checks:0 "host-tests:0:100% tests passed, 0 tests failed out of 5" \
    "windows-tests:8:$ctest_one_failed"
verdict_of "the static checks failed" 1 "test: 30 passed, 1 failed" \
    setup:0 static-checks:1 "windows-tests:0:$ctest_passed"
verdict_of "a build failed, so its tests never ran" 1 "test: 31 passed, 1 failed" \
    setup:0 static-checks:0 build-win32:2 "windows-tests:0:$ctest_passed"
verdict_of "a stage failed after all its entries had passed" 1 "test: 31 passed, 1 failed" \
    setup:0 static-checks:0 "windows-tests:1:$ctest_passed"
verdict_of "a stage never ended" 1 "test: 31 passed, 1 failed" \
    setup:0 static-checks:0 "windows-tests:0:$ctest_passed" host-tests:-
verdict_of "nothing ran" 1 "test: 0 passed, 0 failed" setup:0 build-host:0

# A run as test.sh makes it: its output, descriptor 3 included, goes to OUT, and its set-up
# stage shows its lines as they come. Every line of the run must be there, in order, with no
# NUL byte where the file was truncated under the run.
logs=$work/run-logs
mkdir "$logs"
run_once() { # run_once N: one run's lines, its set-up shown as test.sh shows it
    echo "run $1: first"
    exec 3>&1
    stage setup shown printf 'setup line 1\nsetup line 2\n'
    echo "run $1: last"
}
expected_run() { # expected_run N: what one run prints, in order
    printf 'run %s: first\nsetup line 1\nsetup line 2\ntest: setup passed\nrun %s: last\n' "$1" "$1"
}
for how in file pipe "file that two runs write to"; do
    out=$work/out-${how// /-}
    case $how in
    file) (run_once 1) >"$out" 2>&1 ;;
    pipe) (run_once 1) 2>&1 | cat >"$out" ;;
    *) { (run_once 1) && (run_once 2); } >"$out" 2>&1 ;;
    esac
    expected=$(expected_run 1)
    [ "$how" = file ] || [ "$how" = pipe ] || expected+=$'\n'$(expected_run 2)
    if tr -d '\n' <"$out" | grep -qaP '\x00'; then
        verdict "nothing is lost when the run's output goes to a $how: NUL bytes in it" no
    else
        verdict "nothing is lost when the run's output goes to a $how: got $(cat -A "$out")" \
            "$([ "$(cat "$out")" = "$expected" ] && echo yes)"
    fi
done

self_test_summary
