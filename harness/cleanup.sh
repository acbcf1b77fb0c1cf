# shellcheck shell=bash
# Cleanups that compose: a list of commands that one EXIT trap runs, newest first, so that a
# library and its caller each add their own instead of setting the trap over one another.
# Sourced by harness/wine_session.sh, and by any script that wants it.
#   cleanup_add COMMAND [ARGS...]  adds the command to this shell's list, unless the same
#                                  command is on it already; the first call sets the EXIT trap,
#                                  and an EXIT trap that the script set before goes on the list
#                                  first, so that it still runs, last
#   cleanup_run                    runs the list, newest first, each command whatever the ones
#                                  before it ended with, and empties it; the EXIT trap calls it
# The list is this shell's own (cleanup_list, with the shell it belongs to in cleanup_shell): a
# subshell that adds to it starts a list of its own and never runs its parent's, nor the trap
# that trap -p still shows there, which is its parent's and does not run in it. A caller that
# sets an EXIT trap of its own afterwards replaces this one; it then runs cleanup_run itself.

if [ "${cleanup_shell:-}" != "${BASHPID:-$$}" ]; then
    cleanup_list=()
    cleanup_shell=
fi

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
