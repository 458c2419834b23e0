# korvander_embed_resources(<target> <script.rc>)
# Compiles the resource script, the headers beside it and everything under its res/ folder
# into <target> as byte arrays, so that the program carries its own resources. The script
# comes first; the others are named by their path relative to the script's folder.
function(korvander_embed_resources target script)
    get_filename_component(dir ${script} DIRECTORY)
    get_filename_component(script_name ${script} NAME)
    file(GLOB headers RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*.h)
    file(GLOB_RECURSE assets RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/res/*)
    set(arrays "")
    set(entries "")
    set(index 0)
    foreach(name ${script_name} ${headers} ${assets})
        set_property(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dir}/${name})
        file(READ ${dir}/${name} hex HEX)
        string(LENGTH "${hex}" hex_length)
        math(EXPR size "${hex_length} / 2")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(APPEND arrays "const unsigned char kFile${index}[] = {${bytes} 0};\n")
        string(APPEND entries "        {\"${name}\", kFile${index}, ${size}},\n")
        math(EXPR index "${index} + 1")
    endforeach()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
    file(CONFIGURE OUTPUT ${out} CONTENT "// Generated from ${script_name}: do not edit.
#include \"platform/Resources.h\"

namespace {
${arrays}}  // namespace

const std::vector<EmbeddedFile>& EmbeddedProgramFiles() {
    static const std::vector<EmbeddedFile> files = {
${entries}    };
    return files;
}
")
    # A library hands the file to each program that links it: the layer below refers to
    # the files, so an archive member holding them would never be pulled in.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${out})
    else()
        target_sources(${target} INTERFACE ${out})
    endif()
endfunction()
