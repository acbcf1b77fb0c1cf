# shellcheck shell=bash
# Cleanups that compose, and what a command does when it is interrupted: a list of commands
# that one EXIT trap runs, newest first, so that a library and its caller each add their own
# instead of setting the trap over one another; and SIGINT and SIGTERM traps that say so, run
# that list and end the shell as killed by the signal, so that the shell that called it stops
# too (status 130 or 143 to it; "exit 130" would let a calling loop go on). Every script that
# must undo something sources it; a command a user types calls cleanup_signals at its top, so
# that an interrupt is handled before it has anything to undo.
#   cleanup_signals [NAME]         sets this shell's SIGINT and SIGTERM traps (cleanup_interrupted);
#                                  NAME, the script's name without .sh by default, is the one its
#                                  interrupt is said under (cleanup_name)
#   cleanup_add COMMAND [ARGS...]  adds the command to this shell's list, unless the same
#                                  command is on it already; the first call in a shell sets the
#                                  EXIT trap and, unless cleanup_signals has, the signals' traps;
#                                  an EXIT trap that the script set before goes on the list
#                                  first, so that it still runs, last
#   cleanup_run                    runs the list, newest first, each command whatever the ones
#                                  before it ended with, and empties it; the EXIT trap calls it
#   cleanup_interrupted SIGNAL     what the traps run: "NAME: interrupted by SIGSIGNAL" on standard
#                                  error, in a script's own shell (a subshell says nothing: its
#                                  script does; nor does a run that run_again_in_namespaces
#                                  started, cleanup_said_outside naming it: the shell outside
#                                  does), then cleanup_killed. The trap runs with the
#                                  redirections of the command it interrupted: a script outside
#                                  namespaces may say it into that command's log
#   cleanup_killed SIGNAL          runs the list and ends the shell as killed by SIGNAL (INT or
#                                  TERM); further signals wait until the list has run. The first
#                                  process of a PID namespace cannot be killed by a signal of its
#                                  own (the kernel drops it): it first sends SIGTERM to every
#                                  other process of the namespace, which the group's SIGINT
#                                  misses where the shell started them in the background, and
#                                  waits 10 s at most for them to end, so that a build or a
#                                  session ends as it does when it is interrupted, and then exits
#                                  with 128 + the signal's number, which harness/namespaces.sh's
#                                  run_again_in_namespaces turns into the signal outside.
# A signal that comes while the shell waits for a command in the foreground is handled once that
# command has ended (bash runs traps between commands), at once while it waits with `wait`.
# The list is this shell's own (cleanup_list, with the shell it belongs to in cleanup_shell; the
# traps' shell in cleanup_trapped): a subshell that adds to it starts a list and traps of its
# own and never runs its parent's, nor the trap that trap -p still shows there, which is its
# parent's and does not run in it. A caller that sets an EXIT, INT or TERM trap of its own
# afterwards replaces this one; no script of the project does. Internal: _cleanup_traps and
# _cleanup_alone.

cleanup_dir=${BASH_SOURCE[0]%/*}
# shellcheck source=harness/wait.sh
source "$cleanup_dir/wait.sh"

if [ "${cleanup_shell:-}" != "${BASHPID:-$$}" ]; then
    cleanup_list=()
    cleanup_shell=
fi
[ "${cleanup_trapped:-}" = "${BASHPID:-$$}" ] || cleanup_trapped=
cleanup_name=${cleanup_name:-}

cleanup_signals() {
    [ $# -eq 0 ] || cleanup_name=$1
    _cleanup_traps
}

# _cleanup_traps: this shell's SIGINT and SIGTERM traps.
_cleanup_traps() {
    if [ -z "$cleanup_name" ]; then
        cleanup_name=${0##*/}
        cleanup_name=${cleanup_name%.sh}
    fi
    trap 'cleanup_interrupted INT' INT
    trap 'cleanup_interrupted TERM' TERM
    cleanup_trapped=$BASHPID
}

cleanup_add() {
    local command previous
    if [ "$cleanup_shell" != "$BASHPID" ]; then
        cleanup_list=()
        cleanup_shell=$BASHPID
        # trap -p prints "trap -- 'COMMAND' EXIT" with COMMAND quoted for the shell.
        previous=$(trap -p EXIT)
        if [ -n "$previous" ] && [ "$BASH_SUBSHELL" = 0 ]; then
            previous=${previous#trap -- }
            eval "previous=${previous% EXIT}"
            [ "$previous" = cleanup_run ] || cleanup_list+=("$previous")
        fi
        trap cleanup_run EXIT
    fi
    [ "$cleanup_trapped" = "$BASHPID" ] || _cleanup_traps
    command=$(printf '%q ' "$@")
    command=${command% }
    for previous in "${cleanup_list[@]}"; do
        [ "$previous" != "$command" ] || return 0
    done
    cleanup_list+=("$command")
}

cleanup_run() {
    local i
    [ "${cleanup_shell:-}" = "$BASHPID" ] || return 0
    for ((i = ${#cleanup_list[@]} - 1; i >= 0; i--)); do
        eval "${cleanup_list[i]}" || true
    done
    cleanup_list=()
}

cleanup_interrupted() {
    trap '' INT TERM
    if [ "$BASH_SUBSHELL" = 0 ] && [ "${cleanup_said_outside:-}" != "$BASHPID" ]; then
        echo "${cleanup_name:-${0##*/}}: interrupted by SIG$1" >&2
    fi
    cleanup_killed "$1"
}

cleanup_killed() {
    local number=130
    [ "$1" = INT ] || number=143
    trap '' INT TERM
    if [ "$BASHPID" = 1 ]; then
        kill -TERM -1 2>/dev/null || true
        wait_until 10 "the end of the namespace's other processes after SIG$1" _cleanup_alone ||
            true
    fi
    cleanup_run
    trap - EXIT "$1"
    kill -s "$1" "$BASHPID"
    exit "$number"
}

# _cleanup_alone: whether this shell, the first of its PID namespace, is the namespace's only
# process; says which others are left.
_cleanup_alone() {
    local proc others=() stat name state fields
    for proc in /proc/[0-9]*; do
        [ "$proc" != /proc/1 ] || continue
        # "PID (NAME) STATE PPID ...": a zombie (Z) is one that its parent has not yet waited
        # for. One of this shell's own has ended, and is left for the shell to take its status
        # when it exits: within a trap the shell takes none, and the wait forks no command that
        # it would take them with.
        read -r stat 2>/dev/null <"$proc/stat" || continue
        name=${stat#*(}
        read -r -a fields <<<"${stat##*) }"
        state=${fields[0]}
        [ "$state" != Z ] || [ "${fields[1]}" != 1 ] || continue
        others+=("${proc#/proc/} ${name%) *} $state")
    done
    [ ${#others[@]} -gt 0 ] || return 0
    printf 'left: %s\n' "${others[@]}"
    return 1
}
