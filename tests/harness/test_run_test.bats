#!/usr/bin/env bats
# The test command's own machinery, tested: a stage's status and log; `after`, which waits for
# stages; the verdict counted from the stages' logs (every entry passed; one failed; the static
# checks' count; a stage failed before its entries ran, or after they had passed; a stage
# never ended; nothing ran); a stage's output shown as it comes without losing what the run
# printed before it, whether the run's output goes to a file, a pipe or a log that two runs
# write to one after the other; the closing table of the costliest entries, from ctest logs
# (the line of harness/entry_cpu.cpp); and the whole of scripts/test.sh on stand-ins for
# everything it runs, which fails through either of its two verdicts alone.
#   bats tests/harness/test_run_test.bats

setup() {
    load assertions
    load stand_ins
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    # shellcheck source=harness/test_run.sh
    source "$root/harness/test_run.sh"
    export TEST_T0=$EPOCHREALTIME TEST_BUSY0=0 TEST_KIND="a test of the test command"
    logs=$BATS_TEST_TMPDIR/logs
    mkdir "$logs"
}

# logs_of STAGE:STATUS[:CLOSING-LINES]...: a folder of stage logs as a run leaves them, STATUS
# "-" for a stage that never ended, CLOSING-LINES the log's last lines (\n between lines);
# prints its path.
logs_of() {
    local folder entry name status closing
    folder=$(mktemp -d "$BATS_TEST_TMPDIR/logs.XXXXXX")
    for entry in "$@"; do
        IFS=: read -r name status closing <<<"$entry"
        echo 1.0 >"$folder/$name.start"
        [ "$status" = - ] || echo "2.0 $status" >"$folder/$name.end"
        printf 'output of %s\n%b\n' "$name" "$closing" >"$folder/$name.log"
    done
    echo "$folder"
}

# verdict_is STATUS SAID STAGE:STATUS[:CLOSING-LINES]...: run_verdict over such logs passes
# (STATUS 0) or fails (1), and its last line is SAID.
verdict_is() {
    local expected=$1 said=$2
    shift 2
    logs=$(logs_of "$@")
    run run_verdict
    if [ "$expected" = 0 ]; then assert_success; else assert_failure; fi
    assert_equal "${lines[-1]}" "$said"
}

ctest_passed='100% tests passed, 0 tests failed out of 30'
ctest_one_failed='97% tests passed, 1 tests failed out of 30'
host_passed='100% tests passed, 0 tests failed out of 5'
checks_passed='8 passed, 0 failed'
checks_one_failed='7 passed, 1 failed'


# wait_group, group_ended and caller_saw, for the cases that interrupt a command.
load process_groups

@test "busy_ticks: the user, nice, system, irq and softirq ticks; not idle, iowait or steal" {
    # user nice system idle iowait irq softirq steal guest guest_nice
    printf 'cpu  1000 200 300 40000 5000 6 7 80000 0 0\ncpu0 1 1 1 1 1 1 1 1 0 0\n' \
        >"$BATS_TEST_TMPDIR/stat"
    run busy_ticks "$BATS_TEST_TMPDIR/stat"
    assert_success
    assert_output 1513
}

