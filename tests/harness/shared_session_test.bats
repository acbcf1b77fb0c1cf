#!/usr/bin/env bats
# harness/shared_session.sh, server and client, on a stand-in for the session library whose
# begin comes up, fails, never ends, or ends the server: the env file holds the session's
# variables once it is up and is empty when it did not start, which the client says; the stop
# line ends the server, which stops its session; a server that never reads the line is ended
# within the stop's limit, and the client says so. The limits of the cases that must give up are
# a second: what they wait for never comes, whatever the machine's speed.
# shellcheck disable=SC2154 # stderr and stderr_lines, set by bats's run --separate-stderr
bats_require_minimum_version 1.5.0
load assertions

setup() {
    local harness=$BATS_TEST_DIRNAME/../../harness
    tree=$BATS_TEST_TMPDIR/harness
    folder=$BATS_TEST_TMPDIR/sessions
    calls=$BATS_TEST_TMPDIR/calls
    mkdir "$tree" "$folder"
    : >"$calls"
    ln -s "$harness/shared_session.sh" "$harness/wait.sh" "$harness/builtins.sh" "$tree/"
    mkfifo "$BATS_TEST_TMPDIR/never"
    # The session library's begin and stop, as STAND_IN_BEGIN says: up, fails, hangs (in a read
    # that nothing ever answers, a builtin: no process of its own to outlive the test) or exits
    # (the server with it); and its processes, this shell alone, whose CPU time the server says.
    cat >"$tree/wine_session.sh" <<EOF
wine_session_begin() {
    echo "begin \$*" >>"$calls"
    grep Cpus_allowed_list: /proc/\$BASHPID/status >"$BATS_TEST_TMPDIR/server_cpus"
    case \$STAND_IN_BEGIN in
    up) DISPLAY=:42 WINEPREFIX=/prefixes/\$WINE_SESSION_ARCH ;;
    fails) echo "wine_session: Xvfb did not start" >&2; return 1 ;;
    hangs) exec {never}<>"$BATS_TEST_TMPDIR/never"; read -r -u "\$never" _ ;;
    exits) exit 3 ;;
    esac
}
wine_session_stop() { echo "stop" >>"$calls"; }
wine_session_pids() { echo "\$BASHPID"; }
EOF
}

# client BEGIN LINES: runs LINES in a new bash that has sourced the client, the stand-in's begin
# doing BEGIN; standard error kept apart.
client() {
    run --separate-stderr env -u DISPLAY -u WINEPREFIX STAND_IN_BEGIN="$1" bash -c "
source '$tree/shared_session.sh'
$2"
}

# round BEGIN UP STOP: the client's whole round on one session: started, awaited within UP s,
# joined in a subshell (what it exports printed), stopped within STOP s; each step's status
# printed, and whether the server is gone.
round() {
    client "$1" "shared_session_start win64 '$folder' '$folder/log'
server=\${shared_session_servers['$folder/win64']}
shared_session_up win64 '$folder' $2; echo \"up \$?\"
(shared_session_join win64 '$folder' && echo joined \$(env | grep -E '^(DISPLAY|WINEPREFIX)=' | sort)) ||
    echo \"join \$?\"
shared_session_stop win64 '$folder' $3; echo \"stop \$?\"
kill -0 \"\$server\" 2>/dev/null && echo 'the server runs' || echo 'the server has ended'
echo \"\${#shared_session_servers[@]} servers known\""
}

called() { # called LINE...: the stand-in's calls were these
    run cat "$calls"
    assert_output "$(printf '%s\n' "$@")"
}

@test "a session that comes up: its variables in the env file, the stop line ends it" {
    round up 60 60
    assert_equal "$status" 0
    assert_equal "$output" "up 0
joined DISPLAY=:42 WINEPREFIX=/prefixes/win64
stop 0
the server has ended
0 servers known"
    assert_equal "$stderr" ""
    called "begin --xvfb --fresh" stop
    # Its log closes with what its processes took, before its stop.
    assert_regex "$(tail -n 1 "$folder/log")" \
        '^shared_session: the shared win64 session took [0-9]+\.[0-9] s of CPU \(its wineserver, services, desktop and display\)$'
}

