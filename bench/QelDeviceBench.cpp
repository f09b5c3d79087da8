// The device object in call mode: one packet from a writer process's post, through the feed thread
// and the client's sink, which loads it into a packet object as the daemon does. The driver's
// requests are answered by the tests' in-process stand-in.
#include "AllocationCounter.h"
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
class CBenchRoot
{
public:
    CBenchRoot()
    {
        char pattern[] = "/tmp/qeldevicebench.XXXXXX";
        if (mkdtemp(pattern))
            m_Path = pattern;
        setenv("QELVARO_ROOT", m_Path.c_str(), 1);
    }
    ~CBenchRoot()
    {
        if (!m_Path.empty())
            std::system(("rm -rf '" + m_Path + "'").c_str());
    }

private:
    std::string m_Path;
};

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

// The writer: for every byte on commands, the next packet in the mapped queue and a post of the
// client's semaphore, as the driver does after a packet.
[[noreturn]] void Writer(int commands)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    uint64_t number = 0;
    if (read(commands, &number, sizeof number) != sizeof number)
        _exit(1);
    CProcessedPacketQueue queue;
    if (!queue.Initialize(0, 0, 1, 0) || !queue.IsShared())
        _exit(2);
    sem_t* semaphore = sem_open(TouchPadSemaphoreName(number).c_str(), 0);
    if (semaphore == SEM_FAILED)
        _exit(3);
    char command;
    while (read(commands, &command, 1) == 1)
    {
        const uint32_t sequence = queue.GetNewestSequence() + 1;
        SProcessedPacket* slot = queue.FindQPacket(sequence, 0);
        std::memset(slot, 0, sizeof *slot);
        slot->X = static_cast<int32_t>(sequence);
        slot->PacketKind = 1;
        slot->SequenceNumber = sequence;
        queue.SetNewestSequence(sequence);
        sem_post(semaphore);
    }
    _exit(0);
}
}  // namespace

static void BM_ArrivalAndLoadInCallMode(benchmark::State& state)
{
    CBenchRoot root;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
    {
        state.SkipWithError("pipe");
        return;
    }
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeFds[1]);
        Writer(pipeFds[0]);
    }
    close(pipeFds[0]);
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
        const uint64_t number = device.TouchPad().GetFeedSemaphoreNumber();
        if (write(pipeFds[1], &number, sizeof number) != sizeof number)
            state.SkipWithError("writer");
        uint64_t delivered = 0;
        const uint64_t allocations = AllocationCount();
        for (auto _ : state)
        {
            const char command = 'p';
            if (write(pipeFds[1], &command, 1) != 1)
                break;
            sink.WaitFor(++delivered);
        }
        ReportAllocations(state, allocations, "allocations_per_packet", delivered);
        state.SetItemsProcessed(static_cast<int64_t>(delivered));
        state.counters["failed_loads"] = static_cast<double>(sink.Failed());
        device.SetSynchronousNotification(nullptr);
        ReleasePacketRef(packet);
        close(pipeFds[1]);
    }
    waitpid(child, nullptr, 0);
}
BENCHMARK(BM_ArrivalAndLoadInCallMode)->UseRealTime();
