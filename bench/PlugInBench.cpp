// The plug-in library's per-packet questions of the daemon: which custom zone lies under a point,
// asked of a table with all 256 custom zones in use, and a zone event sent to a plug-in through
// this process's own callback (no daemon client in the process).
#include "ActivePlugIn.h"
#include "BenchAttachedLibrary.h"
#include "BenchScratchRoot.h"
#include "RavlinAPIHelper.h"
#include "TouchPadPlugIns.h"

#include <benchmark/benchmark.h>


namespace
{
// 256 zones of 16 rectangles and rings each in a row, none of them under (5000, 5000) but the
// last, a ring around it; a hold zone every fourth.
void FillCustomZones(CTouchPadPlugIns& table)
{
    for (unsigned n = 0; n < static_cast<unsigned>(CTouchPadPlugIns::kCustomZones); ++n)
    {
        CActivePlugIn& zone = table.m_CustomZonePlugIns[n];
        zone.m_eZone = CRavlinAPIHelper::CustomZoneID(n);
        zone.m_eActivationType = static_cast<EPluginActivationType>(n % 4 == 3 ? 2 : 1);
        const int32_t x = static_cast<int32_t>(n % 16) * 200, y = static_cast<int32_t>(n / 16) * 200;
        if (n % 2 == 0)
        {
            zone.m_eZoneType = EPluginZoneType_Rectangle;
            zone.m_rcZone = tagRECT{x, y, x + 150, y + 150};
        }
        else
        {
            zone.m_eZoneType = EPluginZoneType_Ring;
            zone.m_Donut = SDonut{x + 75, y + 75, 20, 70, 45, 315};
        }
    }
    table.m_CustomZonePlugIns[255].m_Donut = SDonut{5000, 4970, 10, 50, 0, 360};
}

void BM_FindAndGetCustomZoneProperty(benchmark::State& state)
{
    CScratchRoot root;
    CAttachedLibrary library;
    if (!library.IsReadyFor(state))
        return;
    FillCustomZones(library.Table());
    tagPOINT point = {5000, 5000};
    const auto property = static_cast<ECustomZonePropertyToGetBy>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            FindAndGetCustomZoneProperty(0, &point, static_cast<EPluginActivationType>(2), property));
}
// The first answering zone (the last one) and the activation types combined over all zones.
BENCHMARK(BM_FindAndGetCustomZoneProperty)->Arg(ECustomZoneProperty_ZoneID)->Arg(ECustomZoneProperty_CombinedActivationType);

void BM_SendPlugInEventThroughTheCallback(benchmark::State& state)
{
    CScratchRoot root;
    CAttachedLibrary library;
    if (!library.IsReadyFor(state))
        return;
    library.BindLeftButton();
    const int on = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SendPlugInEvent(0, TP_ZoneID_LeftButton, on));
    state.counters["delivered"] = static_cast<double>(g_ProcedureCalls);
}
BENCHMARK(BM_SendPlugInEventThroughTheCallback)->Arg(1)->Arg(0);
}  // namespace
