#!/usr/bin/env bats
# harness/shared_session.sh, the fixture's start and stop and the entries' join, with the real
# namespaces and lifeline, on a stand-in for the session library whose begin comes up, fails,
# never ends, or ends the server: the env file holds the session's variables once it is up and
# is empty when it did not start, which the start says with the log; a join runs its command in
# the session's namespaces, with its variables and on its CPU; the stop line ends the server,
# which stops its session and says its CPU time; a server that never reads the line is ended
# within the stop's limit; and the session ends with the process that started it, killed or
# not. The limits of the cases that must give up are a second: what they wait for never comes,
# whatever the machine's speed.
# shellcheck disable=SC2154 # stderr and stderr_lines, set by bats's run --separate-stderr
bats_require_minimum_version 1.5.0
load assertions

setup() {
    local harness=$BATS_TEST_DIRNAME/../../harness file
    tree=$BATS_TEST_TMPDIR/harness
    folder=$BATS_TEST_TMPDIR/sessions
    calls=$BATS_TEST_TMPDIR/calls
    mkdir "$tree"
    : >"$calls"
    for file in "$harness"/*.sh; do
        [ "${file##*/}" = wine_session.sh ] || ln -s "$file" "$tree/"
    done
    mkfifo "$BATS_TEST_TMPDIR/never"
    # The session library's begin and stop, as STAND_IN_BEGIN says: up, fails, hangs (in a read
    # that nothing ever answers, a builtin: no process of its own to outlive the test) or exits
    # (the server with it); and its processes, this shell alone, whose CPU time the server says.
    cat >"$tree/wine_session.sh" <<EOF_SESSION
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
EOF_SESSION
}

# client BEGIN LINES: runs LINES in a new bash that has sourced the client, the stand-in's begin
# doing BEGIN; standard error kept apart.
client() {
    run --separate-stderr env -u DISPLAY -u WINEPREFIX -u NAMESPACES_TMPDIR \
        STAND_IN_BEGIN="$1" bash -c "
source '$tree/shared_session.sh'
$2"
}

# round BEGIN UP STOP: the fixture's whole round on one session: started within UP s, joined by
# a command that prints what it got, stopped within STOP s; each step's status printed, and
# whether the server is gone.
round() {
    client "$1" "shared_session_start win64 '$folder' '' $2; echo \"start \$?\"
read -r server <'$folder/win64.server'
(shared_session_join win64 '$folder' bash -c 'echo joined DISPLAY=\$DISPLAY WINEPREFIX=\$WINEPREFIX \$(readlink /proc/self/ns/pid)') ||
    echo \"join \$?\"
shared_session_stop win64 '$folder' $3; echo \"stop \$?\"
kill -0 \"\$server\" 2>/dev/null && echo 'the server runs' || echo 'the server has ended'"
}

called() { # called LINE...: the stand-in's calls were these
    run cat "$calls"
    assert_output "$(printf '%s\n' "$@")"
}

@test "a session that comes up: a join runs in its namespaces with its variables, the stop line ends it" {
    local pid_namespace
    pid_namespace=$(readlink /proc/self/ns/pid)
    round up 60 60
    assert_equal "$status" 0
    assert_regex "${lines[0]}" '^shared_session: the shared win64 session is up \(namespaces of process [0-9]+\)$'
    assert_equal "${lines[1]}" "start 0"
    assert_regex "${lines[2]}" '^joined DISPLAY=:42 WINEPREFIX=/prefixes/win64 pid:\[[0-9]+\]$'
    [ "${lines[2]##* }" != "$pid_namespace" ]
    # The stop says what the session's own processes took.
    assert_regex "${lines[3]}" \
        '^shared_session: the shared win64 session took [0-9]+\.[0-9] s of CPU \(its wineserver, services, desktop and display\)$'
    assert_equal "${lines[*]:4}" "stop 0 the server has ended"
    assert_equal "$stderr" ""
    called "begin --xvfb --fresh" stop
    assert [ ! -e "$folder/win64.env" ]
}

