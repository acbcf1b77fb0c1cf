#!/usr/bin/env bash
# One ctest entry, the CPU it runs on and the CPU time its processes took: runs the entry's
# command, on the one CPU that ctest gave it when it has one, then closes its output with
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
# The CPU: an entry that runs a Wine session of its own asks ctest for one (RESOURCE_GROUPS
# "cpus:1"), and gets it when the run gives ctest the machine's CPUs to share out (cpu_resources
# in scripts/test.sh), as CTEST_RESOURCE_GROUP_0_CPUS="id:N,slots:1". A Wine program, its
# wineserver and its display hand each other every message and frame; on one CPU each hand-off
# is a switch, on two a wake-up of another CPU, which costs far more where the CPUs are a
# virtual machine's (docs/testing.md, "An entry's CPU"). Without one, it runs where the
# scheduler puts it; and so does an entry given several (the release test), which puts its
# sessions on them itself.
cpu=
if [ "${CTEST_RESOURCE_GROUP_COUNT:-}" = 1 ]; then
    cpu=${CTEST_RESOURCE_GROUP_0_CPUS#id:}
    cpu=${cpu%%,*}
fi
if [ -n "$cpu" ]; then
    taskset -c "$cpu" "$@"
else
    "$@"
fi
status=$?
# The user and system time of this shell's waited-for children, in clock ticks of 10 ms.
read -r -a stat <"/proc/$$/stat"
ticks=$((stat[15] + stat[16]))
printf 'entry_cpu: %d.%d s of CPU\n' $((ticks / 100)) $((ticks % 100 / 10))
exit $status
