// A client's one-item read of a driver value: the device API's request call through its kernel
// D-Bus client over the private bus, to the real kernel server and driver object in another process.
#include "DBusKernelClient.h"
#include "KernelServerHost.h"
#include "PrivateBus.h"
#include "TempRoot.h"
#include "TouchPadBase.h"

#include <benchmark/benchmark.h>
#include <dbus-c++/dbus.h>

#include <cstdlib>

namespace
{
void BM_GetDriverValue(benchmark::State& state)
{
    CScopedTempRoot root;
    CPrivateBus bus;
    std::string error;
    if (!bus.Start(&error))
    {
        state.SkipWithError(("no bus: " + error).c_str());
        return;
    }
    // The server goes first, before this process opens a connection of its own.
    CKernelServerHost host;
    if (!host.Start(&error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    setenv("DISPLAY", ":0", 1);
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    {
        DBus::Connection connection(bus.Address().c_str(), true);
        connection.register_bus();
        if (!CDBusKernelClient::Initialize(connection, error))
        {
            state.SkipWithError(error.c_str());
        }
        else
        {
            CTouchPadBase touchpad;
            uint32_t version = 0;
            if (!touchpad.OpenDriver() || !touchpad.GetDriverValue(TP_ITEM_DRIVER_VERSION, version))
            {
                state.SkipWithError("the driver did not answer");
            }
            else
            {
                for (auto _ : state)
                {
                    touchpad.GetDriverValue(TP_ITEM_DRIVER_VERSION, version);
                    benchmark::DoNotOptimize(version);
                }
                state.SetItemsProcessed(state.iterations());
            }
        }
        CDBusKernelClient::Unload();
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;
    host.Stop();
}
BENCHMARK(BM_GetDriverValue)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
