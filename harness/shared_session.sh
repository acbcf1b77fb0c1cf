#!/usr/bin/env bash
# The shared Wine session of an architecture: the one that ctest keeps for the GoogleTest
# programs, which take turns in it and look only at windows they made. ctest starts and stops it
# as a fixture (cmake/wine_tests.cmake), by hand as in the test command; the entries join it
# through harness/with_wine.sh --shared. A session lives in a FOLDER, which its entries are given
# as WINE_SESSION_SHARED: FOLDER/ARCH.env is the variables that reach the session once it is up
# (for `source`), or empty when it did not start; FOLDER/ARCH.stop is the pipe through which one
# line stops it; FOLDER/ARCH.log its output.
#   harness/shared_session.sh start ARCH FOLDER [CPU]   (shared_session_start ARCH FOLDER CPU LIMIT)
#       the fixture's setup: the session's server in the background, on the one CPU when CPU is
#       given (its every process, and every entry that joins it: they take turns, and hand the
#       session's server and display their work without waking another CPU), in PID and mount
#       namespaces of its own (harness/namespaces.sh) that live no longer than the process that
#       ran this, ctest (harness/lifeline.cpp, named by LIFELINE): when ctest ends, killed or
#       interrupted, the kernel ends every process of the session. Returns once the session is
#       up, within 600 s (LIMIT); fails, with the session's log, when it did not start, when its
#       server ended first, or at the limit, and then ends the server. A session that is up in
#       FOLDER already is taken as it is.
#   harness/shared_session.sh stop ARCH FOLDER   (shared_session_stop ARCH FOLDER LIMIT)
#       the fixture's cleanup: writes the stop line without waiting for a reader and waits for
#       the server to end, 120 s each at most (LIMIT); a server that does not read the line or
#       does not end is ended, and one that had ended before is said: either fails. Prints the
#       line with the CPU time that the session's own processes took ("shared_session: ...":
#       its wineserver, services, desktop and display; its entries' programs are theirs). A
#       stop of a session that is not there does nothing.
#   shared_session_join ARCH FOLDER COMMAND...   (sourced, by harness/with_wine.sh)
#       when FOLDER holds a session of ARCH that is up, replaces the shell with COMMAND inside
#       the session: its namespaces, its variables (DISPLAY, WINEPREFIX, TMPDIR) and its CPU;
#       else returns 1.
#   harness/shared_session.sh serve ARCH ENV LOG STOP [CPU]
#       the server, inside the namespaces: the session on an Xvfb display of its own over a fresh
#       prefix, its output in LOG; writes ENV once it is up, or an empty ENV when it did not
#       start (nor moved to CPU); keeps it until a line comes through the pipe STOP, then closes
#       LOG with the session's CPU time and stops it.
# The functions whose names begin with _shared_session_ are this file's own.

