#!/usr/bin/env bats
# The link check of the static checks, on pages made here: it passes on good links, and fails
# on a link to a missing file and on a line anchor whose line does not hold the link's name,
# naming each; links in code blocks and to other sites are not its business.
#   bats tests/harness/check_links_test.bats

setup() {
    load assertions
    checker=$(cd "$BATS_TEST_DIRNAME/../../harness" && pwd)/check_links.sh
    pages=$BATS_TEST_TMPDIR
    mkdir "$pages/docs" "$pages/src"
    printf 'int Other();\nvoid DrawSquare() {\n}\n' >"$pages/src/model.cpp"
    local good='See [`DrawSquare`](../src/model.cpp#L2), [the model](../src/model.cpp), [up](..),
[a site](https://example.org/x), [a heading](#here) and ![a picture](../src/model.cpp).
```
[not a link](missing-in-a-code-block.md)
```'
    printf '%s\n' "$good" >"$pages/docs/good.md"
    printf '%s\n\n%s\n' "$good" \
        'And [`DrawSquare`](../src/model.cpp#L1) and [gone](../src/gone.cpp#L2).' \
        >"$pages/docs/bad.md"
}

@test "good links pass" {
    run bash "$checker" "$pages/docs/good.md"
    assert_success
    assert_line --regexp '^4 relative links in 1 Markdown files'
}

@test "a line anchor on a line without the name fails, naming the line" {
    run bash "$checker" "$pages/docs/bad.md"
    assert_failure
    assert_line --regexp 'bad\.md:7: line 1 of \.\./src/model\.cpp does not hold "DrawSquare"'
}

@test "a link to a missing file fails, naming it" {
    run bash "$checker" "$pages/docs/bad.md"
    assert_failure
    assert_line --regexp 'bad\.md:7: a link to a file that does not exist: \.\./src/gone\.cpp#L2'
}

@test "one bad page among good ones fails" {
    run bash "$checker" "$pages/docs/good.md" "$pages/docs/bad.md"
    assert_failure
}
