#!/usr/bin/env bash
# Runs every test: installs what is missing, builds for the host and for 32- and 64-bit
# Windows, runs the host unit tests, then the Windows-side and end-to-end tests of each build
# under Wine on an Xvfb display of its own: the 64-bit ones natively, the 32-bit ones under
# whatever this machine needs to run i386 code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs"
ctest --preset host

for arch in win64 win32; do
    echo "test: building and testing the $arch programs"
    cmake --preset "$arch" >/dev/null
    cmake --build --preset "$arch" -j "$jobs"
    (
        export WINE_SESSION_ARCH=$arch
        source scripts/wine-session.sh
        # Where i386 code runs under an emulator, the 32-bit soaks run a quarter of their rounds;
        # the 64-bit ones, native, always run in full.
        if wine_session_emulated; then
            export SOAK_FRACTION=0.25
        fi
        wine_session_start --xvfb
        ctest --preset "$arch"
    )
done

echo "test: the release archive as a Windows user takes it"
bash tests/release/release_test.sh
