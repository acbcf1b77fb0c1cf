#!/usr/bin/env bash
# How often a program started as the end-to-end tests start it shows no window: each of
# tarvex1.exe and ruvane.exe is started STARTS times one after another in a Wine session of its
# own, its titled window waited for (60 s at most), then closed with Alt+F4, and the process
# waited for until it ends. Prints per program the starts, those without a window (still running
# after 60 s, or ended first) and their rate, the closes that did not end with 0, and the
# median, 90th percentile and maximum time to the window. Each start is a line of <program>.tsv:
# seconds to the window, outcome, exit code, seconds to end after Alt+F4, and the explorer.exe
# processes of the prefix before the start and once the window showed. Both times are as
# harness/wait.sh's wait_until sees them, to its pace: a tenth of a second at first, then half.
#   bench/start_rate.sh [win32|win64] [STARTS] [--beside] [--emulated] [--hold] [--gap]
#     --beside    each start happens while another instance of the same program has its window
#                 open, as when the tests start a second instance
#     --emulated  32-bit code runs under qemu-user even where the kernel runs i386 itself, as
#                 on the machines that cannot: the run's namespaces get a user namespace with
#                 its own binfmt_misc (run_in_namespaces --emulated, harness/namespaces.sh)
#     --hold      a process stays on the session's desktop for the whole run, so that Wine
#                 does not close the desktop, and end its explorer.exe, after each program
#     --gap       each start waits a random 0 to 1.2 s after the last one ended, when Wine
#                 closes the desktop that no program uses any more (it waits 1 s for one)
# START_RATE_SESSION names another copy of harness/wine_session.sh to measure, beside its
# wine_settings.reg; its runs keep figures and a prefix of their own (...-session).
# START_RATE_WINEDEBUG sets WINEDEBUG for the measured starts only (for instance
# "err+all,+seh,+process"); each start's output is kept beside its figures. A start that shows no
# window is examined before it is killed: the prefix's Wine processes, each thread's state,
# kernel wait channel and CPU time over two seconds (spinning or blocked), the X windows of that
# title in any map state. Everything lands in build/start-rate/<arch>[-emulated][-beside]
# [-hold][-gap][-traced][-session]/, with the run's prefix in wine/ there.
# Builds are not made here: cmake --preset ARCH && cmake --build --preset ARCH --target tarvex1
# ruvane. Not part of the tests: the rates depend on the machine and on what else it is doing.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
repo=$PWD

arch=win64
starts=100
beside=no
emulated=no
hold=no
gap=no
for arg in "$@"; do
    case "$arg" in
    win32 | win64) arch=$arg ;;
    --beside) beside=yes ;;
    --emulated) emulated=yes ;;
    --hold) hold=yes ;;
    --gap) gap=yes ;;
    *[!0-9]* | '')
        echo "usage: $0 [win32|win64] [STARTS] [--beside] [--emulated] [--hold] [--gap]" >&2
        exit 2
        ;;
    *) starts=$arg ;;
    esac
done

# The run's own namespaces (harness/namespaces.sh): nothing it starts outlives it, and with
# --emulated a binfmt_misc of its own where qemu-i386 is registered.
# shellcheck source=harness/namespaces.sh
source harness/namespaces.sh
in_namespaces=()
[ $emulated = no ] || in_namespaces=(--emulated)
run_again_in_namespaces "${in_namespaces[@]}" "$repo/bench/start_rate.sh" "$@"

out=$repo/build/start-rate/$arch
[ $emulated = no ] || out+=-emulated
[ $beside = no ] || out+=-beside
[ $hold = no ] || out+=-hold
[ $gap = no ] || out+=-gap
[ -z "${START_RATE_WINEDEBUG:-}" ] || out+=-traced
[ -z "${START_RATE_SESSION:-}" ] || out+=-session
mkdir -p "$out"
export WINE_SESSION_ARCH=$arch
# Each kind of run keeps a prefix of its own, so that runs can go side by side; an emulated
# one's is made under the emulator, as the tests' prefixes are there.
export WINE_SESSION_ROOT=$out/wine
# shellcheck source=harness/wine_session.sh
source "${START_RATE_SESSION:-harness/wine_session.sh}"
wine_session_start --xvfb || exit 1
echo "start-rate: $arch on $DISPLAY, prefix $WINEPREFIX, loader $WINE_SESSION_LOADER" \
    "$(wine_session_emulated && echo '(emulated)' || echo '(native)')"

