#!/usr/bin/env bats
# scripts/setup.sh's decision, on stand-ins for everything it asks and everything that installs:
# for root and for a user who is not, with and without sudo, with nothing missing, with packages
# missing, with qemu-user missing and with a kernel that cannot run i386 code. Nothing missing
# ends it with 0, for anyone, with no sudo and no install; a user with something missing runs it
# again through sudo, or, with no sudo, is told what is missing and the command for root, and it
# ends with 1, having installed nothing; root installs what is missing. And the set-up
# interrupted (SIGINT, SIGTERM to its process group) while a package install runs: the install
# finishes, the set-up says so, begins nothing more and ends as killed by the signal.
# The set-up runs in a tree of links to the repository's files whose harness/namespaces.sh is a
# copy with the i386 probe and qemu-i386's registration replaced by stand-ins; the other
# programs are stand-ins first on a path whose other folders hold no sudo.
#   bats tests/commands/setup.bats
# shellcheck disable=SC2154 # stderr, set by bats's run --separate-stderr
bats_require_minimum_version 1.5.0
load ../harness/assertions

# The file's tree and stand-ins, made once: each case copies the stand-ins, to which it may add
# a sudo; the tree it only reads.
setup_file() {
    # The machine's programs, every folder of the path in one, without sudo: a machine with no
    # sudo, whatever this one has.
    local system=$BATS_FILE_TMPDIR/system folder
    mkdir "$system"
    (
        IFS=:
        for folder in $PATH; do
            [ ! -d "$folder" ] || ln -s "$folder"/* "$system/" 2>/dev/null || true
        done
    )
    rm -f "$system/sudo"
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    tree=$BATS_FILE_TMPDIR/tree
    stand_ins=$BATS_FILE_TMPDIR/bin
    mkdir -p "$tree/scripts" "$tree/harness" "$stand_ins"
    ln -s "$root/scripts/setup.sh" "$tree/scripts/"
    local entry
    for entry in "$root"/harness/*; do
        [ "${entry##*/}" = namespaces.sh ] || ln -s "$entry" "$tree/harness/"
    done
    {
        cat "$root/harness/namespaces.sh"
        echo 'i386_runs() { [ "$STAND_IN_I386" = runs ] || [ -e "$STAND_IN_MARKS/registered" ]; }'
        echo 'register_qemu_i386() { echo register_qemu_i386 >>"$STAND_IN_CALLS"; : >"$STAND_IN_MARKS/registered"; }'
    } >"$tree/harness/namespaces.sh"
    stand_in id 'echo "$STAND_IN_UID"' sh
    # Installed: every package but those in STAND_IN_MISSING.
    stand_in dpkg-query '
        for word in "$@"; do
            case $word in
            -*) format=$word; continue ;;
            esac
            case " $STAND_IN_MISSING " in
            *" $word "*) state=no ;;
            *) state=yes ;;
            esac
            case $format:$state in
            *Abbrev*:yes) echo "ii  $word" ;;
            *Abbrev*:no) echo "un  $word" ;;
            *:yes) echo "install ok installed" ;;
            *:no) echo "unknown ok not-installed"; exit 1 ;;
            esac
        done' sh
    stand_in dpkg 'record dpkg "$@"; [ "$1" != --print-foreign-architectures ] || echo i386' sh
    # A package install (apt-get install -y) with STAND_IN_SLOW_INSTALL set says that it has
    # begun, waits for the test's word and then marks that it has finished. It takes SIGINT and
    # SIGTERM as a program that sets its own handlers does, even where they came ignored.
    stand_in apt-get '
        source "$STAND_IN_ROOT/harness/wait.sh"
        if [ -n "${STAND_IN_SLOW_INSTALL:-}" ] && [ -z "${STAND_IN_SIGNALS_RESET:-}" ]; then
            STAND_IN_SIGNALS_RESET=1 exec env --default-signal=INT,TERM "$0" "$@"
        fi
        record apt-get "$@"
        if [ -n "${STAND_IN_SLOW_INSTALL:-}" ] && [ "$1 $2" = "install -y" ]; then
            : >"$STAND_IN_MARKS/begun"
            wait_until 120 "the test'"'"'s word to finish" test -e "$STAND_IN_MARKS/go" || exit 1
            : >"$STAND_IN_MARKS/finished"
        fi'
    stand_in qemu-i386 '[ -n "${STAND_IN_NO_QEMU:-}" ] || echo "qemu-i386 version 10.0.2"' sh
}

