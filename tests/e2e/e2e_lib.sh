# shellcheck shell=bash
# Sourced by the end-to-end tests: start a real program under Wine on the session's X display,
# find its window, take screenshots, look for colours in them and collect the exit code.
# Every check prints a line; check_summary ends the test with the count of failures. Nothing
# waits on the clock: every wait polls for the state it needs, within e2e_wait_limit, and says
# which state did not come. Conditions, of checks and of waits alike, are functions of these
# tests; a measurement that failed leaves its value empty, and no condition holds on one.

# The Wine loader of the session's architecture, and the launcher that starts the programs and
# prints their exit codes (tests/e2e/launcher.cpp, built in the Windows trees).
wine=${WINE_SESSION_LOADER:-wine}
e2e_launcher=${E2E_LAUNCHER:-}
# Each launched process's output, by its pid, where its exit code is read from.
declare -A e2e_launch_logs=()
e2e_failures=0
e2e_passes=0
e2e_pid=
e2e_window=
# shellcheck disable=SC2034 # wait_exit's result, read by the tests that source this
e2e_status=
if [ -n "${E2E_SHOTS:-}" ]; then
    e2e_shots=$E2E_SHOTS
else
    e2e_shots=$(mktemp -d)
    # A test that sets an exit trap of its own removes the folder itself.
    trap 'rm -rf "$e2e_shots"' EXIT
fi
# How long any wait goes on before it gives up, in seconds. Only a guard against a hang, never
# the test: far above the longest any awaited state has taken, on a loaded machine and under
# qemu alike, and well under the 600 s that ctest gives a whole entry.
e2e_wait_limit=120

# probe_start PROBE.EXE: starts tests/e2e/window_probe.exe for the test's requests to `probe`:
# one instance for the whole test, since under qemu-user every Wine process costs a second or
# more of CPU to start. It ends when the test's shell does, which closes its input.
e2e_probe_in=
e2e_probe_out=
probe_start() {
    local pipes
    pipes=$(mktemp -d)
    mkfifo "$pipes/in" "$pipes/out"
    "$wine" "$1" serve <"$pipes/in" >"$pipes/out" 2>/dev/null &
    exec {e2e_probe_in}>"$pipes/in" {e2e_probe_out}<"$pipes/out"
    rm -rf "$pipes"
}

# probe REQUEST...: the probe's answer to one request, as `window_probe REQUEST...` would print
# it, and its exit code; fails too when no answer comes within e2e_wait_limit.
probe() {
    local line
    [ -n "$e2e_probe_in" ] || { echo "probe: probe_start was not called" >&2; return 1; }
    printf '%s\n' "$*" >&"$e2e_probe_in" || return 1
    while IFS= read -r -t "$e2e_wait_limit" line <&"$e2e_probe_out"; do
        line=${line%$'\r'}
        case $line in
        "probe status "*) return "${line#probe status }" ;;
        esac
        printf '%s\n' "$line"
    done
    echo "probe: no answer to \"$*\"" >&2
    return 1
}

