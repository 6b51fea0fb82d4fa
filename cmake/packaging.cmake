# The Debian package: `cpack -G DEB` in the build tree makes morvekplc_<version>_<arch>.deb with both
# programs, the menu entry, the icon and the documents Debian asks for. Its library dependencies are
# read from the programs (dpkg-shlibdeps); what the panel loads at run time is named here.

set(MORVEK_PACKAGE_MAINTAINER "MorvekPLC maintainers <maintainers@morvekplc.example>"
    CACHE STRING "Maintainer named in the package: Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvekplc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MORVEK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator panel for Mitsubishi, Keyence and Omron PLCs")
set(CPACK_PACKAGE_DESCRIPTION
    "MorvekPLC shows sixteen word devices of a PLC as rows of a value and
sixteen coloured bit buttons, and lets the operator force bits and words,
with an output history that undoes them. It speaks the MC protocol (3E
frame, binary, TCP or UDP) to Mitsubishi and Keyence PLCs and FINS (UDP or
FINS/TCP) to Omron PLCs, and serves two PLCs at once.

The window is made for touch screens and keyboards. The package also
holds plcsim, a PLC simulator for trying the panel without a PLC.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library link names them: a platform plugin to open any window at all;
# a Japanese font for the captions (without one they show as empty boxes); a speech engine.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-speech-flite-plugin")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME morvekplc_${PROJECT_VERSION})

# The copyright file and the changelog (compressed as Debian keeps it) in share/doc/morvekplc.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/morvekplc)
set(MORVEK_PACKAGE_DATE "Sun, 13 Dec 2026 08:00:00 +0000")
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(morvek_debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${doc_dir})

# The manual pages, compressed as Debian keeps them.
foreach(page morvekplc plcsim)
  configure_file(${PROJECT_SOURCE_DIR}/data/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${CMAKE_BINARY_DIR}/man/${page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(morvek_manual_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

include(CPack)