# The pids of the prefix's explorer.exe processes (the desktop's owner), comma-separated.
explorer_pids() {
    local pids
    pids=$(wine_session_pids | sed 's|.*|/proc/&/cmdline|')
    [ -z "$pids" ] && return
    # shellcheck disable=SC2086 # one path a word
    grep -laF 'explorer.exe' $pids 2>/dev/null | cut -d / -f 3 | paste -sd , -
}

# The desktop holder: a command interpreter waiting on a pipe that is written only at the end.
holder_fifo=
if [ $hold = yes ]; then
    holder_fifo=$out/hold.fifo
    rm -f "$holder_fifo"
    mkfifo "$holder_fifo"
    "$WINE_SESSION_LOADER" cmd /c pause <"$holder_fifo" >/dev/null 2>&1 &
    exec 3>"$holder_fifo"
fi

# thread_cpu TASKDIR: nanoseconds the thread has spent on a CPU.
thread_cpu() {
    cut -d ' ' -f 1 "$1/schedstat" 2>/dev/null || echo 0
}

# evidence PID TITLE: what the prefix's processes are doing while PID shows no window.
evidence() {
    local pid=$1 title=$2 p t w cpu_before=() i=0 after
    echo "-- loader pid $pid $(kill -0 "$pid" 2>/dev/null && echo alive || echo gone)"
    echo "-- X windows titled \"$title\", any map state:"
    for w in $(xdotool search --name "^$title\$" 2>/dev/null); do
        echo "   $w $(xwininfo -id "$w" 2>/dev/null | grep -E 'Map State' | tr -s ' ')"
    done
    echo "-- top-level X windows:"
    xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) \(.*\)$/   \1 \2/p'
    local pids
    pids=$(wine_session_pids)
    for p in $pids; do
        for t in /proc/"$p"/task/*; do
            cpu_before+=("$(thread_cpu "$t")")
        done
    done
    sleep 2
    echo "-- Wine processes of the prefix (thread: state, wait channel, CPU ms in 2 s):"
    for p in $pids; do
        [ -d "/proc/$p" ] || continue
        echo "   $p $(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null)"
        for t in /proc/"$p"/task/*; do
            after=$(thread_cpu "$t")
            local stat state
            stat=$(cat "$t/stat" 2>/dev/null)
            state=${stat##*) }
            echo "      ${t##*/} $(cat "$t/comm" 2>/dev/null): ${state%% *}," \
                "$(cat "$t/wchan" 2>/dev/null)," \
                "$(((after - ${cpu_before[i]:-0}) / 1000000)) ms"
            i=$((i + 1))
        done
    done
}

# unseen_window TITLE BEFORE: a shown window of that title that is not in the list BEFORE.
unseen_window() {
    comm -13 <(echo "$2") <(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | sort) |
        head -n 1
}

# start_measured EXE: the loader, as the tests start it; sets pid.
start_measured() {
    if [ -n "${START_RATE_WINEDEBUG:-}" ]; then
        WINEDEBUG=$START_RATE_WINEDEBUG "$WINE_SESSION_LOADER" "$1" </dev/null >/dev/null \
            2>"$out/$name-$n-debug.log" &
    else
        "$WINE_SESSION_LOADER" "$1" </dev/null >/dev/null 2>&1 &
    fi
    pid=$!
}

# shown_or_ended TITLE BEFORE: holds once a new window of that title is shown, into window, or
# once pid has ended.
shown_or_ended() {
    window=$(unseen_window "$1" "$2")
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 0
    echo "no new window titled \"$1\"; process $pid runs"
    return 1
}

# wait_window TITLE BEFORE SECONDS: waits for the new window of pid; sets window, and fails when
# pid ended first or no window came within SECONDS.
wait_window() {
    window=
    wait_until "$3" "a new window titled \"$1\"" shown_or_ended "$1" "$2"
    [ -n "$window" ]
}

# pid_ended: whether pid has ended.
pid_ended() {
    ! kill -0 "$pid" 2>/dev/null || { echo "process $pid runs"; return 1; }
}

