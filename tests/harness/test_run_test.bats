#!/usr/bin/env bats
# The test command, tested: the report that ends a run (harness/test_run.sh): the machine's busy
# ticks, the table of the costliest entries from ctest's log (the line of harness/entry_cpu.cpp,
# and the shared sessions' own), the count from ctest's JUnit report; the CPUs that a tree's
# configure gives ctest (harness/cpu_resources.sh); a tree's build (harness/build_tree.sh); and the whole of scripts/test.sh with the
# real ctest over stand-in trees, whose stand-in cmake writes each tree's entries: its status is
# ctest's, and it fails by it for a failing build, static check or entry, an entry that never
# runs, no entry at all, and a tree that does not configure; interrupted, it says so and leaves
# no process.
#   bats tests/harness/test_run_test.bats

setup() {
    load assertions
    load stand_ins
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    # shellcheck source=harness/test_run.sh
    source "$root/harness/test_run.sh"
}

@test "busy_ticks: the user, nice, system, irq and softirq ticks; not idle, iowait or steal" {
    # user nice system idle iowait irq softirq steal guest guest_nice
    printf 'cpu  1000 200 300 40000 5000 6 7 80000 0 0\ncpu0 1 1 1 1 1 1 1 1 0 0\n' \
        >"$BATS_TEST_TMPDIR/stat"
    run busy_ticks "$BATS_TEST_TMPDIR/stat"
    assert_success
    assert_output 1513
}

# junit_of STATUS...: a JUnit report as ctest writes it, one test case of each STATUS; prints
# its path.
junit_of() {
    local report status number=0
    report=$(mktemp "$BATS_TEST_TMPDIR/junit.XXXXXX")
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo "<testsuite name=\"t\" tests=\"$#\" failures=\"0\" disabled=\"0\" skipped=\"0\">"
        for status in "$@"; do
            number=$((number + 1))
            echo "	<testcase name=\"entry.$number\" classname=\"entry.$number\" time=\"0.1\" status=\"$status\">"
            echo "		<system-out>output</system-out>"
            echo "	</testcase>"
        done
        echo "</testsuite>"
    } >"$report"
    echo "$report"
}

@test "junit_count: passed are the cases that ran and passed; failed, notrun and a missing report fail" {
    local row statuses said
    # statuses | the count
    for row in "run run run|test: 3 passed, 0 failed" "run fail run|test: 2 passed, 1 failed" \
        "run notrun|test: 1 passed, 1 failed" "|test: 0 passed, 0 failed"; do
        IFS='|' read -r statuses said <<<"$row"
        # shellcheck disable=SC2086 # the statuses of each row
        run junit_count "$(junit_of $statuses)"
        assert_success
        assert_output "$said"
    done
    run junit_count "$BATS_TEST_TMPDIR/no-such-report"
    assert_output "test: 0 passed, 1 failed"
}

