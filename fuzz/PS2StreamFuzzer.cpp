// The PS/2 byte stream: any bytes from the touchpad the driver detected at start-up go through its
// port, packetizer and filters to the server without harm, and the device stays usable.
#include "FuzzDriverHost.h"

#include <cstdint>

namespace
{
CFuzzDriverHost* g_pHost = nullptr;
CFuzzEmulatedTouchpad* g_pTouchpad = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pHost = new CFuzzDriverHost;
    g_pTouchpad = new CFuzzEmulatedTouchpad(*g_pHost);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096 || !g_pTouchpad->Device())
        return 0;
    g_pTouchpad->Feed(data, size);
    CFuzzDriverHost::ForgetPosts();
    return 0;
}
