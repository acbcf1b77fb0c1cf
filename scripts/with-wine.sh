#!/usr/bin/env bash
# Runs one command inside the project's Wine session on a fresh Xvfb display, e.g.
#   scripts/with-wine.sh ctest --test-dir build/win32
# WINE_SESSION_ROOT chooses another prefix folder, for sessions that run side by side.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/wine-session.sh"
wine_session_start --xvfb
status=0
"$@" || status=$?
wine_session_stop
exit $status
