// Clients read the driver's settings many items at a time: one DeviceIoControl round trip of a
// 20-item get over the private bus, to the real kernel server and driver object in another process.
#include "Api.h"
#include "BenchKernelServer.h"
#include "TPDriver.h"

#include "KernelProxy.h"

#include <benchmark/benchmark.h>
#include <dbus-c++/dbus.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace
{
class CKernelClient : public com::qelvaro::XDriver::Kernel_proxy,
                      public DBus::IntrospectableProxy,
                      public DBus::ObjectProxy
{
public:
    explicit CKernelClient(DBus::Connection& connection)
        : DBus::ObjectProxy(connection, "/com/qelvaro/XDriver/Kernel", "com.qelvaro.XDriver.Display0")
    {
    }
};

// Driver items that need no device, twenty in all.
const uint32_t kItems[] = {
    ITEM_PLACEHOLDER,   ITEM_INTERFACE_VERSION, ITEM_DRIVER_VERSION, ITEM_DEVICE_SLOTS,  ITEM_DEVICES_PRESENT,
    ITEM_FOREIGN_DEVICES, ITEM_NOTIFY_APC,       ITEM_CLIENT_WORD,    ITEM_UNUSED_96,     ITEM_CLIENT_MODE,
    ITEM_PLACEHOLDER,   ITEM_INTERFACE_VERSION, ITEM_DRIVER_VERSION, ITEM_DEVICE_SLOTS,  ITEM_DEVICES_PRESENT,
    ITEM_FOREIGN_DEVICES, ITEM_NOTIFY_APC,       ITEM_CLIENT_WORD,    ITEM_UNUSED_96,     ITEM_CLIENT_MODE,
};

void BM_DeviceIoControlGet20(benchmark::State& state)
{
    CBenchKernelServer server;
    if (!server.Start(state))
        return;
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    {
        DBus::Connection connection(server.BusAddress().c_str(), true);
        connection.register_bus();
        CKernelClient kernel(connection);
        uint32_t handle = 0;
        bool opened = false;
        kernel.CreateConnection(static_cast<uint32_t>(getpid()), handle, opened);
        std::vector<uint8_t> input(sizeof kItems);
        std::memcpy(input.data(), kItems, sizeof kItems);
        std::vector<uint8_t> output;
        uint32_t status = 0;
        kernel.DeviceIoControl(handle, API_REQUEST_GET, input, sizeof kItems, output, status);
        if (!opened || status != API_SUCCESS)
        {
            state.SkipWithError("the driver did not answer the get");
        }
        else
        {
            for (auto _ : state)
            {
                output.clear();
                kernel.DeviceIoControl(handle, API_REQUEST_GET, input, sizeof kItems, output, status);
                benchmark::DoNotOptimize(output.data());
            }
            state.SetItemsProcessed(state.iterations());
        }
        kernel.CloseConnection(handle);
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;
    server.Stop();
}
BENCHMARK(BM_DeviceIoControlGet20)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
