#!/usr/bin/env bash
# Runs every test: installs what is missing, runs the static checks, builds for the host and for
# 32- and 64-bit Windows, runs the host unit tests, then the Windows-side and end-to-end tests of
# both Windows builds and the release test under Wine, all from one pool of ctest jobs, one for
# every two CPUs where i386 code is emulated and half as many again as CPUs where it is not.
# What does not depend on something else runs beside it: the three builds, the prefixes' first
# boot and the static checks, these at a lower priority. Each stage's output goes to
# build/test-logs and is shown when the stage ends; a table of the stages, their wall and CPU
# times, the costliest entries, and the verdict, "test: N passed, M failed", counted from the
# logs (harness/test_run.sh), end the run. It fails when that count fails and, apart from it,
# when any stage's own status, which this command keeps, is not 0: neither alone decides
# (docs/testing.md, "The verdict").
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
Installs what is missing, builds everything and runs every test; ends with
\"test: N passed, M failed\", and its exit status is the verdict.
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
# The CPUs, for the pool's and the builds' jobs.
cpus=$(nproc)
if ! namespaces_inside "$PWD/scripts/test.sh"; then
    rm -rf "$logs"
    mkdir -p "$logs"
    export TEST_T0=$EPOCHREALTIME TEST_BUSY0
    TEST_BUSY0=$(busy_ticks /proc/stat)
    # Set-up first, outside the namespaces, since it may install through sudo; its progress is
    # shown as it comes: on a new machine it downloads for minutes.
    exec 3>&1
    setup_options=()
    [ $emulated = no ] || setup_options=(--emulator)
    stage setup show_as_it_comes scripts/setup.sh "${setup_options[@]}"
    # Whether 32-bit code runs under qemu-user is decided here, and carried into the run's
    # namespaces (harness/namespaces.sh), whose /proc has no binfmt_misc.
    # The Windows pool's jobs: one for every two CPUs where i386 code is emulated, since an
    # entry is then bound by the CPU, and the virtual CPUs measured do not add up: an emulated
    # end-to-end entry that took 37 s of CPU alone took 96 s, and 109 s of wall time, among
    # eight at once (docs/testing.md, Figures). Else half as many again as CPUs, since most
    # entries spend most of their time waiting for their programs, and one job per CPU left a
    # third of the CPUs idle.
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
    export TEST_KIND TEST_JOBS=$jobs
fi
run_again_in_namespaces "${in_namespaces[@]}" "$PWD/scripts/test.sh" "$@"
echo "test: on $TEST_KIND; the Windows pool runs $TEST_JOBS entries at once"

# Each stage's own status, as this command sees it: the processes of the stages that run in the
# background, by name, and the names of the stages that failed.
declare -A stage_processes=()
failed_stages=()

