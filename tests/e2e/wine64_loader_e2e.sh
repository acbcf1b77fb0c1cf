#!/usr/bin/env bash
# Every Wine process of a 64-bit session, its services and desktop, the launcher and the program
# it started among them, runs with the kernel's address-space randomisation off and its heap below
# the page where Wine maps the shared user data (harness/wine64_loader.sh).
#   wine64_loader_e2e.sh path/to/tarvex1.exe
set -uo pipefail
# shellcheck source-path=SCRIPTDIR
source "${0%/*}/e2e_lib.sh"
# shellcheck source=harness/wine_session.sh
source "${0%/*}/../../harness/wine_session.sh"
# Set by start_program and wait_exit: the launcher's pid, the window, the exit code.
pid='' window='' status=''
# Where Wine maps the shared user data of every Windows process.
shared_user_data=0x7ffe0000

# wine_processes: the pids of the session's processes (wine_session_pids) that run Wine's 64-bit
# loader, one a line.
wine_processes() {
    local pid
    for pid in $(wine_session_pids); do
        [[ $(readlink "/proc/$pid/exe" 2>/dev/null) = */wine64 ]] && echo "$pid"
    done
}

# unrandomized PID: whether the process runs with ADDR_NO_RANDOMIZE (0x0040000) in its
# personality; says what it has when not.
unrandomized() {
    local personality
    personality=$(cat "/proc/$1/personality" 2>/dev/null)
    [[ $personality =~ ^[0-9a-f]+$ ]] || { echo "no personality of process $1"; return 1; }
    ((16#$personality & 0x0040000)) || { echo "personality $personality"; return 1; }
}

# heap_below PID ADDRESS: whether the process has a heap and it ends at or below ADDRESS; says
# where it lies when not.
heap_below() {
    local heap
    heap=$(grep -m 1 ' \[heap\]$' "/proc/$1/maps" 2>/dev/null)
    [ -n "$heap" ] || { echo "no heap in the maps of $1"; return 1; }
    heap=${heap%% *}
    (((16#${heap#*-}) <= $2)) || { echo "heap at $heap"; return 1; }
}

start_program "$1" Tarvex pid window || exit 1
program=$(window_pid "$window")
processes=$(wine_processes)
check "the session's 64-bit Wine processes, the program's among them (${processes//$'\n'/ })" \
    has_word "$processes" "$program" -- has_word "$processes" "$pid"
for process in $processes; do
    name=$(tr '\0' ' ' <"/proc/$process/cmdline" 2>/dev/null | sed 's/ *$//')
    check "process $process ($name) runs unrandomized, its heap below the shared user data" \
        unrandomized "$process" -- heap_below "$process" "$shared_user_data"
done

close_box "$window"
wait_exit "$pid" status
check "tarvex1.exe ends with 0 (got $status)" equal "$status" 0
check_summary
