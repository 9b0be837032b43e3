# SPDX-License-Identifier: MIT
# What an installation holds besides the programs and profiles (manual pages,
# AppStream metadata, copyright, changelog), and the Debian package of it:
#   cpack -G DEB (in the build folder; scripts/package.sh does all of it)
include(GNUInstallDirs)
set(dxfcut_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(dxfcut_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/dxfcut)
set(DXFCUT_PACKAGE_MAINTAINER "the dxfcut authors <dxfcut@example.org>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

# Manual pages from the programs' --help, so they never drift from it.
find_program(DXFCUT_HELP2MAN help2man)
option(DXFCUT_MAN "Make and install the manual pages (needs help2man)" ON)
if(DXFCUT_MAN AND NOT DXFCUT_HELP2MAN)
  message(STATUS "help2man not found: no manual pages")
endif()

# dxfcut_man_page(target summary): TARGET.1.gz from TARGET --help and packaging/TARGET.h2m.
function(dxfcut_man_page target)
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${DXFCUT_HELP2MAN} --no-info --no-discard-stderr --section=1
            --include=${dxfcut_packaging}/${target}.h2m --output=${page} $<TARGET_FILE:${target}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${target} ${dxfcut_packaging}/${target}.h2m
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

if(DXFCUT_MAN AND DXFCUT_HELP2MAN)
  dxfcut_man_page(dxfcut)
  if(DXFCUT_BUILD_GUI)
    dxfcut_man_page(dxfcut-gui)
  endif()
endif()

if(DXFCUT_BUILD_GUI)
  configure_file(${dxfcut_packaging}/org.dxfcut.dxfcut_gui.metainfo.xml
                 ${PROJECT_BINARY_DIR}/packaging/org.dxfcut.dxfcut_gui.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/org.dxfcut.dxfcut_gui.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Debian's changelog of a native package, compressed reproducibly (-n: no name, no time).
configure_file(${dxfcut_packaging}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(dxfcut-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${dxfcut_packaging}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${dxfcut_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dxfcut)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${DXFCUT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert DXF drawings into G-code for CNC cutting machines")
set(CPACK_PACKAGE_DESCRIPTION [=[dxfcut turns a 2-D drawing in DXF (text) form into a G-code program for
the machine of a profile: the classic machine it was first written for,
GRBL 1.1, LinuxCNC, or a profile file of a shop's own.

The package holds the command dxfcut and the window dxfcut-gui, which lists
the cutting line and draws the program with every problem of the drawing at
its place.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};dxfcut;ALL;/")
include(CPack)