# close_and_wait WINDOW: Alt+F4, then the exit code of pid in status (or "timeout" after 30 s)
# and the seconds the process took to end in closing.
close_and_wait() {
    local begin=$EPOCHREALTIME
    xdotool windowfocus --sync "$1" key alt+F4 2>/dev/null
    if ! wait_until 30 "the end of process $pid after Alt+F4" pid_ended; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        status=timeout closing=-
        return
    fi
    status=0
    wait "$pid" || status=$?
    closing=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
}

summary=$out/summary.txt
: >"$summary"
for program in tarvex1:Tarvex "ruvane:Robot Ruvane"; do
    name=${program%%:*}
    title=${program#*:}
    exe=$repo/build/$arch/$name/$name.exe
    [ -f "$exe" ] || { echo "start-rate: no $exe; build it first" >&2; exit 1; }
    log=$out/$name.tsv
    failures_log=$out/$name-failures.txt
    : >"$failures_log"
    printf 'start\tseconds\toutcome\texit\tclosing\texplorer-before\texplorer-after\n' >"$log"

    companion=
    if [ $beside = yes ]; then
        n=0
        start_measured "$exe"
        companion=$pid
        wait_window "$title" "" 60 || { echo "start-rate: the companion $name shows no window" >&2; exit 1; }
    fi
    before=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | sort)

    failures=0 close_failures=0
    times=()
    for n in $(seq 1 "$starts"); do
        if [ $gap = yes ]; then
            sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 1.2 * r / 32767 }')"
        fi
        explorers=$(explorer_pids)
        begin=$EPOCHREALTIME
        start_measured "$exe"
        if wait_window "$title" "$before" 60; then
            took=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
            explorers_after=$(explorer_pids)
            times+=("$took")
            close_and_wait "$window"
            outcome=window
            if [ "$status" != 0 ]; then
                outcome=bad-exit
                close_failures=$((close_failures + 1))
            fi
            printf '%d\t%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$took" "$outcome" "$status" "$closing" \
                "${explorers:--}" "${explorers_after:--}" >>"$log"
        else
            explorers_after=$(explorer_pids)
            failures=$((failures + 1))
            if kill -0 "$pid" 2>/dev/null; then
                outcome=no-window
                {
                    echo "== $name start $n: no window within 60 s"
                    evidence "$pid" "$title"
                } >>"$failures_log" 2>&1
                kill "$pid" 2>/dev/null
                status=killed
                wait "$pid" 2>/dev/null
            else
                status=0
                wait "$pid" || status=$?
                outcome=ended-without-window
            fi
            printf '%d\t-\t%s\t%s\t-\t%s\t%s\n' "$n" "$outcome" "$status" "${explorers:--}" \
                "${explorers_after:--}" >>"$log"
            echo "start-rate: $name start $n: $outcome ($status)" >&2
        fi
        if [ $((n % 10)) -eq 0 ]; then
            echo "start-rate: $name $n of $starts, $failures without a window" >&2
        fi
    done

    if [ -n "$companion" ]; then
        window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
        pid=$companion
        if [ -n "$window" ]; then close_and_wait "$window"; else kill "$pid"; fi
    fi

    stats=$(printf '%s\n' "${times[@]}" | sort -n | awk '
        { t[NR] = $1 }
        END {
            if (NR == 0) { print "- - -"; exit }
            p90 = int(0.9 * NR + 0.999999)
            median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            printf "%.2f %.2f %.2f\n", median, t[p90], t[NR]
        }')
    read -r median p90 max <<<"$stats"
    rate=$(awk -v f="$failures" -v n="$starts" 'BEGIN { printf "%.1f%%", 100 * f / n }')
    printf '%s%s %s%s: %d starts, %d without a window (%s), %d closes not ending with 0;' \
        "$arch" "$([ $emulated = no ] || echo ' emulated')" "$name" \
        "$([ $beside = no ] || echo ' beside another')$([ $hold = no ] || echo ', desktop held')" "$starts" "$failures" \
        "$rate" "$close_failures" | tee -a "$summary"
    printf ' time to window median %s s, p90 %s s, max %s s\n' "$median" "$p90" "$max" |
        tee -a "$summary"
done
if [ -n "$holder_fifo" ]; then
    exec 3>&-
    rm -f "$holder_fifo"
fi
wine_session_stop
