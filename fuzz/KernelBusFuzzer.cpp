// The arguments of the kernel interface's methods: any log-in name, registry root and key, key
// code and scroll count, from any kind of caller, are judged and carried out without harm.
#include "FuzzDriverHost.h"
#include "FuzzInput.h"

#include "KernelServer.h"

#include <cstdint>
#include <string>

namespace
{
CFuzzDriverHost* g_pHost = nullptr;
CFuzzEmulatedTouchpad* g_pTouchpad = nullptr;
CKernelServer* g_pServer = nullptr;
std::string g_DumpFile;

SKernelCaller Caller(CFuzzInput& in)
{
    SKernelCaller caller;
    switch (in.Below(3))
    {
    case 0:
        return CKernelServer::LocalCaller();
    case 1:
        caller.uid = 0;
        break;
    default:
        caller.uid = in.Flag() ? 65534 : static_cast<uid_t>(in.Word());
        break;
    }
    caller.sBusName = ":1." + std::to_string(in.Below(3));
    caller.bKnown = in.Flag();
    caller.pid = in.Word();
    return caller;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pHost = new CFuzzDriverHost;
    g_pTouchpad = new CFuzzEmulatedTouchpad(*g_pHost);
    g_pServer = new CKernelServer;
    // Dumps go to one file of the temporary root: the file name is the caller's choice of place,
    // not an argument worth the fuzzer's time.
    g_DumpFile = g_pHost->Root() + "/dump.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    CFuzzInput in(data, size);
    for (int call = 0; call < 16 && !in.Empty(); ++call)
    {
        const SKernelCaller caller = Caller(in);
        switch (in.Below(6))
        {
        case 0:
            g_pServer->Login(caller, in.Text(64));
            break;
        case 1:
            g_pServer->Logout(caller);
            break;
        case 2:
        {
            const uint64_t root = in.Word64();
            g_pServer->WriteKernelRegistryKey(caller, g_DumpFile, root, in.Text(512));
            break;
        }
        case 3:
        {
            const int32_t button = static_cast<int32_t>(in.Word());
            const int32_t count = static_cast<int32_t>(in.Word());
            const uint32_t sequence = in.Word();
            g_pServer->ScrollWithButtonEvents(caller, button, count, sequence, in.Word());
            break;
        }
        case 4:
        {
            const uint32_t code = in.Word();
            g_pServer->SendKeyStroke(caller, code, in.Flag());
            break;
        }
        default:
        {
            uint32_t handle = 0;
            bool opened = false;
            g_pServer->CreateConnection(caller, handle, opened);
            g_pServer->CloseConnection(caller, opened ? handle : in.Word());
            break;
        }
        }
    }
    // Back to the machine hive alone for the next input, and no dump growing without end.
    g_pServer->Logout(CKernelServer::LocalCaller());
    truncate(g_DumpFile.c_str(), 0);
    CFuzzDriverHost::ForgetPosts();
    return 0;
}
