// How the platform reaches the driver object above it without knowing its class: the timer
// scheduler and the hot-plug monitor need its API lock and its notifications. The driver base
// registers these when it is made; until then they answer that no driver is alive.
#pragma once

#include <cstdint>

class CosAPI;

struct SosDriverHooks
{
    // The driver API lock holder of the driver object alive, or none.
    CosAPI* (*instanceAPI)();
    // Delivers a notification to the driver object alive, under its API lock; nothing without one.
    void (*notifyInstance)(uint32_t code);
};

void OsRegisterDriverHooks(const SosDriverHooks& hooks);
// None when no hook is registered or no driver object is alive.
CosAPI* OsDriverInstanceAPI();
void OsNotifyDriverInstance(uint32_t code);