@test "stage_table: the stages in the order they began, their wall and CPU times, how each went" {
    printf '12.5\n' >"$logs/windows-tests.start"
    printf '54.7 0\n' >"$logs/windows-tests.end"
    printf '0m0.010s 0m0.002s\n1m40.250s 0m15.560s\n' >"$logs/windows-tests.times"
    printf '0.1\n' >"$logs/build-win64.start"
    printf '9.0 2\n' >"$logs/build-win64.end"
    printf '0m0.001s 0m0.000s\n0m41.949s 0m0.900s\n' >"$logs/build-win64.times"
    printf '9.1\n' >"$logs/host-tests.start"
    # The machine's CPU time: 305.5 s before the table, and what it spent meanwhile.
    local before after busy
    before=$(busy_ticks /proc/stat)
    TEST_BUSY0=$((before - 30550)) TEST_T0=${EPOCHREALTIME%[.,]*}.000000
    run stage_table
    after=$(busy_ticks /proc/stat)
    assert_success
    assert_equal "${lines[0]}" "test: stage            started    wall     CPU  result"
    assert_equal "${lines[1]}" "test: build-win64         0.1 s    8.9 s   42.8 s  FAILED"
    assert_equal "${lines[2]}" "test: host-tests          9.1 s      ? s    0.0 s  FAILED"
    assert_equal "${lines[3]}" "test: windows-tests      12.5 s   42.2 s  115.8 s  passed"
    local closing='^test: all stages took [0-9]+\.[0-9] s of wall time and [0-9]+ s of the'
    closing+=" machine's CPU time, on a test of the test command\$"
    assert_regex "${lines[4]}" "$closing"
    busy=${lines[4]#*wall time and }
    busy=${busy%% *}
    assert [ "$busy" -ge $(((30550 + 50) / 100)) ]
    assert [ "$busy" -le $(((after - before + 30550 + 50) / 100)) ]
}

@test "stage: a command's status is the stage's, recorded, and its log shown on a failure" {
    run stage failing bash -c 'echo "what it said"; exit 3'
    assert_failure 3
    assert_line 'test: failing FAILED (exit 3); its output, '"$logs/failing.log:"
    assert_line '    what it said'
    read -r _ recorded <"$logs/failing.end"
    assert_equal "$recorded" 3
}

@test "stage: a command that passes passes the stage, with its runner's closing line" {
    run stage passing echo "$checks_passed"
    assert_success
    assert_output "test: passing passed: $checks_passed"
    read -r _ recorded <"$logs/passing.end"
    assert_equal "$recorded" 0
}

@test "after: a stage that failed fails the stages waiting for it" {
    echo "2.0 1" >"$logs/build.end"
    run after build
    assert_failure
    assert_output "not run: stage build failed"
}

@test "after: a stage that never ends fails it within its limit, saying so" {
    stage_wait_limit=1
    run after build
    assert_failure
    assert_line "timeout: the end of stage build did not happen within 1 s"
    assert_line "not run: stage build did not end"
}

@test "after: stages that ended with 0" {
    echo "2.0 0" >"$logs/one.end"
    echo "2.0 0" >"$logs/two.end"
    run after one two
    assert_success
}

# The verdict counted from the logs: one case a row.

@test "verdict: every entry passed" {
    verdict_is 0 "test: 43 passed, 0 failed" setup:0 "static-checks:0:$checks_passed" \
        build-host:0 "host-tests:0:$host_passed" "windows-tests:0:$ctest_passed"
}

@test "verdict: one entry failed" {
    verdict_is 1 "test: 42 passed, 1 failed" setup:0 "static-checks:0:$checks_passed" \
        "host-tests:0:$host_passed" "windows-tests:8:$ctest_one_failed"
}

@test "verdict: the static checks failed" {
    verdict_is 1 "test: 30 passed, 1 failed" setup:0 static-checks:1 \
        "windows-tests:0:$ctest_passed"
}

@test "verdict: one static check failed, counted from its closing line" {
    verdict_is 1 "test: 37 passed, 1 failed" setup:0 "static-checks:1:$checks_one_failed" \
        "windows-tests:0:$ctest_passed"
}

@test "verdict: one static check failed, and its stage's status was lost" {
    verdict_is 1 "test: 37 passed, 1 failed" setup:0 "static-checks:0:$checks_one_failed" \
        "windows-tests:0:$ctest_passed"
}

@test "verdict: a closing count that ends in CR, as a line written under Wine, counts" {
    verdict_is 1 "test: 37 passed, 1 failed" setup:0 "static-checks:1:$checks_one_failed\r" \
        "windows-tests:0:$ctest_passed"
}

@test "verdict: a count that is not the log's last line is no runner's closing line" {
    verdict_is 1 "test: 0 passed, 1 failed" setup:0 "windows-tests:137:3 passed, 1 failed\nKilled"
}

@test "verdict: a build failed, so its tests never ran" {
    verdict_is 1 "test: 38 passed, 1 failed" setup:0 "static-checks:0:$checks_passed" \
        build-win32:2 "windows-tests:0:$ctest_passed"
}

@test "verdict: a stage failed after all its entries had passed" {
    verdict_is 1 "test: 38 passed, 1 failed" setup:0 "static-checks:0:$checks_passed" \
        "windows-tests:1:$ctest_passed"
}

@test "verdict: a stage never ended" {
    verdict_is 1 "test: 38 passed, 1 failed" setup:0 "static-checks:0:$checks_passed" \
        "windows-tests:0:$ctest_passed" host-tests:-
}

@test "verdict: nothing ran" {
    verdict_is 1 "test: 0 passed, 0 failed" setup:0 build-host:0
}

# A run as test.sh makes it: its output, descriptor 3 included, goes to OUT, and its set-up
# stage shows its lines as they come. Every line of the run must be there, in order, with no
# NUL byte where the file was truncated under the run.

run_once() { # run_once N: one run's lines, its set-up shown as test.sh shows it
    echo "run $1: first"
    exec 3>&1
    stage setup show_as_it_comes printf 'setup line 1\nsetup line 2\n'
    echo "run $1: last"
}

expected_run() { # expected_run N: what one run prints, in order
    printf 'run %s: first\nsetup line 1\nsetup line 2\ntest: setup passed\nrun %s: last\n' "$1" "$1"
}

# no_nul_byte FILE: whether FILE holds no NUL byte.
no_nul_byte() {
    ! tr -d '\n' <"$1" | grep -qaP '\x00'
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
            [ -z "$shared" ] || echo "with_wine: in the test run's win32 session"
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

@test "entry_table: the ten costliest entries of both logs, by CPU, shared ones marked, unknown named" {
    local windows host
    windows=$(ctest_log win32.a:12.5:20.0 win32.b:130.2:140.0 win64.c:7.0:9.5:shared \
        win64.d:9.9:10.0 win32.e:80.0:81.0 win32.f:1.0:2.0 win32.g:2.0:3.0 win32.h:3.5:4.0)
    host=$(ctest_log harness.i:44.4:50.0 Case.One:-:0.1 Case.Two:-:0.2 harness.j:0.5:1.0 \
        harness.k:100.0:101.0 harness.timed_out:?:600.0)
    printf 'wine_session: started\nshared_session: the shared win32 session took 12.3 s of CPU (its wineserver, services, desktop and display)\n' \
        >"$logs/session-win32.log"
    run entry_table "$windows" "$host" "$BATS_TEST_TMPDIR/no-such-log"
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
test:   and 2 entries that say nothing of their CPU (the host's GoogleTest cases and the helper's own test)
test:   the shared win32 session took 12.3 s of CPU (its wineserver, services, desktop and display)"
}

@test "nothing is lost when the run's output goes to a file" {
    (run_once 1) >"$BATS_TEST_TMPDIR/out" 2>&1
    assert no_nul_byte "$BATS_TEST_TMPDIR/out"
    assert_equal "$(cat -A "$BATS_TEST_TMPDIR/out")" "$(expected_run 1 | cat -A)"
}

@test "nothing is lost when the run's output goes to a pipe" {
    (run_once 1) 2>&1 | cat >"$BATS_TEST_TMPDIR/out"
    assert no_nul_byte "$BATS_TEST_TMPDIR/out"
    assert_equal "$(cat -A "$BATS_TEST_TMPDIR/out")" "$(expected_run 1 | cat -A)"
}

@test "nothing is lost when the run's output goes to a file that two runs write to" {
    { (run_once 1) && (run_once 2); } >"$BATS_TEST_TMPDIR/out" 2>&1
    assert no_nul_byte "$BATS_TEST_TMPDIR/out"
    assert_equal "$(cat -A "$BATS_TEST_TMPDIR/out")" "$( (expected_run 1; expected_run 2) | cat -A)"
}

# The whole test command, scripts/test.sh itself with every file it sources, in a tree whose
# set-up, static checks, Wine sessions, cmake, ctest and unshare are stand-ins: each passes, or
# fails when its word is in FAILING (check, build-NAME, host-ctest, windows-ctest).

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

# command_tree [count-made-to-pass] [statuses-lost]: makes that tree in $BATS_TEST_TMPDIR/tree,
# a copy of the file's own, its harness/test_run.sh the real one, with run_verdict made to pass
# whatever it counts, or every stage made to drop its command's status, when asked.
command_tree() {
    local tree=$BATS_TEST_TMPDIR/tree change
    cp -R "$BATS_FILE_TMPDIR/tree" "$tree"
    for change in "$@"; do
        case $change in
        count-made-to-pass)
            echo 'run_verdict() { echo "test: 1 passed, 0 failed"; }' ;;
        statuses-lost)
            echo 'eval "stage_with_status() $(declare -f stage | tail -n +2)"'
            echo 'status_lost() { "$@" || true; }'
            echo 'stage() { stage_with_status "$1" status_lost "${@:2}"; }' ;;
        *) return 1 ;;
        esac
    done >>"$tree/harness/test_run.sh"
}

