#!/usr/bin/env bats
# scripts/run.sh as a user who is not root (nobody), on a machine with every package installed:
# the set-up asks for nothing, the up-to-date build tree is only read, and the program runs in
# the user's own prefix, is pictured and ends with 0, as for root. And ctest by hand as that user:
# an entry in the shared session that its fixture starts passes, and ctest killed by SIGKILL
# leaves no process.
# The user runs the command in a tree of their own, as run_no_window.bats does: links to the
# repository's files, the build tree among them (root's, which the user may read and not
# write), and a build/ of the user's for what a run writes (its build log, its run folder, its
# screenshot and its prefixes). Wine takes a prefix only from its owner, and the kernel lets a
# user hard-link only files of their own: the test run's booted prefixes are copied as a
# session copies them, their DLLs hard links that stay root's and that Wine only reads,
# everything else the user's, and so is the session's prefix made from them, since the user's
# own copy could not link root's DLLs. (Booting a prefix as the user works too, and costs a
# prefix's boot.) Where the user cannot read the repository, the tree holds copies of its files
# instead, and the command then builds the program in the user's own build tree.
bats_require_minimum_version 1.5.0
load ../harness/assertions

# The user, and the words that start a program as that user.
user_id=65534
as_user=(setpriv --reuid="$user_id" --regid="$user_id" --clear-groups)

setup() {
    root=$(cd "$BATS_TEST_DIRNAME/../.." && pwd)
    tree=$BATS_TEST_TMPDIR/tree
    home=$BATS_TEST_TMPDIR/home
    mkdir -p "$tree/build/wine" "$home/tmp"
    # The user reaches the test's folders, and the run's temporary folder that holds them.
    local folder=$BATS_TEST_TMPDIR
    while [ "$folder" != / ]; do
        [[ $(stat -c %A "$folder") = *x ]] || chmod a+x "$folder"
        folder=$(dirname "$folder")
    done
    local entry linked=yes
    "${as_user[@]}" test -r "$root/scripts/run.sh" -a -x "$root/build/$RUN_TEST_ARCH" ||
        linked=no
    for entry in "$root"/* "$root"/.[!.]*; do
        case $(basename "$entry") in
        build | .git) ;;
        *) if [ $linked = yes ]; then ln -s "$entry" "$tree/"; else cp -r "$entry" "$tree/"; fi ;;
        esac
    done
    [ $linked = no ] || ln -s "$root/build/$RUN_TEST_ARCH" "$tree/build/"
    local prefixes=$tree/build/wine
    source "$root/harness/wine_session.sh"
    for entry in base settings; do
        wine_session_copy "$root/build/wine/$RUN_TEST_ARCH-$entry" \
            "$prefixes/$RUN_TEST_ARCH-$entry"
    done
    wine_session_copy "$prefixes/$RUN_TEST_ARCH-settings" "$prefixes/$RUN_TEST_ARCH"
    # Everything but the hard links, which are the test run's prefixes' files too.
    find "$tree" "$home" ! \( -type f -links +1 \) -exec chown -h "$user_id:$user_id" {} +
    touch "$BATS_TEST_TMPDIR/before"
}

@test "scripts/run.sh as a user who is not root: the program runs and is pictured, 0" {
    run "${as_user[@]}" env -u DISPLAY -u WINE_SESSION_ROOT -u WINEPREFIX HOME="$home" \
        USER=nobody LOGNAME=nobody TMPDIR="$home/tmp" \
        "$tree/scripts/run.sh" --arch "$RUN_TEST_ARCH" tarvex1 1
    assert_success
    local shot=$tree/build/screenshots/tarvex1-$RUN_TEST_ARCH.png
    assert_line "tarvex1 exited with code 0; screenshot: $shot"
    assert [ -s "$shot" ]
    # What the run wrote is the user's, in the user's tree.
    run find "$tree/build/" -newer "$BATS_TEST_TMPDIR/before" ! -user "$user_id" -print -quit
    assert_output ""
}

@test "ctest by hand as a user who is not root: an entry passes in the shared session, and SIGKILL leaves nothing" {
    source "$root/harness/wait.sh"
    load ctest_folder
    load run_processes
    # Every process of the user's run inherits it.
    local marker=USER_CTEST_RUN=$BATS_TEST_TMPDIR
    local folder=$BATS_TEST_TMPDIR/ctest build=$tree/build/$RUN_TEST_ARCH out=$BATS_TEST_TMPDIR/out
    local user_run=(env -u DISPLAY -u WINE_SESSION_ROOT -u WINEPREFIX -u WINE_SESSION_SHARED
        -u NAMESPACES_TMPDIR HOME="$home" USER=nobody LOGNAME=nobody TMPDIR="$home/tmp" "$marker")
    # A GoogleTest program of the shared session's, under the launcher as its entry runs it.
    a_ctest_folder "$folder"
    local loader=wine
    [ "$RUN_TEST_ARCH" = win32 ] || loader=$tree/harness/wine64_loader.sh
    a_ctest_entry "$folder" scene shared "$loader" "$build/tests/e2e/launcher.exe" \
        "Z:$build/tests/win32/scene_render_test.exe"
    chown -R "$user_id:$user_id" "$folder"
    run "${as_user[@]}" "${user_run[@]}" ctest --test-dir "$folder" --output-on-failure
    assert_success
    assert_line --partial "100% tests passed, 0 tests failed out of 3"
    run cat "$folder/Testing/Temporary/LastTest.log"
    assert_line --regexp "^with_wine: in the shared $RUN_TEST_ARCH session of "
    assert_line --regexp "^\[  PASSED  \] [0-9]+ tests\.$"

    # Killed while a program runs in the session: ctest runs no cleanup, and nothing is left.
    rm -rf "$folder"
    a_ctest_folder "$folder"
    a_program_entry "$folder" program shared
    chown -R "$user_id:$user_id" "$folder"
    "${as_user[@]}" "${user_run[@]}" ctest --test-dir "$folder" >"$out" 2>&1 3>&- &
    local ctest=$!
    if ! wait_until 300 "the program's start" programs_named tarvex1.exe 1; then
        cat "$out"
        kill -KILL "$ctest"
        return 1
    fi
    kill -KILL "$ctest"
    wait "$ctest" || true
    run wait_until 60 "the end of every process of the user's run" no_process_of_the_run
    assert_success
}
