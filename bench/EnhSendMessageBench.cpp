// A window message's round trip to the daemon: this process's daemon client calls SendMessage over
// the private bus, the daemon's D-Bus thread hands the message to its GUI thread (the wx loop under
// Xvfb), the window procedure runs there and the result comes back the same way. FindWindow, which
// the D-Bus thread answers alone, shows the share of the bus. Times in microseconds.
#include "DBusEnhClient.h"
#include "EnhAppHarness.h"
#include "PrivateBus.h"
#include "RecordingWndProc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

namespace
{
void SendMessageRoundTrip(benchmark::State& state)
{
    CRecordingWndProc::SetAnswer([](uint32_t, uint64_t wParam, int64_t) { return static_cast<int64_t>(wParam); });
    uint64_t wParam = 0;
    for (auto _ : state)
    {
        const int answer = CDBusEnhClient::s_pInstance->SendMessage(0x8006, ++wParam & 0xFFFF, 0x10000);
        if (answer != static_cast<int>(wParam & 0xFFFF))
        {
            state.SkipWithError("wrong answer");
            break;
        }
    }
    // The recorder keeps every call: start each run with an empty record.
    CRecordingWndProc::Reset();
}
BENCHMARK(SendMessageRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();

void FindWindowRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CDBusEnhClient::s_pInstance->FindWindow());
}
BENCHMARK(FindWindowRoundTrip)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CEnhAppEnvironment environment;
    environment.SetUp();
    std::string error;
    if (!CEnhAppEnvironment::App(&error))
    {
        std::fprintf(stderr, "no application: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        CPrivateBus bus;
        CEnhServerStack stack;
        CEnhTestClient client;
        if (!bus.Start(&error) || !stack.Start(bus.Address(), &error) || !client.Start(bus.Address(), &error))
        {
            std::fprintf(stderr, "no daemon on the bus: %s\n", error.c_str());
            status = 1;
        }
        else
        {
            // The GUI loop runs on this thread, the benchmarks on another.
            RunGuiLoopWhile([] { benchmark::RunSpecifiedBenchmarks(); }, 24 * 3600 * 1000);
        }
    }
    environment.TearDown();
    benchmark::Shutdown();
    return status;
}
