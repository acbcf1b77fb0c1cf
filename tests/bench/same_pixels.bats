#!/usr/bin/env bats
# The benchmark's same-pixels check (bench/same_pixels.sh) on figures made for it: a figures
# file whose sums all agree (figures_agree.txt), and the same file with one fault each; and the
# test that runs it on the benchmark's executables (same_pixels_under_wine.sh), under a stand-in
# loader that prints what each "executable" file holds, so that its verdict is seen without Wine.

# shellcheck disable=SC2154 # stderr and stderr_lines: set by run --separate-stderr
bats_require_minimum_version 1.5.0

setup() {
    load ../harness/assertions
    load ../harness/stand_ins
    here=$BATS_TEST_DIRNAME
    agree=$here/figures_agree.txt
    # shellcheck source=bench/same_pixels.sh
    source "$here/../../bench/same_pixels.sh"
}

# figures_where SED_SCRIPT: the agreeing figures with SED_SCRIPT applied, in a file; prints its
# path.
figures_where() {
    sed "$1" "$agree" >"$BATS_TEST_TMPDIR/figures"
    echo "$BATS_TEST_TMPDIR/figures"
}

@test "sums that agree in every run of both architectures pass, one line per program and figure" {
    run --separate-stderr same_pixels_check "$agree"
    assert_success
    assert_equal "$stderr" ""
    assert_line "  win64 tarvex1  square   242x223:9385facf, as square_baseline, in 2 runs"
    assert_line "  win64 ruvane   cylinder 392x354:32b13481, as outlines_baseline, in 2 runs"
    assert_line "  win64 ruvane   arm1     392x354:c368afdb, as outlines_baseline, in 2 runs"
    assert_line "  win64 ruvane   arm2     392x354:b717d475, as outlines_baseline, in 2 runs"
    assert_line "  win32 tarvex1  square   242x223:9385facf, as square_baseline, in 1 runs"
    assert_equal "${#lines[@]}" 8
}

@test "the same figures split over two files, as --report takes them, pass" {
    grep '^win64 ' "$agree" >"$BATS_TEST_TMPDIR/win64"
    grep '^win32 ' "$agree" >"$BATS_TEST_TMPDIR/win32"
    run same_pixels_check "$BATS_TEST_TMPDIR/win64" "$BATS_TEST_TMPDIR/win32"
    assert_success
    assert_equal "${#lines[@]}" 8
}

@test "a baseline's sum that differs in one run fails, naming the figure, the arch, the run and both sums" {
    run --separate-stderr same_pixels_check \
        "$(figures_where 's/^\(win64 2 square_baseline checksum_square\) .*/\1 242x223:0badf00d/')"
    assert_failure
    assert_equal "$stderr" "bench: same pixels differ: square, win64 run 2: tarvex1 242x223:9385facf, square_baseline 242x223:0badf00d"
    assert_line "  win64 tarvex1  square   NOT as square_baseline in 1 of 2 runs"
    # The other figures are still compared and shown.
    assert_line "  win64 ruvane   arm2     392x354:b717d475, as outlines_baseline, in 2 runs"
}

@test "a program's sum that differs on the other architecture fails, naming it" {
    run --separate-stderr same_pixels_check \
        "$(figures_where 's/^\(win32 1 ruvane checksum_arm2\) .*/\1 392x354:b717d476/')"
    assert_failure
    assert_equal "$stderr" "bench: same pixels differ: arm2, win32 run 1: ruvane 392x354:b717d476, outlines_baseline 392x354:b717d475"
}

@test "a sum that only its size tells apart fails" {
    run --separate-stderr same_pixels_check \
        "$(figures_where 's/^\(win64 1 tarvex1 checksum_square\) .*/\1 242x224:9385facf/')"
    assert_failure
    assert_equal "$stderr" "bench: same pixels differ: square, win64 run 1: tarvex1 242x224:9385facf, square_baseline 242x223:9385facf"
}

@test "a baseline's missing sum fails, naming the figure, the arch, the run and the sum there is" {
    run --separate-stderr same_pixels_check \
        "$(figures_where '/^win64 1 outlines_baseline checksum_cylinder /d')"
    assert_failure
    assert_equal "$stderr" "bench: same pixels missing: cylinder, win64 run 1: ruvane 392x354:32b13481, outlines_baseline none"
}

@test "a run without any sum, its breakdowns lost, fails for every figure of that run" {
    run --separate-stderr same_pixels_check "$(figures_where '/^win64 2 .* checksum_/d')"
    assert_failure
    assert_equal "${#stderr_lines[@]}" 4
    assert_equal "${stderr_lines[0]}" "bench: same pixels missing: square, win64 run 2: tarvex1 none, square_baseline none"
    assert_equal "${stderr_lines[3]}" "bench: same pixels missing: arm2, win64 run 2: ruvane none, outlines_baseline none"
}

@test "figures without any run fail: there is nothing to compare" {
    run --separate-stderr same_pixels_check "$(figures_where '/^win[0-9]* [1-9]/d')"
    assert_failure
    assert_equal "$stderr" "bench: same pixels: no run in the figures, so no sums to compare"
}

