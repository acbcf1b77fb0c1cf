# shellcheck shell=bash
# The shared Wine session of an architecture: the one that the test run keeps for the GoogleTest
# programs, which take turns in it and look only at windows they made (harness/with_wine.sh
# --shared reads its env file). Sourced by scripts/test.sh and bench/shared_session_load.sh.
#   shared_session_serve ARCH ENV LOG STOP
#       a session of ARCH on an Xvfb display of its own over a fresh prefix, its output in LOG;
#       writes the variables that reach it (DISPLAY and WINEPREFIX, for `source`) to ENV once it
#       is up, or an empty ENV when it did not start; keeps it until a line comes through the
#       pipe STOP, then stops it. For a subshell of its own: it loads the session library and
#       exports the architecture.

shared_session_serve() {
    export WINE_SESSION_ARCH=$1
    # shellcheck source=harness/wine_session.sh
    source "$(dirname "${BASH_SOURCE[0]}")/wine_session.sh"
    if wine_session_begin --xvfb --fresh >"$3" 2>&1; then
        declare -p DISPLAY WINEPREFIX >"$2.new"
        mv "$2.new" "$2"
    else
        : >"$2"
    fi
    read -r _ <"$4"
    wine_session_stop
}
