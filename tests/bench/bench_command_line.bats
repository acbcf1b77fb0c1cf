#!/usr/bin/env bats
# bench/bench.sh's words: its help, every word it refuses (exit 2, the reason and the usage line
# on standard error, nothing installed or built), the words it takes, and --report's verdict on
# the same-pixels check. bench.sh runs in a tree of links to the real files, where
# scripts/setup.sh, the first work of a measuring run, is a stand-in that leaves a mark and
# fails, so that no case installs, builds or starts anything.

# shellcheck disable=SC2154 # stderr and stderr_lines: set by run --separate-stderr
bats_require_minimum_version 1.5.0

setup() {
    bats_load_library bats-support
    bats_load_library bats-assert
    local source=$BATS_TEST_DIRNAME/../..
    tree=$BATS_TEST_TMPDIR/tree
    mkdir -p "$tree/bench" "$tree/harness" "$tree/scripts"
    ln -s "$source/bench/bench.sh" "$source/bench/same_pixels.sh" "$source/bench/stats.sh" \
        "$tree/bench/"
    ln -s "$source/harness/command_line.sh" "$tree/harness/"
    mark=$BATS_TEST_TMPDIR/set-up
    printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$mark" >"$tree/scripts/setup.sh"
    chmod +x "$tree/scripts/setup.sh"
    agree=$BATS_TEST_DIRNAME/figures_agree.txt
    usage="usage: bench/bench.sh [win64] [win32] [RUNS] | --report FIGURES..."
}

nothing_set_up() {
    [ ! -e "$mark" ]
}

# refused REASON WORD...: bench.sh given the words exits 2 with REASON and the usage line on
# standard error, nothing on standard output, and nothing set up.
refused() {
    local reason=$1
    shift
    run --separate-stderr -2 "$tree/bench/bench.sh" "$@"
    assert_equal "$output" ""
    assert_equal "$stderr" "$reason"$'\n'"$usage"
    assert nothing_set_up
}

@test "an unknown option is refused, before or after the other words" {
    refused "bench: unknown option --bogus" --bogus
    refused "bench: unknown option --bogus" win64 --bogus
    refused "bench: unknown option --bogus" --bogus win64 3
    refused "bench: unknown option -3" -3
    refused "bench: unknown option --bogus" --report "$agree" --bogus
}

@test "a RUNS that is no whole number above 0 is refused, and so is a second one" {
    local runs
    for runs in 0 00 2.5 5x 1e3; do
        refused "bench: RUNS must be a whole number above 0, not $runs" win64 "$runs"
    done
    refused "bench: one RUNS, not 3 and 4" 3 win64 4
}

@test "an unknown architecture or word is refused, and an architecture given twice" {
    refused "bench: unknown architecture win128 (win64 or win32)" win128
    refused "bench: unknown architecture win (win64 or win32)" 3 win
    refused "bench: unexpected argument x64 (win64, win32 or RUNS)" x64
    refused "bench: unexpected argument  (win64, win32 or RUNS)" ""
    refused "bench: win64 twice" win64 win32 win64
}

@test "--report without a file, or with one that does not exist, is refused" {
    refused "bench: --report needs the figures files" --report
    refused "bench: no figures file $BATS_TEST_TMPDIR/none.txt" --report "$BATS_TEST_TMPDIR/none.txt"
    refused "bench: no figures file $BATS_TEST_TMPDIR/none.txt" "$agree" "$BATS_TEST_TMPDIR/none.txt" --report
    refused "bench: no figures file $BATS_TEST_TMPDIR" --report "$BATS_TEST_TMPDIR"
}

@test "-h and --help print the usage on standard output and exit 0, wherever they come" {
    local words
    for words in -h --help "win64 3 --help" "--report -h"; do
        # shellcheck disable=SC2086 # the words of each case
        run --separate-stderr -0 "$tree/bench/bench.sh" $words
        assert_equal "${lines[0]}" "$usage"
        assert_line --partial "--report FIGURES..."
        assert_equal "$stderr" ""
        assert nothing_set_up
    done
}

@test "the words it takes go on to the set-up, in any order" {
    local words
    for words in "" win64 "win32 win64 3" "7 win64" "win32 01"; do
        rm -f "$mark"
        # shellcheck disable=SC2086 # the words of each case
        run -1 "$tree/bench/bench.sh" $words
        assert [ -e "$mark" ]
    done
}

@test "--report of figures whose sums agree prints the report, sets nothing up and passes" {
    grep '^win64 ' "$agree" >"$BATS_TEST_TMPDIR/win64"
    grep '^win32 ' "$agree" >"$BATS_TEST_TMPDIR/win32"
    run --separate-stderr -0 "$tree/bench/bench.sh" "$BATS_TEST_TMPDIR/win64" --report \
        "$BATS_TEST_TMPDIR/win32"
    assert_line --partial "Medians of the runs"
    assert_line "  win32 ruvane   arm2     392x354:b717d475, as outlines_baseline, in 1 runs"
    assert_equal "$stderr" ""
    assert nothing_set_up
}

@test "--report of figures where a baseline drew other pixels prints the whole report, then fails naming the slip" {
    sed 's/^\(win32 1 square_baseline checksum_square\) .*/\1 242x223:0badf00d/' "$agree" \
        >"$BATS_TEST_TMPDIR/figures"
    run --separate-stderr -1 "$tree/bench/bench.sh" --report "$BATS_TEST_TMPDIR/figures"
    # The report's last section is there: the check's failure ends the run only after it.
    assert_line --partial "Breakdown, medians"
    assert_line "  win32 tarvex1  square   NOT as square_baseline in 1 of 1 runs"
    assert_equal "${stderr_lines[-1]}" "bench: same pixels differ: square, win32 run 1: tarvex1 242x223:9385facf, square_baseline 242x223:0badf00d"
}