# The CPUs this run may use, by number: one for each architecture's prefixes' first boot and
# then its shared session, whose entries take turns on it (the last two, or the one there is),
# and all of them for the pool's entries that ask for one of their own (cpu_resources). From the
# scheduler's affinity list ("pid N's current affinity list: 0-3,8"), which holds only CPUs that
# are online, where /proc's Cpus_allowed_list may also name those a machine could add later.
run_cpus=()
affinity=$(taskset -cp "$BASHPID")
IFS=, read -r -a ranges <<<"${affinity##*: }"
for range in "${ranges[@]}"; do
    for ((id = ${range%-*}; id <= ${range#*-}; id++)); do
        run_cpus+=("$id")
    done
done
declare -A arch_cpu=([win32]=${run_cpus[-1]} [win64]=${run_cpus[-1]})
[ ${#run_cpus[@]} = 1 ] || arch_cpu[win64]=${run_cpus[-2]}

# The prefixes' first boot waits for nothing but takes a while: it runs beside the checks and
# the builds, and every Wine session after it mounts one of those prefixes.
for arch in win64 win32; do
    stage "prefix-$arch" taskset -c "${arch_cpu[$arch]}" env WINE_SESSION_ARCH="$arch" \
        bash -c 'source harness/wine_session.sh && wine_session_prepare' &
    stage_processes[prefix-$arch]=$!
done

# The Windows tests wait for the Windows builds and the prefixes alone: what nothing waits for,
# the static checks and the host's build and tests, runs beside them at a lower priority, on the
# CPUs that the Windows stages leave idle.
stage static-checks nice -n 10 scripts/check.sh &
stage_processes[static-checks]=$!

# build PRESET JOBS [OPTION...]: configures and builds one preset's tree, JOBS at a time, with
# cmake --build's OPTIONs (--target); afresh when it has no build.ninja (a configuration that was interrupted, or a tree that another generator made).
# The three trees build side by side: the two Windows trees, which the Windows pool waits for,
# half the CPUs each, and the host's a third at a lower priority. Three builds of a job per CPU
# kept every CPU waiting on two others, and a machine's CPU time grows with the CPUs it keeps
# busy at once (docs/testing.md, Figures).
build() {
    local fresh=()
    [ -f "build/$1/build.ninja" ] || fresh=(--fresh)
    cmake --preset "$1" "${fresh[@]}" && cmake --build --preset "$1" -j "$2" "${@:3}"
}

# shellcheck source=harness/shared_session.sh
source harness/shared_session.sh

# cpu_resources FILE: the run's CPUs as ctest's resources, in ctest's JSON, for the entries that
# ask for one of their own (harness/entry_cpu.cpp): each with as many slots as the pool has jobs
# for every CPU, so that ctest gives the entries the CPUs with the most slots free, one each
# while there are as many CPUs as entries.
cpu_resources() {
    local id slots=$(((TEST_JOBS + ${#run_cpus[@]} - 1) / ${#run_cpus[@]})) separator=
    {
        printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": ['
        for id in "${run_cpus[@]}"; do
            printf '%s{"id": "%d", "slots": %d}' "$separator" "$id" "$slots"
            separator=", "
        done
        printf ']}]}\n'
    } >"$1"
}

# pool_ctest FOLDER OPTION...: one ctest with those options over both Windows trees' entries,
# from FOLDER, made as its test folder, with the run's CPUs as its resources (cpu_resources).
pool_ctest() {
    local pool=$1
    shift
    mkdir -p "$pool"
    cpu_resources "$pool/cpus.json"
    {
        echo "# Both Windows trees' entries, the release test among win64's, for one ctest run."
        echo "subdirs(\"$PWD/build/win32\" \"$PWD/build/win64\")"
    } >"$pool/CTestTestfile.cmake"
    ctest --test-dir "$pool" -j "$TEST_JOBS" --timeout 600 --no-tests=error --output-on-failure \
        --resource-spec-file "$pool/cpus.json" "$@"
}

# The Windows-side tests of both architectures, in one pool of ctest jobs: one ctest over both
# build trees, but for the entries that run the host tree's programs (ctest's label
# host_programs: the end-to-end and release tests), which run in a pool of their own once those
# are built (e2e_tests), so that the longest Windows entries need not wait for the host's build.
windows_tests() {
    after build-win32 build-win64 prefix-win32 prefix-win64 || return 1
    local arch status=0
    for arch in win32 win64; do
        shared_session_start "$arch" "$logs" "$logs/session-$arch.log" "${arch_cpu[$arch]}"
    done
    for arch in win32 win64; do
        # A session that is made anew once, each try within its desktop's minute, is up long
        # before this guard.
        shared_session_up "$arch" "$logs" 600 || status=1
    done
    if [ "$status" = 0 ]; then
        WINE_SESSION_SHARED=$logs pool_ctest "$PWD/build/windows" -LE host_programs || status=$?
    fi
    for arch in win32 win64; do
        shared_session_stop "$arch" "$logs" 120 || status=1
    done
    return "$status"
}

# The end-to-end and release tests of both architectures, once the host tree's programs that they
# run are built, beside the Windows pool, in sessions of their own.
e2e_tests() {
    after build-win32 build-win64 build-e2e prefix-win32 prefix-win64 &&
        pool_ctest "$PWD/build/windows-e2e" -L host_programs
}

# The host's end-to-end programs first, which the end-to-end entries run, at the Windows builds'
# priority and with as many jobs as each of them; then, at a lower priority, the rest of the host
# tree, with as many again, and its entries three at a time: its bats files one after another
# ended the run after the Windows pool had, and one per CPU took twice the CPU time of two at a
# time, beside the pool.
(
    stage build-e2e build host $(((cpus + 1) / 2)) --target e2e_programs &&
        { renice -n 10 -p "$BASHPID" >/dev/null || true; } &&
        stage build-host build host $(((cpus + 1) / 2)) &&
        stage host-tests ctest --preset host -j 3 --timeout 600 --no-tests=error
) &
stage_processes[build-e2e/build-host/host-tests]=$!
stage build-win64 build win64 $(((cpus + 1) / 2)) &
stage_processes[build-win64]=$!
stage build-win32 build win32 $(((cpus + 1) / 2)) &
stage_processes[build-win32]=$!
stage windows-tests windows_tests &
stage_processes[windows-tests]=$!
stage e2e-tests e2e_tests &
stage_processes[e2e-tests]=$!
for name in "${!stage_processes[@]}"; do
    wait "${stage_processes[$name]}" || failed_stages+=("$name")
done

stage_table
entry_table build/windows/Testing/Temporary/LastTest.log \
    build/windows-e2e/Testing/Temporary/LastTest.log build/host/Testing/Temporary/LastTest.log
[ ${#failed_stages[@]} = 0 ] ||
    echo "test: FAILED: stages that ended with a failure: ${failed_stages[*]}"
# Two verdicts, each of which fails the run by itself: the count and the stages' statuses.
run_verdict || exit 1
[ ${#failed_stages[@]} = 0 ]
