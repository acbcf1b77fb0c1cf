# add_measured_test(NAME COMMAND command...): the ctest entry NAME, whose command runs through
# harness/entry_cpu.sh: the entry's output then closes with the CPU time its processes took,
# which the test run's table of its costliest entries reads (harness/test_run.sh). Every entry
# is registered so, but the host's GoogleTest cases, a few tenths of a second each.
function(add_measured_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "COMMAND")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_COMMAND)
        message(FATAL_ERROR "add_measured_test: add_measured_test(NAME COMMAND command...)")
    endif()
    add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/harness/entry_cpu.sh ${arg_COMMAND})
endfunction()
