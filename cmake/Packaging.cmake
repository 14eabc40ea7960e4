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

# The project has no mail address of its own. Whoever builds the package
# for others names themselves (-DDIRWEIGH_MAINTAINER="Name <address>"); the
# package's Maintainer field and the changelog's signature take it.
set(DIRWEIGH_MAINTAINER "" CACHE STRING
    "Name <address> of whoever builds the Debian package")
if(DIRWEIGH_MAINTAINER)
  set(DIRWEIGH_CHANGELOG_SIGNATURE "${DIRWEIGH_MAINTAINER}")
else()
  set(DIRWEIGH_CHANGELOG_SIGNATURE "The Dirweigh developers <>")
endif()
# A native package's changelog, in Debian's format, compressed as Debian
# keeps it.
set(dirweigh_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${dirweigh_changelog} @ONLY)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${dirweigh_changelog}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${dirweigh_changelog} > ${dirweigh_changelog}.gz
    DEPENDS ${dirweigh_changelog} VERBATIM)
  add_custom_target(dirweigh_changelog ALL DEPENDS ${dirweigh_changelog}.gz)
  install(FILES ${dirweigh_changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${dirweigh_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME dirweigh)
set(CPACK_PACKAGE_VERSION 2.0a)  # the version the program shows
set(CPACK_PACKAGE_VENDOR "The Dirweigh developers")
if(DIRWEIGH_MAINTAINER)
  set(CPACK_PACKAGE_CONTACT "${DIRWEIGH_MAINTAINER}")
else()
  set(CPACK_PACKAGE_CONTACT "The Dirweigh developers")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compute used disk space in a directory tree")
# Lines under 80 characters, as the control file's description wants them.
set(CPACK_PACKAGE_DESCRIPTION "\
Dirweigh shows how much space a directory tree uses: one row for the files
directly in the chosen directory and one row per subdirectory with its whole
subtree, with file counts, megabytes and percent, as a list or as a chart.

Lists can be saved as plain-text reports, also without a window
(dirweigh --report), and written as CSV for other programs (dirweigh --csv).")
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
