// The plug-in zone's HandlePacket in button mode on a control bar with LED patterns, where both
// custom-zone trackers follow their bar on every packet: taps, holds and presses of bar strokes.
// The engine's plug-in library is not bound, so the custom-zone look-ups answer at once; this
// measures the zone's own work per packet.
#include "PluginZone.h"

#include "ManagedPointingDevice.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "RavlinEnh.h"
#include "RecordingDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
const int kStrokePackets = 40;

// A packet of both bars at (x, y), touching unless lifted; every tenth one presses the button.
IQelPacket* MakePacket(int sequence, int x, int y, bool lifted)
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, sequence);
    packet->SetProperty(QEL_PACKET_TIME_STAMP, 12 * sequence);
    packet->SetProperty(QEL_PACKET_X, x);
    packet->SetProperty(QEL_PACKET_Y, y);
    packet->SetProperty(QEL_PACKET_RAW_X, x);
    packet->SetProperty(QEL_PACKET_RAW_Y, y);
    packet->SetProperty(QEL_PACKET_FINGER_STATE, lifted ? 0 : 0x2400);
    packet->SetProperty(QEL_PACKET_FINGERS, lifted ? 0 : 1);
    packet->SetProperty(QEL_PACKET_BUTTON_STATE, sequence % 10 == 0 ? 1 : 0);
    return packet;
}
}  // namespace

static void BM_PluginZoneHandlePacketButtonModeBothTrackers(benchmark::State& state)
{
    CRavlinEnh engine;
    CRecordingDevice* object = CRecordingDevice::Create();
    object->m_Values[CManagedPointingDevice::kTypeProperty] = CManagedPointingDevice::kControlBarType;
    object->m_Values[0x10000186] = 1;
    CManagedPointingDevice device(object);
    device.m_lLEDPatternSupport = 1;
    device.m_bMultiFingerGestures = 1;
    device.SetButtonMode(true);
    CPluginZone* zone = static_cast<CPluginZone*>(device.Add(new CPluginZone(&device, L"Plugin Zone", 2, 3)));
    zone->SetUserZoneFlags(0x1, 1);

    std::vector<IQelPacket*> packets;
    for (int i = 0; i < kStrokePackets; ++i)
        packets.push_back(MakePacket(i + 1, 1000 + 40 * i, 800 + 20 * i, i % 8 == 7));
    uint64_t processed = 0;
    for (auto _ : state)
    {
        IQelPacket* previous = nullptr;
        for (IQelPacket* packet : packets)
        {
            device.m_lLastX = 1000 + static_cast<int32_t>(processed % 400);
            device.m_lLastY = 800;
            IQelPacket* current = packet;
            benchmark::DoNotOptimize(zone->HandlePacket(current, previous, 0));
            previous = packet;
            ++processed;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(processed));
    state.counters["time_per_packet"] = benchmark::Counter(static_cast<double>(processed),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (IQelPacket* packet : packets)
        packet->Release();
}
BENCHMARK(BM_PluginZoneHandlePacketButtonModeBothTrackers);
