// Helpers shared by the queue and suppression tests: child processes, an unprivileged user and
// a writer that follows the driver's publishing order.
#pragma once

#include "ProcessedItemQueue.h"
#include "UserFiles.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts body in a forked child whose exit code is body's result.
inline pid_t StartChild(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        int code = 99;
        try
        {
            code = body();
        }
        catch (...)
        {
        }
        _exit(code);
    }
    return child;
}

// The child's exit code, 128 + signal when it was killed, -1 when there is no such child.
inline int WaitChild(pid_t child)
{
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int RunInChild(const std::function<int()>& body) { return WaitChild(StartChild(body)); }

// Turns the calling (child) process into the unprivileged user "nobody".
inline bool DropToNobody()
{
    SUserAccount nobody;
    if (!LookupUser("nobody", nobody))
        return false;
    return setgroups(0, nullptr) == 0 && setgid(nobody.gid) == 0 && setuid(nobody.uid) == 0 && geteuid() == nobody.uid;
}

inline uid_t NobodyUid()
{
    SUserAccount nobody;
    return LookupUser("nobody", nobody) ? nobody.uid : 0;
}

// Lets another user reach the temporary root and create files in its /tmp.
inline void OpenRootToOtherUsers(const std::string& root)
{
    chmod(root.c_str(), 0755);
    const std::string tmp = root + "/tmp";
    mkdir(tmp.c_str(), 01777);
    chmod(tmp.c_str(), 01777);
}

// Word i of the test pattern of a sequence; every word of a whole entry follows it.
inline uint32_t PatternWord(uint32_t sequence, size_t i) { return sequence * 35u + static_cast<uint32_t>(i); }

inline bool HasPattern(const SProcessedPacket& packet, uint32_t sequence)
{
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&packet);
    if (words[0] != sequence)
        return false;
    for (size_t i = 1; i < sizeof(SProcessedPacket) / 4; ++i)
        if (words[i] != PatternWord(sequence, i))
            return false;
    return true;
}

// The writer's order: the slot's number first, then its contents, then the newest number once
// the slot is complete.
inline SProcessedPacket* BeginTestPacket(CProcessedPacketQueue& queue, uint32_t sequence)
{
    SProcessedPacket* slot = queue.FindQPacket(sequence, 0);
    __atomic_store_n(&slot->SequenceNumber, sequence, __ATOMIC_RELAXED);
    std::atomic_thread_fence(std::memory_order_release);
    uint32_t* words = reinterpret_cast<uint32_t*>(slot);
    for (size_t i = 1; i < sizeof(SProcessedPacket) / 4; ++i)
        __atomic_store_n(&words[i], PatternWord(sequence, i), __ATOMIC_RELAXED);
    return slot;
}

inline void WritePatternPacket(CProcessedPacketQueue& queue, uint32_t sequence)
{
    BeginTestPacket(queue, sequence);
    queue.SetNewestSequence(sequence);
}

// A packet with the fields the lookups read.
inline void WritePacket(CProcessedPacketQueue& queue, uint32_t sequence, int32_t finger, uint32_t group = 0)
{
    SProcessedPacket* slot = BeginTestPacket(queue, sequence);
    slot->FingerIndex = finger;
    slot->GroupSequenceNumber = group;
    queue.SetNewestSequence(sequence);
}
