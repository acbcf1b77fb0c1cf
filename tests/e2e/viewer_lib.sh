# shellcheck shell=bash
# shellcheck disable=SC2154 # e2e_wait_limit, a setting of e2e_lib.sh
# What the tests of ruvane.exe know of the viewer, sourced by them (ruvane_e2e.sh, desktop_e2e.sh)
# and by the library's own test after e2e_lib.sh, whose functions it uses: where the viewer's
# projection puts a model point, whether the outline passes there, where the menu bar's titles
# are, key presses, and the About dialog's controls. Not a part of the library, which every
# end-to-end test loads: no other program has this viewer. A CLIENT argument is the client area's
# place in the X window, "LEFT TOP WIDTH HEIGHT" in pixels, as the window probe's `client`
# request prints it.
#   to_pixel CLIENT X Y                   "column row" of model point (X, Y)
#   rim_vertices                          the cylinder's 16 rim vertices, "x y" a line
#   grey_at IMAGE CLIENT X Y [X Y]...     condition: the outline passes each model point
#   white_at IMAGE CLIENT X Y [X Y]...    condition: all white around each model point
#   menu_bar_titles IMAGE CLIENT          "x y" of the middle of each menu bar title, a line each
#   menu_bar_item IMAGE CLIENT N          "x y" of the Nth title
#   press_key KEY COUNT                   COUNT presses of KEY
#   keys WINDOW KEY COUNT                 press_key, and the frame the presses lead to
#   about_dialog_controls                 the About dialog's controls, once filled in
#   about_renderer CONTROLS               the probe's own GL_RENDERER string among them
# keys reads e2e_shots and e2e_wait_limit (through drawn_after), about_dialog_controls
# e2e_wait_limit and the window probe's pipes; none sets a global.

# _viewer_lib_client_area CLIENT: whether CLIENT is four integers, a width and a height above 0.
_viewer_lib_client_area() {
    local left top width height extra
    read -r left top width height extra <<<"$1"
    if [ -n "$extra" ] || ! numbers "$left" "$top" "$width" "$height" >/dev/null ||
        [ "$width" -le 0 ] || [ "$height" -le 0 ]; then
        echo "no client area to place the points in (\"$1\")"
        return 1
    fi
}

# to_pixel CLIENT X Y: "column row" in window coordinates of model point (X, Y) under the
# viewer's projection: 200 units along the client area's shorter side, the origin at its centre.
to_pixel() {
    local cx cy cw ch
    read -r cx cy cw ch <<<"$1"
    awk -v x="$2" -v y="$3" -v cw="$cw" -v ch="$ch" -v cx="$cx" -v cy="$cy" 'BEGIN {
        s = (cw < ch ? cw : ch) / 200.0
        printf "%d %d\n", cx + cw / 2.0 + x * s, cy + ch / 2.0 - y * s }'
}

# rim_vertices: the cylinder's 16 rim vertices, 20 units from the axis, from the top clockwise.
rim_vertices() {
    awk 'BEGIN { step = 0.39268749952316284; for (k = 0; k < 16; ++k)
        printf "%.6f %.6f\n", 20 * sin(k * step), 20 * cos(k * step) }'
}

# grey_at IMAGE CLIENT X Y [X Y]...: whether the outline passes each model point (X, Y), a grey
# pixel within 2 pixels of it; names each point where it does not.
grey_at() {
    _viewer_lib_at_points grey_near "grey within 2 pixels" "$@"
}

# white_at IMAGE CLIENT X Y [X Y]...: whether the 5x5 pixels around each model point are white.
white_at() {
    _viewer_lib_at_points white_around "all white around" "$@"
}

# _viewer_lib_at_points TEST WHAT IMAGE CLIENT X Y [X Y]...: TEST IMAGE COLUMN ROW at each model
# point's pixel.
_viewer_lib_at_points() {
    local test=$1 what=$2 image=$3 client=$4 column row all=0
    shift 4
    image_file "$image" || return 1
    _viewer_lib_client_area "$client" || return 1
    [ $# -gt 0 ] && [ $(($# % 2)) = 0 ] || { echo "no pairs of coordinates: $*"; return 1; }
    while [ $# -gt 0 ]; do
        read -r column row < <(to_pixel "$client" "$1" "$2")
        "$test" "$image" "$column" "$row" ||
            { echo "not $what model point ($1, $2), pixel ($column, $row)"; all=1; }
        shift 2
    done
    return $all
}

# menu_bar_item IMAGE CLIENT N: "x y" of the middle of the menu bar's Nth title.
menu_bar_item() {
    menu_bar_titles "$1" "$2" | sed -n "$3p"
}

# menu_bar_titles IMAGE CLIENT: "x y" of the middle of each title of the menu bar, a line each,
# found as runs of columns with dark (text) pixels in the menu bar just above the client area;
# nothing when there is no image or no client area.
menu_bar_titles() {
    local cx cy cw ch
    image_file "$1" >&2 || return 1
    _viewer_lib_client_area "$2" >&2 || return 1
    read -r cx cy cw ch <<<"$2"
    convert "$1" -alpha off -crop "${cw}x12+$cx+$((cy - 16))" +repage -colorspace gray txt:- |
        awk -F'[,: ()]+' -v cx="$cx" -v y=$((cy - 10)) '
            NR > 1 && $4 < 100 { dark[$1] = 1; if ($1 > last) last = $1 }
            END {
                run = 0; gap = 99
                for (x = 0; x <= last; ++x) {
                    if (dark[x]) {
                        if (gap >= 6) { ++run; start[run] = x }
                        end[run] = x; gap = 0
                    } else ++gap
                }
                for (n = 1; n <= run; ++n) printf "%d %d\n", cx + (start[n] + end[n]) / 2, y
            }'
}

press_key() { # press_key KEY COUNT: COUNT presses of KEY, one at a time, to the focused window
    local _
    for _ in $(seq 1 "$2"); do
        xdotool key "$1"
    done
}

keys() { # keys WINDOW KEY COUNT: press_key KEY COUNT, and the window's frame they lead to
    drawn_after "$1" press_key "$2" "$3"
}

# about_dialog_controls: prints the About dialog's controls as the window probe reads them, once
# the dialog has filled them in (its renderer line is there); what it read last when that does
# not happen within e2e_wait_limit, and it fails.
about_dialog_controls() {
    local controls='' filled=0
    wait_until "$e2e_wait_limit" "a filled-in About dialog" _viewer_lib_about_probed controls ||
        filled=1
    echo "$controls"
    return $filled
}

# _viewer_lib_about_probed VARIABLE: the probe's reading of the About dialog into VARIABLE; holds
# when it has the probe's own GL_RENDERER line.
_viewer_lib_about_probed() {
    local answer
    answer=$(probe dialog "About OpenGL")
    printf -v "$1" '%s' "$answer"
    grep -q '^probe GL_RENDERER: ' <<<"$answer" ||
        { echo "no GL_RENDERER line in the probe's reading:"; text_lines "$answer"; return 1; }
}

# about_renderer CONTROLS: the probe's own GL_RENDERER string, from about_dialog_controls.
about_renderer() {
    sed -n 's/^probe GL_RENDERER: //p' <<<"$1"
}
