# shellcheck shell=bash
# Waits for a process group that a bats case started in the background, for the cases that
# interrupt a command and must see it and all it started end (`load process_groups` from
# tests/harness, `load ../harness/process_groups` from another folder, after harness/wait.sh is
# sourced):
#   wait_group PID WHAT  waits, 120 s at most, for the group that PID leads to end; kills it and
#                        fails, saying so, when it does not. Sets called to PID's status.
#   group_ended PID      whether the process PID has ended (or is a zombie that only its
#                        parent's wait keeps), the condition wait_group polls
#   caller_saw SIGNAL CODE
#                        after `run cat` of the caller's output: what a calling shell that
#                        goes on with "after: STATUS" saw of the command it ran, interrupted by
#                        SIGNAL: stopped too on INT (called 130, no "after" line), and on TERM,
#                        which it waits out, the status CODE

group_ended() {
    local stat
    read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ] && return 0
    echo "process $1 runs"
    return 1
}

# shellcheck disable=SC2034 # called: for the case that waits
wait_group() {
    called=0
    if ! wait_until 120 "$2" group_ended "$1"; then
        kill -KILL -- "-$1" 2>/dev/null || true
        wait "$1" || true
        return 1
    fi
    wait "$1" || called=$?
}

caller_saw() {
    if [ "$1" = INT ]; then
        assert_equal "$called" 130
        refute_line --partial after
    else
        assert_line "after: $2"
    fi
}
