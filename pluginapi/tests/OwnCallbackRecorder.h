// This process's own plug-in callback, which records the messages it is sent.
#pragma once

#include "ActivePlugIn.h"

#include <ostream>
#include <vector>

struct SCallbackMessage
{
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    bool operator==(const SCallbackMessage& other) const
    {
        return message == other.message && wParam == other.wParam && lParam == other.lParam;
    }
};

inline std::ostream& operator<<(std::ostream& out, const SCallbackMessage& call)
{
    return out << std::hex << "{0x" << call.message << ", 0x" << call.wParam << ", 0x" << call.lParam << "}"
               << std::dec;
}

typedef std::vector<SCallbackMessage> Messages;

inline Messages g_Calls;

inline int64_t OwnCallback(void*, uint32_t message, uint64_t wParam, int64_t lParam)
{
    g_Calls.push_back({message, wParam, lParam});
    return 0;
}

inline void* const kOwnCallback = reinterpret_cast<void*>(&OwnCallback);
inline const EPluginActivationType kTap = static_cast<EPluginActivationType>(1);

// The messages recorded so far; the record starts again empty.
inline Messages TakeCalls()
{
    Messages calls;
    calls.swap(g_Calls);
    return calls;
}
