#!/usr/bin/env bash
# Both programs side by side with a second instance of themselves, and both where the platform
# refuses an OpenGL context (an X display without GLX; an 8-bit PseudoColor screen): every
# window opens, answers, takes keys, menu commands and resizes, and ends with exit code 0.
#   faults_e2e.sh two-instances|"no GLX"|"8-bit PseudoColor" tarvex1.exe ruvane.exe window_probe.exe
# Each case runs in a Wine session of its own, on a display of the kind it names, as ctest
# starts it (every process under one wineserver must see the same display).
set -uo pipefail
# shellcheck source-path=SCRIPTDIR
source "${0%/*}/e2e_lib.sh"
kind=$1
tarvex1=$2
ruvane=$3
probe=$4
probe_start "$probe"
# Set by launch and wait_exit: each instance's launcher pid and window, an exit code.
first_pid='' first='' second_pid='' second='' status=''

answers() { # answers TITLE: how many windows of that title have a running message loop
    probe answers "$1" | sed -n 's/^answers //p'
}

answering() { # answering TITLE N: whether N windows of that title answer
    local answered
    not_empty "$1" || return 1
    numbers "$2" || return 1
    answered=$(answers "$1")
    [ "$answered" = "$2" ] && return
    echo "${answered:-no count of} \"$1\" windows answered, not $2"
    return 1
}

# client_colour WINDOW TITLE COLOUR: "yes" or "no", whether any pixel of the window's client
# area has that colour (the frame and the menu bar have colours of their own); nothing when the
# window cannot be looked at.
client_colour() {
    local image x y width height box
    read -r x y width height < <(probe client "$2")
    [ "${width:-0}" -gt 0 ] && [ "${height:-0}" -gt 0 ] || return
    image=$e2e_shots/$1-$RANDOM.png
    grab "$1" -crop "${width}x$height+$x+$y" +repage "$image" 2>/dev/null || return
    box=$(colour_box "$image" "$3") || return
    if [ -n "$box" ]; then echo yes; else echo no; fi
}

drawing() { # drawing WINDOW TITLE COLOUR: whether the window's client area shows that colour
    [ "$(client_colour "$@")" = yes ]
}

# drawing_no WINDOW TITLE COLOUR: whether the window's client area could be looked at and shows
# no pixel of that colour.
drawing_no() {
    local seen
    seen=$(client_colour "$@")
    [ -n "$seen" ] || { echo "the client area of the window $1 could not be looked at"; return 1; }
    [ "$seen" = no ] || { echo "the client area of the window $1 shows $3"; return 1; }
}

display_answers() { # display_answers: whether the X display answers a client
    xdpyinfo >/dev/null 2>&1 || { echo "xdpyinfo gets no answer from \"$DISPLAY\""; return 1; }
}

# resize WINDOW WIDTH HEIGHT TITLE COUNT: resizes the X window, then waits until the COUNT
# windows of that title answer again, their loops having taken the new size.
resize() {
    xdotool windowsize "$1" "$2" "$3" 2>/dev/null
    wait_for "an answer from $5 \"$4\" windows after a resize to $2x$3" answering "$4" "$5"
}

# Two instances of each program on the session's display, both drawing.
two_instances() {
    launch "$tarvex1" Tarvex first_pid first
    launch "$tarvex1" Tarvex second_pid second
    check "two tarvex1 windows open ($first, $second)" two_distinct_windows "$first" "$second"
    xdotool windowmove "$second" 400 100 2>/dev/null
    wait_for "the first tarvex1's square" drawing "$first" Tarvex red
    wait_for "the second tarvex1's square" drawing "$second" Tarvex red
    wait_for "an answer from both tarvex1" answering Tarvex 2
    check "both tarvex1 windows answer" answering Tarvex 2
    check "the first tarvex1 draws its square" drawing "$first" Tarvex red
    check "the second tarvex1 draws its square" drawing "$second" Tarvex red
    check "Alt+F4 reaches the second tarvex1" focus_window "$second" alt+F4
    wait_exit "$second_pid" status
    check "Alt+F4 ends the second tarvex1 with 0 (got $status)" equal "$status" 0
    wait_for "an answer from the first tarvex1" answering Tarvex 1
    check "the first tarvex1 still answers" answering Tarvex 1
    close_box "$first"
    wait_exit "$first_pid" status
    check "the close box ends the first tarvex1 with 0 (got $status)" equal "$status" 0

    launch "$ruvane" "Robot Ruvane" first_pid first
    launch "$ruvane" "Robot Ruvane" second_pid second
    check "two ruvane windows open ($first, $second)" two_distinct_windows "$first" "$second"
    wait_for "the second ruvane's part" drawing "$second" "Robot Ruvane" "$mid_grey"
    wait_for "an answer from both ruvane" answering "Robot Ruvane" 2
    check "both ruvane windows answer" answering "Robot Ruvane" 2
    check "the ruvane on top draws its part" drawing "$second" "Robot Ruvane" "$mid_grey"
    check "F10, Down, Return reaches the second ruvane" focus_window "$second" F10 Down Return
    wait_exit "$second_pid" status
    check "File / Exit ends the second ruvane with 0 (got $status)" equal "$status" 0
    wait_for "the first ruvane's part" drawing "$first" "Robot Ruvane" "$mid_grey"
    check "the first ruvane draws its part" drawing "$first" "Robot Ruvane" "$mid_grey"
    check "Alt+F4 reaches the first ruvane" focus_window "$first" alt+F4
    wait_exit "$first_pid" status
    check "Alt+F4 ends the first ruvane with 0 (got $status)" equal "$status" 0
}

