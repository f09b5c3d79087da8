// The plug-in library's per-packet questions of the daemon: which custom zone lies under a point,
// asked of a table with all 256 custom zones in use, and a zone event sent to a plug-in through
// this process's own callback (no daemon client in the process).
#include "ActivePlugIn.h"
#include "BenchScratchRoot.h"
#include "RavlinAPIHelper.h"
#include "TouchPadPlugIns.h"

#include <benchmark/benchmark.h>

#include <new>
#include <unistd.h>

namespace
{
int64_t g_Received = 0;

int64_t CountingCallback(void*, uint32_t, uint64_t, int64_t)
{
    return ++g_Received;
}

// The library attached in a scratch root, with a fresh block and table 0 in use.
class CAttachedLibrary
{
public:
    CAttachedLibrary()
    {
        m_bAttached = DllMain(nullptr, 1, nullptr) == 1;
        if (!m_bAttached)
            return;
        new (g_pSharedVariables) CSharedVariables();
        // No hive: the catalogue stays empty, but it exists.
        GetNumPlugIns();
        g_pSharedVariables->m_TouchPads[0].Init(0, 4, L"QelTouchPadPS2_00");
    }
    ~CAttachedLibrary()
    {
        const std::string memory = SharedMemoryPath(), mutex = SharedMutexPath();
        while (m_bAttached && g_pSharedVariables)
            DllMain(nullptr, 0, nullptr);
        unlink(memory.c_str());
        unlink(mutex.c_str());
    }
    bool IsAttached() const { return m_bAttached; }
    CTouchPadPlugIns& Table() { return g_pSharedVariables->m_TouchPads[0]; }

private:
    bool m_bAttached;
};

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
    if (!library.IsAttached())
    {
        state.SkipWithError("the shared block did not attach");
        return;
    }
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
    if (!library.IsAttached())
    {
        state.SkipWithError("the shared block did not attach");
        return;
    }
    CActivePlugIn& binding = *library.Table().GetZonePlugIn(TP_ZoneID_LeftButton);
    binding.m_eZone = TP_ZoneID_LeftButton;
    binding.StoreOwnCallback(reinterpret_cast<void*>(&CountingCallback));
    const int on = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SendPlugInEvent(0, TP_ZoneID_LeftButton, on));
    state.counters["delivered"] = static_cast<double>(g_Received);
}
BENCHMARK(BM_SendPlugInEventThroughTheCallback)->Arg(1)->Arg(0);
}  // namespace
