#!/usr/bin/env bash
# The GoogleTest programs of tests/win32 in shared sessions under load: one shared Wine session
# per ARCH word, started as scripts/test.sh starts its shared ones, all side by side, and in
# each a loop that runs every GoogleTest program of that architecture's build ROUNDS times, one
# at a time, exactly as ctest runs a shared entry (harness/run_gtest.sh around
# harness/with_wine.sh --fresh --shared, the launcher, 600 s at most). Each run is a line of
# runs.tsv (session, architecture, round, program, seconds, verdict) and its output a file of
# its own; a failed run also keeps the processes of its session's prefix at the moment it ended.
# Ends with the counts of runs, passes and failures, the failures by reason.
#   bench/shared_session_load.sh [--emulated] [--rounds N] ARCH...   (ARCH: win32 or win64)
#     --emulated   i386 code under qemu-user, in namespaces of the run's own (as
#                  scripts/test.sh --emulated)
#     --rounds N   rounds of every program in each session (default 5)
# For example, 200 runs in four sessions: bench/shared_session_load.sh --rounds 5 win64 win64
# win32 win32. The trees must be built (cmake --build --preset ARCH). Everything lands in
# build/shared-session-load/<the time it started>/. Not part of the tests: how often a failure
# shows depends on the machine and on what else it is doing.
set -euo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac
repo=$PWD
# shellcheck source=harness/command_line.sh
source harness/command_line.sh
# shellcheck source=harness/namespaces.sh
source harness/namespaces.sh
usage="usage: bench/shared_session_load.sh [--emulated] [--rounds N] ARCH..."
help="$usage
Runs every GoogleTest program of each ARCH's build (win32 or win64) ROUNDS times in a shared
Wine session per ARCH word, all side by side, and counts the runs that failed; see the
script's header.
  --emulated   i386 code under qemu-user, as scripts/test.sh --emulated
  --rounds N   rounds of every program in each session (default 5)"

emulated=()
arches=()
if ! namespaces_inside "$repo/bench/shared_session_load.sh"; then
    rounds=5
    while [ $# -gt 0 ]; do
        case $1 in
        -h | --help) command_help "$help" ;;
        --emulated) emulated=(--emulated) ;;
        --rounds)
            command_number "${2:-}" ||
                command_refuse "$usage" "shared-session-load: --rounds takes a number above 0"
            rounds=$((10#$2))
            shift
            ;;
        win32 | win64) arches+=("$1") ;;
        *) command_unknown "$usage" shared-session-load "$1" ;;
        esac
        shift
    done
    [ ${#arches[@]} -gt 0 ] || command_refuse "$usage" "shared-session-load: no ARCH given"
    out=$repo/build/shared-session-load/$(date +%Y%m%d-%H%M%S)
    mkdir -p "$out"
    export SHARED_SESSION_LOAD_OUT=$out SHARED_SESSION_LOAD_ROUNDS=$rounds
fi
run_again_in_namespaces "${emulated[@]}" "$repo/bench/shared_session_load.sh" "${arches[@]}"
out=$SHARED_SESSION_LOAD_OUT
rounds=$SHARED_SESSION_LOAD_ROUNDS
echo "shared-session-load: $* ($rounds rounds each), $(i386_emulated && echo emulated ||
    echo native) i386 code, on $(nproc) CPUs, in $out"

# shellcheck source=harness/shared_session.sh
source harness/shared_session.sh

# loop N ARCH: every GoogleTest program of ARCH's build, ROUNDS times, in session N.
loop() {
    local dir=$out/session-$1 arch=$2 tests=$repo/build/$2/tests/win32 round program
    local launcher=$repo/build/$2/tests/e2e/launcher.exe
    local loader begin took verdict log status
    loader=$(WINE_SESSION_ARCH=$arch bash -c 'source harness/wine_session.sh && echo "$WINE_SESSION_LOADER"')
    for round in $(seq 1 "$rounds"); do
        for program in "$tests"/*_test.exe; do
            program=$(basename "$program" .exe)
            log=$dir/$round-$program.log
            begin=$EPOCHREALTIME
            status=0
            (cd "$tests" && WINE_SESSION_ARCH=$arch E2E_LAUNCHER=$launcher \
                WINE_SESSION_SHARED=$dir timeout 600 bash "$repo/harness/run_gtest.sh" bash \
                "$repo/harness/with_wine.sh" --fresh --shared -- "$loader" "$launcher" \
                "Z:$tests/$program.exe") >"$log" 2>&1 || status=$?
            took=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
            verdict=passed
            if [ "$status" != 0 ]; then
                verdict="failed ($status): $(grep -m 1 '^run_gtest: FAILED' "$log" || echo '?')"
                {
                    echo "== the processes of the session's prefix when it ended:"
                    (shared_session_join "$arch" "$dir" && source harness/wine_session.sh &&
                        for pid in $(wine_session_pids); do
                            echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
                        done)
                } >>"$log" 2>&1
            fi
            printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$arch" "$round" "$program" "$took" \
                "$verdict" >>"$out/runs.tsv"
            echo "shared-session-load: session $1 ($arch) round $round $program $took s: $verdict"
        done
    done
}

printf 'session\tarch\tround\tprogram\tseconds\tverdict\n' >"$out/runs.tsv"
n=0
for arch in "$@"; do
    n=$((n + 1))
    mkdir -p "$out/session-$n"
    shared_session_start "$arch" "$out/session-$n" "$out/session-$n/session.log"
done
n=0
workers=()
for arch in "$@"; do
    n=$((n + 1))
    if shared_session_up "$arch" "$out/session-$n" 600; then
        loop "$n" "$arch" &
        workers+=($!)
    else
        echo "shared-session-load: session $n ($arch) did not start" >&2
    fi
done
for worker in "${workers[@]}"; do
    wait "$worker" || true
done
n=0
for arch in "$@"; do
    n=$((n + 1))
    shared_session_stop "$arch" "$out/session-$n" 120 || true
done
awk -F '\t' 'NR > 1 {
        runs++
        if ($6 == "passed") passed++
        else { reason = $6; sub(/^failed \([0-9]*\): /, "", reason); reasons[reason]++ }
    }
    END {
        printf "shared-session-load: %d runs, %d passed, %d failed\n", runs, passed, runs - passed
        for (r in reasons) printf "    %d: %s\n", reasons[r], r
    }' "$out/runs.tsv" | tee "$out/summary.txt"
