# shellcheck shell=bash
# The waits of the harness and the commands: a condition polled until it holds, within a limit,
# at one pace; and one call that blocks until what it waits for happens, within a limit. Every
# wait of the sessions, the end-to-end library and the commands is one of these two; nothing
# else sleeps in a loop or blocks without a limit. Both say what did not happen in one form.
#   wait_until LIMIT WHAT CONDITION [ARGS...]
#   wait_within LIMIT WHAT PROGRAM [ARGS...]
#
# wait_until:
# Runs CONDITION ARGS... in this shell (so that what it sets stays set) until it ends with 0, for
# up to LIMIT whole seconds; the condition's output is kept, not shown. The pause after the Nth
# poll, from 0, is a tenth of a second, a tenth more after each poll, up to half a second: a
# state that comes at once is seen at once, and a long wait costs a poll every half second.
# When the condition never holds, prints on standard error "timeout: WHAT did not happen within
# LIMIT s" and what the condition said the last time, indented, and fails with 1. It reads
# TMPDIR, where the condition's output is kept, and sets no global; what the condition sets
# stays set.

wait_until() {
    local limit=$1 what=$2 said deadline polls=0
    shift 2
    if ! [[ $limit =~ ^[0-9]+$ ]] || [ $# -eq 0 ]; then
        echo "wait_until: usage: wait_until LIMIT WHAT CONDITION [ARGS...] (got \"$limit\")" >&2
        return 2
    fi
    said=$(mktemp "${TMPDIR:-/tmp}/wait.XXXXXX")
    deadline=$((SECONDS + limit))
    until "$@" >"$said" 2>&1; do
        if [ $SECONDS -ge $deadline ]; then
            {
                echo "timeout: $what did not happen within $limit s"
                sed 's/^/    /' "$said"
            } >&2
            rm -f "$said"
            return 1
        fi
        sleep "0.$((polls < 4 ? polls + 1 : 5))"
        polls=$((polls + 1))
    done
    rm -f "$said"
}

# wait_within LIMIT WHAT PROGRAM [ARGS...]: runs the program, one call that blocks until what it
# waits for has happened (xdotool's --sync, import, wineserver -w), for up to LIMIT whole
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
