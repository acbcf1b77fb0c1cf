# shellcheck shell=bash
# bats-support and bats-assert for the bats files, as `bats_load_library` loads them but without
# their load.bash files, which find each of their fifteen files with a $(dirname ...): two
# processes a file, and bats loads a test file's libraries again for every case, so some 9,000
# processes in a run of the test command, each a few milliseconds of CPU. Every bats file loads
# this instead (`load assertions`, or `load ../harness/assertions` from another folder). The
# libraries are found as bats finds them: in the first folder of BATS_LIB_PATH that holds them.
for _assertions_library in bats-support bats-assert; do
    _assertions_found=no
    IFS=: read -r -a _assertions_folders <<<"${BATS_LIB_PATH:-/usr/lib/bats}"
    for _assertions_folder in "${_assertions_folders[@]}"; do
        [ -d "$_assertions_folder/$_assertions_library/src" ] || continue
        for _assertions_file in "$_assertions_folder/$_assertions_library"/src/*.bash; do
            # shellcheck source=/dev/null
            source "$_assertions_file"
        done
        _assertions_found=yes
        break
    done
    if [ $_assertions_found = no ]; then
        echo "assertions: no $_assertions_library in ${BATS_LIB_PATH:-/usr/lib/bats}" >&2
        return 1
    fi
done
# And the shell's own rm, mkdir, ln and mkfifo, as the harness's shells have them: the cases'
# fixtures make files and folders by the hundred.
# shellcheck source=harness/builtins.sh
source "${BASH_SOURCE[0]%/*}/../../harness/builtins.sh"
# bats counts a failed assertion by errexit, on in every case's shell: a file sourced here that
# turned it off would let every assertion of every case fail unseen.
if [[ $- != *e* ]]; then
    echo "assertions: errexit is off after harness/builtins.sh: no failed assertion would count" >&2
    return 1
fi
