# Every target of the project gets the same warning set, so no block is copied.
function(dxfcut_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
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
