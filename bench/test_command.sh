#!/usr/bin/env bash
# Measures the test command of two commits on this machine, side by side: each round runs
# scripts/test.sh once in a new clean clone of each commit, the two taking turns, and prints
# each run's figures, then each commit's medians and the ratios of the second to the first:
#   bench/test_command.sh [--rounds N] [--repo DIR] [--no-accounting] OLD NEW
#                                                        (2 rounds by default)
#   bench/test_command.sh -h|--help
# A run's figures: its wall time; the machine's CPU time over it, the busy fields of /proc/stat's
# cpu line (user, nice, system, irq, softirq; not steal or guest) read before and after, outside
# the command, whoever spent it; the processes that ended meanwhile, from process accounting
# (acct's accton, as root; "-" without it); and the command's closing line. So the machine must
# be at rest: whatever else runs is counted too. The set-up of each run is the command's own, so
# the packages should be installed before the first round, or the first run pays for them.
# Every clone and its build go when the benchmark ends; nothing is kept between runs but the
# output of a run that did not pass, which it names on standard error.
set -euo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac
# shellcheck source=harness/command_line.sh
source harness/command_line.sh
# shellcheck source=harness/cleanup.sh
source harness/cleanup.sh
# shellcheck source=harness/test_run.sh
source harness/test_run.sh
# shellcheck source=bench/stats.sh
source bench/stats.sh

usage="usage: bench/test_command.sh [--rounds N] [--repo DIR] [--no-accounting] OLD NEW"
help="$usage
Runs scripts/test.sh on clean clones of the commits OLD and NEW, taking turns, N rounds (2 by
default), and prints each run's wall time, machine CPU time, processes and closing line, then
the medians and the ratios NEW / OLD. --repo names the repository (this one by default).
The machine should be at rest: its whole CPU time is counted. --no-accounting leaves process
accounting, which is machine-wide, alone."
rounds=2 repo=$PWD commits=() accounting=yes
while [ $# -gt 0 ]; do
    case $1 in
    -h | --help) command_help "$help" ;;
    --rounds)
        rounds=$(command_value "$@") && command_number "$rounds" ||
            command_refuse "$usage" "test_command: --rounds needs a whole number above 0"
        shift
        ;;
    --repo)
        repo=$(command_value "$@") ||
            command_refuse "$usage" "test_command: --repo needs a repository"
        shift
        ;;
    --no-accounting) accounting=no ;;
    -*) command_unknown "$usage" test_command "$1" ;;
    *) commits+=("$1") ;;
    esac
    shift
done
[ ${#commits[@]} = 2 ] ||
    command_refuse "$usage" "test_command: two commits, OLD and NEW (got ${#commits[@]})"
for commit in "${commits[@]}"; do
    git -C "$repo" rev-parse -q --verify "$commit^{commit}" >/dev/null ||
        command_refuse "$usage" "test_command: no commit $commit in $repo"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/test_command.XXXXXX")
cleanup_add rm -rf "$work"
if [ $accounting = no ]; then
    :
elif [ "$(id -u)" = 0 ] && command -v accton >/dev/null; then
    cleanup_add accton off
else
    accounting=no
    echo "test_command: no process accounting (it needs root and acct's accton)" >&2
fi

# measure LABEL COMMIT: one run of the command on a new clone of COMMIT; appends
# "LABEL WALL CPU PROCESSES PASSED FAILED" to the figures.
measure() {
    local label=$1 commit=$2 clone=$work/clone busy0 busy1 t0 t1 processes=- passed failed kept
    rm -rf "$clone"
    git clone -q --no-local "$repo" "$clone"
    git -C "$clone" checkout -q --detach "$commit"
    if [ $accounting = yes ]; then
        : >"$work/acct"
        accton "$work/acct" >/dev/null
    fi
    busy0=$(busy_ticks /proc/stat)
    t0=$EPOCHREALTIME
    (cd "$clone" && scripts/test.sh) </dev/null >"$work/$label.log" 2>&1 || true
    t1=$EPOCHREALTIME
    busy1=$(busy_ticks /proc/stat)
    if [ $accounting = yes ]; then
        accton off >/dev/null
        # Each record of the kernel's acct_v3 format is 64 bytes.
        processes=$(($(stat -c %s "$work/acct") / 64))
    fi
    read -r passed failed <<<"$(closing_count "$work/$label.log")" || true
    # A run that did not pass keeps its output, where ctest shows what each failed entry said.
    if [ "${failed:-}" != 0 ]; then
        kept=$(mktemp "${TMPDIR:-/tmp}/test_command-$label.XXXXXX.log")
        cp "$work/$label.log" "$kept"
        echo "test_command: $label did not pass; its output is kept in $kept" >&2
    fi
    awk -v l="$label" -v t0="$t0" -v t1="$t1" -v b0="$busy0" -v b1="$busy1" -v p="$processes" \
        -v ok="${passed:--}" -v ko="${failed:--}" \
        'BEGIN { printf "%s %.1f %.0f %s %s %s\n", l, t1 - t0, (b1 - b0) / 100, p, ok, ko }' |
        tee -a "$work/figures"
    rm -rf "$clone"
}

echo "test_command: $rounds rounds of ${commits[0]} (old) and ${commits[1]} (new), taking turns"
echo "run wall-s cpu-s processes passed failed"
for ((round = 1; round <= rounds; round++)); do
    measure "old-$round" "${commits[0]}"
    measure "new-$round" "${commits[1]}"
done

# The medians of each commit's runs, and the new commit's over the old one's.
awk "$stats_awk"'
    {
        side = substr($1, 1, 3); n[side]++
        for (f = 2; f <= 4; f++) figure[side, f, n[side]] = $f
    }
    END {
        split("wall-s cpu-s processes", names, " ")
        printf "\n%-10s %10s %10s %8s\n", "median", "old", "new", "new/old"
        for (f = 2; f <= 4; f++) {
            for (s = 0; s < 2; s++) {
                side = s ? "new" : "old"
                for (i = 1; i <= n[side]; i++) list[i] = figure[side, f, i]
                m[side] = list[1] == "-" ? "-" : median(list, n[side])
            }
            ratio = m["old"] == "-" || m["old"] == 0 ? "-" : sprintf("%.2f", m["new"] / m["old"])
            printf "%-10s %10s %10s %8s\n", names[f - 1], m["old"], m["new"], ratio
        }
    }' "$work/figures"
