// A settings dialog's packet path on the feed thread: the bridge lock, the GUI lock, one packet
// loaded from the device object and handed to four controls' handlers. Packets per second and the
// 99th-percentile delay of one packet, with the GUI thread idle and with it busy (holding its lock
// for 200 microseconds at a time, as a long repaint would).
#include "GuiLocker.h"
#include "SettingsProps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
class CBenchDevice : public CLinuxQelDevice
{
public:
    CBenchDevice()
    {
        m_Packet.SetProperty(QEL_PACKET_X, 3210);
        AddRef();
    }
    HRESULT LoadPacket(IQelPacket* packet) override { return packet->Copy(&m_Packet); }

private:
    CQelPacket m_Packet;
};

class CCountingHandler : public CPacketHandler
{
public:
    void OnDevicePacket(IQelPacket* packet) override
    {
        benchmark::DoNotOptimize(packet);
        ++m_llPackets;
    }
    long long m_llPackets = 0;
};

void RunBridge(benchmark::State& state, bool guiBusy)
{
    CSettingsProps bridge(0, nullptr, 0, nullptr, new CBenchDevice, new CBenchDevice);
    CCountingHandler handlers[4];
    for (CCountingHandler& handler : handlers)
        bridge.AddPacketHandler(&handler);

    std::atomic<bool> running{guiBusy};
    std::thread gui([&] {
        while (running)
        {
            {
                wxGuiLocker::CShellHold hold;
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
                while (std::chrono::steady_clock::now() < until)
                {
                }
            }
            std::this_thread::yield();
        }
    });

    std::vector<double> delays;
    delays.reserve(1 << 20);
    int sequence = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        bridge.OnQelDevicePacket(++sequence);
        const auto end = std::chrono::steady_clock::now();
        if (delays.size() < delays.capacity())
            delays.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    running = false;
    gui.join();
    benchmark::DoNotOptimize(handlers[3].m_llPackets);

    state.counters["packets_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (!delays.empty())
    {
        const size_t at = std::min(delays.size() - 1, delays.size() * 99 / 100);
        std::nth_element(delays.begin(), delays.begin() + static_cast<long>(at), delays.end());
        state.counters["p99_us"] = delays[at];
    }
}
}  // namespace

static void BM_SettingsBridgePacketGuiIdle(benchmark::State& state) { RunBridge(state, false); }
BENCHMARK(BM_SettingsBridgePacketGuiIdle)->UseRealTime();

static void BM_SettingsBridgePacketGuiBusy(benchmark::State& state) { RunBridge(state, true); }
BENCHMARK(BM_SettingsBridgePacketGuiBusy)->UseRealTime();
