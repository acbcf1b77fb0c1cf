# shellcheck shell=bash
# What every command a user types does with its words before it does any work: its help on
# request, and a refusal of anything it does not take.
#   command_help HELP        prints HELP (the usage line first) on standard output; exits 0
#   command_refuse USAGE WHY prints "WHY" and the USAGE line on standard error; exits 2
#   command_unknown USAGE NAME WORD
#                            refuses a word the command NAME does not take: "NAME: unknown
#                            option WORD" for a word that begins with -, else "NAME: unexpected
#                            argument WORD"
#   command_refused USAGE WHY, command_unknown_word USAGE NAME WORD
#                            the same messages as command_refuse and command_unknown, returning
#                            2 instead of exiting: for a function of a sourced library, which
#                            refuses its caller's words without ending the caller's shell
#   command_value OPTION [VALUE...]  the value that follows an option on the command line:
#                            prints it, or fails when there is none (an empty word, or another
#                            option, is none); "OPTION=VALUE" is the caller's to split
#   command_number VALUE     whether VALUE is a whole number above 0
# None reads or sets a global.

command_help() {
    printf '%s\n' "$1"
    exit 0
}

command_refuse() {
    command_refused "$@" || exit 2
}

command_unknown() {
    command_unknown_word "$@" || exit 2
}

command_refused() {
    printf '%s\n%s\n' "$2" "$1" >&2
    return 2
}

command_unknown_word() {
    case $3 in
    -*) command_refused "$1" "$2: unknown option $3" ;;
    *) command_refused "$1" "$2: unexpected argument $3" ;;
    esac
}

command_value() {
    [ -n "${2:-}" ] && [[ $2 != -* ]] || return 1
    printf '%s\n' "$2"
}

command_number() {
    [[ $1 =~ ^[0-9]+$ ]] && [ "$((10#$1))" -gt 0 ]
}
