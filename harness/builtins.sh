# shellcheck shell=bash
# The shell's own rm, mkdir, ln and mkfifo: bash's loadable builtins, from Debian's
# bash-builtins (scripts/setup.sh installs it), in every shell that sources a library of the
# harness (harness/wait.sh, which they all source, sources this) and in every bats file's cases
# (tests/harness/assertions.bash). The polls, sessions and fixtures make and remove files all
# the time, and each of those commands would otherwise be a process of its own. Only these four,
# whose options the harness uses (rm -f, rm -r, mkdir -p, mkdir -m, ln -s, ln -f, mkfifo), the
# builtins take as the programs do; `exec rm` and the programs that a shell starts still run
# the programs. Where the package is missing, the programs serve. Sets only _builtins_enabled,
# so that a shell that sources this again enables nothing twice.
if [ -z "${_builtins_enabled:-}" ]; then
    for _builtins_enabled in rm mkdir ln mkfifo; do
        enable -f "$_builtins_enabled" "$_builtins_enabled" 2>/dev/null || continue
        # The builtin's mkdir -p looks for each folder of the path, then makes the missing
        # ones, and fails where another process made one meanwhile ("File exists"), as two
        # commands or sessions that start side by side do with build/run or build/tmp: where it
        # fails, the program, which takes a folder made meanwhile for one made, tries again and
        # says why it failed.
        if [ "$_builtins_enabled" = mkdir ]; then
            mkdir() { builtin mkdir "$@" 2>/dev/null || env mkdir "$@"; }
        fi
    done
fi
