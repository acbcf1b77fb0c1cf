# shellcheck shell=bash
# shellcheck disable=SC2154 # tree: the command tree of the file that loads this
# A ctest folder for a run of ctest by hand, for the bats files of tests/commands (`load
# ctest_folder`): the shared session's fixture as the Windows trees have it, and entries that run
# through the helper every entry runs through, in that session or in one of their own.
#   a_ctest_folder FOLDER        the folder, with the fixture's start and stop; reads tree (the
#                                command tree, whose harness it runs) and RUN_TEST_ARCH
#   a_ctest_entry FOLDER NAME shared|own WORD...
#                                an entry NAME that runs the WORDs in the shared session, or in a
#                                session of its own
#   a_program_entry FOLDER NAME shared|own
#                                an entry that runs tarvex1 under the launcher, until it is ended

a_ctest_folder() {
    local build=$tree/build/$RUN_TEST_ARCH
    mkdir -p "$1"
    cat >"$1/CTestTestfile.cmake" <<EOF_CTEST
add_test(start "bash" "$tree/harness/shared_session.sh" "start" "$RUN_TEST_ARCH" "$1/shared_session")
set_tests_properties(start PROPERTIES FIXTURES_SETUP session ENVIRONMENT "WINE_SESSION_ARCH=$RUN_TEST_ARCH;LIFELINE=$build/harness/lifeline")
add_test(stop "bash" "$tree/harness/shared_session.sh" "stop" "$RUN_TEST_ARCH" "$1/shared_session")
set_tests_properties(stop PROPERTIES FIXTURES_CLEANUP session ENVIRONMENT "WINE_SESSION_ARCH=$RUN_TEST_ARCH")
EOF_CTEST
}

a_ctest_entry() {
    local folder=$1 name=$2 session=$3 word words='' properties
    shift 3
    for word in "$@"; do
        word=${word//\\/\\\\}
        words+=" \"${word//\"/\\\"}\""
    done
    properties="ENVIRONMENT \"WINE_SESSION_ARCH=$RUN_TEST_ARCH\""
    if [ "$session" = shared ]; then
        properties="FIXTURES_REQUIRED session ENVIRONMENT \"WINE_SESSION_ARCH=$RUN_TEST_ARCH;WINE_SESSION_SHARED=$folder/shared_session\""
        set -- --shared
    else
        set --
    fi
    {
        echo "add_test($name \"$tree/build/$RUN_TEST_ARCH/harness/entry_cpu\" \"bash\" \"$tree/harness/with_wine.sh\" \"--fresh\" ${1:+\"$1\" }\"--\"$words)"
        echo "set_tests_properties($name PROPERTIES $properties)"
    } >>"$folder/CTestTestfile.cmake"
}

a_program_entry() {
    local build=$tree/build/$RUN_TEST_ARCH
    # shellcheck disable=SC2016 # expanded in the session
    a_ctest_entry "$1" "$2" "$3" bash -c '"$WINE_SESSION_LOADER" "$0" "$1"' \
        "$build/tests/e2e/launcher.exe" "Z:$build/tarvex1/tarvex1.exe"
}
