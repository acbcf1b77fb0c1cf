#!/usr/bin/env bash
# Runs a GoogleTest program under the launcher (tests/e2e/launcher.cpp), its output shown as it
# comes, and passes only when the launcher's last line says the program ended with 0 and
# GoogleTest's own closing lines say that it ran at least one test and that every test it ran
# passed. An exit code of 0 alone also comes from a program that ran no test; closing lines
# alone also come from a program that crashed while exiting. The command's own status tells
# nothing once the launcher has printed its line: the wineserver may kill a Wine process after
# it has ended (see the launcher); before that line, as when the session did not start, it is
# said too. Each reason for a failure is said on a line of its own.
#   harness/run_gtest.sh COMMAND...
# The command's Wine processes write Wine's error messages (WINEDEBUG gets err+all, after what
# it holds, -all by default): they are kept out of the output shown as it comes and shown, the
# last 40 of them, after the reasons of a failure, so that a Wine process that ended before its
# launcher's line says why.
set -uo pipefail
# shellcheck source=harness/closing_lines.sh
source "${BASH_SOURCE[0]%/*}/closing_lines.sh"
# shellcheck source=harness/cleanup.sh
source "${BASH_SOURCE[0]%/*}/cleanup.sh"
output=$(mktemp)
cleanup_add rm -f "$output"
export WINEDEBUG=${WINEDEBUG:--all},err+all
# A line of Wine's debug output: thread (and process) number, then its class.
wine_debug_line='^([0-9a-f]+:)+(err|fixme|warn|trace):'
"$@" 2>&1 | tee "$output" | grep --line-buffered -Ev "$wine_debug_line"
status=${PIPESTATUS[0]}

# GoogleTest's closing lines and the FAILED lines, read in the shell: a line written under Wine
# ends in CR LF.
ran='' passed='' failed=0
while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    case $line in
    '[==========] '*)
        [[ ! $line =~ ^\[==========\]\ ([0-9]*)\ tests?\ from\ .*\ ran\. ]] ||
            ran=${BASH_REMATCH[1]}
        ;;
    '[  PASSED  ] '*)
        [[ ! $line =~ ^\[\ \ PASSED\ \ \]\ ([0-9]*)\ tests?\.$ ]] || passed=${BASH_REMATCH[1]}
        ;;
    '[  FAILED  ] '*) failed=$((failed + 1)) ;;
    esac
done <"$output"
code=$(launcher_exit "$output")

reasons=()
if [ -z "$code" ]; then
    reasons+=("the launcher gave no exit code (the command ended with status $status)")
elif [ "$code" != 0 ]; then
    reasons+=("the program ended with status $code")
fi
if [ -z "$ran" ]; then
    reasons+=("GoogleTest's closing lines are missing: the program did not run to its end")
elif [ "$ran" = 0 ]; then
    reasons+=("the program ran no test")
elif [ "${passed:-0}" != "$ran" ]; then
    reasons+=("${passed:-0} of the $ran tests that ran passed")
fi
[ "$failed" = 0 ] || reasons+=("GoogleTest reports failed tests ($failed FAILED lines)")

if [ ${#reasons[@]} -gt 0 ]; then
    printf 'run_gtest: FAILED: %s\n' "${reasons[@]}"
    errors=$(grep -cE "$wine_debug_line" "$output")
    if [ "$errors" -gt 0 ]; then
        echo "run_gtest: Wine's error messages ($errors, the last 40):"
        grep -E "$wine_debug_line" "$output" | tail -n 40 | sed 's/\r$//; s/^/    wine: /'
    elif [ -z "$code" ]; then
        echo "run_gtest: Wine wrote no error message"
    fi
    exit 1
fi
echo "run_gtest: passed: $ran tests ran and passed, and the program ended with 0"
