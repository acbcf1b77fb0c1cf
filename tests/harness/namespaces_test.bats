#!/usr/bin/env bats
# harness/namespaces.sh: run_in_namespaces ends with its command's exit status, ends every
# process the command left behind, tells the command whether i386 code is emulated, and refuses
# a call without a command; i386_emulated follows I386_EMULATED where it is set; and with
# --emulated, the entry of harness/qemu_i386.binfmt sends i386 programs, and only those, to its
# interpreter (here a stand-in in its place), and an entry that cannot be registered ends the
# call before its command. run_again_in_namespaces runs the script again inside, where the guard
# is gone, and carries the run's status out; interrupted, the run inside ends everything it
# started and runs its cleanups, and the script outside says so once and ends as killed by the
# signal; killed by SIGKILL, nothing of it is left; and it gives the run a temporary folder of
# its own under build/, which goes with it.
bats_require_minimum_version 1.5.0
load assertions
load stand_ins

# in_namespaces COMMAND...: run_in_namespaces COMMAND... in a new bash, under bats's run.
in_namespaces() {
    run bash -c 'source "$0" && run_in_namespaces "$@"' \
        "$BATS_TEST_DIRNAME/../../harness/namespaces.sh" "$@"
}

teardown() {
    pkill -f -- "left-behind-$BATS_TEST_NUMBER-$$" || true
}


# wait_group, group_ended and caller_saw, for the cases that interrupt a command.
load process_groups

@test "the command's exit status is the call's" {
    in_namespaces bash -c 'exit 7'
    assert_failure 7
    in_namespaces true
    assert_success
}

@test "a process the command left behind is ended with it" {
    local marker=left-behind-$BATS_TEST_NUMBER-$$
    # Its output goes elsewhere, so that bats, reading the call's, does not wait for it.
    in_namespaces bash -c "exec -a $marker sleep 600 </dev/null >/dev/null 2>&1 & echo started"
    assert_success
    assert_output started
    run pgrep -f -- "$marker"
    assert_failure
}

@test "the command learns whether i386 code is emulated, decided outside" {
    I386_EMULATED=yes in_namespaces bash -c 'echo "$I386_EMULATED $WINE_SESSION_NAMESPACE"'
    assert_output "yes 1"
    I386_EMULATED=no in_namespaces bash -c 'echo "$I386_EMULATED $WINE_SESSION_NAMESPACE"'
    assert_output "no 1"
}

# emulated_copy INTERPRETER: the library in $BATS_TEST_TMPDIR/harness, with its neighbours, whose
# entry names INTERPRETER (a path in that folder) for i386 programs: the kernel opens it at
# registration (F), and refuses an entry whose interpreter is not there.
emulated_copy() {
    copy=$BATS_TEST_TMPDIR/harness
    mkdir -p "$copy"
    cp "$BATS_TEST_DIRNAME"/../../harness/{namespaces,wait,builtins}.sh "$copy/"
    sed "s|:/usr/bin/qemu-i386:F\$|:$copy/$1:F|" \
        "$BATS_TEST_DIRNAME/../../harness/qemu_i386.binfmt" >"$copy/qemu_i386.binfmt"
}

@test "--emulated registers qemu_i386.binfmt, which takes i386 programs and leaves the others" {
    local copy
    emulated_copy qemu-i386
    stand_in "$copy/qemu-i386" 'echo "emulated: $*"'
    run bash -c 'source "$0" && run_in_namespaces --emulated bash -c "echo \"\$I386_EMULATED\"
        /lib/ld-linux.so.2 --version; /bin/true && echo 64-bit, by the kernel"' \
        "$copy/namespaces.sh"
    assert_success
    assert_output $'yes\nemulated: /lib/ld-linux.so.2 --version\n64-bit, by the kernel'
}

