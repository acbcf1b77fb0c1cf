#!/usr/bin/env bash
# Makes the README's screenshots and animations with the real programs under Wine on Xvfb:
# docs/screenshots/*.png and *.gif, each of the program's own window, the programs started,
# pictured and given their keys through the tests' driver as one command (tests/driver/drive.cpp),
# and each animation assembled by ImageMagick from the frames.
#   scripts/screenshots.sh [win64|win32] [-h|--help]
# 64-bit by default: on machines that cannot run i386 code, 32-bit Wine and llvmpipe run under
# qemu, too slow for an even frame rate; both builds draw the same pixels.
# After the set-up, it runs in PID and mount namespaces of its own (harness/namespaces.sh): on
# SIGINT or SIGTERM to its process group (Ctrl-C) it says that it was interrupted, ends its build,
# the programs and the session, and ends as killed by that signal (harness/cleanup.sh).
set -euo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac
# shellcheck source=harness/cleanup.sh
source harness/cleanup.sh
cleanup_signals screenshots
# shellcheck source=harness/command_line.sh
source harness/command_line.sh
usage="usage: scripts/screenshots.sh [win64|win32]"
help="$usage
Makes the README's pictures, docs/screenshots/*.png and *.gif, with the real programs of that
architecture (64-bit by default) under Wine on Xvfb."
arch=
for word in "$@"; do
    case $word in
    -h | --help) command_help "$help" ;;
    win32 | win64)
        [ -z "$arch" ] || command_refuse "$usage" "screenshots: one architecture, not $arch and $word"
        arch=$word
        ;;
    -*) command_unknown "$usage" screenshots "$word" ;;
    *) command_refuse "$usage" "screenshots: unexpected argument $word (win64 or win32)" ;;
    esac
done
arch=${arch:-win64}
build=build/shots-$arch
# shellcheck source=harness/namespaces.sh
source harness/namespaces.sh
namespaces_inside "$PWD/scripts/screenshots.sh" || scripts/setup.sh
run_again_in_namespaces "$PWD/scripts/screenshots.sh" "$@"
cmake --preset "$arch" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarvex1 ruvane launcher drive
export WINE_SESSION_ARCH=$arch
export E2E_LAUNCHER=$PWD/$build/tests/e2e/launcher.exe
# A prefix of its own, so that a test run beside this one keeps its wineserver.
export WINE_SESSION_ROOT=$PWD/build/wine-shots
source harness/wine_session.sh
out=$PWD/docs/screenshots
mkdir -p "$out"
frames=$(mktemp -d)
screen=$(mktemp -d)
cleanup_add rm -rf "$frames" "$screen"
# The animations' frames are copies of Xvfb's framebuffer, which it keeps in a file: a copy takes
# milliseconds where an import takes a tenth of a second or, on a busy machine, half a second.
# The framebuffer holds the pointer too, unless there is none; a small screen keeps each copy small.
wine_session_start --xvfb --xvfb-args "-screen 0 640x560x24 -fbdir $screen -nocursor"
# The programs are started, pictured and given keys by the driver's command, one call a step,
# each wait giving up after the end-to-end tests' 120 s; the starts' output is kept beside the
# frames and removed with them.
drive=$PWD/$build/tests/driver/drive
wait_limit=120
limit=(--limit "$wait_limit")
starts=$frames/starts

# start EXE TITLE: starts the program and sets pid, window and output (drive start's line) once
# it has drawn its first frame.
start() {
    local started
    started=$("$drive" start --idle "${limit[@]}" --log "$starts" "$1" "$2")
    read -r pid window output <<<"$started"
    "$drive" first-frame "${limit[@]}" --what "the first frame of $2" "$pid" "$output"
}

# close: Alt+F4 to the program's window, and the wait for its end; one that does not end is said,
# and ended.
close() {
    "$drive" focus "${limit[@]}" "$window" alt+F4
    "$drive" wait-exit "${limit[@]}" "$pid" "$output" >/dev/null || true
}

# repeated KEY COUNT: the key COUNT times, as one list of keys.
repeated() {
    local keys=() _
    for _ in $(seq 1 "$2"); do keys+=("$1"); done
    echo "${keys[*]}"
}

now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }

# frame: the screen as it is now, named by the time it was taken, so that the animation plays
# at the speed it was recorded.
frame() {
    cp "$screen/Xvfb_screen0" "$frames/$(now_ms).xwd"
}

