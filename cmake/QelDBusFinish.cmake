# Finishes a header made by dbusxx-xml2cpp: cmake -DIN=<raw> -DOUT=<header> -DKIND=adaptor|proxy -P <this>
# An adaptor gets an error out-parameter on every method, and each unmarshalling stub answers with that
# error when the method set it; a proxy is copied as it is.
cmake_minimum_required(VERSION 3.25)
file(READ "${IN}" text)

if(KIND STREQUAL "adaptor")
  # Pure methods: append the error reference (methods with arguments first, then the empty ones).
  string(REGEX REPLACE "(virtual [^\n]*[^(\n])\\) = 0;" "\\1, ::DBus::Error& error) = 0;" text "${text}")
  string(REGEX REPLACE "(virtual [^\n]*)\\(\\) = 0;" "\\1(::DBus::Error& error) = 0;" text "${text}")

  # Stubs: the line before the reply is the method call.
  set(answer "::DBus::Error error;")
  set(check "if (error.is_set())")
  set(reply "return ::DBus::ErrorMessage(call, error.name(), error.message());")
  string(REGEX REPLACE
    "\n( +)([^\n]*[^(\n])\\);(\n +::DBus::ReturnMessage reply\\(call\\);)"
    "\n\\1${answer}\n\\1\\2, error);\n\\1${check}\n\\1    ${reply}\\3" text "${text}")
  string(REGEX REPLACE
    "\n( +)([^\n]*)\\(\\);(\n +::DBus::ReturnMessage reply\\(call\\);)"
    "\n\\1${answer}\n\\1\\2(error);\n\\1${check}\n\\1    ${reply}\\3" text "${text}")

  # Every method and every stub must have been rewritten; a different generator output stops the build.
  string(REGEX MATCHALL "\\) = 0" methods "${text}")
  string(REGEX MATCHALL "::DBus::Error& error\\) = 0" rewritten "${text}")
  string(REGEX MATCHALL "_stub\\(const ::DBus::CallMessage" stubs "${text}")
  string(REGEX MATCHALL "::DBus::Error error" answered "${text}")
  list(LENGTH methods method_count)
  list(LENGTH rewritten rewritten_count)
  list(LENGTH stubs stub_count)
  list(LENGTH answered answered_count)
  if(method_count EQUAL 0 OR NOT method_count EQUAL rewritten_count OR NOT stub_count EQUAL answered_count
     OR NOT method_count EQUAL stub_count)
    message(FATAL_ERROR "${IN}: unexpected dbusxx-xml2cpp output (${method_count} methods, "
      "${rewritten_count} rewritten, ${stub_count} stubs, ${answered_count} answered)")
  endif()
elseif(NOT KIND STREQUAL "proxy")
  message(FATAL_ERROR "KIND must be adaptor or proxy")
endif()

# Byte arrays, in both kinds, are written by the writer of DBusByteArray.h (dbus-c++'s own takes
# the first element of an empty array).
string(FIND "${text}" "std::vector< uint8_t >" byte_array)
if(NOT byte_array EQUAL -1)
  string(REPLACE "#include <dbus-c++/dbus.h>\n" "#include <dbus-c++/dbus.h>\n#include \"DBusByteArray.h\"\n" text "${text}")
  string(FIND "${text}" "DBusByteArray.h" placed)
  if(placed EQUAL -1)
    message(FATAL_ERROR "${IN}: unexpected dbusxx-xml2cpp output (no dbus-c++ include for the byte-array writer)")
  endif()
endif()

file(WRITE "${OUT}" "${text}")
