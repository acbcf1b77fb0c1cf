#!/usr/bin/env bash
# Fails on purpose: an end-to-end script of three checks, one of them failing between two that
# pass. Its ctest entry passes only when this script fails, so that a check that no longer
# counts a failure, or a summary that no longer reports one, turns the run red.
set -uo pipefail
# shellcheck source-path=SCRIPTDIR/../e2e
source "${0%/*}/../e2e/e2e_lib.sh"
check "one is one" equal 1 1
check "one is two, which fails on purpose" equal 1 2
check "two is two" equal 2 2
check_summary