@test "--emulated as root maps every id to itself: a user who is not root is one there too" {
    local copy
    emulated_copy qemu-i386
    stand_in "$copy/qemu-i386" 'echo "emulated: $*"'
    run bash -c 'source "$0" && run_in_namespaces --emulated bash -c "id -u
        setpriv --reuid=65534 --regid=65534 --clear-groups bash -c \"id -u; id -g\""' \
        "$copy/namespaces.sh"
    if [ "$(id -u)" = 0 ]; then
        assert_success
        assert_output $'0\n65534\n65534'
    else
        # Another user's namespace maps that user alone, as root.
        assert_failure
        assert_line 0
    fi
}

@test "--emulated whose ids are never mapped ends the call with 1, saying so, before the command" {
    local copy
    emulated_copy qemu-i386
    stand_in "$copy/qemu-i386" 'echo "emulated: $*"'
    # A helper whose map goes nowhere: the namespace keeps none.
    sed -i 's|>"/proc/$1/uid_map" && echo "0 0 4294967295" >"/proc/$1/gid_map"|>/dev/null|' \
        "$copy/namespaces.sh"
    run grep -c '/uid_map"' "$copy/namespaces.sh"
    assert_output 0
    run bash -c 'source "$0" && run_in_namespaces --emulated echo "the command ran"' \
        "$copy/namespaces.sh"
    if [ "$(id -u)" = 0 ]; then
        assert_failure 1
        assert_line "timeout: the ids of the user namespace did not happen within 10 s"
        refute_line --partial "could not be registered"
        refute_line "the command ran"
    else
        # Another user's namespace is mapped by unshare itself, with no helper.
        assert_success
        assert_line "the command ran"
    fi
}

@test "--emulated whose registration fails ends the call with 1, saying so, before the command" {
    local copy
    emulated_copy no-such-interpreter
    run bash -c 'source "$0" && run_in_namespaces --emulated echo "the command ran"' \
        "$copy/namespaces.sh"
    assert_failure 1
    assert_line --partial "namespaces: qemu-i386 could not be registered"
    refute_line "the command ran"
}

@test "i386_emulated follows I386_EMULATED" {
    source "$BATS_TEST_DIRNAME/../../harness/namespaces.sh"
    I386_EMULATED=yes run i386_emulated
    assert_success
    I386_EMULATED=no run i386_emulated
    assert_failure
}

@test "a call without a command, or with an unknown option, is refused with 2" {
    in_namespaces
    assert_failure 2
    assert_output --partial "usage: run_in_namespaces [--emulated] COMMAND..."
    in_namespaces --bogus true
    assert_failure 2
}

# again_script: a script that runs itself again in the namespaces, as the commands do, and there
# runs its first word after starting a process left behind (in the background, where a group's
# SIGINT misses it) and adding a cleanup; prints its path.
again_script() {
    local harness=$BATS_TEST_DIRNAME/../../harness
    cat >"$BATS_TEST_TMPDIR/again.sh" <<EOF
source '$harness/cleanup.sh'
cleanup_signals again
source '$harness/namespaces.sh'
run_again_in_namespaces "\$0" "\$@"
echo "inside: pid \$\$, guard \${NAMESPACES_AGAIN:-unset}"
(exec -a left-behind-$BATS_TEST_NUMBER-$$ sleep 600) </dev/null >/dev/null 2>&1 &
cleanup_add echo cleaned
eval "\$1"
EOF
    echo "$BATS_TEST_TMPDIR/again.sh"
}

@test "run_again_in_namespaces: the run inside is the namespace's first, its status the script's" {
    run bash "$(again_script)" 'exit 7'
    assert_failure 7
    assert_line "inside: pid 1, guard unset"
    assert_line cleaned
    run pgrep -f -- "left-behind-$BATS_TEST_NUMBER-$$"
    assert_failure
}

