#!/usr/bin/env bash
# Measures both programs against a bare WGL window built the same way, side by side in one run,
# under Wine on Xvfb, and prints each figure as the median of several runs with its ratio:
#   scripts/bench.sh [runs]     (default 5; BENCH_TICK_SECONDS, BENCH_FRAMES and
#                               BENCH_BREAKDOWN_FRAMES change the lengths)
# After the figures it prints a breakdown: the pieces of each frame timed apart in the program's
# own context, and what the first drawing costs.
# Not part of the tests: the figures depend on the machine and on what else it is doing.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
tick_seconds=${BENCH_TICK_SECONDS:-5}
frames=${BENCH_FRAMES:-1000}
breakdown=(--breakdown "${BENCH_BREAKDOWN_FRAMES:-300}")
scripts/setup.sh >&2

build=build/win32-bench
cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target benchmarks >&2
bench=$build/bench
export WINE_SESSION_ROOT=${WINE_SESSION_ROOT:-$PWD/build/wine-bench}
source scripts/wine-session.sh
wine_session_start --xvfb
work=$(mktemp -d)
figures=$work/figures

# run_harness RUN NAME EXE ARGS...: one process; appends "RUN NAME figure value" lines. The
# start-up is from just before wine is launched to the end of the first frame's SwapBuffers.
run_harness() {
    local run=$1 name=$2 exe=$3
    shift 3
    local start
    start=$(date +%s.%N)
    timeout 300 wine "$exe" "$@" </dev/null >"$work/one" 2>/dev/null || true
    awk -v run="$run" -v name="$name" -v start="$start" '
        $1 == "first_swap_unix" { printf "%s %s startup_s %.4f\n", run, name, $2 - start; next }
        $1 == "frame_cpu_ms" || $1 == "frame_wall_ms" { print run, name, $1 "_" $2, $3; next }
        { print run, name, $1, $2 }' "$work/one" >>"$figures"
}

parts=(--command 40011 --command 40012 --command 40013)
for run in $(seq 1 "$runs"); do
    echo "bench: run $run of $runs" >&2
    # Alternate the order, so that neither side always runs on a warmer machine.
    if [ $((run % 2)) = 1 ]; then
        run_harness "$run" baseline "$bench/bench_baseline.exe" --ticks "$tick_seconds" \
            --frames "$frames" "${breakdown[@]}"
        run_harness "$run" tarvex1 "$bench/bench_tarvex1.exe" --ticks "$tick_seconds" \
            --frames "$frames" "${breakdown[@]}"
    else
        run_harness "$run" tarvex1 "$bench/bench_tarvex1.exe" --ticks "$tick_seconds" \
            --frames "$frames" "${breakdown[@]}"
        run_harness "$run" baseline "$bench/bench_baseline.exe" --ticks "$tick_seconds" \
            --frames "$frames" "${breakdown[@]}"
    fi
    if [ -f "$bench/bench_ruvane.exe" ]; then
        # The viewer has no timer: every frame follows a right-arrow key, and the baseline's
        # frames follow the same key. Its baseline asks for the viewer's pixel format.
        run_harness "$run" viewer_baseline "$bench/bench_baseline_viewer.exe" --drive key \
            --frames "$frames" "${breakdown[@]}"
        run_harness "$run" ruvane "$bench/bench_ruvane.exe" --drive key --frames "$frames" \
            "${parts[@]}" "${breakdown[@]}"
    fi
done
size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
{
    echo "0 tarvex1 exe_bytes $(size_of "$build/tarvex1/tarvex1.exe")"
    echo "0 baseline exe_bytes $(size_of "$bench/baseline_window.exe")"
    if [ -f "$build/ruvane/ruvane.exe" ]; then
        echo "0 ruvane exe_bytes $(size_of "$build/ruvane/ruvane.exe")"
        echo "0 viewer_baseline exe_bytes $(size_of "$bench/baseline_viewer_window.exe")"
    fi
} >>"$figures"

