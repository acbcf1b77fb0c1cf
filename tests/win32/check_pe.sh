#!/usr/bin/env bash
# Checks that an executable is a Windows GUI program of the given width, with ASLR and DEP
# (and high-entropy ASLR when 64-bit), no symbol table or debug sections, importing exactly the
# DLLs named.
#   check_pe.sh win32|win64 program.exe KERNEL32.dll msvcrt.dll ...
set -uo pipefail
arch=$1
exe=$2
shift 2
case "$arch" in
win32) format=pei-i386 magic=010b objdump=i686-w64-mingw32-objdump ;;
win64) format=pei-x86-64 magic=020b objdump=x86_64-w64-mingw32-objdump ;;
*) echo "usage: $0 win32|win64 program.exe DLL..." >&2; exit 2 ;;
esac
dump=$($objdump -p "$exe") || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
grep -q "file format $format\$" <<<"$dump" || fail "$exe is not a $format image"
grep -q "^Magic[[:space:]]*$magic" <<<"$dump" || fail "$exe has no $magic optional header"
grep -qE '^Subsystem[[:space:]]+00000002' <<<"$dump" || fail "$exe is not a Windows GUI program"

characteristics=$((0x$(awk '/^DllCharacteristics/ {print $2}' <<<"$dump")))
required=(DYNAMIC_BASE=0x40 NX_COMPAT=0x100)
[ "$arch" = win32 ] || required+=(HIGH_ENTROPY_VA=0x20)
for flag in "${required[@]}"; do
    [ $((characteristics & ${flag#*=})) -ne 0 ] || fail "$exe lacks ${flag%=*}"
done

symbols=$($objdump -t "$exe" 2>&1 | grep -c '^\[')
[ "$symbols" -eq 0 ] || fail "$exe carries $symbols symbols"
debug=$($objdump -h "$exe" | awk '$2 ~ /^\.debug/ {print $2}' | tr '\n' ' ')
[ -z "$debug" ] || fail "$exe carries debug sections: $debug"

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
printf 'imports of %s (%s, DllCharacteristics 0x%x): %s\n' "$(basename "$exe")" "$arch" \
    "$characteristics" "$(echo $imports)"
[ $failures -eq 0 ]
