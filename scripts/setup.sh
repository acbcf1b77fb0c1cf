#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12: mingw-w64 for 32- and 64-bit
# Windows, Wine with the i386 and amd64 Mesa OpenGL stacks, Xvfb, a window manager and the X
# tools, GoogleTest, bats for the shell tests, bash's loadable builtins for the harness's shells,
# Clang, clang-format and shellcheck for the static checks, and faketime and diffoscope for the
# release's reproducibility check; and qemu-user where the kernel cannot run i386 code, or with
# --emulator for `scripts/test.sh --emulated`.
# Safe to run again; says what it does, a line per step. Its words are checked before anything
# is installed:
#   scripts/setup.sh [--emulator] [-h|--help]
# What is missing is decided first, as any user, and root is asked for only when something is:
# a user other than root then runs the set-up again through sudo, or, where there is no sudo, is
# told what is missing and the command to run as root, and it ends with 1. Nothing missing ends
# it with 0 for anyone. A Ctrl-C or SIGTERM while a package install runs lets that install
# finish (it runs in a session of its own, out of the reach of the terminal's signals), says so,
# begins nothing more and then ends the set-up as killed by that signal.
set -euo pipefail
# shellcheck source=harness/command_line.sh
source "${0%/*}/../harness/command_line.sh"
usage="usage: scripts/setup.sh [--emulator]"
help="$usage
Installs what building, running and testing the programs need on Debian 12 (as root, or
through sudo), and qemu-user where the kernel cannot run i386 code.
  --emulator   qemu-user in any case, for scripts/test.sh --emulated"
emulator=no
for word in "$@"; do
    case $word in
    -h | --help) command_help "$help" ;;
    --emulator) emulator=yes ;;
    *) command_unknown "$usage" setup "$word" ;;
    esac
done


packages=(cmake ninja-build g++ libgl-dev googletest libgtest-dev libxdo-dev libpng-dev
          g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
          g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
          wine wine32:i386 wine64
          libgl1:i386 libglx0:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386
          libgl1 libglx0 libglx-mesa0 libgl1-mesa-dri
          xvfb x11-utils imagemagick fonts-wine openbox zip unzip
          bats bats-support bats-assert bash-builtins)
# The static checks' and the reproducibility check's tools, without the hundreds of packages
# that diffoscope recommends for formats this project never ships.
tools=(clang clang-format shellcheck faketime diffoscope-minimal)

# install_packages WHAT PACKAGE-OR-OPTION...: installs with one line of progress and the
# download size.
install_packages() {
    local what=$1
    shift
    local size
    # --assume-no only prints the plan, and fails.
    size=$(apt-get install --assume-no "$@" 2>/dev/null |
        sed -n 's/^Need to get \([^ ]* [kMG]*B\).*/\1/p' || true)
    echo "setup: installing $what${size:+, $size to download}"
    apt-get install -y -qq "$@" 2> >(grep -v "^debconf: delaying" >&2) >/dev/null
}

not_installed() { # not_installed PACKAGE...: prints those that are not installed
    local package
    # One query answers the usual case, where all of them are; the run and test commands ask
    # every time.
    [ "$(dpkg-query -W -f='${db:Status-Abbrev}\n' "$@" 2>/dev/null | grep -c '^ii ')" = $# ] &&
        return
    for package in "$@"; do
        [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) == *"install ok installed"* ]] ||
            echo "$package"
    done
}

# The machine's own source entry for its release, as "URIs|Signed-By", from deb822 files or
# from one-line entries in sources.list.
release_source() {
    local codename=$1
    awk -v suite="$codename" '
        BEGIN { RS = ""; FS = "\n" }
        {
            types = uris = suites = signed = ""
            for (i = 1; i <= NF; ++i) {
                if ($i ~ /^Types:/) types = $i
                else if ($i ~ /^URIs:/) { uris = $i; sub(/^URIs:[ \t]*/, "", uris) }
                else if ($i ~ /^Suites:/) suites = " " $i " "
                else if ($i ~ /^Signed-By:/) { signed = $i; sub(/^Signed-By:[ \t]*/, "", signed) }
            }
            if (types ~ /[ \t]deb([ \t]|$)/ && suites ~ "[ \t]" suite "[ \t]") {
                print uris "|" signed
                exit
            }
        }' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1
    [ -f /etc/apt/sources.list ] || return 0
    awk -v suite="$codename" '
        $1 == "deb" {
            signed = ""; n = 2
            if ($2 ~ /^\[/) {
                for (; n <= NF; ++n) {
                    if ($n ~ /signed-by=/) {
                        signed = $n; sub(/.*signed-by=/, "", signed); sub(/\]$/, "", signed)
                    }
                    if ($n ~ /\]$/) { ++n; break }
                }
            }
            if ($(n + 1) == suite) { print $n "|" signed; exit }
        }' /etc/apt/sources.list
}

