#!/usr/bin/env bats
# The words of every command a user types: each answers -h and --help with its usage on
# standard output and exit 0, and refuses an unknown option, a missing or malformed value, an
# unknown program or architecture and a word it does not take, with the reason and its usage
# line on standard error and exit 2. Either way it starts nothing: every program that installs,
# builds or runs is replaced by a stand-in that records its call, and none may be called.
# shellcheck disable=SC2154 # stderr and stderr_lines, set by bats's run --separate-stderr
bats_require_minimum_version 1.5.0
load ../harness/assertions
# command_of, refused (the words refused) and started_nothing, on the stand-ins of setup.
load ../harness/stand_ins

setup() {
    stand_ins_setup
    stand_ins_recording apt-get dpkg dpkg-query sudo cmake ctest make unshare wine wine64 \
        wineserver Xvfb xdotool import openbox taskset zip git clang clang++ clang-format \
        clang-format-14 shellcheck
}

# helped COMMAND [WORD...]: the command prints its usage line first on standard output, then
# what it does, and ends with 0, having started nothing.
helped() {
    local command=$1
    shift
    run --separate-stderr command_of "$command" "$@"
    assert_equal "$status" 0
    assert_regex "${lines[0]}" "^usage: $command( |$)"
    assert [ "${#lines[@]}" -gt 1 ]
    assert_equal "$stderr" ""
    started_nothing
}

@test "the stand-ins record a call, so that a command that starts something fails these tests" {
    run command_of scripts/setup.sh --emulator
    run cat "$calls"
    assert_regex "$output" "dpkg-query|sudo"
    run started_nothing
    assert_failure
}

@test "scripts/run.sh: help" {
    helped scripts/run.sh -h
    helped scripts/run.sh --help
    helped scripts/run.sh ruvane --arch win64 --help
}

@test "scripts/run.sh: an unknown option, before or after the program" {
    refused "run: unknown option --bogus" scripts/run.sh --bogus
    refused "run: unknown option --bogus" scripts/run.sh tarvex1 --bogus
    refused "run: unknown option -x" scripts/run.sh ruvane 3 -x
}

@test "scripts/run.sh: an architecture missing or unknown" {
    refused "run: --arch needs win32 or win64" scripts/run.sh tarvex1 --arch
    refused "run: --arch needs win32 or win64" scripts/run.sh --arch --help
    refused "run: --arch needs win32 or win64" scripts/run.sh --arch ""
    refused "run: no architecture win16 (win32 or win64)" scripts/run.sh --arch win16 tarvex1
    refused "run: no architecture win16 (win32 or win64)" scripts/run.sh ruvane --arch=win16
    refused "run: --arch needs win32 or win64" scripts/run.sh --arch= ruvane
}

@test "scripts/run.sh: a word that is neither a program nor a number of seconds" {
    refused "run: \"abc\" is neither a program nor a number of seconds" scripts/run.sh abc
    refused "run: \"abc\" is neither a program nor a number of seconds" scripts/run.sh tarvex1 abc
    refused "run: \"Tarvex\" is neither a program nor a number of seconds" scripts/run.sh Tarvex
    refused "run: \"1.5\" is neither a program nor a number of seconds" scripts/run.sh ruvane 1.5
    refused "run: \"0\" is neither a program nor a number of seconds" scripts/run.sh ruvane 0
    refused "run: \"\" is neither a program nor a number of seconds" scripts/run.sh ruvane ""
}

@test "scripts/run.sh: two programs, or two numbers of seconds" {
    refused "run: one program, not tarvex1 and ruvane" scripts/run.sh tarvex1 ruvane
    refused "run: one program, not ruvane and ruvane" scripts/run.sh ruvane 3 ruvane
    refused "run: one number of seconds, not 5 and 6" scripts/run.sh 5 tarvex1 6
}

@test "scripts/run.sh: a length of the waits that is no number of seconds" {
    local value
    for value in abc 0 -5 1.5 " 5"; do
        RUN_WAIT_SECONDS=$value refused \
            "run: RUN_WAIT_SECONDS is \"$value\", not a number of seconds" scripts/run.sh tarvex1
    done
}

@test "scripts/test.sh" {
    helped scripts/test.sh --help
    helped scripts/test.sh --emulated -h
    refused "test: unknown option --bogus" scripts/test.sh --bogus
    refused "test: unknown option --bogus" scripts/test.sh --emulated --bogus
    refused "test: unexpected argument win32" scripts/test.sh win32
}

@test "scripts/release.sh" {
    helped scripts/release.sh --help
    refused "release: unknown option --bogus" scripts/release.sh --bogus
    refused "release: unexpected argument 1.0.0" scripts/release.sh 1.0.0
}

@test "scripts/screenshots.sh" {
    helped scripts/screenshots.sh --help
    helped scripts/screenshots.sh win32 -h
    refused "screenshots: unknown option --bogus" scripts/screenshots.sh --bogus
    refused "screenshots: unknown option --bogus" scripts/screenshots.sh win32 --bogus
    refused "screenshots: unexpected argument win16 (win64 or win32)" scripts/screenshots.sh win16
    refused "screenshots: one architecture, not win32 and win64" scripts/screenshots.sh win32 win64
}

@test "scripts/check.sh" {
    helped scripts/check.sh --help
    refused "check: unknown option --fix" scripts/check.sh --fix
    refused "check: unexpected argument tarvex1" scripts/check.sh tarvex1
}

@test "scripts/setup.sh" {
    helped scripts/setup.sh --help
    helped scripts/setup.sh --emulator -h
    refused "setup: unknown option --bogus" scripts/setup.sh --bogus
    refused "setup: unknown option --bogus" scripts/setup.sh --emulator --bogus
    refused "setup: unexpected argument emulator" scripts/setup.sh emulator
}

@test "harness/with_wine.sh" {
    helped harness/with_wine.sh --help
    helped harness/with_wine.sh --fresh -h -- true
    refused "with_wine: no command" harness/with_wine.sh
    refused "with_wine: no -- between the options and the command" harness/with_wine.sh --fresh true
    refused "with_wine: no -- between the options and the command" harness/with_wine.sh --shared
}
