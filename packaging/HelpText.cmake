# The short help that F1 shows is the manual page, rendered as plain text when the project
# is configured and compiled into the platform library, so there is one text to keep.
find_program(KORVANDER_GROFF groff REQUIRED)

# Left-adjusted and unhyphenated reads better in a help window than a justified page.
set(help_layout ${CMAKE_CURRENT_BINARY_DIR}/help-layout.tr)
file(WRITE ${help_layout} ".ad l\n")
execute_process(
    COMMAND ${KORVANDER_GROFF} -man -Tascii -P-c -P-b -P-u -rLL=78n -rHY=0 -ww
        ${help_layout} ${manual}
    OUTPUT_VARIABLE help_text
    ERROR_VARIABLE help_errors
    RESULT_VARIABLE help_result)
if(NOT help_result EQUAL 0 OR NOT help_errors STREQUAL "")
    message(FATAL_ERROR "Rendering ${manual} failed (${help_result}):\n${help_errors}")
endif()
string(STRIP "${help_text}" help_text)
# The page's top and bottom margins mean nothing in a window.
string(REGEX REPLACE "\n\n\n+" "\n\n" help_text "${help_text}")

string(HEX "${help_text}" hex)
string(LENGTH "${help_text}" size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/HelpText.cpp CONTENT "// Generated from Korvander.1: do not edit.
#include \"platform/qt/HelpWindow.h\"

namespace {
const unsigned char kHelpText[] = {${bytes} 0};
}  // namespace

std::string_view ProgramHelpText() {
    return std::string_view(reinterpret_cast<const char*>(kHelpText), ${size});
}
")
target_sources(korvander_platform PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/HelpText.cpp)