# Some virtual machines run a kernel that cannot execute 32-bit x86 code. There Wine's i386
# binaries run through qemu-user instead; Wine needs qemu 8 or later, which the release has in
# its backports, taken from the same mirror and keyring as the machine's own entry.
install_emulator() {
    emulator_missing || return 0
    echo "setup: installing the qemu-user emulator for i386 code"
    local codename source
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    if ! grep -rqs "$codename-backports" /etc/apt/sources.list /etc/apt/sources.list.d; then
        source=$(release_source "$codename" | head -n 1)
        [ -n "$source" ] || { echo "setup: no apt source for $codename found" >&2; exit 1; }
        {
            echo "Types: deb"
            echo "URIs: ${source%%|*}"
            echo "Suites: $codename-backports"
            echo "Components: main"
            [ -z "${source#*|}" ] || echo "Signed-By: ${source#*|}"
        } >"/etc/apt/sources.list.d/$codename-backports.sources"
    fi
    apt-get update -qq
    install_packages "qemu-user" -t "$codename-backports" qemu-user-static
}

emulator_missing() { # emulator_missing: whether qemu-user 8 or later is not installed
    ! qemu-i386 --version 2>/dev/null | grep -qE 'version ([89]|[1-9][0-9])\.'
}

# The steps that install run in a bash of their own, started in a session of its own.
export -f install_packages release_source install_emulator emulator_missing

# installing COMMAND...: runs COMMAND, an install step, in a session of its own (setsid), where
# neither the terminal's Ctrl-C nor a signal to the set-up's process group reaches it or the
# package tools it starts, so that an install once begun always finishes. A SIGINT or SIGTERM
# to the set-up meanwhile is said at once; once the step has ended the set-up ends as killed by
# that signal, and begins nothing more.
installing() {
    local status
    # Its standard input is the set-up's, as for a step run in the foreground, not the empty
    # file that a background command gets.
    setsid --wait bash -euo pipefail -c '"$@"' installing "$@" <&0 &
    installing_pid=$!
    while :; do
        status=0
        wait "$installing_pid" || status=$?
        # A signal that this shell traps ends the wait while the step still runs.
        [ "$status" -gt 128 ] && kill -0 "$installing_pid" 2>/dev/null || break
    done
    installing_pid=''
    [ -z "$interrupted" ] || interrupted_end
    return "$status"
}

# interrupted_by SIGNAL: the set-up's handler of SIGNAL: ends the set-up at once, unless a step
# is installing, which it then lets finish.
interrupted_by() {
    interrupted=$1
    [ -n "$installing_pid" ] || interrupted_end
    echo "setup: interrupted; letting the package install finish" >&2
}

# interrupted_end: ends the set-up as killed by the signal it got, so that a shell that called
# it stops too (130 or 143 to it, where an exit with that number would let a calling loop go on).
interrupted_end() {
    trap - "$interrupted"
    kill -s "$interrupted" "$$"
}

# shellcheck source=harness/namespaces.sh
source "${0%/*}/../harness/namespaces.sh"

# What must be installed or registered, decided as any user, a line each for the message below.
# Whether the kernel runs i386 code is known only once the packages are in, since i386's loader
# comes with them: with packages missing, the run as root decides it after their install.
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_tools < <(not_installed "${tools[@]}")
needs=()
[ ${#missing[@]} = 0 ] || needs+=("${#missing[@]} packages: ${missing[*]}")
[ ${#missing_tools[@]} = 0 ] ||
    needs+=("${#missing_tools[@]} packages for the checks: ${missing_tools[*]}")
kernel_runs_i386=unknown
if [ ${#missing[@]} = 0 ]; then
    i386_runs && kernel_runs_i386=yes || kernel_runs_i386=no
fi
if { [ $kernel_runs_i386 = no ] || [ $emulator = yes ]; } && emulator_missing; then
    needs+=("qemu-user 8 or later, from the release's backports, for i386 code")
fi
[ $kernel_runs_i386 != no ] ||
    needs+=("qemu-i386's registration in binfmt_misc: this kernel cannot run i386 code")
[ ${#needs[@]} -gt 0 ] || exit 0

if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
        exec sudo --preserve-env=CI "$0" "$@"
    fi
    {
        printf 'setup: missing: %s\n' "${needs[@]}"
        echo "setup: there is no sudo here to install it; as root, run:" \
            "$(cd "$(dirname "$0")" && pwd)/$(basename "$0")${*:+ $*}"
    } >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
interrupted='' installing_pid=''
trap 'interrupted_by INT' INT
trap 'interrupted_by TERM' TERM
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_tools[@]} -gt 0 ]; then
    dpkg --print-foreign-architectures | grep -qx i386 || installing dpkg --add-architecture i386
    echo "setup: reading the package lists"
    installing apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    installing install_packages "${#missing[@]} packages (compilers, Wine, OpenGL, X tools)" \
        "${missing[@]}"
fi
if [ ${#missing_tools[@]} -gt 0 ]; then
    installing install_packages "${#missing_tools[@]} packages for the checks" \
        --no-install-recommends "${missing_tools[@]}"
fi

if ! i386_runs; then
    echo "setup: this kernel cannot run i386 code; it runs under qemu-user"
    installing install_emulator
    register_qemu_i386 || { echo "setup: qemu-i386 could not be registered" >&2; exit 1; }
    i386_runs || { echo "setup: i386 code does not run even under qemu-user" >&2; exit 1; }
elif [ $emulator = yes ]; then
    installing install_emulator
fi
