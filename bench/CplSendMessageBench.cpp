// A window message's round trip to the control panel: a client of the panel (as the daemon has one)
// calls SendMessage over the private bus, the panel's D-Bus thread hands the message to its GUI
// thread (the wx loop under Xvfb), the panel answers there and the result comes back the same way.
// Times in microseconds.
#include "CplAppHarness.h"
#include "DBusCplClient.h"
#include "PrivateBus.h"

#include <benchmark/benchmark.h>
#include <dbus-c++/dbus.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace
{
void SendMessageRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CDBusCplClient::s_pInstance->SendMessage(16, 0, 0));
}
BENCHMARK(SendMessageRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CCplAppEnvironment environment;
    environment.SetUp();
    std::string error;
    CRavlinCplApp* app = CCplAppEnvironment::App(&error);
    if (!app)
    {
        std::fprintf(stderr, "no application: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        CScopedTempRoot root;
        root.Prepare("/var/run/dbus/x");
        CPrivateBus bus;
        if (!bus.Start(&error) || !app->ServeBus(bus.Address()))
        {
            std::fprintf(stderr, "no panel on the bus: %s\n", error.c_str());
            status = 1;
        }
        else
        {
            DBus::BusDispatcher dispatcher;
            DBus::default_dispatcher = &dispatcher;
            DBus::Connection connection(bus.Address().c_str(), true);
            connection.register_bus();
            CDBusCplClient::Initialize(connection, error);
            // The GUI loop runs on this thread, the benchmarks on another.
            std::atomic<bool> done(false);
            std::thread runner([&] {
                benchmark::RunSpecifiedBenchmarks();
                done = true;
            });
            PumpGuiUntil([&] { return done.load(); }, 24 * 3600 * 1000);
            runner.join();
            CDBusCplClient::Unload();
            connection.disconnect();
            app->StopServingBus();
        }
    }
    environment.TearDown();
    benchmark::Shutdown();
    return status;
}