# This file's folder as an absolute path, for the server's shell.
case ${BASH_SOURCE[0]} in
/*) shared_session_dir=${BASH_SOURCE[0]%/*} ;;
*/*) shared_session_dir=$PWD/${BASH_SOURCE[0]%/*} ;;
*) shared_session_dir=$PWD ;;
esac
# shellcheck source=harness/wait.sh
source "$shared_session_dir/wait.sh"
# shellcheck source=harness/closing_lines.sh
source "$shared_session_dir/closing_lines.sh"

shared_session_serve() {
    export WINE_SESSION_ARCH=$1
    # Not followed by shellcheck, which checks wine_session.sh on its own: followed, it was
    # analysed anew in every script that sources this file (four CPU-seconds of the checks).
    # shellcheck source=/dev/null
    source "${BASH_SOURCE[0]%/*}/wine_session.sh"
    if _shared_session_begin "${5:-}" >>"$3" 2>&1; then
        # export lines, not declare -p: declare in a function, as the join sources it, would
        # make them the function's locals. The CPU is one of the join's own.
        {
            printf 'export DISPLAY=%q WINEPREFIX=%q TMPDIR=%q\n' "$DISPLAY" "$WINEPREFIX" \
                "$TMPDIR"
            printf 'shared_session_cpu_id=%q shared_session_holder=%q\n' "${5:-}" \
                "$(<"${4%.stop}.holder")"
        } >"$2.new"
        mv "$2.new" "$2"
    else
        : >"$2"
    fi
    read -r _ <"$4"
    [ ! -s "$2" ] || _shared_session_cpu "$1" >>"$3"
    wine_session_stop
}

# _shared_session_begin CPU: the server's session, on CPU when it is given.
_shared_session_begin() {
    if [ -n "$1" ]; then
        taskset -p -c "$1" "$BASHPID" >/dev/null || return 1
    fi
    wine_session_begin --xvfb --fresh
}

# _shared_session_cpu ARCH: says the CPU time of the session's processes that run now, theirs and
# their ended children's: those with its prefix in their environment, and its Xvfb.
_shared_session_cpu() {
    local pid line fields ticks=0
    for pid in $(wine_session_pids) ${wine_session_xvfb_pid:-}; do
        read -r line 2>/dev/null <"/proc/$pid/stat" || continue
        # The fields after the name, which may hold spaces: utime, stime, cutime and cstime
        # are the 14th to 17th of the line, the 12th to 15th of these.
        read -r -a fields <<<"${line##*) }"
        ticks=$((ticks + fields[11] + fields[12] + fields[13] + fields[14]))
    done
    printf 'shared_session: the shared %s session took %d.%d s of CPU %s\n' "$1" \
        $((ticks / 100)) $((ticks % 100 / 10)) "(its wineserver, services, desktop and display)"
}

shared_session_start() {
    local key=$2/$1 holder server='' program=''
    if [ ! -x "${LIFELINE:-}" ]; then
        echo "shared_session: no lifeline program (LIFELINE)" >&2
        return 1
    fi
    # A session that is up is taken as it is: ctest --repeat starts a fixture again before its
    # cleanup, and the entries then take turns in the one session. Its server is known by its
    # program, not by a pid alone, which a later process may have.
    [ ! -r "$key.server" ] || read -r server <"$key.server"
    [ -z "$server" ] || read -r -d '' program 2>/dev/null <"/proc/$server/cmdline" || true
    if [ -s "$key.env" ] && [ "$program" = "$LIFELINE" ]; then
        echo "shared_session: the shared $1 session is up already"
        return 0
    fi
    mkdir -p "$2" || return 1
    rm -f "$key.env" "$key.stop" "$key.holder" "$key.server"
    : >"$key.log"
    mkfifo "$key.stop" || return 1
    # Its own temporary folder, unless the run inside whose namespaces it starts has one: Wine's
    # server folder is made there, and the entries that join it must find the same one. Under
    # build/tmp, whose path is short: Wine's sockets are made under it.
    local tmp=${NAMESPACES_TMPDIR:-${shared_session_dir%/*}/build/tmp/shared-$1}
    mkdir -p "$tmp" || return 1
    # The shell that becomes the namespaces' holder (unshare) writes its pid, which the entries
    # enter; its output is the session's log, so that nothing holds the entry's pipes.
    TMPDIR=$tmp "$LIFELINE" "$PPID" bash -c 'echo "$$" >"$0.holder" && source "$1/namespaces.sh" &&
        run_in_namespaces bash "$1/shared_session.sh" serve "${@:2}"' "$key" \
        "$shared_session_dir" "$1" "$key.env" "$key.log" "$key.stop" "${3:-}" \
        </dev/null >>"$key.log" 2>&1 &
    server=$!
    echo "$server" >"$key.server"
    if ! _shared_session_up "$1" "$2" "$4"; then
        _shared_session_end "$server" 10
        return 1
    fi
    read -r holder <"$key.holder"
    echo "shared_session: the shared $1 session is up (namespaces of process $holder)"
}

# _shared_session_up ARCH FOLDER LIMIT: waits up to LIMIT seconds until the session is up; fails,
# saying so with its log, when it did not start, when its server ended first, or at the limit.
_shared_session_up() {
    local key=$2/$1
    if ! wait_until "$3" "the start of the shared $1 session" _shared_session_settled "$key"; then
        _shared_session_said "$key"
        return 1
    fi
    [ -s "$key.env" ] && return 0
    if [ -e "$key.env" ]; then
        echo "shared_session: the shared $1 session did not start" >&2
    else
        echo "shared_session: the server of the shared $1 session ended before it was up" >&2
    fi
    _shared_session_said "$key"
    return 1
}

shared_session_stop() {
    local key=$2/$1 server status=0 ending=no line
    [ -r "$key.server" ] || return 0
    read -r server <"$key.server"
    # Set by the condition, which runs in this shell: whether the line went through.
    local _shared_session_written=no
    if ! wait_until "$3" "the shared $1 session reading its stop line" \
        _shared_session_stop_line "$key.stop" "$server"; then
        ending=yes
    elif [ $_shared_session_written = no ]; then
        echo "shared_session: the server of the shared $1 session had ended before its stop" \
            "line" >&2
        status=1
    elif ! wait_until "$3" "the end of the shared $1 session" _shared_session_ended "$server"
    then
        ending=yes
    fi
    if [ $ending = yes ]; then
        echo "shared_session: the shared $1 session (server $server) did not end; it is ended" >&2
        _shared_session_end "$server" "$3"
        status=1
    fi
    last_line line "$key.log" '^shared_session: the shared '
    [ -z "$line" ] || echo "$line"
    [ $status = 0 ] || _shared_session_said "$key"
    rm -f "$key.env" "$key.stop" "$key.holder" "$key.server"
    [ -n "${NAMESPACES_TMPDIR:-}" ] || rm -rf "${shared_session_dir%/*}/build/tmp/shared-$1"
    return $status
}

shared_session_join() {
    local env=$2/$1.env shared_session_cpu_id='' shared_session_holder='' enter=(--mount --pid)
    [ -s "$env" ] || return 1
    shift 2
    # shellcheck disable=SC1090 # written by shared_session_serve
    source "$env"
    [ -z "$shared_session_cpu_id" ] || taskset -p -c "$shared_session_cpu_id" "$BASHPID" >/dev/null
    # A user namespace of its own where it has one (a user who is not root), whose root is this
    # user, as the session's processes are: the credentials are kept, since that namespace
    # denies setgroups.
    [ "/proc/$shared_session_holder/ns/user" -ef /proc/self/ns/user ] ||
        enter+=(--user --preserve-credentials)
    # The namespaces' first process, the holder's one child: the holder itself is not in the PID
    # namespace that it made. Entering a mount namespace starts at its root: the folder is kept.
    local first=''
    read -r first _ <"/proc/$shared_session_holder/task/$shared_session_holder/children" || true
    [ -n "$first" ] || return 1
    exec nsenter --target "$first" "${enter[@]}" --wd="$PWD" -- "$@"
}

# _shared_session_settled KEY: whether the session's env file is there, or its server (KEY.server)
# ended without one.
_shared_session_settled() {
    local server=''
    [ -e "$1.env" ] && return 0
    read -r server 2>/dev/null <"$1.server" || true
    _shared_session_ended "$server" >/dev/null && return 0
    echo "no $1.env yet; its server $server runs"
    return 1
}

# _shared_session_said KEY: the session's log, KEY.log, indented, on standard error.
_shared_session_said() {
    echo "shared_session: the session's log, $1.log:" >&2
    sed 's/^/    /' "$1.log" >&2
}

# _shared_session_stop_line FIFO PID: writes the stop line if a server reads FIFO, and holds
# then, or when the server PID has ended. The write does not wait for a reader, so that it fails
# while there is none instead of blocking.
_shared_session_stop_line() {
    if echo | dd of="$1" oflag=nonblock status=none; then
        _shared_session_written=yes
        return 0
    fi
    _shared_session_ended "$2"
}

# _shared_session_ended PID: whether the process has ended.
_shared_session_ended() {
    ! kill -0 "$1" 2>/dev/null || { echo "process $1 runs"; return 1; }
}

# _shared_session_end PID LIMIT: ends the server, by SIGTERM and, when it is still there after
# LIMIT seconds, by SIGKILL.
_shared_session_end() {
    kill "$1" 2>/dev/null || true
    wait_until "$2" "the end of the server $1 after SIGTERM" _shared_session_ended "$1" ||
        kill -KILL "$1" 2>/dev/null || true
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-} $#" in
    "start 3" | "start 4") shared_session_start "$2" "$3" "${4:-}" 600 ;;
    "stop 3") shared_session_stop "$2" "$3" 120 ;;
    serve\ *) shared_session_serve "${@:2}" ;;
    *)
        echo "usage: harness/shared_session.sh start|stop ARCH FOLDER [CPU]" >&2
        exit 2
        ;;
    esac
fi
