// The bus names of the system's servers end in the number of the X display they serve.
#pragma once

#include <string>

// prefix and the display number of a DISPLAY value: the text after its first ':' up to the first
// '.' after that; nothing after the prefix without a value or a ':'.
std::string DisplayBusName(const char* prefix, const char* display);
