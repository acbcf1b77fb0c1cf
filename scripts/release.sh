#!/usr/bin/env bash
# Builds both programs for 32- and 64-bit Windows in Release and writes the archive a Windows
# user takes: dist/tarvex-ruvane-<version>-windows.zip, with win32/ and win64/ folders and a
# README.txt, and dist/SHA256SUMS with the archive's checksum and those of the files in it.
# Prints the archive's path as its last line.
# The same commit gives the same bytes: the executables carry no link time, no path and no
# name of the machine; every entry is dated by the commit, with fixed permissions, in a fixed
# order and in UTC, whatever the clock, the umask, the time zone or the file system.
# It builds in the presets' trees (build/win32, build/win64), so that after scripts/test.sh it
# packs the very executables the tests ran.
#   scripts/release.sh [-h|--help]
# After the set-up, it builds in PID and mount namespaces of its own (harness/namespaces.sh): on
# SIGINT or SIGTERM to its process group (Ctrl-C) it says that it was interrupted, ends its
# builds, removes its staging folder, and ends as killed by that signal (harness/cleanup.sh).
set -euo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac
# shellcheck source=harness/cleanup.sh
source harness/cleanup.sh
cleanup_signals release
# shellcheck source=harness/command_line.sh
source harness/command_line.sh
usage="usage: scripts/release.sh"
help="$usage
Builds both programs for 32- and 64-bit Windows in Release and writes
dist/tarvex-ruvane-<version>-windows.zip and dist/SHA256SUMS; prints the archive's path."
for word in "$@"; do
    case $word in
    -h | --help) command_help "$help" ;;
    *) command_unknown "$usage" release "$word" ;;
    esac
done
# shellcheck source=harness/namespaces.sh
source harness/namespaces.sh
namespaces_inside "$PWD/scripts/release.sh" || scripts/setup.sh >&2
run_again_in_namespaces "$PWD/scripts/release.sh" "$@"

# A tree configured once is only built (harness/build_tree.sh): configuring it again would
# rewrite its cache under the builds that the test run's other entries read from it meanwhile.
for arch in win32 win64; do
    echo "release: building the $arch programs" >&2
    harness/build_tree.sh "$arch" "$(nproc)" --target tarvex1 ruvane >/dev/null
done
# The version as CMake's project() set it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
[ -n "$version" ] || { echo "release: no project version" >&2; exit 1; }

stage=$(mktemp -d)
cleanup_add rm -rf "$stage"
files=(README.txt win32/ruvane.exe win32/tarvex1.exe win64/ruvane.exe win64/tarvex1.exe)
for arch in win32 win64; do
    mkdir "$stage/$arch"
    cp "build/$arch/tarvex1/tarvex1.exe" "build/$arch/ruvane/ruvane.exe" "$stage/$arch/"
done
# Windows line ends, for Notepad.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' docs/windows_readme.txt >"$stage/README.txt"
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
(cd "$stage" && chmod 0644 "${files[@]}" && touch -d "@$stamp" "${files[@]}")

mkdir -p dist
name=tarvex-ruvane-$version-windows.zip
archive=$PWD/dist/$name
rm -f "$archive" dist/SHA256SUMS
# Files only, no folder entries, no extra fields (owners, Unix times); DOS times in UTC.
(cd "$stage" && TZ=UTC zip -q -X -D "$archive" "${files[@]}")
{
    (cd dist && sha256sum "$name")
    (cd "$stage" && sha256sum "${files[@]}")
} >dist/SHA256SUMS
echo "$archive"
