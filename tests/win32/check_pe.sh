#!/usr/bin/env bash
# Checks that an executable is a PE32 (i386) Windows GUI program importing only the DLLs named.
#   check_pe.sh program.exe KERNEL32.dll msvcrt.dll ...
set -uo pipefail
exe=$1
shift
dump=$(i686-w64-mingw32-objdump -p "$exe") || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
grep -q 'file format pei-i386' <<<"$dump" || fail "$exe is not a PE32 i386 image"
grep -q '^Magic[[:space:]]*010b' <<<"$dump" || fail "$exe has no PE32 optional header"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$dump" || fail "$exe is not a Windows GUI program"
imports=$(awk '/DLL Name:/ {print $3}' <<<"$dump" | sort -u)
[ -n "$imports" ] || fail "$exe imports nothing"
for dll in $imports; do
    allowed=0
    for ok in "$@"; do
        [ "${dll,,}" = "${ok,,}" ] && allowed=1
    done
    [ $allowed = 1 ] || fail "$exe imports $dll"
done
for ok in "$@"; do
    grep -qix "$ok" <<<"$imports" || fail "$exe does not import $ok"
done
echo "imports of $(basename "$exe"):" $imports
[ $failures -eq 0 ]
