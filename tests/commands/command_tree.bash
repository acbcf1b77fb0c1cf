# shellcheck shell=bash
# A tree of its own for a run of the commands beside the test run's, for the bats files of
# tests/commands (`load command_tree`): links to the repository's files, the build tree of
# RUN_TEST_ARCH among them, and a build/ of its own for what a run writes (its build log, its
# run folder and its prefixes, copied from the test run's booted ones as a session copies a
# prefix), so that two runs of a command never share build/.
#   command_tree TREE  makes the tree at TREE; reads RUN_TEST_ARCH, and sets root, the
#                      repository, and what sourcing harness/wine_session.sh sets

command_tree() {
    local tree=$1 entry
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    mkdir -p "$tree/build/wine"
    for entry in "$root"/* "$root"/.[!.]*; do
        [ "$(basename "$entry")" = build ] || ln -s "$entry" "$tree/"
    done
    ln -s "$root/build/$RUN_TEST_ARCH" "$tree/build/"
    # shellcheck source=harness/wine_session.sh
    source "$root/harness/wine_session.sh"
    for entry in base settings; do
        wine_session_copy "$root/build/wine/$RUN_TEST_ARCH-$entry" \
            "$tree/build/wine/$RUN_TEST_ARCH-$entry"
    done
}
