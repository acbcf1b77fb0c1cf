# shellcheck shell=bash
# Sourced by the end-to-end tests of ruvane.exe: where the viewer's projection puts a model
# point, whether the outline passes there, where the menu bar's titles are, key presses, and
# whether a popup is gone or a picture is back.
# The client area's place in the X window is read into cx, cy, cw and ch first.

# The viewer's grey, in which it draws the outlines.
# shellcheck disable=SC2034 # for the tests that source this
grey='rgb(128,128,128)'

# Model point (x, y) to window pixels, under the viewer's projection: 200 units along the
# client area's shorter side, the origin at its centre.
to_pixel() { # to_pixel X Y -> "column row" in window coordinates
    # shellcheck disable=SC2154 # the client area, read by the test that sources this
    awk -v x="$1" -v y="$2" -v cw="$cw" -v ch="$ch" -v cx="$cx" -v cy="$cy" 'BEGIN {
        s = (cw < ch ? cw : ch) / 200.0
        printf "%d %d\n", cx + cw / 2.0 + x * s, cy + ch / 2.0 - y * s }'
}
# The cylinder's 16 rim vertices, 20 units from the axis, from the top clockwise.
rim_vertices() {
    awk 'BEGIN { step = 0.39268749952316284; for (k = 0; k < 16; ++k)
        printf "%.6f %.6f\n", 20 * sin(k * step), 20 * cos(k * step) }'
}
# grey_at IMAGE X Y [X Y]...: whether the outline passes each model point (X, Y), a grey pixel
# within 2 pixels of it; names each point where it does not.
grey_at() {
    at_points grey_near "grey within 2 pixels" "$@"
}
# white_at IMAGE X Y [X Y]...: whether the 5x5 pixels around each model point are white.
white_at() {
    at_points white_around "all white around" "$@"
}
# at_points TEST WHAT IMAGE X Y [X Y]...: TEST IMAGE COLUMN ROW at each model point's pixel.
at_points() {
    local test=$1 what=$2 image=$3 column row all=0
    shift 3
    image_file "$image" || return 1
    if ! numbers "$cx" "$cy" "$cw" "$ch" >/dev/null; then
        echo "no client area to place the points in (\"$cw\"x\"$ch\" at \"$cx\",\"$cy\")"
        return 1
    fi
    [ $# -gt 0 ] && [ $(($# % 2)) = 0 ] || { echo "no pairs of coordinates: $*"; return 1; }
    while [ $# -gt 0 ]; do
        read -r column row < <(to_pixel "$1" "$2")
        "$test" "$image" "$column" "$row" ||
            { echo "not $what model point ($1, $2), pixel ($column, $row)"; all=1; }
        shift 2
    done
    return $all
}
# menu_bar_item IMAGE N: "x y" of the middle of the menu bar's Nth title, found as the Nth run
# of columns with dark (text) pixels in the menu bar just above the client area.
menu_bar_item() {
    menu_bar_titles "$1" | sed -n "$2p"
}
# menu_bar_titles IMAGE: "x y" of the middle of each title of the menu bar, a line each; nothing
# when there is no image or the client area was not measured.
menu_bar_titles() {
    image_file "$1" >&2 || return 1
    numbers "$cx" "$cy" "$cw" "$ch" >&2 || return 1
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
# keys KEY COUNT: COUNT presses of KEY, one at a time, and the frame they lead to.
keys() {
    drawn_after press "$@"
}
press() {
    local _
    for _ in $(seq 1 "$2"); do
        xdotool key "$1"
    done
}
gone() { # gone WINDOW: whether that X window is no longer shown
    ! visible_windows | grep -qx "$1"
}
# shows_image IMAGE: whether the program's window shows that screenshot's picture, pixel for
# pixel; silent, for the waits that poll it.
shows_image() {
    local now
    image_file "$1" >/dev/null && now=$(shot shown 2>/dev/null) && same_picture "$1" "$now"
}
# probe_about: the About dialog's controls as the window probe reads them, into `probed`,
# once the dialog has filled them in; `renderer` is the probe's own GL_RENDERER string.
probe_about() {
    wait_for "a filled-in About dialog" about_probed
    # shellcheck disable=SC2034 # read by the tests
    renderer=$(sed -n 's/^probe GL_RENDERER: //p' <<<"$probed")
}
about_probed() {
    probed=$(probe dialog "About OpenGL")
    grep -q '^probe GL_RENDERER: ' <<<"$probed"
}
