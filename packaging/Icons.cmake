# The theme icons are drawn from icon group IDR_MAINFRAME by a tool that embeds the same
# resource script as the program and reads the icon as the program does, so they cannot
# drift from the window's icon.
set(KORVANDER_ICON_ROOT ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(tools ${PROJECT_SOURCE_DIR}/tools)

add_executable(korvander_icon_export ${tools}/IconExport.cpp ${tools}/IconSvg.cpp)
target_link_libraries(korvander_icon_export PRIVATE korvander_platform Qt6::Gui)
korvander_embed_resources(korvander_icon_export ${PROJECT_SOURCE_DIR}/ui/Korvander.rc)

set(icon_files "")
foreach(size 16x16 32x32)
    list(APPEND icon_files ${KORVANDER_ICON_ROOT}/${size}/apps/${KORVANDER_APP_ID}.png)
endforeach()
list(APPEND icon_files ${KORVANDER_ICON_ROOT}/scalable/apps/${KORVANDER_APP_ID}.svg)

add_custom_command(OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${KORVANDER_ICON_ROOT}
    COMMAND korvander_icon_export ${KORVANDER_ICON_ROOT} ${KORVANDER_APP_ID}
    DEPENDS korvander_icon_export
    COMMENT "Drawing the theme icons from icon group IDR_MAINFRAME")
add_custom_target(korvander_icons ALL DEPENDS ${icon_files})
