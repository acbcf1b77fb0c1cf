# shellcheck shell=bash
# Sourced by scripts/setup.sh, the commands that run in namespaces of their own (scripts/test.sh,
# run.sh, release.sh, screenshots.sh, bench/bench.sh), .ci/run, harness/with_wine.sh,
# harness/wine_session.sh and the benchmarks: the namespaces that a run or a session lives in,
# and whether and how 32-bit x86 (i386) code runs under qemu-user. Each is here once; see
# "Namespaces" and "Machines whose kernel cannot run i386 code" in docs/testing.md.
#   i386_emulated       whether i386 code runs under qemu-user here: I386_EMULATED (yes or no)
#                       when it is set, as run_in_namespaces sets it for the namespaces it makes,
#                       whose /proc has no binfmt_misc; else whether binfmt_misc has qemu-i386
#                       registered and enabled
#   i386_runs           whether i386 code runs here at all, by the kernel or emulated: i386's
#                       dynamic loader starts
#   register_qemu_i386  registers qemu-user for i386 code, the entry of harness/qemu_i386.binfmt,
#                       in this namespace's binfmt_misc, mounted first when it is not, in place
#                       of an entry of that name: the machine's (the set-up, as root) or a user
#                       namespace's own (run_in_namespaces --emulated, Linux 6.7 or later)
#   run_in_namespaces [--emulated] COMMAND...
#                       replaces this shell with COMMAND in PID and mount namespaces of its own
#                       (unshare --pid --fork --kill-child --mount-proc), COMMAND their first
#                       process: when it ends, however it ends, or when the process that started
#                       this shell ends, the kernel ends every process left in them and their
#                       mounts go with them. A user namespace too
#                       (--user --map-root-user) for a user other than root, who may then mount,
#                       and with --emulated, where i386 code then runs under qemu-user through a
#                       binfmt_misc of that namespace's own even on a kernel that runs it itself;
#                       nothing changes outside. Root's user namespace maps every user and group
#                       to itself, so that a user who is not root is one there too
#                       (commands.run_as_user): unshare maps one id at most, so a helper of this
#                       shell's writes the map once unshare has made the namespace, and the
#                       namespaces' first process waits for it, ten seconds at most. Exports
#                       I386_EMULATED, decided before the new /proc hides binfmt_misc, and
#                       WINE_SESSION_NAMESPACE=1 (the mount namespace is the project's own;
#                       harness/wine_session.sh mounts in it):
#                       this is the one place that sets it.
#                       Returns 2, with a message, on an unknown option or no command; when the
#                       namespaces cannot be made or the emulator not registered in them, the
#                       shell ends with a message and a status other than 0.
#   run_again_in_namespaces [--emulated] SCRIPT [ARGS...]
#                       a script's way into namespaces of its own, called near its top with its own
#                       path (absolute, or good from the folder it is in then) and words: the first
#                       time, it runs `bash SCRIPT ARGS...` through run_in_namespaces, as a child it
#                       waits for, and ends this shell with that run's status; in that run, where
#                       NAMESPACES_AGAIN, the one guard, names SCRIPT, it unsets the guard, so that
#                       no command started there takes it for its own, and returns 0. There it also
#                       gives the run its temporary folder (_namespaces_temporary_folder). A run
#                       inside that was interrupted (harness/cleanup.sh) ends with 128 + the
#                       signal's number, since the namespace's first process cannot be killed by it:
#                       this shell then says the interrupt, on its own standard error, runs its own
#                       cleanups and ends as killed by that signal (cleanup_interrupted), so that a
#                       calling shell stops too. unshare blocks SIGINT and SIGTERM while it waits: a
#                       signal sent to this shell alone, not to its process group, is handled once
#                       the run inside has ended. Sets cleanup_said_outside inside. Returns 2 as
#                       run_in_namespaces does.
#   namespaces_inside SCRIPT
#                       whether this shell is SCRIPT's run inside the namespaces that
#                       run_again_in_namespaces made, before that call: for the work a script
#                       does outside first
# Internal: _namespaces_words, the one reading of both functions' words, which sets
# namespaces_emulated and namespaces_command; _namespaces_temporary_folder; _namespaces_map_every_id
# and the two conditions it and the namespaces' first process wait on.
# This file's folder as an absolute path, without a fork: it is sourced at every start of an
# entry, a session and a command.
case ${BASH_SOURCE[0]} in
/*) namespaces_dir=${BASH_SOURCE[0]%/*} ;;
*/*) namespaces_dir=$PWD/${BASH_SOURCE[0]%/*} ;;
*) namespaces_dir=$PWD ;;
esac
namespaces_binfmt=/proc/sys/fs/binfmt_misc

i386_emulated() {
    case "${I386_EMULATED:-}" in
    yes) return 0 ;;
    no) return 1 ;;
    esac
    grep -qs '^enabled' "$namespaces_binfmt/qemu-i386"
}

i386_runs() {
    /lib/ld-linux.so.2 --version >/dev/null 2>&1
}

register_qemu_i386() {
    if [ ! -e "$namespaces_binfmt/register" ]; then
        mount -t binfmt_misc binfmt_misc "$namespaces_binfmt" || return 1
    fi
    if [ -e "$namespaces_binfmt/qemu-i386" ]; then
        echo -1 >"$namespaces_binfmt/qemu-i386" || return 1
    fi
    # ELF32 i386 executables and shared objects; the interpreter is opened once, at registration
    # (F), so that it serves every mount namespace.
    cat "$namespaces_dir/qemu_i386.binfmt" >"$namespaces_binfmt/register" || return 1
}

# _namespaces_words FUNCTION WORD...: the words of run_in_namespaces and run_again_in_namespaces,
# read in one place: --emulated, then the command. Sets namespaces_emulated (yes or no) and
# namespaces_command (the rest); returns 2, with FUNCTION's usage, on an unknown option or no
# command.
_namespaces_words() {
    local function=$1
    shift
    namespaces_emulated=no
    if [ "${1:-}" = --emulated ]; then
        namespaces_emulated=yes
        shift
    fi
    if [ $# -eq 0 ] || [[ $1 = -* ]]; then
        echo "$function: usage: $function [--emulated] COMMAND... (got \"${1:-}\")" >&2
        return 2
    fi
    namespaces_command=("$@")
}

run_in_namespaces() {
    local namespaces=(--pid --fork --kill-child --mount-proc) inside=() answer=no shell
    _namespaces_words run_in_namespaces "$@" || return 2
    if [ "$EUID" != 0 ]; then
        namespaces+=(--user --map-root-user)
    elif [ $namespaces_emulated = yes ]; then
        namespaces+=(--user)
        # Its pid taken here: the words of a command in the background are expanded after the
        # fork, where BASHPID is the helper's.
        shell=$BASHPID
        bash -c 'source "$0" && source "${0%/*}/wait.sh" && _namespaces_map_every_id "$1"' \
            "$namespaces_dir/namespaces.sh" "$shell" &
    fi
    if [ $namespaces_emulated = yes ]; then
        # The registration is made inside, as the namespaces' first process, before COMMAND,
        # once the namespace has its ids.
        inside=(bash -c 'source "$0" && source "${0%/*}/wait.sh" &&
                wait_until 10 "the ids of the user namespace" _namespaces_ids_mapped || exit 1
                register_qemu_i386 && exec "$@"
                echo "namespaces: qemu-i386 could not be registered in the namespaces own" \
                    "binfmt_misc (Linux 6.7 or later)" >&2
                exit 1' "$namespaces_dir/namespaces.sh")
        answer=yes
    elif i386_emulated; then
        answer=yes
    fi
    # unshare ends, and its namespaces with it, when the process that started it does, even by
    # SIGKILL (ctest's timeout), which it would otherwise outlive.
    I386_EMULATED=$answer WINE_SESSION_NAMESPACE=1 exec setpriv --pdeathsig KILL \
        unshare "${namespaces[@]}" "${inside[@]}" "${namespaces_command[@]}"
}

# _namespaces_map_every_id PID: once the process PID, the shell that becomes unshare, is in a user
# namespace of its own, maps every user and group id in it to itself; within ten seconds, else
# it says so (and the namespaces' first process, which waits for the map, fails). It and the
# namespaces' first process wait in a bash of their own that sources harness/wait.sh, which a
# shell that sources this need not have.
_namespaces_map_every_id() {
    wait_until 10 "the user namespace of process $1" _namespaces_own_user_namespace "$1" &&
        echo "0 0 4294967295" >"/proc/$1/uid_map" && echo "0 0 4294967295" >"/proc/$1/gid_map"
}

# _namespaces_own_user_namespace PID: whether the process PID is in another user namespace than
# this shell.
_namespaces_own_user_namespace() {
    [ -e "/proc/$1/ns/user" ] || { echo "no process $1"; return 1; }
    ! [ "/proc/$1/ns/user" -ef "/proc/$BASHPID/ns/user" ] || { echo "not yet"; return 1; }
}

# _namespaces_ids_mapped: whether this shell's user namespace maps its ids (a namespace that
# unshare made has none until they are written).
_namespaces_ids_mapped() {
    local map=''
    read -r map </proc/self/uid_map || true
    [ -n "$map" ] || { echo "no id mapped yet"; return 1; }
}

# _namespaces_temporary_folder: the run's own temporary folder, build/tmp/run-*, as TMPDIR, and
# the build tree's cache, build/cache, as XDG_CACHE_HOME, so that nothing of a run is written
# outside the build tree: Wine's server folders, the harness's scratch files and what mktemp
# makes go in the one, Mesa's shaders and openbox's log in the other. The folder goes with the
# run (cleanup_add); a run that is killed leaves it in build/tmp. A run inside another, a
# session of an entry of the test command, keeps the folders of the outermost, which
# NAMESPACES_TMPDIR names: Wine's socket paths, under TMPDIR, must stay short.
_namespaces_temporary_folder() {
    [ -z "${NAMESPACES_TMPDIR:-}" ] || return 0
    local build
    # The shortest path, since Wine's sockets are made under it.
    build=$(cd "${namespaces_dir%/*}" && pwd -P)/build || return 1
    mkdir -p "$build/tmp" "$build/cache" || return 1
    scratch NAMESPACES_TMPDIR dir "$build/tmp/run-XXXXXX" || return 1
    cleanup_add rm -rf "$NAMESPACES_TMPDIR"
    export NAMESPACES_TMPDIR TMPDIR=$NAMESPACES_TMPDIR XDG_CACHE_HOME=$build/cache
}

namespaces_inside() {
    [ "${NAMESPACES_AGAIN:-}" = "$1" ]
}

run_again_in_namespaces() {
    local status=0 signal='' 
    _namespaces_words run_again_in_namespaces "$@" || return 2
    if ! declare -F cleanup_killed >/dev/null; then
        # Not followed by shellcheck, which checks cleanup.sh on its own and where a script
        # sources it: followed, it was analysed anew wherever this file is sourced.
        # shellcheck source=/dev/null
        source "$namespaces_dir/cleanup.sh"
    fi
    if namespaces_inside "${namespaces_command[0]}"; then
        unset NAMESPACES_AGAIN
        # Said outside, on the caller's standard error: a trap runs with the redirections of
        # the command it interrupted, which may send what it says to a command's log.
        # shellcheck disable=SC2034 # cleanup.sh's, which its traps read
        cleanup_said_outside=$BASHPID
        _namespaces_temporary_folder || exit 1
        return 0
    fi
    # An interrupt is the run inside's to handle: here it is only noted, and said once unshare,
    # which blocks it, has ended with that run.
    trap 'signal=INT' INT
    trap 'signal=TERM' TERM
    local options=()
    [ $namespaces_emulated = no ] || options=(--emulated)
    (
        export NAMESPACES_AGAIN=${namespaces_command[0]}
        run_in_namespaces "${options[@]}" bash "${namespaces_command[@]}"
    ) || status=$?
    trap - INT TERM
    # The run inside, the namespace's first process, ends with 128 + the signal's number for a
    # signal it could not be killed by.
    case $status in
    130) signal=${signal:-INT} ;;
    143) signal=${signal:-TERM} ;;
    esac
    [ -z "$signal" ] || cleanup_interrupted "$signal"
    exit "$status"
}
