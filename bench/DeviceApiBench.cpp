// A client's one-item read of a driver value: the device API's request call through its kernel
// D-Bus client over the private bus, to the real kernel server and driver object in another process.
#include "BenchKernelServer.h"
#include "DBusKernelClient.h"
#include "TouchPadBase.h"

#include <benchmark/benchmark.h>
#include <dbus-c++/dbus.h>

#include <cstdlib>

namespace
{
void BM_GetDriverValue(benchmark::State& state)
{
    CBenchKernelServer server;
    if (!server.Start(state))
        return;
    std::string error;
    setenv("DISPLAY", ":0", 1);
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    {
        DBus::Connection connection(server.BusAddress().c_str(), true);
        connection.register_bus();
        if (!CDBusKernelClient::Initialize(connection, error))
        {
            state.SkipWithError(error.c_str());
        }
        else
        {
            CTouchPadBase touchpad;
            uint32_t version = 0;
            if (!touchpad.OpenDriver() || !touchpad.GetDriverValue(ITEM_DRIVER_VERSION, version))
            {
                state.SkipWithError("the driver did not answer");
            }
            else
            {
                for (auto _ : state)
                {
                    touchpad.GetDriverValue(ITEM_DRIVER_VERSION, version);
                    benchmark::DoNotOptimize(version);
                }
                state.SetItemsProcessed(state.iterations());
            }
        }
        CDBusKernelClient::Unload();
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;
    server.Stop();
}
BENCHMARK(BM_GetDriverValue)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
