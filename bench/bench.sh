#!/usr/bin/env bash
# Measures both programs against bare WGL windows built the same way, side by side in one run,
# under Wine on Xvfb, for 64-bit Windows (native here) and 32-bit Windows (emulated where the
# kernel cannot run i386 code), and prints each figure as the median of several runs with the
# median and the range of its per-run ratios:
#   bench/bench.sh [win64] [win32] [RUNS]     (default: win64 then win32, 5 runs)
#   bench/bench.sh --report FIGURES...        (the report again, from the figures files that
#                                               runs leave in build/<arch>-bench)
#   bench/bench.sh -h|--help
# Options may come before or after the other words; a word it does not take is refused, with the
# usage line and exit 2, before anything is installed, built or started.
# Each program is measured beside its baselines at the same moments: several processes of each,
# alive together on one CPU, take short blocks of ticks and frames in turns, and time them on
# their threads' nanosecond CPU clock (schedstat) rather than Wine's 10 ms process times.
# BENCH_TICK_SECONDS, BENCH_FRAMES, BENCH_BREAKDOWN_FRAMES, BENCH_STARTS (extra start-only
# launches), BENCH_PROCESSES (measuring processes of each per run), BENCH_BLOCK_SECONDS and
# BENCH_BLOCK_FRAMES (the turns) change the lengths for every architecture; by default 32-bit
# runs are shorter, since every instruction there may be emulated. The build runs first, on any
# CPU; then the whole Wine session, Xvfb and the wineserver with the measured processes, runs on
# one CPU (the last one, or the list in BENCH_CPUS; BENCH_CPUS=all leaves it free): calls served
# from another CPU, and llvmpipe's threads woken across CPUs, cost time that varies by tens of
# percent from one process to the next. LP_NUM_THREADS (llvmpipe's threads) is 1 unless set.
# After the figures it prints whether each program and its same-pixels baseline drew the same
# pixels in every run (bench/same_pixels.sh), then where the start-up, the memory and the frame
# time go: the start-up's steps, the pieces of each frame timed apart in the program's own
# context, and what the first drawing costs. It fails, after the whole report, when a program and
# its baseline drew other pixels in a run, or a sum is missing: their ratios then compare nothing.
# Not part of the tests: the figures depend on the machine and on what else it is doing.
# After the set-up, the runs go on in PID and mount namespaces of their own
# (harness/namespaces.sh): on SIGINT or SIGTERM to its process group (Ctrl-C) it says that it was
# interrupted, ends its builds and sessions, and ends as killed by that signal
# (harness/cleanup.sh); nothing it started is left.
set -euo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac
# shellcheck source=harness/cleanup.sh
source harness/cleanup.sh
cleanup_signals bench
# shellcheck source=harness/command_line.sh
source harness/command_line.sh
# shellcheck source=bench/same_pixels.sh
source bench/same_pixels.sh
# shellcheck source=bench/stats.sh
source bench/stats.sh

usage="usage: bench/bench.sh [win64] [win32] [RUNS] | --report FIGURES..."
help="$usage
Measures tarvex1 and ruvane against bare WGL windows under Wine, for each architecture named
(win64 then win32 if none), RUNS times (5 by default), and prints the report; exits 1 when a
program and its same-pixels baseline drew other pixels in a run.
  --report FIGURES...  the report again from the figures files of earlier runs
                       (build/<arch>-bench/bench-figures.txt); builds and starts nothing
  -h, --help           this help
See docs/benchmarks.md."
report=no
words=()
for word in "$@"; do
    case $word in
    -h | --help) command_help "$help" ;;
    --report) report=yes ;;
    -*) command_unknown "$usage" bench "$word" ;;
    *) words+=("$word") ;;
    esac
