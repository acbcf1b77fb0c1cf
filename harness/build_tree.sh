#!/usr/bin/env bash
# Builds one preset's tree: the ctest entries that build the trees before the entries that need
# them (FIXTURES_SETUP ARCH_build), the test command before its ctest reads the trees (the target
# build.ninja: the tree configured as its CMakeLists are now), scripts/run.sh and
# scripts/release.sh:
#   harness/build_tree.sh PRESET JOBS [BUILD-OPTION...]
# configures it afresh first when it has no cache or no build.ninja (a configuration that was
# interrupted, or a tree that another generator made); a configured tree is only built, and
# reconfigures itself when a CMakeLists changes, so that its cache is never rewritten under the
# builds that others read from it meanwhile. BUILD-OPTIONs go to cmake --build (--target NAME).
set -euo pipefail
cd "${0%/*}/.."
[ $# -ge 2 ] || { echo "usage: harness/build_tree.sh PRESET JOBS [BUILD-OPTION...]" >&2; exit 2; }
if [ ! -f "build/$1/CMakeCache.txt" ] || [ ! -f "build/$1/build.ninja" ]; then
    cmake --preset "$1" --fresh
fi
exec cmake --build --preset "$1" -j "$2" "${@:3}"
