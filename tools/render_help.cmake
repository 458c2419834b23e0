# cmake -DGROFF=... -DMANUAL=page.1 -DOUTPUT=help.txt -P render_help.cmake
# The manual page as the plain text of the help window: left-adjusted and unhyphenated, which
# reads better in a window than a justified page, without the page's top and bottom margins.
get_filename_component(folder ${OUTPUT} DIRECTORY)
set(layout ${folder}/help-layout.tr)
file(WRITE ${layout} ".ad l\n")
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
file(WRITE ${OUTPUT} "${text}")
