# add_machine_program(NAME OUTPUT PATH SOURCES source... [LIBRARIES flag...]): the program PATH
# for this machine, whatever the tree builds for: the Windows trees, whose compiler makes Windows
# programs, build it with the machine's own C++ compiler, and so does the host tree, without its
# sanitizers, so that the program is the same in every tree. Each source is an object of its own,
# so that they compile side by side; its header dependencies come from the compiler's depfile.
# The target NAME, built by default, makes it.
find_program(MACHINE_CXX NAMES c++ g++ REQUIRED DOC "The machine's own C++ compiler")
set(machine_cxx_flags -std=c++20 -O1 -Wall -Wextra)
if(WARNINGS_AS_ERRORS)
    list(APPEND machine_cxx_flags -Werror)
endif()
function(add_machine_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT" "SOURCES;LIBRARIES")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_OUTPUT OR NOT arg_SOURCES)
        message(FATAL_ERROR "add_machine_program: add_machine_program(NAME OUTPUT PATH "
                            "SOURCES source... [LIBRARIES flag...])")
    endif()
    set(objects)
    foreach(source IN LISTS arg_SOURCES)
        get_filename_component(stem ${source} NAME_WE)
        set(object ${CMAKE_CURRENT_BINARY_DIR}/${name}.dir/${stem}.o)
        add_custom_command(OUTPUT ${object}
                           COMMAND ${MACHINE_CXX} ${machine_cxx_flags} -MD -MF ${object}.d -c
                                   ${source} -o ${object}
                           DEPENDS ${source}
                           DEPFILE ${object}.d
                           COMMENT "Building ${stem}.o of ${name} for this machine"
                           VERBATIM)
        list(APPEND objects ${object})
    endforeach()
    add_custom_command(OUTPUT ${arg_OUTPUT}
                       COMMAND ${MACHINE_CXX} -o ${arg_OUTPUT} ${objects} ${arg_LIBRARIES}
                       DEPENDS ${objects}
                       COMMENT "Linking ${name} for this machine"
                       VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${arg_OUTPUT})
endfunction()

# add_measured_test(NAME COMMAND command...): the ctest entry NAME, after the tree's build
# (require_fixtures, cmake/test_fixtures.cmake), whose command runs through
# harness/entry_cpu.cpp: the entry's output then closes with the CPU time its processes took,
# which the test run's table of its costliest entries reads (harness/test_run.sh). Every entry
# is registered so, but the host's GoogleTest cases, a few tenths of a second each. The helper
# runs on this machine, whatever the tree builds for (add_machine_program).
set(ENTRY_CPU ${CMAKE_BINARY_DIR}/harness/entry_cpu)
add_machine_program(entry_cpu OUTPUT ${ENTRY_CPU}
                    SOURCES ${PROJECT_SOURCE_DIR}/harness/entry_cpu.cpp)
# What keeps a shared session no longer than the ctest that started it (harness/shared_session.sh).
set(LIFELINE ${CMAKE_BINARY_DIR}/harness/lifeline)
add_machine_program(lifeline OUTPUT ${LIFELINE} SOURCES ${PROJECT_SOURCE_DIR}/harness/lifeline.cpp)

function(add_measured_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_COMMAND)
        message(FATAL_ERROR "add_measured_test: add_measured_test(NAME COMMAND command...)")
    endif()
    add_test(NAME ${name} COMMAND ${host_turn} ${ENTRY_CPU} ${arg_COMMAND})
    require_fixtures(${name} ${TREE}_build)
    take_host_turn(${name})
endfunction()
