# QELVARO_SANITIZE: the whole tree under AddressSanitizer and UndefinedBehaviorSanitizer, with gcc
# (what `make test` builds) or clang (`make sanitize`). Every program and library shares the one
# runtime library (gcc links it shared; clang is told so with -shared-libsan), so the language
# libraries and the plug-in library loaded at run time use the runtime of the program that loads
# them; the X server, which is not built here, gets it preloaded (QELVARO_SANITIZER_RUNTIME).
# The thread-sanitizer programs cannot share a process with this runtime and are left out of such a
# tree; a thread-sanitizer tree runs them.
option(QELVARO_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# QELVARO_THREAD_SANITIZE: every object under ThreadSanitizer, for the programs whose tests start
# threads of their own (QELVARO_THREADED_TESTS in cmake/QelTest.cmake); only their tests are
# registered, and only they and what they need are built.
option(QELVARO_THREAD_SANITIZE "Build everything with ThreadSanitizer and register the threaded tests only" OFF)
# QELVARO_FUZZ: the same, with libFuzzer's coverage in every object and the fuzz targets built as
# libFuzzer programs (fuzz/).
option(QELVARO_FUZZ "Build the fuzz targets for libFuzzer (clang; implies QELVARO_SANITIZE)" OFF)
if(QELVARO_FUZZ)
  set(QELVARO_SANITIZE ON)
endif()
if(QELVARO_SANITIZE AND QELVARO_THREAD_SANITIZE)
  message(FATAL_ERROR "QELVARO_SANITIZE and QELVARO_THREAD_SANITIZE cannot share a tree: their runtimes cannot share a process")
endif()
if(QELVARO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QELVARO_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
if((QELVARO_SANITIZE OR QELVARO_THREAD_SANITIZE) AND NOT CMAKE_CXX_COMPILER_ID STREQUAL CMAKE_C_COMPILER_ID)
  message(FATAL_ERROR "a sanitized tree needs its C and C++ compilers of one kind (both gcc or both clang)")
endif()

# The leak and option defaults are built into every program, so that ctest, a test's child
# programs and a program started by hand all read the same lists.
function(qel_sanitizer_defaults content)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/SanitizerDefaults.c CONTENT "${content}")
  add_library(qelsanitizerdefaults OBJECT ${CMAKE_BINARY_DIR}/SanitizerDefaults.c)
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:qelsanitizerdefaults>")
endfunction()

# A suppressions file as the text of a C string: its comment lines dropped, quotes, backslashes and
# line ends escaped; a change to the file configures the tree again.
function(qel_suppressions_text file out)
  file(READ ${file} text)
  string(REGEX REPLACE "#[^\n]*\n" "" text "${text}")
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(QELVARO_SANITIZER_RUNTIME "")
set(QELVARO_SANITIZER_LIBRARIES "")
# The link option of a library that must name everything it needs (every undefined function found
# in the libraries it links).
set(QELVARO_LIBRARY_NO_UNDEFINED -Wl,-z,defs)
if(QELVARO_SANITIZE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} --print-runtime-dir
      OUTPUT_VARIABLE qel_sanitizer_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(QELVARO_SANITIZER_RUNTIME ${qel_sanitizer_dir}/libclang_rt.asan-x86_64.so)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
      OUTPUT_VARIABLE qel_sanitizer_link OUTPUT_STRIP_TRAILING_WHITESPACE)
    # The file the loader maps (libasan.so.N), not the linker's name for it.
    get_filename_component(QELVARO_SANITIZER_RUNTIME ${qel_sanitizer_link} REALPATH)
  else()
    message(FATAL_ERROR "QELVARO_SANITIZE needs gcc or clang")
  endif()
  if(NOT EXISTS ${QELVARO_SANITIZER_RUNTIME})
    message(FATAL_ERROR "no AddressSanitizer runtime at ${QELVARO_SANITIZER_RUNTIME}: run scripts/install-deps")
  endif()
  # The names under which a sanitized library needs its runtime (gcc's address and undefined-
  # behaviour runtimes are two libraries; clang's is one).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    get_filename_component(QELVARO_SANITIZER_LIBRARIES ${QELVARO_SANITIZER_RUNTIME} NAME)
  else()
    set(QELVARO_SANITIZER_LIBRARIES "")
    foreach(runtime libasan.so libubsan.so)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE qel_runtime_link OUTPUT_STRIP_TRAILING_WHITESPACE)
      get_filename_component(qel_runtime_file ${qel_runtime_link} REALPATH)
      get_filename_component(qel_runtime_name ${qel_runtime_file} NAME)
      string(REGEX REPLACE "^(lib[a-z]+\\.so\\.[0-9]+).*$" "\\1" qel_runtime_name "${qel_runtime_name}")
      list(APPEND QELVARO_SANITIZER_LIBRARIES ${qel_runtime_name})
    endforeach()
  endif()
  # Any undefined behaviour stops the program, so that a test cannot pass over it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(QELVARO_FUZZ)
    # The fuzz programs link everything they test statically, with the runtime, as libFuzzer wants.
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=address,undefined)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_link_options(-fsanitize=address,undefined -shared-libsan -Wl,-rpath,${qel_sanitizer_dir})
  else()
    add_link_options(-fsanitize=address,undefined)
  endif()

  # Leaks of the named system libraries only (cmake/lsan-suppressions.txt); reports of our own are
  # never listed there.
  set(QELVARO_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan-suppressions.txt)
  qel_suppressions_text(${QELVARO_LSAN_SUPPRESSIONS} qel_suppressions)
  qel_sanitizer_defaults(
"// Generated from cmake/lsan-suppressions.txt.
const char* __lsan_default_suppressions(void);
const char* __lsan_default_suppressions(void) { return \"${qel_suppressions}\"; }
const char* __asan_default_options(void);
const char* __asan_default_options(void) { return \"print_suppressions=0\"; }
const char* __ubsan_default_options(void);
const char* __ubsan_default_options(void) { return \"print_stacktrace=1\"; }
")
endif()

if(QELVARO_THREAD_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    message(FATAL_ERROR "QELVARO_THREAD_SANITIZE needs gcc or clang")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # gcc links its runtime shared into programs and libraries alike. clang's lives in each program
  # (its shared form does not start here), which exports it to the libraries it loads: a library
  # leaves the runtime's functions undefined until then.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(QELVARO_LIBRARY_NO_UNDEFINED "")
  endif()
  # Races, lock-order inversions and misused locks stop the program at the first report. The
  # suppressions name the system libraries built without the sanitizer, one by one, with why.
  set(QELVARO_TSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/tsan-suppressions.txt)
  qel_suppressions_text(${QELVARO_TSAN_SUPPRESSIONS} qel_suppressions)
  qel_sanitizer_defaults(
"// Generated from cmake/tsan-suppressions.txt.
const char* __tsan_default_suppressions(void);
const char* __tsan_default_suppressions(void) { return \"${qel_suppressions}\"; }
const char* __tsan_default_options(void);
const char* __tsan_default_options(void) { return \"halt_on_error=1:detect_deadlocks=1:second_deadlock_stack=1:print_suppressions=0\"; }
")
endif()
