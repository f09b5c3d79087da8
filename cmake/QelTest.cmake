# qel_add_test(<name> SOURCES <files...> LIBS <targets...> [ENVIRONMENT <VAR=value>]
#              [PROPERTIES <name> <value>...])
# One GoogleTest binary, each of its cases registered with CTest so that `ctest -j` runs them in parallel;
# ENVIRONMENT (one variable) is set for every case, and so are the further test PROPERTIES.
function(qel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qeltesting GTest::gtest GTest::gmock GTest::gtest_main)
  set(properties TIMEOUT 300)
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  list(APPEND properties ${ARG_PROPERTIES})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
