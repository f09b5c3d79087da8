// The plug-in library attached in this process (in a scratch root of the caller's), with a fresh
// shared block and table 0 in use; detached again, its files removed, when it goes.
#pragma once

#include "ActivePlugIn.h"
#include "TouchPadPlugIns.h"

#include <benchmark/benchmark.h>

#include <new>
#include <string>
#include <unistd.h>

// The procedure the benchmarks bind: it counts the messages that reach it.
inline int64_t g_ProcedureCalls = 0;
inline int64_t CountingProcedure(void*, uint32_t, uint64_t, int64_t)
{
    return ++g_ProcedureCalls;
}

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
    // False, with the benchmark skipped, when the block did not attach.
    bool IsReadyFor(benchmark::State& state) const
    {
        if (!m_bAttached)
            state.SkipWithError("the shared block did not attach");
        return m_bAttached;
    }
    // Binds this process's counting procedure to the left button zone of table 0.
    void BindLeftButton()
    {
        CActivePlugIn& binding = *Table().GetZonePlugIn(TP_ZoneID_LeftButton);
        binding.m_eZone = TP_ZoneID_LeftButton;
        binding.StoreOwnCallback(reinterpret_cast<void*>(&CountingProcedure));
    }
    CTouchPadPlugIns& Table() { return g_pSharedVariables->m_TouchPads[0]; }

private:
    bool m_bAttached;
};
