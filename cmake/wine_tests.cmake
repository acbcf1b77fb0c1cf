# The functions that register the Windows tests as ctest entries, for tests/win32, tests/e2e and
# tests/release. ctest starts every entry that needs Wine through harness/with_wine.sh: an
# end-to-end test in a Wine session of its own, a fresh prefix and an Xvfb display of its own,
# so that entries run side by side (ctest -j) and none sees another's windows; a GoogleTest
# program in the session that scripts/test.sh keeps for all of them, one at a time, or in a
# session of its own when run by hand. Every entry's name begins with the architecture, since
# scripts/test.sh runs both trees' entries in one ctest. For example:
#   ctest --preset win32 -j 2
# One ctest entry per executable: every Wine process costs seconds to start, and more under
# qemu-user. The entries use the targets launcher (tests/e2e) and wine_test_support
# (tests/win32).

set(HOST_TREE ${PROJECT_SOURCE_DIR}/build/host CACHE PATH
    "The host tree, whose end-to-end programs the Windows entries run")

# The Windows tree's fixtures (cmake/test_fixtures.cmake): the host tree's end-to-end programs,
# built first there; the prefixes' first boot, once per machine, and a no-op after (under its
# lock, harness/wine_session.sh); and the shared session, on the CPU that the configure kept for
# it, started once the tree is built and its prefix booted, and stopped after its last entry.
if(HOST_TREE STREQUAL "${PROJECT_SOURCE_DIR}/build/host")
    set(e2e_build ${build_tree} host ${build_jobs} --target e2e_programs)
else()
    set(e2e_build ${CMAKE_COMMAND} --build ${HOST_TREE} -j ${build_jobs} --target e2e_programs)
endif()
add_fixture(${WINDOWS_ARCH}.e2e_programs SETUP ${WINDOWS_ARCH}_e2e_programs COMMAND ${e2e_build})
set_tests_properties(${WINDOWS_ARCH}.e2e_programs PROPERTIES RESOURCE_LOCK host_tree
                     TIMEOUT 3600)
set(session_cpu ${session_cpu_${WINDOWS_ARCH}})
add_fixture(${WINDOWS_ARCH}.prefix SETUP ${WINDOWS_ARCH}_prefix
            COMMAND taskset -c ${session_cpu} bash -c
                    "source '${PROJECT_SOURCE_DIR}/harness/wine_session.sh' && wine_session_prepare")
set(SHARED_SESSION ${CMAKE_BINARY_DIR}/Testing/shared_session)
set(shared_session bash ${PROJECT_SOURCE_DIR}/harness/shared_session.sh)
add_fixture(${WINDOWS_ARCH}.shared_session SETUP ${WINDOWS_ARCH}_shared_session
            REQUIRES ${WINDOWS_ARCH}_build ${WINDOWS_ARCH}_prefix
            COMMAND ${shared_session} start ${WINDOWS_ARCH} ${SHARED_SESSION} ${session_cpu})
add_fixture(${WINDOWS_ARCH}.shared_session_stop CLEANUP ${WINDOWS_ARCH}_shared_session
            COMMAND ${shared_session} stop ${WINDOWS_ARCH} ${SHARED_SESSION})
set_tests_properties(${WINDOWS_ARCH}.prefix ${WINDOWS_ARCH}.shared_session
                     ${WINDOWS_ARCH}.shared_session_stop PROPERTIES
                     ENVIRONMENT "WINE_SESSION_ARCH=${WINDOWS_ARCH};LIFELINE=${LIFELINE}")

# refuse_unparsed(FUNCTION): stops the configure when the caller of FUNCTION passed a word that
# its cmake_parse_arguments (prefix arg) did not take.
macro(refuse_unparsed function)
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${function}: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
    endif()
endmacro()

