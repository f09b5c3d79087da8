# QELVARO_SANITIZE: the whole tree under AddressSanitizer and UndefinedBehaviorSanitizer (clang).
# Every program and library shares the one runtime library (-shared-libsan), so the language
# libraries and the plug-in library loaded at run time use the runtime of the program that loads
# them; the X server, which is not built here, gets it preloaded (QELVARO_SANITIZER_RUNTIME).
# The thread-sanitizer programs cannot share a process with this runtime and are left out of such a
# tree; the ordinary build runs them.
option(QELVARO_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)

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
  add_link_options(-fsanitize=address,undefined -shared-libsan -Wl,-rpath,${qel_sanitizer_dir})
  set(QELVARO_SANITIZER_OPTIONS_FILE ${PROJECT_SOURCE_DIR}/cmake/sanitizer-suppressions.txt)
endif()
