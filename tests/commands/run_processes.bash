# shellcheck shell=bash
# The processes of a run, for the bats files of tests/commands (`load run_processes`): those that
# hold the file's marker (marker, NAME=VALUE) in their environment, which every process of the
# run inherits, however it was parented.
#   run_pids                the processes of the run, a pid a line
#   no_process_of_the_run   whether none is left; says which are
#   programs_named NAME COUNT
#                           whether COUNT processes of the run, or more, are named NAME
# shellcheck disable=SC2154 # marker: the file's own

run_pids() {
    grep -lzsxF "$marker" /proc/[0-9]*/environ | cut -d / -f 3
}

no_process_of_the_run() {
    local left
    left=$(run_pids | tr '\n' ' ')
    [ -z "$left" ] || { echo "processes of the run: $left"; return 1; }
}

programs_named() {
    local pid name count=0
    for pid in $(run_pids); do
        read -r name 2>/dev/null <"/proc/$pid/comm" && [ "$name" = "$1" ] && count=$((count + 1))
    done
    [ "$count" -ge "$2" ] || { echo "$count processes of the run are named $1"; return 1; }
}
