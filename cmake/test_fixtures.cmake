# What the entries of a tree need before they run, as ctest entries of their own that they require
# (FIXTURES_REQUIRED), so that ctest -R NAME by hand starts what that entry needs and takes the
# path that the test command takes: the tree's build; in a Windows tree, the host tree's
# end-to-end programs, the prefixes' first boot and the shared session's start and stop. And the
# CPUs that ctest shares out, written here as the tree's file of resources
# (harness/cpu_resources.sh), which the tree's CTestTestfile.cmake names, for ctest by hand and
# for a ctest over several trees alike. For example:
#   ctest --preset win64 -R win64.scene_render_test
# builds the win64 tree, boots its prefix if it was never booted, starts the shared win64
# session, runs the entry in it and stops the session.
execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/harness/cpu_resources.sh
                        ${CMAKE_BINARY_DIR}/cpus.json
                OUTPUT_VARIABLE session_cpus OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(session_cpus)
list(GET session_cpus 0 cpu_count)
list(GET session_cpus 1 session_cpu_win32)
list(GET session_cpus 2 session_cpu_win64)
set(CTEST_RESOURCE_SPEC_FILE ${CMAKE_BINARY_DIR}/cpus.json)
# CTest's dashboard targets are not wanted: only its configuration, which names that file.
set_property(GLOBAL PROPERTY CTEST_TARGETS_ADDED 1)
include(CTest)

# Each build takes half the CPUs: the two Windows trees build side by side, and the host tree's
# beside them at a lower priority. Three builds of a job per CPU kept every CPU waiting on two
# others, and a machine's CPU time grows with the CPUs it keeps busy at once.
math(EXPR build_jobs "(${cpu_count} + 1) / 2")
if(WIN32)
    set(TREE ${WINDOWS_ARCH})
else()
    set(TREE host)
endif()
# add_fixture(NAME SETUP|CLEANUP FIXTURE [REQUIRES fixture...] COMMAND command...): the entry
# NAME, which sets up or cleans up FIXTURE; a build runs before the programs that count CPU time
# are built, and so never through that helper. The fixtures start before everything else.
function(add_fixture name role fixture)
    cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "REQUIRES;COMMAND")
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
    set_tests_properties(${name} PROPERTIES FIXTURES_${role} ${fixture} COST 1000
                         FIXTURES_REQUIRED "${arg_REQUIRES}")
endfunction()

set(build_tree bash ${PROJECT_SOURCE_DIR}/harness/build_tree.sh)
if(TREE STREQUAL host)
    # After the Windows trees' end-to-end programs, which the Windows entries wait for, when it
    # runs beside them; one build at a time in the tree.
    add_fixture(host.build SETUP host_build REQUIRES win32_e2e_programs win64_e2e_programs
                COMMAND nice -n 10 ${build_tree} host ${build_jobs})
    set_tests_properties(host.build PROPERTIES RESOURCE_LOCK host_tree TIMEOUT 3600)
else()
    add_fixture(${TREE}.build SETUP ${TREE}_build COMMAND ${build_tree} ${TREE} ${build_jobs})
    set_tests_properties(${TREE}.build PROPERTIES TIMEOUT 3600)
endif()

# The host tree's entries take one of the three turns that they share (harness/cpu_resources.sh)
# at a lower priority than the Windows entries beside them, whose programs wait on every frame;
# a Windows tree's entries run as they are.
if(TREE STREQUAL host)
    set(host_turn nice -n 10)
else()
    set(host_turn)
endif()
# take_host_turn(ENTRY): ENTRY, of the host tree, takes one of those turns, and a job before any
# Windows entry whenever a turn is free (its COST above theirs): else the host's entries got
# jobs only once no Windows entry was left to start, and ended the run after all of them.
function(take_host_turn entry)
    if(TREE STREQUAL host)
        set_tests_properties(${entry} PROPERTIES RESOURCE_GROUPS host:1 COST 500)
    endif()
endfunction()

# require_fixtures(ENTRY FIXTURE...): ENTRY runs after those fixtures' setup; every entry of a
# tree requires its build (add_measured_test).
function(require_fixtures entry)
    set_property(TEST ${entry} APPEND PROPERTY FIXTURES_REQUIRED ${ARGN})
endfunction()