@test "run_again_in_namespaces: SIGINT and SIGTERM end everything, said once, and kill the script" {
    source "$BATS_TEST_DIRNAME/../../harness/wait.sh"
    # shellcheck disable=SC2034 # called: set by wait_group, read by caller_saw
    local row signal code out=$BATS_TEST_TMPDIR/out caller called script
    script=$(again_script)
    # signal | what the calling shell sees: it stops on SIGINT, and waits out a SIGTERM
    for row in "INT 130" "TERM 143"; do
        read -r signal code <<<"$row"
        env --default-signal=INT,TERM setsid bash -c 'trap "echo caller: SIGTERM" TERM
            bash "$0" "echo ready; sleep 600"; echo "after: $?"' "$script" >"$out" 2>&1 &
        caller=$!
        wait_until 60 "the script's ready line" grep -q '^ready$' "$out"
        kill -s "$signal" -- "-$caller"
        wait_group "$caller" "the end of the script after SIG$signal"
        run cat "$out"
        assert_equal "$(grep -c "^again: interrupted by SIG$signal\$" "$out")" 1
        assert_line cleaned
        caller_saw "$signal" "$code"
        run pgrep -f -- "left-behind-$BATS_TEST_NUMBER-$$"
        assert_failure
    done
}

@test "run_again_in_namespaces: on SIGINT the namespace's other processes have time to end" {
    source "$BATS_TEST_DIRNAME/../../harness/wait.sh"
    local out=$BATS_TEST_TMPDIR/out ended=$BATS_TEST_TMPDIR/ended caller
    # A process that takes a second to end on SIGTERM, as a build or a session does, started in
    # the background, where the group's SIGINT misses it.
    env --default-signal=INT,TERM setsid bash "$(again_script)" "bash -c '
        trap \"sleep 1; echo ended on SIGTERM >$ended; exit 0\" TERM
        echo ready; while :; do sleep 0.1; done' & wait" >"$out" 2>&1 &
    caller=$!
    wait_until 60 "the script's ready line" grep -q '^ready$' "$out"
    kill -s INT -- "-$caller"
    wait_group "$caller" "the end of the script after SIGINT"
    run cat "$ended"
    assert_output "ended on SIGTERM"
    run cat "$out"
    assert_line cleaned
}

# no_process_of SCRIPT: whether no process runs SCRIPT, inside or outside, and none is left
# behind by it; says which run.
no_process_of() {
    local left
    left=$(pgrep -f -- "$1|left-behind-$BATS_TEST_NUMBER-$$" | tr '\n' ' ')
    [ -z "$left" ] || { echo "processes of the run: $left"; return 1; }
}

@test "run_again_in_namespaces: killed by SIGKILL, as ctest's time-out kills, it leaves nothing" {
    source "$BATS_TEST_DIRNAME/../../harness/wait.sh"
    local out=$BATS_TEST_TMPDIR/out script outside
    script=$(again_script)
    bash "$script" "echo ready; sleep 600" >"$out" 2>&1 3>&- &
    outside=$!
    wait_until 60 "the script's ready line" grep -q '^ready$' "$out"
    # The shell outside is killed, which no trap sees: the namespaces end with it, the run
    # inside, the first of their processes, and what it left behind.
    kill -KILL "$outside"
    wait "$outside" || true
    run wait_until 10 "the end of every process of the run" no_process_of "$script"
    assert_success
}

@test "run_again_in_namespaces: the run's temporary folder is its own, under build/, and goes with it" {
    local root script folders
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    script=$(again_script)
    run env -u NAMESPACES_TMPDIR bash "$script" \
        'echo "$TMPDIR $XDG_CACHE_HOME"; touch "$TMPDIR/made"
        bash "$0" "echo inside: \$TMPDIR"'
    assert_success
    read -r -a folders <<<"${lines[1]}"
    assert_regex "${folders[0]}" "^$root/build/tmp/run-[0-9]+-[0-9]+\$"
    assert_equal "${folders[1]}" "$root/build/cache"
    # A run inside keeps the outermost's folder.
    assert_line "inside: ${folders[0]}"
    assert [ ! -e "${folders[0]}" ]
}
