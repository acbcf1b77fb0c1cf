# shellcheck shell=bash
# Sourced by scripts/test.sh: the run's stages, each with its output in a log of its own under
# $logs, with when it started and ended and how it went; the table of the stages; and the run's
# verdict counted from the logs alone (run_verdict). The stages' own exit statuses are the
# other half of the verdict, which scripts/test.sh reads itself (docs/testing.md, "The
# verdict"). Every function reads logs, the folder that the sourcing script names, and
# TEST_T0, when the run started ($EPOCHREALTIME); each writes only in that folder.
#   stage NAME COMMAND...  runs COMMAND as the stage NAME, its output in NAME's log; its status
#   after STAGE...         waits, each for up to stage_wait_limit s, until those stages have
#                          ended; fails when one failed or did not end
#   show_as_it_comes COMMAND...
#                          COMMAND's output, as it comes, on file descriptor 3 too
#   busy_ticks STAT        the CPU time the whole machine has spent busy, in ticks
#   stage_table            the stages' table; reads TEST_BUSY0, the machine's busy ticks when
#                          the run started, and TEST_KIND, the kind of machine
#   entry_table CTEST-LOG...
#                          the ten entries whose processes took the most CPU, from ctest's
#                          logs (LastTest.log) and the line harness/entry_cpu.cpp closes each
#                          entry's output with, and what the shared sessions took
#   run_verdict            "test: N passed, M failed" counted from the logs; fails unless all
#                          passed
#   run_closing_line_passed OUTPUT
#                          whether a whole run's OUTPUT closes with a count that passed: the
#                          one reader of it from outside, for .ci/run
# stage_wait_limit is set here; a caller may lower it (the harness's own tests do).
# shellcheck disable=SC2154 # logs: the folder that the sourcing script names
# shellcheck source=harness/wait.sh
source "${BASH_SOURCE[0]%/*}/wait.sh"
# shellcheck source=harness/closing_lines.sh
source "${BASH_SOURCE[0]%/*}/closing_lines.sh"

# How long `after` waits for a stage to end: a guard far above any build measured
# (docs/testing.md, Figures), never what a run takes.
stage_wait_limit=3600

