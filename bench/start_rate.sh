#!/usr/bin/env bash
# How often a program started as the end-to-end tests start it shows no window: each of
# tarvex1.exe and ruvane.exe is started STARTS times one after another in a Wine session of its
# own, as the end-to-end tests start it, by the tests' driver as one command
# (tests/driver/drive.cpp, `drive start`: under the launcher, its window awaited for 60 s, an instance still running
# without one ended and started once more), then closed with Alt+F4, and its exit code, the
# launcher's line, awaited for as long. The desktop is
# the session's own, kept for its whole life (harness/wine_session.sh). Prints per program the
# starts, those whose first start showed no window and their rate, those that had none after the
# second start either, the closes that did not end with 0, and the median, 90th percentile and
# maximum time to the window of the starts that showed it at once. Each start is a line of
# <program>.tsv: seconds to the window, outcome (window; retried: a window after the start started
# it again; no-window: none after that either, or it ended first), exit code, seconds to end
# after Alt+F4, and the explorer.exe processes of the prefix before the start and once it has
# its window. The times are as the driver's wait sees them, to its pace: a tenth
# of a second at first, then half.
#   bench/start_rate.sh [win32|win64] [STARTS] [--beside] [--emulated] [--gap] [-h|--help]
#     STARTS      starts of each program, a whole number above 0 (default 100)
#     --beside    each start happens while another instance of the same program has its window
#                 open, as when the tests start a second instance
#     --emulated  32-bit code runs under qemu-user even where the kernel runs i386 itself, as
#                 on the machines that cannot: the run's namespaces get a user namespace with
#                 its own binfmt_misc (run_in_namespaces --emulated, harness/namespaces.sh)
#     --gap       each start waits a random 0 to 1.2 s after the last one ended, when Wine
#                 closes the desktop that no program uses any more (it waits 1 s for one)
# START_RATE_SESSION names another copy of harness/wine_session.sh to measure, beside its
# wine_settings.reg (one without the kept desktop, for instance); its runs keep figures and a
# prefix of their own (...-session). START_RATE_WINEDEBUG adds to WINEDEBUG for the measured
# starts only (for instance "+seh,+process"). What each start's launcher and Wine wrote is kept
# in launches/, what the start said of a start without a window in <program>-failures.txt. A
# start without a window is not examined while it runs: the start ends it before it starts it
# again, as it must for the tests. Everything lands in build/start-rate/<arch>[-emulated][-beside][-gap]
# [-traced][-session]/, with the run's prefix in wine/ there.
# Builds are not made here: cmake --preset ARCH && cmake --build --preset ARCH --target tarvex1
# ruvane launcher drive. Not part of the tests: the rates depend on the machine and on what else it is
# doing.
set -uo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac || exit 1
repo=$PWD
# shellcheck source=harness/command_line.sh
source harness/command_line.sh
usage="usage: bench/start_rate.sh [win32|win64] [STARTS] [--beside] [--emulated] [--gap]"
help="$usage
Starts tarvex1 and ruvane STARTS times each (100 by default) under Wine, as the end-to-end
tests start them, for the 64-bit build or the 32-bit one, and prints how often a start showed
no window and how long its window took. The trees must be built; see the script's header.
  --beside    each start beside another instance of the same program
  --emulated  32-bit code under qemu-user even where the kernel runs it itself
  --gap       a random 0 to 1.2 s before each start"

