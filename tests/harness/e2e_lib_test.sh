#!/usr/bin/env bash
# The end-to-end library's own test: each condition with a case that holds and one that must
# not, empty values among them; check's verdict and count with several conditions, a condition
# that fails among ones that hold, none, and a name that is no condition; check_summary; the
# counts that one run adds from another's log; and waits that give up. On an Xvfb display of its
# own for the conditions that look at windows. Nothing here uses the library to judge it: each
# case's status and output are compared with plain shell.
#   tests/harness/e2e_lib_test.sh
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb"; rm -rf "$work"' EXIT
E2E_SHOTS=$work/shots
mkdir "$E2E_SHOTS"
# shellcheck source=tests/e2e/e2e_lib.sh
source "$here/../e2e/e2e_lib.sh"
# shellcheck source=tests/e2e/viewer_lib.sh
source "$here/../e2e/viewer_lib.sh"
# shellcheck source=tests/harness/self_test.sh
source "$here/self_test.sh"


# holds CONDITION ARGS...: the condition holds, with status 0.
holds() {
    "$@" >"$work/said" 2>&1
    local status=$?
    if [ $status = 0 ]; then
        verdict "$(quoted "$@") holds" yes
    else
        verdict "$(quoted "$@") holds (status $status: $(cat "$work/said"))" no
    fi
}

# fails CONDITION ARGS...: the condition does not hold, and says why.
fails() {
    "$@" >"$work/said" 2>&1
    local status=$?
    if [ $status = 0 ]; then
        verdict "$(quoted "$@") does not hold (it held)" no
    elif [ ! -s "$work/said" ]; then
        verdict "$(quoted "$@") says why it does not hold (it said nothing)" no
    else
        verdict "$(quoted "$@") does not hold" yes
    fi
}

# A display for the conditions that take screenshots, its root window black.
ready=$work/display
Xvfb -displayfd 3 -screen 0 320x240x24 -br -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 200); do
    [ -s "$ready" ] && break
    sleep 0.05
done
DISPLAY=":$(tr -d '\n' <"$ready")"
export DISPLAY

