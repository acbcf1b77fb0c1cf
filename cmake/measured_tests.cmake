# add_measured_test(NAME COMMAND command...): the ctest entry NAME, whose command runs through
# harness/entry_cpu.cpp: the entry's output then closes with the CPU time its processes took,
# which the test run's table of its costliest entries reads (harness/test_run.sh). Every entry
# is registered so, but the host's GoogleTest cases, a few tenths of a second each.
# The helper runs on this machine, whatever the tree builds for: the Windows trees, whose
# compiler makes Windows programs, build it with the machine's own C++ compiler, and so does the
# host tree, without its sanitizers, so that the helper is the same program in every tree.
find_program(ENTRY_CPU_CXX NAMES c++ g++ REQUIRED DOC "The machine's own C++ compiler")
set(ENTRY_CPU ${CMAKE_BINARY_DIR}/harness/entry_cpu)
set(entry_cpu_flags -std=c++20 -O2 -Wall -Wextra)
if(WARNINGS_AS_ERRORS)
    list(APPEND entry_cpu_flags -Werror)
endif()
add_custom_command(OUTPUT ${ENTRY_CPU}
                   COMMAND ${ENTRY_CPU_CXX} ${entry_cpu_flags} -o ${ENTRY_CPU}
                           ${PROJECT_SOURCE_DIR}/harness/entry_cpu.cpp
                   DEPENDS ${PROJECT_SOURCE_DIR}/harness/entry_cpu.cpp
                   COMMENT "Building the entries' helper harness/entry_cpu for this machine"
                   VERBATIM)
add_custom_target(entry_cpu ALL DEPENDS ${ENTRY_CPU})

function(add_measured_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_COMMAND)
        message(FATAL_ERROR "add_measured_test: add_measured_test(NAME COMMAND command...)")
    endif()
    add_test(NAME ${name} COMMAND ${ENTRY_CPU} ${arg_COMMAND})
endfunction()
