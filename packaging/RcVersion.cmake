# korvander_rc_version(<script.rc> <out-var>)
# Sets <out-var> to the FILEVERSION of the script's version block, as "a.b.c.d", so that the
# resource script stays the one place where the version is written.
function(korvander_rc_version script out_var)
    file(STRINGS ${script} lines REGEX "^[ \t]*FILEVERSION[ \t]")
    list(LENGTH lines count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${script}: expected one FILEVERSION line, found ${count}")
    endif()
    set(number "[ \t]*([0-9]+)[ \t]*")
    if(NOT lines MATCHES "FILEVERSION${number},${number},${number},${number}\r?$")
        message(FATAL_ERROR "${script}: FILEVERSION is not four numbers: ${lines}")
    endif()
    set(${out_var} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}" PARENT_SCOPE)
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND
            PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
    endif()
endfunction()
