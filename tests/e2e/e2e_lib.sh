# shellcheck shell=bash
# The end-to-end library, sourced by the end-to-end tests: its two settings, which every part
# shares, and its parts, in the order they build on each other. Each part's header lists what it
# offers and the globals each of its functions reads or sets; a function whose name begins with
# _ and the part's name (_checks_tally) is the part's own, called from nowhere else
# (scripts/check.sh holds that).
#   checks.sh        checks, waits on their conditions, and the count of passes and failures
#   conditions.sh    the conditions on measured values and texts
#   windows.sh       the X windows of the display: found, awaited, measured, clicked
#   pictures.sh      screenshots and what they show
#   programs.sh      programs started under Wine and the launcher; their windows and exit codes
#   window_probe.sh  the window probe, one instance a test, answering on a pipe
# and what it takes from harness/: wait.sh's wait_until and wait_within, and closing_lines.sh's
# reading of the closing count and of the launcher's exit code. Not a part: tests/e2e/viewer_lib.sh, what the
# tests of ruvane.exe know of the viewer (its projection, menu bar and About dialog), which
# those tests and the library's own test source after this file; no other test needs it.
# Nothing waits on the clock: every wait is harness/wait.sh's, within e2e_wait_limit, saying
# which state did not come: wait_until polling for the state it needs, or wait_within for one
# call that blocks until it comes (a focus, a screenshot).

# How long any wait goes on before it gives up, in seconds. Only a guard against a hang, never
# the test: far above the longest any awaited state has taken, on a loaded machine and under
# qemu alike, and well under the 600 s that ctest gives a whole entry.
e2e_wait_limit=120

e2e_lib_dir=${BASH_SOURCE[0]%/*}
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

# wait.sh, the waits, came with cleanup.sh.
# shellcheck source=harness/closing_lines.sh
source "$e2e_lib_dir/../../harness/closing_lines.sh"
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
