#!/usr/bin/env bash
# Both programs side by side with a second instance of themselves, and both where the platform
# refuses an OpenGL context (an X display without GLX; an 8-bit PseudoColor screen): every
# window opens, answers, takes keys, menu commands and resizes, and ends with exit code 0.
#   faults_e2e.sh path/to/tarvex1.exe path/to/ruvane.exe path/to/window_probe.exe
# The displays without OpenGL get a Wine session of their own, in a prefix next to the
# session's, since every process under one wineserver must see the same display.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
tarvex1=$1
ruvane=$2
probe=$3

answers() { # answers TITLE: how many windows of that title have a running message loop
    "$wine" "$probe" answers "$1" 2>/dev/null | tr -d '\r' | sed -n 's/^answers //p'
}

# client_colour WINDOW TITLE COLOUR: "yes" or "no", whether any pixel of the window's client
# area has that colour (the frame and the menu bar have colours of their own); nothing when the
# window cannot be looked at.
client_colour() {
    local image x y width height found
    read -r x y width height < <("$wine" "$probe" client "$2" 2>/dev/null | tr -d '\r')
    [ "${width:-0}" -gt 0 ] && [ "${height:-0}" -gt 0 ] || return
    image=$e2e_shots/$1-$RANDOM.png
    import -window "$1" -crop "${width}x$height+$x+$y" +repage "$image" 2>/dev/null || return
    read -r found _ < <(colour_box "$image" "$3")
    [ "${found:-0}" -gt 0 ] && echo yes || echo no
}

grey='rgb(128,128,128)'

# Two instances of each program on the session's display, both drawing.
launch "$tarvex1" Tarvex
first_pid=$launched_pid first=$launched_window
launch "$tarvex1" Tarvex
second_pid=$launched_pid second=$launched_window
check "two tarvex1 windows open ($first, $second)" [ -n "$first" ] && [ -n "$second" ]
xdotool windowmove "$second" 400 100 2>/dev/null
sleep 2
check "both tarvex1 windows answer" [ "$(answers Tarvex)" = 2 ]
check "the first tarvex1 draws its square" [ "$(client_colour "$first" Tarvex red)" = yes ]
check "the second tarvex1 draws its square" [ "$(client_colour "$second" Tarvex red)" = yes ]
xdotool windowfocus --sync "$second" key alt+F4
wait_exit "$second_pid"
check "Alt+F4 ends the second tarvex1 with 0 (got $e2e_status)" [ "$e2e_status" = 0 ]
check "the first tarvex1 still answers" [ "$(answers Tarvex)" = 1 ]
close_box "$first"
wait_exit "$first_pid"
check "the close box ends the first tarvex1 with 0 (got $e2e_status)" [ "$e2e_status" = 0 ]

launch "$ruvane" "Robot Ruvane"
first_pid=$launched_pid first=$launched_window
launch "$ruvane" "Robot Ruvane"
second_pid=$launched_pid second=$launched_window
check "two ruvane windows open ($first, $second)" [ -n "$first" ] && [ -n "$second" ]
sleep 2
check "both ruvane windows answer" [ "$(answers "Robot Ruvane")" = 2 ]
check "the ruvane on top draws its part" [ "$(client_colour "$second" "Robot Ruvane" "$grey")" = yes ]
xdotool windowfocus --sync "$second" key F10 Down Return
wait_exit "$second_pid"
check "File / Exit ends the second ruvane with 0 (got $e2e_status)" [ "$e2e_status" = 0 ]
sleep 1
check "the first ruvane draws its part" [ "$(client_colour "$first" "Robot Ruvane" "$grey")" = yes ]
xdotool windowfocus --sync "$first" key alt+F4
wait_exit "$first_pid"
check "Alt+F4 ends the first ruvane with 0 (got $e2e_status)" [ "$e2e_status" = 0 ]