# _test_run_elapsed VAR: the seconds since the run started, to a tenth, in VAR. Both times have
# six decimals ($EPOCHREALTIME), so they are counted in microseconds, without a process.
_test_run_elapsed() {
    _test_run_tenths "$1" $(((${EPOCHREALTIME//[.,]/} - ${TEST_T0//[.,]/} + 50000) / 100000))
}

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

# stage NAME COMMAND...: runs COMMAND with its output in NAME's log, records when it started and
# ended and how it went, and shows the log when it ends (all of it on a failure, else the
# lines a runner ends with). Output of stages ending together is not interleaved.
stage() {
    local name=$1 log=$logs/$1.log status=0 now
    shift
    _test_run_elapsed now
    echo "$now" >"$logs/$name.start"
    # In a subshell of its own, whose `times` are then this stage's processes' CPU times alone.
    (
        code=0
        "$@" || code=$?
        # Not in a pipeline, whose `times` would be a new process's own.
        times >"$logs/$name.times"
        exit "$code"
    ) >"$log" 2>&1 || status=$?
    _test_run_elapsed now
    echo "$now $status" >"$logs/$name.end"
    local summary
    last_line summary "$log" "$_test_run_summary"
    {
        flock 9
        if [ "$status" = 0 ]; then
            echo "test: $name passed${summary:+: $summary}"
        else
            echo "test: $name FAILED (exit $status); its output, $log:"
            sed 's/^/    /' "$log"
        fi
    } 9>"$logs/.output"
    return "$status"
}

# The lines a runner closes its log with: ctest's and the plain count.
_test_run_summary='^([0-9]+% tests passed|[0-9]+ passed, [0-9]+ failed)'

# after STAGE... : waits until those stages have ended, each for up to stage_wait_limit
# seconds; fails if any of them failed or did not end in time, saying which.
after() {
    local name status
    for name in "$@"; do
        wait_until "$stage_wait_limit" "the end of stage $name" test -e "$logs/$name.end" ||
            { echo "not run: stage $name did not end"; return 1; }
        read -r _ status <"$logs/$name.end"
        [ "$status" = 0 ] || { echo "not run: stage $name failed"; return 1; }
    done
}

# show_as_it_comes COMMAND...: runs COMMAND with its output on this output and, as it comes, on
# file descriptor 3 (the terminal, a pipe or a file that the run's output goes to), for a stage
# whose progress is shown while it runs. Written through that descriptor itself: `tee /dev/fd/3`
# would open a file anew, truncated, and what the run had written there before would be lost.
show_as_it_comes() {
    local line
    "$@" 2>&1 | while IFS= read -r line || [ -n "$line" ]; do
        printf '%s\n' "$line"
        printf '%s\n' "$line" >&3
    done
    return "${PIPESTATUS[0]}"
}

# stage_table: the table of the stages, in the order they started, with their wall times and
# the CPU time of the processes they waited for (a session's detached wineserver and services
# too, reaped by its namespace's first process; but not those of the shared sessions), and how
# each went; then the whole machine's CPU time over the run.
stage_table() {
    local start name begun end status line times=() time cpu wall result now
    echo
    echo "test: stage            started    wall     CPU  result"
    for start in "$logs"/*.start; do
        name=${start##*/}
        name=${name%.start}
        read -r begun <"$start"
        end='?' status='?' cpu=0 wall='?'
        [ ! -e "$logs/$name.end" ] || read -r end status <"$logs/$name.end"
        [ "$end" = '?' ] || _test_run_tenths wall $((10#${end//[.,]/} - 10#${begun//[.,]/}))
        # The last line of `times`: its children's user and system time, "0m1.250s 0m0.310s".
        last_line line "$logs/$name.times"
        read -r -a times <<<"$line"
        for time in "${times[@]}"; do
            [[ $time =~ ^([0-9]+)m([0-9]+)[.,]([0-9]{3})s$ ]] || continue
            cpu=$((cpu + (BASH_REMATCH[1] * 60 + 10#${BASH_REMATCH[2]}) * 1000 +
                10#${BASH_REMATCH[3]}))
        done
        _test_run_tenths cpu $(((cpu + 50) / 100))
        [ "$status" = 0 ] && result=passed || result="FAILED"
        printf 'test: %-16s %6s s %6s s %6s s  %s\n' "$name" "$begun" "$wall" "$cpu" "$result"
    done | sort -k3 -n
    _test_run_elapsed now
    echo "test: all stages took $now s of wall time and" \
        "$((($(busy_ticks /proc/stat) - TEST_BUSY0 + 50) / 100)) s of the machine's CPU time," \
        "on $TEST_KIND"
}

# _test_run_tenths VAR TENTHS: VAR set to TENTHS of a second as seconds, "12.3".
_test_run_tenths() {
    printf -v "$1" '%d.%d' $(($2 / 10)) $(($2 % 10))
}

# entry_table CTEST-LOG...: the ten entries of those ctest logs whose processes took the most CPU
# time, with their wall time: the "entry_cpu: S s of CPU" line of each entry's output
# (harness/entry_cpu.cpp), which counts every process of the entry, its program's however Wine
# parents it. An entry that took turns in a shared session ("with_wine: in the test run's ...")
# is marked: its figure is its own processes', its program's and its launcher's; the wineserver,
# desktop and display that served it are the session's, whose figure its log's last line gives
# (session-ARCH.log in logs, harness/shared_session.sh), shared among the entries that took
# turns in it. An entry that ran through the helper but has no line (ctest killed it at its
# time-out) is named: its figure is not known. The host's GoogleTest cases (a few tenths of a
# second each) and the helper's own test (harness.entry_cpu), which do not run through it, are
# counted.
entry_table() {
    local log session line
    echo
    echo "test: the costliest entries                   CPU     wall"
    for log in "$@"; do
        [ -r "$log" ] || continue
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
            /^with_wine: in the test run.s / { shared = 1 }
            /^entry_cpu: [0-9.]+ s of CPU/ { cpu = $2 }
            /^Test time = / { wall = $4 }
            END { flush(); if (unmeasured) printf "- %d unmeasured\n", unmeasured }
        ' "$log"
    done | sort -k1,1 -g -r | awk '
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
                    "(the host" sprintf("%c", 39) "s GoogleTest cases and the helper" \
                    sprintf("%c", 39) "s own test)"
        }'
    for session in "$logs"/session-*.log; do
        [ -r "$session" ] || continue
        last_line line "$session"
        [[ $line != shared_session:* ]] || echo "test:   ${line#shared_session: }"
    done
}

# _test_run_counts_of VAR LOG: VAR set to "RAN FAILED", from the line that LOG's runner closed it
# with: ctest's last "N% tests passed, F tests failed out of RAN", or else a closing count
# "P passed, F failed" (closing_count: the static checks' last line), RAN then P + F; nothing
# when the log has neither.
_test_run_counts_of() {
    local -n _test_run_counts=$1
    local _test_run_line _test_run_passes _test_run_failures
    _test_run_counts=''
    last_line _test_run_line "$2" ' tests passed, ([0-9]*) tests failed out of ([0-9]*)$'
    if [ -n "$_test_run_line" ]; then
        _test_run_counts="${BASH_REMATCH[2]} ${BASH_REMATCH[1]}"
        return 0
    fi
    _test_run_line=$(closing_count "$2")
    if [ -n "$_test_run_line" ]; then
        read -r _test_run_passes _test_run_failures <<<"$_test_run_line"
        _test_run_counts="$((_test_run_passes + _test_run_failures)) $_test_run_failures"
    fi
}

# run_verdict: prints "test: N passed, M failed" and fails unless M is 0, N is not, and every
# stage ended with 0. It counts test entries from each stage's log (_test_run_counts_of): every
# ctest entry and every static check. A stage that failed without a failed entry in its count (it
# failed before its entries ran, or after they had passed), and one that never ended, count one
# failure each, named. A stage whose status was lost still counts its failed entries.
run_verdict() {
    local passed=0 failed=0 stages_failed=0 start name status counts ran failures
    for start in "$logs"/*.start; do
        name=${start##*/}
        name=${name%.start}
        status='never ended'
        [ ! -e "$logs/$name.end" ] || read -r _ status <"$logs/$name.end"
        _test_run_counts_of counts "$logs/$name.log"
        ran=0 failures=0
        [ -z "$counts" ] || read -r ran failures <<<"$counts"
        passed=$((passed + ran - failures))
        failed=$((failed + failures))
        [ "$status" = 0 ] || stages_failed=$((stages_failed + 1))
        if [ "$status" != 0 ] && [ "$failures" = 0 ]; then
            echo "test: stage $name failed ($status) with no failed test counted: one failure"
            failed=$((failed + 1))
        fi
    done
    echo "test: $passed passed, $failed failed"
    [ "$failed" = 0 ] && [ "$stages_failed" = 0 ] && [ "$passed" -gt 0 ]
}

# run_closing_line_passed OUTPUT: whether OUTPUT, what a run of scripts/test.sh printed, has a
# closing line that passed: its last line "test: N passed, M failed" (run_verdict's, read by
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
