# The tests of a GoogleTest program, each known to CTest by its own name, with the labels and
# environment of the program. gtest_discover_tests hands each word of its PROPERTIES on alone:
# LABELS "server;gui" would become the label server and a property named gui, and every
# property after it would go astray. These two lists are set from a file that CTest reads
# after the discovered tests instead.
#
#   korvander_discover_tests(target LABELS label... [ENVIRONMENT NAME=value...]
#                            [TEST_FILTER filter] [PROPERTIES name value...])
#   (PROPERTIES: one word each; TEST_FILTER: gtest's --gtest_filter, at discovery)
include(GoogleTest)

function(korvander_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_FILTER" "LABELS;ENVIRONMENT;PROPERTIES")
    if(NOT arg_LABELS OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "korvander_discover_tests(${target}): LABELS, and nothing unknown")
    endif()
    set(filter)
    if(arg_TEST_FILTER)
        set(filter TEST_FILTER ${arg_TEST_FILTER})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${filter} PROPERTIES ${arg_PROPERTIES})
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${script}
        "if(${target}_TESTS)\n"
        "    set_tests_properties(\${${target}_TESTS} PROPERTIES\n"
        "        LABELS [==[${arg_LABELS}]==] ENVIRONMENT [==[${arg_ENVIRONMENT}]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
