// What the stand-in plug-in libraries of the binding tests record: every call of an export with its
// arguments and the value it returned, all widened to 64 bits.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

struct RecordedCall
{
    std::string name;
    std::vector<uint64_t> args;
    uint64_t result;
};

// Integers keep their sign, enumerations their underlying value, pointers their address.
template <typename T>
uint64_t RecordedValue(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
    else if constexpr (std::is_enum_v<T>)
        return static_cast<uint64_t>(static_cast<std::underlying_type_t<T>>(value));
    else
        return static_cast<uint64_t>(static_cast<int64_t>(value));
}

// Exported by the stand-ins, found by the tests through the library handle.
typedef std::vector<RecordedCall>* (*PlugInRecorderCallsFunction)();
typedef void (*PlugInRecorderSetDllMainResultFunction)(int);
