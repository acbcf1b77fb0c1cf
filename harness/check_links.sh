#!/usr/bin/env bash
# Checks the relative links of Markdown files: each must name a file or folder that exists, and
# a line anchor (#L45, or #L45-L50) must land on a line that holds the name the link's text
# gives (its text without backticks), so that a function that moves fails here instead of
# pointing readers at the wrong line. Links to other sites and to a page's own headings are
# left alone, and so is text in fenced code blocks.
#   harness/check_links.sh FILE.md...   prints each finding as file:line: ... and fails when
#                                       there is any; else says how many links it checked
set -uo pipefail
findings=0
links=0
for page in "$@"; do
    folder=$(dirname "$page")
    # "line<TAB>text<TAB>target" for each link outside fenced code blocks.
    while IFS=$'\t' read -r number text target; do
        links=$((links + 1))
        target=${target%% *}
        path=${target%%#*}
        anchor=${target#"$path"}
        if [ ! -e "$folder/$path" ]; then
            echo "$page:$number: a link to a file that does not exist: $target"
            findings=$((findings + 1))
            continue
        fi
        [[ $anchor =~ ^#L([0-9]+)(-L[0-9]+)?$ ]] || continue
        line=$(sed -n "${BASH_REMATCH[1]}p" "$folder/$path")
        name=${text//\`/}
        if [ -z "$name" ] || [[ $line != *"$name"* ]]; then
            echo "$page:$number: line ${BASH_REMATCH[1]} of $path does not hold \"$name\":" \
                "${line:-(no such line)}"
            findings=$((findings + 1))
        fi
    done < <(awk '
        /^[ \t]*(```|~~~)/ { fenced = !fenced; next }
        fenced { next }
        {
            rest = $0
            while (match(rest, /\[[^]]*\]\([^)]*\)/)) {
                link = substr(rest, RSTART, RLENGTH)
                rest = substr(rest, RSTART + RLENGTH)
                split(link, parts, /\]\(/)
                text = substr(parts[1], 2)
                target = substr(parts[2], 1, length(parts[2]) - 1)
                if (target ~ /^([a-z]+:|#)/ || target == "") continue
                printf "%d\t%s\t%s\n", FNR, text, target
            }
        }' "$page")
done
if [ "$findings" -gt 0 ]; then
    exit 1
fi
echo "$links relative links in $# Markdown files name files that exist, and lines that hold their names"
