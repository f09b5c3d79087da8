// The daemon's key strokes and wheel requests to the driver: one synchronous call each over the
// private bus, here to the scripted kernel server in another process. Calls per second.
#include "DBusKernelClient.h"
#include "KernelTestServer.h"
#include "PrivateBus.h"
#include "RavlinEnhXlib.h"
#include "TempRoot.h"

#include <benchmark/benchmark.h>
#include <dbus-c++/dbus.h>

#include <cstdlib>
#include <functional>

namespace
{
// Runs call once per iteration with the daemon's kernel client connected to the scripted server.
void AgainstTheKernelStub(benchmark::State& state, const std::function<bool(CRavlinEnhXlib&)>& call)
{
    CScopedTempRoot root;
    CPrivateBus bus;
    CKernelTestServer server;
    SKernelScript script;
    script.quiet = true;
    std::string error;
    if (!bus.Start(&error) || !server.Start(bus.Address(), script, &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    setenv("DISPLAY", ":7", 1);
    DBus::BusDispatcher dispatcher;
    DBus::default_dispatcher = &dispatcher;
    {
        DBus::Connection connection(bus.Address().c_str(), true);
        connection.register_bus();
        CRavlinEnhXlib xlib;
        if (!CDBusKernelClient::Initialize(connection, error) || !call(xlib))
        {
            state.SkipWithError(("the kernel server did not answer: " + error).c_str());
        }
        else
        {
            for (auto _ : state)
                benchmark::DoNotOptimize(call(xlib));
            state.SetItemsProcessed(state.iterations());
        }
        CDBusKernelClient::Unload();
        connection.disconnect();
    }
    DBus::default_dispatcher = nullptr;
    server.Stop();
}

void BM_KeyStroke(benchmark::State& state)
{
    bool down = true;
    AgainstTheKernelStub(state, [&](CRavlinEnhXlib& xlib) {
        down = !down;
        return xlib.SendKeyStroke(36, down) != 0;
    });
}
BENCHMARK(BM_KeyStroke)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScrollWithButtonEvents(benchmark::State& state)
{
    AgainstTheKernelStub(state, [](CRavlinEnhXlib& xlib) { return xlib.ScrollWithButtonEvents(4, 1, 0, 0); });
}
BENCHMARK(BM_ScrollWithButtonEvents)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace
