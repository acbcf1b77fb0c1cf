# shellcheck shell=bash
# The waits of the harness and the commands: a condition polled until it holds, within a limit,
# at one pace; and one call that blocks until what it waits for happens, within a limit. Every
# wait of the sessions and the commands' shell is one of these two (the C++ tests and drive have
# tests/driver/wait.h, at the same pace); nothing else sleeps in a loop or blocks without a
# limit. Both say what did not happen in one form.
#   wait_until LIMIT WHAT CONDITION [ARGS...]
#   wait_within LIMIT WHAT PROGRAM [ARGS...]
#   condition_output VARIABLE KEY
#       sets VARIABLE to the path of a scratch file for a condition's output (wait_until's), one
#       per KEY and shell, made once: a condition's output goes there without a temporary file
#       of its own each time
#   scratch VARIABLE file|fifo|dir TEMPLATE
#       makes a new empty file, fifo or folder named TEMPLATE with its XXXXXX replaced by this
#       shell's pid and a random number, and sets VARIABLE to its path: what mktemp makes, a
#       suffix after the XXXXXX too, without a process; fails, saying so, when it cannot
#
# wait_until:
# Runs CONDITION ARGS... in this shell (so that what it sets stays set) until it ends with 0, for
# up to LIMIT whole seconds; the condition's output is kept, not shown. The pause after the Nth
# poll, from 0, is a tenth of a second, a tenth more after each poll, up to half a second: a
# state that comes at once is seen at once, and a long wait costs a poll every half second.
# When the condition never holds, prints on standard error "timeout: WHAT did not happen within
# LIMIT s" and what the condition said the last time, indented, and fails with 1. It reads
# TMPDIR, where the condition's output is kept, and sets no global but its own (_wait_...);
# what the condition sets stays set.
#
# A poll forks nothing of the wait's own: a process start costs milliseconds of CPU, more where
# the machine emulates one, and the tests poll tens of thousands of times. The pause is a read
# with a timeout on a pipe that nothing writes to (_wait_pause_fd), made once and shared with
# subshells, which only read it; the condition's output goes to condition_output's file, one for
# each wait inside a condition (_wait_depth), so that a nested wait never writes into another's.
# The scratch files and the pause's pipe are made and removed with the shell's own rm, mkdir
# and mkfifo, as every shell of the harness has them.
# shellcheck source=harness/builtins.sh
source "${BASH_SOURCE[0]%/*}/builtins.sh"
_wait_pause_fd=${_wait_pause_fd:-}
_wait_depth=${_wait_depth:-0}