@test "cpu_resources.sh: every CPU of the affinity list with two slots, the host's three turns; the sessions' CPUs" {
    local cpu
    # The last CPU of the scheduler's affinity list ("pid N's current affinity list: 0-3,8").
    cpu=$(taskset -cp $$)
    cpu=${cpu##*[-,: ]}
    run taskset -c "$cpu" bash "$root/harness/cpu_resources.sh" "$BATS_TEST_TMPDIR/cpus.json"
    assert_success
    assert_output "1 $cpu $cpu"
    assert_equal "$(cat "$BATS_TEST_TMPDIR/cpus.json")" \
        '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "'"$cpu"'", "slots": 2}], "host": [{"id": "0", "slots": 3}]}]}'
}

@test "build_tree.sh: a tree without a cache or a build.ninja configured first; a build that fails fails it" {
    local tree=$BATS_TEST_TMPDIR/tree row failing
    mkdir -p "$tree/harness" "$tree/bin"
    cp "$root/harness/build_tree.sh" "$tree/harness/"
    # A cmake that records its words and fails when FAILING names its step.
    stand_in "$tree/bin/cmake" <<'EOF_CMAKE'
#!/usr/bin/env bash
echo "cmake $*" >>calls
case "$1 ${FAILING:-}" in
"--preset configure" | "--build build") exit 1 ;;
esac
[ "$1" != --preset ] || touch "build/$2/build.ninja" "build/$2/CMakeCache.txt"
EOF_CMAKE
    mkdir -p "$tree/build/win64"
    # what fails | the status | the calls
    for row in "|0|cmake --preset win64 --fresh;cmake --build --preset win64 -j 4 --target t" \
        "|0|cmake --build --preset win64 -j 4 --target t" "build|1|cmake --build --preset win64 -j 4 --target t"; do
        IFS='|' read -r failing expected calls <<<"$row"
        (cd "$tree" && rm -f calls)
        run env FAILING="$failing" PATH="$tree/bin:$PATH" bash "$tree/harness/build_tree.sh" win64 4 \
            --target t
        assert_equal "$status" "$expected"
        assert_equal "$(cat "$tree/calls")" "${calls//;/$'\n'}"
    done
    rm "$tree/build/win64/CMakeCache.txt"
    run env FAILING=configure PATH="$tree/bin:$PATH" bash "$tree/harness/build_tree.sh" win64 4
    assert_failure
    run bash "$tree/harness/build_tree.sh" win64
    assert_failure 2
    assert_output "usage: harness/build_tree.sh PRESET JOBS [BUILD-OPTION...]"
}

# ctest_log ENTRY:CPU:WALL[:shared]...: a ctest log (LastTest.log) of those entries, CPU "-"
# for one whose output has no entry_cpu line and that did not run through the helper, "?" for
# one that did; prints its path.
ctest_log() {
    local log entry name cpu wall shared number=0
    log=$(mktemp "$BATS_TEST_TMPDIR/LastTest.XXXXXX")
    for entry in "$@"; do
        IFS=: read -r name cpu wall shared <<<"$entry"
        number=$((number + 1))
        {
            echo "$number/$# Testing: $name"
            echo "$number/$# Test: $name"
            if [ "$cpu" = - ]; then
                echo "Command: \"/work/build/host/tests/$name\""
            else
                echo "Command: \"/work/build/win32/harness/entry_cpu\" \"bash\" \"$name.sh\""
            fi
            echo "Output:"
            echo "----------------------------------------------------------"
            [ -z "$shared" ] || echo "with_wine: in the shared win32 session of /work/build/win32/Testing/shared_session"
            echo "some output of $name"
            [ "$cpu" = - ] || [ "$cpu" = "?" ] || echo "entry_cpu: $cpu s of CPU"
            echo "<end of output>"
            echo "Test time =  $wall sec"
            echo "----------------------------------------------------------"
            echo "Test Passed."
        } >>"$log"
    done
    echo "$log"
}

