#!/usr/bin/env bash
# The static checks, quick enough to run before every build: the C++ formatting, the shell
# scripts and the names that a file keeps to itself, the Markdown files'
# links, and both programs built with Clang for 32- and 64-bit Windows, warnings as errors.
#   scripts/check.sh [-h|--help]
#                       prints a line per check that passes, each finding as file:line: ...,
#                       and, as its last line, "N passed, M failed" over its eight checks;
#                       exits with 1 when any check finds something.
#   Needs clang-format 14, shellcheck, clang and mingw-w64's posix GCC (scripts/setup.sh).
# Clang compiles and links: its driver cannot read the version of Debian's GCC folder for a
# mingw-w64 triple (named "<version>-posix"), so libstdc++'s headers and the GCC libraries are
# passed by hand from the folder the posix GCC reports. Everything is built in a temporary
# folder, never in a build tree.
set -euo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac
# shellcheck source=harness/command_line.sh
source harness/command_line.sh
usage="usage: scripts/check.sh"
help="$usage
Runs the static checks: the C++ formatting, shellcheck and the names each file keeps to
itself of the shell scripts, the Markdown files' links, and both programs built with Clang
for 32- and 64-bit Windows; ends with \"N passed, M failed\" and fails when any check finds
something."
for word in "$@"; do
    case $word in
    -h | --help) command_help "$help" ;;
    *) command_unknown "$usage" check "$word" ;;
    esac
done
# The files checked are the ones git tracks.
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
    echo "check: not a git checkout" >&2
    exit 1
}

# shellcheck source=harness/cleanup.sh
source harness/cleanup.sh
tmp=$(mktemp -d)
cleanup_add rm -rf "$tmp"
# Clang's intermediate objects go there too.
export TMPDIR=$tmp

# The checks print what they find on their output and say what passed on their last line.

