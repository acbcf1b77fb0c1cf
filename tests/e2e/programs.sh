# shellcheck shell=bash
# shellcheck disable=SC2154 # e2e_wait_limit and e2e_shots, settings of e2e_lib.sh
# Part of the end-to-end library (sourced by e2e_lib.sh): Windows programs started under Wine and
# the launcher (tests/e2e/launcher.cpp), their windows, and their exit codes. Ends only processes
# it started. Why exit codes come from the launcher, and why a start is tried twice:
# docs/testing.md, "Starting a program".
#   launch EXE TITLE PID_VAR WINDOW_VAR
#                      one more instance, and its new window titled TITLE
#   start_program EXE TITLE PID_VAR WINDOW_VAR [CONDITION ARGS...]
#                      launch, and wait for its first frame; a failure when it shows no window
#   window_of TITLE PID WINDOW_VAR
#                      waits for a window of that title while the process PID runs
#   process_ended PID  condition: the process has ended
#   waits_for_input PID
#                      condition: the program that launch started as PID waits for input, its
#                      first frame drawn (the launcher's "launcher: idle")
#   wait_exit PID STATUS_VAR
#                      the exit code of a process that launch started, once it ended
#   exit_code_of PID   the exit code its launcher printed, or how it ended without one
#   launch_output PID  the file that holds what a launched process, its program and Wine wrote
#   windows_path FILE  the file's Windows path, on drive Z:
# Its settings, which a caller may set: wine, the Wine loader of the session's architecture
# (WINE_SESSION_LOADER, else wine), which window_probe.sh starts its probe with too; e2e_launcher,
# the launcher (E2E_LAUNCHER, built in the Windows trees); and launch_idle, yes for a caller that
# waits for its programs' input (waits_for_input): launch then asks the launcher to say so, which
# costs the launcher a load of user32 at every start. Its own, which only its functions touch:
# _programs_launch_logs, each launched process's output by its pid, in e2e_shots (set by launch;
# read by exit_code_of, wait_exit and launch_output), and _programs_claimed_owners, the Unix
# processes whose windows launch has handed out (set by launch; read by launch and window_of).
# launch reads e2e_wait_limit, wine, e2e_launcher, launch_idle and e2e_shots, start_program too, and
# both count a failure (checks.sh) when no window came or no launcher was given; window_of and
# wait_exit read e2e_wait_limit, waits_for_input launch_idle; the others read no global but those of
# their own.

wine=${WINE_SESSION_LOADER:-wine}
e2e_launcher=${E2E_LAUNCHER:-}
launch_idle=no
declare -gA _programs_launch_logs=()
# A window is told by its process, since Wine may unmap a program's window for a moment while it
# sets up its context.
declare -gA _programs_claimed_owners=()

# launch EXE TITLE PID_VAR WINDOW_VAR: starts one more instance of a program under the launcher
# and waits up to e2e_wait_limit for a window of that title that was not shown before and whose
# process no earlier launch handed out; sets PID_VAR to the launcher's pid and WINDOW_VAR to the
# window (empty, and it fails, when none came). An instance that ends first is not waited for:
# the output says how it ended and what the launcher and Wine wrote, Wine's errors among it. One
# still running without a window is ended and started once more.
launch() {
    local launch_before launch_pid='' launch_window='' launch_attempt launch_said launch_owner
    local launch_options=()
    [ "$launch_idle" != yes ] || launch_options=(--idle)
    if [ -z "$e2e_launcher" ]; then
        count_failure "launch: no launcher to start \"$1\" with (E2E_LAUNCHER is not set)"
        printf -v "$3" '%s' ''
        printf -v "$4" '%s' ''
        return 1
    fi
    launch_before=$(shown_windows "$2")
    for launch_attempt in 1 2; do
        if ! scratch launch_said file "$e2e_shots/launch-XXXXXX"; then
            launch_pid='' launch_window=''
            break
        fi
        WINEDEBUG=${WINEDEBUG:+$WINEDEBUG,}err+all "$wine" "$e2e_launcher" \
            "${launch_options[@]}" "$(windows_path "$1")" \
            </dev/null >"$launch_said" 2>&1 &
        launch_pid=$!
        _programs_launch_logs[$launch_pid]=$launch_said
        wait_until "$e2e_wait_limit" "a new window titled \"$2\" (attempt $launch_attempt)" \
            _programs_window_or_end launch_window "$2" "$launch_before" "$launch_pid" ||
            launch_window=''
        [ -z "$launch_window" ] || break
        if ! kill -0 "$launch_pid" 2>/dev/null; then
            echo "note: $(basename "$1") ended with $(exit_code_of "$launch_pid") before a window" \
                "titled \"$2\" was shown"
            sed 's/^/    wine: /' "$launch_said" | tail -n 20
            break
        fi
        echo "note: no new window titled \"$2\" within $e2e_wait_limit s (attempt $launch_attempt)"
        _programs_end_instance "$1" "$launch_pid"
    done
    printf -v "$3" '%s' "$launch_pid"
    printf -v "$4" '%s' "$launch_window"
    [ -n "$launch_window" ] || return 1
    launch_owner=$(window_pid "$launch_window")
    [ -z "$launch_owner" ] || _programs_claimed_owners[$launch_owner]=claimed
}

