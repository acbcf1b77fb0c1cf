# shellcheck shell=bash
# The benchmark's same-pixels check: each program's frame and its same-pixels baseline's, read
# back before the swap and summed by the benchmark driver (checksum_<figure> lines), must agree
# in every run, or the ratios between them compare nothing. Sourced by bench/bench.sh and by the
# test that runs the programs under Wine (tests/bench/same_pixels_under_wine.sh).
#   same_pixels_of ARCH RUN NAME OUTPUT  the sums in one driver process's OUTPUT, as figures
#                                        lines "ARCH RUN NAME checksum_<figure> <sum>"
#   same_pixels_check FIGURES...         compares the sums of every run of every architecture
#                                        in the figures files: prints one line per program and
#                                        figure on standard output, and for each run whose two
#                                        sums differ, or lack one, a line naming the figure, the
#                                        architecture, the run and both sums on standard error;
#                                        fails when there is such a run, or no run at all

# The pairs that must draw the same pixels: the program, its baseline, the figures they sum.
same_pixels_pairs="tarvex1 square_baseline square|ruvane outlines_baseline cylinder arm1 arm2"

same_pixels_of() {
    # The Windows runtime ends its lines with CR LF.
    awk -v prefix="$1 $2 $3" '{ sub(/\r$/, "") } $1 ~ /^checksum_/ { print prefix, $1, $2 }' "$4"
}

same_pixels_check() {
    awk -v pairs="$same_pixels_pairs" '
        { sub(/\r$/, "") }
        # A run is any line of a numbered run (0 holds the sizes, "-" the run'\''s settings).
        $2 ~ /^[0-9]+$/ && $2 > 0 {
            if (!(($1, $2) in seen)) {
                seen[$1, $2] = 1
                if (!($1 in count)) arch[++arches] = $1
                run[$1, ++count[$1]] = $2
            }
            if ($4 ~ /^checksum_/) sum[$1, $2, $3, substr($4, 10)] = $5
        }
        END {
            if (arches == 0) {
                print "bench: same pixels: no run in the figures, so no sums to compare" \
                    > "/dev/stderr"
                exit 1
            }
            npairs = split(pairs, pair, "|")
            failed = 0
            for (a = 1; a <= arches; ++a) for (p = 1; p <= npairs; ++p) {
                nwords = split(pair[p], word, " ")
                for (f = 3; f <= nwords; ++f) {
                    slips = 0
                    steady = 1
                    for (r = 1; r <= count[arch[a]]; ++r) {
                        key = arch[a] SUBSEP run[arch[a], r]
                        mine = (key SUBSEP word[1] SUBSEP word[f]) in sum ? \
                            sum[key, word[1], word[f]] : "none"
                        theirs = (key SUBSEP word[2] SUBSEP word[f]) in sum ? \
                            sum[key, word[2], word[f]] : "none"
                        if (r == 1) first = mine
                        else if (mine != first) steady = 0
                        if (mine == theirs && mine != "none") continue
                        ++slips
                        printf "bench: same pixels %s: %s, %s run %s: %s %s, %s %s\n",
                            mine == "none" || theirs == "none" ? "missing" : "differ", word[f],
                            arch[a], run[arch[a], r], word[1], mine, word[2], theirs \
                            > "/dev/stderr"
                    }
                    if (slips == 0)
                        printf "  %s %-8s %-8s %s, as %s, in %d runs\n", arch[a], word[1],
                            word[f], steady ? first : "sums that change from run to run",
                            word[2], count[arch[a]]
                    else
                        printf "  %s %-8s %-8s NOT as %s in %d of %d runs\n", arch[a],
                            word[1], word[f], word[2], slips, count[arch[a]]
                    failed += slips
                }
            }
            if (failed) exit 1
        }' "$@"
}
