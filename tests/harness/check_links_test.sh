#!/usr/bin/env bash
# The link check of the static checks, on pages made here: it passes on good links, and fails
# on a link to a missing file and on a line anchor whose line does not hold the link's name,
# naming each; links in code blocks and to other sites are not its business.
#   tests/harness/check_links_test.sh
set -uo pipefail
checker=$(cd "$(dirname "$0")/../../harness" && pwd)/check-links.sh
# shellcheck source=tests/harness/self_test.sh
source "$(dirname "$0")/self_test.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/docs" "$work/src"
printf 'int Other();\nvoid DrawSquare() {\n}\n' >"$work/src/model.cpp"
good='See [`DrawSquare`](../src/model.cpp#L2), [the model](../src/model.cpp), [up](..),
[a site](https://example.org/x), [a heading](#here) and ![a picture](../src/model.cpp).
```
[not a link](missing-in-a-code-block.md)
```'
printf '%s\n' "$good" >"$work/docs/good.md"
printf '%s\n\n%s\n' "$good" 'And [`DrawSquare`](../src/model.cpp#L1) and [gone](../src/gone.cpp#L2).' \
    >"$work/docs/bad.md"

# expect WHAT STATUS PATTERN FILE...: the checker on FILEs ends with STATUS and, unless PATTERN
# is empty, prints a line matching it.
expect() {
    local what=$1 status=$2 pattern=$3 ended=0
    shift 3
    bash "$checker" "$@" >"$work/said" 2>&1 || ended=$?
    [ $ended = 0 ] || ended=1
    if [ $ended = "$status" ] && { [ -z "$pattern" ] || grep -qE -- "$pattern" "$work/said"; }; then
        verdict "$what" yes
    else
        verdict "$what (ended with $ended): $(cat "$work/said")" no
    fi
}
expect "good links pass" 0 '^4 relative links in 1 Markdown files' "$work/docs/good.md"
expect "a line anchor on a line without the name fails, naming the line" 1 \
    'bad\.md:7: line 1 of \.\./src/model\.cpp does not hold "DrawSquare"' "$work/docs/bad.md"
expect "a link to a missing file fails, naming it" 1 \
    'bad\.md:7: a link to a file that does not exist: \.\./src/gone\.cpp#L2' "$work/docs/bad.md"
expect "one bad page among good ones fails" 1 '' "$work/docs/good.md" "$work/docs/bad.md"

self_test_summary