# check DESCRIPTION CONDITION [ARGS...] [-- CONDITION [ARGS...]]...: runs every condition, each
# a function of these tests, and passes when all of them hold; a failure names each condition
# that did not hold, with what it said.
check() {
    local what=$1 condition=() report=() failed=0 line said=$e2e_shots/condition-$BASHPID.txt
    local trailing=no
    shift
    [ $# -gt 0 ] || set -- --
    while [ $# -gt 0 ]; do
        condition=()
        while [ $# -gt 0 ] && [ "$1" != -- ]; do
            condition+=("$1")
            shift
        done
        if [ $# -gt 0 ]; then
            shift
            [ $# -gt 0 ] || trailing=yes
        fi
        if [ ${#condition[@]} -eq 0 ]; then
            report+=("    no condition given")
            failed=1
        elif ! is_condition "${condition[0]}"; then
            report+=("    failed: $(quoted "${condition[@]}")"
                "        no function of the tests is named \"${condition[0]}\"")
            failed=1
        elif "${condition[@]}" >"$said" 2>&1; then
            while IFS= read -r line; do report+=("    $line"); done <"$said"
        else
            report+=("    failed: $(quoted "${condition[@]}")")
            while IFS= read -r line; do report+=("        $line"); done <"$said"
            failed=1
        fi
    done
    # A -- at the end, whose condition is missing.
    [ $trailing = no ] || { report+=("    no condition given after the last --"); failed=1; }
    rm -f "$said"
    if [ $failed = 0 ]; then
        echo "ok: $what"
        e2e_passes=$((e2e_passes + 1))
    else
        echo "FAIL: $what"
        e2e_failures=$((e2e_failures + 1))
    fi
    [ ${#report[@]} -eq 0 ] || printf '%s\n' "${report[@]}"
    return $failed
}

# is_condition NAME: whether NAME is a function of the tests; a condition that is not, such as
# a slip in its name, would run whatever program has that name.
is_condition() {
    declare -F "$1" >/dev/null
}

# refuse_condition CALLER NAME: when NAME is no function of the tests, says so as a failure of
# its own and fails.
refuse_condition() {
    is_condition "$2" && return 0
    echo "FAIL: $1: no function of the tests is named \"$2\""
    e2e_failures=$((e2e_failures + 1))
    return 1
}

# quoted WORD...: the words on a line, the empty ones and those with blanks quoted, a text of
# several lines by its first.
quoted() {
    local word line=()
    for word in "$@"; do
        [[ $word != *$'\n'* ]] || word="${word%%$'\n'*} ..."
        if [ -z "$word" ] || [[ $word = *[[:space:]]* ]]; then
            line+=("\"$word\"")
        else
            line+=("$word")
        fi
    done
    echo "${line[*]}"
}

# check_summary: the count of passes and failures, as the test's last line; fails unless no
# check failed and at least one passed.
check_summary() {
    echo "$e2e_passes passed, $e2e_failures failed"
    [ "$e2e_failures" -eq 0 ] && [ "$e2e_passes" -gt 0 ]
}

# add_counts_of LOG WHAT STATUS: adds the count that another run of these checks, WHAT, closed
# its LOG with to this test's, STATUS being how that run ended. A run that reported no count,
# and one that ended with a failure after its checks had passed, count one failure each.
add_counts_of() {
    local counts passes failures
    counts=$(sed -n 's/^\([0-9][0-9]*\) passed, \([0-9][0-9]*\) failed\r\{0,1\}$/\1 \2/p' "$1" \
        2>/dev/null | tail -n 1)
    if [ -z "$counts" ]; then
        echo "FAIL: $2 reported no count of its checks (ended with $3)"
        e2e_failures=$((e2e_failures + 1))
        return 1
    fi
    read -r passes failures <<<"$counts"
    e2e_passes=$((e2e_passes + passes))
    e2e_failures=$((e2e_failures + failures))
    if [ "$3" != 0 ] && [ "$failures" = 0 ]; then
        echo "FAIL: $2 ended with $3 after its checks had passed"
        e2e_failures=$((e2e_failures + 1))
        return 1
    fi
}

# wait_for WHAT CONDITION [ARGS...]: runs the condition until it holds, for up to
# e2e_wait_limit; when it never does, says that WHAT did not happen, and what the condition
# said the last time, and fails.
wait_for() {
    local what=$1 deadline=$((SECONDS + e2e_wait_limit)) polls=0 said
    shift
    refuse_condition wait_for "${1:-}" || return 1
    said=$(mktemp -p "$e2e_shots" wait-XXXXXX)
    until "$@" >"$said" 2>&1; do
        if [ $SECONDS -ge $deadline ]; then
            echo "timeout: $what did not happen within $e2e_wait_limit s"
            sed 's/^/    /' "$said"
            rm -f "$said"
            return 1
        fi
        poll_pause $((polls++))
    done
    rm -f "$said"
}

# poll_pause N: the pause after the Nth poll of a wait, from 0: a tenth of a second at first,
# a tenth more after each poll, up to half a second. A poll takes a screenshot or starts
# xdotool, and under qemu-user a program's first frame takes seconds: polled ten times a
# second throughout, such waits took a large share of a CPU from the entries beside them.
poll_pause() {
    sleep "0.$(($1 < 4 ? $1 + 1 : 5))"
}

# shown TITLE: prints the ids of the shown X windows of that title, sorted; none is no failure,
# for the scripts that run with errexit.
shown() {
    { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; } | sort
}

# find_window TITLE: prints the id of a shown X window of that title, waiting up to
# e2e_wait_limit. It polls instead of xdotool's --sync, because xdotool ends with an X error
# when a window it examines is destroyed meanwhile, as Wine's short-lived windows are.
find_window() {
    local deadline=$((SECONDS + e2e_wait_limit)) found polls=0
    while [ $SECONDS -lt $deadline ]; do
        found=$(shown "$1" | head -n 1)
        [ -z "$found" ] || { echo "$found"; return 0; }
        poll_pause $((polls++))
    done
    return 1
}

# no_window TITLE: whether no window of that title is shown.
no_window() {
    [ -z "$(shown "$1")" ]
}

# launch EXE TITLE: starts one more instance of a program and waits for a window of that title
# that was not shown before; sets launched_pid and launched_window (empty when none appeared
# within e2e_wait_limit). The program runs under the launcher, whose last line is the program's
# Windows exit code (see wait_exit): the Unix status of a Wine process is not, since the
# wineserver kills a process with SIGKILL when its Unix side takes more than a second to end
# after ExitProcess, as Mesa's teardown can on a loaded machine, and as start.exe's own did
# under qemu-user with 16 sessions on 8 CPUs (exit status 137, in 10 of 48 runs).
# Under qemu-user a 32-bit Wine process now and then never gets as far as its window, its main
# thread running all the while: bench/start_rate.sh measured it in 1 of 600 emulated starts on a
# loaded machine, and in none of 800 native ones, 32- or 64-bit. An instance still running
# without a window after e2e_wait_limit is then started once more, said in the output, which
# tells that apart from a program that cannot open its window. One that ends without a window
# is not: the output says how it ended and what the launcher and Wine wrote, Wine's errors
# among it.
launch() {
    local before pid window='' attempt deadline polls said
    if [ -z "$e2e_launcher" ]; then
        echo "FAIL: launch: no launcher to start \"$1\" with (E2E_LAUNCHER is not set)"
        e2e_failures=$((e2e_failures + 1))
        launched_pid='' launched_window=''
        return 1
    fi
    before=$(shown "$2")
    for attempt in 1 2; do
        said=$(mktemp -p "$e2e_shots" launch-XXXXXX)
        WINEDEBUG=${WINEDEBUG:+$WINEDEBUG,}err+all "$wine" "$e2e_launcher" "$(windows_path "$1")" \
            </dev/null >"$said" 2>&1 &
        pid=$!
        e2e_launch_logs[$pid]=$said
        deadline=$((SECONDS + e2e_wait_limit))
        polls=0
        while [ $SECONDS -lt $deadline ]; do
            window=$(unclaimed_window "$2" "$before")
            [ -n "$window" ] && break
            kill -0 "$pid" 2>/dev/null || break
            poll_pause $((polls++))
        done
        [ -z "$window" ] || break
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "note: $(basename "$1") ended with $(exit_code_of "$pid") before a window" \
                "titled \"$2\" was shown"
            sed 's/^/    wine: /' "$said" | tail -n 20
            break
        fi
        echo "note: no new window titled \"$2\" within $e2e_wait_limit s (attempt $attempt)"
        # The newest instance is the one just started; the launcher ends with it.
        pkill -n -f -- "$(basename "$1")"
        wait "$pid" 2>/dev/null
    done
    launched_pid=$pid
    launched_window=$window
    [ -z "$window" ] || e2e_claimed+=" $(window_pid "$window")"
}

# The Unix processes whose windows launch has handed out. A window is told by its process,
# since Wine may unmap a program's window for a moment while it sets up its context.
e2e_claimed=

window_pid() { # window_pid WINDOW: the Unix process that owns the X window, as Wine records it
    xprop -id "$1" _NET_WM_PID 2>/dev/null | sed -n 's/.* = //p'
}

# unclaimed_window TITLE BEFORE: prints a shown window of that title that is neither in BEFORE
# nor owned by a process whose window launch has handed out already.
unclaimed_window() {
    local window owner
    for window in $(comm -13 <(echo "$2") <(shown "$1")); do
        owner=$(window_pid "$window")
        [ -n "$owner" ] || continue
        [[ " $e2e_claimed " = *" $owner "* ]] || { echo "$window"; return 0; }
    done
}

# start_program EXE TITLE [CONDITION ARGS...]: launch, for the program a test drives (e2e_pid
# and e2e_window), then waits until its first frame has reached the screen: until CONDITION
# WINDOW ARGS... holds (by default, has_picture).
start_program() {
    local exe=$1 title=$2
    shift 2
    [ $# -gt 0 ] || set -- has_picture
    refuse_condition start_program "$1" || return 1
    launch "$exe" "$title"
    e2e_pid=$launched_pid
    e2e_window=$launched_window
    if [ -z "$e2e_window" ]; then
        echo "FAIL: no window titled \"$title\""
        e2e_failures=$((e2e_failures + 1))
        return 1
    fi
    wait_for "a first frame in the \"$title\" window ($*)" "$1" "$e2e_window" "${@:2}"
}

# grab WINDOW [OPTION...] IMAGE: a screenshot of the X window into IMAGE, with import's OPTIONs.
# import never returns when given no window (it waits for a click on the screen) or one that
# does not exist (it says so, then waits all the same): so an id that is no number, or no
# window now, is refused, and import is given e2e_wait_limit for a window that goes meanwhile.
grab() {
    is_number "$1" || { echo "no window to take a picture of (\"$1\")"; return 1; }
    xwininfo -id "$1" >/dev/null 2>&1 || { echo "no window $1 to take a picture of"; return 1; }
    timeout "$e2e_wait_limit" import -window "$@"
}

has_picture() { # has_picture WINDOW: whether the X window shows a picture that can be taken
    grab "$1" "$e2e_shots/picture.png" 2>/dev/null
}

# shows WINDOW COLOUR [middle]: whether any pixel of the X window, or of the middle fifth of
# it, has that colour.
shows() {
    local image=$e2e_shots/shows.png crop=()
    [ "${3:-}" != middle ] || crop=(-gravity center -crop 20%x20%+0+0 +repage)
    grab "$1" "${crop[@]}" "$image" 2>/dev/null || return 1
    [ -n "$(colour_box "$image" "$2")" ] || { echo "no pixel of $2 in the window $1"; return 1; }
}

# drawn_after COMMAND...: runs COMMAND, input for the program, and waits until the program's
# window shows another picture than before and has stopped changing: the program has handled
# the input and drawn what it asked for. Only for input that changes the picture.
drawn_after() {
    local before
    before=$(shot before) || return 1
    "$@" || return 1
    wait_for "a new picture after \"$*\"" differs_from "$before" &&
        wait_for "a still picture after \"$*\"" still_picture
}

same_picture() { # same_picture A B: whether two images have no pixel that differs
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}

differs_from() { # differs_from IMAGE: whether the program's window shows something else now
    grab "$e2e_window" "$e2e_shots/now.png" 2>/dev/null &&
        ! same_picture "$1" "$e2e_shots/now.png"
}

# still_picture: whether two screenshots of the program's window a moment apart are the same;
# the programs that wait for input draw nothing more once they have handled it.
still_picture() {
    grab "$e2e_window" "$e2e_shots/still-a.png" 2>/dev/null || return 1
    sleep 0.3
    grab "$e2e_window" "$e2e_shots/still-b.png" 2>/dev/null &&
        same_picture "$e2e_shots/still-a.png" "$e2e_shots/still-b.png"
}

# new_window BEFORE: prints the first shown window that is not in BEFORE (ids, one a line, as
# visible_windows prints them), waiting up to e2e_wait_limit for one.
new_window() {
    local deadline=$((SECONDS + e2e_wait_limit)) found polls=0
    while [ $SECONDS -lt $deadline ]; do
        found=$(comm -13 <(echo "$1") <(visible_windows) | head -n 1)
        [ -z "$found" ] || { echo "$found"; return 0; }
        poll_pause $((polls++))
    done
    echo "timeout: no new window within $e2e_wait_limit s" >&2
    return 1
}

# The windows shown now, one id a line.
visible_windows() {
    xdotool search --onlyvisible --name '' 2>/dev/null | sort
}

# wait_exit PID: waits up to e2e_wait_limit for a process that launch started to end and sets
# e2e_status to the program's exit code ("timeout" if it did not end). Not in a subshell: only
# this shell can wait for its children.
wait_exit() {
    local deadline=$((SECONDS + e2e_wait_limit))
    while [ $SECONDS -lt $deadline ] && kill -0 "$1" 2>/dev/null; do
        sleep 0.05
    done
    if kill -0 "$1" 2>/dev/null; then
        kill "$1" 2>/dev/null
        e2e_status=timeout
        return
    fi
    # shellcheck disable=SC2034 # read by the tests that source this
    e2e_status=$(exit_code_of "$1")
}

# exit_code_of PID: the exit code that the launcher of that process printed, or, when it printed
# none, "no exit code" and how its process ended.
exit_code_of() {
    local code status
    [ -n "$1" ] || { echo "no exit code (no process was started)"; return; }
    code=$(sed -n 's/^launcher: exit \([0-9][0-9]*\)\r\{0,1\}$/\1/p' \
        "${e2e_launch_logs[$1]:-/dev/null}" | tail -n 1)
    if [ -n "$code" ]; then
        echo "$code"
        return
    fi
    wait "$1" 2>/dev/null
    status=$?
    echo "no exit code (the launcher's process ended with $status)"
}

# windows_path FILE: the file's Windows path, on drive Z:, which is the host's root.
windows_path() {
    local path
    path=$(realpath -m -- "$1")
    echo "Z:${path//\//\\}"
}

# stop_program: wait_exit for the program start_program started.
stop_program() {
    wait_exit "$e2e_pid"
}

# close_box WINDOW: a click on the close box of the caption, top right.
close_box() {
    local width
    width=$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p')
    xdotool mousemove --window "$1" $((width - 10)) 11 click 1
}

# window_geometry: prints "x y width height" of the program's X window.
window_geometry() {
    xdotool getwindowgeometry --shell "$e2e_window" |
        awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}

# absolute_geometry WINDOW: prints "x y width height" of an X window on the screen. Unlike
# xdotool's geometry it stays right for a window that a window manager has reparented.
absolute_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}

# shot NAME: a screenshot of the program's window, as a PNG; prints its path. When import
# takes none, says so on the error output, prints nothing and fails: an older screenshot of that
# name would pass for one of the window as it is now.
shot() {
    local path=$e2e_shots/$1.png error
    rm -f "$path"
    if ! error=$(grab "$e2e_window" "$path" 2>&1) || [ ! -s "$path" ]; then
        rm -f "$path"
        echo "no screenshot \"$1\" of the window ${e2e_window:-(none found)}${error:+: $error}" >&2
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

# pixel IMAGE X Y: prints the pixel's colour as "r,g,b" in 0..255.
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# grey_near IMAGE X Y: whether a mid-grey pixel (the viewer's 0.5 grey) lies within 2 pixels.
grey_near() {
    local minimum
    minimum=$(convert "$1" -alpha off -crop "5x5+$(($2 - 2))+$(($3 - 2))" +repage -fuzz 5% \
        -fill black -opaque 'rgb(128,128,128)' -fill white +opaque black -format '%[fx:minima.r]' info:)
    [ "$minimum" = 0 ]
}

# white_around IMAGE X Y: whether the 5x5 pixels around (X, Y) are all white.
white_around() {
    local minimum
    minimum=$(convert "$1" -alpha off -crop "5x5+$(($2 - 2))+$(($3 - 2))" +repage \
        -format '%[fx:minima.r]' info:)
    [ "$minimum" = 1 ]
}

# The conditions on measured values. Each says what differs when it does not hold; an empty
# value, which a failed measurement leaves, holds none of them.

is_number() { # is_number VALUE: whether it is an integer
    [[ $1 =~ ^-?[0-9]+$ ]]
}

numbers() { # numbers VALUE...: whether each is an integer; names each that is not
    local value all=0
    for value in "$@"; do
        is_number "$value" || { echo "\"$value\" is not a number"; all=1; }
    done
    return $all
}

not_empty() { # not_empty VALUE
    [ -n "$1" ] || { echo "an empty value: its measurement gave nothing"; return 1; }
}

equal() { # equal VALUE EXPECTED: whether they are the same text, neither empty
    not_empty "$1" || return 1
    not_empty "$2" || return 1
    [ "$1" = "$2" ] || { echo "\"$1\" is not \"$2\""; return 1; }
}

differ() { # differ A B: whether they are different texts, neither empty
    not_empty "$1" || return 1
    not_empty "$2" || return 1
    [ "$1" != "$2" ] || { echo "both are \"$1\""; return 1; }
}

greater() { # greater VALUE LIMIT: whether VALUE > LIMIT, both integers
    numbers "$1" "$2" || return 1
    [ "$1" -gt "$2" ] || { echo "$1 is not greater than $2"; return 1; }
}

less() { # less VALUE LIMIT: whether VALUE < LIMIT, both integers
    numbers "$1" "$2" || return 1
    [ "$1" -lt "$2" ] || { echo "$1 is not less than $2"; return 1; }
}

near() { # near VALUE EXPECTED TOLERANCE: whether VALUE is within TOLERANCE of EXPECTED
    numbers "$1" "$2" "$3" || return 1
    [ $(($1 > $2 ? $1 - $2 : $2 - $1)) -le "$3" ] ||
        { echo "$1 is further than $3 from $2"; return 1; }
}

has_line() { # has_line TEXT LINE: whether a line of TEXT is LINE
    grep -qxF -- "$2" <<<"$1" || { echo "no line \"$2\" in:"; text_lines "$1"; return 1; }
}

has_line_matching() { # has_line_matching TEXT REGEX: whether a line of TEXT matches (grep -E)
    grep -qE -- "$2" <<<"$1" || { echo "no line matches \"$2\" in:"; text_lines "$1"; return 1; }
}

text_lines() { # text_lines TEXT: the text indented, each long line cut short
    awk '{ print "    " (length($0) > 92 ? substr($0, 1, 92) " ..." : $0) }' <<<"$1"
}

has_word() { # has_word TEXT WORD: whether WORD is a word of TEXT
    grep -qwF -- "$2" <<<"$1" || { echo "no word \"$2\" in \"$1\""; return 1; }
}

is_file() { # is_file PATH
    [ -n "$1" ] && [ -f "$1" ] || { echo "no file \"$1\""; return 1; }
}

same_bytes() { # same_bytes A B: whether the files hold the same bytes
    cmp -- "$1" "$2" 2>&1
}

found_window() { # found_window ID: whether a window was found, ID being its X id
    is_number "$1" || { echo "no window was found${1:+ (\"$1\" is no window id)}"; return 1; }
}

# two_distinct_windows A B: whether two windows were found, and they are not one window.
two_distinct_windows() {
    local ok=0
    is_number "$1" || { echo "no first window was found${1:+ (\"$1\" is no window id)}"; ok=1; }
    is_number "$2" || { echo "no second window was found${2:+ (\"$2\" is no window id)}"; ok=1; }
    [ $ok = 1 ] || [ "$1" != "$2" ] || { echo "both are the window $1"; ok=1; }
    return $ok
}
