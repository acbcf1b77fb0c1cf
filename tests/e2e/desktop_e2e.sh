#!/usr/bin/env bash
# ruvane.exe as on a user's desktop: a prefix with Wine's own settings and a real window
# manager (openbox) on a display of its own. The window manager frames and lists the window;
# the arrow keys, the menus by mouse and the About dialog work; File / Exit ends it with 0.
#   desktop_e2e.sh path/to/ruvane.exe path/to/window_probe.exe
# inside a session started with --desktop --window-manager, as ctest runs it.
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

start_program "$exe" "Robot Ruvane" pid window shows "$mid_grey" middle || exit 1
window_hex=$(printf '0x%x' "$window")
check "the window manager lists the window" \
    has_word "$(xprop -root _NET_CLIENT_LIST)" "$window_hex"
read -r _ _ frame_top _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' |
    sed -n 's/.*= *//p')
check "the window manager frames the window (caption ${frame_top:-none} pixels high)" \
    greater "$frame_top" 10

# The client area's place in the X window, which the window manager reparented into its frame.
read -r sx sy cw ch < <(probe screen "Robot Ruvane")
read -r wx wy _ _ < <(absolute_geometry "$window")
cx='' cy=''
if numbers "$sx" "$sy" "$wx" "$wy" >/dev/null; then
    cx=$((sx - wx)) cy=$((sy - wy))
fi
client="$cx $cy $cw $ch"
check "a client area below the menu bar (${cw}x$ch at $cx,$cy)" \
    greater "$cw" 350 -- greater "$cy" 10

check "the window manager makes the window active" focus_window --activate "$window"
first=$(shot "$window" first)
check "the first frame shows the cylinder" \
    grey_at "$first" "$client" 0 20 -- white_at "$first" "$client" 0 30
keys "$window" Right 18
turned=$(shot "$window" turned)
check "after 18 x Right the cylinder lies right of the centre" \
    grey_at "$turned" "$client" 10 0 20 10 -- white_at "$turned" "$client" -10 0

# click_menu WINDOW MENU_BAR TITLE ITEM ITEMS: clicks the TITLEth title of the window's menu bar,
# MENU_BAR being the titles' places (menu_bar_titles), then the ITEMth of the ITEMS items of the
# popup it opens; fails when no popup opened or it did not close.
click_menu() {
    local tx ty before popup px py pw ph
    read -r tx ty < <(sed -n "$3p" <<<"$2")
    numbers "${tx:-}" "${ty:-}" || return 1
    before=$(shown_windows)
    xdotool mousemove --window "$1" "$tx" "$ty" click 1
    popup=$(new_window "$before") || return 1
    read -r px py pw ph < <(absolute_geometry "$popup")
    xdotool mousemove $((px + pw / 2)) $((py + ph * (2 * $4 - 1) / (2 * $5))) click 1
    wait_for "the popup menu closing" gone "$popup"
}
menu_bar=$(menu_bar_titles "$first" "$client")

check "Robot / Arm2 by mouse" drawn_after "$window" click_menu "$window" "$menu_bar" 2 3 3
arm2=$(shot "$window" arm2)
check "Arm2 at its first view" \
    grey_at "$arm2" "$client" -50 0 10 0 -- white_at "$arm2" "$client" -60 0

check "Help / About by mouse" click_menu "$window" "$menu_bar" 3 1 1
dialog=$(find_window "About OpenGL")
check "Help / About opens \"About OpenGL\"" found_window "$dialog"
probed=$(about_dialog_controls)
renderer=$(about_renderer "$probed")
check "the dialog shows the renderer's own string ($renderer)" \
    not_empty "$renderer" -- has_line "$probed" "1001: $renderer"
read -r okx oky < <(sed -n 's/^IDOK at: //p' <<<"$probed")
read -r dx dy < <(sed -n 's/^dialog at: //p' <<<"$probed")
# On the screen: the window manager's frame moves the dialog's X window away from its corner.
xdotool mousemove $((${dx:-0} + ${okx:-0})) $((${dy:-0} + ${oky:-0})) click 1
wait_for "the About dialog closing" no_window "About OpenGL"
check "OK closes the dialog" no_window "About OpenGL"

check "File / Exit by mouse" click_menu "$window" "$menu_bar" 1 1 1
wait_exit "$pid" status
check "File / Exit ends the process with 0 (got $status)" equal "$status" 0
check_summary