arch=''
starts=''
beside=no
emulated=no
gap=no
for word in "$@"; do
    case $word in
    -h | --help) command_help "$help" ;;
    win32 | win64)
        [ -z "$arch" ] ||
            command_refuse "$usage" "start-rate: one architecture, not $arch and $word"
        arch=$word
        ;;
    --beside) beside=yes ;;
    --emulated) emulated=yes ;;
    --gap) gap=yes ;;
    -*) command_unknown "$usage" start-rate "$word" ;;
    [0-9]*)
        command_number "$word" ||
            command_refuse "$usage" "start-rate: STARTS must be a whole number above 0, not $word"
        [ -z "$starts" ] || command_refuse "$usage" "start-rate: one STARTS, not $starts and $word"
        starts=$((10#$word))
        ;;
    *) command_refuse "$usage" "start-rate: unexpected argument $word (win32, win64 or STARTS)" ;;
    esac
done
arch=${arch:-win64}
starts=${starts:-100}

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
[ $gap = no ] || out+=-gap
[ -z "${START_RATE_WINEDEBUG:-}" ] || out+=-traced
[ -z "${START_RATE_SESSION:-}" ] || out+=-session
mkdir -p "$out"
launcher=$repo/build/$arch/tests/e2e/launcher.exe
drive=$repo/build/$arch/tests/driver/drive
for exe in "$launcher" "$drive" "$repo/build/$arch/tarvex1/tarvex1.exe" \
    "$repo/build/$arch/ruvane/ruvane.exe"; do
    [ -f "$exe" ] || { echo "start-rate: no $exe; build it first" >&2; exit 1; }
done
export WINE_SESSION_ARCH=$arch
# Each kind of run keeps a prefix of its own, so that runs can go side by side; an emulated
# one's is made under the emulator, as the tests' prefixes are there.
export WINE_SESSION_ROOT=$out/wine
# shellcheck source=harness/wine_session.sh
source "${START_RATE_SESSION:-harness/wine_session.sh}"
wine_session_start --xvfb || exit 1
echo "start-rate: $arch on $DISPLAY, prefix $WINEPREFIX, loader $WINE_SESSION_LOADER" \
    "$(wine_session_emulated && echo '(emulated)' || echo '(native)')"
# The driver's starts, waits and exit codes, its waits a minute long, the launchers' output kept
# in launches/.
export E2E_LAUNCHER=$launcher
launches=$out/launches
rm -rf "$launches"
mkdir -p "$launches"
limit=(--limit 60)
# shellcheck source=bench/stats.sh
source bench/stats.sh

# The pids of the prefix's explorer.exe processes (the desktop's owner), comma-separated.
explorer_pids() {
    local pids
    pids=$(wine_session_pids | sed 's|.*|/proc/&/cmdline|')
    [ -z "$pids" ] && return
    # shellcheck disable=SC2086 # one path a word
    grep -laF 'explorer.exe' $pids 2>/dev/null | cut -d / -f 3 | paste -sd , -
}

# start_measured EXE TITLE NOTES: one start (drive start), START_RATE_WINEDEBUG added to its
# WINEDEBUG; sets pid, window and output (the start's line), and what the start said, which it
# says only of a start whose first instance showed no window, goes to NOTES. Fails when no window
# came.
start_measured() {
    local started shown=0
    if [ -n "${START_RATE_WINEDEBUG:-}" ]; then
        started=$(WINEDEBUG=${WINEDEBUG:+$WINEDEBUG,}$START_RATE_WINEDEBUG "$drive" start \
            "${limit[@]}" --log "$launches" "$1" "$2" 2>"$3") || shown=1
    else
        started=$("$drive" start "${limit[@]}" --log "$launches" "$1" "$2" 2>"$3") || shown=1
    fi
    read -r pid window output <<<"$started"
    return $shown
}

# close_and_wait WINDOW: Alt+F4 to the window of the start of pid and output, then its exit code
# in status (or "timeout", when it did not end within the limit, and it is ended) and the seconds
# it took to end in closing.
close_and_wait() {
    local begin=$EPOCHREALTIME
    # A focus that does not come is said; the wait for the end then gives up.
    "$drive" focus "${limit[@]}" "$1" alt+F4 >&2 || true
    status=$("$drive" wait-exit "${limit[@]}" "$pid" "$output") || status=timeout
    closing=-
    [ "$status" = timeout ] ||
        closing=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
}

summary=$out/summary.txt
: >"$summary"
for program in tarvex1:Tarvex "ruvane:Robot Ruvane"; do
    name=${program%%:*}
    title=${program#*:}
    exe=$repo/build/$arch/$name/$name.exe
    log=$out/$name.tsv
    failures_log=$out/$name-failures.txt
    notes=$out/$name-notes.txt
    : >"$failures_log"
    printf 'start\tseconds\toutcome\texit\tclosing\texplorer-before\texplorer-after\n' >"$log"

    companion=
    if [ $beside = yes ]; then
        if ! start_measured "$exe" "$title" "$notes"; then
            echo "start-rate: the companion $name shows no window:" >&2
            cat "$notes" >&2
            exit 1
        fi
        companion=$pid companion_window=$window companion_output=$output
    fi

    failures=0 second_failures=0 close_failures=0
    times=()
    for n in $(seq 1 "$starts"); do
        if [ $gap = yes ]; then
            sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 1.2 * r / 32767 }')"
        fi
        explorers=$(explorer_pids)
        begin=$EPOCHREALTIME
        if start_measured "$exe" "$title" "$notes"; then
            took=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
            explorers_after=$(explorer_pids)
            outcome=window
            if [ -s "$notes" ]; then
                outcome=retried
                failures=$((failures + 1))
            else
                times+=("$took")
            fi
            close_and_wait "$window"
            if [ "$status" != 0 ]; then
                close_failures=$((close_failures + 1))
            fi
        else
            explorers_after=$(explorer_pids)
            failures=$((failures + 1))
            second_failures=$((second_failures + 1))
            outcome=no-window took=- closing=-
            status=$("$drive" exit-code "$pid" "$output")
            echo "start-rate: $name start $n: no window ($status)" >&2
        fi
        if [ -s "$notes" ]; then
            {
                echo "== $name start $n: $outcome"
                cat "$notes"
            } >>"$failures_log"
        fi
        printf '%d\t%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$took" "$outcome" "$status" "$closing" \
            "${explorers:--}" "${explorers_after:--}" >>"$log"
        if [ $((n % 10)) -eq 0 ]; then
            echo "start-rate: $name $n of $starts, $failures without a window at first" >&2
        fi
    done

    if [ -n "$companion" ]; then
        pid=$companion output=$companion_output
        close_and_wait "$companion_window"
    fi
    rm -f "$notes"

    # The median sorts the times: the 90th percentile and the maximum are then read off them.
    stats=$(printf '%s\n' "${times[@]}" | awk "$stats_awk"'
        NF { t[++n] = $1 }
        END {
            if (n == 0) { print "- - -"; exit }
            m = median(t, n)
            printf "%.2f %.2f %.2f\n", m, t[int(0.9 * n + 0.999999)], t[n]
        }')
    read -r median p90 max <<<"$stats"
    rate=$(awk -v f="$failures" -v n="$starts" 'BEGIN { printf "%.1f%%", 100 * f / n }')
    printf '%s%s %s%s: %d starts, %d without a window at first (%s), %d without one after a' \
        "$arch" "$([ $emulated = no ] || echo ' emulated')" "$name" \
        "$([ $beside = no ] || echo ' beside another')" "$starts" "$failures" "$rate" \
        "$second_failures" | tee -a "$summary"
    printf ' second start either, %d closes not ending with 0;' "$close_failures" |
        tee -a "$summary"
    printf ' time to window median %s s, p90 %s s, max %s s\n' "$median" "$p90" "$max" |
        tee -a "$summary"
done
wine_session_stop
