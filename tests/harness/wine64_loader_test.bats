#!/usr/bin/env bats
# harness/wine64_loader.sh: it runs the wine64 loader that the wine64 package installed, with its
# words, under setarch -R, so that the loader and all it starts run with the kernel's
# address-space randomisation off; where setarch is refused, the loader as it is, saying so; and
# with no loader installed it fails with 127 and says so; --which prints what it found, and what a
# caller found so (WINE64_LOADER, WINE64_LOADER_SETARCH) is used without asking again. The
# package list and the loader are stand-ins: dpkg lists a loader that prints its personality and
# its words.
# shellcheck disable=SC2154 # stderr, set by bats's run --separate-stderr
bats_require_minimum_version 1.5.0
load assertions
load stand_ins

setup() {
    stand_ins_setup
    loader=$BATS_TEST_TMPDIR/lib/wine/wine64
    stand_in "$loader" 'printf "%s %s\n" "$(cat /proc/self/personality)" "$*"'
    stand_in dpkg "printf \"%s\\n\" /usr/share/doc/wine64 $loader"
}

# loader_run [-STATUS] WORD...: the script with the stand-ins first on the path, under bats's
# run, which expects that status when it is given.
loader_run() {
    local expected=()
    [[ $1 != -[0-9]* ]] || { expected=("$1"); shift; }
    run "${expected[@]}" --separate-stderr env -u WINE64_LOADER -u WINE64_LOADER_SETARCH \
        ${given:+"${given[@]}"} PATH="$stand_ins:$PATH" \
        "$BATS_TEST_DIRNAME/../../harness/wine64_loader.sh" "$@"
}

@test "the installed loader runs with its words, its address space not randomised" {
    loader_run 'C:\windows\system32\cmd.exe' /c 'echo two words'
    assert_success
    assert_equal "$stderr" ""
    assert_output '00040000 C:\windows\system32\cmd.exe /c echo two words'
}

@test "where setarch is refused, the loader runs as it is, and says so" {
    stand_in_exits setarch 1
    loader_run winepath -w /
    assert_success
    assert_output '00000000 winepath -w /'
    assert_equal "$stderr" \
        "wine64_loader: the address-space randomisation stays on (setarch -R failed)"
}

@test "with no wine64 loader installed it fails with 127 and says so" {
    rm "$loader"
    loader_run -127 --version
    assert_failure 127
    assert_output ""
    assert_equal "$stderr" "wine64_loader: no wine64 loader (is the wine64 package installed?)"
}

@test "--which prints the loader and whether setarch -R works" {
    loader_run --which
    assert_success
    assert_output "$loader yes"
    stand_in_exits setarch 1
    loader_run --which
    assert_output "$loader no"
}

@test "what a caller found is used as it stands: neither dpkg nor setarch is asked again" {
    stand_in_recording dpkg
    local given=(WINE64_LOADER="$loader" WINE64_LOADER_SETARCH=yes)
    loader_run winecfg /v
    assert_success
    assert_output '00040000 winecfg /v'
    given=(WINE64_LOADER="$loader" WINE64_LOADER_SETARCH=no)
    loader_run winecfg /v
    assert_success
    assert_output '00000000 winecfg /v'
    assert_equal "$stderr" \
        "wine64_loader: the address-space randomisation stays on (setarch -R failed)"
    started_nothing
}