# Both programs on a display that gives them no OpenGL context.
no_context() {
    check "$kind: the X display starts" display_answers
    local probed
    probed=$(probe context)
    sed "s/^/$kind: probe: /" <<<"$probed"
    check "$kind: no OpenGL context for tarvex1's request" \
        has_line_matching "$probed" '^tarvex1 .* context no'
    check "$kind: no OpenGL context for ruvane's request" \
        has_line_matching "$probed" '^ruvane .* context no'

    launch "$tarvex1" Tarvex first_pid first
    check "$kind: tarvex1 opens its window" found_window "$first"
    wait_for "an answer from tarvex1" answering Tarvex 1
    check "$kind: tarvex1 answers" answering Tarvex 1
    check "$kind: tarvex1 draws no square" drawing_no "$first" Tarvex red
    check "$kind: keys reach tarvex1" focus_window "$first" Up Down a Escape space
    resize "$first" 600 200 Tarvex 1
    resize "$first" 1 1 Tarvex 1
    resize "$first" 300 500 Tarvex 1
    launch "$tarvex1" Tarvex second_pid second
    check "$kind: a second tarvex1 opens beside the first" \
        two_distinct_windows "$first" "$second"
    wait_for "an answer from both tarvex1" answering Tarvex 2
    check "$kind: both tarvex1 answer after keys and resizes" answering Tarvex 2
    check "$kind: Alt+F4 reaches the second tarvex1" focus_window "$second" alt+F4
    wait_exit "$second_pid" status
    check "$kind: Alt+F4 ends tarvex1 with 0 (got $status)" equal "$status" 0
    close_box "$first"
    wait_exit "$first_pid" status
    check "$kind: the close box ends tarvex1 with 0 (got $status)" equal "$status" 0

    launch "$ruvane" "Robot Ruvane" first_pid first
    check "$kind: ruvane opens its window" found_window "$first"
    wait_for "an answer from ruvane" answering "Robot Ruvane" 1
    check "$kind: ruvane answers" answering "Robot Ruvane" 1
    check "$kind: ruvane draws no part" drawing_no "$first" "Robot Ruvane" "$mid_grey"
    check "$kind: keys reach ruvane" focus_window "$first" Up Up Left Right Down Home a
    # Robot / Arm1, then Robot / Arm2, by keyboard; each command is handled once the window
    # answers again with its menu closed.
    local windows
    windows=$(shown_windows)
    xdotool key F10 Right Down Down Return
    wait_for "the Robot menu closing after Arm1" menu_closed "$windows"
    xdotool key F10 Right Down Down Down Return
    wait_for "the Robot menu closing after Arm2" menu_closed "$windows"
    resize "$first" 700 300 "Robot Ruvane" 1
    # Help / About: the dialog opens and OK closes it, with no context to ask for strings.
    check "$kind: F10, Right, Right, Down, Return reaches ruvane" \
        focus_window "$first" F10 Right Right Down Return
    local dialog
    dialog=$(find_window "About OpenGL")
    check "$kind: Help / About opens its dialog" found_window "$dialog"
    [ -z "$dialog" ] || check "$kind: Return reaches the dialog" focus_window "$dialog" Return
    wait_for "the About dialog closing" no_window "About OpenGL"
    check "$kind: OK closes the dialog" no_window "About OpenGL"
    launch "$ruvane" "Robot Ruvane" second_pid second
    check "$kind: a second ruvane opens beside the first" \
        two_distinct_windows "$first" "$second"
    wait_for "an answer from both ruvane" answering "Robot Ruvane" 2
    check "$kind: both ruvane answer after keys, commands and resizes" \
        answering "Robot Ruvane" 2
    close_box "$second"
    wait_exit "$second_pid" status
    check "$kind: the close box ends ruvane with 0 (got $status)" equal "$status" 0
    check "$kind: F10, Down, Return reaches ruvane" focus_window "$first" F10 Down Return
    wait_exit "$first_pid" status
    check "$kind: File / Exit ends ruvane with 0 (got $status)" equal "$status" 0
}

# menu_closed WINDOWS: whether the shown windows are WINDOWS again (no popup menu is left) and
# the viewer answers.
menu_closed() {
    not_empty "$1" || return 1
    [ "$(shown_windows)" = "$1" ] || { echo "other windows are shown than before"; return 1; }
    answering "Robot Ruvane" 1
}

case "$kind" in
two-instances) two_instances ;;
"no GLX" | "8-bit PseudoColor") no_context ;;
*)
    echo "faults_e2e: unknown case $kind" >&2
    exit 2
    ;;
esac
check_summary
