#!/usr/bin/env bash
# Builds and runs one of the programs under Wine:  scripts/run.sh [tarvex1|ruvane] [seconds]
# On the user's X display when there is one. Without one, it runs under Xvfb for a few seconds
# (default 5), saves a screenshot of the window and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-tarvex1}
seconds=${2:-5}
case "$program" in
tarvex1) title="Tarvex" ;;
ruvane) title="Robot Ruvane" ;;
*) echo "usage: $0 [tarvex1|ruvane] [seconds]" >&2; exit 2 ;;
esac
scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target "$program"
exe=$PWD/build/win32/$program/$program.exe
source scripts/wine-session.sh

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    wine_session_start
    status=0
    wine "$exe" || status=$?
    echo "$program exited with code $status"
    exit $status
fi

wine_session_start --xvfb
wine "$exe" &
pid=$!
window=$(timeout 60 xdotool search --sync --name "^$title\$" | head -n 1)
sleep "$seconds"
mkdir -p build/screenshots
shot=$PWD/build/screenshots/$program.png
import -window "$window" "$shot"
# Ends the program as a user would, with Alt+F4.
xdotool windowfocus --sync "$window" key alt+F4
status=0
wait "$pid" || status=$?
echo "$program exited with code $status; screenshot: $shot"
exit $status
