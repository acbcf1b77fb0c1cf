#!/usr/bin/env bats
# The end-to-end library's own test (tests/e2e/e2e_lib.sh and its parts, and viewer_lib.sh):
# each condition with a case that holds and cases that must not, empty values among them; check's
# verdict and count with several conditions, a condition that fails among ones that hold, none,
# and a name that is no condition; check_summary; the counts that one run adds from another's
# log, and a run whose counts were never added; waits that give up, and calls that block, under
# their limits; the focus on a window; the pictures' files, each call's its own; programs that
# end without a window and their exit codes. Nothing here uses the library to judge it: each case's status and
# output are judged with bats-assert. One Xvfb display for the whole file, started in setup_file
# and stopped in teardown_file, for the conditions that look at windows.
#   bats tests/harness/e2e_lib_test.bats

# shellcheck disable=SC2034 # the library's settings and the variables it names for results
# shellcheck disable=SC2154 # stderr, set by bats's run --separate-stderr
bats_require_minimum_version 1.5.0
load assertions
load stand_ins

# The library, from a scratch folder of the test's own; its settings as e2e_lib.sh sets them.
load_library() {
    E2E_SHOTS=$BATS_TEST_TMPDIR source "$BATS_TEST_DIRNAME/../e2e/e2e_lib.sh"
    # shellcheck source=tests/e2e/viewer_lib.sh
    source "$BATS_TEST_DIRNAME/../e2e/viewer_lib.sh"
}

