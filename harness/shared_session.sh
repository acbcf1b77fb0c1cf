# shellcheck shell=bash
# The shared Wine session of an architecture: the one that a run keeps for the GoogleTest
# programs, which take turns in it and look only at windows they made. Its protocol, server and
# client, is all here; sourced by scripts/test.sh, bench/shared_session_load.sh and
# harness/with_wine.sh. A session lives in a FOLDER, which the programs' runs are given as
# WINE_SESSION_SHARED: FOLDER/ARCH.env is the variables that reach the session (DISPLAY and
# WINEPREFIX, for `source`) once it is up, or empty when it did not start; FOLDER/ARCH.stop is
# the pipe through which one line stops it.
#   shared_session_serve ARCH ENV LOG STOP [CPU]
#       the server: a session of ARCH on an Xvfb display of its own over a fresh prefix, its
#       output in LOG, on the one CPU when CPU is given (its every process, and every entry that
#       joins it: they take turns, and hand the session's server and display their work without
#       waking another CPU); writes ENV once it is up, or an empty ENV when it did not start (nor
#       moved to CPU); keeps it until a line comes through the pipe STOP, then closes LOG with
#       the CPU time that the session's own processes had taken ("shared_session: ...": its
#       wineserver, services, desktop and display; its entries' programs are theirs) and stops
#       it. For a subshell of its own: it loads the session library and exports the
#       architecture.
#   shared_session_start ARCH FOLDER LOG [CPU]
#       the client's start: the server of ARCH's session in FOLDER in the background, its
#       output in LOG, on CPU when given; any env file and stop pipe of an earlier session there
#       are replaced.
#       Sets shared_session_servers[FOLDER/ARCH] (the server's pid) and
#       shared_session_logs[FOLDER/ARCH], which the two below read.
#   shared_session_up ARCH FOLDER LIMIT
#       waits up to LIMIT seconds until that session is up; fails, saying so on standard error
#       with its log, when it did not start, when its server ended first, or when LIMIT passed.
#   shared_session_stop ARCH FOLDER LIMIT
#       writes the stop line without waiting for a reader, for up to LIMIT seconds, and waits
#       as long for the server to end; a server that does not read the line, or does not end,
#       is ended, and one that had ended before it is said; either fails the call. Unsets that
#       session's entries; a second stop does nothing.
#   shared_session_join ARCH FOLDER
#       whether FOLDER holds a session of ARCH that is up: then sources its env file, which
#       sets and exports DISPLAY and WINEPREFIX in the caller (harness/with_wine.sh --shared),
#       and moves the caller's shell, and so what it starts from then on, onto the session's CPU
#       when it has one.

# shellcheck source=harness/wait.sh
source "${BASH_SOURCE[0]%/*}/wait.sh"
declare -gA shared_session_servers=() shared_session_logs=()

shared_session_serve() {
    export WINE_SESSION_ARCH=$1
    # Not followed by shellcheck, which checks wine_session.sh on its own: followed, it was
    # analysed anew in every script that sources this file (four CPU-seconds of the checks).
    # shellcheck source=/dev/null
    source "${BASH_SOURCE[0]%/*}/wine_session.sh"
    if _shared_session_begin "${5:-}" >"$3" 2>&1; then
        # export lines, not declare -p: declare in a function, as the join sources it, would
        # make them the function's locals. The CPU is one of the join's own.
        {
            printf 'export DISPLAY=%q WINEPREFIX=%q\n' "$DISPLAY" "$WINEPREFIX"
            printf 'shared_session_cpu_id=%q\n' "${5:-}"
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
    local key=$2/$1
    rm -f "$key.env" "$key.stop"
    mkfifo "$key.stop" || return 1
    (shared_session_serve "$1" "$key.env" "$3" "$key.stop" "${4:-}") &
    shared_session_servers[$key]=$!
    shared_session_logs[$key]=$3
}

shared_session_up() {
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
    local key=$2/$1 server status=0 ending=no
    server=${shared_session_servers[$key]:-}
    [ -n "$server" ] || return 0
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
    wait "$server" 2>/dev/null || true
    unset "shared_session_servers[$key]" "shared_session_logs[$key]"
    return $status
}

shared_session_join() {
    local env=$2/$1.env shared_session_cpu_id=
    [ -s "$env" ] || return 1
    # shellcheck disable=SC1090 # written by shared_session_serve
    source "$env"
    [ -z "$shared_session_cpu_id" ] || taskset -p -c "$shared_session_cpu_id" "$BASHPID" >/dev/null
}

# _shared_session_settled KEY: whether the session's env file is there, or its server ended
# without one.
_shared_session_settled() {
    [ -e "$1.env" ] && return 0
    _shared_session_ended "${shared_session_servers[$1]:-}" >/dev/null && return 0
    echo "no $1.env yet; its server ${shared_session_servers[$1]:-} runs"
    return 1
}

# _shared_session_said KEY: the session's log, indented, on standard error.
_shared_session_said() {
    echo "shared_session: the session's log, ${shared_session_logs[$1]:-}:" >&2
    sed 's/^/    /' "${shared_session_logs[$1]:-/dev/null}" >&2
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
