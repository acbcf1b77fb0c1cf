#!/usr/bin/env bash
# Runs one command inside a Wine session of the project's own, on an Xvfb display of its own:
#   scripts/with-wine.sh ctest --preset win32
#   scripts/with-wine.sh [--fresh NAME] [--desktop] [--window-manager] [--xvfb-args ARGS] \
#       -- COMMAND...
# The options are wine_session_start's (scripts/wine-session.sh); ctest starts every Windows
# test this way, each with a fresh prefix and display, so that tests run side by side and none
# sees another's windows. WINE_SESSION_ARCH chooses the architecture (win32 by default).
set -euo pipefail
options=()
if [ "${1:-}" = -- ] || [[ "${1:-}" = --* ]]; then
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    [ $# -gt 0 ] || { echo "with-wine: no command after the options" >&2; exit 2; }
    shift
fi
# shellcheck source-path=SCRIPTDIR
source "$(dirname "$0")/wine-session.sh"
wine_session_start --xvfb "${options[@]}"
status=0
"$@" || status=$?
wine_session_stop
exit $status
