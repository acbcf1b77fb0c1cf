#!/usr/bin/env bash
# ruvane.exe as a user meets it: the window and its menu bar, the first frame, the arrow keys,
# the Robot menu by keyboard and by mouse, Escape out of a menu, the About dialog by its
# mnemonics too, and each way out, by mouse and by keyboard.
#   ruvane_e2e.sh path/to/ruvane.exe path/to/window_probe.exe
set -uo pipefail
# shellcheck source-path=SCRIPTDIR
source "${0%/*}/e2e_lib.sh"
# shellcheck source-path=SCRIPTDIR
source "${0%/*}/viewer_lib.sh"
exe=$1
probe=$2
probe_start "$probe"
# Set by start_program and wait_exit: the launcher's pid, the window, the exit code.
pid='' window='' status=''

# turns_and_back WINDOW IMAGE: whether Down turns the part away from the picture IMAGE and Up
# turns it back to it: the arrow keys reach the view.
turns_and_back() {
    keys "$1" Down 1 && keys "$1" Up 1 && shows_image "$1" "$2"
}

start_program "$exe" "Robot Ruvane" pid window shows "$mid_grey" middle || exit 1
check "the window takes the focus" focus_window "$window"
read -r x y w h < <(window_geometry "$window")
check "window at 50,50 (got $x,$y)" equal "$x,$y" 50,50
check "window 400x400 outside (got ${w}x$h)" equal "${w}x$h" 400x400

first=$(shot "$window" first)
client=$(probe client "Robot Ruvane")
read -r cx cy cw ch <<<"$client"
check "a client area below the caption and the menu bar (${cw}x$ch at $cx,$cy)" \
    greater "$cw" 350 -- greater "$cy" 30
titles=$(menu_bar_titles "$first" "$client" | wc -l) || titles=
check "three titles on the menu bar (found $titles)" equal "$titles" 3
read -r -a rim < <(rim_vertices | tr '\n' ' ')
check "the first frame shows the 16-gon's vertices where the projection puts them" \
    grey_at "$first" "$client" "${rim[@]}"
check "the spokes meet at the centre" grey_at "$first" "$client" 0 0
check "nothing beyond the cylinder" white_at "$first" "$client" 0 30 -30 0

# Down turns the part 5 degrees about the screen's horizontal axis: 18 presses stand it on its
# side, its top cap now facing down the screen.
keys "$window" Down 18
tilted=$(shot "$window" tilted)
check "after 18 x Down the cylinder lies below the centre" \
    grey_at "$tilted" "$client" 0 -10 0 -20 -- white_at "$tilted" "$client" 0 10
# Right turns it about its own vertical axis; back up first, then 18 x Right.
keys "$window" Up 18
keys "$window" Right 18
turned=$(shot "$window" turned)
check "after 18 x Right the cylinder lies right of the centre" \
    grey_at "$turned" "$client" 10 0 20 10 -- white_at "$turned" "$client" -10 0

# Robot / Arm1 with the keyboard: F10 opens the menu bar on File, Right moves to Robot, Down
# opens it on Cylinder, Down again reaches Arm1.
check "F10, Right, Down, Down, Return draws a new picture" \
    drawn_after "$window" focus_window "$window" F10 Right Down Down Return
arm1=$(shot "$window" arm1)
check "Robot / Arm1 by keyboard shows Arm1 at its first view" \
    grey_at "$arm1" "$client" -70 0 15 0 -- white_at "$arm1" "$client" 0 20 -78 0

# Robot / Arm2 with the mouse: the popup is a window of its own, three items high.
read -r rx ry < <(menu_bar_item "$first" "$client" 2)
before=$(shown_windows)
xdotool mousemove --window "$window" "$rx" "$ry" click 1
popup=$(new_window "$before")
check "clicking \"Robot\" opens its popup" found_window "$popup"
read -r px py pw ph < <(window_geometry "$popup")
drawn_after "$window" xdotool mousemove $((px + pw / 2)) $((py + ph * 5 / 6)) click 1
arm2=$(shot "$window" arm2)
check "Robot / Arm2 by mouse shows Arm2 at its first view" \
    grey_at "$arm2" "$client" -50 0 10 0 -- white_at "$arm2" "$client" -60 0 -70 0

