// Writing a byte array into a D-Bus message. dbus-c++'s own writer takes &front() of the vector,
// which an empty one (a request reply without output) does not have; this ordinary function is
// preferred to that template specialization wherever it is seen. The generated adaptors and
// proxies include it; code that writes messages by hand includes it too.
#pragma once

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <vector>

inline ::DBus::MessageIter& operator<<(::DBus::MessageIter& iter, const std::vector<uint8_t>& bytes)
{
    static const uint8_t none = 0;
    ::DBus::MessageIter array = iter.new_array("y");
    array.append_array('y', bytes.empty() ? &none : bytes.data(), bytes.size());
    iter.close_container(array);
    return iter;
}