setup() {
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    tree=$BATS_FILE_TMPDIR/tree
    stand_ins=$BATS_TEST_TMPDIR/bin
    calls=$BATS_TEST_TMPDIR/calls
    marks=$BATS_TEST_TMPDIR/marks
    cp -R "$BATS_FILE_TMPDIR/bin" "$stand_ins"
    mkdir "$marks"
    : >"$calls"
    export STAND_IN_CALLS=$calls STAND_IN_MARKS=$marks STAND_IN_ROOT=$root
    setup_pid=''
}

teardown() {
    # An install still waiting finishes, and the set-up with it.
    : >"$marks/go"
    [ -z "$setup_pid" ] || wait "$setup_pid" || true
}

# stand_in NAME BODY [SHELL]: a program NAME that runs BODY, in bash or in SHELL (sh, which
# starts faster, for those called once a package), with record NAME WORD... to record a call in
# $calls.
stand_in() {
    printf '#!/usr/bin/env %s\nrecord() { echo "$*" >>"$STAND_IN_CALLS"; }\n%s\n' \
        "${3:-bash}" "$2" >"$stand_ins/$1"
    chmod +x "$stand_ins/$1"
}

# set_up WHO SUDO MISSING I386 [WORD...]: the set-up run with those words by root or a user,
# with sudo (a stand-in that records its call and ends with 0) or without, the packages
# MISSING ("-" for none, else words joined by commas) and qemu-user among them ("qemu") or
# not, on a kernel that runs i386 code ("runs") or not; sets status, output and stderr as
# bats's run --separate-stderr does.
set_up() {
    local who=$1 sudo=$2 missing=$3 i386=$4
    shift 4
    [ "$sudo" = no ] || stand_in sudo 'record sudo "$@"' sh
    missing=${missing//,/ }
    [ "$missing" != - ] || missing=''
    local no_qemu=''
    [[ " $missing " != *" qemu "* ]] || no_qemu=yes
    run --separate-stderr env STAND_IN_UID="$([ "$who" = root ] && echo 0 || echo 1000)" \
        STAND_IN_MISSING="$missing" STAND_IN_NO_QEMU="$no_qemu" STAND_IN_I386="$i386" \
        PATH="$stand_ins:$BATS_FILE_TMPDIR/system" "$tree/scripts/setup.sh" "$@"
}

# called CALL...: the calls recorded, in order, are these.
called() {
    run cat "$calls"
    assert_output "$(printf '%s\n' "$@")"
}

# installed_nothing: no install, no sudo and no registration was asked for.
installed_nothing() {
    run cat "$calls"
    assert_output ""
}

@test "root, nothing missing: 0, nothing installed" {
    set_up root no - runs
    assert_success
    assert_output ""
    installed_nothing
}

@test "root, nothing missing, --emulator with qemu-user there: 0, nothing installed" {
    set_up root no - runs --emulator
    assert_success
    installed_nothing
}

@test "a user, nothing missing, sudo there: 0, sudo never asked" {
    set_up user yes - runs
    assert_success
    assert_equal "$stderr" ""
    installed_nothing
}

@test "a user, nothing missing, no sudo: 0" {
    set_up user no - runs
    assert_success
    installed_nothing
}

@test "a user, packages missing, sudo there: the set-up again through sudo, with its words" {
    set_up user yes wine64,clang runs --emulator
    assert_success
    called "sudo --preserve-env=CI $tree/scripts/setup.sh --emulator"
}

@test "a user, a kernel that cannot run i386 code, sudo there: the set-up through sudo" {
    set_up user yes - no
    assert_success
    called "sudo --preserve-env=CI $tree/scripts/setup.sh"
}

# not_for_a_user WORDS NEED...: the set-up, as a user without sudo, ended with 1, having installed
# nothing, and said on standard error only that each NEED is missing and the command to run as
# root, the set-up with WORDS.
not_for_a_user() {
    local words=$1
    shift
    assert_failure 1
    assert_output ""
    assert_equal "$stderr" "$(printf 'setup: missing: %s\n' "$@"
        echo "setup: there is no sudo here to install it; as root, run: $tree/scripts/setup.sh$words")"
    installed_nothing
}

