// What every client pays per delivered packet: filling a packet object from a ring record property
// by property, and copying one packet object into another.
#include "AllocationCounter.h"
#include "QelPacket.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// A ring record: the 32 words a packet read fills, which a packet object mirrors word for word.
struct RingRecord
{
    uint32_t words[CQelPacket::kWords];
};

// The fill's order: every property but the masked finger state and the button state.
const int kFillOrder[] = {
    0x10000301, 0x10000302, 0x10000303, 0x10000308, 0x10000309, 0x1000030A, 0x1000030B, 0x10000304,
    0x10000305, 0x10000306, 0x10000307, 0x1000030C, 0x1000030D, 0x1000030E, 0x1000030F, 0x10000310,
    0x10000316, 0x10000311, 0x10000315, 0x10000313, 0x1000031B, 0x10000317, 0x10000318, 0x10000319,
    0x1000031A, 0x1000031C, 0x1000031D, 0x1000031E, 0x1000031F};

void Fill(const RingRecord& ring, IQelPacket* target)
{
    const uint32_t* words = ring.words;
    for (int id : kFillOrder)
        target->SetProperty(id, static_cast<int>(words[CQelPacket::RecordWord(id)]));
}

void RandomRecord(RingRecord& record, uint32_t seed)
{
    std::mt19937 random(seed);
    for (uint32_t& word : record.words)
        word = random();
}
}  // namespace

static void BM_FillPacketFromRingRecord(benchmark::State& state)
{
    RingRecord ring;
    RandomRecord(ring, 1);
    CQelPacket packet;
    // Through the interface, as the device object reaches a target of any implementation.
    IQelPacket* target = &packet;
    benchmark::DoNotOptimize(target);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        Fill(ring, target);
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FillPacketFromRingRecord);

static void BM_CopyPacket(benchmark::State& state)
{
    RingRecord ring;
    RandomRecord(ring, 2);
    CQelPacket source;
    Fill(ring, &source);
    CQelPacket target;
    IQelPacket* into = &target;
    benchmark::DoNotOptimize(into);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
    {
        into->Copy(&source);
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyPacket);