wait_until() {
    local limit=$1 what=$2 deadline polls=0 said line
    shift 2
    if ! [[ $limit =~ ^[0-9]+$ ]] || [ $# -eq 0 ]; then
        echo "wait_until: usage: wait_until LIMIT WHAT CONDITION [ARGS...] (got \"$limit\")" >&2
        return 2
    fi
    condition_output said "wait_until.$_wait_depth" || return 1
    deadline=$((SECONDS + limit))
    _wait_depth=$((_wait_depth + 1))
    until "$@" >"$said" 2>&1; do
        if [ $SECONDS -ge $deadline ]; then
            _wait_depth=$((_wait_depth - 1))
            {
                echo "timeout: $what did not happen within $limit s"
                while IFS= read -r line || [ -n "$line" ]; do
                    echo "    $line"
                done <"$said"
            } >&2
            return 1
        fi
        _wait_pause "0.$((polls < 4 ? polls + 1 : 5))"
        polls=$((polls + 1))
    done
    _wait_depth=$((_wait_depth - 1))
}

# condition_output VARIABLE KEY: the file is made once for each KEY in each shell (BASHPID),
# its name removed at once and the file kept open on a descriptor of its own, named by its
# /dev/fd path, which opens the same file again (and truncates it for >): it vanishes with the
# shell, and a subshell, which makes its own, never writes into its parent's.
declare -gA _wait_outputs
condition_output() {
    local key=$BASHPID.$2 file fd
    if [ -z "${_wait_outputs[$key]:-}" ]; then
        scratch file file "${TMPDIR:-/tmp}/condition.XXXXXX" || return 1
        exec {fd}<>"$file" || return 1
        rm -f "$file"
        _wait_outputs[$key]=$fd
    fi
    printf -v "$1" '/dev/fd/%s' "${_wait_outputs[$key]}"
}

# _wait_pause SECONDS: a pause without a process of its own.
_wait_pause() {
    if [ -z "$_wait_pause_fd" ] || ! [ -e "/dev/fd/$_wait_pause_fd" ]; then
        local fifo
        scratch fifo fifo "${TMPDIR:-/tmp}/wait-pause.XXXXXX" 2>/dev/null &&
            exec {_wait_pause_fd}<>"$fifo" && rm -f "$fifo" || { sleep "$1"; return; }
    fi
    read -r -t "$1" -u "$_wait_pause_fd" || true
}

# scratch VARIABLE file|fifo|dir TEMPLATE: the fifo and the folder (for its owner alone) are made by
# the shell's own mkfifo and mkdir (harness/builtins.sh), the file by a redirection with noclobber
# set, which makes a file only where there is none. A name that is taken is tried again under
# another; after eight, it fails, naming the template. The scratch files of the waits and of the
# sessions come from here, without a process each.
scratch() {
    # Locals named after this file, so that none hides the caller's VARIABLE.
    local - _wait_path _wait_try
    set -o noclobber
    for _wait_try in 1 2 3 4 5 6 7 8; do
        _wait_path=${3/XXXXXX/$BASHPID-$SRANDOM}
        if [ "$2" = fifo ]; then
            mkfifo "$_wait_path" 2>/dev/null && break
        elif [ "$2" = dir ]; then
            mkdir -m 0700 "$_wait_path" 2>/dev/null && break
        elif { : >"$_wait_path"; } 2>/dev/null; then
            break
        fi
        _wait_path=''
    done
    if [ -z "$_wait_path" ]; then
        echo "wait: no new $2 could be made as $3 ($_wait_try tries)" >&2
        return 1
    fi
    printf -v "$1" '%s' "$_wait_path"
}

# wait_within LIMIT WHAT PROGRAM [ARGS...]: runs the program, one call that blocks until what it
# waits for has happened (wineserver -w), for up to LIMIT whole
# seconds, 1 or more: timeout(1) would take 0 for no limit at all. Its output is its own. A call
# still running then is sent TERM, and KILL 2 s later; it prints on standard error "timeout: WHAT
# did not happen within LIMIT s" and fails with 1. A call that ends by itself ends this with its
# own status, failing or not, and nothing is added to what it said. The call stays in the
# caller's process group, so that a Ctrl-C reaches it too: only the program itself is ended at
# the limit, not any children it has, so PROGRAM is one program, never a function of the shell.
wait_within() {
    local limit=$1 what=$2 started=$SECONDS status=0
    shift 2
    if ! [[ $limit =~ ^[0-9]+$ ]] || [ $((10#$limit)) -eq 0 ] || [ $# -eq 0 ] ||
        declare -F "$1" >/dev/null; then
        echo "wait_within: usage: wait_within LIMIT WHAT PROGRAM [ARGS...], LIMIT 1 or more," \
            "PROGRAM no function (got \"$limit\"${1:+ and \"$1\"})" >&2
        return 2
    fi
    # The shell's own report of a call killed by KILL is kept off; the call's errors are not.
    { timeout --foreground --kill-after=2 "$limit" "$@" 2>&3 3>&- || status=$?; } 3>&2 2>/dev/null
    # timeout ends with 124 when TERM ended the call, with the call's 137 when KILL had to: that
    # one is the call's own only when it came before the limit.
    if [ $status = 124 ] || { [ $status = 137 ] && [ $((SECONDS - started)) -ge "$limit" ]; }; then
        echo "timeout: $what did not happen within $limit s" >&2
        return 1
    fi
    return $status
}