@test "entry_table: the ten costliest entries, by CPU, shared ones marked, unknown named, the sessions' own" {
    local log
    log=$(ctest_log win32.a:12.5:20.0 win32.b:130.2:140.0 win64.c:7.0:9.5:shared \
        win64.d:9.9:10.0 win32.e:80.0:81.0 win32.f:1.0:2.0 win32.g:2.0:3.0 win32.h:3.5:4.0 \
        harness.i:44.4:50.0 host.build:-:10.1 checks.static:-:6.2 harness.j:0.5:1.0 \
        harness.k:100.0:101.0 harness.timed_out:?:600.0)
    echo "shared_session: the shared win32 session took 12.3 s of CPU (its wineserver, services, desktop and display)" \
        >>"$log"
    run entry_table "$log"
    assert_success
    assert_output "
test: the costliest entries                   CPU     wall
test:   win32.b                                 130.2 s  140.0 s
test:   harness.k                               100.0 s  101.0 s
test:   win32.e                                  80.0 s   81.0 s
test:   harness.i                                44.4 s   50.0 s
test:   win32.a                                  12.5 s   20.0 s
test:   win64.d                                   9.9 s   10.0 s
test:   *win64.c                                  7.0 s    9.5 s
test:   win32.h                                   3.5 s    4.0 s
test:   win32.g                                   2.0 s    3.0 s
test:   win32.f                                   1.0 s    2.0 s
test:   * took turns in a shared session: its own processes only
test:   CPU not known, the entry ended before it could say: harness.timed_out
test:   and 2 entries that say nothing of their CPU (the builds, the fixtures, the static checks and the helper's own test)
test:   the shared win32 session took 12.3 s of CPU (its wineserver, services, desktop and display)"
    run entry_table "$BATS_TEST_TMPDIR/no-such-log"
    assert_output "
test: the costliest entries                   CPU     wall
test:   no ctest log $BATS_TEST_TMPDIR/no-such-log"
}

# wait_group, group_ended and caller_saw, for the cases that interrupt a command.
load process_groups

# A run that a failed case left going, killed with its group.
teardown() {
    [ -z "${caller:-}" ] || kill -KILL -- "-$caller" 2>/dev/null || true
}

# sourced_files ROOT FILE...: the files under ROOT that the FILEs (paths under ROOT) source, and
# those that these source, and so on, each once, by their paths under ROOT, as a `source` line
# names them: a path as it stands, the scripts running from ROOT; a path from $(dirname
# "${BASH_SOURCE[0]}"), $(dirname "$0"), ${BASH_SOURCE[0]%/*}, ${0%/*} or $STEM_dir (STEM the
# sourcing file's name without its extension, as the libraries name their folder), the sourcing
# file's folder; any other, the "# shellcheck source=" line above it. A word that names no .sh
# or .bash file is a file written at run time, no library. Fails, naming the line, on a library
# it cannot place or that is not there.
sourced_files() {
    local top=$1 file folder stem line number word path previous part parts=() segments=()
    local -A seen=()
    local queue=("${@:2}")
    local source_word="(^|[^A-Za-z0-9_])source[[:space:]]+((\"[^\"]*\"|'[^']*'|[^[:space:];&|()\"']+)+)"
    while [ ${#queue[@]} -gt 0 ]; do
        file=${queue[0]}
        queue=("${queue[@]:1}")
        folder=.
        [[ $file != */* ]] || folder=${file%/*}
        stem=${file##*/}
        stem=${stem%.*}
        number=0 previous=''
        while IFS= read -r line || [ -n "$line" ]; do
            number=$((number + 1))
            # A glob first: a regular expression is compiled anew at each test.
            if [[ $line != *source* ]] || [[ $line =~ ^[[:space:]]*# ]]; then
                previous=$line
                continue
            fi
            while [[ $line =~ $source_word ]]; do
                word=${BASH_REMATCH[2]//[\"\']/}
                line=${line#*"${BASH_REMATCH[0]}"}
                [[ $word = *.sh || $word = *.bash ]] || continue
                word=${word//'$(dirname ${BASH_SOURCE[0]})'/$folder}
                word=${word//'$(dirname $0)'/$folder}
                word=${word//'${BASH_SOURCE[0]%/*}'/$folder}
                word=${word//'${0%/*}'/$folder}
                word=${word//"\$${stem}_dir"/$folder}
                path=$word
                if [[ $path = *'$'* ]]; then
                    path=''
                    [[ $previous =~ \#\ shellcheck\ source=([^[:space:]]+) ]] &&
                        path=${BASH_REMATCH[1]}
                fi
                # The path made plain, without a fork: this runs for each tree a case makes.
                parts=()
                IFS=/ read -r -a segments <<<"$path"
                for part in "${segments[@]}"; do
                    case $part in
                    '' | .) ;;
                    ..) parts=("${parts[@]:0:${#parts[@]}-1}") ;;
                    *) parts+=("$part") ;;
                    esac
                done
                path=''
                for part in "${parts[@]}"; do path+=${path:+/}$part; done
                if [ -z "$word" ] || [ ! -f "$top/$path" ]; then
                    echo "$file:$number: no library found for \"source $word\"" >&2
                    return 1
                fi
                [ -n "${seen[$path]:-}" ] || { seen[$path]=1; queue+=("$path"); echo "$path"; }
            done
            previous=$line
        done <"$top/$file"
    done
}

# a_command_tree FILE:LINES...: a tree in $BATS_TEST_TMPDIR/sources of those files, \n between
# lines; prints its path.
a_command_tree() {
    local top=$BATS_TEST_TMPDIR/sources entry
    for entry in "$@"; do
        mkdir -p "$top/$(dirname "${entry%%:*}")"
        printf '%b\n' "${entry#*:}" >"$top/${entry%%:*}"
    done
    echo "$top"
}

@test "the files a command sources: by each form of a source line, each once, a cycle too" {
    local top
    top=$(a_command_tree 'scripts/cmd.sh:source harness/a.sh\nbash -c '"'"'source harness/d.sh'"'"'' \
        'harness/a.sh:# source harness/none.sh\nsource "$(dirname "${BASH_SOURCE[0]}")/b.sh"' \
        'harness/b.sh:# shellcheck source=harness/c.sh\nsource "$dir/c.sh"\nsource "$0.env"' \
        'harness/c.sh:source harness/a.sh' 'harness/d.sh:')
    run sourced_files "$top" scripts/cmd.sh
    assert_success
    assert_output $'harness/a.sh\nharness/d.sh\nharness/b.sh\nharness/c.sh'
}

@test "the files a command sources: a library it cannot place fails, naming its line" {
    local top
    top=$(a_command_tree 'scripts/cmd.sh:source harness/a.sh' \
        'harness/a.sh:true\nsource "$somewhere/b.sh"' 'harness/b.sh:')
    run sourced_files "$top" scripts/cmd.sh
    assert_failure
    assert_line 'harness/a.sh:2: no library found for "source $somewhere/b.sh"'
}

# The file's tree, made once: its cases copy it, since finding what test.sh sources and writing
# the stand-ins is most of a case's work under bats. Its cmake is a stand-in that configures a
# tree by writing its CTestTestfile.cmake, whose entries end as FAILING, read when the tree is
# configured, says; ctest is the real one.
setup_file() {
    load assertions
    load stand_ins
    local root tree=$BATS_FILE_TMPDIR/tree file files
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    mkdir -p "$tree/scripts" "$tree/harness" "$tree/bin"
    files=$(sourced_files "$root" scripts/test.sh) || return 1
    for file in scripts/test.sh harness/build_tree.sh $files; do
        mkdir -p "$tree/${file%/*}"
        cp "$root/$file" "$tree/$file"
    done
    stand_in "$tree/scripts/setup.sh" <<'EOF_SETUP'
#!/usr/bin/env bash
echo "setup: everything is installed"
EOF_SETUP
    stand_in "$tree/bin/cmake" <<'EOF_CMAKE'
#!/usr/bin/env bash
# failing WORD: whether the stand-in for WORD is to fail.
failing() { [[ " ${FAILING:-} " == *" $1 "* ]]; }
# entry NAME STATUS [PROPERTY...]: an entry that ends with STATUS ("missing": a command that is
# not there).
entry() {
    local command="bash -c \"exit $2\""
    [ "$2" != missing ] || command='"/no/such/program"'
    echo "add_test($1 $command)"
    [ $# -lt 3 ] || echo "set_tests_properties($1 PROPERTIES ${*:3})"
}
# status WORD: 1 when WORD is failing, else 0.
status() { failing "$1" && echo 1 || echo 0; }
case "$1 $2" in
"--build "*) exit 0 ;;
"--preset "*) tree=$2 ;;
*) exit 2 ;;
esac
! failing "configure-$tree" || { echo "cmake: $tree does not configure"; exit 1; }
mkdir -p "build/$tree"
: >"build/$tree/build.ninja"
: >"build/$tree/CMakeCache.txt"
echo '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": 2}]}]}'     >"build/$tree/cpus.json"
{
    failing none && exit 0
    build="bash -c \"exit $(status "build-$tree")\""
    if [ "$tree" = "${BLOCKING:-}" ]; then
        build="bash -c \"touch '$BLOCKED'; exec -a blocked-build-$BLOCKED sleep 600\""
    fi
    echo "add_test($tree.build $build)"
    echo "set_tests_properties($tree.build PROPERTIES FIXTURES_SETUP ${tree}_build)"
    case $tree in
    host)
        entry host.unit "$(status entry)" FIXTURES_REQUIRED host_build
        entry checks.static "$(status check)" ;;
    win32) entry win32.entry 0 FIXTURES_REQUIRED win32_build ;;
    win64)
        never=0
        ! failing never-runs || never=missing
        entry win64.entry "$never" FIXTURES_REQUIRED win64_build ;;
    esac
} >"build/$tree/CTestTestfile.cmake"
EOF_CMAKE
    stand_in "$tree/bin/unshare" <<'EOF_UNSHARE'
#!/usr/bin/env bash
while [[ $1 == -* ]]; do shift; done
exec "$@"
EOF_UNSHARE
}

# test_command FAILING [COMMAND...]: runs, under `run`, a copy of the file's tree's
# scripts/test.sh with those stand-ins failing, as a run of its own even inside a real run's
# namespace; through COMMAND when one is given.
test_command() {
    local tree=$BATS_TEST_TMPDIR/tree
    cp -R "$BATS_FILE_TMPDIR/tree" "$tree"
    run "${@:2}" env -u NAMESPACES_AGAIN -u TEST_KIND -u NAMESPACES_TMPDIR \
        FAILING="$1" PATH="$tree/bin:$PATH" bash "$tree/scripts/test.sh" 3>&-
}

@test "test.sh: every entry passed: ctest's status, the count from its report last" {
    test_command ""
    assert_success
    assert_line "100% tests passed, 0 tests failed out of 7"
    assert_equal "${lines[-1]}" "test: 7 passed, 0 failed"
    assert [ -s "$BATS_TEST_TMPDIR/tree/build/test-logs/junit.xml" ]
}

@test "test.sh: what must fail it, by its status and its count" {
    local row failing said
    # what fails | the closing line
    for row in "build-host|test: 5 passed, 2 failed" "check|test: 6 passed, 1 failed" \
        "entry|test: 6 passed, 1 failed" "never-runs|test: 6 passed, 1 failed" \
        "none|test: 0 passed, 0 failed" "configure-win32|test: 0 passed, 1 failed"; do
        IFS='|' read -r failing said <<<"$row"
        rm -rf "$BATS_TEST_TMPDIR/tree"
        test_command "$failing"
        assert_failure
        assert_equal "${lines[-1]}" "$said"
    done
}

@test "test.sh: interrupted while it builds, it says so, ends as killed, and leaves no process" {
    source "$root/harness/wait.sh"
    # shellcheck disable=SC2034 # called: set by wait_group, read by caller_saw
    local row signal code out=$BATS_TEST_TMPDIR/out caller called blocked
    # signal | what the calling shell sees: it stops on SIGINT, and waits out a SIGTERM
    for row in "INT 130" "TERM 143"; do
        read -r signal code <<<"$row"
        blocked=$BATS_TEST_TMPDIR/blocked-$signal
        # A tree of its own, configured with the blocked build, and the real namespaces, whose
        # end takes the build that never ends.
        rm -rf "$BATS_TEST_TMPDIR/tree"
        cp -R "$BATS_FILE_TMPDIR/tree" "$BATS_TEST_TMPDIR/tree"
        rm "$BATS_TEST_TMPDIR/tree/bin/unshare"
        env -u NAMESPACES_AGAIN -u TEST_KIND -u NAMESPACES_TMPDIR BLOCKING=win64 \
            BLOCKED="$blocked" PATH="$BATS_TEST_TMPDIR/tree/bin:$PATH" \
            env --default-signal=INT,TERM setsid bash -c 'trap "echo caller: SIGTERM" TERM
                bash "$0"; echo "after: $?"' "$BATS_TEST_TMPDIR/tree/scripts/test.sh" \
            >"$out" 2>&1 3>&- &
        caller=$!
        wait_until 120 "the win64 build's start" test -e "$blocked"
        kill -s "$signal" -- "-$caller"
        wait_group "$caller" "the end of scripts/test.sh after SIG$signal"
        caller=''
        run cat "$out"
        assert_line "test: interrupted by SIG$signal"
        refute_line --regexp '^test: [0-9]+ passed'
        caller_saw "$signal" "$code"
        run pgrep -f -- "blocked-build-win64-$blocked"
        assert_failure
    done
}
