# wxWidgets (GTK 3, Unicode) for the programs with windows, as the INTERFACE target qelwx. Its headers
# are heavy: keep them out of headers that much of a program includes.
if(NOT TARGET qelwx)
  find_package(wxWidgets REQUIRED COMPONENTS core base)
  add_library(qelwx INTERFACE)
  target_include_directories(qelwx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(qelwx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(qelwx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(qelwx INTERFACE ${wxWidgets_LIBRARIES})
endif()