@test "a second start of a session that is up takes it as it is, as ctest --repeat starts it" {
    client up "shared_session_start win64 '$folder' '' 60 >/dev/null; echo \"start \$?\"
read -r holder <'$folder/win64.holder'
shared_session_start win64 '$folder' '' 60; echo \"again \$?\"
[ \"\$(<'$folder/win64.holder')\" = \"\$holder\" ] && echo 'the same session'
shared_session_stop win64 '$folder' 60 >/dev/null; echo \"stop \$?\""
    assert_equal "$output" "start 0
shared_session: the shared win64 session is up already
again 0
the same session
stop 0"
    called "begin --xvfb --fresh" stop
}

@test "a session that did not start: an empty env file, which the start says with the log" {
    round fails 60 60
    assert_equal "$output" "start 1
join 1
stop 1
the server has ended"
    assert_equal "${stderr_lines[0]}" "shared_session: the shared win64 session did not start"
    assert_equal "${stderr_lines[1]}" "shared_session: the session's log, $folder/win64.log:"
    assert_equal "${stderr_lines[2]}" "    wine_session: Xvfb did not start"
    called "begin --xvfb --fresh"
}

@test "a session that never comes up: the start gives up, saying so, and the server is ended" {
    round hangs 1 1
    assert_equal "$output" "start 1
join 1
stop 1
the server has ended"
    assert_equal "${stderr_lines[0]}" "timeout: the start of the shared win64 session did not happen within 1 s"
    assert_regex "${stderr_lines[1]}" "^    no $folder/win64.env yet; its server [0-9]+ runs$"
    assert_equal "${stderr_lines[2]}" "shared_session: the session's log, $folder/win64.log:"
    called "begin --xvfb --fresh"
}

@test "a server that ends before its session is up: said at once, not at the limit, and its stop fails" {
    round exits 60 60
    assert_equal "$output" "start 1
join 1
stop 1
the server has ended"
    assert_equal "${stderr_lines[0]}" "shared_session: the server of the shared win64 session ended before it was up"
    [[ $stderr == *"shared_session: the server of the shared win64 session had ended before its stop line"* ]]
    called "begin --xvfb --fresh"
}

@test "a session on a CPU: its server begins there, and an entry that joins runs there" {
    local cpu
    # The last CPU of the scheduler's affinity list ("pid N's current affinity list: 0-3,8").
    cpu=$(taskset -cp $$)
    cpu=${cpu##*[-,: ]}
    client up "shared_session_start win64 '$folder' $cpu 60 >/dev/null; echo \"start \$?\"
(shared_session_join win64 '$folder' grep Cpus_allowed_list: /proc/self/status)
shared_session_stop win64 '$folder' 60 >/dev/null; echo \"stop \$?\""
    assert_equal "$output" "start 0
Cpus_allowed_list:	$cpu
stop 0"
    assert_equal "$(cat "$BATS_TEST_TMPDIR/server_cpus")" "Cpus_allowed_list:	$cpu"
}

@test "a session on a CPU that is not there does not start, and the start says why" {
    client up "shared_session_start win64 '$folder' 99999 60; echo \"start \$?\""
    assert_equal "$output" "start 1"
    assert_equal "${stderr_lines[0]}" "shared_session: the shared win64 session did not start"
    assert_regex "${stderr_lines[2]}" "^    taskset: failed to set pid [0-9]+'s affinity: Invalid argument$"
    assert [ ! -s "$folder/win64.env" ]
}

@test "join: only an env file of a session that is up is taken" {
    mkdir -p "$folder"
    client up "shared_session_join win64 '$folder' true; echo \"no file \$?\"
: >'$folder/win64.env'; shared_session_join win64 '$folder' true; echo \"empty \$?\"
echo 'shared_session_holder=\$\$' >'$folder/win32.env'; shared_session_join win64 '$folder' true; echo \"another arch \$?\"
shared_session_join win32 '$folder' true; echo \"a holder with no namespace \$?\""
    assert_equal "$output" "no file 1
empty 1
another arch 1
a holder with no namespace 1"
}

@test "the session ends with the process that started it, killed by SIGKILL, before any stop" {
    source "$BATS_TEST_DIRNAME/../../harness/wait.sh"
    # The starter plays ctest: the fixture's start is its child, and it goes on once that ends.
    env -u NAMESPACES_TMPDIR STAND_IN_BEGIN=up bash -c "bash '$tree/shared_session.sh' start win64 '$folder' && exec sleep 600" \
        >/dev/null 2>&1 3>&- &
    local starter=$! holder
    wait_until 60 "the shared session's start" test -s "$folder/win64.env"
    read -r holder <"$folder/win64.holder"
    kill -0 "$holder"
    kill -KILL "$starter"
    wait_until 60 "the end of the session's namespaces" bash -c "! kill -0 $holder 2>/dev/null"
    run bash "$tree/shared_session.sh" stop win64 "$folder"
    assert_failure
    assert_line "shared_session: the server of the shared win64 session had ended before its stop line"
}

@test "a stop of a session that was never started does nothing; a word it does not take is refused" {
    run --separate-stderr bash "$tree/shared_session.sh" stop win64 "$folder"
    assert_equal "$status" 0
    assert_equal "$output$stderr" ""
    run --separate-stderr bash "$tree/shared_session.sh" begin win64 "$folder"
    assert_equal "$status" 2
    assert_equal "$stderr" "usage: harness/shared_session.sh start|stop ARCH FOLDER [CPU]"
}
