# Separate contours: its own library on the standard library alone, built once
# more without exceptions like the core.
set(DXFCUT_CONTOUR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/contours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nesting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/point_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tour.cpp)
set(DXFCUT_CONTOUR_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion)

add_library(dxfcut_contours STATIC ${DXFCUT_CONTOUR_SOURCES})
target_include_directories(dxfcut_contours PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(dxfcut_contours PRIVATE ${DXFCUT_CONTOUR_FLAGS})
dxfcut_warnings(dxfcut_contours)

add_library(dxfcut_contours_noexcept OBJECT ${DXFCUT_CONTOUR_SOURCES})
target_include_directories(dxfcut_contours_noexcept PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(dxfcut_contours_noexcept PRIVATE ${DXFCUT_CONTOUR_FLAGS} -fno-exceptions)
dxfcut_warnings(dxfcut_contours_noexcept)