# _programs_end_instance EXE PID: ends the newest instance of EXE, the one that the launcher PID
# has just started, and waits up to e2e_wait_limit for the launcher to end with it; a launcher
# still running then is killed, and said so.
_programs_end_instance() {
    pkill -n -f -- "$(basename "$1")"
    if ! wait_until "$e2e_wait_limit" "the end of the launcher of $(basename "$1")" \
        process_ended "$2"; then
        echo "note: the launcher of $(basename "$1") did not end with it, and is killed"
        kill -KILL "$2" 2>/dev/null
    fi
    wait "$2" 2>/dev/null
}

# _programs_window_or_end WINDOW_VAR TITLE BEFORE PID: holds when a new window of that title is
# shown, setting WINDOW_VAR to it (see _programs_unclaimed_window), or when the process PID has
# ended.
_programs_window_or_end() {
    local found
    found=$(_programs_unclaimed_window "$2" "$3")
    printf -v "$1" '%s' "$found"
    [ -z "$found" ] || return 0
    kill -0 "$4" 2>/dev/null || return 0
    echo "no new window titled \"$2\" yet; its process $4 runs"
    return 1
}

# _programs_unclaimed_window TITLE BEFORE: prints a shown window of that title that is neither in
# BEFORE nor owned by a process whose window launch has handed out already.
_programs_unclaimed_window() {
    local window owner
    for window in $(windows_not_in "$2" "$1"); do
        owner=$(window_pid "$window")
        [ -n "$owner" ] || continue
        [ -n "${_programs_claimed_owners[$owner]:-}" ] || { echo "$window"; return 0; }
    done
}

# start_program EXE TITLE PID_VAR WINDOW_VAR [CONDITION ARGS...]: launch, for the program a test
# drives, then waits until its first frame has reached the screen: until CONDITION WINDOW
# ARGS... holds (by default, has_picture). A program that shows no window is a failure, counted.
start_program() {
    local start_exe=$1 start_title=$2 start_pid start_window
    shift 2
    [ $# -gt 2 ] || set -- "$1" "$2" has_picture
    refuse_condition start_program "$3" || return 1
    launch "$start_exe" "$start_title" start_pid start_window
    printf -v "$1" '%s' "$start_pid"
    printf -v "$2" '%s' "$start_window"
    if [ -z "$start_window" ]; then
        count_failure "no window titled \"$start_title\""
        return 1
    fi
    wait_for "a first frame in the \"$start_title\" window (${*:3})" "$3" "$start_window" "${@:4}"
}

# wait_exit PID STATUS_VAR: waits up to e2e_wait_limit for a process that launch started to end
# and sets STATUS_VAR to the program's exit code (exit_code_of), or to "timeout" when it did not
# end, which it is then made to. Not in a subshell: only this shell can wait for its children.
wait_exit() {
    if ! wait_until "$e2e_wait_limit" "the end of process $1" process_ended "$1"; then
        kill "$1" 2>/dev/null
        printf -v "$2" '%s' timeout
        return
    fi
    printf -v "$2" '%s' "$(exit_code_of "$1")"
}

process_ended() { # process_ended PID: whether the process has ended
    ! kill -0 "$1" 2>/dev/null || { echo "process $1 runs"; return 1; }
}

# waits_for_input PID: whether the program that launch started as PID has waited for input
# with nothing left in its queue, as its launcher said: it has handled its first WM_PAINT, and
# so drawn its first frame, whatever it draws. A program that ended first never will, nor one
# that launch started without launch_idle=yes, which is said.
waits_for_input() {
    local line
    if [ "$launch_idle" != yes ]; then
        echo "launch did not ask the launcher to say when its program waits for input" \
            "(launch_idle=yes)"
        return 1
    fi
    last_line line "${_programs_launch_logs[$1]:-/dev/null}" '^launcher: idle'
    [ -z "$line" ] || return 0
    if kill -0 "$1" 2>/dev/null; then
        echo "the program of process $1 has not waited for input yet"
    else
        echo "the program of process $1 ended before it waited for input: $(exit_code_of "$1")"
    fi
    return 1
}

# window_of TITLE PID WINDOW_VAR: waits up to e2e_wait_limit until a window of that title is
# shown whose process no launch has handed out, or the process PID (which shows it, or starts
# what does) has ended; sets WINDOW_VAR to the window, empty when none came, and fails then.
window_of() {
    local window_of_found=''
    wait_until "$e2e_wait_limit" "a window titled \"$1\"" \
        _programs_window_or_end window_of_found "$1" "" "$2" || window_of_found=''
    printf -v "$3" '%s' "$window_of_found"
    [ -n "$window_of_found" ]
}

# launch_output PID: prints the path of the file that holds what the launcher that launch started
# as PID, its program and Wine wrote; fails, printing nothing, for a pid that launch did not give.
launch_output() {
    [ -n "${1:-}" ] && [ -n "${_programs_launch_logs[$1]:-}" ] || return 1
    echo "${_programs_launch_logs[$1]}"
}

# exit_code_of PID: the exit code that the launcher of that process printed (launcher_exit,
# harness/closing_lines.sh), or, when it printed none, "no exit code" and how its process ended.
exit_code_of() {
    local code status
    [ -n "$1" ] || { echo "no exit code (no process was started)"; return; }
    code=$(launcher_exit "${_programs_launch_logs[$1]:-/dev/null}")
    if [ -n "$code" ]; then
        echo "$code"
        return
    fi
    wait "$1" 2>/dev/null
    status=$?
    echo "no exit code (the launcher's process ended with $status)"
}

# windows_path FILE: the file's Windows path, on drive Z:, which is the host's root.
windows_path() {
    local path
    path=$(realpath -m -- "$1")
    echo "Z:${path//\//\\}"
}
