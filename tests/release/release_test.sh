#!/usr/bin/env bash
# The release archive as a Windows user takes it: scripts/release.sh writes it, it unpacks into
# an empty folder with exactly the files it should hold, each executable is a lean GUI program
# of its width, and each runs from the unpacked folder in a fresh prefix with Wine's own
# settings under a window manager: its window opens with its title, and closing it ends the
# program with exit code 0.
#   tests/release/release_test.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/e2e/e2e_lib.sh"

archive=$("$root/scripts/release.sh" | tail -n 1)
check "release.sh names its archive ($archive)" [ -f "$archive" ]
version=$(sed -n 's/^project(tarvex_ruvane VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
check "the archive is named for the project's version $version" \
    [ "$(basename "$archive")" = "tarvex-ruvane-$version-windows.zip" ]

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unpacked=$work/unpacked
mkdir "$unpacked"
unzip -q "$archive" -d "$unpacked"
listing=$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')
check "the archive holds the four programs and README.txt ($listing)" [ "$listing" = \
    "./README.txt ./win32/ruvane.exe ./win32/tarvex1.exe ./win64/ruvane.exe ./win64/tarvex1.exe " ]
check "README.txt names the version" grep -q "^Tarvex and Ruvane $version:" "$unpacked/README.txt"

dlls=(KERNEL32.dll msvcrt.dll USER32.dll GDI32.dll OPENGL32.dll)
for arch in win32 win64; do
    check "$arch/tarvex1.exe is lean and imports only system DLLs" \
        bash "$root/tests/win32/check_pe.sh" "$arch" "$unpacked/$arch/tarvex1.exe" "${dlls[@]}"
    check "$arch/ruvane.exe is lean and imports only system DLLs" \
        bash "$root/tests/win32/check_pe.sh" "$arch" "$unpacked/$arch/ruvane.exe" "${dlls[@]}" \
        GLU32.dll
done

# run_unpacked ARCH PROGRAM TITLE: starts the program from its unpacked folder, waits for its
# window, closes it with Alt+F4 through the window manager and checks the exit code.
run_unpacked() {
    local pid window
    (cd "$unpacked/$1" && exec "$WINE_SESSION_LOADER" "./$2.exe" </dev/null >/dev/null 2>&1) &
    pid=$!
    window=$(find_window "$3" 90)
    check "$1/$2.exe opens its window titled \"$3\"" [ -n "$window" ]
    sleep 2
    [ -z "$window" ] || xdotool windowactivate --sync "$window" key alt+F4
    wait_exit "$pid"
    check "$1/$2.exe ends with 0 (got $e2e_status)" [ "$e2e_status" = 0 ]
}

for arch in win32 win64; do
    # A session per architecture, in a subshell whose exit stops only its own session; the
    # counts come back through a file.
    (
        export WINE_SESSION_ARCH=$arch WINE_SESSION_ROOT=$work/wine
        source "$root/scripts/wine-session.sh"
        wine_session_start --xvfb --desktop --window-manager >/dev/null
        e2e_passes=0 e2e_failures=0
        run_unpacked "$arch" tarvex1 Tarvex
        run_unpacked "$arch" ruvane "Robot Ruvane"
        echo "$e2e_passes $e2e_failures" >"$work/$arch-counts"
    )
    read -r passes failures <"$work/$arch-counts" 2>/dev/null || { passes=0 failures=1; }
    e2e_passes=$((e2e_passes + passes))
    e2e_failures=$((e2e_failures + failures))
done
check_summary