# The file's tree, made once: its cases copy it, since finding what test.sh sources and writing
# the stand-ins is most of a case's work under bats.
setup_file() {
    load assertions
    load stand_ins
    local root tree=$BATS_FILE_TMPDIR/tree file files
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    mkdir -p "$tree/scripts" "$tree/harness" "$tree/bin"
    files=$(sourced_files "$root" scripts/test.sh) || return 1
    for file in scripts/test.sh $files; do
        mkdir -p "$tree/${file%/*}"
        cp "$root/$file" "$tree/$file"
    done
    # failing WORD: whether the stand-in for WORD is to fail.
    local failing='failing() { [[ " ${FAILING:-} " == *" $1 "* ]]; }'
    stand_in "$tree/scripts/setup.sh" <<'EOF_SETUP'
#!/usr/bin/env bash
echo "setup: everything is installed"
EOF_SETUP
    stand_in "$tree/scripts/check.sh" <<EOF_CHECK
#!/usr/bin/env bash
$failing
if failing check; then
    echo "check: FAILED: the C++ formatting" >&2
    echo "$checks_one_failed"
    exit 1
fi
echo "$checks_passed"
EOF_CHECK
    cat >"$tree/harness/wine_session.sh" <<'EOF_SESSION'
wine_session_prepare() { echo "prefix of $WINE_SESSION_ARCH booted"; }
wine_session_begin() { DISPLAY=:99 WINEPREFIX=/nowhere; }
wine_session_stop() { :; }
EOF_SESSION
    stand_in "$tree/bin/cmake" <<EOF_CMAKE
#!/usr/bin/env bash
$failing
# A build that goes on until it is ended, once it has said so in BLOCKED.
if [ "\$1 \$2" = "--preset \${BLOCKING:-}" ]; then
    touch "\$BLOCKED"
    exec -a "blocked-build-\$2-\$BLOCKED" sleep 600
fi
! failing "build-\$2" || { echo "cmake: \$2 does not build"; exit 1; }
EOF_CMAKE
    stand_in "$tree/bin/ctest" <<EOF_CTEST
#!/usr/bin/env bash
$failing
case " \$* " in
*" --preset host "*) which=host ran=5 ;;
*" -L host_programs "*) which=e2e ran=10 ;;
*) which=windows ran=30 ;;
esac
if failing "\$which-ctest"; then
    echo "80% tests passed, 1 tests failed out of \$ran"; exit 8
