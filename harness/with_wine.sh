#!/usr/bin/env bash
# Runs one command inside a Wine session of the project's own, on an Xvfb display of its own:
#   harness/with_wine.sh [--shared] [--fresh] [--desktop] [--window-manager] \
#       [--xvfb-args ARGS] -- COMMAND...
# The options are wine_session_start's (harness/wine_session.sh), which refuses one it does not
# take, and with it this script (2); with options, -- ends them. ctest starts every Windows
# test this way, each with a fresh prefix and display, so that tests run side by side and none
# sees another's windows. WINE_SESSION_ARCH chooses the architecture (win32 by default).
#   --shared  the command runs in the shared session of its architecture that ctest keeps
#             (WINE_SESSION_SHARED names its folder; harness/shared_session.sh), and fails when
#             none is up there; without WINE_SESSION_SHARED, in a session of its own: for the
#             GoogleTest programs, which take turns in it and look only at windows they made
# A session of its own runs in PID and mount namespaces of its own (run_again_in_namespaces,
# harness/namespaces.sh), whose first process is this script, run again: when it ends, however
# it ends (ctest's timeout kills it with SIGKILL, and unshare with it), the kernel ends every
# process of the session, the detached wineserver and Wine's services included, and the prefix's
# mounts go with the namespace. Its last line says how much CPU time the session's processes
# took: as the namespace's first process it reaps them all.
# It ends with the command's exit status. A session that does not start is made anew once; when
# that one does not start either, the command never runs and this script fails. Every session
# gives llvmpipe one thread, and one whose 32-bit code is emulated runs a quarter of the soaks'
# rounds unless SOAK_FRACTION says otherwise.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
source "${0%/*}/namespaces.sh"
# shellcheck source-path=SCRIPTDIR
source "${0%/*}/wine_session.sh"
# shellcheck source-path=SCRIPTDIR
source "${0%/*}/command_line.sh"
# shellcheck source-path=SCRIPTDIR
source "${0%/*}/shared_session.sh"
usage="usage: harness/with_wine.sh [--shared] [SESSION-OPTION...] -- COMMAND..."
help="$usage
Runs COMMAND in a Wine session of its own, or with --shared in the test run's shared session
of WINE_SESSION_ARCH when there is one; the session's options are wine_session_start's
(harness/wine_session.sh)."
# With options, everything up to -- is an option: the session's, which wine_session_begin
# checks, take values of their own (--xvfb-args "-screen 0 ..."); without, every word is the
# command's.
options=()
shared=no
if [[ ${1:-} = -* ]]; then
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        case $1 in
        -h | --help) command_help "$help" ;;
        --shared) shared=yes ;;
        *) options+=("$1") ;;
        esac
        shift
    done
    [ $# -gt 0 ] || command_refuse "$usage" "with_wine: no -- between the options and the command"
    shift
fi
[ $# -gt 0 ] || command_refuse "$usage" "with_wine: no command"

# Under qemu-user the soak tests run a quarter of their rounds, unless told otherwise.
if wine_session_emulated; then
    export SOAK_FRACTION=${SOAK_FRACTION:-0.25}
fi
# One rasterizer thread for llvmpipe, not one per CPU: the tests keep every CPU busy, and more
# threads only add their hand-offs (the 32-bit viewer soak under qemu-user took 10 % less CPU).
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}

if [ $shared = yes ] && [ -n "${WINE_SESSION_SHARED:-}" ]; then
    echo "with_wine: in the shared $WINE_SESSION_ARCH session of $WINE_SESSION_SHARED"
    shared_session_join "$WINE_SESSION_ARCH" "$WINE_SESSION_SHARED" "$@"
    echo "with_wine: no shared $WINE_SESSION_ARCH session is up in $WINE_SESSION_SHARED" >&2
    exit 1
fi

run_again_in_namespaces "$namespaces_dir/with_wine.sh" "${options[@]}" -- "$@"
wine_session_begin --xvfb "${options[@]}"
status=0
"$@" || status=$?
# A prefix that stays busy is said, and goes with the namespace: the verdict is the command's.
wine_session_stop || true
# The user and system time of this shell's children, in clock ticks of 10 ms: every process of
# the session, which the namespace's first process reaps.
read -r -a stat <"/proc/$$/stat"
ticks=$((stat[15] + stat[16]))
printf 'with_wine: the session took %d.%d s of CPU\n' $((ticks / 100)) $((ticks % 100 / 10))
exit $status
