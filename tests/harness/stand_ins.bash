# shellcheck shell=bash
# shellcheck disable=SC2154 # status, output and stderr_lines: set by bats's run
# Stand-ins for the programs a command under test would start, and the refusal of a command's
# words, for the bats files (`load "$BATS_TEST_DIRNAME/../harness/stand_ins"`, after
# bats-support and bats-assert, whose assertions it uses).
#   stand_ins_setup           for setup: an empty folder of stand-ins, stand_ins, first on the
#                             path that command_of gives, and an empty log of their calls, calls
#   stand_in PATH [LINE...]   an executable script at PATH (a bare name: in stand_ins) made of
#                             the LINEs, or of its standard input when none is given; run by
#                             /bin/sh unless its first line is a #! line of its own
#   stand_in_exits NAME STATUS
#                             one that ends at once with STATUS
#   stand_in_recording NAME [STATUS]
#                             one that adds "NAME WORDS" to calls, then ends with STATUS (1)
#   stand_ins_recording NAME...
#                             one such for each NAME, ending with 1
#   command_of COMMAND [WORD...]
#                             runs the file COMMAND of commands_root (the repository unless the
#                             test file sets it) with those words and the stand-ins first on
#                             the path
#   started_nothing           asserts that no stand-in recorded a call
#   refused MESSAGE COMMAND [WORD...]
#                             asserts that command_of COMMAND, given those words, says MESSAGE
#                             and its usage line, "usage: COMMAND ..." (the line usage, exactly,
#                             when the test file sets it), on standard error and nothing on
#                             standard output, ends with 2 and starts nothing
# stand_ins_setup sets stand_ins and calls, which the others read, and the repository's folder;
# refused and started_nothing set what bats's run sets.

bats_require_minimum_version 1.5.0

stand_ins_setup() {
    stand_ins=$BATS_TEST_TMPDIR/bin
    calls=$BATS_TEST_TMPDIR/calls
    _stand_ins_repository=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    mkdir -p "$stand_ins"
    : >"$calls"
}

stand_in() {
    local path=$1
    shift
    [[ $path = */* ]] || path=$stand_ins/$path
    # Builtins but for one chmod: a test file may make dozens of stand-ins for each case.
    [ -d "${path%/*}" ] || mkdir -p "${path%/*}"
    if [ $# -eq 0 ]; then
        local given=()
        mapfile -t given
        set -- "${given[@]}"
    fi
    { [[ ${1:-} = '#!'* ]] || echo '#!/bin/sh'; printf '%s\n' "$@"; } >"$path"
    chmod +x "$path"
}

stand_in_exits() {
    stand_in "$1" "exit $2"
}

stand_in_recording() {
    stand_in "$1" "echo \"${1##*/} \$*\" >>\"$calls\"" "exit ${2:-1}"
}

# One chmod for them all: a test file may make dozens for each case.
stand_ins_recording() {
    local name paths=()
    for name in "$@"; do
        printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$name" "$calls" >"$stand_ins/$name"
        paths+=("$stand_ins/$name")
    done
    chmod +x "${paths[@]}"
}

command_of() {
    local command=$1
    shift
    PATH="$stand_ins:$PATH" "${commands_root:-$_stand_ins_repository}/$command" "$@"
}

started_nothing() {
    local recorded=''
    IFS= read -r -d '' recorded <"$calls" || true
    assert_equal "$recorded" ""
}

refused() {
    local message=$1 command=$2
    shift 2
    run --separate-stderr command_of "$command" "$@"
    assert_equal "$status" 2
    assert_equal "$output" ""
    assert_equal "${stderr_lines[0]}" "$message"
    if [ -n "${usage:-}" ]; then
        assert_equal "${stderr_lines[1]}" "$usage"
    else
        assert_regex "${stderr_lines[1]}" "^usage: $command( |$)"
    fi
    assert_equal "${#stderr_lines[@]}" 2
    started_nothing
}