# no_context_session KIND XVFB-SCREEN-AND-OPTIONS...: the programs on a display of their own.
no_context_session() {
    local kind=$1
    shift
    local display xvfb
    display=$(wine_session_free_display)
    Xvfb ":$display" "$@" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$display"
    local i
    for i in $(seq 1 100); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    check "$kind: the X display starts" bash -c "xdpyinfo >/dev/null 2>&1"
    wine_session_start >/dev/null

    local probed
    probed=$("$wine" "$probe" context 2>/dev/null | tr -d '\r')
    sed "s/^/$kind: probe: /" <<<"$probed"
    check "$kind: no OpenGL context for tarvex1's request" grep -q '^tarvex1 .* context no' <<<"$probed"
    check "$kind: no OpenGL context for ruvane's request" grep -q '^ruvane .* context no' <<<"$probed"

    launch "$tarvex1" Tarvex
    first_pid=$launched_pid first=$launched_window
    check "$kind: tarvex1 opens its window" [ -n "$first" ]
    sleep 2
    check "$kind: tarvex1 answers" [ "$(answers Tarvex)" = 1 ]
    check "$kind: tarvex1 draws no square" [ "$(client_colour "$first" Tarvex red)" = no ]
    xdotool windowfocus --sync "$first" key Up Down a Escape space 2>/dev/null
    xdotool windowsize "$first" 600 200 2>/dev/null
    sleep 1
    xdotool windowsize "$first" 1 1 2>/dev/null
    sleep 1
    xdotool windowsize "$first" 300 500 2>/dev/null
    sleep 1
    launch "$tarvex1" Tarvex
    second_pid=$launched_pid second=$launched_window
    check "$kind: a second tarvex1 opens beside the first" [ -n "$second" ]
    sleep 1
    check "$kind: both tarvex1 answer after keys and resizes" [ "$(answers Tarvex)" = 2 ]
    xdotool windowfocus --sync "$second" key alt+F4
    wait_exit "$second_pid"
    check "$kind: Alt+F4 ends tarvex1 with 0 (got $e2e_status)" [ "$e2e_status" = 0 ]
    close_box "$first"
    wait_exit "$first_pid"
    check "$kind: the close box ends tarvex1 with 0 (got $e2e_status)" [ "$e2e_status" = 0 ]

    launch "$ruvane" "Robot Ruvane"
    first_pid=$launched_pid first=$launched_window
    check "$kind: ruvane opens its window" [ -n "$first" ]
    sleep 2
    check "$kind: ruvane answers" [ "$(answers "Robot Ruvane")" = 1 ]
    check "$kind: ruvane draws no part" [ "$(client_colour "$first" "Robot Ruvane" "$grey")" = no ]
    xdotool windowfocus --sync "$first" key Up Up Left Right Down Home a
    # Robot / Arm1, then Robot / Arm2, by keyboard.
    xdotool key F10 Right Down Down Return
    sleep 0.5
    xdotool key F10 Right Down Down Down Return
    sleep 0.5
    xdotool windowsize "$first" 700 300 2>/dev/null
    sleep 1
    # Help / About: the dialog opens and OK closes it, with no context to ask for strings.
    xdotool windowfocus --sync "$first" key F10 Right Right Down Return
    local dialog
    dialog=$(find_window "About OpenGL" 20)
    check "$kind: Help / About opens its dialog" [ -n "$dialog" ]
    [ -n "$dialog" ] && xdotool windowfocus --sync "$dialog" key Return
    sleep 1
    check "$kind: OK closes the dialog" bash -c "! xdotool search --onlyvisible --name '^About OpenGL\$' >/dev/null"
    launch "$ruvane" "Robot Ruvane"
    second_pid=$launched_pid second=$launched_window
    check "$kind: a second ruvane opens beside the first" [ -n "$second" ]
    sleep 1
    check "$kind: both ruvane answer after keys, commands and resizes" \
        [ "$(answers "Robot Ruvane")" = 2 ]
    close_box "$second"
    wait_exit "$second_pid"
    check "$kind: the close box ends ruvane with 0 (got $e2e_status)" [ "$e2e_status" = 0 ]
    xdotool windowfocus --sync "$first" key F10 Down Return
    wait_exit "$first_pid"
    check "$kind: File / Exit ends ruvane with 0 (got $e2e_status)" [ "$e2e_status" = 0 ]

    wine_session_stop
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
}

# In a subshell, whose exit stops only its own session; it hands its counts back in a file.
counts=$e2e_shots/no-context-counts
echo "0 1" >"$counts"
(
    export WINE_SESSION_ROOT="$(dirname "$WINEPREFIX")/no-opengl"
    source "$here/../../scripts/wine-session.sh"
    e2e_passes=0 e2e_failures=0
    no_context_session "no GLX" -screen 0 1280x1024x24 -extension GLX
    no_context_session "8-bit PseudoColor" -screen 0 1280x1024x8
    echo "$e2e_passes $e2e_failures" >"$counts"
)
read -r passes failures <"$counts"
e2e_passes=$((e2e_passes + passes))
e2e_failures=$((e2e_failures + failures))
check_summary
