#!/usr/bin/env bats
# harness/entry_cpu.cpp, the helper every entry runs through (ENTRY_CPU, built in each tree):
# its closing line counts the CPU time of every process of the command, one that Wine's double
# fork hands over among them, which the command never waits for; it ends with the command's
# status; it runs the command on the one CPU that ctest gave the entry, or where the scheduler
# puts it; a process that outlives the command is killed and named; and none outlives ctest.
bats_require_minimum_version 1.5.0
load assertions

# A shell's loop that spends a fifth of a second of CPU, by its own count, then says so.
spend='while read -r -a fields <"/proc/$BASHPID/stat"; [ $((fields[13] + fields[14])) -lt 20 ]
    do :; done; echo spent'

teardown() {
    pkill -f -- "left-behind-$BATS_TEST_NUMBER-$$" || true
}

# hundredths LINE: the hundredths of a second of the line "entry_cpu: S.SS s of CPU".
hundredths() {
    [[ $1 =~ ^entry_cpu:\ ([0-9]+)\.([0-9][0-9])\ s\ of\ CPU$ ]] || return 1
    echo $((BASH_REMATCH[1] * 100 + 10#${BASH_REMATCH[2]}))
}

@test "the CPU of every process is counted, a child's and one handed over by a double fork" {
    local how
    # how the busy process is started | what the command waits for
    for how in "bash -c '$spend'" "( (bash -c '$spend') & ); wait"; do
        run "$ENTRY_CPU" bash -c "$how; exit 3"
        assert_failure 3
        assert_line spent
        assert [ "$(hundredths "${lines[-1]}")" -ge 20 ]
    done
    run "$ENTRY_CPU" true
    assert_success
    assert_output "entry_cpu: 0.00 s of CPU"
}

@test "the command's status is the entry's: its exit code, or 128 + the signal that killed it" {
    run "$ENTRY_CPU" bash -c 'kill -KILL $$'
    assert_failure 137
    assert_output "entry_cpu: 0.00 s of CPU"
    run "$ENTRY_CPU" no-such-command
    assert_failure 127
    assert_line --partial "entry_cpu: cannot run no-such-command"
    run "$ENTRY_CPU"
    assert_failure 2
    assert_output "usage: entry_cpu COMMAND..."
}

@test "a process that outlives the command is killed, named and counted" {
    local marker=left-behind-$BATS_TEST_NUMBER-$$
    ENTRY_CPU_OUTLIVING_SECONDS=1 run "$ENTRY_CPU" bash -c "
        ( (exec -a $marker bash -c '$spend; sleep 600') </dev/null >/dev/null 2>&1 3>&- & )
        echo ended"
    assert_success
    assert_line ended
    assert_regex "${lines[-2]}" \
        '^entry_cpu: still running 1 s after the command ended, killed: [0-9]+ \((bash|sleep)\)$'
    assert [ "$(hundredths "${lines[-1]}")" -ge 20 ]
    run pgrep -f -- "$marker"
    assert_failure
}

@test "no process of the entry outlives ctest: its parent's end, killed or not, or SIGINT, SIGTERM or SIGHUP" {
    source "$BATS_TEST_DIRNAME/../../harness/wait.sh"
    local marker=left-behind-$BATS_TEST_NUMBER-$$ how who signal parent helper
    local out=$BATS_TEST_TMPDIR/out entry=$BATS_TEST_TMPDIR/entry.sh
    # A child and a process handed over by a double fork, which the command never waits for,
    # each found by its first word alone.
    printf '%s\n' "( (exec -a $marker sleep 600) & )" "exec -a $marker sleep 601" >"$entry"
    # how the entry is ended: its parent, which plays ctest, killed; or a signal to the helper
    for how in "parent KILL" "helper INT" "helper TERM" "helper HUP"; do
        read -r who signal <<<"$how"
        bash -c '"$0" bash "$1" & echo $! >"$2"; wait $!; echo "status $?"' "$ENTRY_CPU" \
            "$entry" "$BATS_TEST_TMPDIR/helper" >"$out" 2>&1 3>&- &
        parent=$!
        wait_until 60 "the entry's two processes" bash -c "[ \$(pgrep -c -f '^$marker ') = 2 ]"
        read -r helper <"$BATS_TEST_TMPDIR/helper"
        if [ "$who" = parent ]; then
            kill -KILL "$parent"
        else
            kill -s "$signal" "$helper"
        fi
        wait_until 60 "the end of the entry's processes after SIG$signal to its $who" \
            bash -c "! pgrep -f '^$marker ' && ! kill -0 $helper 2>/dev/null"
        wait "$parent" || true
        run cat "$out"
        assert_line --regexp "^entry_cpu: ended by signal (1|2|15); every process of the entry killed$"
        # The helper's status, as killed by the signal, when its parent is there to see it.
        [ "$who" = parent ] || assert_line "status $((128 + $(kill -l "$signal")))"
    done
}

# cpus_under COUNT GROUP...: runs, under `run`, the helper with ctest's resource variables of
# COUNT groups (empty: none given), each GROUP one's CPU; the command prints its CPU list and
# ends with 3.
cpus_under() {
    local count=$1 variables=() group=0 cpu
    shift
    for cpu; do
        variables+=("CTEST_RESOURCE_GROUP_${group}_CPUS=$cpu")
        group=$((group + 1))
    done
    run env -u CTEST_RESOURCE_GROUP_0_CPUS -u CTEST_RESOURCE_GROUP_1_CPUS \
        CTEST_RESOURCE_GROUP_COUNT="$count" "${variables[@]}" "$ENTRY_CPU" \
        awk '/^Cpus_allowed_list:/ { print $2 } END { exit 3 }' /proc/self/status
}

@test "the command on the one CPU that ctest gave it, or where the scheduler puts it" {
    local all cpu
    all=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
    # The last CPU of the scheduler's affinity list ("pid N's current affinity list: 0-3,8").
    cpu=$(taskset -cp $$)
    cpu=${cpu##*[-,: ]}
    cpus_under 1 "id:$cpu,slots:1"
    assert_failure 3
    assert_equal "${lines[0]}" "$cpu"
    # Two CPUs are the entry's own to use (the release test's sessions), and none is no CPU.
    cpus_under 2 "id:$cpu,slots:1" "id:0,slots:1"
    assert_failure 3
    assert_equal "${lines[0]}" "$all"
    cpus_under ""
    assert_failure 3
    assert_equal "${lines[0]}" "$all"
    # A group that names no CPU runs nothing.
    cpus_under 1 "slots:1"
    assert_failure 1
    assert_output 'entry_cpu: no CPU in CTEST_RESOURCE_GROUP_0_CPUS="slots:1"'
}
