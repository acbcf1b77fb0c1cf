#!/usr/bin/env bats
# The commands' driver (tests/driver/drive.cpp, DRIVE), on its own words and on a display of its
# own, with stand-ins for Wine's loader in place of programs: words it does not take end it with
# 2, the reason and the subcommand's usage, before it acts on anything; a wait that gives up
# says what did not happen in the harness's words and ends it with 1, and a window that is
# none is said at once; a start whose program ends before its window says so, ends with 1 and
# still prints its line, the exit code or how its launcher ended staying known to the calls
# after it, and the starts in one folder keep each one's output.
# shellcheck disable=SC2154 # stderr and stderr_lines, set by bats's run --separate-stderr
bats_require_minimum_version 1.5.0
load ../harness/assertions

# One Xvfb display for the file's cases, which never leave a window on it. It ends with the shell
# that runs them, however that ends; with its abstract socket alone, as a session's, it leaves no
# socket or lock file behind.
setup_file() {
    source "$BATS_TEST_DIRNAME/../../harness/wait.sh"
    setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp \
        -nolisten unix -nolock -noreset 3>"$BATS_FILE_TMPDIR/display" </dev/null >/dev/null 2>&1 &
    export drive_xvfb_pid=$!
    wait_until 60 "Xvfb's display number" test -s "$BATS_FILE_TMPDIR/display"
    drive_display=":$(tr -d '\n' <"$BATS_FILE_TMPDIR/display")"
    export drive_display
}

teardown_file() {
    kill "$drive_xvfb_pid"
}

# a_display: the file's display, as DISPLAY.
a_display() {
    export DISPLAY=$drive_display
}

# a_loader NAME LINE...: a stand-in for Wine's loader, a shell script of those lines, started
# with the launcher and the program's Windows path as its words; the loader of the starts.
a_loader() {
    local path=$BATS_TEST_TMPDIR/$1
    shift
    printf '%s\n' '#!/bin/sh' "$@" >"$path"
    chmod +x "$path"
    export WINE_SESSION_LOADER=$path E2E_LAUNCHER=$BATS_TEST_TMPDIR/launcher.exe
}

@test "words it does not take end it with 2, the reason and the usage, before it acts" {
    local words reason argv
    # Without a display: a call that got as far as acting would end with 1, not 2.
    while IFS='|' read -r words reason; do
        read -ra argv <<<"$words"
        run --separate-stderr env -u DISPLAY "$DRIVE" "${argv[@]}"
        assert_equal "$status $words" "2 $words"
        assert_equal "${stderr_lines[0]}" "$reason"
        assert_regex "${stderr_lines[-1]}" "^usage: drive ${argv[0]}( |$)"
        assert_equal "$output" ""
    done <<'EOF'
shot --quick 1 picture.png|drive: no option --quick for shot
shot --limit soon 1 picture.png|drive: --limit needs a whole number of seconds, not "soon"
shot --limit|drive: --limit needs a value
shot 1|drive: shot takes [--limit S] [--what WHAT] WINDOW FILE.png
windows 1|drive: windows takes no words
shot window picture.png|drive: "window" is no window id
gone 0|drive: "0" is no window id
press alt+Nothing|drive: no key is named "Nothing" (in "alt+Nothing")
focus 1 F4 alt+|drive: no key is named "" (in "alt+")
drawn-after 1 Dwon|drive: no key is named "Dwon" (in "Dwon")
colour-box picture.png mauve|drive: no colour is named "mauve"
shows 1 rgb(256,0,0)|drive: no colour is named "rgb(256,0,0)"
start program.exe Title|drive: start needs --log FOLDER
wait-exit soon launch-1.txt|drive: "soon" is no process id
window --while 0 Title|drive: --while needs a process id, not "0"
EOF
}

@test "with no words or an unknown subcommand it gives every usage and ends with 2; --help, 0" {
    local usages
    run --separate-stderr "$DRIVE"
    assert_equal "$status" 2
    assert_equal "${stderr_lines[0]}" \
        "usage: drive start [--idle] [--limit S] --log FOLDER EXE TITLE"
    usages=$stderr
    run --separate-stderr "$DRIVE" play
    assert_equal "$status" 2
    assert_equal "$stderr" "drive: no subcommand play"$'\n'"$usages"
    run --separate-stderr "$DRIVE" --help
    assert_equal "$status" 0
    assert_equal "$stderr" ""
    assert_equal "$output" "$usages"
}

