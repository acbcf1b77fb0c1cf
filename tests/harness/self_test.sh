# shellcheck shell=bash
# Sourced by the end-to-end library's own test (e2e_lib_test.sh): its verdicts, counted in plain
# shell rather than with the end-to-end library that it tests.
#   verdict WHAT yes|no    one case: a line when it failed, and the count
#   self_test_summary      the closing line "N passed, M failed"; fails unless M is 0 and N is not
self_test_passes=0
self_test_failures=0

verdict() {
    if [ "$2" = yes ]; then
        self_test_passes=$((self_test_passes + 1))
    else
        echo "FAIL: $1"
        self_test_failures=$((self_test_failures + 1))
    fi
}

self_test_summary() {
    echo "$self_test_passes passed, $self_test_failures failed"
    [ "$self_test_failures" = 0 ] && [ "$self_test_passes" -gt 0 ]
}
