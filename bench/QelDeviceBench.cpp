// The device object in call mode: one packet from a writer process's post, through the feed thread
// and the client's sink, which loads it into a packet object as the daemon does. The driver's
// requests are answered by the tests' in-process stand-in.
#include "AllocationCounter.h"
#include "BenchQueueWriter.h"
#include "FakeDriver.h"
#include "QelDevice.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <semaphore.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Loads every packet it is told of into its packet object.
class CLoadingSink : public _IQelDeviceEvents
{
public:
    HRESULT OnQelDevicePacket(int /*sequence*/) override
    {
        const HRESULT loaded = m_pDevice->LoadPacket(m_pPacket);
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            ++m_ulDelivered;
            if (loaded != S_OK)
                ++m_ulFailed;
        }
        m_Changed.notify_one();
        return S_OK;
    }
    void WaitFor(uint64_t count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_ulDelivered >= count; });
    }
    uint64_t Failed()
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_ulFailed;
    }

    IQelDevice* m_pDevice = nullptr;
    IQelPacket* m_pPacket = nullptr;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    uint64_t m_ulDelivered = 0;
    uint64_t m_ulFailed = 0;
};
}  // namespace

static void BM_ArrivalAndLoadInCallMode(benchmark::State& state)
{
    CBenchQueueRoot root;
    CBenchQueueWriter writer;
    if (!writer.Start(state))
        return;
    {
        CFakeDriver driver;
        driver.deviceTypes[0] = 2;
        driver.CreateQueues(0, 640);
        CLinuxQelDevice device;
        IQelPacket* packet = nullptr;
        device.CreatePacket(&packet);
        CLoadingSink sink;
        sink.m_pDevice = &device;
        sink.m_pPacket = packet;
        if (device.SetSynchronousNotification(&sink) != S_OK || !device.TouchPad().IsFeedStarted())
            state.SkipWithError("no feed");
        writer.SendSemaphoreNumber(state, device.TouchPad().GetFeedSemaphoreNumber());
        writer.MeasurePosts(state, sink);
        state.counters["failed_loads"] = static_cast<double>(sink.Failed());
        device.SetSynchronousNotification(nullptr);
        ReleasePacketRef(packet);
        writer.Finish();
    }
}
BENCHMARK(BM_ArrivalAndLoadInCallMode)->UseRealTime();
