// The diagnostics report's copy of a driver log: a 20 MB "Packet.KTL" of packet lines appended to a
// report file, in bytes per second.
#include "DiagReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
const size_t kLogBytes = 20u << 20;

class CLogFolder
{
public:
    CLogFolder()
    {
        char pattern[] = "/tmp/qelvaro-diag-bench-XXXXXX";
        if (mkdtemp(pattern))
            m_Folder = pattern;
    }
    ~CLogFolder()
    {
        unlink(Log().c_str());
        unlink(Report().c_str());
        rmdir(m_Folder.c_str());
    }
    std::string Log() const { return m_Folder + "/Packet.KTL"; }
    std::string Report() const { return m_Folder + "/report.log"; }

private:
    std::string m_Folder;
};

void BM_AppendPacketLog(benchmark::State& state)
{
    CLogFolder folder;
    size_t written = 0;
    {
        FILE* log = std::fopen(folder.Log().c_str(), "w");
        if (!log)
        {
            state.SkipWithError("no log file");
            return;
        }
        char line[128];
        for (unsigned sequence = 0; written < kLogBytes; ++sequence)
        {
            const int length = std::snprintf(line, sizeof line, "%10u Packet  %02X %02X %02X %02X %02X %02X  x=%4u y=%4u z=%3u\n",
                                             sequence, sequence & 0xFF, 0x80, 0x12, 0x34, 0x56, 0x78, sequence % 6000,
                                             sequence % 5000, sequence % 256);
            std::fwrite(line, 1, static_cast<size_t>(length), log);
            written += static_cast<size_t>(length);
        }
        std::fclose(log);
    }
    const std::string logName = folder.Log();
    const std::wstring logPath(logName.begin(), logName.end());
    CDiagReport report(nullptr, nullptr, nullptr);
    FILE* output = std::fopen(folder.Report().c_str(), "w");
    for (auto _ : state)
    {
        state.PauseTiming();
        std::fflush(output);
        if (ftruncate(fileno(output), 0) != 0)
            state.SkipWithError("truncate");
        std::rewind(output);
        state.ResumeTiming();
        benchmark::DoNotOptimize(report.AppendLogFile(output, logPath.c_str()));
    }
    std::fclose(output);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}
BENCHMARK(BM_AppendPacketLog)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