fi
echo "100% tests passed, 0 tests failed out of \$ran"
EOF_CTEST
    stand_in "$tree/bin/unshare" <<'EOF_UNSHARE'
#!/usr/bin/env bash
while [[ $1 == -* ]]; do shift; done
exec "$@"
EOF_UNSHARE
}

# test_command FAILING [COMMAND...]: runs, under `run`, the tree's scripts/test.sh with those
# stand-ins failing, as a run of its own even inside a real run's namespace; through COMMAND
# when one is given.
test_command() {
    local tree=$BATS_TEST_TMPDIR/tree
    run "${@:2}" env -u NAMESPACES_AGAIN -u TEST_KIND -u WINE_SESSION_SHARED \
        FAILING="$1" PATH="$tree/bin:$PATH" bash "$tree/scripts/test.sh" 3>&-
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

@test "test.sh: every stage passed" {
    command_tree
    test_command ""
    assert_success
    assert_equal "${lines[-1]}" "test: 53 passed, 0 failed"
}

@test "test.sh: on one CPU, which the pool shares out and both sessions run on" {
    local cpu
    # The last CPU of the scheduler's affinity list ("pid N's current affinity list: 0-3,8").
    cpu=$(taskset -cp $$)
    cpu=${cpu##*[-,: ]}
    command_tree
    test_command "" taskset -c "$cpu"
    assert_success
    assert_equal "${lines[-1]}" "test: 53 passed, 0 failed"
    assert_equal "$(cat "$BATS_TEST_TMPDIR/tree/build/windows/cpus.json")" \
        '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "'"$cpu"'", "slots": 1}]}]}'
    assert_equal "$(cat "$BATS_TEST_TMPDIR/tree/build/test-logs/win32.env" \
        "$BATS_TEST_TMPDIR/tree/build/test-logs/win64.env")" "export DISPLAY=:99 WINEPREFIX=/nowhere
shared_session_cpu_id=$cpu
export DISPLAY=:99 WINEPREFIX=/nowhere
shared_session_cpu_id=$cpu"
}

@test "test.sh: a static check failed" {
    command_tree
    test_command check
    assert_failure
    assert_equal "${lines[-1]}" "test: 52 passed, 1 failed"
}

@test "test.sh: a static check failed, every stage's status lost: the count fails the run" {
    command_tree statuses-lost
    test_command check
    assert_failure
    assert_equal "${lines[-1]}" "test: 52 passed, 1 failed"
}

@test "test.sh: every stage's status lost, all passed: the run passes" {
    command_tree statuses-lost
    test_command ""
    assert_success
}

@test "test.sh: an entry failed, the count made to pass: the stage's status fails the run" {
    command_tree count-made-to-pass
    test_command windows-ctest
    assert_failure
    assert_line "test: FAILED: stages that ended with a failure: windows-tests"
}

@test "test.sh: an end-to-end entry failed, the count made to pass: its stage's status fails the run" {
    command_tree count-made-to-pass
    test_command e2e-ctest
    assert_failure
    assert_line "test: FAILED: stages that ended with a failure: e2e-tests"
}

@test "test.sh: a host entry failed, the count made to pass: the stages' statuses fail the run" {
    command_tree count-made-to-pass
    test_command host-ctest
    assert_failure
    assert_line "test: FAILED: stages that ended with a failure: build-e2e/build-host/host-tests"
}

@test "test.sh: a static check failed, the count made to pass: its status fails the run" {
    command_tree count-made-to-pass
    test_command check
    assert_failure
    assert_line "test: FAILED: stages that ended with a failure: static-checks"
}

@test "test.sh: a build failed, the count made to pass: the stages' statuses fail the run" {
    command_tree count-made-to-pass
    test_command build-win32
    assert_failure
    assert_line --partial "build-win32"
    assert_line --partial "windows-tests"
}

@test "test.sh: the count made to pass, all passed: the run passes" {
    command_tree count-made-to-pass
    test_command ""
    assert_success
}

@test "test.sh: interrupted while it builds, it says so, ends as killed, and leaves no process" {
    source "$root/harness/wait.sh"
    command_tree
    # The real namespaces, whose end takes the build that never ends.
    rm "$BATS_TEST_TMPDIR/tree/bin/unshare"
    # shellcheck disable=SC2034 # called: set by wait_group, read by caller_saw
    local row signal code out=$BATS_TEST_TMPDIR/out caller called blocked
    # signal | what the calling shell sees: it stops on SIGINT, and waits out a SIGTERM
    for row in "INT 130" "TERM 143"; do
        read -r signal code <<<"$row"
        blocked=$BATS_TEST_TMPDIR/blocked-$signal
        env -u NAMESPACES_AGAIN -u TEST_KIND -u WINE_SESSION_SHARED BLOCKING=win64 \
            BLOCKED="$blocked" PATH="$BATS_TEST_TMPDIR/tree/bin:$PATH" \
            env --default-signal=INT,TERM setsid bash -c 'trap "echo caller: SIGTERM" TERM
                bash "$0"; echo "after: $?"' "$BATS_TEST_TMPDIR/tree/scripts/test.sh" \
            >"$out" 2>&1 3>&- &
        caller=$!
        wait_until 120 "the win64 build's start" test -e "$blocked"
        kill -s "$signal" -- "-$caller"
        wait_group "$caller" "the end of scripts/test.sh after SIG$signal"
        run cat "$out"
        assert_line "test: interrupted by SIG$signal"
        refute_line --regexp '^test: [0-9]+ passed'
        caller_saw "$signal" "$code"
        run pgrep -f -- "blocked-build-win64-$blocked"
        assert_failure
    done
}
