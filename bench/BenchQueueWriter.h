// What the feed benchmarks put in place of the driver: a root of their own for the shared queue
// file, and a writer process that posts packets into the mapped queue as the driver does.
#pragma once

#include "AllocationCounter.h"
#include "ProcessedItemQueue.h"
#include "TouchPad.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <semaphore.h>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A root of its own for the queue files, removed at exit.
class CBenchQueueRoot
{
public:
    CBenchQueueRoot()
    {
        char pattern[] = "/tmp/qelfeedbench.XXXXXX";
        if (mkdtemp(pattern))
            m_Path = pattern;
        setenv("QELVARO_ROOT", m_Path.c_str(), 1);
    }
    ~CBenchQueueRoot()
    {
        if (!m_Path.empty())
            std::system(("rm -rf '" + m_Path + "'").c_str());
    }
    CBenchQueueRoot(const CBenchQueueRoot&) = delete;
    CBenchQueueRoot& operator=(const CBenchQueueRoot&) = delete;

private:
    std::string m_Path;
};

// The packet the writer puts in the queue under a sequence number: X carries the number.
inline SProcessedPacket BenchQueuePacket(uint32_t tag)
{
    SProcessedPacket packet;
    std::memset(&packet, 0, sizeof packet);
    packet.X = static_cast<int32_t>(tag);
    packet.PacketKind = ePacketKindFinger;
    return packet;
}

// The writer process: it maps the existing queue once it has the client's semaphore number, and
// for every post writes the next packet and posts the client's semaphore.
class CBenchQueueWriter
{
public:
    CBenchQueueWriter() = default;
    CBenchQueueWriter(const CBenchQueueWriter&) = delete;
    CBenchQueueWriter& operator=(const CBenchQueueWriter&) = delete;
    ~CBenchQueueWriter()
    {
        Finish();
        if (m_Child > 0)
            waitpid(m_Child, nullptr, 0);
    }

    // Forks the writer, before this process has threads. False, with the benchmark skipped,
    // without a pipe to it.
    bool Start(benchmark::State& state)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
        {
            state.SkipWithError("pipe");
            return false;
        }
        m_Child = fork();
        if (m_Child == 0)
        {
            close(pipeFds[1]);
            Run(pipeFds[0]);
        }
        close(pipeFds[0]);
        m_iCommands = pipeFds[1];
        return true;
    }

    // Tells the writer the client's feed semaphore; the benchmark is skipped when it cannot.
    void SendSemaphoreNumber(benchmark::State& state, uint64_t number)
    {
        if (write(m_iCommands, &number, sizeof number) != sizeof number)
            state.SkipWithError("writer");
    }

    // One packet; false when the writer is gone.
    bool Post()
    {
        const char command = 'p';
        return write(m_iCommands, &command, 1) == 1;
    }

    // One packet an iteration, each waited for until the client has it; the allocations per packet
    // and the packets delivered are reported.
    template <class TClient>
    void MeasurePosts(benchmark::State& state, TClient& client)
    {
        uint64_t delivered = 0;
        const uint64_t allocations = AllocationCount();
        for (auto _ : state)
        {
            if (!Post())
                break;
            client.WaitFor(++delivered);
        }
        ReportAllocations(state, allocations, "allocations_per_packet", delivered);
        state.SetItemsProcessed(static_cast<int64_t>(delivered));
    }

    // No more packets: the writer exits.
    void Finish()
    {
        if (m_iCommands >= 0)
            close(m_iCommands);
        m_iCommands = -1;
    }

private:
    [[noreturn]] static void Run(int commands)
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
            *slot = BenchQueuePacket(sequence);
            slot->SequenceNumber = sequence;
            queue.SetNewestSequence(sequence);
            sem_post(semaphore);
        }
        _exit(0);
    }

    pid_t m_Child = -1;
    int m_iCommands = -1;
};
