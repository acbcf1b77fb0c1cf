# shellcheck shell=bash
# shellcheck disable=SC2154 # e2e_wait_limit, a setting of e2e_lib.sh
# Part of the end-to-end library (sourced by e2e_lib.sh): checks, waits on their conditions, and
# the test's count of passes and failures. Owns e2e_passes and e2e_failures, the count, which a
# caller may read and only _checks_tally changes, and e2e_expected_counts, the other runs whose
# counts this test must add.
#   check DESCRIPTION CONDITION [ARGS...] [-- CONDITION [ARGS...]]...
#                          one check: passes when every condition holds; a line and the count
#   count_failure WHY      a failure that is no check's, said as "FAIL: WHY" and counted
#   is_condition NAME      whether NAME is a function of the tests, which a condition must be
#   refuse_condition CALLER NAME
#                          for a function that takes a condition by name: fails, counting a
#                          failure, when NAME is none
#   quoted WORD...         the words on one line as a message shows them, the empty ones quoted
#   wait_for WHAT CONDITION [ARGS...]
#                          wait_until the condition holds, within e2e_wait_limit
#   wait_call WHAT PROGRAM [ARGS...]
#                          wait_within one call that blocks until WHAT, within e2e_wait_limit
#   expect_counts_of WHAT, add_counts_of LOG WHAT STATUS
#                          another run's counts, added to this test's
#   check_summary          the closing line "N passed, M failed", the test's verdict
# Globals: check, count_failure, refuse_condition and add_counts_of add to the count;
# expect_counts_of and add_counts_of set e2e_expected_counts; check_summary reads all three;
# wait_for reads e2e_wait_limit. The others read and set none.
# Conditions, of checks and of waits alike, are functions of the tests (is_condition); each says
# what differs when it does not hold, and none holds on an empty value.

e2e_passes=0
e2e_failures=0
declare -gA e2e_expected_counts=()

# _checks_tally PASSES FAILURES: adds to the test's counts; the one place that changes them.
_checks_tally() {
    e2e_passes=$((e2e_passes + $1))
    e2e_failures=$((e2e_failures + $2))
}

# count_failure WHY...: prints "FAIL: WHY" and counts one failure.
count_failure() {
    echo "FAIL: $*"
    _checks_tally 0 1
}

# check DESCRIPTION CONDITION [ARGS...] [-- CONDITION [ARGS...]]...: runs every condition and
# passes when all of them hold, printing "ok: DESCRIPTION"; else prints "FAIL: DESCRIPTION" and
# names each condition that did not hold, with what it said. A check with no condition, a -- with
# none after it, and a name that is no condition fail.
check() {
    local what=$1 condition=() report=() failed=0 line said trailing=no
    shift
    condition_output said check || return 1
    [ $# -gt 0 ] || set -- --
    while [ $# -gt 0 ]; do
        condition=()
        while [ $# -gt 0 ] && [ "$1" != -- ]; do
            condition+=("$1")
            shift
        done
        if [ $# -gt 0 ]; then
            shift
            [ $# -gt 0 ] || trailing=yes
        fi
        if [ ${#condition[@]} -eq 0 ]; then
            report+=("    no condition given")
            failed=1
        elif ! is_condition "${condition[0]}"; then
            report+=("    failed: $(quoted "${condition[@]}")"
                "        no function of the tests is named \"${condition[0]}\"")
            failed=1
        elif "${condition[@]}" >"$said" 2>&1; then
            while IFS= read -r line; do report+=("    $line"); done <"$said"
        else
            report+=("    failed: $(quoted "${condition[@]}")")
            while IFS= read -r line; do report+=("        $line"); done <"$said"
            failed=1
        fi
    done
    [ $trailing = no ] || { report+=("    no condition given after the last --"); failed=1; }
    if [ $failed = 0 ]; then
        echo "ok: $what"
        _checks_tally 1 0
    else
        count_failure "$what"
    fi
    [ ${#report[@]} -eq 0 ] || printf '%s\n' "${report[@]}"
    return $failed
}

# is_condition NAME: whether NAME is a function of the tests; a condition that is not, such as
# a slip in its name, would run whatever program has that name.
is_condition() {
    declare -F "$1" >/dev/null
}

# refuse_condition CALLER NAME: when NAME is no function of the tests, counts that as a failure
# of its own and fails.
refuse_condition() {
    is_condition "$2" && return 0
    count_failure "$1: no function of the tests is named \"$2\""
    return 1
}

# quoted WORD...: the words on a line, the empty ones and those with blanks quoted, a text of
# several lines by its first.
quoted() {
    local word line=()
    for word in "$@"; do
        [[ $word != *$'\n'* ]] || word="${word%%$'\n'*} ..."
        if [ -z "$word" ] || [[ $word = *[[:space:]]* ]]; then
            line+=("\"$word\"")
        else
            line+=("$word")
        fi
    done
    echo "${line[*]}"
}

# wait_for WHAT CONDITION [ARGS...]: wait_until (harness/wait.sh) the condition holds, for up to
# e2e_wait_limit; a name that is no condition fails at once, counted as a failure.
wait_for() {
    local what=$1
    shift
    refuse_condition wait_for "${1:-}" || return 1
    wait_until "$e2e_wait_limit" "$what" "$@"
}

# wait_call WHAT PROGRAM [ARGS...]: wait_within (harness/wait.sh) the one call of a program that
# blocks until WHAT has happened, for up to e2e_wait_limit. A limit of 0, which a test sets so
# that its waits give up after their first poll, leaves a call the library's 120 s: like that
# poll, the call is tried once, and only a hang is cut short.
wait_call() {
    wait_within "$((e2e_wait_limit > 0 ? e2e_wait_limit : 120))" "$@"
}

# expect_counts_of WHAT: another run of these checks, WHAT, whose counts add_counts_of must add
# to this test's before check_summary; one whose counts were never added fails the summary.
expect_counts_of() {
    e2e_expected_counts[$1]=expected
}

# add_counts_of LOG WHAT STATUS: adds the count that another run of these checks, WHAT, closed
# its LOG with (closing_count, harness/closing_lines.sh: LOG's last line) to this test's, STATUS
# being how that run ended. A run that reported no count, and one that ended with a failure
# after its checks had passed, count one failure each.
add_counts_of() {
    local counts passes failures
    [ -z "${e2e_expected_counts[$2]:-}" ] || e2e_expected_counts[$2]=added
    counts=$(closing_count "$1")
    if [ -z "$counts" ]; then
        count_failure "$2 reported no count of its checks (ended with $3)"
        return 1
    fi
    read -r passes failures <<<"$counts"
    _checks_tally "$passes" "$failures"
    if [ "$3" != 0 ] && [ "$failures" = 0 ]; then
        count_failure "$2 ended with $3 after its checks had passed"
        return 1
    fi
}

# check_summary: first a failure for each run that expect_counts_of named and add_counts_of never
# added; then the count of passes and failures, as the test's last line. Fails unless no check
# failed and at least one passed.
check_summary() {
    local what
    for what in "${!e2e_expected_counts[@]}"; do
        [ "${e2e_expected_counts[$what]}" = added ] ||
            count_failure "the counts of $what were never added to this test's"
    done
    echo "$e2e_passes passed, $e2e_failures failed"
    [ "$e2e_failures" -eq 0 ] && [ "$e2e_passes" -gt 0 ]
}
