// The reader's per-packet cost (lookup plus checked copy) and the writer's primary-packet walk
// over a lap of secondary-finger entries.
#include "ProcessedItemQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace
{
void Publish(CProcessedPacketQueue& queue, uint32_t sequence, int32_t finger)
{
    SProcessedPacket* slot = queue.FindQPacket(sequence, 0);
    __atomic_store_n(&slot->SequenceNumber, sequence, __ATOMIC_RELAXED);
    std::atomic_thread_fence(std::memory_order_release);
    slot->FingerIndex = finger;
    slot->X = static_cast<int32_t>(sequence);
    queue.SetNewestSequence(sequence);
}
}  // namespace

static void BM_LookupAndCheckedCopy(benchmark::State& state)
{
    const uint32_t capacity = 640;
    CProcessedPacketQueue queue;
    queue.Initialize(capacity, 0, 0, 0);
    for (uint32_t s = 1; s <= 2 * capacity; ++s)
        Publish(queue, s, 0);
    const uint32_t oldest = capacity + 1;
    uint32_t sequence = oldest;
    SProcessedPacket copy;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(queue.FindQPacket(sequence, 0));
        benchmark::DoNotOptimize(queue.CopyQPacket(sequence, &copy));
        benchmark::DoNotOptimize(copy);
        sequence = sequence == 2 * capacity ? oldest : sequence + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupAndCheckedCopy);

static void BM_PrimaryWalkOverSecondaryFingers(benchmark::State& state)
{
    const uint32_t capacity = static_cast<uint32_t>(state.range(0));
    CProcessedPacketQueue queue;
    queue.Initialize(capacity, 0, 0, 0);
    for (uint32_t s = 1; s <= capacity; ++s)
        Publish(queue, s, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.FindQPrimaryPacket(0));
    state.SetItemsProcessed(state.iterations() * (capacity - 1));
}
BENCHMARK(BM_PrimaryWalkOverSecondaryFingers)->Arg(64)->Arg(640)->Arg(6400);
