#!/usr/bin/env bash
# Makes the README's screenshots and animations with the real programs under Wine on Xvfb:
# docs/screenshots/*.png and *.gif, each of the program's own window.
#   scripts/screenshots.sh [win64|win32] [-h|--help]
# 64-bit by default: on machines that cannot run i386 code, 32-bit Wine and llvmpipe run under
# qemu, too slow for an even frame rate; both builds draw the same pixels.
# After the set-up, it runs in PID and mount namespaces of its own (harness/namespaces.sh): on
# SIGINT or SIGTERM to its process group (Ctrl-C) it says that it was interrupted, ends its build,
# the programs and the session, and ends as killed by that signal (harness/cleanup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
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
cmake --build "$build" -j "$(nproc)" --target tarvex1 ruvane launcher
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
# The end-to-end helpers' folder for their own screenshots, removed with the frames.
E2E_SHOTS=$frames source tests/e2e/e2e_lib.sh

now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }

# frame: the screen as it is now, named by the time it was taken, so that the animation plays
# at the speed it was recorded.
frame() {
    cp "$screen/Xvfb_screen0" "$frames/$(now_ms).xwd"
}

# animate OUT COLOURS WINDOW: the program's WINDOW in the frames taken so far, as a looping GIF;
# each frame is shown until the next one was taken, the last one until now.
animate() {
    local args=() previous='' t crop end x y w h
    end=$(now_ms)
    read -r x y w h < <(window_geometry "$3")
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
    rm -f "$frames"/*
}

start_program "$build/tarvex1/tarvex1.exe" Tarvex pid window
grab "$window" "$out/tarvex1.png"
# Ten frames a second for three seconds: the square meets an edge every two seconds at most
# (its room is 200 world units by about 220, one unit per tick at about 100 ticks a second).
start=$(now_ms)
for tick in $(seq 1 30); do
    frame
    # To the next tenth of a second: the copy's own time is not added to each frame's.
    left=$((start + tick * 100 - $(now_ms)))
    [ "$left" -le 0 ] || sleep "$(printf '0.%03d' "$left")"
done
animate "$out/tarvex1.gif" 32 "$window"
xdotool windowfocus --sync "$window" key alt+F4
wait_exit "$pid" status

start_program "$build/ruvane/ruvane.exe" "Robot Ruvane" pid window
xdotool windowfocus --sync "$window"
keys_then_pause() { # keys_then_pause KEY COUNT: COUNT presses of KEY, then a second to draw them
    for _ in $(seq 1 "$2"); do xdotool key "$1"; done
    sleep 1
}
# Robot menu item N (1 Cylinder, 2 Arm1, 3 Arm2) from the keyboard.
robot() {
    xdotool key F10 Right Down
    [ "$1" -gt 1 ] && keys_then_pause Down $(($1 - 1))
    xdotool key Return
    sleep 1
}
for part in 1 2 3; do
    name=$(sed -n "${part}p" <<<$'cylinder\narm1\narm2')
    robot "$part"
    grab "$window" "$out/ruvane_$name.png"
    keys_then_pause Down 6
    keys_then_pause Right 8
    grab "$window" "$out/ruvane_${name}_turned.png"
done
xdotool windowfocus --sync "$window" key F10 Right Right Down Return
dialog=$(find_window "About OpenGL")
sleep 1
grab "$dialog" "$out/ruvane_about.png"
xdotool windowfocus --sync "$dialog" key Return
sleep 1

# The animation: a frame after every key, with the pause a person would make.
xdotool windowfocus --sync "$window"
hold() { # hold SECONDS: a frame shown for that long
    frame
    sleep "$1"
}
step() { # step PAUSE KEY...: the keys, a moment for the window to draw them, a frame, a pause
    xdotool key "${@:2}"
    sleep 0.05
    hold "$1"
}
turn() { # turn KEY COUNT
    for _ in $(seq 1 "$2"); do step 0 "$1"; done
}
# Robot menu item N as above, a frame for each move through the menu.
choose() {
    step 0.5 F10 Right Down
    for _ in $(seq 2 "$1"); do step 0.4 Down; done
    step 0.8 Return
}
robot 1
hold 1
turn Right 12
turn Down 8
choose 2
turn Right 12
turn Up 8
choose 3
turn Left 12
turn Down 8
sleep 1.5
animate "$out/ruvane.gif" 32 "$window"
xdotool windowfocus --sync "$window" key alt+F4
wait_exit "$pid" status
ls -l "$out"
