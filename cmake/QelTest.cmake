# qel_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest binary, each of its cases registered with CTest so that `ctest -j` runs them in parallel.
function(qel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qeltesting GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
