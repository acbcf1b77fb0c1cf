#!/usr/bin/env bats
# The static checks, in a scratch repository of scripts/check.sh and folders of scripts: the
# shell check, which runs one shellcheck per folder side by side, where a finding in one folder
# fails the check, and check.sh with it, naming the finding, though the other folder's scripts
# pass; and the names a file keeps to itself, where a helper of a library's own called from
# another file fails the check, naming the call, and the library's own calls pass.
#   bats tests/harness/check_test.bats

setup() {
    load assertions
    local root
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    tree=$BATS_TEST_TMPDIR/tree
    mkdir -p "$tree/scripts" "$tree/harness" "$tree/good" "$tree/bad"
    cp "$root/scripts/check.sh" "$tree/scripts/"
    cp "$root/harness/command_line.sh" "$root/harness/check_links.sh" "$root/harness/cleanup.sh" \
        "$root/harness/wait.sh" "$root/harness/builtins.sh" "$tree/harness/"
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

# a_library_and_its_caller CALL: lib/owner.sh, whose helper _owner_helper it calls itself, and
# lib/caller.sh, which makes CALL on its line 3; both tracked.
a_library_and_its_caller() {
    mkdir -p "$tree/lib"
    printf '%s\n' '# shellcheck shell=bash' '_owner_helper() { echo helped; }' \
        'owner_offers() { _owner_helper; }' >"$tree/lib/owner.sh"
    printf '#!/usr/bin/env bash\n# _owner_helper, named in a comment, is no call\n%s\n' "$1" \
        >"$tree/lib/caller.sh"
    git -C "$tree" add lib
}

@test "a helper of a library's own, called from another file, fails its check, named" {
    a_library_and_its_caller 'source lib/owner.sh && x=$(_owner_helper)'
    run "$tree/scripts/check.sh"
    assert_failure
    assert_line "lib/caller.sh:3: _owner_helper is owner.sh's own: use what its header offers"
    refute_line --partial 'lib/owner.sh:'
    assert_line 'check: FAILED: the names the shell scripts keep to themselves'
}

@test "a library's own calls of its helper, and a caller of what it offers, pass that check" {
    a_library_and_its_caller 'source lib/owner.sh && owner_offers'
    run "$tree/scripts/check.sh"
    assert_line --regexp \
        "^check: [0-9]+ shell scripts name a file's own functions and variables in that file alone$"
    refute_line --partial '_owner_helper'
}
