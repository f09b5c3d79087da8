#include "DisplayBusName.h"

#include <cstring>

std::string DisplayBusName(const char* prefix, const char* display)
{
    std::string name = prefix;
    const char* colon = display ? std::strchr(display, ':') : nullptr;
    if (colon)
    {
        const char* number = colon + 1;
        const char* dot = std::strchr(number, '.');
        name.append(number, dot ? static_cast<size_t>(dot - number) : std::strlen(number));
    }
    return name;
}
