# shellcheck shell=bash
# The benchmarks' statistics, in awk, once: sourced by bench/bench.sh, bench/start_rate.sh and
# bench/test_command.sh, which put stats_awk before the text of each awk program that needs
# them:
#   awk "$stats_awk"'PROGRAM' FILE...
#   median(list, n)  the median of list[1..n]: the middle one, or the mean of the two middle
#                    ones; sorts list[1..n] in place, so that list[1] and list[n] are then the
#                    lowest and the highest
# shellcheck disable=SC2034 # for the awk programs of the files that source this
stats_awk='
function median(list, n,    i, j, t) {
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && list[j - 1] > list[j]; --j) {
        t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
}
'
