#!/usr/bin/env bats
# The static checks' shellcheck, which runs one shellcheck per folder side by side: in a scratch
# repository of scripts/check.sh and two folders of scripts, a finding in one folder fails the
# check, and check.sh with it, naming the finding, though the other folder's scripts pass.
#   bats tests/harness/check_test.bats

setup() {
    bats_load_library bats-support
    bats_load_library bats-assert
    local root
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    tree=$BATS_TEST_TMPDIR/tree
    mkdir -p "$tree/scripts" "$tree/harness" "$tree/good" "$tree/bad"
    cp "$root/scripts/check.sh" "$tree/scripts/"
    cp "$root/harness/command_line.sh" "$root/harness/check_links.sh" "$tree/harness/"
    printf '#!/usr/bin/env bash\necho "a script without findings"\n' >"$tree/good/fine.sh"
    printf '#!/usr/bin/env bash\necho "$never_assigned"\n' >"$tree/bad/unassigned.sh"
    git -C "$tree" init -q
    git -C "$tree" add .
}

@test "a finding in one folder fails the shell check, named, beside a folder that passes" {
    run "$tree/scripts/check.sh"
    assert_failure
    assert_line --regexp '^bad/unassigned\.sh:2:[0-9]+: warning: .*\[SC2154\]$'
    refute_line --partial 'good/fine.sh'
    assert_line 'check: FAILED: shellcheck of the shell scripts'
    refute_line --partial 'pass shellcheck'
}
