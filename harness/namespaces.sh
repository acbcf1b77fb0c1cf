# shellcheck shell=bash
# Sourced by scripts/setup.sh, scripts/test.sh, .ci/run, harness/with_wine.sh,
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
#                       process: when it ends, however it ends, the kernel ends every process
#                       left in them and their mounts go with them. A user namespace too
#                       (--user --map-root-user) for a user other than root, who may then mount,
#                       and with --emulated, where i386 code then runs under qemu-user through a
#                       binfmt_misc of that namespace's own even on a kernel that runs it itself;
#                       nothing changes outside. Exports I386_EMULATED, decided before the new
#                       /proc hides binfmt_misc, and WINE_SESSION_NAMESPACE=1 (the mount
#                       namespace is the project's own; harness/wine_session.sh mounts in it).
#                       Returns 2, with a message, on an unknown option or no command; when the
#                       namespaces cannot be made or the emulator not registered in them, the
#                       shell ends with a message and a status other than 0.

namespaces_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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

run_in_namespaces() {
    local emulated=no namespaces=(--pid --fork --kill-child --mount-proc)
    if [ "${1:-}" = --emulated ]; then
        emulated=yes
        shift
    fi
    if [ $# -eq 0 ] || [[ $1 = -* ]]; then
        echo "run_in_namespaces: usage: run_in_namespaces [--emulated] COMMAND..." \
            "(got \"${1:-}\")" >&2
        return 2
    fi
    if [ "$(id -u)" != 0 ] || [ $emulated = yes ]; then
        namespaces+=(--user --map-root-user)
    fi
    if [ $emulated = yes ]; then
        # The registration is made inside, as the namespaces' first process, before COMMAND.
        I386_EMULATED=yes WINE_SESSION_NAMESPACE=1 exec unshare "${namespaces[@]}" \
            bash -c 'source "$0" && register_qemu_i386 && exec "$@"
                echo "namespaces: qemu-i386 could not be registered in the namespaces own" \
                    "binfmt_misc (Linux 6.7 or later)" >&2
                exit 1' \
            "$namespaces_dir/namespaces.sh" "$@"
    fi
    local answer=no
    i386_emulated && answer=yes
    I386_EMULATED=$answer WINE_SESSION_NAMESPACE=1 exec unshare "${namespaces[@]}" "$@"
}
