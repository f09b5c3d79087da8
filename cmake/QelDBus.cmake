# D-Bus adaptors and proxies are generated from the interface descriptions at build time, so that the
# driver, the client library and the programs all marshal exactly what the XML says.
find_program(QEL_DBUSXX_XML2CPP dbusxx-xml2cpp REQUIRED)
if(NOT TARGET PkgConfig::QelDBusCxx)
  pkg_check_modules(QelDBusCxx REQUIRED IMPORTED_TARGET GLOBAL dbus-c++-1)
endif()
set(QEL_DBUS_FINISH_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/QelDBusFinish.cmake)

# The byte-array writer of the generated code (dbus/DBusByteArray.h), for hand-written messages too.
if(NOT TARGET qeldbusbytearray)
  add_library(qeldbusbytearray INTERFACE)
  target_include_directories(qeldbusbytearray INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../dbus)
  target_link_libraries(qeldbusbytearray INTERFACE PkgConfig::QelDBusCxx)
endif()

# qel_dbus_generate(<target> <xml> ADAPTOR|PROXY [HEADER <name.h>])
# Runs dbusxx-xml2cpp on <xml> (relative to the calling folder) into the build tree and makes the
# INTERFACE library <target>: linking it puts the generated header (default name <target>.h) on the
# include path, links dbus-c++ and orders the generation before the compile.
# An adaptor's methods take a trailing `::DBus::Error& error`; a method that sets it is answered with
# that error in place of its out-arguments. A proxy is the generator's own: an error reply throws.
function(qel_dbus_generate target xml)
  cmake_parse_arguments(ARG "ADAPTOR;PROXY" "HEADER" "" ${ARGN})
  if(ARG_ADAPTOR AND NOT ARG_PROXY)
    set(kind adaptor)
  elseif(ARG_PROXY AND NOT ARG_ADAPTOR)
    set(kind proxy)
  else()
    message(FATAL_ERROR "qel_dbus_generate(${target}): say ADAPTOR or PROXY")
  endif()
  if(NOT ARG_HEADER)
    set(ARG_HEADER ${target}.h)
  endif()
  get_filename_component(xml_path ${xml} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/dbusgen/${target})
  set(header ${out_dir}/${ARG_HEADER})
  set(raw ${out_dir}/raw/${ARG_HEADER})
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}/raw
    COMMAND ${QEL_DBUSXX_XML2CPP} ${xml_path} --${kind}=${raw}
    COMMAND ${CMAKE_COMMAND} -DIN=${raw} -DOUT=${header} -DKIND=${kind} -P ${QEL_DBUS_FINISH_SCRIPT}
    DEPENDS ${xml_path} ${QEL_DBUS_FINISH_SCRIPT}
    COMMENT "Generating D-Bus ${kind} ${ARG_HEADER}"
    VERBATIM)
  add_custom_target(${target}_generate DEPENDS ${header})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_generate)
  # Generated code is not ours to tidy: its stubs keep reader objects they never use.
  target_include_directories(${target} SYSTEM INTERFACE ${out_dir})
  target_link_libraries(${target} INTERFACE qeldbusbytearray)
endfunction()