done
arches=()
runs=
if [ $report = yes ]; then
    [ ${#words[@]} -gt 0 ] || command_refuse "$usage" "bench: --report needs the figures files"
    for word in "${words[@]}"; do
        [ -f "$word" ] || command_refuse "$usage" "bench: no figures file $word"
    done
else
    for word in "${words[@]}"; do
        case $word in
        win32 | win64)
            [[ " ${arches[*]} " != *" $word "* ]] || command_refuse "$usage" "bench: $word twice"
            arches+=("$word")
            ;;
        win*) command_refuse "$usage" "bench: unknown architecture $word (win64 or win32)" ;;
        [0-9]*)
            command_number "$word" ||
                command_refuse "$usage" "bench: RUNS must be a whole number above 0, not $word"
            [ -z "$runs" ] || command_refuse "$usage" "bench: one RUNS, not $runs and $word"
            runs=$((10#$word))
            ;;
        *) command_refuse "$usage" "bench: unexpected argument $word (win64, win32 or RUNS)" ;;
        esac
    done
fi
runs=${runs:-5}
if [ $report = no ]; then
    # shellcheck source=harness/namespaces.sh
    source harness/namespaces.sh
    namespaces_inside "$PWD/bench/bench.sh" || scripts/setup.sh >&2
    run_again_in_namespaces "$PWD/bench/bench.sh" "$@"
fi

work=$(mktemp -d)
cleanup_add rm -rf "$work"
figures=$work/figures
: >"$figures"
if [ $report = yes ]; then
    cat "${words[@]}" >"$figures"
else
    [ ${#arches[@]} -gt 0 ] || arches=(win64 win32)
fi

# Lengths of one architecture's runs: "tick-seconds frames breakdown-frames extra-starts
# processes block-seconds block-frames": per measuring process, the seconds of ticks and the
# driven frames of each part; the frames of each breakdown piece; the start-only launches of
# each program and baseline; the measuring processes of each program and baseline per run; and
# the blocks, of ticks and of driven frames, that those processes take in turns. The emulated
# runs are shorter, since every instruction there is emulated. Extra starts add samples of the
# start-up where they are cheap.
lengths_of() {
    case "$1" in
    win64)
        echo "${BENCH_TICK_SECONDS:-4} ${BENCH_FRAMES:-3000} ${BENCH_BREAKDOWN_FRAMES:-500}" \
            "${BENCH_STARTS:-6} ${BENCH_PROCESSES:-3} ${BENCH_BLOCK_SECONDS:-0.2}" \
            "${BENCH_BLOCK_FRAMES:-100}"
        ;;
    win32)
        echo "${BENCH_TICK_SECONDS:-3} ${BENCH_FRAMES:-300} ${BENCH_BREAKDOWN_FRAMES:-100}" \
            "${BENCH_STARTS:-0} ${BENCH_PROCESSES:-1} ${BENCH_BLOCK_SECONDS:-0.5}" \
            "${BENCH_BLOCK_FRAMES:-30}"
        ;;
    esac
}

# llvmpipe starts as many rasterizer threads as the machine has CPUs, whatever CPU the process
# is pinned to; every process gets the same count, one thread for its one CPU.
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}

cpus=${BENCH_CPUS:-$(($(nproc) - 1))}

# run_bench_process OUT EXE ARGS...: one process of the benchmark driver, its stdout in OUT.
# The driver reads its threads' CPU time from /proc/<pid>/task/*/schedstat through drive Z:, and
# needs its Unix process id for that: the shell's own, which exec hands on to the loader.
run_bench_process() {
    local out=$1
    shift
    # shellcheck disable=SC2016 # $$ is the inner shell's
    timeout 600 sh -c 'BENCH_UNIX_PID=$$ exec "$@"' sh "$WINE_SESSION_LOADER" "$@" \
        </dev/null >"$out" 2>/dev/null || true
}

