// What the benchmarks of a client's requests talk to: a private bus and the real kernel server with
// its driver object in another process, both in a root of their own.
#pragma once

#include "KernelServerHost.h"
#include "PrivateBus.h"
#include "TempRoot.h"

#include <benchmark/benchmark.h>

#include <string>

class CBenchKernelServer
{
public:
    // The bus first, then the server, before the benchmark opens a connection of its own. False,
    // with the benchmark skipped, when either does not start.
    bool Start(benchmark::State& state)
    {
        std::string error;
        if (!m_Bus.Start(&error))
        {
            state.SkipWithError(("no bus: " + error).c_str());
            return false;
        }
        if (!m_Host.Start(&error))
        {
            state.SkipWithError(error.c_str());
            return false;
        }
        return true;
    }
    void Stop() { m_Host.Stop(); }
    const std::string& BusAddress() const { return m_Bus.Address(); }

private:
    CScopedTempRoot m_Root;
    CPrivateBus m_Bus;
    CKernelServerHost m_Host;
};
