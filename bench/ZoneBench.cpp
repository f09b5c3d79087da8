// The touchpad filter asks its button-zone and resting-finger zone lists for every packet: a
// lookup under the finger, and whether this or another finger of the same moment lies in a zone.
// Eight zones, each asked in full (the finger lies in none of them, or only in the last).
#include "AllocationCounter.h"
#include "PDFilter.h"
#include "PointingDevice.h"
#include "ZoneManager.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
const uint32_t kZones = 8;

// Zone n: x 1000n..1000n + 800, y 100..900, enabled, id n.
void FillList(CRestingFingerZoneManager& list)
{
    for (uint32_t n = 0; n < kZones; ++n)
    {
        const int32_t words[4] = {static_cast<int32_t>(1000 * n), 900, 800, 800};
        CKernelZone* zone = list.AddZone(eZoneShapeRect, eZoneOperatorAnd, words, sizeof words, list.GetZoneType());
        zone->AsRestingFingerZone()->SetZoneID(n);
        zone->AsRestingFingerZone()->SetConfigFlags(CRestingFingerZone::eZoneEnabled);
    }
}

SProcessedPacket Finger(uint32_t x, uint32_t y, int32_t fingerIndex)
{
    SProcessedPacket packet{};
    packet.X = x;
    packet.Y = y;
    packet.FingerState = eFSFingerDown;
    packet.FingerIndex = fingerIndex;
    packet.PacketKind = ePacketKindFinger;
    return packet;
}

// Three finger streams whose last packets lie outside every zone.
class CStreamsFilter : public CPDFilter
{
public:
    using CPDFilter::CPDFilter;
    uint32_t GetNumFilters() override { return 3; }
    SProcessedPacket* GetLastProcessedPacket(uint32_t finger) override { return finger < 3 ? &Last[finger] : nullptr; }
    SProcessedPacket Last[3] = {};
};

// A touchpad whose queue holds the packet before the one in hand, or whose filter has streams.
class CBenchDevice : public CPointingDevice
{
public:
    CBenchDevice()
    {
        m_eDeviceType = edtTouchPad;
        m_PacketQueue.Initialize(64, 0, 0, 0);
    }
    void SetNewest(uint32_t sequence) { m_ulNewestSequence = sequence; }
    void UseStreams()
    {
        CStreamsFilter* filter = new CStreamsFilter(nullptr, this);
        for (uint32_t i = 0; i < 3; ++i)
        {
            filter->Last[i] = Finger(50000, 50000, static_cast<int32_t>(i));
            filter->Last[i].GroupSequenceNumber = 7;
        }
        m_pFilter = filter;
        m_ulPacketGroups = 1;
    }
};
}  // namespace

static void BM_FindZoneUnderFinger_InTheLastOfEight(benchmark::State& state)
{
    CButtonZoneManager list;
    FillList(list);
    const SProcessedPacket packet = Finger(7400, 500, 0);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.FindZoneUnderFinger(&packet, kAnyZoneID));
    ReportAllocations(state, before);
}
BENCHMARK(BM_FindZoneUnderFinger_InTheLastOfEight);

static void BM_FindZoneUnderFinger_ById(benchmark::State& state)
{
    CButtonZoneManager list;
    FillList(list);
    const SProcessedPacket packet = Finger(1400, 500, 0);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.FindZoneUnderFinger(&packet, 1));
    ReportAllocations(state, before);
}
BENCHMARK(BM_FindZoneUnderFinger_ById);

static void BM_IsInZones_OneStreamOutsideAll(benchmark::State& state)
{
    CBenchDevice device;
    CRestingFingerZoneManager list;
    FillList(list);
    // Packet 40 is the newest; packet 39 is the other finger's, outside every zone too.
    *device.FindQPacket(39) = Finger(50000, 50000, 1);
    device.SetNewest(40);
    SProcessedPacket packet = Finger(50000, 50000, 0);
    packet.SequenceNumber = 40;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.IsInZones(&device, &packet, kAnyZoneID));
    ReportAllocations(state, before);
}
BENCHMARK(BM_IsInZones_OneStreamOutsideAll);

static void BM_IsInZones_ThreeFingerStreamsOutsideAll(benchmark::State& state)
{
    CBenchDevice device;
    device.UseStreams();
    CRestingFingerZoneManager list;
    FillList(list);
    SProcessedPacket packet = Finger(50000, 50000, 0);
    packet.GroupSequenceNumber = 7;
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(list.IsInZones(&device, &packet, kAnyZoneID));
    ReportAllocations(state, before);
}
BENCHMARK(BM_IsInZones_ThreeFingerStreamsOutsideAll);
