# QELVARO_SANITIZE: the whole tree under AddressSanitizer and UndefinedBehaviorSanitizer (clang).
# Every program and library shares the one runtime library (-shared-libsan), so the language
# libraries and the plug-in library loaded at run time use the runtime of the program that loads
# them; the X server, which is not built here, gets it preloaded (QELVARO_SANITIZER_RUNTIME).
# The thread-sanitizer programs cannot share a process with this runtime and are left out of such a
# tree; the ordinary build runs them.
option(QELVARO_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)
# QELVARO_FUZZ: the same, with libFuzzer's coverage in every object and the fuzz targets built as
# libFuzzer programs (fuzz/).
option(QELVARO_FUZZ "Build the fuzz targets for libFuzzer (clang; implies QELVARO_SANITIZE)" OFF)
if(QELVARO_FUZZ)
  set(QELVARO_SANITIZE ON)
endif()

set(QELVARO_SANITIZER_RUNTIME "")
if(QELVARO_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QELVARO_SANITIZE needs clang: configure with CC=clang CXX=clang++")
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} --print-runtime-dir
    OUTPUT_VARIABLE qel_sanitizer_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QELVARO_SANITIZER_RUNTIME ${qel_sanitizer_dir}/libclang_rt.asan-x86_64.so)
  if(NOT EXISTS ${QELVARO_SANITIZER_RUNTIME})
    message(FATAL_ERROR "no AddressSanitizer runtime at ${QELVARO_SANITIZER_RUNTIME}: run scripts/install-deps sanitize")
  endif()
  # Any undefined behaviour stops the program, so that a test cannot pass over it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(QELVARO_FUZZ)
    # The fuzz programs link everything they test statically, with the runtime, as libFuzzer wants.
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=address,undefined)
  else()
    add_link_options(-fsanitize=address,undefined -shared-libsan -Wl,-rpath,${qel_sanitizer_dir})
  endif()

  # The leak suppressions are built into every program, so that ctest, a test's child programs and
  # a program started by hand all read the same list.
  set(QELVARO_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan-suppressions.txt)
  file(READ ${QELVARO_LSAN_SUPPRESSIONS} qel_suppressions)
  string(REGEX REPLACE "#[^\n]*\n" "" qel_suppressions "${qel_suppressions}")
  string(REPLACE "\\" "\\\\" qel_suppressions "${qel_suppressions}")
  string(REPLACE "\"" "\\\"" qel_suppressions "${qel_suppressions}")
  string(REPLACE "\n" "\\n" qel_suppressions "${qel_suppressions}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/SanitizerDefaults.c CONTENT
"// Generated from cmake/lsan-suppressions.txt.
const char* __lsan_default_suppressions(void);
const char* __lsan_default_suppressions(void) { return \"${qel_suppressions}\"; }
const char* __asan_default_options(void);
const char* __asan_default_options(void) { return \"print_suppressions=0\"; }
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QELVARO_LSAN_SUPPRESSIONS})
  add_library(qelsanitizerdefaults OBJECT ${CMAKE_BINARY_DIR}/SanitizerDefaults.c)
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:qelsanitizerdefaults>")
endif()