setup_file() {
    load_library
    export fixtures=$BATS_FILE_TMPDIR
    # A display for the conditions that take screenshots, its root window black. It ends with
    # the shell that runs the file's cases, however that ends: bats killed before its
    # teardown_file runs would leave it behind. Without -noreset it would start over after
    # every case's last client; with its abstract socket alone, as a session's, it leaves no
    # socket or lock file in /tmp when it is killed.
    setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 320x240x24 -br -nolisten tcp \
        -nolisten unix -nolock -noreset \
        3>"$fixtures/display" </dev/null >/dev/null 2>&1 &
    export xvfb_pid=$!
    wait_until "$e2e_wait_limit" "Xvfb's display number" test -s "$fixtures/display"
    DISPLAY=":$(tr -d '\n' <"$fixtures/display")"
    export DISPLAY
    # shellcheck disable=SC2155 # xwininfo's status does not matter: a case on root fails then
    export root=$(($(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')))

    # The values and files the cases look at.
    printf 'one\ntwo words\n' >"$fixtures/text-a"
    printf 'one\ntwo words\n' >"$fixtures/text-b"
    printf 'one\n' >"$fixtures/text-c"
    convert -size 40x40 xc:white -fill 'rgb(128,128,128)' -draw 'point 20 20' "$fixtures/dot.png"
    convert -size 40x40 xc:white -fill 'rgb(128,128,128)' -draw 'point 20 20' "$fixtures/dot-2.png"
    convert -size 40x40 xc:white -fill red -draw 'rectangle 10 12 19 25' "$fixtures/red.png"

    # Stand-ins for the loader: a launcher that prints what Wine prints when a library is missing
    # and the exit code 3, one killed as the wineserver kills a slow process after it printed 0,
    # and one killed first.
    loader failing 'echo "err:module:import_dll Library OPENGL32.dll not found" >&2' \
        'echo "launcher: exit 3"'
    loader killed-after-exit 'printf "launcher: exit 0\r\n"' 'kill -9 $$'
    loader killed-first 'kill -9 $$'
    # And one after whose line Wine writes more, as a wineserver that ends a slow process does.
    loader wrote-after-exit 'echo "launcher: exit 4"' \
        'echo "0024:err:process:terminate_process killed" >&2'
    # And two that run without a window until they are ended: one that a TERM ends, as a
    # launcher ends when its program is ended, and one that ignores it.
    loader windowless 'while :; do sleep 0.2; done'
    # And one that says its program waits for input when it is asked to, then ends with 0.
    loader idle 'for word; do [ "$word" != --idle ] || echo "launcher: idle"; done' \
        'echo "launcher: exit 0"'
    loader deaf 'trap "" TERM' 'while :; do sleep 0.2; done'

    # An xdotool whose every call blocks, as one whose --sync waits for a focus that never comes.
    mkdir "$fixtures/blocking"
    printf '#!/bin/sh\nexec sleep 987650\n' >"$fixtures/blocking/xdotool"
    chmod +x "$fixtures/blocking/xdotool"
}

teardown_file() {
    kill "$xvfb_pid"
}

setup() {
    load_library
    lines_text=$'first line\nsecond line'
}

# A window of the test's own, when it made one (show_window), ends with the test.
teardown() {
    [ -z "${xmessage_pid:-}" ] || kill "$xmessage_pid" 2>/dev/null || true
}

loader() { # loader NAME LINE...: a stand-in loader in the fixtures, made of those lines
    stand_in "$fixtures/$1" "${@:2}"
}

# show_window TITLE: a window of that title on the display, xmessage's; sets xmessage_pid and
# xmessage_window.
show_window() {
    xmessage -title "$1" "$1" </dev/null >/dev/null 2>&1 3>&- &
    xmessage_pid=$!
    xmessage_window=$(find_window "$1")
    [ -n "$xmessage_window" ]
}

# holds CONDITION ARGS...: the condition, a function of the library, holds.
holds() {
    is_condition "$1" || fail "$1 is no function of the library"
    run "$@"
    assert_success
}

# fails CONDITION ARGS...: the condition, a function of the library, does not hold, and says why.
fails() {
    is_condition "$1" || fail "$1 is no function of the library"
    run "$@"
    assert_failure
    [ -n "$output" ] || fail "$(quoted "$@") does not hold, but says nothing about why"
}

# counted COMMAND...: runs COMMAND from a count of 0 and 0, then prints its status and the
# count it left, "counted: STATUS PASSES FAILURES", as its last line.
counted() {
    local status=0
    e2e_passes=0 e2e_failures=0
    "$@" || status=$?
    echo "counted: $status $e2e_passes $e2e_failures"
}

# case_of STATUS PASSES FAILURES PATTERN COMMAND...: COMMAND, counted, ended with STATUS and
# left that count, and, unless PATTERN is empty, a line of its output matches PATTERN (grep -E).
case_of() {
    local expected="counted: $1 $2 $3" pattern=$4
    shift 4
    run counted "$@"
    assert_line "$expected"
    [ -z "$pattern" ] || assert_line --regexp "$pattern"
}

# The conditions on values: each holds on one case and fails on the others, empty values among
# them, since a measurement that failed leaves one.

@test "not_empty" {
    holds not_empty x
    fails not_empty ""
}

@test "equal" {
    holds equal 5 5
    fails equal 5 6
    fails equal "" ""
    fails equal 5 ""
}

@test "differ" {
    holds differ 5 6
    fails differ 5 5
    fails differ "" 6
}

@test "greater" {
    holds greater 7 6
    fails greater 6 6
    fails greater "" 6
    fails greater 7 x
}

@test "less" {
    holds less 5 6
    fails less 6 6
    fails less 5 ""
}

@test "near" {
    holds near 10 12 2
    holds near 12 10 2
    fails near 13 10 2
    fails near "" 10 2
    fails near 10 10 ""
}

@test "numbers" {
    holds numbers 1 -2 3
    fails numbers 1 "" 3
    fails numbers 3.5
}

@test "has_line" {
    holds has_line "$lines_text" "second line"
    fails has_line "$lines_text" "second"
    fails has_line "" "second line"
    fails has_line "" ""
}

@test "has_line_matching" {
    holds has_line_matching "$lines_text" '^sec.*line$'
    fails has_line_matching "$lines_text" '^third'
    fails has_line_matching "" '^$'
}

@test "has_word" {
    holds has_word "$lines_text" second
    fails has_word "$lines_text" seco
    fails has_word "" ""
}

@test "is_file" {
    holds is_file "$fixtures/text-a"
    fails is_file "$fixtures/missing"
    fails is_file ""
}

@test "same_bytes" {
    holds same_bytes "$fixtures/text-a" "$fixtures/text-b"
    fails same_bytes "$fixtures/text-a" "$fixtures/text-c"
    fails same_bytes "$fixtures/text-a" "$fixtures/missing"
    fails same_bytes "" ""
}

@test "found_window" {
    holds found_window 12345
    fails found_window ""
    fails found_window "no window"
}

@test "two_distinct_windows" {
    holds two_distinct_windows 1 2
    fails two_distinct_windows 1 1
    fails two_distinct_windows 1 ""
    fails two_distinct_windows "" 2
}

@test "image_file" {
    holds image_file "$fixtures/dot.png"
    fails image_file ""
    fails image_file "$fixtures/missing.png"
}

# The conditions on pictures: the display's black root, drawn images, and a window of the test's
# own. grey_at and white_at place model points under the viewer's projection of a 40x40 client
# area at the image's corner (a model unit is a fifth of a pixel).

@test "has_picture" {
    holds has_picture "$root"
    fails has_picture ""
    fails has_picture 999999
}

@test "shows" {
    holds shows "$root" black
    fails shows "$root" red
    fails shows "" black
    fails shows "$root" ""
}

@test "grey_at" {
    holds grey_at "$fixtures/dot.png" "0 0 40 40" 0 0
    fails grey_at "$fixtures/dot.png" "0 0 40 40" 0 0 50 50
    fails grey_at "$fixtures/missing.png" "0 0 40 40" 0 0
    fails grey_at "$fixtures/dot.png" "0 0 40 40" 0
    # A client area whose width was not measured.
    fails grey_at "$fixtures/dot.png" "0 0 40" 0 0
    fails grey_at "$fixtures/dot.png" "" 0 0
}

@test "white_at" {
    holds white_at "$fixtures/dot.png" "0 0 40 40" -60 60 60 -60
    fails white_at "$fixtures/dot.png" "0 0 40 40" 0 0
}

@test "colour_box finds the red rectangle" {
    run colour_box "$fixtures/red.png" red
    assert_success
    assert_output "10 14 10 12"
}

@test "colour_box finds no red where there is none" {
    run colour_box "$fixtures/dot.png" red
    assert_output ""
}

@test "same_picture" {
    holds same_picture "$fixtures/dot.png" "$fixtures/dot-2.png"
    fails same_picture "$fixtures/dot.png" "$fixtures/red.png"
    fails same_picture "$fixtures/dot.png" "$fixtures/missing.png"
    fails same_picture "" ""
}

@test "differs_from" {
    local black
    black=$(shot "$root" black)
    holds differs_from "$root" "$fixtures/dot.png"
    fails differs_from "$root" "$black"
    fails differs_from "" "$fixtures/dot.png"
    fails differs_from "$root" ""
}

@test "shows_image" {
    local black
    black=$(shot "$root" black)
    holds shows_image "$root" "$black"
    fails shows_image "$root" "$fixtures/dot.png"
    fails shows_image "$root" ""
    fails shows_image "" "$black"
}

@test "still_picture: not on the first poll, then on a poll that sees the same picture" {
    local last=$BATS_TEST_TMPDIR/last.png
    fails still_picture "$root" "$last"
    holds still_picture "$root" "$last"
}

@test "still_picture: not when the picture changed since the last poll" {
    local last=$BATS_TEST_TMPDIR/last.png
    cp "$fixtures/dot.png" "$last"
    fails still_picture "$root" "$last"
    fails still_picture "" "$last"
    fails still_picture "$root" ""
}

@test "still_picture: a wait for it holds at the wait's own pace" {
    run wait_for "a still root" still_picture "$root" "$BATS_TEST_TMPDIR/last.png"
    assert_success
}

@test "no_window" {
    holds no_window "E2E library test"
    show_window "E2E library test"
    fails no_window "E2E library test"
    fails no_window ""
}

@test "gone" {
    show_window "E2E library test"
    fails gone "$xmessage_window"
    kill "$xmessage_pid"
    run wait_for "the window closing" gone "$xmessage_window"
    assert_success
    holds gone "$xmessage_window"
    fails gone ""
    fails gone "no window"
}

# How check judges, counts and says what failed.

@test "a check whose conditions all hold passes and counts one pass" {
    case_of 0 1 0 '^ok: all hold$' check "all hold" equal 1 1 -- near 5 6 1 -- not_empty x
}

@test "a check with one condition failing among three fails and counts one failure" {
    case_of 1 0 1 '^FAIL: one fails$' check "one fails" equal 1 1 -- equal 1 2 -- near 5 6 1
}

@test "a failed check names the condition that failed" {
    case_of 1 0 1 '^    failed: equal 1 2$' check "one fails" equal 1 1 -- equal 1 2 -- near 5 6 1
}

@test "a failed check names each condition that failed" {
    case_of 1 0 1 '^    failed: near 9 6 1$' check "two fail" equal 1 2 -- near 9 6 1
}

@test "a check says what its conditions said: under a failed one, and under one that held" {
    says() { echo "it said $1"; [ "$1" = yes ]; }
    case_of 1 0 1 '^        it said no$' check "words" says yes -- says no -- equal 1 2
    assert_line '    it said yes'
    assert_line '        "1" is not "2"'
}

@test "a check on empty values fails" {
    case_of 1 0 1 '^FAIL: empty$' check empty equal "" ""
}

@test "a check with no condition fails" {
    case_of 1 0 1 'no condition given' check "nothing to hold"
}

@test "a check with an empty condition after -- fails" {
    case_of 1 0 1 'no condition given' check "half" equal 1 1 --
}

@test "a check whose condition is no function of the tests fails" {
    case_of 1 0 1 'no function of the tests is named "true"' check "not a condition" true
}

several_checks() {
    check "first" equal 1 1
    check "second" equal 1 2
    check "third" equal 2 2
    check_summary
}

all_pass() {
    check "first" equal 1 1
    check_summary
}

@test "check_summary fails when one check failed among passing ones" {
    case_of 1 2 1 '^2 passed, 1 failed$' several_checks
}

@test "check_summary passes when every check passed" {
    case_of 0 1 0 '^1 passed, 0 failed$' all_pass
}

@test "check_summary fails when no check ran" {
    case_of 1 0 0 '^0 passed, 0 failed$' check_summary
}

# The count one run adds from the log of another, as the release test does from its sessions.

session_logs() {
    printf 'ok: a\nFAIL: b\n3 passed, 1 failed\r\n' >"$BATS_TEST_TMPDIR/session-failed.log"
    printf 'ok: a\n2 passed, 0 failed\n' >"$BATS_TEST_TMPDIR/session-passed.log"
    printf 'ok: a\n' >"$BATS_TEST_TMPDIR/session-cut-short.log"
    printf 'ok: a\n2 passed, 0 failed\nKilled\n' >"$BATS_TEST_TMPDIR/session-killed.log"
}

@test "a session's failures are added" {
    session_logs
    case_of 0 3 1 '' add_counts_of "$BATS_TEST_TMPDIR/session-failed.log" x 1
}

@test "a session's passes are added" {
    session_logs
    case_of 0 2 0 '' add_counts_of "$BATS_TEST_TMPDIR/session-passed.log" x 0
}

@test "a session that reported no count is a failure" {
    session_logs
    case_of 1 0 1 'reported no count' \
        add_counts_of "$BATS_TEST_TMPDIR/session-cut-short.log" "the win32 session" 1
}

@test "a session whose count is not its log's last line reported no count, a failure" {
    session_logs
    case_of 1 0 1 'reported no count' \
        add_counts_of "$BATS_TEST_TMPDIR/session-killed.log" "the win32 session" 137
}

@test "a session whose log is missing is a failure" {
    case_of 1 0 1 'reported no count' \
        add_counts_of "$BATS_TEST_TMPDIR/missing.log" "the win32 session" 0
}

@test "a session that failed after its checks passed is a failure" {
    session_logs
    case_of 1 2 1 'ended with 1 after' \
        add_counts_of "$BATS_TEST_TMPDIR/session-passed.log" "the win32 session" 1
}

expected_and_added() {
    expect_counts_of "the win32 session"
    add_counts_of "$BATS_TEST_TMPDIR/session-passed.log" "the win32 session" 0
    check_summary
}

expected_never_added() {
    expect_counts_of "the win32 session"
    check "first" equal 1 1
    check_summary
}

@test "a session expected and added passes the summary" {
    session_logs
    case_of 0 2 0 '^2 passed, 0 failed$' expected_and_added
}

@test "a session expected and never added fails the summary" {
    case_of 1 1 1 '^FAIL: the counts of the win32 session were never added' expected_never_added
}

# Waits end: by their limit when the state never comes, at once when a name is no condition.

@test "a wait whose state never comes gives up and says what did not happen" {
    e2e_wait_limit=0
    case_of 1 0 0 '^timeout: the impossible did not happen' wait_for "the impossible" equal 1 2
}

@test "a wait that gives up says what its condition said the last time" {
    e2e_wait_limit=0
    case_of 1 0 0 "^    no pixel of red in the window $root\$" wait_for "a red root" shows "$root" red
}

@test "a wait for a name that is no condition fails at once" {
    e2e_wait_limit=0
    case_of 1 0 1 'wait_for: no function of the tests is named "sleep"' wait_for "a nap" sleep 1000
}

@test "scratch makes a new empty file, fifo or folder at each call, from its template" {
    local first second fifo folder
    echo "another's" >"$BATS_TEST_TMPDIR/taken"
    scratch first file "$BATS_TEST_TMPDIR/shot-XXXXXX.png"
    scratch second file "$BATS_TEST_TMPDIR/shot-XXXXXX.png"
    scratch fifo fifo "$BATS_TEST_TMPDIR/pause.XXXXXX"
    scratch folder dir "$BATS_TEST_TMPDIR/run-XXXXXX"
    assert [ -d "$folder" ]
    assert_equal "$(stat -c %a "$folder")" 700
    assert [ "$first" != "$second" ]
    assert_regex "$first" "^$BATS_TEST_TMPDIR/shot-[0-9]+-[0-9]+\.png\$"
    assert [ -f "$first" ]
    assert [ ! -s "$first" ]
    assert [ -f "$second" ]
    assert [ ! -s "$second" ]
    assert [ -p "$fifo" ]
    # A template without XXXXXX names one file, which is taken: it is not made again.
    run scratch again file "$BATS_TEST_TMPDIR/taken"
    assert_failure
    assert_output "wait: no new file could be made as $BATS_TEST_TMPDIR/taken (8 tries)"
    assert_equal "$(cat "$BATS_TEST_TMPDIR/taken")" "another's"
}

@test "mkdir -p side by side makes the folders, however the calls meet, and says a real failure" {
    local round call
    # Six calls at once, each making the same folders on the way to a folder of its own.
    for ((round = 1; round <= 30; round++)); do
        for call in 1 2 3 4 5 6; do
            mkdir -p "$BATS_TEST_TMPDIR/$round/a/b/c/$call" &
        done
        for call in 1 2 3 4 5 6; do
            wait -n
        done
        run ls "$BATS_TEST_TMPDIR/$round/a/b/c"
        assert_output $'1\n2\n3\n4\n5\n6'
    done
    run mkdir -p "$BATS_TEST_TMPDIR/taken/folder"
    assert_success
    : >"$BATS_TEST_TMPDIR/file"
    run mkdir -p "$BATS_TEST_TMPDIR/file/folder"
    assert_failure
    assert_output --partial "Not a directory"
}

@test "a wait that cannot make the file for its condition's output fails at once, saying so" {
    TMPDIR=$BATS_TEST_TMPDIR/none case_of 1 0 0 \
        "^wait: no new file could be made as $BATS_TEST_TMPDIR/none/condition.XXXXXX \(8 tries\)\$" \
        wait_for "the root" shows "$root" black
}

# A call that blocks runs under a limit: what it says and its status pass on; one still running
# at the limit is ended, however it takes TERM, and the wait says what did not happen. Each
# sleep has a length of its own, by which none of it is found left.

@test "wait_within: a call passes on what it said and its status, or gives up at the limit" {
    local call=(
        # limit | the call | its status | its output | its standard error
        5 'echo said' 0 said ''
        5 'echo said >&2; exit 3' 3 '' said
        # Killed before the limit: its own end, not the limit's.
        5 'kill -KILL $$' 137 '' ''
        1 'exec sleep 987651' 1 '' "timeout: the call's end did not happen within 1 s"
        1 'trap "" TERM; exec sleep 987652' 1 '' "timeout: the call's end did not happen within 1 s"
    )
    local row
    for ((row = 0; row < ${#call[@]}; row += 5)); do
        run --separate-stderr wait_within "${call[row]}" "the call's end" sh -c "${call[row + 1]}"
        assert_equal "$status" "${call[row + 2]}"
        assert_equal "$output" "${call[row + 3]}"
        assert_equal "$stderr" "${call[row + 4]}"
    done
    run pgrep -f 'sleep 98765[12]'
    assert_failure
}

@test "wait_within refuses a limit of 0, which timeout takes for none, and a function" {
    local call
    for call in '0 x true' 'x x true' '5 x' '5 x load_library'; do
        # shellcheck disable=SC2086 # the words of the call
        run --separate-stderr wait_within $call
        assert_equal "$status" 2
        assert_regex "$stderr" '^wait_within: usage: '
    done
}

# focus_window: a window there takes the focus and keys; each way it cannot fails and says so.

@test "focus_window: a window that is there takes the focus and the keys" {
    show_window "E2E library test"
    holds focus_window "$xmessage_window"
    holds focus_window "$xmessage_window" a b
}

@test "focus_window: no window, one that is not there, and an error of xdotool's fail" {
    e2e_wait_limit=5
    fails focus_window ""
    fails focus_window 999999 a
    assert_output "no window 999999 to focus"
    # No window manager on this display to make a window active.
    fails focus_window --activate "$root"
}

@test "focus_window: a focus that does not come gives up at the limit and says so" {
    e2e_wait_limit=1
    PATH=$fixtures/blocking:$PATH run --separate-stderr focus_window "$root" alt+F4
    assert_failure 1
    assert_equal "$stderr" \
        "timeout: the focus on the window $root for the keys alt+F4 did not happen within 1 s"
    run pgrep -f 'sleep 987650'
    assert_failure
}

@test "focus_window: a check on a focus that does not come counts a failure" {
    e2e_wait_limit=1
    PATH=$fixtures/blocking:$PATH case_of 1 0 1 '^    failed: focus_window [0-9]+ a$' \
        check "a reaches the root" focus_window "$root" a
    assert_line 'FAIL: a reaches the root'
}

# The pictures' files: a picture's own, never another call's, in a folder that other callers
# share; its scratch files are gone once it has answered.

@test "pictures: each call keeps to files of its own in the shared folder and leaves none" {
    local name theirs first second last=$BATS_TEST_TMPDIR/last-of-the-test.png
    # Another caller's pictures, under the names that a call of the library could take.
    for name in picture shows now shown before still still-now still-last first; do
        cp "$fixtures/dot.png" "$e2e_shots/$name.png"
    done
    theirs=$(ls "$e2e_shots")
    first=$(shot "$root" first)
    second=$(shot "$root" first)
    assert [ "$first" != "$second" ]
    assert [ -s "$first" ]
    assert [ -s "$second" ]
    holds has_picture "$root"
    holds shows "$root" black
    holds differs_from "$root" "$fixtures/dot.png"
    holds shows_image "$root" "$first"
    fails still_picture "$root" "$last"
    holds still_picture "$root" "$last"
    # Not under run: the window's process must stay known to teardown.
    drawn_after "$root" show_window "E2E library test"
    for name in picture shows now shown before still still-now still-last first; do
        cmp "$fixtures/dot.png" "$e2e_shots/$name.png"
    done
    rm "$first" "$second" "$last"
    assert_equal "$(ls "$e2e_shots")" "$theirs"
}

@test "start_program refuses a name that is no condition" {
    e2e_wait_limit=0
    case_of 1 0 1 'start_program: no function of the tests is named "red"' \
        start_program x.exe Tarvex pid window red
}

# Programs start under the launcher, whose last line is the exit code (the stand-in loaders of
# setup_file).

exit_status() { # exit_status: launch, then the exit code that wait_exit finds
    local pid window status
    launch x.exe Tarvex pid window >/dev/null
    wait_exit "$pid" status
    echo "status: $status"
}

@test "a program that ends without a window fails and counts one failure" {
    e2e_launcher=$fixtures/launcher.exe wine=$fixtures/failing
    case_of 1 0 1 '^FAIL: no window titled "Tarvex"$' start_program x.exe Tarvex pid window
}

@test "a program that ends without a window: how it ended" {
    e2e_launcher=$fixtures/launcher.exe wine=$fixtures/failing
    case_of 1 0 1 '^note: x.exe ended with 3 before a window titled "Tarvex" was shown$' \
        start_program x.exe Tarvex pid window
}

@test "a program that ends without a window: what Wine said" {
    e2e_launcher=$fixtures/launcher.exe wine=$fixtures/failing
    case_of 1 0 1 '^    wine: err:module:import_dll Library OPENGL32.dll not found$' \
        start_program x.exe Tarvex pid window
}

@test "the exit code is the launcher's line" {
    e2e_launcher=$fixtures/launcher.exe wine=$fixtures/failing
    case_of 0 0 0 '^status: 3$' exit_status
}

@test "the exit code is the launcher's line, not how its process ended" {
    e2e_launcher=$fixtures/launcher.exe wine=$fixtures/killed-after-exit
    case_of 0 0 0 '^status: 0$' exit_status
}

@test "the exit code is the launcher's last line of its kind, though Wine wrote after it" {
    e2e_launcher=$fixtures/launcher.exe wine=$fixtures/wrote-after-exit
    case_of 0 0 0 '^status: 4$' exit_status
}

@test "a launcher killed before its line gives no exit code" {
    e2e_launcher=$fixtures/launcher.exe wine=$fixtures/killed-first
    case_of 0 0 0 '^status: no exit code \(the launcher.s process ended with 137\)$' exit_status
}

# launched_waits_for_input IDLE LOADER: launch under the stand-in loader with launch_idle=IDLE,
# then waits_for_input on what it started, once it has ended.
launched_waits_for_input() {
    local pid window
    launch_idle=$1 e2e_launcher=$fixtures/launcher.exe wine=$fixtures/$2 e2e_wait_limit=0
    launch x.exe Tarvex pid window >/dev/null
    wait "$pid" || true
    waits_for_input "$pid"
}

@test "waits_for_input holds once the launcher, asked to, said its program waited for input" {
    local row idle loader ends said
    # launch_idle | the loader | how waits_for_input ends | what it says
    for row in "yes:idle:0:" \
        "no:idle:1:launch did not ask the launcher to say when its program waits for input" \
        "yes:failing:1:the program of process [0-9]+ ended before it waited for input: 3"; do
        IFS=: read -r idle loader ends said <<<"$row"
        run launched_waits_for_input "$idle" "$loader"
        assert_equal "$status" "$ends"
        if [ -z "$said" ]; then
            assert_output ""
        else
            assert_line --regexp "^$said"
        fi
    done
}

# launch_without_window LOADER KILLED: launch under a stand-in loader that runs without a window
# until it is ended: both starts are said, launch fails, no process of the loader is left, and
# KILLED of its launchers were killed for not ending with their program.
launch_without_window() {
    e2e_launcher=$fixtures/launcher.exe wine=$fixtures/$1 e2e_wait_limit=2
    run launch x.exe Tarvex pid window
    assert_failure
    assert_line 'note: no new window titled "Tarvex" within 2 s (attempt 1)'
    assert_line 'note: no new window titled "Tarvex" within 2 s (attempt 2)'
    assert_equal "$(grep -c 'did not end with it, and is killed' <<<"$output")" "$2"
    run pgrep -f "$fixtures/$1"
    assert_failure
}

@test "a program still running without a window is ended and started once more" {
    launch_without_window windowless 0
}

@test "a launcher that does not end with its program is killed, within the wait" {
    launch_without_window deaf 2
}

@test "launch without a launcher fails and counts one failure" {
    e2e_launcher=
    case_of 1 0 1 'no launcher to start "x.exe"' launch x.exe Tarvex pid window
}

@test "a Unix path is its Windows path on drive Z:" {
    run windows_path "/tmp/a b/x.exe"
    assert_output 'Z:\tmp\a b\x.exe'
}
