#!/usr/bin/env bats
# scripts/run.sh interrupted as a user interrupts it, on one architecture (RUN_TEST_ARCH): once
# its program runs without a display, SIGINT (win32) or SIGTERM (win64) goes to its process
# group, as Ctrl-C or a kill of the group sends it. The command must say that it was
# interrupted, end as killed by that signal, so that a calling shell stops on SIGINT and sees
# 143 for SIGTERM, leave no process of the run behind (Xvfb, Wine's programs and servers), and
# leave its tree fit for the next run, which must run the program and end with 0.
# An entry's session, harness/with_wine.sh as ctest starts it, killed by SIGKILL while its program
# runs, as ctest's time-out kills it, must leave no process either; and while it runs, every
# process of the session writes its temporary files in the run's folder under build/ and its
# cache in build/cache, and Xvfb has no socket in the file system.
# The command runs in a tree of its own (command_tree.bash): links to the repository's
# files, the build trees among them, and a build/ of its own for what a run writes.
bats_require_minimum_version 1.5.0
load ../harness/assertions
load command_tree
load run_processes
# wait_group and caller_saw, for the interrupted command.
load ../harness/process_groups

setup() {
    tree=$BATS_TEST_TMPDIR/tree
    command_tree "$tree"
    # Every process of the run inherits it: what is left of the run is found by it.
    marker=INTERRUPT_TEST_RUN=$BATS_TEST_TMPDIR
}

teardown() {
    [ -z "${caller:-}" ] || kill -KILL -- "-$caller" 2>/dev/null || true
}

# program_runs: whether the program runs under Wine in the tree's prefix.
program_runs() {
    local proc
    for proc in $(run_pids); do
        grep -qsa 'tarvex1\.exe' "/proc/$proc/cmdline" && return 0
    done
    echo "no tarvex1.exe of the run runs"
    return 1
}

@test "interrupted while its program runs, it says so, ends as killed, and leaves nothing" {
    # shellcheck disable=SC2034 # called: set by wait_group, read by caller_saw
    local signal code out=$BATS_TEST_TMPDIR/out called
    case $RUN_TEST_ARCH in
    win32) signal=INT code=130 ;;
    win64) signal=TERM code=143 ;;
    esac
    # A calling shell that goes on after the command unless it stops, and waits out a SIGTERM;
    # both in a group of their own with the signals' default actions.
    env -u DISPLAY -u WINE_SESSION_ROOT "$marker" env --default-signal=INT,TERM setsid \
        bash -c 'trap "echo caller: SIGTERM" TERM
            "$0" "$@"; echo "after: $?"' "$tree/scripts/run.sh" --arch "$RUN_TEST_ARCH" \
        tarvex1 600 >"$out" 2>&1 3>&- &
    caller=$!
    if ! wait_until 300 "the program's start" program_runs; then
        cat "$out"
        return 1
    fi
    kill -s "$signal" -- "-$caller"
    if ! wait_group "$caller" "the end of scripts/run.sh after SIG$signal"; then
        cat "$out"
        return 1
    fi
    caller=''
    run cat "$out"
    assert_line "run: interrupted by SIG$signal"
    refute_line --partial "exited with code"
    caller_saw "$signal" "$code"
    run no_process_of_the_run
    assert_success

    # The next run in the same tree, its waits as long as the whole entry's guard allows: what
    # is tested is that the tree works, not how fast the machine is.
    run env -u DISPLAY -u WINE_SESSION_ROOT RUN_WAIT_SECONDS=240 "$tree/scripts/run.sh" \
        --arch "$RUN_TEST_ARCH" tarvex1 1
    assert_success
    assert_regex "${lines[-1]}" '^tarvex1 exited with code 0; screenshot: /'
}

# under_build VARIABLE PID: whether the process's VARIABLE names a folder of a build tree, under
# build/tmp or build/cache; says what it names.
under_build() {
    local value
    value=$(tr '\0' '\n' <"/proc/$2/environ" | sed -n "s/^$1=//p")
    [[ $value = */build/tmp/run-* || $value = */build/cache ]] && return 0
    echo "$1 of process $2 is \"$value\""
    return 1
}

# abstract_sockets_only PID: whether every Unix socket the process listens on has no file.
abstract_sockets_only() {
    local fd inode path
    for fd in /proc/"$1"/fd/*; do
        inode=$(readlink "$fd") || continue
        [[ $inode = socket:\[*\] ]] || continue
        inode=${inode#socket:[}
        path=$(awk -v inode="${inode%]}" '$7 == inode { print $8 }' /proc/net/unix)
        [ -z "$path" ] || [[ $path = @* ]] || { echo "socket file $path"; return 1; }
    done
}

@test "an entry's session killed by SIGKILL while its program runs leaves nothing" {
    local out=$BATS_TEST_TMPDIR/out pid name checked=0
    local build=$tree/build/$RUN_TEST_ARCH
    env -u DISPLAY "$marker" WINE_SESSION_ARCH="$RUN_TEST_ARCH" setsid \
        "$tree/harness/with_wine.sh" --fresh -- bash -c '"$WINE_SESSION_LOADER" "$0" "$1"' \
        "$build/tests/e2e/launcher.exe" "Z:$build/tarvex1/tarvex1.exe" >"$out" 2>&1 3>&- &
    caller=$!
    # The program's own process, named after it by Wine (the command's words name it too).
    if ! wait_until 300 "the program's start" programs_named tarvex1.exe 1; then
        cat "$out"
        return 1
    fi
    # The session's own processes: its display and every process of its prefix.
    for pid in $(run_pids); do
        read -r name 2>/dev/null <"/proc/$pid/comm" || continue
        [ "$name" = Xvfb ] || grep -qzs '^WINEPREFIX=' "/proc/$pid/environ" || continue
        run under_build TMPDIR "$pid"
        assert_success
        run under_build XDG_CACHE_HOME "$pid"
        assert_success
        if [ "$name" = Xvfb ]; then
            run abstract_sockets_only "$pid"
            assert_success
        fi
        checked=$((checked + 1))
    done
    assert [ "$checked" -ge 3 ]
    kill -KILL "$caller"
    wait "$caller" || true
    caller=''
    run wait_until 30 "the end of every process of the session" no_process_of_the_run
    assert_success
}
