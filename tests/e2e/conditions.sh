# shellcheck shell=bash
# Part of the end-to-end library (sourced by e2e_lib.sh): the conditions on measured values and
# texts, for check and wait_for. Each says what differs when it does not hold; an empty value,
# which a failed measurement leaves, holds none of them. Reads and sets no global; touches nothing
# but its output.
#   is_number VALUE, numbers VALUE..., not_empty VALUE
#   equal VALUE EXPECTED, differ A B, greater VALUE LIMIT, less VALUE LIMIT,
#   near VALUE EXPECTED TOLERANCE
#   has_line TEXT LINE, has_line_matching TEXT REGEX, has_word TEXT WORD
#   is_file PATH, same_bytes A B
#   found_window ID, two_distinct_windows A B
# and, for the messages of conditions elsewhere:
#   text_lines TEXT           the text indented, each long line cut short

is_number() { # is_number VALUE: whether it is an integer
    [[ $1 =~ ^-?[0-9]+$ ]]
}

numbers() { # numbers VALUE...: whether each is an integer; names each that is not
    local value all=0
    for value in "$@"; do
        is_number "$value" || { echo "\"$value\" is not a number"; all=1; }
    done
    return $all
}

not_empty() { # not_empty VALUE
    [ -n "$1" ] || { echo "an empty value: its measurement gave nothing"; return 1; }
}

equal() { # equal VALUE EXPECTED: whether they are the same text, neither empty
    not_empty "$1" || return 1
    not_empty "$2" || return 1
    [ "$1" = "$2" ] || { echo "\"$1\" is not \"$2\""; return 1; }
}

differ() { # differ A B: whether they are different texts, neither empty
    not_empty "$1" || return 1
    not_empty "$2" || return 1
    [ "$1" != "$2" ] || { echo "both are \"$1\""; return 1; }
}

greater() { # greater VALUE LIMIT: whether VALUE > LIMIT, both integers
    numbers "$1" "$2" || return 1
    [ "$1" -gt "$2" ] || { echo "$1 is not greater than $2"; return 1; }
}

less() { # less VALUE LIMIT: whether VALUE < LIMIT, both integers
    numbers "$1" "$2" || return 1
    [ "$1" -lt "$2" ] || { echo "$1 is not less than $2"; return 1; }
}

near() { # near VALUE EXPECTED TOLERANCE: whether VALUE is within TOLERANCE of EXPECTED
    numbers "$1" "$2" "$3" || return 1
    [ $(($1 > $2 ? $1 - $2 : $2 - $1)) -le "$3" ] ||
        { echo "$1 is further than $3 from $2"; return 1; }
}

has_line() { # has_line TEXT LINE: whether a line of TEXT is LINE, neither empty
    not_empty "$1" || return 1
    not_empty "$2" || return 1
    grep -qxF -- "$2" <<<"$1" || { echo "no line \"$2\" in:"; text_lines "$1"; return 1; }
}

# has_line_matching TEXT REGEX: whether a line of TEXT matches (grep -E), neither empty.
has_line_matching() {
    not_empty "$1" || return 1
    not_empty "$2" || return 1
    grep -qE -- "$2" <<<"$1" || { echo "no line matches \"$2\" in:"; text_lines "$1"; return 1; }
}

text_lines() { # text_lines TEXT: the text indented, each long line cut short
    awk '{ print "    " (length($0) > 92 ? substr($0, 1, 92) " ..." : $0) }' <<<"$1"
}

has_word() { # has_word TEXT WORD: whether WORD is a word of TEXT, neither empty
    not_empty "$1" || return 1
    not_empty "$2" || return 1
    grep -qwF -- "$2" <<<"$1" || { echo "no word \"$2\" in \"$1\""; return 1; }
}

is_file() { # is_file PATH
    [ -n "$1" ] && [ -f "$1" ] || { echo "no file \"$1\""; return 1; }
}

same_bytes() { # same_bytes A B: whether the files hold the same bytes
    is_file "$1" || return 1
    is_file "$2" || return 1
    cmp -- "$1" "$2" 2>&1
}

found_window() { # found_window ID: whether a window was found, ID being its X id
    is_number "$1" || { echo "no window was found${1:+ (\"$1\" is no window id)}"; return 1; }
}

# two_distinct_windows A B: whether two windows were found, and they are not one window.
two_distinct_windows() {
    local ok=0
    is_number "$1" || { echo "no first window was found${1:+ (\"$1\" is no window id)}"; ok=1; }
    is_number "$2" || { echo "no second window was found${2:+ (\"$2\" is no window id)}"; ok=1; }
    [ $ok = 1 ] || [ "$1" != "$2" ] || { echo "both are the window $1"; ok=1; }
    return $ok
}
