# cmake -DGROFF=... -DMANUAL=page.1 -DOUTPUT=help.txt -P render_help.cmake
# The manual page as the plain text of the help window: left-adjusted and unhyphenated, which
# reads better in a window than a justified page, without the page's top and bottom margins.
# The terminal draws a bullet as "+", backspace, "o"; a window would show the backspace as a
# box, so the bullet is a plain "*" here, and any other overstrike fails the build.
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(layout ${folder}/help-layout.tr)
file(WRITE ${layout} ".ad l\n.char \\[bu] *\n")
execute_process(
    COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u -rLL=78n -rHY=0 -ww ${layout} ${MANUAL}
    OUTPUT_VARIABLE text
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "Rendering ${MANUAL} failed (${result}):\n${errors}")
endif()
string(STRIP "${text}" text)
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
string(ASCII 8 backspace)
string(FIND "${text}" "${backspace}" overstrike)
if(NOT overstrike EQUAL -1)
    string(SUBSTRING "${text}" 0 ${overstrike} before)
    string(REGEX MATCHALL "\n" lines "${before}")
    list(LENGTH lines line)
    math(EXPR line "${line} + 1")
    message(FATAL_ERROR "Rendering ${MANUAL}: an overstrike (backspace) on line ${line} of the "
        "help text; give its character a plain form in ${CMAKE_CURRENT_LIST_FILE}")
endif()
file(WRITE ${OUTPUT} "${text}")
