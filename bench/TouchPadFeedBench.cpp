// The touchpad object's packet feed: one packet from a writer process's post to the client's sink
// (shared queue file, named semaphore, feed thread, delivery), and a 640-packet catch-up read from
// the mapped queue against the same read by request. The driver's requests are answered by the
// in-process stand-in of the tests, so the request path here is its cost without the bus.
#include "AllocationCounter.h"
#include "FakeDriver.h"
#include "TouchPad.h"

#include <benchmark/benchmark.h>

#include <atomic>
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
// A root of its own for the queue files, removed at exit.
class CBenchRoot
{
public:
    CBenchRoot()
    {
        char pattern[] = "/tmp/qelfeedbench.XXXXXX";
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

SProcessedPacket Packet(uint32_t tag)
{
    SProcessedPacket packet;
    std::memset(&packet, 0, sizeof packet);
    packet.X = static_cast<int32_t>(tag);
    packet.PacketKind = 1;
    return packet;
}

// The writer: maps the existing queue, and for every byte on commands writes the next packet and
// posts the client's semaphore, as the driver does after a packet.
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
        *slot = Packet(sequence);
        slot->SequenceNumber = sequence;
        queue.SetNewestSequence(sequence);
        sem_post(semaphore);
    }
    _exit(0);
}
}  // namespace

static void BM_PostToSinkAcrossProcesses(benchmark::State& state)
{
    CBenchRoot root;
    // The writer is forked before this process has threads.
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
        CCountingTouchPad pad(0);
        if (!pad.SetupFeed(nullptr, 0, 0, 0x08, nullptr) || !pad.StartFeed(0))
            state.SkipWithError("no feed");
        const uint64_t number = pad.GetFeedSemaphoreNumber();
        if (write(pipeFds[1], &number, sizeof number) != sizeof number)
            state.SkipWithError("writer");
        uint64_t delivered = 0;
        const uint64_t allocations = AllocationCount();
        for (auto _ : state)
        {
            const char command = 'p';
            if (write(pipeFds[1], &command, 1) != 1)
                break;
            pad.WaitFor(++delivered);
        }
        ReportAllocations(state, allocations, "allocations_per_packet", delivered);
        state.SetItemsProcessed(static_cast<int64_t>(delivered));
        close(pipeFds[1]);
    }
    waitpid(child, nullptr, 0);
}
BENCHMARK(BM_PostToSinkAcrossProcesses)->UseRealTime();

static void BM_CatchUp640(benchmark::State& state)
{
    const bool shared = state.range(0) != 0;
    CBenchRoot root;
    CFakeDriver driver;
    driver.deviceTypes[0] = 2;
    driver.CreateQueues(0, 640);
    for (uint32_t i = 1; i <= 640; ++i)
        driver.AddPacket(Packet(i));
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
    state.SetLabel(shared ? "shared memory" : "by request");
}
BENCHMARK(BM_CatchUp640)->Arg(1)->Arg(0);
