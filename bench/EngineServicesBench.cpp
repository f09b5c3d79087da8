// The engine's per-packet services: a plug-in event through the engine's table of the plug-in
// library to this process's own procedure, and a packet entry added to the enhancement log (its
// ring full, so that each entry replaces the oldest). Nanoseconds per call.
#include "BenchAttachedLibrary.h"
#include "BenchScratchRoot.h"
#include "EnhLog.h"
#include "QelPacket.h"
#include "RavlinEnh.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_EngineSendPlugInEvent(benchmark::State& state)
{
    CScratchRoot root;
    CAttachedLibrary library;
    if (!library.IsReadyFor(state))
        return;
    library.BindLeftButton();
    CRavlinEnh engine;
    engine.GetRavlinAPI().Init();
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.SendPlugInEvent(0, TP_ZoneID_LeftButton, 1));
    state.counters["delivered"] = static_cast<double>(g_ProcedureCalls);
    engine.GetRavlinAPI().ReleaseLibrary();
}
BENCHMARK(BM_EngineSendPlugInEvent);

void BM_AddPacketLogEntry(benchmark::State& state)
{
    CRavlinEnh engine;
    CQelPacket packet;
    packet.SetProperty(QEL_PACKET_X, 3210);
    packet.SetProperty(QEL_PACKET_Y, 2405);
    packet.SetProperty(QEL_PACKET_Z, 62);
    packet.SetProperty(QEL_PACKET_FINGERS, 1);
    for (int32_t state0 = 0; state0 < CRavlinEnh::kLogEntries; ++state0)
        engine.AddLogEntry(new CPacketReceivedLogEntry(&packet, state0));
    int32_t strokeState = 0;
    for (auto _ : state)
        engine.AddLogEntry(new CPacketReceivedLogEntry(&packet, ++strokeState));
}
BENCHMARK(BM_AddPacketLogEntry);
}  // namespace
