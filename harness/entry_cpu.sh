#!/usr/bin/env bash
# One ctest entry, and the CPU time its processes took: runs the entry's command, then closes its
# output with
#   entry_cpu: S.S s of CPU
# the user and system time of every process the command waited for, and of those they waited
# for in turn: every process of a session of its own, whose namespace's first process reaps
# them all, its detached wineserver and services included. Not counted: a process that outlives
# its parent, and the test run's shared session, whose wineserver, desktop and display serve the
# entries that take turns in it (harness/shared_session.sh says what those took). Ends with the
# command's status, so that a verdict is the command's alone. ctest starts every entry through
# it but the host's GoogleTest cases (add_measured_test, cmake/measured_tests.cmake); the test
# run's table of its costliest entries reads the line (harness/test_run.sh).
#   harness/entry_cpu.sh COMMAND...
"$@"
status=$?
# The user and system time of this shell's waited-for children, in clock ticks of 10 ms.
read -r -a stat <"/proc/$$/stat"
ticks=$((stat[15] + stat[16]))
printf 'entry_cpu: %d.%d s of CPU\n' $((ticks / 100)) $((ticks % 100 / 10))
exit $status
