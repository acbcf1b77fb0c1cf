# shellcheck shell=bash
# The end-to-end library, sourced by the end-to-end tests: its two settings, which every part
# shares, and its parts, in the order they build on each other. Each part's header lists its
# functions:
#   checks.sh        checks, waits on their conditions, and the count of passes and failures
#   conditions.sh    the conditions on measured values and texts
#   windows.sh       the X windows of the display: found, awaited, measured, clicked
#   pictures.sh      screenshots and what they show
#   programs.sh      programs started under Wine and the launcher; their windows and exit codes
#   window_probe.sh  the window probe, one instance a test, answering on a pipe
# Nothing waits on the clock: every wait is harness/wait.sh's wait_until, polling for the state
# it needs within e2e_wait_limit and saying which state did not come.

# How long any wait goes on before it gives up, in seconds. Only a guard against a hang, never
# the test: far above the longest any awaited state has taken, on a loaded machine and under
# qemu alike, and well under the 600 s that ctest gives a whole entry.
e2e_wait_limit=120

e2e_lib_dir=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=harness/cleanup.sh
source "$e2e_lib_dir/../../harness/cleanup.sh"

# The scratch folder, e2e_shots: screenshots, the launched programs' output. E2E_SHOTS names one
# that the caller keeps and removes; else one is made here and removed on exit, among the
# shell's cleanups (harness/cleanup.sh).
if [ -n "${E2E_SHOTS:-}" ]; then
    e2e_shots=$E2E_SHOTS
else
    e2e_shots=$(mktemp -d)
    cleanup_add rm -rf "$e2e_shots"
fi

# shellcheck source=harness/wait.sh
source "$e2e_lib_dir/../../harness/wait.sh"
# shellcheck source=tests/e2e/checks.sh
source "$e2e_lib_dir/checks.sh"
# shellcheck source=tests/e2e/conditions.sh
source "$e2e_lib_dir/conditions.sh"
# shellcheck source=tests/e2e/windows.sh
source "$e2e_lib_dir/windows.sh"
# shellcheck source=tests/e2e/pictures.sh
source "$e2e_lib_dir/pictures.sh"
# shellcheck source=tests/e2e/programs.sh
source "$e2e_lib_dir/programs.sh"
# shellcheck source=tests/e2e/window_probe.sh
source "$e2e_lib_dir/window_probe.sh"
unset e2e_lib_dir
