#!/usr/bin/env bash
# The release archive as a Windows user takes it: scripts/release.sh writes it and its
# checksums, it unpacks into an empty folder with exactly the files it should hold, the
# checksums hold, each executable is a lean GUI program of its width, and each runs from the
# unpacked folder in a fresh prefix with Wine's own settings under a window manager: its window
# opens with its title and draws, and closing it ends the program with exit code 0.
# Meanwhile the same commit is built again from a separate clone in another folder, with
# another umask, another time zone and the clock two days ahead: both builds must give the same
# bytes, the archive and SHA256SUMS alike.
#   tests/release/release_test.sh
# Each architecture's programs run in a Wine session of its own, through harness/with_wine.sh,
# as this script's second form:
#   tests/release/release_test.sh --unpacked ARCH FOLDER
# which runs ARCH's programs from the unpacked FOLDER and ends with its count of passes and
# failures, which the first form adds to its own.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

# run_unpacked ARCH PROGRAM TITLE COLOUR: starts the program from its unpacked folder, waits for
# its window and its first frame in COLOUR, closes it with Alt+F4 through the window manager
# and checks the exit code.
run_unpacked() {
    local pid window status
    # The launcher starts it in the folder it runs in, as a user's double click does.
    cd "$unpacked/$1" || return 1
    launch "$PWD/$2.exe" "$3" pid window
    cd - >/dev/null || return 1
    check "$1/$2.exe opens its window titled \"$3\"" found_window "$window"
    if [ -n "$window" ]; then
        check "$1/$2.exe draws its first frame" \
            wait_for "a first frame of $1/$2.exe" shows "$window" "$4" middle
        check "$1/$2.exe takes Alt+F4 through the window manager" \
            focus_window --activate "$window" alt+F4
    fi
    wait_exit "$pid" status
    check "$1/$2.exe ends with 0 (got $status)" equal "$status" 0
}

if [ "${1:-}" = --unpacked ]; then
    # shellcheck source=tests/e2e/e2e_lib.sh
    source "$root/tests/e2e/e2e_lib.sh"
    unpacked=$3
    run_unpacked "$2" tarvex1 Tarvex red
    run_unpacked "$2" ruvane "Robot Ruvane" "$mid_grey"
    check_summary
    exit
fi

# shellcheck source=harness/cleanup.sh
source "$root/harness/cleanup.sh"
work=$(mktemp -d)
cleanup_add rm -rf "$work"
mkdir "$work/shots"
# shellcheck source=tests/e2e/e2e_lib.sh
E2E_SHOTS=$work/shots source "$root/tests/e2e/e2e_lib.sh"

# The second build, in the background: a clone of the commit with the work tree's changes on
# top, so that a test run before a commit compares the same sources.
clone=$work/elsewhere/tarvex
(
    git clone -q --no-hardlinks "$root" "$clone" &&
        (cd "$root" && git ls-files -z -m -o --exclude-standard) |
        (cd "$root" && xargs -0 -r cp -a --parents -t "$clone") &&
        (cd "$root" && git ls-files -z -d) | (cd "$clone" && xargs -0 -r rm -f) &&
        cd "$clone" && umask 0077 &&
        TZ=Pacific/Chatham faketime -f '+2d' scripts/release.sh
) >"$work/second-build.log" 2>&1 &
second_build=$!

# sums_hold FOLDER SUMS: whether sha256sum -c SUMS passes in FOLDER.
sums_hold() {
    (cd "$1" && sha256sum --quiet -c "$2") 2>&1
}

# crlf_lines FILE: whether every line of FILE ends in CR LF, the last one too, as Notepad
# wants them; says which line does not.
crlf_lines() {
    local first
    is_file "$1" || return 1
    first=$(LC_ALL=C grep -n -m 1 -v $'\r$' "$1" | cut -d : -f 1)
    [ -z "$first" ] || { echo "line $first does not end in CR LF"; return 1; }
    [ "$(tail -c 2 "$1" | od -A n -t x1 | tr -d ' \n')" = 0d0a ] ||
        { echo "the file does not end in CR LF"; return 1; }
}

# lean_gui_program ARCH EXE DLL...: check_pe.sh's test of a shipped executable.
lean_gui_program() {
    bash "$root/tests/win32/check_pe.sh" "$@" 2>&1
}

