#!/usr/bin/env bats
# harness/wine_session.sh: each step of a session that can fail says so and fails its caller,
# errexit or not. Xvfb, flock, timeout and the wineserver are stand-ins here, made to fail as the
# real ones can: an Xvfb that cannot have its screen, a lock another session holds for the whole
# limit, a wineserver that does not end within it. An option a start does not take is refused,
# without ending the caller's shell.
# shellcheck disable=SC2154 # stderr, set by bats's run --separate-stderr
bats_require_minimum_version 1.5.0
load assertions
load stand_ins

setup() {
    stand_ins_setup
    stand_in_exits Xvfb 1
    stand_in_exits flock 1
    stand_in_exits timeout 124
    stand_in_exits wineserver 0
    stand_in_exits openbox 1
}

# session [-e] BODY: runs BODY in a new bash that has sourced the session library for win64,
# its prefixes in the test's own folder, the stand-ins first on the path and none of the test
# run's own session in its environment; with -e, under errexit. Standard error is kept apart.
session() {
    local errexit=+e
    if [ "$1" = -e ]; then
        errexit=-e
        shift
    fi
    run --separate-stderr env -u WINE_SESSION_NAMESPACE -u WINE_SESSION_SHARED -u WINEPREFIX \
        -u DISPLAY PATH="$stand_ins:$PATH" WINE_SESSION_ARCH=win64 \
        WINE_SESSION_ROOT="$BATS_TEST_TMPDIR/wine" bash -c "set $errexit
source '$BATS_TEST_DIRNAME/../../harness/wine_session.sh'
$1"
}

@test "a start whose Xvfb cannot have its screen fails with 1 and says so, however it is called" {
    local call=(
        # errexit | the caller's lines | its exit status | what it printed
        '' 'wine_session_start --xvfb; echo "status $?"' 0 'status 1'
        -e 'wine_session_start --xvfb; echo "status $?"' 1 ''
        -e 'if wine_session_start --xvfb; then echo up; else echo "failed $?"; fi' 0 'failed 1'
        '' 'wine_session_start --xvfb && echo up || echo "failed $?"' 0 'failed 1'
    )
    local row
    for ((row = 0; row < ${#call[@]}; row += 4)); do
        session ${call[row]} "${call[row + 1]}"
        assert_equal "$status" "${call[row + 2]}"
        assert_equal "$output" "${call[row + 3]}"
        assert_equal "$stderr" "wine_session: Xvfb did not start (-screen 0 1280x1024x24)"
    done
}

@test "the prefixes' lock held for the whole limit fails the boot, which says so" {
    session 'wine_session_prepare; echo "status $?"'
    assert_output "status 1"
    assert_equal "$stderr" "wine_session: the lock of the win64 prefixes was held for 600 s"
}

@test "a fresh prefix fails outside a namespace of its own, and when its tmpfs's lock is held" {
    session 'wine_session_overlay /nowhere; echo "status $?"'
    assert_output "status 1"
    assert_regex "$stderr" "a fresh prefix needs a mount namespace of its own"
    session 'WINE_SESSION_NAMESPACE=1 wine_session_overlay /nowhere; echo "status $?"'
    assert_output "status 1"
    assert_regex "$stderr" "^wine_session: no tmpfs for the fresh prefixes on .*/wine/fresh$"
}

@test "a stop whose wineserver does not end fails and says so" {
    session 'WINEPREFIX=/prefix wine_session_stop; echo "status $?"'
    assert_output "status 1"
    assert_equal "$stderr" \
        "timeout: the end of the wineserver of /prefix did not happen within 60 s"
}

@test "an option that start and begin do not take is refused with 2 and the usage, not by ending the caller's shell" {
    local usage="usage: wine_session_start [--xvfb] [--desktop] [--window-manager] [--fresh] [--xvfb-args ARGS]"
    local call=(
        # errexit | the caller's lines | its exit status | what it printed | the refusal
        '' 'wine_session_start --xvfb --bogus; echo "status $?"' 0 'status 2'
        "wine_session_start: unknown option --bogus"
        '' 'wine_session_begin bogus; echo "status $?"' 0 'status 2'
        "wine_session_start: unexpected argument bogus"
        '' 'wine_session_start --fresh --xvfb-args; echo "status $?"' 0 'status 2'
        "wine_session_start: --xvfb-args takes the display's arguments"
        -e 'wine_session_begin --xvfb --bogus; echo "status $?"' 2 ''
        "wine_session_start: unknown option --bogus"
        -e 'if wine_session_begin --bogus; then echo up; else echo "failed $?"; fi' 0 'failed 2'
        "wine_session_start: unknown option --bogus"
    )
    local row
    for ((row = 0; row < ${#call[@]}; row += 5)); do
        session ${call[row]} "${call[row + 1]}"
        assert_equal "$status" "${call[row + 2]}"
        assert_equal "$output" "${call[row + 3]}"
        assert_equal "$stderr" "${call[row + 4]}"$'\n'"$usage"
    done
}

# A copied prefix shares only the files that Wine only reads: a DLL is the same file, while the
# registry and a drive's symbolic link are the copy's own, so that a caller may write or chown
# them (a user's copy in commands.run_as_user) and leave the booted prefix as it was.
@test "a copy of a prefix hard-links its DLLs alone" {
    local from=$BATS_TEST_TMPDIR/booted to=$BATS_TEST_TMPDIR/copy
    mkdir -p "$from/drive_c/windows/system32" "$from/dosdevices"
    echo registry >"$from/system.reg"
    echo dll >"$from/drive_c/windows/system32/user32.dll"
    ln -s ../drive_c "$from/dosdevices/c:"
    session "wine_session_copy '$from' '$to'"
    assert_success
    assert [ "$to/drive_c/windows/system32/user32.dll" -ef \
        "$from/drive_c/windows/system32/user32.dll" ]
    assert_equal "$(cat "$to/system.reg")" registry
    assert [ ! "$to/system.reg" -ef "$from/system.reg" ]
    assert_equal "$(readlink "$to/dosdevices/c:")" ../drive_c
    assert_equal "$(stat -c %h "$to/dosdevices/c:" "$from/dosdevices/c:")" $'1\n1'
}
