# qel_add_test(<name> SOURCES <files...> LIBS <targets...> [ENVIRONMENT <VAR=value>]
#              [PROPERTIES <name> <value>...])
# One GoogleTest binary, each of its cases registered with CTest so that `ctest -j` runs them in parallel;
# ENVIRONMENT (one variable) is set for every case, and so are the further test PROPERTIES.

# The programs whose tests start threads of their own. A thread-sanitizer tree
# (QELVARO_THREAD_SANITIZE) builds these alone, as the target qel_threaded_tests, and registers
# their tests only, labelled ThreadSanitizer.
set(QELVARO_THREADED_TESTS
  # the registry's reference counts, the driver's timers and keyboard monitor
  registry_refcount_tsan_tests driver_os_timer_tsan_tests driver_os_keyboard_tsan_tests
  # the device API's feed and notification threads and its bus clients; the guarded bus calls
  devapi_tests dbus_interface_tests
  # the D-Bus thread, the single-instance lock's raise-up thread and the GUI lock the daemon and the
  # panel share; the daemon's server and window messages from other threads
  enh_common_tests enh_app_tests
  # the daemon's notification thread, LED animation thread, feed threads with the GUI lock
  enh_engine_notify_tsan_tests enh_devices_led_tsan_tests enh_devices_feed_tests enh_devices_window_tests
  enh_plugin_action_window_tests
  # the engine as the daemon runs it: feed threads, notifications, cursor work and timers at once
  enh_engine_concurrency_tests
  # the panel's model with its feed thread, and the panel as a program with its raise-up thread
  cpl_model_tsan_tests cpl_model_tests cpl_app_program_tests)

function(qel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qeltesting GTest::gtest GTest::gmock GTest::gtest_main)
  set(properties TIMEOUT 300)
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  list(APPEND properties ${ARG_PROPERTIES})
  if(QELVARO_THREAD_SANITIZE)
    # Built on request only, and its tests left out.
    if(NOT name IN_LIST QELVARO_THREADED_TESTS)
      return()
    endif()
    list(APPEND properties LABELS ThreadSanitizer)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()