@test "a wait that gives up says what did not happen within its limit, and ends with 1" {
    a_display
    local before
    before=$("$DRIVE" windows)
    local -a cases=(
        'window --limit 0 Nothing|timeout: a window titled "Nothing" did not happen within 0 s'
        'window --limit 0 --what closing Nothing|timeout: closing did not happen within 0 s'
        "new-window --limit 0 $before|timeout: a new window did not happen within 0 s"
        "gone --limit 0 ${before%%$'\n'*}|timeout: the end of the window"
    )
    local each words said argv
    for each in "${cases[@]}"; do
        words=${each%%|*} said=${each#*|}
        read -ra argv <<<"$words"
        run --separate-stderr "$DRIVE" "${argv[@]}"
        assert_equal "$status $words" "1 $words"
        assert_regex "${stderr_lines[0]}" "^$said"
        assert_equal "$output" ""
    done
}

@test "a window that is none is said at once, whatever the limit, and ends it with 1" {
    a_display
    local words
    for words in "shot --limit 600 0x7ffffff $BATS_TEST_TMPDIR/picture.png" "geometry 0x7ffffff"; do
        # shellcheck disable=SC2086 # the case's words
        run --separate-stderr "$DRIVE" $words
        assert_equal "$status $words" "1 $words"
        assert_regex "$stderr" "^no (picture|geometry) of the window 0x7ffffff: it is gone$"
    done
    assert [ ! -e "$BATS_TEST_TMPDIR/picture.png" ]
}

@test "a program that ends before its window: said, 1, and its exit code known after" {
    a_display
    local starts=$BATS_TEST_TMPDIR/starts pid window said
    a_loader ends-with-3 'echo "launcher: exit 3"'
    run --separate-stderr "$DRIVE" start --limit 60 --log "$starts" program.exe Stand-in
    assert_failure 1
    assert_equal "${stderr_lines[0]}" \
        'note: program.exe ended with 3 before a window titled "Stand-in" was shown'
    assert_equal "${stderr_lines[1]}" '    wine: launcher: exit 3'
    # bats's run sets output: the start's file is kept in said.
    read -r pid window said <<<"$output"
    assert_equal "$window" 0
    assert_equal "$said" "$starts/launch-1.txt"
    run "$DRIVE" exit-code "$pid" "$said"
    assert_success
    assert_output 3
    run "$DRIVE" wait-exit --limit 0 "$pid" "$said"
    assert_success
    assert_output 3
}

@test "a launcher killed before its window: how it ended stays known, and each start is kept" {
    a_display
    local starts=$BATS_TEST_TMPDIR/starts pid window said
    a_loader ends-with-3 'echo "launcher: exit 3"'
    run "$DRIVE" start --limit 60 --log "$starts" program.exe Stand-in
    assert_failure 1
    # Only the process that started the launcher saw its status: no line says it.
    a_loader killed 'echo "wine: about to be killed"' 'kill -KILL $$'
    run --separate-stderr "$DRIVE" start --limit 60 --log "$starts" program.exe Stand-in
    assert_failure 1
    # bats's run sets output: the start's file is kept in said.
    read -r pid window said <<<"$output"
    assert_equal "$said" "$starts/launch-2.txt"
    run "$DRIVE" exit-code "$pid" "$said"
    assert_output "no exit code (the launcher's process ended with 137)"
    # The first start's output is still there.
    run cat "$starts/launch-1.txt"
    assert_output "launcher: exit 3"
}

@test "a start with no launcher says so, prints its line with no process, and ends with 1" {
    a_display
    run --separate-stderr env -u E2E_LAUNCHER "$DRIVE" start --log "$BATS_TEST_TMPDIR/starts" \
        program.exe Stand-in
    assert_failure 1
    assert_equal "$stderr" 'no launcher to start "program.exe" with (E2E_LAUNCHER is not set)'
    assert_output "0 0 -"
    run "$DRIVE" exit-code 0 -
    assert_output "no exit code (no process was started)"
}
