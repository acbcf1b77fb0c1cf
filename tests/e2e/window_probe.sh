# shellcheck shell=bash
# shellcheck disable=SC2154 # e2e_wait_limit, of e2e_lib.sh, and wine, of programs.sh
# Part of the end-to-end library (sourced by e2e_lib.sh): the window probe
# (tests/e2e/window_probe.cpp), one instance for the whole test, since under qemu-user every
# Wine process costs a second or more of CPU to start, answering requests on a pair of pipes.
#   probe_start PROBE.EXE   starts the probe; it ends when the test's shell does, which closes
#                           its input
#   probe REQUEST...        the probe's answer to one request, and its exit code
# Owns the pipes' descriptors, e2e_probe_in and e2e_probe_out, which probe_start sets and probe
# reads; probe_start reads wine, a setting of programs.sh, and probe e2e_wait_limit.

e2e_probe_in=
e2e_probe_out=

# probe_start PROBE.EXE: starts the window probe for the test's requests to `probe`.
probe_start() {
    local pipes
    pipes=$(mktemp -d)
    mkfifo "$pipes/in" "$pipes/out"
    "$wine" "$1" serve <"$pipes/in" >"$pipes/out" 2>/dev/null &
    exec {e2e_probe_in}>"$pipes/in" {e2e_probe_out}<"$pipes/out"
    rm -rf "$pipes"
}

# probe REQUEST...: the probe's answer to one request, as `window_probe REQUEST...` would print
# it, and its exit code; fails too, saying so, when the probe has ended or a line of its answer
# does not come within e2e_wait_limit.
probe() {
    local line status
    [ -n "$e2e_probe_in" ] || { echo "probe: probe_start was not called" >&2; return 1; }
    printf '%s\n' "$*" >&"$e2e_probe_in" || return 1
    while :; do
        IFS= read -r -t "$e2e_wait_limit" line <&"$e2e_probe_out" || { status=$?; break; }
        line=${line%$'\r'}
        case $line in
        "probe status "*) return "${line#probe status }" ;;
        esac
        printf '%s\n' "$line"
    done
    # read ends with more than 128 at its limit, with 1 at the end of the probe's output.
    if [ $status -gt 128 ]; then
        echo "timeout: the probe's answer to \"$*\" did not happen within $e2e_wait_limit s" >&2
    else
        echo "probe: no answer to \"$*\": the probe has ended" >&2
    fi
    return 1
}