# add_wine_test(NAME [COST N] [TURNS] [SESSION option...] [RUNNER command...] COMMAND command...):
# the ctest entry ARCH.NAME, which runs COMMAND through harness/with_wine.sh --fresh with the
# SESSION options, under RUNNER when one is given: in a session of its own, made with
# wine_session_start's options, or with SESSION --shared in the test run's shared session when
# there is one; the entries that share it take turns, under the one lock of this architecture's
# shared session (ctest's RESOURCE_LOCK), which is named here alone; an entry in a session of
# its own asks ctest for a CPU of its own (harness/entry_cpu.cpp). Its environment names the
# architecture, the launcher (E2E_LAUNCHER) and the folder of the entry's pictures of failed
# checks (E2E_PICTURES), beside ctest's log. ctest starts the entries of the highest COST
# first: about the seconds an end-to-end entry took where i386 code is emulated; a 64-bit one,
# whose code never is, takes about a third of that, so that the longest entries start first and
# short ones fill the end. The GoogleTest programs, which take turns (TURNS), come before most
# of those whatever their architecture, so that their turns go on beside the others instead of
# one after another at the end with a CPU idle.
function(add_wine_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "TURNS" "COST" "SESSION;RUNNER;COMMAND")
    refuse_unparsed(add_wine_test)
    if(NOT arg_COST)
        set(arg_COST 0)
    endif()
    if(WINDOWS_ARCH STREQUAL win64 AND NOT arg_TURNS)
        math(EXPR arg_COST "${arg_COST} / 3")
    endif()
    add_measured_test(${WINDOWS_ARCH}.${name}
                      COMMAND ${arg_RUNNER} bash ${PROJECT_SOURCE_DIR}/harness/with_wine.sh --fresh ${arg_SESSION} --
                              ${arg_COMMAND})
    set_tests_properties(${WINDOWS_ARCH}.${name} PROPERTIES
                         ENVIRONMENT "WINE_SESSION_ARCH=${WINDOWS_ARCH};E2E_LAUNCHER=$<TARGET_FILE:launcher>;E2E_PICTURES=${CMAKE_BINARY_DIR}/Testing/pictures/${WINDOWS_ARCH}.${name}"
                         COST ${arg_COST})
    require_fixtures(${WINDOWS_ARCH}.${name} ${WINDOWS_ARCH}_prefix)
    if("--shared" IN_LIST arg_SESSION)
        require_fixtures(${WINDOWS_ARCH}.${name} ${WINDOWS_ARCH}_shared_session)
        set_property(TEST ${WINDOWS_ARCH}.${name} APPEND PROPERTY ENVIRONMENT
                     WINE_SESSION_SHARED=${SHARED_SESSION})
        set_tests_properties(${WINDOWS_ARCH}.${name} PROPERTIES
                             RESOURCE_LOCK ${WINDOWS_ARCH}_shared_session)
    else()
        set_tests_properties(${WINDOWS_ARCH}.${name} PROPERTIES RESOURCE_GROUPS cpus:1)
    endif()
endfunction()

# add_gtest_under_wine(TARGET [NAME NAME] [COST N] [ALONE] [ARGS arg...]): a GoogleTest
# executable as a ctest entry (of the target's name unless NAME is given), with --shared: in the
# test run's shared session of its architecture when there is one (taking turns in it, see
# add_wine_test), else in a session of its own; ALONE leaves out --shared, and so the lock, for a
# session of its own always. harness/run_gtest.sh gives the verdict, from the exit code and
# GoogleTest's own closing lines together. The program runs under the launcher, with its output
# on the entry's own, and the launcher's last line gives the test program's Windows exit code,
# never the Unix status of a Wine process (see docs/testing.md, Exit codes). The launcher takes
# the program by its Windows path; drive Z: is the host's root.
function(add_gtest_under_wine target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "ALONE" "NAME;COST" "ARGS")
    refuse_unparsed(add_gtest_under_wine)
    if(NOT arg_NAME)
        set(arg_NAME ${target})
    endif()
    if(arg_ALONE)
        set(session)
    else()
        set(session TURNS SESSION --shared)
    endif()
    add_wine_test(${arg_NAME} COST ${arg_COST} ${session}
                  RUNNER bash ${PROJECT_SOURCE_DIR}/harness/run_gtest.sh
                  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:launcher>
                          Z:$<TARGET_FILE:${target}> ${arg_ARGS})
endfunction()

# compile_as_test_code(TARGET): the target's own sources, those in the folder that calls this,
# compiled without optimisation: optimising test code buys nothing and costs most of the build.
# What a test takes from a program's folder, its resource script, keeps its own options: the
# programs' code comes into the tests as the programs' own object libraries.
function(compile_as_test_code target)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE
                   OUTPUT_VARIABLE path)
        cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR ${path} NORMALIZE own)
        if(own AND NOT MSVC)
            set_property(SOURCE ${path} PROPERTY COMPILE_OPTIONS -O0)
        endif()
    endforeach()
endfunction()

# add_wine_gtest(TARGET SOURCES source... [LIBRARIES library...] [COST N] [ALONE]): a GoogleTest
# program built from SOURCES and linked with LIBRARIES and GoogleTest's main, with
# wine_test_support's precompiled header and its own code compiled as test code
# (compile_as_test_code), registered as the entry ARCH.TARGET in the shared session, or with
# ALONE in a session of its own (add_gtest_under_wine).
function(add_wine_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "ALONE" "COST" "SOURCES;LIBRARIES")
    refuse_unparsed(add_wine_gtest)
    add_executable(${target} ${arg_SOURCES})
    target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
    target_precompile_headers(${target} REUSE_FROM wine_test_support)
    compile_as_test_code(${target})
    set(alone)
    if(arg_ALONE)
        set(alone ALONE)
    endif()
    add_gtest_under_wine(${target} COST ${arg_COST} ${alone})
endfunction()
