# The Debian package: `cmake --build BUILD --target package`, or `cpack` in BUILD.
# dpkg-shlibdeps finds the libraries the program links; the Qt platform plugins are loaded
# at run time, so no linker can see that they are needed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvander)  # Debian's package names are lower case
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvander developers")
set(CPACK_PACKAGE_CONTACT "The Korvander developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel for a local MySQL-compatible server")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KORVANDER_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-server, mariadb-client")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korvander keeps the paths of a MySQL-compatible server program and of its
administration program, starts and stops the server, tells whether it is
running, and shows a tree of the running server's databases, tables,
processes and connection details.")

include(CPack)
