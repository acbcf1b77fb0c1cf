#!/usr/bin/env bats
# The benchmarks' words. bench/bench.sh's: its help, every word it refuses (exit 2, the reason
# and the usage line on standard error, nothing installed or built), the words it takes, and
# --report's verdict on the same-pixels check. bench/start_rate.sh's: its help, the words it
# refuses, and the words it takes going on to the run's namespaces. Each runs in a tree of links
# to the real files, where scripts/setup.sh, the first work of a measuring run, is a stand-in
# that records its call and fails, and with stand-ins first on the path for every program a benchmark starts, which
# record their calls and fail, so that no case installs, builds or starts anything.

# shellcheck disable=SC2154 # stderr and stderr_lines: set by run --separate-stderr
bats_require_minimum_version 1.5.0

setup() {
    load ../harness/assertions
    # refused REASON bench/bench.sh WORD...: bench.sh given the words exits 2 with REASON and
    # the usage line on standard error, nothing on standard output, and nothing set up.
    load ../harness/stand_ins
    stand_ins_setup
    local source=$BATS_TEST_DIRNAME/../..
    tree=$BATS_TEST_TMPDIR/tree
    # shellcheck disable=SC2034 # where stand_ins.bash's command_of finds bench/bench.sh
    commands_root=$tree
    mkdir -p "$tree/bench" "$tree/harness" "$tree/scripts"
    ln -s "$source/bench/bench.sh" "$source/bench/same_pixels.sh" "$source/bench/stats.sh" \
        "$tree/bench/"
    ln -s "$source/bench/start_rate.sh" "$tree/bench/"
    ln -s "$source/harness/command_line.sh" "$source/harness/namespaces.sh" \
        "$source/harness/cleanup.sh" "$source/harness/wait.sh" "$source/harness/builtins.sh" \
        "$tree/harness/"
    stand_in_recording "$tree/scripts/setup.sh"
    stand_ins_recording unshare cmake ctest wine wine64 wineserver Xvfb xdotool taskset
    agree=$BATS_TEST_DIRNAME/figures_agree.txt
    usage="usage: bench/bench.sh [win64] [win32] [RUNS] | --report FIGURES..."
    start_rate_usage="usage: bench/start_rate.sh [win32|win64] [STARTS] [--beside] [--emulated] [--gap]"
}

nothing_set_up() {
    [ ! -s "$calls" ]
}

# benchmark COMMAND WORD...: the tree's COMMAND given the words, under run, standard error kept
# apart, the stand-ins first on the path.
benchmark() {
    run --separate-stderr command_of "$@"
}

# refused_by COMMAND USAGE REASON WORD...: stand_ins.bash's refused for COMMAND, whose usage
# line is USAGE.
refused_by() {
    local usage=$2
    refused "$3" "$1" "${@:4}"
}

@test "an unknown option is refused, before or after the other words" {
    refused "bench: unknown option --bogus" bench/bench.sh --bogus
    refused "bench: unknown option --bogus" bench/bench.sh win64 --bogus
    refused "bench: unknown option --bogus" bench/bench.sh --bogus win64 3
    refused "bench: unknown option -3" bench/bench.sh -3
    refused "bench: unknown option --bogus" bench/bench.sh --report "$agree" --bogus
}

@test "a RUNS that is no whole number above 0 is refused, and so is a second one" {
    local runs
    for runs in 0 00 2.5 5x 1e3; do
        refused "bench: RUNS must be a whole number above 0, not $runs" bench/bench.sh win64 "$runs"
    done
    refused "bench: one RUNS, not 3 and 4" bench/bench.sh 3 win64 4
}

@test "an unknown architecture or word is refused, and an architecture given twice" {
    refused "bench: unknown architecture win128 (win64 or win32)" bench/bench.sh win128
    refused "bench: unknown architecture win (win64 or win32)" bench/bench.sh 3 win
    refused "bench: unexpected argument x64 (win64, win32 or RUNS)" bench/bench.sh x64
    refused "bench: unexpected argument  (win64, win32 or RUNS)" bench/bench.sh ""
    refused "bench: win64 twice" bench/bench.sh win64 win32 win64
}

@test "--report without a file, or with one that does not exist, is refused" {
    refused "bench: --report needs the figures files" bench/bench.sh --report
    refused "bench: no figures file $BATS_TEST_TMPDIR/none.txt" bench/bench.sh --report "$BATS_TEST_TMPDIR/none.txt"
    refused "bench: no figures file $BATS_TEST_TMPDIR/none.txt" bench/bench.sh "$agree" "$BATS_TEST_TMPDIR/none.txt" --report
    refused "bench: no figures file $BATS_TEST_TMPDIR" bench/bench.sh --report "$BATS_TEST_TMPDIR"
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
        : >"$calls"
        # shellcheck disable=SC2086 # the words of each case
        run -1 "$tree/bench/bench.sh" $words
        assert [ -s "$calls" ]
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

@test "start_rate.sh: -h and --help print the usage on standard output and exit 0, wherever they come" {
    local words
    for words in -h --help "win32 5 --help" "--beside -h 0"; do
        # shellcheck disable=SC2086 # the words of each case
        benchmark bench/start_rate.sh $words
        assert_equal "$status" 0
        assert_equal "${lines[0]}" "$start_rate_usage"
        assert_line --partial "--beside"
        assert_equal "$stderr" ""
        started_nothing
    done
}

@test "start_rate.sh: 0 starts, a STARTS that is no whole number, an unknown word or option, and one given twice are refused" {
    local starts
    for starts in 0 00 2.5 5x; do
        refused_by bench/start_rate.sh "$start_rate_usage" \
            "start-rate: STARTS must be a whole number above 0, not $starts" win32 "$starts"
    done
    refused_by bench/start_rate.sh "$start_rate_usage" "start-rate: unknown option --bogus" --bogus
    refused_by bench/start_rate.sh "$start_rate_usage" "start-rate: unknown option --hold" 5 --hold
    refused_by bench/start_rate.sh "$start_rate_usage" \
        "start-rate: unexpected argument win16 (win32, win64 or STARTS)" win16
    refused_by bench/start_rate.sh "$start_rate_usage" "start-rate: one STARTS, not 3 and 4" 3 4
    refused_by bench/start_rate.sh "$start_rate_usage" \
        "start-rate: one architecture, not win32 and win64" win32 win64
}

@test "start_rate.sh: the words it takes go on to the run's namespaces, in any order" {
    local words
    for words in "" win32 "5 --beside win64 --gap" "--emulated 01"; do
        : >"$calls"
        # shellcheck disable=SC2086 # the words of each case
        benchmark bench/start_rate.sh $words
        assert_equal "$status" 1
        run cat "$calls"
        assert_output --regexp "^unshare .*start_rate.sh"
    done
}
