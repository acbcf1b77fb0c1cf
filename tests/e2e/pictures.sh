# shellcheck shell=bash
# shellcheck disable=SC2154 # e2e_wait_limit and e2e_shots, settings of e2e_lib.sh
# Part of the end-to-end library (sourced by e2e_lib.sh): screenshots of X windows with
# ImageMagick, and what they show: colours, their boxes, the viewer's grey and white, one picture
# against another, a picture that changes after input and then stays still. Writes only in the
# library's scratch folder, e2e_shots, each call in files of its own, which it removes unless it
# hands them out; waits through wait_for and wait_call.
#   mid_grey                      the colour rgb(128,128,128), the viewer's outline grey
#   grab WINDOW [OPTION...] IMAGE  a screenshot into IMAGE, refused for a window that is none
#   shot WINDOW NAME              a screenshot as a new e2e_shots/NAME-*.png; prints its path
#   colour_box IMAGE COLOUR       "width height x y" of the pixels of that colour
#   drawn_after WINDOW COMMAND... runs COMMAND, then waits for a new picture that stays still
#   settled WINDOW WHEN           waits for the window's picture to stay still
# The conditions:
#   image_file IMAGE, has_picture WINDOW, shows WINDOW COLOUR [middle],
#   same_picture A B, differs_from WINDOW IMAGE, shows_image WINDOW IMAGE,
#   still_picture WINDOW LAST, grey_near IMAGE X Y, white_around IMAGE X Y
# grab reads e2e_wait_limit; shot, has_picture, shows, differs_from, shows_image, still_picture
# and drawn_after read e2e_shots, drawn_after e2e_wait_limit too (wait_for); grey_near reads
# mid_grey. None sets a global.

# The viewer's 0.5 grey, in which it draws its outlines.
# shellcheck disable=SC2034 # for the tests that source this
mid_grey='rgb(128,128,128)'

# grab WINDOW [OPTION...] IMAGE: a screenshot of the X window into IMAGE, with import's OPTIONs.
# import never returns when given no window (it waits for a click on the screen) or one that
# does not exist (it says so, then waits all the same): so an id that is no number, or no
# window now, is refused, and import is given e2e_wait_limit (wait_call) for a window that goes
# meanwhile.
grab() {
    is_number "$1" || { echo "no window to take a picture of (\"$1\")"; return 1; }
    xwininfo -id "$1" >/dev/null 2>&1 || { echo "no window $1 to take a picture of"; return 1; }
    wait_call "a screenshot of the window $1" import -window "$@"
}

# _pictures_scratch VARIABLE NAME: sets VARIABLE to the path of a new empty file in e2e_shots,
# NAME-*.png, for one call's picture (scratch, harness/wait.sh: no process, as the polls take
# pictures all the time): callers that share the folder, the sessions of the release test,
# never take each other's.
_pictures_scratch() {
    scratch "$1" file "$e2e_shots/$2-XXXXXX.png"
}

# shot WINDOW NAME: a screenshot of the window, as a PNG of its own named after NAME; prints its
# path. When import takes none, says so on the error output, prints nothing and fails.
shot() {
    local path error
    _pictures_scratch path "$2" || return 1
    if ! error=$(grab "$1" "$path" 2>&1) || [ ! -s "$path" ]; then
        rm -f "$path"
        echo "no screenshot \"$2\" of the window ${1:-(none found)}${error:+: $error}" >&2
        return 1
    fi
    echo "$path"
}

# image_file IMAGE: whether IMAGE names a screenshot that was taken; says so when not.
image_file() {
    [ -n "$1" ] && [ -s "$1" ] && return 0
    echo "no screenshot${1:+ in $1}: the picture to look at was not taken"
    return 1
}

has_picture() { # has_picture WINDOW: whether the X window shows a picture that can be taken
    local image status=0
    _pictures_scratch image picture || return 1
    grab "$1" "$image" 2>/dev/null || status=1
    rm -f "$image"
    return $status
}

# shows WINDOW COLOUR [middle]: whether any pixel of the X window, or of the middle fifth of
# it, has that colour.
shows() {
    local image crop=() box=''
    not_empty "$2" || return 1
    [ "${3:-}" != middle ] || crop=(-gravity center -crop 20%x20%+0+0 +repage)
    _pictures_scratch image shows || return 1
    if grab "$1" "${crop[@]}" "$image" 2>/dev/null; then
        box=$(colour_box "$image" "$2")
        [ -n "$box" ] || echo "no pixel of $2 in the window $1"
    fi
    rm -f "$image"
    [ -n "$box" ]
}

