// qelcontrol's packets command: lines written to a file per second, each packet going from the
// driver's queue through the device API's feed thread to the tool's sink, which loads it and prints
// its line. The driver's requests are answered by the tests' in-process stand-in.
#include "BenchQueueWriter.h"
#include "FakeDriver.h"
#include "QelAPI.h"
#include "TouchpadAPI.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>

static void BM_PacketLinesToFile(benchmark::State& state)
{
    const uint32_t batch = static_cast<uint32_t>(state.range(0));
    CBenchQueueRoot root;
    {
        CFakeDriver driver;
        driver.deviceTypes[0] = 2;
        driver.CreateQueues(0, 640);
        CTouchpadAPI* api = CTouchpadAPI::Instance();
        api->SelectDevice(0);
        const std::string path = std::string(std::getenv("QELVARO_ROOT")) + "/packets.txt";
        FILE* file = std::fopen(path.c_str(), "w");
        if (!file)
        {
            state.SkipWithError("cannot create the packet file");
            return;
        }
        api->StartPackets(file, 1);
        uint64_t expected = api->GetInfo().LinesWritten();
        uint32_t tag = 0;
        for (auto _ : state)
        {
            for (uint32_t i = 0; i < batch; ++i)
            {
                SProcessedPacket packet = BenchQueuePacket(++tag);
                packet.Y = static_cast<int32_t>(tag * 3);
                packet.Z = 60;
                driver.AddPacket(packet);
            }
            driver.PostFeeds();
            expected += batch;
            while (api->GetInfo().LinesWritten() < expected)
                std::this_thread::yield();
        }
        api->StopPackets();
        std::fclose(file);
        CTouchpadAPI::ReleaseInstance();
        CQelAPI::ProcessDetach(nullptr);
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * batch);
        state.counters["lines_per_second"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * batch, benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_PacketLinesToFile)->Arg(1)->Arg(64)->UseRealTime();
