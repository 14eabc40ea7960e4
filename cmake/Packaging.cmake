# Installing the man page and building a Debian package with
# `cpack -G DEB` in the build folder.
find_program(GZIP_PROGRAM gzip)
if(GZIP_PROGRAM)
  # Debian keeps man pages compressed; -n leaves the time out, so the
  # package is the same on every build.
  set(dirweigh_man ${CMAKE_CURRENT_BINARY_DIR}/dirweigh.1.gz)
  add_custom_command(OUTPUT ${dirweigh_man}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/dirweigh.1 > ${dirweigh_man}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/dirweigh.1 VERBATIM)
  add_custom_target(dirweigh_man ALL DEPENDS ${dirweigh_man})
else()
  set(dirweigh_man ${PROJECT_SOURCE_DIR}/docs/dirweigh.1)
endif()
install(FILES ${dirweigh_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_PACKAGE_NAME dirweigh)
set(CPACK_PACKAGE_VERSION 2.0a)  # the version the program shows
set(CPACK_PACKAGE_VENDOR "The Dirweigh developers")
set(CPACK_PACKAGE_CONTACT "The Dirweigh developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compute used disk space in a directory tree")
set(CPACK_PACKAGE_DESCRIPTION "Dirweigh shows how much space a directory tree uses: \
one row for the files directly in the chosen directory and one row per subdirectory \
with its whole subtree, with file counts, megabytes and percent, as a list or a chart. \
Lists can be saved as plain-text reports, also without a window (dirweigh --report).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # dirweigh_2.0a_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are laid out for Liberation Sans (other fonts may clip their
# captions); Qt's own dialog texts come from its translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
