#!/usr/bin/env bash
# Runs every test: installs what is missing, configures the trees for the host and for 32- and
# 64-bit Windows, and runs one ctest over all three, whose entries build the trees side by side,
# boot the prefixes, run the static checks, start and stop each architecture's shared Wine
# session, and run the host's tests, the Windows-side and end-to-end tests of both Windows
# builds and the release test (cmake/test_fixtures.cmake): one entry for every two CPUs where
# i386 code is emulated, and half as many again as CPUs where it is not. ctest's JUnit report
# goes to build/test-logs/junit.xml. After ctest's own closing lines, a table of the costliest
# entries, the run's wall and machine CPU times, and "test: N passed, M failed" counted from the
# JUnit report end the run; its exit status is ctest's.
#   scripts/test.sh [-h|--help]  on this machine as it is
#   scripts/test.sh --emulated   32-bit Windows code under qemu-user even where the kernel runs
#                                i386 code itself, as on machines whose kernel cannot: the run
#                                gets a user namespace with a binfmt_misc of its own (Linux 6.7
#                                or later) where the set-up's registration of qemu-i386 is made
# Everything after the set-up runs in PID and mount namespaces of the run's own: when the run
# ends, however it ends, the kernel ends every process it started, Wine's detached servers
# included, and the prefixes of its sessions, which live in a tmpfs of that mount namespace,
# go with it. On SIGINT or SIGTERM to its process group (Ctrl-C), it says that it was
# interrupted, asks every process of the run to end, builds and sessions included, so that a
# half-built object is removed by make rather than left for the next run, and ends as killed by
# that signal (harness/cleanup.sh); the namespaces' end takes whatever is left.
set -euo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac
logs=$PWD/build/test-logs

# shellcheck source=harness/command_line.sh
source harness/command_line.sh
usage="usage: scripts/test.sh [--emulated]"
help="$usage
Installs what is missing, builds everything and runs every test, all through one ctest;
ends with \"test: N passed, M failed\", and its exit status is ctest's.
  --emulated   32-bit Windows code under qemu-user even where the kernel runs i386 code"
emulated=no
for word in "$@"; do
    case $word in
    -h | --help) command_help "$help" ;;
    --emulated) emulated=yes ;;
    *) command_unknown "$usage" test "$word" ;;
    esac
done

# shellcheck source=harness/test_run.sh
source harness/test_run.sh
# shellcheck source=harness/cleanup.sh
source harness/cleanup.sh
cleanup_signals test
# shellcheck source=harness/namespaces.sh
source harness/namespaces.sh

in_namespaces=()
if ! namespaces_inside "$PWD/scripts/test.sh"; then
    rm -rf "$logs"
    mkdir -p "$logs"
    export TEST_T0=$EPOCHREALTIME TEST_BUSY0
    TEST_BUSY0=$(busy_ticks /proc/stat)
    # Set-up first, outside the namespaces, since it may install through sudo; its progress is
    # shown as it comes: on a new machine it downloads for minutes.
    setup_options=()
    [ $emulated = no ] || setup_options=(--emulator)
    scripts/setup.sh "${setup_options[@]}"
    # Whether 32-bit code runs under qemu-user is decided here, and carried into the run's
    # namespaces (harness/namespaces.sh), whose /proc has no binfmt_misc.
    # ctest's jobs: one for every two CPUs where i386 code is emulated, since an entry is then
    # bound by the CPU, and the virtual CPUs measured do not add up. Else half as many again as
    # CPUs, since most entries spend most of their time waiting for their programs, and one job
    # per CPU left a third of the CPUs idle. Three more for the host tree's entries, which take
    # three turns of their own (harness/cpu_resources.sh).
    cpus=$(nproc)
    jobs=$cpus
    if [ $emulated = yes ] || i386_emulated; then
        jobs=$(((jobs + 1) / 2))
    fi
    if [ $emulated = yes ]; then
        kind="i386 code under qemu-user (--emulated)"
        in_namespaces=(--emulated)
    elif i386_emulated; then
        kind="i386 code under qemu-user (the kernel cannot run it)"
    else
        kind="i386 code run by the kernel itself"
        jobs=$((jobs * 3 / 2))
    fi
    TEST_KIND="$kind on $cpus CPUs"
    export TEST_KIND TEST_JOBS=$((jobs + 3))
fi
run_again_in_namespaces "${in_namespaces[@]}" "$PWD/scripts/test.sh" "$@"
echo "test: on $TEST_KIND; ctest runs $TEST_JOBS entries at once"

# configure PRESET: the tree configured, so that ctest reads its entries as they are now: its
# manifest, build.ninja, which ninja makes anew when a CMakeLists changed since
# (harness/build_tree.sh). Its output goes to its log, shown when it fails.
configure() {
    local log=$logs/configure-$1.log
    harness/build_tree.sh "$1" 1 --target build.ninja >"$log" 2>&1 || {
        echo "test: the $1 tree did not configure; its output, $log:"
        sed 's/^/    /' "$log"
        return 1
    }
}

configuring=() configured=yes
for preset in host win32 win64; do
    configure "$preset" &
    configuring+=($!)
done
for pid in "${configuring[@]}"; do
    wait "$pid" || configured=no
done
if [ $configured = no ]; then
    echo "test: 0 passed, 1 failed"
    exit 1
fi

# Wine's 64-bit loader and whether setarch -R works, asked once for every session of the run
# (harness/wine64_loader.sh), not once by each.
if loader=$(harness/wine64_loader.sh --which 2>/dev/null); then
    read -r WINE64_LOADER WINE64_LOADER_SETARCH <<<"$loader"
    export WINE64_LOADER WINE64_LOADER_SETARCH
fi

# One ctest over the three trees, from a folder of its own.
tests=$PWD/build/tests
mkdir -p "$tests"
{
    echo "# The three trees' entries, for one ctest run (scripts/test.sh)."
    echo "subdirs(\"$PWD/build/host\" \"$PWD/build/win32\" \"$PWD/build/win64\")"
} >"$tests/CTestTestfile.cmake"
status=0
# The CPUs it shares out are the file that each tree's configure wrote and names.
ctest --test-dir "$tests" -j "$TEST_JOBS" --timeout 600 --no-tests=error --output-on-failure \
    --output-junit "$logs/junit.xml" || status=$?

entry_table "$tests/Testing/Temporary/LastTest.log"
now=$(((${EPOCHREALTIME//[.,]/} - ${TEST_T0//[.,]/} + 50000) / 100000))
echo "test: the run took $((now / 10)).$((now % 10)) s of wall time and" \
    "$((($(busy_ticks /proc/stat) - TEST_BUSY0 + 50) / 100)) s of the machine's CPU time," \
    "on $TEST_KIND"
junit_count "$logs/junit.xml"
exit "$status"
