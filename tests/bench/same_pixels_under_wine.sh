#!/usr/bin/env bash
# The benchmark's same-pixels check (bench/same_pixels.sh) as a test, on the benchmark's own
# executables: each program's and its same-pixels baseline's, run one at a time in their
# breakdown mode with --breakdown 1 (the fewest frames that still give the sums; the timings of
# so few are not read), under the launcher as every Windows test starts its programs, in the
# Wine session this is started in (harness/with_wine.sh); fails when a pair's sums differ or one
# is missing, as bench/bench.sh does after its runs. Each run's exit code, the launcher's line,
# is said; the sums alone judge it.
#   tests/bench/same_pixels_under_wine.sh NAME=EXE...
# NAME is the one bench/bench.sh gives the executable: tarvex1, square_baseline, ruvane,
# outlines_baseline. Needs WINE_SESSION_ARCH and WINE_SESSION_LOADER (harness/wine_session.sh)
# and E2E_LAUNCHER, the launcher's .exe.
set -euo pipefail
here=${0%/*}
# shellcheck source=harness/command_line.sh
source "$here/../../harness/command_line.sh"
# shellcheck source=bench/same_pixels.sh
source "$here/../../bench/same_pixels.sh"
# shellcheck source=harness/closing_lines.sh
source "$here/../../harness/closing_lines.sh"
# shellcheck source=harness/wait.sh
source "$here/../../harness/wait.sh"
usage="usage: tests/bench/same_pixels_under_wine.sh NAME=EXE..."
[ $# -gt 0 ] || command_refuse "$usage" "same_pixels_under_wine: no executables"
[ -n "${E2E_LAUNCHER:-}" ] || command_refuse "$usage" "same_pixels_under_wine: no launcher (E2E_LAUNCHER)"
for pair in "$@"; do
    [[ $pair == ?*=?* ]] || command_refuse "$usage" "same_pixels_under_wine: not NAME=EXE: $pair"
    [ -f "${pair#*=}" ] || command_refuse "$usage" "same_pixels_under_wine: no file ${pair#*=}"
done

# shellcheck source=harness/cleanup.sh
source "$here/../../harness/cleanup.sh"
work=$(mktemp -d)
cleanup_add rm -rf "$work"
: >"$work/figures"
for pair in "$@"; do
    name=${pair%%=*}
    exe=$(realpath -m -- "${pair#*=}")
    status=0
    # A process that hangs gives no sums, and the check says so.
    wait_within 120 "the end of the $name run" "$WINE_SESSION_LOADER" "$E2E_LAUNCHER" \
        "Z:${exe//\//\\}" --breakdown 1 </dev/null >"$work/out" || status=$?
    code=$(launcher_exit "$work/out")
    if [ -n "$code" ]; then
        echo "same_pixels_under_wine: $name ended with code $code"
    else
        echo "same_pixels_under_wine: $name ended with no exit code from the launcher (status $status)"
    fi
    same_pixels_of "$WINE_SESSION_ARCH" 1 "$name" "$work/out" >>"$work/figures"
done
cat "$work/figures"
same_pixels_check "$work/figures"