# colour_box IMAGE COLOUR: prints "width height x y" of the bounding box of the pixels of
# that colour (within a small tolerance); nothing when there are none, and then it fails too
# if the image could not be read.
colour_box() {
    local box
    image_file "$1" >&2 || return 1
    # ImageMagick's box is that of the pixels unlike the corners: on a black border it is the
    # colour's own, even where the colour reaches the image's edges.
    box=$(convert "$1" -alpha off -fuzz 8% -fill black +opaque "$2" -fill white -opaque "$2" \
        -bordercolor black -border 1 -format '%@' info: 2>/dev/null) || return 1
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    local width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]}
    local x=$((BASH_REMATCH[3] - 1)) y=$((BASH_REMATCH[4] - 1))
    [ "$width" = 0 ] || echo "$width $height $x $y"
}

# same_picture A B: whether two images are taken and have no pixel that differs.
same_picture() {
    local differing
    image_file "$1" || return 1
    image_file "$2" || return 1
    differing=$(compare -metric AE "$1" "$2" null: 2>&1)
    [ "$differing" = 0 ] && return 0
    if is_number "$differing"; then
        echo "$differing pixels differ between $1 and $2"
    else
        echo "$1 and $2 cannot be compared: $differing"
    fi
    return 1
}

# differs_from WINDOW IMAGE: whether the window shows something else now than the picture IMAGE.
differs_from() {
    local now status=1
    image_file "$2" || return 1
    _pictures_scratch now now || return 1
    if grab "$1" "$now" 2>/dev/null; then
        if same_picture "$2" "$now" >/dev/null; then
            echo "the window $1 still shows the picture $2"
        else
            status=0
        fi
    fi
    rm -f "$now"
    return $status
}

# shows_image WINDOW IMAGE: whether the window shows the picture IMAGE, pixel for pixel.
shows_image() {
    local now status=0
    image_file "$2" || return 1
    now=$(shot "$1" shown) || return 1
    same_picture "$2" "$now" || status=1
    rm -f "$now"
    return $status
}

# still_picture WINDOW LAST: whether the window shows the picture that the previous poll of a
# wait kept in the file LAST; keeps the one it takes now there for the next poll. With no LAST
# yet it does not hold: the picture counts as still when two polls in a row, at the wait's own
# pace, see the same one. The programs that wait for input draw nothing more once they have
# handled it.
still_picture() {
    local now still=0
    not_empty "$2" || return 1
    _pictures_scratch now still || return 1
    grab "$1" "$now" 2>/dev/null || { rm -f "$now"; return 1; }
    if [ ! -s "$2" ]; then
        mv -f "$now" "$2"
        echo "no earlier picture of the window $1 in $2 to compare with yet"
        return 1
    fi
    same_picture "$2" "$now" || still=1
    mv -f "$now" "$2"
    return $still
}

# drawn_after WINDOW COMMAND...: runs COMMAND, input for the program, and waits until its
# window shows another picture than before and has stopped changing: the program has handled
# the input and drawn what it asked for. Only for input that changes the picture.
drawn_after() {
    local window=$1 before status=0
    shift
    before=$(shot "$window" before) || return 1
    if ! "$@"; then
        rm -f "$before"
        return 1
    fi
    wait_for "a new picture after \"$*\"" differs_from "$window" "$before" || status=1
    rm -f "$before"
    [ $status = 1 ] || settled "$window" "after \"$*\"" || status=1
    return $status
}

# settled WINDOW WHEN: waits until the window shows the same picture at two polls in a row
# (still_picture), saying "a still picture WHEN" when it does not.
settled() {
    local last status=0
    # Empty, it holds no earlier picture yet.
    _pictures_scratch last still-last || return 1
    wait_for "a still picture $2" still_picture "$1" "$last" || status=1
    rm -f "$last"
    return $status
}

# grey_near IMAGE X Y: whether a pixel of mid_grey lies within 2 pixels of (X, Y).
grey_near() {
    local minimum
    minimum=$(convert "$1" -alpha off -crop "5x5+$(($2 - 2))+$(($3 - 2))" +repage -fuzz 5% \
        -fill black -opaque "$mid_grey" -fill white +opaque black -format '%[fx:minima.r]' info:)
    [ "$minimum" = 0 ]
}

# white_around IMAGE X Y: whether the 5x5 pixels around (X, Y) are all white.
white_around() {
    local minimum
    minimum=$(convert "$1" -alpha off -crop "5x5+$(($2 - 2))+$(($3 - 2))" +repage \
        -format '%[fx:minima.r]' info:)
    [ "$minimum" = 1 ]
}