# The values and files the cases look at.
printf 'one\ntwo words\n' >"$work/text-a"
printf 'one\ntwo words\n' >"$work/text-b"
printf 'one\n' >"$work/text-c"
convert -size 40x40 xc:white -fill 'rgb(128,128,128)' -draw 'point 20 20' "$work/dot.png"
convert -size 40x40 xc:white -fill red -draw 'rectangle 10 12 19 25' "$work/red.png"
lines=$'first line\nsecond line'
root=$(($(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')))

# The conditions on values: each holds on one case and fails on the others, empty values among
# them, since a measurement that failed leaves one.
holds not_empty x
fails not_empty ""
holds equal 5 5
fails equal 5 6
fails equal "" ""
fails equal 5 ""
holds differ 5 6
fails differ 5 5
fails differ "" 6
holds greater 7 6
fails greater 6 6
fails greater "" 6
fails greater 7 x
holds less 5 6
fails less 6 6
fails less 5 ""
holds near 10 12 2
holds near 12 10 2
fails near 13 10 2
fails near "" 10 2
fails near 10 10 ""
holds numbers 1 -2 3
fails numbers 1 "" 3
fails numbers 3.5
holds has_line "$lines" "second line"
fails has_line "$lines" "second"
fails has_line "" "second line"
holds has_line_matching "$lines" '^sec.*line$'
fails has_line_matching "$lines" '^third'
holds has_word "$lines" second
fails has_word "$lines" seco
holds is_file "$work/text-a"
fails is_file "$work/missing"
fails is_file ""
holds same_bytes "$work/text-a" "$work/text-b"
fails same_bytes "$work/text-a" "$work/text-c"
fails same_bytes "$work/text-a" "$work/missing"
holds found_window 12345
fails found_window ""
fails found_window "no window"
holds two_distinct_windows 1 2
fails two_distinct_windows 1 1
fails two_distinct_windows 1 ""
fails two_distinct_windows "" 2
holds image_file "$work/dot.png"
fails image_file ""
fails image_file "$work/missing.png"

# The conditions on pictures: the display's black root, and drawn images under the viewer's
# projection of a 40x40 client area at the image's corner (a model unit is a fifth of a pixel).
holds has_picture "$root"
fails has_picture ""
fails has_picture 999999
holds shows "$root" black
fails shows "$root" red
fails shows "" black
cx=0 cy=0 cw=40 ch=40
holds grey_at "$work/dot.png" 0 0
fails grey_at "$work/dot.png" 0 0 50 50
fails grey_at "$work/missing.png" 0 0
fails grey_at "$work/dot.png" 0
holds white_at "$work/dot.png" -60 60 60 -60
fails white_at "$work/dot.png" 0 0
cw=''
fails grey_at "$work/dot.png" 0 0
box=$(colour_box "$work/red.png" red)
verdict "colour_box finds the red rectangle (got \"$box\")" "$([ "$box" = "10 14 10 12" ] && echo yes)"
box=$(colour_box "$work/dot.png" red 2>/dev/null)
verdict "colour_box finds no red where there is none (got \"$box\")" "$([ -z "$box" ] && echo yes)"

# case_of WHAT STATUS PASSES FAILURES PATTERN COMMAND...: runs COMMAND in a subshell from a count
# of 0 and 0, and compares how it ended and the count it left with STATUS, PASSES and FAILURES,
# and, unless PATTERN is empty, requires a line of its output to match PATTERN (grep -E).
case_of() {
    local what=$1 status=$2 expected_passes=$3 expected_failures=$4 pattern=$5 got
    shift 5
    got=$(
        e2e_passes=0 e2e_failures=0
        "$@" >"$work/said" 2>&1
        echo "$? $e2e_passes $e2e_failures"
    )
    local expected="$status $expected_passes $expected_failures"
    if [ "$got" != "$expected" ]; then
        verdict "$what: ended and counted \"$got\", not \"$expected\": $(cat "$work/said")" no
    elif [ -n "$pattern" ] && ! grep -qE -- "$pattern" "$work/said"; then
        verdict "$what: no line matches \"$pattern\" in: $(cat "$work/said")" no
    else
        verdict "$what" yes
    fi
}

# How check judges, counts and says what failed.
case_of "a check whose conditions all hold passes and counts one pass" 0 1 0 '^ok: all hold$' \
    check "all hold" equal 1 1 -- near 5 6 1 -- not_empty x
case_of "a check with one condition failing among three fails and counts one failure" 1 0 1 \
    '^FAIL: one fails$' check "one fails" equal 1 1 -- equal 1 2 -- near 5 6 1
case_of "a failed check names the condition that failed" 1 0 1 '^    failed: equal 1 2$' \
    check "one fails" equal 1 1 -- equal 1 2 -- near 5 6 1
case_of "a failed check names each condition that failed" 1 0 1 '^    failed: near 9 6 1$' \
    check "two fail" equal 1 2 -- near 9 6 1
case_of "a check on empty values fails" 1 0 1 '^FAIL: empty$' check empty equal "" ""
case_of "a check with no condition fails" 1 0 1 'no condition given' check "nothing to hold"
case_of "a check with an empty condition after -- fails" 1 0 1 'no condition given' \
    check "half" equal 1 1 --
case_of "a check whose condition is no function of the tests fails" 1 0 1 \
    'no function of the tests is named "true"' check "not a condition" true
several_checks() {
    check "first" equal 1 1
    check "second" equal 1 2
    check "third" equal 2 2
    check_summary
}
case_of "check_summary fails when one check failed among passing ones" 1 2 1 \
    '^2 passed, 1 failed$' several_checks
all_pass() {
    check "first" equal 1 1
    check_summary
}
case_of "check_summary passes when every check passed" 0 1 0 '^1 passed, 0 failed$' all_pass
case_of "check_summary fails when no check ran" 1 0 0 '^0 passed, 0 failed$' check_summary

# The count one run adds from the log of another, as the release test does from its sessions.
printf 'ok: a\nFAIL: b\n3 passed, 1 failed\r\n' >"$work/session-failed.log"
printf 'ok: a\n2 passed, 0 failed\n' >"$work/session-passed.log"
printf 'ok: a\n' >"$work/session-cut-short.log"
case_of "a session's failures are added" 0 3 1 '' add_counts_of "$work/session-failed.log" x 1
case_of "a session's passes are added" 0 2 0 '' add_counts_of "$work/session-passed.log" x 0
case_of "a session that reported no count is a failure" 1 0 1 'reported no count' \
    add_counts_of "$work/session-cut-short.log" "the win32 session" 1
case_of "a session whose log is missing is a failure" 1 0 1 'reported no count' \
    add_counts_of "$work/missing.log" "the win32 session" 0
case_of "a session that failed after its checks passed is a failure" 1 2 1 'ended with 1 after' \
    add_counts_of "$work/session-passed.log" "the win32 session" 1

# Waits end: by their limit when the state never comes, at once when a name is no condition.
e2e_wait_limit=0
case_of "a wait whose state never comes gives up and says what did not happen" 1 0 0 \
    '^timeout: the impossible did not happen' wait_for "the impossible" equal 1 2
case_of "a wait that gives up says what its condition said the last time" 1 0 0 \
    "^    no pixel of red in the window $root\$" wait_for "a red root" shows "$root" red
case_of "a wait for a name that is no condition fails at once" 1 0 1 \
    'wait_for: no function of the tests is named "sleep"' wait_for "a nap" sleep 1000
case_of "start_program refuses a name that is no condition" 1 0 1 \
    'start_program: no function of the tests is named "red"' start_program x.exe Tarvex red

# Programs start under the launcher, whose last line is the exit code; stand-ins for the loader
# play a launcher that prints what Wine prints when a library is missing and the exit code 3,
# one killed as the wineserver kills a slow process after it printed 0, and one killed first.
loader() { # loader NAME LINE...: a stand-in loader that prints the lines, then runs the rest
    local name=$1
    shift
    printf '#!/bin/sh\n' >"$work/$name"
    printf '%s\n' "$@" >>"$work/$name"
    chmod +x "$work/$name"
}
loader failing 'echo "err:module:import_dll Library OPENGL32.dll not found" >&2' \
    'echo "launcher: exit 3"'
loader killed-after-exit 'printf "launcher: exit 0\r\n"' 'kill -9 $$'
loader killed-first 'kill -9 $$'
e2e_wait_limit=120
e2e_launcher=$work/launcher.exe
wine=$work/failing
case_of "a program that ends without a window fails and counts one failure" 1 0 1 \
    '^FAIL: no window titled "Tarvex"$' start_program x.exe Tarvex
case_of "a program that ends without a window: how it ended" 1 0 1 \
    '^note: x.exe ended with 3 before a window titled "Tarvex" was shown$' \
    start_program x.exe Tarvex
case_of "a program that ends without a window: what Wine said" 1 0 1 \
    '^    wine: err:module:import_dll Library OPENGL32.dll not found$' start_program x.exe Tarvex
exit_status() { # exit_status: launch, then the exit code that wait_exit finds
    launch x.exe Tarvex >/dev/null
    wait_exit "$launched_pid"
    echo "status: $e2e_status"
}
case_of "the exit code is the launcher's line" 0 0 0 '^status: 3$' exit_status
wine=$work/killed-after-exit
case_of "the exit code is the launcher's line, not how its process ended" 0 0 0 '^status: 0$' \
    exit_status
wine=$work/killed-first
case_of "a launcher killed before its line gives no exit code" 0 0 0 \
    '^status: no exit code \(the launcher.s process ended with 137\)$' exit_status
e2e_launcher=
case_of "launch without a launcher fails and counts one failure" 1 0 1 \
    'no launcher to start "x.exe"' launch x.exe Tarvex
if [ "$(windows_path "/tmp/a b/x.exe")" = 'Z:\tmp\a b\x.exe' ]; then
    verdict "a Unix path is its Windows path on drive Z:" yes
else
    verdict "a Unix path is its Windows path on drive Z: ($(windows_path "/tmp/a b/x.exe"))" no
fi

self_test_summary
