#!/usr/bin/env bash
# Runs every test: installs what is missing, runs the static checks, builds for the host and for
# 32- and 64-bit Windows, runs the host unit tests, the Windows-side and end-to-end tests of
# each build under Wine (every ctest entry in a Wine session and on an Xvfb display of its own,
# side by side), and the release test. What does not depend on something else runs beside it:
# the three builds, the prefixes' first boot, each suite as soon as its build is done, the
# release test once both Windows builds are. Each stage's output goes to build/test-logs and is
# shown when the stage ends; a table of the stages and their wall times ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
logs=$PWD/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
t0=$EPOCHREALTIME

# The seconds since the run started, to a tenth.
elapsed() {
    awk -v now="$EPOCHREALTIME" -v t0="$t0" 'BEGIN { printf "%.1f", now - t0 }'
}

# stage NAME COMMAND...: runs COMMAND with its output in NAME's log, records when it started and
# ended and how it went, and shows the log when it ends (all of it on a failure, else the
# lines a runner ends with). Output of stages ending together is not interleaved.
stage() {
    local name=$1 log=$logs/$1.log status=0
    shift
    echo "$(elapsed)" >"$logs/$name.start"
    # In a subshell of its own, whose `times` are then this stage's processes' CPU times alone.
    (
        code=0
        "$@" || code=$?
        # Not in a pipeline, whose `times` would be a new process's own.
        times >"$logs/$name.times"
        exit "$code"
    ) >"$log" 2>&1 || status=$?
    echo "$(elapsed) $status" >"$logs/$name.end"
    local summary
    summary=$(summary_of "$log")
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

# summary_of LOG: the line a runner closed the log with, if any.
summary_of() {
    grep -E '^([0-9]+% tests passed|[0-9]+ passed, [0-9]+ failed)' "$1" |
        tail -n 1 || true
}

# after STAGE... : waits until those stages have ended; fails if any of them failed.
after() {
    local name status
    for name in "$@"; do
        until [ -e "$logs/$name.end" ]; do
            sleep 0.2
        done
        read -r _ status <"$logs/$name.end"
        [ "$status" = 0 ] || { echo "not run: stage $name failed"; return 1; }
    done
}

# Set-up first, its progress shown as it comes: on a new machine it downloads for minutes.
exec 3>&1
stage setup bash -c 'scripts/setup.sh | tee /dev/fd/3'

# The prefixes' first boot waits for nothing but takes a while: it runs beside the checks and
# the builds, and every Wine session after it copies those prefixes.
for arch in win64 win32; do
    stage "prefix-$arch" env WINE_SESSION_ARCH="$arch" \
        bash -c 'source scripts/wine-session.sh && wine_session_prepare' &
done

stage static-checks scripts/check.sh || true

build() { # build PRESET: configures and builds one preset's tree
    cmake --preset "$1" && cmake --build --preset "$1" -j "$(nproc)"
}

suite() { # suite ARCH: the Windows-side and end-to-end tests of one build, side by side
    after "prefix-$1" || return 1
    # Where i386 code runs under an emulator, the 32-bit soaks run a quarter of their rounds;
    # the 64-bit ones, native, always run in full.
    if WINE_SESSION_ARCH=$1 bash -c 'source scripts/wine-session.sh && wine_session_emulated'
    then
        export SOAK_FRACTION=0.25
    fi
    ctest --preset "$1" -j 8
}

release() {
    after build-win32 build-win64 prefix-win32 prefix-win64 || return 1
    bash tests/release/release_test.sh
}

(stage build-host build host && stage host-tests ctest --preset host) &
(stage build-win64 build win64 && stage win64-tests suite win64) &
(stage build-win32 build win32 && stage win32-tests suite win32) &
stage release-test release &
wait

# The table of the stages, in the order they started, with their wall times and the CPU time
# of the processes they waited for (the wineservers and Wine's services run detached and are not
# counted), and the verdict.
echo
echo "test: stage            started    wall     CPU  result"
passed=0
for start in "$logs"/*.start; do
    name=$(basename "$start" .start)
    read -r begun <"$start"
    end='?' status='?' cpu=''
    [ ! -e "$logs/$name.end" ] || read -r end status <"$logs/$name.end"
    [ ! -e "$logs/$name.times" ] || cpu=$(tail -n 1 "$logs/$name.times")
    [ "$status" = 0 ] && result=passed || result="FAILED"
    # The last line of `times`, "XmY.YYYs XmY.YYYs": the user and system time of the stage's
    # processes.
    awk -v name="$name" -v begun="$begun" -v end="$end" -v result="$result" -v cpu="$cpu" '
        function seconds(t) { split(t, p, /[ms]/); return p[1] * 60 + p[2] }
        BEGIN {
            split(cpu, c, " ")
            printf "test: %-16s %6.1f s %6.1f s %6.1f s  %s\n", name, begun, end - begun,
                seconds(c[1]) + seconds(c[2]), result
        }'
done | sort -k3 -n
total=$(elapsed)
echo "test: all stages took $total s of wall time"

# The verdict counts test entries: every ctest entry, the release test and the static checks;
# a stage that failed before any of its entries ran counts as one failure.
failed=0
for end in "$logs"/*.end; do
    name=$(basename "$end" .end)
    read -r _ status <"$end"
    counts=$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\2 \1/p' \
        "$logs/$name.log" | tail -n 1)
    if [ -n "$counts" ]; then
        read -r ran failures <<<"$counts"
        passed=$((passed + ran - failures))
        failed=$((failed + failures))
    elif [ "$status" != 0 ]; then
        failed=$((failed + 1))
    elif [ "$name" = static-checks ] || [ "$name" = release-test ]; then
        passed=$((passed + 1))
    fi
done
echo "test: $passed passed, $failed failed"
[ "$failed" = 0 ]