# animate OUT COLOURS WINDOW [END]: the program's WINDOW in the frames taken so far, as a looping
# GIF; each frame is shown until the time the next one is named by, the last one until END (by
# default, now).
animate() {
    local args=() previous='' t crop end=${4:-$(now_ms)} x y w h
    read -r x y w h < <("$drive" geometry "$3")
    crop="[${w}x${h}+${x}+${y}]"
    # The names are times of the same length, so the glob's order is theirs.
    for t in "$frames"/*.xwd "$end"; do
        t=${t##*/}
        t=${t%.xwd}
        # Rounded on the running clock, so that the rounding never adds up to a drift.
        [ -z "$previous" ] ||
            args+=(-delay $(((t + 5) / 10 - (previous + 5) / 10)) "$frames/$previous.xwd$crop")
        previous=$t
    done
    # One palette for every frame: palettes of their own would flicker and defeat the optimiser.
    convert "${args[@]}" +repage -loop 0 +dither -colors "$2" +remap -layers Optimize "$1"
    # Only the frames: the programs' output beside them stays for the end.
    rm -f "$frames"/*.xwd
}

start "$build/tarvex1/tarvex1.exe" Tarvex
"$drive" shot "${limit[@]}" "$window" "$out/tarvex1.png"
# Ten frames a second for three seconds: the square meets an edge every two seconds at most
# (its room is 200 world units by about 220, one unit per tick at about 100 ticks a second).
# The program moves the square by its own clock, so the frames are taken on the clock too: the
# sleep is the animation's pace, not a wait for the program.
start=$(now_ms)
for tick in $(seq 1 30); do
    frame
    # To the next tenth of a second: the copy's own time is not added to each frame's.
    left=$((start + tick * 100 - $(now_ms)))
    [ "$left" -le 0 ] || sleep "$(printf '0.%03d' "$left")"
done
animate "$out/tarvex1.gif" 32 "$window"
close

start "$build/ruvane/ruvane.exe" "Robot Ruvane"
"$drive" focus "${limit[@]}" "$window"
# robot N: Robot menu item N (1 Cylinder, 2 Arm1, 3 Arm2) from the keyboard; returns once the
# menu has closed and the window shows the part chosen.
robot() {
    local before popup
    before=$("$drive" windows)
    "$drive" press F10 Right Down
    popup=$("$drive" new-window "${limit[@]}" "$before")
    [ "$1" -eq 1 ] || "$drive" drawn-after "${limit[@]}" "$popup" "$(repeated Down $(($1 - 1)))"
    "$drive" press Return
    "$drive" gone "${limit[@]}" --what "the Robot menu closing" "$popup"
    "$drive" settled "${limit[@]}" --what "of the part chosen" "$window"
}
for part in 1 2 3; do
    name=$(sed -n "${part}p" <<<$'cylinder\narm1\narm2')
    robot "$part"
    "$drive" shot "${limit[@]}" "$window" "$out/ruvane_$name.png"
    "$drive" drawn-after "${limit[@]}" "$window" "$(repeated Down 6)"
    "$drive" drawn-after "${limit[@]}" "$window" "$(repeated Right 8)"
    "$drive" shot "${limit[@]}" "$window" "$out/ruvane_${name}_turned.png"
done
"$drive" focus "${limit[@]}" "$window" F10 Right Right Down Return
dialog=$("$drive" window "${limit[@]}" "About OpenGL")
"$drive" settled "${limit[@]}" --what "of the About dialog" "$dialog"
"$drive" shot "${limit[@]}" "$dialog" "$out/ruvane_about.png"
"$drive" focus "${limit[@]}" "$dialog" Return
"$drive" gone "${limit[@]}" --what "the About dialog closing" "$dialog"

# The animation: a frame after every key, each shown for as long as a person would look at it.
# The program draws only on input, so its frames are named by a clock of the animation's own,
# which only these times move on: how long a frame took to draw never shows in the animation.
# A key's frame is shown for 200 ms, a turn at five steps a second that the eye can follow, and
# a pause adds to that.
key_ms=200
clock=$(now_ms)
last_frame=''
"$drive" focus "${limit[@]}" "$window"

# screen_differs FRAME: whether the screen shows something else than FRAME, a copy of it.
screen_differs() {
    ! cmp -s "$screen/Xvfb_screen0" "$1" || { echo "the screen still shows $1"; return 1; }
}

# screen_still LAST: whether the screen is as the previous poll of a wait kept it in LAST; keeps
# it there for the next poll. With no LAST yet it does not hold.
screen_still() {
    cp "$screen/Xvfb_screen0" "$1.new"
    if [ -s "$1" ] && cmp -s "$1" "$1.new"; then
        mv -f "$1.new" "$1"
        return 0
    fi
    mv -f "$1.new" "$1"
    echo "the screen changed since the last look"
    return 1
}

# hold PAUSE: the screen as it is, a frame shown for key_ms and PAUSE more milliseconds.
hold() {
    last_frame=$frames/$clock.xwd
    cp "$screen/Xvfb_screen0" "$last_frame"
    clock=$((clock + key_ms + $1))
}

# step PAUSE KEY...: the keys, then, once the screen has changed and stopped changing, the frame
# they led to, shown for key_ms and PAUSE more milliseconds.
step() {
    local look=$frames/look
    "$drive" press "${@:2}"
    wait_until "$wait_limit" "the screen changing after \"${*:2}\"" screen_differs "$last_frame"
    rm -f "$look"
    wait_until "$wait_limit" "a still screen after \"${*:2}\"" screen_still "$look"
    last_frame=$frames/$clock.xwd
    mv "$look" "$last_frame"
    clock=$((clock + key_ms + $1))
}
turn() { # turn KEY COUNT
    for _ in $(seq 1 "$2"); do step 0 "$1"; done
}
# choose N: Robot menu item N as robot does it, a frame for each move through the menu.
choose() {
    step 500 F10 Right Down
    for _ in $(seq 2 "$1"); do step 400 Down; done
    step 800 Return
}
robot 1
hold 1000
turn Right 12
turn Down 8
choose 2
turn Right 12
turn Up 8
choose 3
turn Left 12
turn Down 8
animate "$out/ruvane.gif" 32 "$window" $((clock + 1500))
close
ls -l "$out"
