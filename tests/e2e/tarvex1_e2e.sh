#!/usr/bin/env bash
# tarvex1.exe as a user meets it: the window, the moving square, a resize, and each way out,
# by mouse and by keyboard.
#   tarvex1_e2e.sh path/to/tarvex1.exe
set -uo pipefail
# shellcheck source-path=SCRIPTDIR
source "${0%/*}/e2e_lib.sh"
exe=$1
# Set by start_program and wait_exit: the launcher's pid, the window, the exit code.
pid='' window='' status=''

# The square keeps 50 of the 250 world units along the client area's shorter side; nothing
# when the client area was not measured.
square_pixels() { # square_pixels CLIENT_WIDTH CLIENT_HEIGHT
    numbers "$1" "$2" >/dev/null || return 1
    local shorter=$(($1 < $2 ? $1 : $2))
    echo $(((50 * shorter + 125) / 250))
}

start_program "$exe" Tarvex pid window shows red || exit 1
read -r x y w h < <(window_geometry "$window")
check "window at 100,100 (got $x,$y)" equal "$x,$y" 100,100
check "window 250x250 outside (got ${w}x$h)" equal "${w}x$h" 250x250

first=$(shot "$window" first)
read -r cw ch _ _ < <(colour_box "$first" blue)
check "a blue client area (${cw}x$ch)" greater "$cw" 200 -- greater "$ch" 150
read -r rw rh rx ry < <(colour_box "$first" red)
size=$(square_pixels "$cw" "$ch")
check "a red square of $size pixels (got ${rw}x$rh)" near "$rw" "$size" 1 -- near "$rh" "$size" 1

# moved_on WINDOW X Y: whether a later screenshot of the window has its square elsewhere than at
# (X, Y) along both axes; sets rx2 and ry2 to that square's corner.
moved_on() {
    local second
    rx2='' ry2=''
    numbers "$2" "$3" || return 1
    second=$(shot "$1" second 2>/dev/null) || return 1
    read -r _ _ rx2 ry2 < <(colour_box "$second" red)
    numbers "$rx2" "$ry2" >/dev/null && [ "$rx2" != "$2" ] && [ "$ry2" != "$3" ] ||
        { echo "the square is at \"$rx2\",\"$ry2\""; return 1; }
}
wait_for "a frame with the square moved on" moved_on "$window" "$rx" "$ry"
check "the square moved diagonally (${rx},${ry} -> ${rx2},${ry2})" \
    differ "$rx2" "$rx" -- differ "$ry2" "$ry"

xdotool windowsize "$window" 450 300
# resized_drawn WINDOW: whether a screenshot of the window shows it drawn across more than 400
# pixels; sets resized to that screenshot, cw and ch to the size of its blue client area.
resized_drawn() {
    cw='' ch=''
    resized=$(shot "$1" resized 2>/dev/null) || return 1
    read -r cw ch _ _ < <(colour_box "$resized" blue)
    greater "$cw" 400
}
wait_for "a frame drawn at the new size" resized_drawn "$window"
read -r rw rh _ _ < <(colour_box "$resized" red)
size=$(square_pixels "$cw" "$ch")
check "after a resize to a ${cw}x$ch client the square is $size pixels (got ${rw}x$rh)" \
    near "$rw" "$size" 1 -- near "$rh" "$size" 1
check "the client area followed the resize to 450x300 (${cw}x$ch)" \
    greater "$cw" 400 -- less "$ch" 300 -- greater "$cw" "$ch"

# Out through the close box of the caption.
close_box "$window"
wait_exit "$pid" status
check "closing the window ends the process with 0 (got $status)" equal "$status" 0

# Out by the keys a Windows user presses, each way in an instance of its own: Alt+F4, and the
# system menu's Close. NAME=KEYS, the keys as xdotool names them.
for way in "Alt+F4=alt+F4" "Alt+Space, C=alt+space c"; do
    read -r -a way_keys <<<"${way#*=}"
    start_program "$exe" Tarvex pid window shows red || exit 1
    check "${way%%=*} reaches the window" focus_window "$window" "${way_keys[@]}"
    wait_exit "$pid" status
    check "${way%%=*} ends the process with 0 (got $status)" equal "$status" 0
done

check_summary
