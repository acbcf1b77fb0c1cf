#!/usr/bin/env bash
# Runs every test: installs what is missing, builds for the host and for 32-bit Windows, runs
# the host unit tests, then the Windows-side and end-to-end tests under Wine on Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs"
ctest --preset host

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
source scripts/wine-session.sh
wine_session_start --xvfb
ctest --preset win32
