// The tray's packet hook in steady state, as the feed thread calls it for every packet of the tray
// zone: a finger resting (nothing to record) and a finger moving (each packet recorded), with the
// device-API property reads per packet. The icon shows in mode 0x11 through a stand-in of the
// toolkit's call; no toolkit runs, so work for the GUI thread runs at once.
#include "EngineDouble.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "QelPacket.h"
#include "ScriptedDevice.h"
#include "TrayAction.h"

#include <benchmark/benchmark.h>

namespace
{
class CCountingDevice : public CScriptedDevice
{
public:
    HRESULT GetProperty(int id, int* value) override
    {
        ++reads;
        return CScriptedDevice::GetProperty(id, value);
    }
    uint64_t reads = 0;
};

class CBenchTray : public CTrayAction
{
public:
    CBenchTray() { m_pDefaultIcon = new wxIcon; }

protected:
    bool SetToolkitIcon(const wxIcon&, const wxString&) override { return true; }
    bool RemoveToolkitIcon() override { return true; }
};

void RunPackets(benchmark::State& state, bool moving)
{
    CEngineDouble engine;
    auto* object = new CCountingDevice;
    object->AddRef();
    object->m_Values = {{CManagedPointingDevice::kHandleProperty, 1}, {CManagedPointingDevice::kTypeProperty, 2},
                        {CManagedPointingDevice::kConnectionProperty, 1}};
    engine.GetDeviceList().Add(new CManagedPointingDevice(object));
    CBenchTray tray;
    tray.SetTrayIcon(0x01);
    tray.SetTrayIcon(0x11);
    CZone* zone = reinterpret_cast<CZone*>(0x1000);

    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_DEVICE, 1);
    packet->SetProperty(QEL_PACKET_FINGER_STATE, 0x2000);
    packet->SetProperty(QEL_PACKET_Z, 40);
    uint32_t t = 0;
    const uint64_t readsBefore = object->reads;
    for (auto _ : state)
    {
        t += moving ? 300 : 10;
        packet->SetProperty(QEL_PACKET_TIME_STAMP, static_cast<int>(t));
        if (moving)
            packet->SetProperty(QEL_PACKET_Z, (t / 300) % 2 ? 40 : 90);
        benchmark::DoNotOptimize(tray.OnPacket(zone, packet));
    }
    state.counters["device_reads_per_packet"] =
        benchmark::Counter(static_cast<double>(object->reads - readsBefore) / static_cast<double>(state.iterations()));
    ReleasePacketRef(packet);
    engine.GetDeviceList().Clear();
    object->Release();
}

void BM_TrayPacketResting(benchmark::State& state) { RunPackets(state, false); }
void BM_TrayPacketMoving(benchmark::State& state) { RunPackets(state, true); }
}  // namespace

BENCHMARK(BM_TrayPacketResting);
BENCHMARK(BM_TrayPacketMoving);
BENCHMARK_MAIN();