@test "same_pixels_of takes the sums of a driver's CR LF output as figures lines, and nothing else" {
    printf 'exit_code 0\r\nchecksum_square 242x223:9385facf\r\nbreakdown_draw_swap 0.05\r\n' \
        >"$BATS_TEST_TMPDIR/out"
    run same_pixels_of win32 3 tarvex1 "$BATS_TEST_TMPDIR/out"
    assert_success
    assert_output "win32 3 tarvex1 checksum_square 242x223:9385facf"
}

# The test under Wine, with a stand-in for the loader: given the launcher, it prints the file it
# is given as the executable (by its Windows path), when that file is started the way the
# benchmark starts a breakdown of one frame, then the launcher's line.

# executables SQUARE_BASELINE_SUMS RUVANE_SUMS: four "executables" whose output the stand-in
# prints: tarvex1's and the outlines baseline's sums as they should be, the square baseline's
# and ruvane's as given (lines of "checksum_<figure> <sum>", or nothing); prints the NAME=EXE
# words for them.
executables() {
    local dir=$BATS_TEST_TMPDIR
    printf 'checksum_square 242x223:9385facf\r\nexit_code 0\r\n' >"$dir/tarvex1.exe"
    printf '%b' "$1" >"$dir/square_baseline.exe"
    printf '%b' "$2" >"$dir/ruvane.exe"
    printf 'checksum_cylinder 392x354:32b13481\nchecksum_arm1 392x354:c368afdb\n%s\n' \
        'checksum_arm2 392x354:b717d475' >"$dir/outlines_baseline.exe"
    echo "tarvex1=$dir/tarvex1.exe square_baseline=$dir/square_baseline.exe" \
        "ruvane=$dir/ruvane.exe outlines_baseline=$dir/outlines_baseline.exe"
}

under_wine() {
    local loader=$BATS_TEST_TMPDIR/loader
    stand_in "$loader" '#!/usr/bin/env bash' \
        '[ "$1 $3 $4 $#" = "launcher.exe --breakdown 1 4" ] || exit 9' \
        'exe=${2#Z:}' 'cat "${exe//\\//}"' \
        '[ -z "${STAND_IN_CODE:-}" ] || echo "launcher: exit $STAND_IN_CODE"' \
        'exit "${STAND_IN_STATUS:-0}"'
    WINE_SESSION_ARCH=win64 WINE_SESSION_LOADER=$loader E2E_LAUNCHER=launcher.exe \
        bash "$here/same_pixels_under_wine.sh" "$@"
}

square_sum='checksum_square 242x223:9385facf\n'
ruvane_sums='checksum_cylinder 392x354:32b13481\nchecksum_arm1 392x354:c368afdb\nchecksum_arm2 392x354:b717d475\n'

@test "under Wine: programs and baselines that sum alike pass" {
    # shellcheck disable=SC2046 # the NAME=EXE words
    run under_wine $(executables "$square_sum" "$ruvane_sums")
    assert_success
    assert_line "win64 1 square_baseline checksum_square 242x223:9385facf"
    assert_line "  win64 tarvex1  square   242x223:9385facf, as square_baseline, in 1 runs"
}

@test "under Wine: a baseline that draws other pixels fails, naming the figure and both sums" {
    # shellcheck disable=SC2046
    run under_wine $(executables 'checksum_square 242x223:12345678\n' "$ruvane_sums")
    assert_failure
    assert_line "bench: same pixels differ: square, win64 run 1: tarvex1 242x223:9385facf, square_baseline 242x223:12345678"
}

@test "under Wine: a program that prints no sums, as one that failed to start, fails" {
    # shellcheck disable=SC2046
    run under_wine $(executables "$square_sum" '')
    assert_failure
    assert_line "bench: same pixels missing: cylinder, win64 run 1: ruvane none, outlines_baseline 392x354:32b13481"
    assert_line "bench: same pixels missing: arm2, win64 run 1: ruvane none, outlines_baseline 392x354:b717d475"
}

@test "under Wine: a run's exit code is the launcher's line, shown, and only its sums judge it" {
    # The wineserver may kill a process that takes long to end after its output (docs/testing.md).
    # shellcheck disable=SC2046
    STAND_IN_CODE=3 STAND_IN_STATUS=137 run under_wine $(executables "$square_sum" "$ruvane_sums")
    assert_success
    assert_line "same_pixels_under_wine: tarvex1 ended with code 3"
    # shellcheck disable=SC2046
    STAND_IN_STATUS=137 run under_wine $(executables "$square_sum" "$ruvane_sums")
    assert_success
    assert_line "same_pixels_under_wine: tarvex1 ended with no exit code from the launcher (status 137)"
}

@test "under Wine: words that are no NAME=EXE of an existing file are refused before anything runs" {
    local cases=("" "tarvex1" "=$agree" "tarvex1=" "tarvex1=$BATS_TEST_TMPDIR/none.exe")
    local words
    for words in "${cases[@]}"; do
        # shellcheck disable=SC2086 # no word at all for the first case
        run -2 under_wine $words
        assert_line --index 1 "usage: tests/bench/same_pixels_under_wine.sh NAME=EXE..."
    done
    # shellcheck disable=SC2046
    run -2 env -u E2E_LAUNCHER WINE_SESSION_ARCH=win64 bash "$here/same_pixels_under_wine.sh" \
        $(executables "$square_sum" "$ruvane_sums")
    assert_line --index 0 "same_pixels_under_wine: no launcher (E2E_LAUNCHER)"
}