# collect KIND ARCH RUN NAME START OUT [SERVERS]: appends "ARCH RUN NAME figure value" samples
# from one process's output. KIND "measure" keeps its figures, "breakdown" its breakdown and
# pixel sums, "start" nothing more; "breakdown" and "start" add a sample of the start-up, whose
# milestones become seconds from START, just before the loader was started (the script's clock),
# to the point the process's clock saw. The start-up's figure is the time on the CPU, to the
# first swap, of the process's threads and of its servers' (SERVERS is the servers' time, in
# nanoseconds, just before the start): with the whole session on one CPU it is the wall time
# less the time other work on the machine held that CPU. The wall time is kept beside it. A
# measuring process's start-up ran beside the others of its turns, so it gives none. Its CPU per
# frame is that of all its blocks together; the median of its blocks is kept beside it, to
# compare.
collect() {
    awk -v kind="$1" -v prefix="$2 $3 $4" -v start="$5" -v servers_before="${7:-0}" "$stats_awk"'
        # The Windows runtime ends its lines with CR LF.
        { sub(/\r$/, "") }
        $1 ~ /_unix$/ { time[$1] = $2; next }
        $1 == "first_swap_cpu_s" { cpu = $2; next }
        $1 == "first_swap_servers_cpu_s" {
            if ($2 > 0) servers = $2 - servers_before * 1e-9
            next
        }
        kind == "breakdown" && $1 ~ /^(breakdown_|first_(rectangle|outlines)_|checksum_)/ {
            print prefix, $1, $2
        }
        kind != "measure" { next }
        $1 == "frame_block_cpu_ms" { add("frame_block_median_cpu_ms_" $2, $3); next }
        $1 == "tick_block_cpu_ms" { add("tick_block_median_cpu_ms_per_frame", $2); next }
        $1 ~ /^frame_/ { print prefix, $1 "_" $2, $3; next }
        { print prefix, $1, $2 }
        function add(key, value) {
            if (!(key in count)) keys[++nkeys] = key
            blocks[key, ++count[key]] = value
        }
        END {
            for (k = 1; k <= nkeys; ++k) {
                for (i = 1; i <= count[keys[k]]; ++i) list[i] = blocks[keys[k], i]
                printf "%s %s %.6f\n", prefix, keys[k], median(list, count[keys[k]])
                printf "%s %s_blocks %d\n", prefix, keys[k], count[keys[k]]
            }
            if (kind == "measure" || time["first_swap_unix"] == 0) exit
            printf "%s startup_s %.4f\n", prefix, cpu + servers
            printf "%s startup_wall_s %.4f\n", prefix, time["first_swap_unix"] - start
            printf "%s startup_process_cpu_s %.4f\n", prefix, cpu
            printf "%s startup_servers_cpu_s %.4f\n", prefix, servers
            printf "%s launch_to_main_s %.4f\n", prefix, time["main_unix"] - start
            printf "%s main_to_create_s %.4f\n", prefix,
                time["create_begin_unix"] - time["main_unix"]
            printf "%s create_s %.4f\n", prefix,
                time["create_end_unix"] - time["create_begin_unix"]
            printf "%s create_to_paint_s %.4f\n", prefix,
                time["first_paint_begin_unix"] - time["create_end_unix"]
            printf "%s first_paint_s %.4f\n", prefix,
                time["first_swap_unix"] - time["first_paint_begin_unix"]
        }' "$6" >>"$work/samples"
}

# server_pids: the Unix processes that serve a start-up, the session's wineserver and its Xvfb.
server_pids() {
    local pid
    for pid in $(wine_session_pids); do
        grep -qs '^wineserver' "/proc/$pid/comm" && echo "$pid"
    done
    echo "$wine_session_xvfb_pid"
}

