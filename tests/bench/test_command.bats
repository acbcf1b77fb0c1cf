#!/usr/bin/env bats
# bench/test_command.sh on a scratch repository of two commits whose scripts/test.sh is a
# stand-in that writes where it ran and closes with a count of its own: each round runs both, the
# old one first, each in a clean clone; the figures and the medians' table; a run that did not
# pass keeps its output; its refusals.

# shellcheck disable=SC2154 # stderr: set by run --separate-stderr
bats_require_minimum_version 1.5.0

setup() {
    load ../harness/assertions
    command=$BATS_TEST_DIRNAME/../../bench/test_command.sh
    repo=$BATS_TEST_TMPDIR/repo
    runs=$BATS_TEST_TMPDIR/runs
    git init -q "$repo"
    mkdir -p "$repo/scripts"
    commit_with "3 passed, 0 failed" old
    commit_with "4 passed, 1 failed" new
    usage="usage: bench/test_command.sh [--rounds N] [--repo DIR] [--no-accounting] OLD NEW"
}

# commit_with CLOSING TAG: a commit whose test command records its clone's state and closes
# with "test: CLOSING", tagged TAG.
commit_with() {
    cat >"$repo/scripts/test.sh" <<EOF
#!/usr/bin/env bash
# A clean clone: nothing of an earlier run is there.
[ ! -e build ] || { echo "a build/ was there"; exit 1; }
mkdir build
echo "$2 \$(git rev-parse --short HEAD)" >>"$runs"
echo "test: $1"
EOF
    chmod +x "$repo/scripts/test.sh"
    git -C "$repo" add scripts/test.sh
    git -C "$repo" -c user.name=t -c user.email=t@t commit -q -m "$2"
    git -C "$repo" tag "$2"
}

@test "each round runs the old commit, then the new one, each in a clean clone, and the medians' table follows" {
    TMPDIR=$BATS_TEST_TMPDIR run --separate-stderr "$command" --no-accounting --rounds 3 \
        --repo "$repo" old new
    assert_success
    # The new commit's runs fail one entry each, and keep their output.
    local round kept
    for round in 1 2 3; do
        kept=$(sed -n "s|^test_command: new-$round did not pass; its output is kept in ||p" <<<"$stderr")
        assert_regex "$kept" "^$BATS_TEST_TMPDIR/test_command-new-$round\.[^/]+\.log\$"
        assert_equal "$(cat "$kept")" "test: 4 passed, 1 failed"
    done
    refute_regex "$stderr" "old-[0-9] did not pass"
    assert_equal "$(cut -d ' ' -f 1 "$runs" | tr '\n' ' ')" "old new old new old new "
    assert_line --regexp '^old-1 [0-9.]+ [0-9]+ [-0-9]+ 3 0$'
    assert_line --regexp '^new-3 [0-9.]+ [0-9]+ [-0-9]+ 4 1$'
    assert_line --regexp '^median +old +new +new/old$'
    assert_line --regexp '^wall-s +[0-9.]+ +[0-9.]+ +[-0-9.]+$'
    assert_line --regexp '^cpu-s +[0-9.]+ +[0-9.]+ +[-0-9.]+$'
}

@test "a run whose command prints no closing line says so in its figures" {
    printf '#!/bin/sh\nexit 0\n' >"$repo/scripts/test.sh"
    git -C "$repo" -c user.name=t -c user.email=t@t commit -q -am silent
    TMPDIR=$BATS_TEST_TMPDIR run --separate-stderr "$command" --no-accounting --rounds 1 --repo "$repo" old HEAD
    assert_success
    assert_line --regexp '^new-1 [0-9.]+ [0-9]+ [-0-9]+ - -$'
    assert_regex "$stderr" "test_command: new-1 did not pass; its output is kept in "
}

@test "words it does not take are refused before any run" {
    local words
    while IFS='|' read -r reason words; do
        # shellcheck disable=SC2086 # the words of the case
        run --separate-stderr -2 "$command" --repo "$repo" $words
        assert_equal "$stderr" "${reason//REPO/$repo}"$'\n'"$usage"
        [ ! -e "$runs" ]
    done <<'EOF'
test_command: two commits, OLD and NEW (got 1)|old
test_command: two commits, OLD and NEW (got 3)|old new old
test_command: no commit nowhere in REPO|old nowhere
test_command: --rounds needs a whole number above 0|--rounds 0 old new
test_command: --rounds needs a whole number above 0|old new --rounds
test_command: unknown option --bogus|--bogus old new
EOF
}

@test "-h and --help print the usage and end with 0" {
    run "$command" -h
    assert_success
    assert_line --index 0 "$usage"
    run "$command" --help
    assert_success
    assert_line --index 0 "$usage"
}
