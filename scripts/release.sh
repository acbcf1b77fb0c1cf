#!/usr/bin/env bash
# Builds both programs for 32- and 64-bit Windows in Release and writes the archive a Windows
# user takes: dist/tarvex-ruvane-<version>-windows.zip, with win32/ and win64/ folders and a
# README.txt. Prints the archive's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2

for arch in win32 win64; do
    echo "release: building the $arch programs" >&2
    cmake --preset "$arch" -B "build/release-$arch" -DBUILD_TESTS=OFF >/dev/null
    cmake --build "build/release-$arch" -j "$(nproc)" --target tarvex1 ruvane >/dev/null
done
# The version as CMake's project() set it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release-win32/CMakeCache.txt)
[ -n "$version" ] || { echo "release: no project version" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for arch in win32 win64; do
    mkdir "$stage/$arch"
    cp "build/release-$arch/tarvex1/tarvex1.exe" "build/release-$arch/ruvane/ruvane.exe" \
        "$stage/$arch/"
done
# Windows line ends, for Notepad.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' docs/windows-readme.txt >"$stage/README.txt"
# The same archive from the same commit: every entry dated by the commit.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
find "$stage" -exec touch -d "@$stamp" {} +

mkdir -p dist
archive=$PWD/dist/tarvex-ruvane-$version-windows.zip
rm -f "$archive"
(cd "$stage" && zip -q -X -r "$archive" README.txt win32 win64)
echo "$archive"