# servers_cpu: nanoseconds the servers' threads have been on the CPU.
servers_cpu() {
    local pid file on_cpu rest total=0
    for pid in $BENCH_SERVER_PIDS; do
        for file in /proc/"$pid"/task/*/schedstat; do
            read -r on_cpu rest <"$file" || continue
            total=$((total + on_cpu))
        done
    done
    echo "$total"
}

# run_alone KIND ARCH RUN NAME EXE ARGS...: one process on its own.
run_alone() {
    local kind=$1 arch=$2 run=$3 name=$4 exe=$5
    shift 5
    local servers start
    servers=$(servers_cpu)
    start=$EPOCHREALTIME
    run_bench_process "$work/one" "$exe" "$@"
    collect "$kind" "$arch" "$run" "$name" "$start" "$work/one" "$servers"
}

# run_turns ARCH RUN KEY INDEX...: one measuring process per index (of names, exes and options
# in measure_arch), all alive at once on the same CPU, taking their blocks of ticks and frames
# in turns in the order given.
run_turns() {
    local arch=$1 run=$2 key=$3
    shift 3
    local count=$# turn=0 i pids=()
    for i in "$@"; do
        # shellcheck disable=SC2086 # the options are words
        run_bench_process "$work/turn.$turn" "$bench/${exes[$i]}.exe" ${options[$i]} \
            --turns "$key" --turn "$turn" --turn-count "$count" &
        pids+=($!)
        turn=$((turn + 1))
    done
    wait "${pids[@]}"
    turn=0
    for i in "$@"; do
        collect measure "$arch" "$run" "${names[$i]}" 0 "$work/turn.$turn"
        if ! grep -q '^turn_timeouts 0' "$work/turn.$turn"; then
            echo "bench: $arch run $run: ${names[$i]} did not take its turns with the others" >&2
        fi
        cat "$work/turn.$turn" >>"$work/turns-output"
        turn=$((turn + 1))
    done
}

# Builds and measures one architecture in a Wine session of its own; meant for a subshell, so
# that the session ends with it.
measure_arch() {
    local arch=$1 tick_seconds frames breakdown_frames starts processes block_seconds block_frames
    read -r tick_seconds frames breakdown_frames starts processes block_seconds block_frames \
        < <(lengths_of "$arch")
    local build=build/$arch-bench
    cmake --preset "$arch" -B "$build" >/dev/null
    cmake --build "$build" -j 2 --target benchmarks >&2
    local bench=$build/bench
    # The whole session on the measuring CPU: Xvfb, the wineserver and Wine's services inherit
    # this shell's CPU, like every process it starts. Each start-up makes hundreds of calls to
    # the wineserver and Xvfb; served from another CPU, each call may wait for that CPU to wake.
    [ "$cpus" = all ] || taskset -p -c "$cpus" "$BASHPID" >/dev/null
    # The CPUs kept out of their idle states while this shell holds a latency request of 0: a
    # timer loop sleeps between ticks, and a CPU woken from a halt costs a time that depends on
    # what the host has done with it meanwhile. Only root may ask; without it the report says so.
    local latency=none qos
    if [ -w /dev/cpu_dma_latency ]; then
        exec {qos}>/dev/cpu_dma_latency
        printf '0x00000000' >&"$qos"
        latency=0
    fi
    export WINE_SESSION_ARCH=$arch
    export WINE_SESSION_ROOT=$PWD/build/wine-bench
    source harness/wine_session.sh
    wine_session_start --xvfb >&2
    BENCH_SERVER_PIDS=$(server_pids | tr '\n' ' ')
    export BENCH_SERVER_PIDS
    : >"$work/samples"
    : >"$work/turns-output"
    {
        echo "$arch - load_before $(cut -d ' ' -f 1 /proc/loadavg)"
        echo "$arch - lengths $tick_seconds/$frames/$breakdown_frames/$starts"
        echo "$arch - turns $processes/$block_seconds/$block_frames"
        echo "$arch - cpus $cpus"
        echo "$arch - cpu_latency $latency"
        echo "$arch - llvmpipe_threads $LP_NUM_THREADS"
    } >>"$figures"

    local names=(baseline square_baseline tarvex1 viewer_baseline outlines_baseline ruvane)
    local exes=(bench_baseline bench_baseline_square bench_tarvex1 bench_baseline_viewer
                bench_baseline_outlines bench_ruvane)
    local blocks="--block-seconds $block_seconds --block-frames $block_frames"
    local ticks="--ticks $tick_seconds --frames $frames $blocks"
    # The viewer has no timer: every frame follows a right-arrow key, after each part is chosen
    # from the Robot menu; its baselines are driven alike (the clear + swap window ignores the
    # menu commands).
    local parts="--drive key --frames $frames $blocks --command 40011 --command 40012 --command 40013"
    local options=("$ticks" "$ticks" "$ticks" "$parts" "$parts" "$parts")
    local run i order tarvex_turns viewer_turns start
    for run in $(seq 1 "$runs"); do
        echo "bench: $arch run $run of $runs" >&2
        # The measuring processes: each program, its same-pixels baseline and its clear + swap
        # baseline, $processes of each, alive together and taking their blocks in turns
        # (A B C A B C ...), so that whatever else runs on the machine falls on all of them
        # alike; the order is reversed every other run.
        tarvex_turns=() viewer_turns=()
        for _ in $(seq 1 "$processes"); do
            if [ $((run % 2)) = 1 ]; then
                tarvex_turns+=(2 1 0) viewer_turns+=(5 4 3)
            else
                tarvex_turns+=(0 1 2) viewer_turns+=(3 4 5)
            fi
        done
        run_turns "$arch" "$run" "$arch-$run-tarvex1" "${tarvex_turns[@]}"
        run_turns "$arch" "$run" "$arch-$run-ruvane" "${viewer_turns[@]}"
        # The breakdowns, and starts that only add samples of the start-up, one process at a
        # time.
        order="0 1 2 3 4 5"
        [ $((run % 2)) = 1 ] || order="5 4 3 2 1 0"
        for i in $order; do
            run_alone breakdown "$arch" "$run" "${names[$i]}" "$bench/${exes[$i]}.exe" \
                --breakdown "$breakdown_frames"
        done
        # Each program starts after the others' exits, and before their starts, alike within a
        # run.
        for start in $(seq 1 "$starts"); do
            order="0 1 2 3 4 5"
            [ $(((run + start) % 2)) = 0 ] || order="5 4 3 2 1 0"
            for i in $order; do
                run_alone start "$arch" "$run" "${names[$i]}" "$bench/${exes[$i]}.exe"
            done
        done
    done
    echo "$arch - load_after $(cut -d ' ' -f 1 /proc/loadavg)" >>"$figures"
    if wine_session_emulated; then
        echo "$arch - i386_emulated 1" >>"$figures"
    fi
    # A run's figures: the medians of its samples (a pixel sum as it came).
    awk "$stats_awk"'
        {
            key = $1 " " $2 " " $3 " " $4
            if (!(key in count)) order[++keys] = key
            values[key, ++count[key]] = $5
        }
        END {
            for (k = 1; k <= keys; ++k) {
                if (values[order[k], 1] !~ /^[-0-9.e]+$/) {
                    print order[k], values[order[k], 1]
                    continue
                }
                for (i = 1; i <= count[order[k]]; ++i) list[i] = values[order[k], i]
                printf "%s %.6f\n", order[k], median(list, count[order[k]])
            }
        }' "$work/samples" >>"$figures"
    size_of() { stat -c %s "$1" 2>/dev/null || echo 0; }
    {
        echo "$arch 0 tarvex1 exe_bytes $(size_of "$build/tarvex1/tarvex1.exe")"
        echo "$arch 0 ruvane exe_bytes $(size_of "$build/ruvane/ruvane.exe")"
        echo "$arch 0 baseline exe_bytes $(size_of "$bench/baseline_window.exe")"
        echo "$arch 0 viewer_baseline exe_bytes $(size_of "$bench/baseline_viewer_window.exe")"
        echo "$arch 0 square_baseline exe_bytes $(size_of "$bench/baseline_square.exe")"
        echo "$arch 0 outlines_baseline exe_bytes $(size_of "$bench/baseline_outlines.exe")"
    } >>"$figures"
    grep "^$arch " "$figures" >"$build/bench-figures.txt"
    cp "$work/samples" "$build/bench-samples.txt"
    cp "$work/turns-output" "$build/bench-turns-output.txt"
    wine_session_stop
}

for arch in "${arches[@]}"; do
    (measure_arch "$arch")
done

# rows: label | project | figure | baseline | figure | scale | target (">= 0.98", or "-": shown
# for what it tells, with no target)
table=$work/table
cat >"$table" <<'ROWS'
against the baseline that draws the same pixels
tarvex1 timer msgs honoured /s|tarvex1|ticks_honoured_per_second|square_baseline|timer_messages_per_second|1|>= 0.98
tarvex1 CPU ms/frame, driven|tarvex1|frame_cpu_ms_0|square_baseline|frame_cpu_ms_0|1|<= 1.05
tarvex1 CPU ms/frame, timer loop|tarvex1|tick_cpu_ms_per_frame|square_baseline|tick_cpu_ms_per_frame|1|<= 1.05
tarvex1 start-up to swap, CPU s|tarvex1|startup_s|square_baseline|startup_s|1|<= 1.10
tarvex1 peak working set, MB|tarvex1|peak_working_set|square_baseline|peak_working_set|1048576|<= 1.10
tarvex1 .exe size, KB|tarvex1|exe_bytes|square_baseline|exe_bytes|1024|<= 1.25
ruvane CPU ms/frame, Cylinder|ruvane|frame_cpu_ms_40011|outlines_baseline|frame_cpu_ms_40011|1|<= 1.05
ruvane CPU ms/frame, Arm1|ruvane|frame_cpu_ms_40012|outlines_baseline|frame_cpu_ms_40012|1|<= 1.05
ruvane CPU ms/frame, Arm2|ruvane|frame_cpu_ms_40013|outlines_baseline|frame_cpu_ms_40013|1|<= 1.05
ruvane start-up to swap, CPU s|ruvane|startup_s|outlines_baseline|startup_s|1|<= 1.10
ruvane peak working set, MB|ruvane|peak_working_set|outlines_baseline|peak_working_set|1048576|<= 1.10
ruvane .exe size, KB|ruvane|exe_bytes|outlines_baseline|exe_bytes|1024|<= 1.25
against the baseline that only clears and swaps
tarvex1 CPU ms/frame, driven|tarvex1|frame_cpu_ms_0|baseline|frame_cpu_ms_0|1|-
tarvex1 CPU ms/frame, timer loop|tarvex1|tick_cpu_ms_per_frame|baseline|tick_cpu_ms_per_frame|1|-
tarvex1 start-up to swap, CPU s|tarvex1|startup_s|baseline|startup_s|1|-
tarvex1 peak working set, MB|tarvex1|peak_working_set|baseline|peak_working_set|1048576|-
ruvane CPU ms/frame, Cylinder|ruvane|frame_cpu_ms_40011|viewer_baseline|frame_cpu_ms_40011|1|-
ruvane CPU ms/frame, Arm1|ruvane|frame_cpu_ms_40012|viewer_baseline|frame_cpu_ms_40012|1|-
ruvane CPU ms/frame, Arm2|ruvane|frame_cpu_ms_40013|viewer_baseline|frame_cpu_ms_40013|1|-
ruvane start-up to swap, CPU s|ruvane|startup_s|viewer_baseline|startup_s|1|-
ruvane peak working set, MB|ruvane|peak_working_set|viewer_baseline|peak_working_set|1048576|-
ROWS

echo
echo "Medians of the runs ($(date -u +%Y-%m-%d), $(nproc) CPUs). ratio: median of the per-run"
echo "ratios; range: their lowest and highest; dev: the largest distance of one from the median."
awk -F'|' -v figures="$figures" "$stats_awk"'
    # Sets P, B (medians of the figures), R (median ratio), LO, HI, DEV and N for one arch.
    function stats(arch,    r, np, nb, i, d, project, base, ratio) {
        np = nb = N = 0
        split("", project); split("", base); split("", ratio)
        for (r = 0; r <= last[arch]; ++r) {
            p = ((arch, r, $2, $3) in value); b = ((arch, r, $4, $5) in value)
            if (p) project[++np] = value[arch, r, $2, $3]
            if (b) base[++nb] = value[arch, r, $4, $5]
            if (p && b && value[arch, r, $4, $5] > 0)
                ratio[++N] = value[arch, r, $2, $3] / value[arch, r, $4, $5]
        }
        if (np == 0 || nb == 0 || N == 0) return 0
        P = median(project, np) / $6; B = median(base, nb) / $6; R = median(ratio, N)
        LO = ratio[1]; HI = ratio[N]
        DEV = (HI / R - 1 > 1 - LO / R ? HI / R - 1 : 1 - LO / R) * 100
        return 1
    }
    BEGIN {
        while ((getline line < figures) > 0) {
            split(line, f, " ")
            if (f[2] == "-") { info[f[1], f[3]] = f[4]; continue }
            value[f[1], f[2], f[3], f[4]] = f[5]
            if (f[2] + 0 > last[f[1]]) last[f[1]] = f[2] + 0
        }
        printf "%-32s %8s %8s %6s %11s %4s %-6s| %6s %11s %4s\n", "", "win64", "", "", "", "",
            "", "win32", "", ""
        printf "%-32s %8s %8s %6s %11s %4s %-6s| %6s %11s %4s\n", "figure", "project",
            "baseline", "ratio", "range", "dev%", "target", "ratio", "range", "dev%"
    }
    NF == 1 { printf "-- %s\n", $1; next }
    {
        line = sprintf("%-32s", $1)
        if (stats("win64")) {
            verdict = ""
            if ($7 != "-") {
                split($7, t, " ")
                met = t[1] == ">=" ? R >= t[2] : R <= t[2]
                verdict = (met ? "" : "MISS ") (DEV <= 10 ? "" : "SPREAD")
            }
            line = line sprintf(" %8.3f %8.3f %6.3f %5.2f-%5.2f %4.0f %-6s", P, B, R, LO, HI, DEV,
                $7 == "-" ? "" : $7)
            tail = verdict
        } else {
            line = line sprintf(" %8s %8s %6s %11s %4s %-6s", "-", "-", "-", "-", "-", $7 == "-" ? "" : $7)
            tail = ""
        }
        if (stats("win32")) line = line sprintf("| %6.3f %5.2f-%5.2f %4.0f", R, LO, HI, DEV)
        else line = line sprintf("| %6s %11s %4s", "-", "-", "-")
        print line (tail == "" ? "" : "  " tail)
    }
    END {
        for (a in last) if ((a, "load_before") in info) {
            printf "%s: %d runs, lengths %s (tick s/frames/breakdown frames/extra starts), CPUs %s" \
                " (idle states %s)\n", a, last[a], info[a, "lengths"], info[a, "cpus"],
                info[a, "cpu_latency"] == "0" ? "held off" : "allowed"
            split(info[a, "turns"], turns, "/")
            printf "%s: %d measuring processes of each per run, in turns of %s s of ticks or %s " \
                "frames; llvmpipe threads %s\n", a, turns[1], turns[2], turns[3],
                info[a, "llvmpipe_threads"]
            note = (a, "i386_emulated") in info ? "; every i386 process ran under qemu-user" : ""
            printf "%s: load average %s before, %s after%s\n", a, info[a, "load_before"],
                info[a, "load_after"], note
        }
    }' "$table"

echo
echo "Same pixels: each program's frame and its baseline's, read back before the swap, in every run"
same_pixels=passed
same_pixels_check "$figures" 2>"$work/same-pixels-slips" || same_pixels=failed

# The other figures, as medians of the runs of each architecture.
medians() {
    awk -v pattern="$1" "$stats_awk"'
        $2 != "-" && $4 ~ pattern {
            key = $1 " " $3 " " $4
            if (!(key in count)) order[++keys] = key
            values[key, ++count[key]] = $4 ~ /working_set/ ? $5 / 1048576 : $5
        }
        END {
            for (k = 1; k <= keys; ++k) {
                key = order[k]
                for (i = 1; i <= count[key]; ++i) list[i] = values[key, i]
                split(key, part, " ")
                sub(/^breakdown_/, "", part[3])
                printf "  %-6s %-18s %-40s %10.3f\n", part[1], part[2], part[3],
                    median(list, count[key])
            }
        }' "$figures"
}
echo
echo "Start-up and memory, medians: seconds from the loader's start to the process's main, from"
echo "main to WM_CREATE, in WM_CREATE (pixel format, context), on to the first WM_PAINT, in the"
echo "first frame, and in all; the CPU time to the first swap of the process, of its servers"
echo "(wineserver, Xvfb), and of both (the figure); peak working set (MB) at main, after the"
echo "first swap, after the frames"
awk "$stats_awk"'
    BEGIN {
        columns = split("launch_to_main_s main_to_create_s create_s create_to_paint_s " \
            "first_paint_s startup_wall_s startup_process_cpu_s startup_servers_cpu_s " \
            "startup_s main_peak_working_set first_swap_peak_working_set peak_working_set",
            column, " ")
        printf "  %-5s %-17s %6s %6s %6s %6s %6s %6s %6s %6s %6s %7s %7s %7s\n", "", "", "main",
            "create", "WM_CR.", "paint", "frame", "wall", "CPU", "server", "figure", "MB main",
            "1st swp", "peak"
    }
    $2 != "-" && $2 != 0 {
        if (!(($1, $3) in seen)) { seen[$1, $3] = 1; row[++rows] = $1 " " $3 }
        values[$1, $3, $4, ++count[$1, $3, $4]] = $5
    }
    END {
        for (r = 1; r <= rows; ++r) {
            split(row[r], key, " ")
            line = sprintf("  %-5s %-17s", key[1], key[2])
            for (c = 1; c <= columns; ++c) {
                n = count[key[1], key[2], column[c]]
                for (i = 1; i <= n; ++i) list[i] = values[key[1], key[2], column[c], i]
                m = n ? median(list, n) : 0
                line = line (c <= 9 ? sprintf(" %6.3f", m) : sprintf(" %7.1f", m / 1048576))
            }
            print line
        }
    }' "$figures"
echo
echo "Breakdown, medians: CPU ms per frame of each piece in the program's own context (pieces"
echo "taken in turns); the first drawing's wall ms and the peak working set (MB) after it"
medians '^(breakdown_|first_(rectangle|outlines)_)'

if [ $same_pixels = failed ]; then
    echo >&2
    cat "$work/same-pixels-slips" >&2
    exit 1
fi