@test "a session that did not start: an empty env file, which the client says with the log" {
    round fails 60 60
    assert_equal "$output" "up 1
join 1
stop 0
the server has ended
0 servers known"
    assert_equal "$stderr" "shared_session: the shared win64 session did not start
shared_session: the session's log, $folder/log:
    wine_session: Xvfb did not start"
    assert [ -e "$folder/win64.env" ]
    assert [ ! -s "$folder/win64.env" ]
    called "begin --xvfb --fresh" stop
}

@test "a session that never comes up nor reads its stop line: both waits give up, saying so, and the server is ended" {
    round hangs 1 1
    assert_equal "$output" "up 1
join 1
stop 1
the server has ended
0 servers known"
    assert_equal "${stderr_lines[0]}" "timeout: the start of the shared win64 session did not happen within 1 s"
    assert_regex "${stderr_lines[1]}" "^    no $folder/win64.env yet; its server [0-9]+ runs$"
    assert_equal "${stderr_lines[2]}" "shared_session: the session's log, $folder/log:"
    assert_equal "${stderr_lines[3]}" "timeout: the shared win64 session reading its stop line did not happen within 1 s"
    assert_regex "${stderr_lines[-1]}" "^shared_session: the shared win64 session \(server [0-9]+\) did not end; it is ended$"
    called "begin --xvfb --fresh"
}

@test "a server that ends before its session is up: said at once, not at the limit, and its stop fails" {
    round exits 60 60
    assert_equal "$output" "up 1
join 1
stop 1
the server has ended
0 servers known"
    assert_equal "$stderr" "shared_session: the server of the shared win64 session ended before it was up
shared_session: the session's log, $folder/log:
shared_session: the server of the shared win64 session had ended before its stop line"
    called "begin --xvfb --fresh"
}

@test "a session on a CPU: its server begins there, and a client that joins moves there" {
    local cpu
    # The last CPU of the scheduler's affinity list ("pid N's current affinity list: 0-3,8").
    cpu=$(taskset -cp $$)
    cpu=${cpu##*[-,: ]}
    client up "shared_session_start win64 '$folder' '$folder/log' $cpu
shared_session_up win64 '$folder' 60; echo \"up \$?\"
(shared_session_join win64 '$folder' && grep Cpus_allowed_list: /proc/\$BASHPID/status)
shared_session_stop win64 '$folder' 60; echo \"stop \$?\""
    assert_equal "$output" "up 0
Cpus_allowed_list:	$cpu
stop 0"
    assert_equal "$(cat "$BATS_TEST_TMPDIR/server_cpus")" "Cpus_allowed_list:	$cpu"
}

@test "a session on a CPU that is not there does not start, and the client says why" {
    client up "shared_session_start win64 '$folder' '$folder/log' 99999
shared_session_up win64 '$folder' 60; echo \"up \$?\"
shared_session_stop win64 '$folder' 60; echo \"stop \$?\""
    assert_equal "$output" "up 1
stop 0"
    assert_equal "${stderr_lines[0]}" "shared_session: the shared win64 session did not start"
    assert_regex "${stderr_lines[2]}" "^    taskset: failed to set pid [0-9]+'s affinity: Invalid argument$"
    assert [ ! -s "$folder/win64.env" ]
    called stop
}

@test "join: only an env file that holds a session is sourced" {
    client up "shared_session_join win64 '$folder'; echo \"no file \$?\"
: >'$folder/win64.env'; shared_session_join win64 '$folder'; echo \"empty \$?\"
echo 'DISPLAY=:7' >'$folder/win32.env'; shared_session_join win64 '$folder'; echo \"another arch \$?\"
shared_session_join win32 '$folder'; echo \"win32 \$? \$DISPLAY\""
    assert_equal "$output" "no file 1
empty 1
another arch 1
win32 0 :7"
}

@test "a stop of a session that was never started does nothing" {
    client up "shared_session_stop win64 '$folder' 1; echo \"stop \$?\""
    assert_equal "$output" "stop 0"
    assert_equal "$stderr" ""
}
