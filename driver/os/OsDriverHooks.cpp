#include "OsDriverHooks.h"

#include <atomic>

namespace
{
// Atomic: the scheduler thread reads them while a driver base on the server's thread registers.
std::atomic<CosAPI* (*)()> s_pfnInstanceAPI{nullptr};
std::atomic<void (*)(uint32_t)> s_pfnNotifyInstance{nullptr};
}  // namespace

void OsRegisterDriverHooks(const SosDriverHooks& hooks)
{
    s_pfnInstanceAPI.store(hooks.instanceAPI);
    s_pfnNotifyInstance.store(hooks.notifyInstance);
}

CosAPI* OsDriverInstanceAPI()
{
    CosAPI* (*instanceAPI)() = s_pfnInstanceAPI.load();
    return instanceAPI ? instanceAPI() : nullptr;
}

void OsNotifyDriverInstance(uint32_t code)
{
    if (void (*notifyInstance)(uint32_t) = s_pfnNotifyInstance.load())
        notifyInstance(code);
}