@test "a user, packages missing, no sudo: 1, naming them and the command for root" {
    set_up user no wine64,xvfb,clang runs
    not_for_a_user "" "2 packages: wine64 xvfb" "1 packages for the checks: clang"
}

@test "a user, a kernel that cannot run i386 code, qemu-user missing, no sudo: 1, naming both" {
    set_up user no qemu no
    not_for_a_user "" "qemu-user 8 or later, from the release's backports, for i386 code" \
        "qemu-i386's registration in binfmt_misc: this kernel cannot run i386 code"
}

@test "a user, --emulator, qemu-user missing, no sudo: 1, naming it and the words for root" {
    set_up user no qemu runs --emulator
    not_for_a_user " --emulator" "qemu-user 8 or later, from the release's backports, for i386 code"
}

@test "root, packages missing: apt installs them, the checks' tools on their own" {
    set_up root no wine64,xvfb,clang runs
    assert_success
    assert_line "setup: installing 2 packages (compilers, Wine, OpenGL, X tools)"
    assert_line "setup: installing 1 packages for the checks"
    called "dpkg --print-foreign-architectures" "apt-get update -qq" \
        "apt-get install --assume-no wine64 xvfb" "apt-get install -y -qq wine64 xvfb" \
        "apt-get install --assume-no --no-install-recommends clang" \
        "apt-get install -y -qq --no-install-recommends clang"
}

@test "root, a kernel that cannot run i386 code, qemu-user there: registers it, installs nothing" {
    set_up root no - no
    assert_success
    assert_output "setup: this kernel cannot run i386 code; it runs under qemu-user"
    called register_qemu_i386
}

# interrupted SIGNAL NUMBER: the set-up, as root with packages missing, in a process group of
# its own, gets SIGNAL to that group while its first package install runs: that install
# finishes, the set-up says so, begins no other install and ends as killed by SIGNAL (NUMBER),
# which a shell that waits for it sees as 128 + NUMBER; an exit with that number would not stop
# a calling shell.
interrupted() {
    local signal=$1 number=$2 out=$BATS_TEST_TMPDIR/out
    # The set-up's caller, leader of the group, ignores the signals and says how the set-up
    # ended. The set-up gets them as from a terminal: started by a shell without job control, a
    # background command would ignore SIGINT.
    env STAND_IN_UID=0 STAND_IN_MISSING="wine64 clang" STAND_IN_I386=runs \
        STAND_IN_SLOW_INSTALL=yes PATH="$stand_ins:$BATS_FILE_TMPDIR/system" \
        setsid perl -e '$SIG{INT} = $SIG{TERM} = "IGNORE"; open(my $ended, ">", shift) or die;
            system(@ARGV);
            print $ended ($? & 127 ? "killed by signal " . ($? & 127) : "exit " . ($? >> 8)), "\n"' \
        "$BATS_TEST_TMPDIR/ended" env --default-signal=INT,TERM "$tree/scripts/setup.sh" \
        >"$out" 2>&1 &
    setup_pid=$!
    source "$root/harness/wait.sh"
    wait_until 60 "the first package install" test -e "$marks/begun"
    kill -s "$signal" -- "-$setup_pid"
    wait_until 60 "the set-up's word that it was interrupted" \
        grep -qx "setup: interrupted; letting the package install finish" "$out"
    assert [ ! -e "$marks/finished" ]
    : >"$marks/go"
    wait "$setup_pid"
    setup_pid=''
    run cat "$BATS_TEST_TMPDIR/ended"
    assert_output "killed by signal $number"
    assert [ -e "$marks/finished" ]
    run grep -c "^apt-get install -y" "$calls"
    assert_output 1
}

@test "SIGINT while a package install runs: it finishes, then the set-up ends by SIGINT (130)" {
    interrupted INT 2
}

@test "SIGTERM while a package install runs: it finishes, then the set-up ends by SIGTERM (143)" {
    interrupted TERM 15
}
