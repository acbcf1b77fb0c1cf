# shellcheck shell=bash
# Sourced by scripts/test.sh, .ci/run and bench/test_command.sh: the report that ends a test run,
# after ctest's own, and the one reading of its closing line from outside. Reads and writes no
# global; each function prints its answer.
#   busy_ticks STAT        the CPU time the whole machine has spent busy, in ticks
#   entry_table CTEST-LOG  the ten entries whose processes took the most CPU, from ctest's log
#                          (LastTest.log) and the line harness/entry_cpu.cpp closes each entry's
#                          output with, and what the shared sessions took
#   junit_count JUNIT      "test: N passed, M failed" from ctest's JUnit report: an entry that
#                          did not run, or whose report is not there, counts as failed
#   run_closing_line_passed OUTPUT
#                          whether a whole run's OUTPUT closes with a count that passed: the
#                          one reader of it from outside, for .ci/run
# shellcheck source=harness/closing_lines.sh
source "${BASH_SOURCE[0]%/*}/closing_lines.sh"

# busy_ticks STAT: the CPU time the whole machine has spent busy, in clock ticks of 10 ms: the
# user, nice, system, irq and softirq fields of the cpu line of STAT (/proc/stat), whoever the
# process. Not the steal field, the time a virtual machine's host ran something else: that is
# no CPU time of this machine's, and it grows with the host's load.
busy_ticks() {
    local fields=()
    while read -r -a fields; do
        [ "${fields[0]}" != cpu ] || break
    done <"$1"
    echo $((fields[1] + fields[2] + fields[3] + fields[6] + fields[7]))
}

# entry_table CTEST-LOG: the ten entries of the log whose processes took the most CPU time,
# with their wall time: the "entry_cpu: S s of CPU" line of each entry's output
# (harness/entry_cpu.cpp), which counts every process of the entry, its program's however Wine
# parents it. An entry that took turns in a shared session ("with_wine: in the shared ...") is
# marked: its figure is its own processes', its program's and its launcher's; the wineserver,
# desktop and display that served it are the session's, whose figure its stop entry says,
# shared among the entries that took turns in it. An entry that ran through the helper but has
# no line (ctest killed it at its time-out) is named: its figure is not known. The fixtures,
# which run without it, are counted.
entry_table() {
    echo
    echo "test: the costliest entries                   CPU     wall"
    [ -r "$1" ] || { echo "test:   no ctest log $1"; return 0; }
    awk '
        function flush() {
            if (name != "" && cpu != "")
                printf "%s %s %s%s\n", cpu, wall, (shared ? "*" : ""), name
            else if (name != "" && measured)
                printf "? %s\n", name
            else if (name != "")
                unmeasured++
            name = ""; cpu = ""; wall = "?"; shared = 0; measured = 0
        }
        /^[0-9]+\/[0-9]+ Test: / { flush(); name = $3 }
        /^Command: .*\/harness\/entry_cpu" / { measured = 1 }
        /^with_wine: in the shared / { shared = 1 }
        /^entry_cpu: [0-9.]+ s of CPU/ { cpu = $2 }
        /^Test time = / { wall = $4 }
        END { flush(); if (unmeasured) printf "- %d unmeasured\n", unmeasured }
    ' "$1" | sort -k1,1 -g -r | awk '
        $1 == "-" { unmeasured += $2; next }
        $1 == "?" { unknown = unknown " " $2; next }
        ++shown <= 10 {
            printf "test:   %-38s %6.1f s %6.1f s\n", $3, $1, $2
            if ($3 ~ /^\*/) starred = 1
        }
        END {
            if (starred)
                print "test:   * took turns in a shared session: its own processes only"
            if (unknown != "")
                print "test:   CPU not known, the entry ended before it could say:" unknown
            if (unmeasured)
                printf "test:   and %d entries that say nothing of their CPU %s\n", unmeasured,
                    "(the builds, the fixtures, the static checks and the helper" \
                    sprintf("%c", 39) "s own test)"
        }'
    sed -n 's/^shared_session: \(the shared .* took .*\)/test:   \1/p' "$1"
}

# junit_count JUNIT: "test: N passed, M failed", from the status of each test case of ctest's
# JUnit report: "run" passed; "fail", "notrun" (a fixture that failed, an executable that is not
# there) and any other, failed. A report that is not there counts one failure.
junit_count() {
    local line passed=0 failed=0
    if [ ! -r "$1" ]; then
        echo "test: 0 passed, 1 failed"
        return 0
    fi
    while IFS= read -r line; do
        [[ $line =~ \<testcase\ .*\ status=\"([a-z]*)\" ]] || continue
        if [ "${BASH_REMATCH[1]}" = run ]; then
            passed=$((passed + 1))
        else
            failed=$((failed + 1))
        fi
    done <"$1"
    echo "test: $passed passed, $failed failed"
}

# run_closing_line_passed OUTPUT: whether OUTPUT, what a run of scripts/test.sh printed, has a
# closing line that passed: its last line "test: N passed, M failed" (junit_count's, read by
# closing_count), with M 0 and N above 0: a count with anything after it is none. When it has
# not, says so, with the line, on standard output. The run's own status is the caller's to
# check: this is the other half, read from outside the command.
run_closing_line_passed() {
    local counts passed failed
    counts=$(closing_count "$1")
    if [ -z "$counts" ]; then
        echo "no closing line \"test: N passed, M failed\""
        return 1
    fi
    read -r passed failed <<<"$counts"
    if [ "$failed" != 0 ] || [ "$passed" = 0 ]; then
        last_line counts "$1"
        echo "the closing line counts a failure, or no test passed: $counts"
        return 1
    fi
}
