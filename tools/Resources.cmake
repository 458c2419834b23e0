# korvander_embed_resources(<target> <script.rc>)
# Gives <target> the tables of a resource script, written by tools/resource_tables.py when the
# build runs (a malformed script stops the build with its line), and the files under the
# script's res/ folder as Qt resources under :/korvander/, where the icon table names them.
# A library hands both to each program that links it: the layer below reaches them only by
# name, so an archive member holding them would never be pulled in.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KORVANDER_RESOURCE_TABLES ${CMAKE_CURRENT_LIST_DIR}/resource_tables.py)

function(korvander_embed_resources target script)
    get_filename_component(dir ${script} DIRECTORY)
    get_filename_component(name ${script} NAME_WE)
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/res/*)
    set(tables ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.cpp)
    add_custom_command(OUTPUT ${tables}
        COMMAND Python3::Interpreter ${KORVANDER_RESOURCE_TABLES} ${script} ${tables} :/korvander/
        DEPENDS ${script} ${headers} ${KORVANDER_RESOURCE_TABLES}
        COMMENT "Writing the tables of ${name}.rc"
        VERBATIM)
    add_library(${target}_tables OBJECT ${tables})
    target_include_directories(${target}_tables PRIVATE ${KORVANDER_INCLUDE_ROOT})
    qt_add_resources(${target} ${target}_files PREFIX /korvander BASE ${dir} FILES ${files})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE ${target}_tables)
    else()
        target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${target}_tables>)
    endif()
endfunction()
