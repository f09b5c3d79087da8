// The touchpad object's packet feed: one packet from a writer process's post to the client's sink
// (shared queue file, named semaphore, feed thread, delivery), and a 640-packet catch-up read from
// the mapped queue against the same read by request. The driver's requests are answered by the
// in-process stand-in of the tests, or by the driver object itself behind its kernel server in
// this process, so the request path there is its cost without the bus; and by request over the
// private bus to the driver in another process (allocations counted in this process only).
#include "AllocationCounter.h"
#include "BenchQueueWriter.h"
#include "FakeDriver.h"
#include "HostedDriverClient.h"
#include "LocalDriverFeed.h"
#include "TouchPad.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <memory>
#include <semaphore.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class CCountingTouchPad : public CTouchPad
{
public:
    explicit CCountingTouchPad(uint32_t device) : CTouchPad(device) {}
    ~CCountingTouchPad() override { CleanupFeed(); }
    void OnPacketArrivalPending(uint32_t /*sequence*/, uint32_t /*pending*/) override
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            ++m_ulDelivered;
        }
        m_Changed.notify_one();
    }
    void WaitFor(uint64_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_ulDelivered >= count; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    uint64_t m_ulDelivered = 0;
};
}  // namespace

static void BM_PostToSinkAcrossProcesses(benchmark::State& state)
{
    CBenchQueueRoot root;
    CBenchQueueWriter writer;
    if (!writer.Start(state))
        return;
    {
        CFakeDriver driver;
        driver.deviceTypes[0] = 2;
        driver.CreateQueues(0, 640);
        CCountingTouchPad pad(0);
        if (!pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr) || !pad.StartFeed(0))
            state.SkipWithError("no feed");
        writer.SendSemaphoreNumber(state, pad.GetFeedSemaphoreNumber());
        writer.MeasurePosts(state, pad);
        writer.Finish();
    }
}
BENCHMARK(BM_PostToSinkAcrossProcesses)->UseRealTime();

static void BM_CatchUp640(benchmark::State& state)
{
    // 1: the mapped queue; 0: by request to the stand-in; 2: by request to the driver object;
    // 3: by request over the bus.
    const bool shared = state.range(0) == 1;
    const bool realDriver = state.range(0) == 2;
    const bool overBus = state.range(0) == 3;
    CBenchQueueRoot root;
    std::unique_ptr<CFakeDriver> fake;
    std::unique_ptr<CLocalDriverFeed> driver;
    CHostedDriverClient hosted;
    if (overBus)
    {
        std::string error;
        if (!hosted.Start(error, 1) || !hosted.Host().SendPackets(640, 0, 10))
        {
            state.SkipWithError(error.empty() ? "the hosted driver did not start" : error.c_str());
            return;
        }
    }
    else if (realDriver)
    {
        driver.reset(new CLocalDriverFeed);
        driver->SendPackets(640, 0, 10);
    }
    else
    {
        fake.reset(new CFakeDriver);
        fake->deviceTypes[0] = 2;
        fake->CreateQueues(0, 640);
        for (uint32_t i = 1; i <= 640; ++i)
            fake->AddPacket(BenchQueuePacket(i));
    }
    if (!shared)
        unlink(CProcessedItemQueue::ConstructSharedQueueFilename(0, eQueuePackets).c_str());
    CTouchPad pad(0);
    if (pad.PacketQueue().IsShared() != shared)
        state.SkipWithError("the queue file is not as wanted");
    const uint64_t allocations = AllocationCount();
    for (auto _ : state)
        for (uint32_t i = 1; i <= 640; ++i)
            benchmark::DoNotOptimize(pad.GetPacket(i));
    ReportAllocations(state, allocations, "allocations_per_packet", state.iterations() * 640);
    state.SetItemsProcessed(state.iterations() * 640);
    state.SetLabel(shared       ? "shared memory"
                   : overBus    ? "by request over the bus"
                   : realDriver ? "by request to the driver"
                                : "by request to the stand-in");
}
BENCHMARK(BM_CatchUp640)->Arg(1)->Arg(0)->Arg(2)->Arg(3);