archive=$("$root/scripts/release.sh" | tail -n 1)
check "release.sh names its archive ($archive)" is_file "$archive"
version=$(sed -n 's/^project(tarvex_ruvane VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
check "the archive is named for the project's version $version" \
    not_empty "$version" -- equal "$(basename "$archive")" "tarvex-ruvane-$version-windows.zip"
sums=$(dirname "$archive")/SHA256SUMS

unpacked=$work/unpacked
mkdir "$unpacked"
unzip -q "$archive" -d "$unpacked"
listing=$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')
check "the archive holds the four programs and README.txt ($listing)" equal "$listing" \
    "./README.txt ./win32/ruvane.exe ./win32/tarvex1.exe ./win64/ruvane.exe ./win64/tarvex1.exe "
check "README.txt names the version" \
    has_line_matching "$(cat "$unpacked/README.txt")" "^Tarvex and Ruvane ${version//./\\.}:"
check "README.txt ends every line in CR LF, with no bare LF" crlf_lines "$unpacked/README.txt"
cp "$archive" "$unpacked/"
check "SHA256SUMS lists the archive and the five files in it" \
    equal "$(cut -d ' ' -f 3 "$sums" | tr '\n' ' ')" "$(basename "$archive") README.txt \
win32/ruvane.exe win32/tarvex1.exe win64/ruvane.exe win64/tarvex1.exe "
check "sha256sum -c SHA256SUMS passes where the archive was unpacked" sums_hold "$unpacked" "$sums"

dlls=(KERNEL32.dll msvcrt.dll USER32.dll GDI32.dll OPENGL32.dll)
for arch in win32 win64; do
    check "$arch/tarvex1.exe is lean and imports only system DLLs" \
        lean_gui_program "$arch" "$unpacked/$arch/tarvex1.exe" "${dlls[@]}"
    check "$arch/ruvane.exe is lean and imports only system DLLs" \
        lean_gui_program "$arch" "$unpacked/$arch/ruvane.exe" "${dlls[@]}" GLU32.dll
done

# A session per architecture, side by side; each one's checks write their output and count to
# a log of their own, whose last line is then their count (with_wine.sh closes its own output
# with the session's CPU time). Each prefix is fresh over one that was booted and never used:
# what a user's first start of Wine sees.
# Each session runs on one of the two CPUs that ctest gave the entry, when it gave two
# (harness/entry_cpu.cpp says why), else where the scheduler puts it.
declare -A session on_cpu=()
if [ "${CTEST_RESOURCE_GROUP_COUNT:-}" = 2 ]; then
    on_cpu[win32]=${CTEST_RESOURCE_GROUP_0_CPUS#id:}
    on_cpu[win64]=${CTEST_RESOURCE_GROUP_1_CPUS#id:}
fi
for arch in win32 win64; do
    runner=()
    [ -z "${on_cpu[$arch]:-}" ] || runner=(taskset -c "${on_cpu[$arch]%%,*}")
    # Both sessions' screenshots and programs' output in one folder, each call's files its own.
    # The launcher comes from the architecture's test tree, which scripts/test.sh builds first.
    E2E_SHOTS=$work/shots WINE_SESSION_ARCH=$arch \
        E2E_LAUNCHER=$root/build/$arch/tests/e2e/launcher.exe "${runner[@]}" \
        "$root/harness/with_wine.sh" \
        --desktop --window-manager --fresh -- \
        bash -c 'bash "$0" --unpacked "$1" "$2" >"$3" 2>&1' "$0" "$arch" "$unpacked" \
        "$work/$arch-checks.log" >"$work/$arch-run.log" 2>&1 &
    session[$arch]=$!
    expect_counts_of "the $arch session"
done
for arch in win32 win64; do
    status=0
    wait "${session[$arch]}" || status=$?
    cat "$work/$arch-checks.log" "$work/$arch-run.log" 2>/dev/null
    add_counts_of "$work/$arch-checks.log" "the $arch session" "$status"
done

wait "$second_build"
status=$?
check "the second build, from a clone elsewhere, writes an archive (exit $status)" equal "$status" 0
[ $status = 0 ] || tail -n 20 "$work/second-build.log"
second=$clone/dist/$(basename "$archive")
check "both builds give the same archive, byte for byte" same_bytes "$archive" "$second"
check "both builds give the same SHA256SUMS" same_bytes "$sums" "$clone/dist/SHA256SUMS"
if ! cmp -s "$archive" "$second"; then
    diffoscope --text - --max-report-size 20000 "$archive" "$second" | head -n 100
fi
check_summary
