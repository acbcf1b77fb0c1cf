#!/usr/bin/env bash
# Builds and runs one of the programs under Wine:
#   scripts/run.sh [--arch win32|win64] [tarvex1|ruvane] [seconds]
# The 32-bit build is the default. On the user's X display when there is one, in a prefix with
# Wine's own settings, so that the window manager frames and lists the windows. Without a
# display it runs under Xvfb for a few seconds (default 5), saves a screenshot of the window
# and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=win32
if [ "${1:-}" = --arch ]; then
    arch=${2:-}
    shift 2 || true
fi
program=${1:-tarvex1}
seconds=${2:-5}
usage="usage: $0 [--arch win32|win64] [tarvex1|ruvane] [seconds]"
case "$arch" in
win32 | win64) ;;
*) echo "$usage" >&2; exit 2 ;;
esac
case "$program" in
tarvex1) title="Tarvex" ;;
ruvane) title="Robot Ruvane" ;;
*) echo "$usage" >&2; exit 2 ;;
esac

echo "run: checking the packages this needs"
scripts/setup.sh
echo "run: building $program for $arch"
log=build/run-build.log
mkdir -p build
if ! { cmake --preset "$arch" &&
    cmake --build --preset "$arch" -j "$(nproc)" --target "$program"; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
exe=$PWD/build/$arch/$program/$program.exe
export WINE_SESSION_ARCH=$arch
source harness/wine-session.sh

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    wine_session_start --desktop
    echo "run: starting $program on $DISPLAY"
    status=0
    "$WINE_SESSION_LOADER" "$exe" || status=$?
    echo "$program exited with code $status"
    exit $status
fi

wine_session_start --xvfb
echo "run: starting $program on a virtual display for $seconds s"
"$WINE_SESSION_LOADER" "$exe" &
pid=$!
window=$(timeout 60 xdotool search --sync --name "^$title\$" | head -n 1)
sleep "$seconds"
mkdir -p build/screenshots
shot=$PWD/build/screenshots/$program-$arch.png
import -window "$window" "$shot"
# Ends the program as a user would, with Alt+F4.
xdotool windowfocus --sync "$window" key alt+F4
status=0
wait "$pid" || status=$?
echo "$program exited with code $status; screenshot: $shot"
exit $status
