# SPDX-License-Identifier: MIT
# Every target of the project gets the same warning set, so no block is copied.
function(dxfcut_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
  if(DXFCUT_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# dxfcut_test(NAME source... [LIBS lib...]): one GoogleTest executable, registered with CTest.
function(dxfcut_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  dxfcut_warnings(${name})
  target_link_libraries(${name} PRIVATE dxfcut_test_support ${T_LIBS} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# dxfcut_core_library(NAME FOLDER source... [LINKS lib...]): one core library per
# folder. Its headers are reachable as "FOLDER/x.h" only to targets that link it,
# so an include against the direction of dependencies fails the build.
function(dxfcut_core_library name folder)
  cmake_parse_arguments(L "" "" "LINKS" ${ARGN})
  add_library(${name} STATIC ${L_UNPARSED_ARGUMENTS})
  dxfcut_folder_headers(${name} ${folder} PUBLIC)
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  dxfcut_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY DXFCUT_CORE_TARGETS ${name})
  foreach(source ${L_UNPARSED_ARGUMENTS})
    set_property(GLOBAL APPEND PROPERTY DXFCUT_CORE_SOURCE_PATHS ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
endfunction()

# Makes the headers of the current folder reachable as "FOLDER/x.h" to target
# and to what links it, and to nothing else.
function(dxfcut_folder_headers target folder scope)
  set(include_root ${PROJECT_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${include_root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${include_root}>)
endfunction()
