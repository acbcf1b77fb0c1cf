# shellcheck shell=bash
# The two lines that a run's output is judged by, each read by one rule wherever it is read:
# the count "P passed, F failed" that a run of the test command closes with, read by .ci/run
# (run_closing_line_passed, harness/test_run.sh) and bench/test_command.sh; and the exit code
# "launcher: exit N" that the launcher (tests/e2e/launcher.cpp) prints once its program has ended, read by harness/run_gtest.sh (and,
# in C++, by the driver's tests/driver/programs.cpp). A line written under Wine
# may end in CR LF. Sourced by those files; reads and sets no global but the variable last_line
# is given, and prints nothing but its answer. Also how those files read a log's last line, or its
# last line of a kind, without a process.
#   closing_count LOG   "P F" when LOG's last line is "P passed, F failed", or that after one
#                       word and a colon (the test command's "test: P passed, F failed");
#                       nothing when it is not, or LOG cannot be read. Only the last line: a
#                       count with anything after it, such as the shell's "Killed", is not the
#                       line its run closed with, and counts for nothing
#   launcher_exit LOG   N, from the last line "launcher: exit N" of LOG; nothing when there is
#                       none. The last such line, not the last line: Wine may write after it
#                       (the wineserver kills a process that takes long to end)
#   last_line VAR LOG [REGEX]
#                       sets VAR to LOG's last line, as tail -n 1 prints it, or to its last
#                       line that matches the extended regular expression REGEX, whose groups
#                       are then in BASH_REMATCH; to nothing when there is none, or LOG cannot
#                       be read

last_line() {
    local -n _closing_lines_line=$1
    # Locals named after this file, so that none hides the caller's VAR.
    local _closing_lines_all=() _closing_lines_at
    _closing_lines_line=''
    [ -r "$2" ] || return 0
    mapfile -t _closing_lines_all <"$2"
    _closing_lines_at=${#_closing_lines_all[@]}
    while ((_closing_lines_at-- > 0)); do
        if [ $# -lt 3 ] || [[ ${_closing_lines_all[_closing_lines_at]} =~ $3 ]]; then
            _closing_lines_line=${_closing_lines_all[_closing_lines_at]}
            return 0
        fi
    done
}

closing_count() {
    local last
    last_line last "$1"
    [ -n "$last" ] || return 0
    last=${last%$'\r'}
    [[ $last =~ ^([A-Za-z0-9_.-]+:\ )?([0-9]+)\ passed,\ ([0-9]+)\ failed$ ]] || return 0
    echo "${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
}

launcher_exit() {
    local line code=''
    [ -r "$1" ] || return 0
    # In the shell, a glob before the pattern: it reads every line of a program's output.
    while IFS= read -r line || [ -n "$line" ]; do
        [[ $line == 'launcher: exit '[0-9]* ]] || continue
        line=${line%$'\r'}
        [[ ! $line =~ ^launcher:\ exit\ ([0-9]+)$ ]] || code=${BASH_REMATCH[1]}
    done <"$1"
    [ -z "$code" ] || echo "$code"
}