check_format() {
    local format=clang-format
    command -v clang-format-14 >/dev/null && format=clang-format-14
    # Another version lays some lines out differently, which would be reported as findings.
    if ! "$format" --version 2>/dev/null | grep -q 'version 14\.'; then
        echo "check: clang-format 14 is needed (scripts/setup.sh installs it)"
        return 1
    fi
    local files=()
    mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
    # Given no file, clang-format would wait for one on its input.
    [ ${#files[@]} -gt 0 ] || { echo "check: git lists no C++ files"; return 1; }
    "$format" --dry-run -Werror "${files[@]}" || return 1
    echo "${#files[@]} C++ files formatted as .clang-format says (clang-format 14)"
}

# The tracked shell scripts and bats files: by their extension or by a shell on their first line.
shell_scripts() {
    local file first
    while IFS= read -r -d '' file; do
        [ -f "$file" ] || continue
        case "$file" in
        *.sh | *.bash | *.bats) printf '%s\0' "$file" ;;
        *)
            first=
            IFS= read -r -n 128 first <"$file" || true
            if [[ $first =~ ^#!.*[/\ ](ba)?sh([[:space:]]|$) ]]; then
                printf '%s\0' "$file"
            fi
            ;;
        esac
    done < <(git ls-files -z)
}

check_shell() {
    if ! command -v shellcheck >/dev/null; then
        echo "check: shellcheck is needed (scripts/setup.sh installs it)"
        return 1
    fi
    local scripts=()
    mapfile -d '' scripts < <(shell_scripts)
    [ ${#scripts[@]} -gt 0 ] || { echo "check: git lists no shell scripts"; return 1; }
    # One shellcheck per folder, side by side: one for them all took most of the checks' time,
    # and the scripts of a folder source the same files, which a shellcheck reads once. gcc's
    # format: one line per finding, file:line:column first.
    local -A folders=()
    local script folder scripts_of status=0
    for script in "${scripts[@]}"; do
        folder=.
        [[ $script != */* ]] || folder=${script%/*}
        folders[$folder]+="$script"$'\n'
    done
    for folder in "${!folders[@]}"; do
        mapfile -t scripts_of < <(printf '%s' "${folders[$folder]}")
        shellcheck -x -S warning -f gcc "${scripts_of[@]}" >"$tmp/shell-${folder//\//_}.out" &
    done
    for folder in "${!folders[@]}"; do
        wait -n || status=1
    done
    cat "$tmp"/shell-*.out
    [ "$status" = 0 ] || return 1
    echo "${#scripts[@]} shell scripts pass shellcheck -x -S warning"
}

# A function or variable whose name begins with _ and the stem of a shell file's name
# (_wine_session_xvfb, of wine_session.sh) is that file's own: named in no other shell script,
# so that a caller uses only what the file's header offers. Comment lines are left out; a file's
# stem that several folders share is each of those files' own.
check_internal() {
    local scripts=()
    mapfile -d '' scripts < <(shell_scripts)
    [ ${#scripts[@]} -gt 0 ] || { echo "check: git lists no shell scripts"; return 1; }
    awk '
        function stem_of(path) {
            sub(/.*\//, "", path)
            return sub(/\.(sh|bash)$/, "", path) ? path : ""
        }
        BEGIN {
            for (i = 1; i < ARGC; ++i) if ((stem = stem_of(ARGV[i])) != "") stems[stem] = 1
        }
        /^[ \t]*#/ { next }
        {
            line = $0
            sub(/[ \t]#.*/, "", line)
            while (match(line, /(^|[^A-Za-z0-9_])_[a-z0-9]+_[A-Za-z0-9_]*/)) {
                name = substr(line, RSTART, RLENGTH)
                line = substr(line, RSTART + RLENGTH)
                sub(/^[^_]/, "", name)
                owner = ""
                for (stem in stems)
                    if (index(name, "_" stem "_") == 1 && length(stem) > length(owner)) owner = stem
                if (owner != "" && stem_of(FILENAME) != owner)
                    printf "%s:%d: %s is %s.sh\047s own: use what its header offers\n", \
                        FILENAME, FNR, name, owner
            }
        }
    ' "${scripts[@]}" >"$tmp/internal" || return 1
    if [ -s "$tmp/internal" ]; then
        cat "$tmp/internal"
        return 1
    fi
    echo "${#scripts[@]} shell scripts name a file's own functions and variables in that file alone"
}

# The Markdown files' relative links and line anchors (harness/check_links.sh).
check_links() {
    local pages=()
    mapfile -d '' pages < <(git ls-files -z -- '*.md')
    [ ${#pages[@]} -gt 0 ] || { echo "check: git lists no Markdown files"; return 1; }
    bash harness/check_links.sh "${pages[@]}"
}

# check_build PROGRAM TRIPLE: PROGRAM/*.cpp compiled and linked with Clang as the Release preset
# builds it.
check_build() {
    local program=$1 triple=$2
    if ! command -v clang++ >/dev/null || ! command -v "$triple-gcc-posix" >/dev/null; then
        echo "check: clang++ and $triple-gcc-posix are needed (scripts/setup.sh installs them)"
        return 1
    fi
    local gcc_dir
    gcc_dir=$(dirname "$("$triple-gcc-posix" -print-libgcc-file-name)")
    if [ ! -d "$gcc_dir/include/c++/$triple" ]; then
        echo "check: no libstdc++ headers for $triple in $gcc_dir"
        return 1
    fi
    local libraries=(-luser32 -lgdi32 -lopengl32)
    [ "$program" = tarvex1 ] || libraries+=(-lglu32)
    local sources=("$program"/*.cpp)
    # The options CMakeLists.txt gives a shipped program in a Release build.
    clang++ --target="$triple" \
        -stdlib++-isystem "$gcc_dir/include/c++" \
        -stdlib++-isystem "$gcc_dir/include/c++/$triple" \
        -stdlib++-isystem "$gcc_dir/include/c++/backward" \
        -std=c++20 -Wall -Wextra -Werror -O3 -DNDEBUG -DWIN32_LEAN_AND_MEAN -msse2 -mfpmath=sse \
        -fno-exceptions -fno-rtti -I"$program" "${sources[@]}" \
        -L"$gcc_dir" -static -mwindows -s "${libraries[@]}" -o "$tmp/$program-$triple.exe" ||
        return 1
    echo "$program builds with Clang for $triple, warnings as errors (${#sources[@]} files)"
}

# run_check NAME: one check, its output into NAME's log and its exit status into a file.
run_check() {
    local name=$1 status=0
    case "$name" in
    format) check_format ;;
    shell) check_shell ;;
    internal) check_internal ;;
    links) check_links ;;
    *) check_build "${name%-*-w64-mingw32}" "${name#*-}" ;;
    esac >"$tmp/$name.log" 2>&1 || status=$?
    echo "$status" >"$tmp/$name.status"
}

# The slowest first, so that the CPUs stay busy to the end.
start_order=(ruvane-i686-w64-mingw32 ruvane-x86_64-w64-mingw32 shell
             tarvex1-i686-w64-mingw32 tarvex1-x86_64-w64-mingw32 format internal links)
report_order=(format shell internal links tarvex1-i686-w64-mingw32
              tarvex1-x86_64-w64-mingw32 ruvane-i686-w64-mingw32 ruvane-x86_64-w64-mingw32)

slots=$(nproc)
running=0
for name in "${start_order[@]}"; do
    if [ "$running" -ge "$slots" ]; then
        wait -n
        running=$((running - 1))
    fi
    run_check "$name" &
    running=$((running + 1))
done
wait

# The count is the closing line, which the entry checks.static shows on its own: every other
# line, findings included, is written before it.
passed=0 failed=0
for name in "${report_order[@]}"; do
    if [ "$(cat "$tmp/$name.status" 2>/dev/null)" = 0 ]; then
        echo "check: $(tail -n 1 "$tmp/$name.log")"
        passed=$((passed + 1))
    else
        cat "$tmp/$name.log" >&2
        case "$name" in
        format) what="the C++ formatting" ;;
        shell) what="shellcheck of the shell scripts" ;;
        internal) what="the names the shell scripts keep to themselves" ;;
        links) what="the links of the Markdown files" ;;
        *) what="the Clang build of ${name%-*-w64-mingw32} for ${name#*-}" ;;
        esac
        echo "check: FAILED: $what" >&2
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" = ${#report_order[@]} ]