# rows: label | project name | project figure | baseline name | baseline figure | scale | target
table=$work/table
cat >"$table" <<'ROWS'
tarvex1: timer messages honoured per s|tarvex1|ticks_honoured_per_second|baseline|timer_messages_per_second|1|>= 0.98
tarvex1: CPU ms per frame, driven|tarvex1|frame_cpu_ms_0|baseline|frame_cpu_ms_0|1|<= 1.10
tarvex1: CPU ms per frame, timer loop|tarvex1|tick_cpu_ms_per_frame|baseline|tick_cpu_ms_per_frame|1|<= 1.10
tarvex1: start-up to first swap, s|tarvex1|startup_s|baseline|startup_s|1|<= 1.10
tarvex1: peak working set, MB|tarvex1|peak_working_set|baseline|peak_working_set|1048576|<= 1.10
tarvex1: .exe size, KB|tarvex1|exe_bytes|baseline|exe_bytes|1024|<= 1.25
ruvane: CPU ms per frame, Cylinder|ruvane|frame_cpu_ms_40011|viewer_baseline|frame_cpu_ms_0|1|report; look if > 1.5
ruvane: CPU ms per frame, Arm1|ruvane|frame_cpu_ms_40012|viewer_baseline|frame_cpu_ms_0|1|report; look if > 1.5
ruvane: CPU ms per frame, Arm2|ruvane|frame_cpu_ms_40013|viewer_baseline|frame_cpu_ms_0|1|report; look if > 1.5
ruvane: start-up to first swap, s|ruvane|startup_s|viewer_baseline|startup_s|1|<= 1.10
ruvane: peak working set, MB|ruvane|peak_working_set|viewer_baseline|peak_working_set|1048576|<= 1.10
ruvane: .exe size, KB|ruvane|exe_bytes|viewer_baseline|exe_bytes|1024|<= 1.25
ROWS

echo
echo "Medians of $runs runs ($(date -u +%Y-%m-%d), $(nproc) CPUs); ratio = median of the per-run ratios"
awk -F'|' -v figures="$figures" '
    function median(list, n,    i, j, t) {
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) {
            t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
        return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    BEGIN {
        while ((getline line < figures) > 0) {
            split(line, f, " ")
            if (!((f[1], f[2], f[3]) in value)) { value[f[1], f[2], f[3]] = f[4]; runs[f[1]] = 1 }
        }
        printf "%-40s %10s %10s %7s %13s  %s\n", "figure", "project", "baseline", "ratio",
            "ratio range", "target"
    }
    {
        np = nb = nr = 0
        for (r in runs) {
            p = ((r, $2, $3) in value); b = ((r, $4, $5) in value)
            if (p) project[++np] = value[r, $2, $3]
            if (b) base[++nb] = value[r, $4, $5]
            if (p && b && value[r, $4, $5] > 0) ratio[++nr] = value[r, $2, $3] / value[r, $4, $5]
        }
        if (np == 0 || nb == 0) next
        # median() sorts the list, so the range is read after it.
        middle = nr ? sprintf("%.3f", median(ratio, nr)) : "-"
        range = nr > 1 ? sprintf("%.2f-%.2f", ratio[1], ratio[nr]) : "-"
        printf "%-40s %10.3f %10.3f %7s %13s  %s\n", $1, median(project, np) / $6,
            median(base, nb) / $6, middle, range, $7
    }' "$table"
echo
echo "Breakdown, medians: CPU ms per frame of each piece in the program's own context (pieces"
echo "taken in turns); the first drawing's wall ms and the peak working set (MB) after it"
awk -v runs="$runs" '
    function median(list, n,    i, j, t) {
        for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) {
            t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
        return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    $3 ~ /^(breakdown|first)_/ {
        key = $2 " " $3
        if (!(key in count)) order[++keys] = key
        values[key, ++count[key]] = $3 ~ /working_set/ ? $4 / 1048576 : $4
    }
    END {
        for (k = 1; k <= keys; ++k) {
            key = order[k]
            for (i = 1; i <= count[key]; ++i) list[i] = values[key, i]
            split(key, part, " ")
            sub(/^breakdown_/, "", part[2])
            printf "  %-16s %-36s %10.3f\n", part[1], part[2], median(list, count[key])
        }
    }' "$figures"
if grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386; then
    echo
    echo "Wine's i386 processes ran under qemu-user (this kernel cannot run i386 code): times and"
    echo "CPU figures are emulated; only the ratios against the baseline of the same run compare."
fi
cp "$figures" "$build/bench-figures.txt"
rm -rf "$work"
