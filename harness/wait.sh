# shellcheck shell=bash
# The one wait of the harness and the commands: a condition polled until it holds, within a
# limit, at one pace. Every wait of the sessions, the end-to-end library and the commands is
# this one; nothing else sleeps in a loop.
#   wait_until LIMIT WHAT CONDITION [ARGS...]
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
