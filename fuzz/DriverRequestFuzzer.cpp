// The driver's request buffers: any sequence of requests (code, in-buffer, out-size) over a
// connection reaches the driver with its detected touchpad without harm, from a privileged caller
// (root) or an ordinary one, as the first byte says.
#include "FuzzDriverHost.h"
#include "FuzzInput.h"

#include "KernelServer.h"

#include <cstdint>
#include <vector>

namespace
{
CFuzzDriverHost* g_pHost = nullptr;
CFuzzEmulatedTouchpad* g_pTouchpad = nullptr;
CKernelServer* g_pServer = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pHost = new CFuzzDriverHost;
    g_pTouchpad = new CFuzzEmulatedTouchpad(*g_pHost);
    g_pServer = new CKernelServer;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    CFuzzInput in(data, size);
    SKernelCaller caller;
    caller.sBusName = ":1.7";
    caller.bKnown = true;
    caller.uid = in.Flag() ? 0 : 65534;
    caller.pid = 4242;

    uint32_t handle = 0;
    bool opened = false;
    g_pServer->CreateConnection(caller, handle, opened);
    if (!opened)
        return 0;
    for (int request = 0; request < 32 && !in.Empty(); ++request)
    {
        const uint64_t code = in.Word();
        const std::vector<uint8_t> inBuffer = in.Run(4096);
        const uint32_t outSize = in.Below(8192);
        std::vector<uint8_t> outBuffer;
        uint32_t status = 0;
        g_pServer->DeviceIoControl(caller, handle, code, inBuffer, outSize, outBuffer, status);
    }
    g_pServer->CloseConnection(caller, handle);
    CFuzzDriverHost::ForgetPosts();
    return 0;
}
