# SPDX-License-Identifier: MIT
# Installs the build into a scratch prefix and checks the desktop pieces:
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(path
    bin/dxfcut
    bin/dxfcut-gui
    share/applications/dxfcut-gui.desktop
    share/icons/hicolor/32x32/apps/dxfcut-gui.png
    share/icons/hicolor/scalable/apps/dxfcut-gui.svg
    share/metainfo/org.dxfcut.dxfcut_gui.metainfo.xml
    share/dxfcut/profiles/grbl.toml
    share/doc/dxfcut/copyright
    share/doc/dxfcut/changelog.gz)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/dxfcut-gui.desktop" desktop)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=dxfcut-gui %f" "Icon=dxfcut-gui" "MimeType=image/vnd.dxf;"
    "Keywords=DXF;G-code;GCode;CNC;CAM;GRBL;LinuxCNC;plasma;laser;router;")
  list(FIND desktop "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "desktop file lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
