# The manual page, with the version and the release date filled in: installed by packaging/
# and rendered by the platform layer as the help that F1 shows, so there is one text to keep.
set(KORVANDER_RELEASE_DATE 2026-12-15)
set(KORVANDER_MANUAL ${PROJECT_BINARY_DIR}/Korvander.1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Korvander.1.in ${KORVANDER_MANUAL} @ONLY)