# Escape with a menu open: the first closes the popup, the second leaves the menu bar, and the
# view is as it was; the arrow keys turn the part again, the menu no longer takes them.
no_menu=$(shot "$window" no-menu)
before=$(shown_windows)
check "F10, Down reaches the window" focus_window "$window" F10 Down
popup=$(new_window "$before")
check "F10, Down opens the File popup" found_window "$popup"
if [ -n "$popup" ]; then
    xdotool key Escape
    wait_for "the popup closing" gone "$popup"
    check "Escape closes the popup" gone "$popup"
    xdotool key Escape
    wait_for "the picture from before the menu" shows_image "$window" "$no_menu"
    check "a second Escape leaves the menu and the view as they were" \
        shows_image "$window" "$no_menu"
    check "the arrow keys turn the part after the menu" turns_and_back "$window" "$no_menu"
fi

# Help / About from the keyboard: F10 on File, Right twice to Help.
check "F10, Right, Right, Down, Return reaches the window" \
    focus_window "$window" F10 Right Right Down Return
dialog=$(find_window "About OpenGL")
check "Help / About opens \"About OpenGL\"" found_window "$dialog"
probed=$(about_dialog_controls)
renderer=$(about_renderer "$probed")
check "the dialog shows the renderer's own string ($renderer)" \
    not_empty "$renderer" -- has_line "$probed" "1001: $renderer"
check "the dialog lists the no-error text first" has_line "$probed" "1007: no error"
read -r okx oky < <(sed -n 's/^IDOK at: //p' <<<"$probed")
xdotool mousemove --window "$dialog" "${okx:-0}" "${oky:-0}" click 1
wait_for "the About dialog closing" no_window "About OpenGL"
check "OK closes the dialog" no_window "About OpenGL"

# Help / About by its mnemonics, then closed by the dialog's keys: Return presses its default
# button, Alt+F4 its close box. NAME=KEYS, the keys as xdotool names them.
for way in "Return=Return" "Alt+F4=alt+F4"; do
    check "Alt+H, A reaches the window" focus_window "$window" alt+h a
    dialog=$(find_window "About OpenGL")
    check "Alt+H, A opens \"About OpenGL\" (to be closed with ${way%%=*})" found_window "$dialog"
    # Nothing to close: the next opening would wait as long again for nothing.
    [ -n "$dialog" ] || break
    # The X focus first: Wine moves it to the dialog itself only some time after the dialog
    # shows, and when that comes after the key has closed the dialog, no window is left active.
    check "${way%%=*} reaches the dialog" focus_window "$dialog" "${way#*=}"
    wait_for "the About dialog closing" no_window "About OpenGL"
    check "${way%%=*} closes the dialog" no_window "About OpenGL"
done

# File / Exit from the keyboard.
check "F10, Down, Return reaches the window" focus_window "$window" F10 Down Return
wait_exit "$pid" status
check "File / Exit ends the process with 0 (got $status)" equal "$status" 0

start_program "$exe" "Robot Ruvane" pid window shows "$mid_grey" middle || exit 1
close_box "$window"
wait_exit "$pid" status
check "the close box ends the process with 0 (got $status)" equal "$status" 0

# Out by the keys a Windows user presses, each way in an instance of its own: Alt+F4, File / Exit
# by its mnemonics, and the system menu's Close. NAME=KEYS, the keys as xdotool names them.
for way in "Alt+F4=alt+F4" "Alt+F, X=alt+f x" "Alt+Space, C=alt+space c"; do
    read -r -a way_keys <<<"${way#*=}"
    start_program "$exe" "Robot Ruvane" pid window shows "$mid_grey" middle || exit 1
    check "${way%%=*} reaches the window" focus_window "$window" "${way_keys[@]}"
    wait_exit "$pid" status
    check "${way%%=*} ends the process with 0 (got $status)" equal "$status" 0
done

check_summary
