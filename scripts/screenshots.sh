#!/usr/bin/env bash
# Makes the README's screenshots with the real programs under Wine on Xvfb:
# docs/screenshots/*.png. Each shot is of the program's own window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target tarvex1 ruvane
source scripts/wine-session.sh
wine_session_start --xvfb
source tests/e2e/e2e_lib.sh
out=$PWD/docs/screenshots
mkdir -p "$out"

start_program build/win32/tarvex1/tarvex1.exe Tarvex
import -window "$e2e_window" "$out/tarvex1.png"
xdotool windowfocus --sync "$e2e_window" key alt+F4
stop_program

start_program build/win32/ruvane/ruvane.exe "Robot Ruvane"
xdotool windowfocus --sync "$e2e_window"
press() { # press KEY COUNT
    local i
    for i in $(seq 1 "$2"); do xdotool key "$1"; done
    sleep 1
}
# Robot menu item N (1 Cylinder, 2 Arm1, 3 Arm2) from the keyboard.
robot() {
    xdotool key F10 Right Down
    [ "$1" -gt 1 ] && press Down $(($1 - 1))
    xdotool key Return
    sleep 1
}
for part in 1 2 3; do
    name=$(sed -n "${part}p" <<<$'cylinder\narm1\narm2')
    robot "$part"
    import -window "$e2e_window" "$out/ruvane-$name.png"
    press Down 6
    press Right 8
    import -window "$e2e_window" "$out/ruvane-$name-turned.png"
done
xdotool windowfocus --sync "$e2e_window" key F10 Right Right Down Return
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name "^About OpenGL\$" | head -n 1)
sleep 1
import -window "$dialog" "$out/ruvane-about.png"
xdotool windowfocus --sync "$dialog" key Return
sleep 1
xdotool windowfocus --sync "$e2e_window" key alt+F4
stop_program
ls "$out"
