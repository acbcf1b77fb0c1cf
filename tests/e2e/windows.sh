# shellcheck shell=bash
# shellcheck disable=SC2154 # e2e_wait_limit, a setting of e2e_lib.sh
# Part of the end-to-end library (sourced by e2e_lib.sh): the X windows of the session's display,
# found by their titles, awaited, measured and clicked, with xdotool, xprop and xwininfo. Waits
# through wait_until within e2e_wait_limit; touches no window but the ones it is given.
#   shown_windows [TITLE]     the ids of the shown windows (of that title), in numeric order, one a
#                             line
#   windows_not_in BEFORE [TITLE]
#                             those of them that are not among BEFORE's lines (shown_windows's)
#   find_window TITLE         the id of a shown window of that title, once there is one
#   new_window BEFORE         the id of the first shown window not in BEFORE, once there is one
#   no_window TITLE, gone WINDOW
#                             conditions: no window of that title shown; that window not shown
#   window_pid WINDOW         the Unix process that owns the window, as Wine records it
#   window_geometry WINDOW, absolute_geometry WINDOW
#                             "x y width height" of the window
#   close_box WINDOW          a click on the close box of its caption
#   focus_window [--activate] WINDOW [KEY...]
#                             the input focus on the window, once it has it, then the keys
# find_window, new_window and focus_window read e2e_wait_limit; all of them read DISPLAY, and
# none sets a global. They use conditions.sh's conditions.

# shown_windows [TITLE]: prints the ids of the shown X windows, of that title when one is given,
# in numeric order; none is no failure, for the scripts that run with errexit.
shown_windows() {
    local ids=()
    _windows_shown ids "$@"
    [ ${#ids[@]} -eq 0 ] || printf '%s\n' "${ids[@]}"
}

# _windows_shown ARRAY [TITLE]: the ids of the shown X windows (of that title) into ARRAY, in
# numeric order. One process, xdotool's, and the order made in the shell: the waits poll it.
_windows_shown() {
    local -n _windows_ids=$1
    local name='' i j id
    [ $# -lt 2 ] || name="^$2\$"
    mapfile -t _windows_ids < <(xdotool search --onlyvisible --name "$name" 2>/dev/null)
    for ((i = 1; i < ${#_windows_ids[@]}; i++)); do
        id=${_windows_ids[i]}
        for ((j = i; j > 0 && _windows_ids[j - 1] > id; j--)); do
            _windows_ids[j]=${_windows_ids[j - 1]}
        done
        _windows_ids[j]=$id
    done
}

# windows_not_in BEFORE [TITLE]: prints the shown windows (of that title) that are not among
# BEFORE's lines, as shown_windows prints them.
windows_not_in() {
    local ids=()
    _windows_new ids "$@"
    [ ${#ids[@]} -eq 0 ] || printf '%s\n' "${ids[@]}"
}

# _windows_new ARRAY BEFORE [TITLE]: windows_not_in's ids into ARRAY.
_windows_new() {
    local -n _windows_new_ids=$1
    local shown=() id
    local -A before=()
    for id in $2; do before[$id]=1; done
    _windows_shown shown "${@:3}"
    _windows_new_ids=()
    for id in "${shown[@]}"; do
        [ -n "${before[$id]:-}" ] || _windows_new_ids+=("$id")
    done
}

# find_window TITLE: prints the id of a shown X window of that title, waiting up to
# e2e_wait_limit; fails when none is shown by then. It polls instead of xdotool's --sync, which
# ends with an X error when a window it examines is destroyed meanwhile, as Wine's short-lived
# windows are.
find_window() {
    local found=''
    wait_until "$e2e_wait_limit" "a window titled \"$1\"" \
        _windows_first_of found _windows_shown "$1" && echo "$found"
}

# new_window BEFORE: prints the first shown window that is not in BEFORE (ids, one a line, as
# shown_windows prints them), waiting up to e2e_wait_limit for one.
new_window() {
    local found=''
    wait_until "$e2e_wait_limit" "a new window" _windows_first_of found _windows_new "$1" &&
        echo "$found"
}

# _windows_first_of VARIABLE LISTER WORD...: sets VARIABLE to the first id that LISTER ARRAY
# WORD... (_windows_shown, _windows_new) puts in its array; holds when there is one. In the
# shell: the waits poll it.
_windows_first_of() {
    local ids=()
    "$2" ids "${@:3}"
    printf -v "$1" '%s' "${ids[0]:-}"
    [ -n "${ids[0]:-}" ] || { echo "none yet: ${*:2} found no window"; return 1; }
}

no_window() { # no_window TITLE: whether no window of that title is shown
    not_empty "$1" || return 1
    local found
    found=$(shown_windows "$1")
    [ -z "$found" ] || { echo "shown: a window titled \"$1\" (${found//$'\n'/ })"; return 1; }
}

gone() { # gone WINDOW: whether that X window, a window id, is not shown
    found_window "$1" || return 1
    local ids=() id
    _windows_shown ids
    for id in "${ids[@]}"; do
        [ "$id" != "$1" ] || { echo "the window $1 is still shown"; return 1; }
    done
}

window_pid() { # window_pid WINDOW: the Unix process that owns the X window, as Wine records it
    local property
    property=$(xprop -id "$1" _NET_WM_PID 2>/dev/null) || return 0
    [[ $property != *' = '* ]] || echo "${property##* = }"
}

# window_geometry WINDOW: prints "x y width height" of the X window, as xdotool gives it.
window_geometry() {
    xdotool getwindowgeometry --shell "$1" |
        awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}

# absolute_geometry WINDOW: prints "x y width height" of an X window on the screen. Unlike
# xdotool's geometry it stays right for a window that a window manager has reparented.
absolute_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}

# close_box WINDOW: a click on the close box of the caption, top right.
close_box() {
    local width
    width=$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p')
    xdotool mousemove --window "$1" $((width - 10)) 11 click 1
}

# focus_window [--activate] WINDOW [KEY...]: gives the X window the input focus, or, with
# --activate, asks the window manager to make it the active window; once it is, sends it the
# keys, as xdotool names them. Waits for the focus within e2e_wait_limit (wait_call). Fails,
# saying why, for an id that is no window, a window that is not there, an error of xdotool's and
# a focus that does not come: a condition, for a check to count.
focus_window() {
    local how=windowfocus keys=()
    [ "${1:-}" != --activate ] || { how=windowactivate; shift; }
    is_number "${1:-}" || { echo "no window to focus (\"${1:-}\")"; return 1; }
    xwininfo -id "$1" >/dev/null 2>&1 || { echo "no window $1 to focus"; return 1; }
    [ $# -lt 2 ] || keys=(key "${@:2}")
    wait_call "the focus on the window $1${keys[*]:+ for the keys ${*:2}}" \
        xdotool "$how" --sync "$1" "${keys[@]}"
}
