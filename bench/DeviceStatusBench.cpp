// The device tab of the driver diagnostics window per packet, on Xvfb: one packet shown into the
// page's texts (DisplayPacket), and one group of eleven fingers through the page's packet sink (the
// load, the eleven packets shown and the refresh asked for). Microseconds per packet and per group.
#include "DeviceStatus.h"

#include "BenchFrame.h"
#include "PanelDeviceDouble.h"
#include "QelGroup.h"
#include "QelPacket.h"
#include "QelProps.h"

#include <wx/evtloop.h>
#include <wx/frame.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace
{
wxFrame* g_pFrame = nullptr;

// A device whose every load hands out the same packet or group of eleven, copied as the device
// API copies them out of its rings.
class CRepeatingDevice : public CPanelDeviceDouble
{
public:
    static CRepeatingDevice* Create()
    {
        CRepeatingDevice* device = new CRepeatingDevice;
        device->AddRef();
        return device;
    }
    CRepeatingDevice()
    {
        for (int k = 0; k < CQelGroup::kPackets; ++k)
        {
            m_apPackets[k] = new CQelPacket;
            m_apPackets[k]->AddRef();
            const int fields[][2] = {{QEL_PACKET_FINGER_INDEX, k},         {QEL_PACKET_TIME_STAMP, 1000 + k},
                                     {QEL_PACKET_KIND, 1},                 {QEL_PACKET_FINGER_STATE, 0x2400},
                                     {QEL_PACKET_BUTTON_STATE, 0x3},       {QEL_PACKET_X, 1200 + k},
                                     {QEL_PACKET_Y, 3400},                 {QEL_PACKET_RAW_Z, 60},
                                     {QEL_PACKET_WIDTH, 5},                {QEL_PACKET_FINGERS, 0x0101 * (k + 1)},
                                     {QEL_PACKET_GROUP_SEQUENCE_NUMBER, 1}};
            for (const auto& field : fields)
                m_apPackets[k]->SetProperty(field[0], field[1]);
        }
    }
    ~CRepeatingDevice() override
    {
        for (IQelPacket*& packet : m_apPackets)
            ReleasePacketRef(packet);
    }
    HRESULT LoadPacket(IQelPacket* packet) override { return packet->Copy(m_apPackets[0]); }
    HRESULT LoadGroup(IQelGroup* group) override
    {
        for (int k = 0; k < CQelGroup::kPackets; ++k)
            group->SetPacketByIndex(k, m_apPackets[k]);
        return 0;
    }
    IQelPacket* m_apPackets[CQelGroup::kPackets];
};

// A page of a touchpad with eleven fingers, in group mode when asked.
CDeviceStatus* MakePage(CQelProps& model, bool groups)
{
    std::map<int, int> values = {{0x1000379, 11}, {0x10000102, 2}, {0x10000146, 1}, {0x10000D5, 0x20000}};
    if (groups)
        values.insert({{0x1000017A, 1}, {0x100001BA, 1}});
    CPanelDeviceDouble* entryDevice = CPanelDeviceDouble::Create();
    entryDevice->m_Values = values;
    delete model.m_apDevices[0];
    model.m_apDevices[0] = new CPointingDevice(entryDevice);
    model.m_apDevices[0]->m_lHandle = 0;
    model.m_ulDeviceCount = 1;
    CRepeatingDevice* device = CRepeatingDevice::Create();
    device->m_Values = values;
    CDeviceStatus* page = new CDeviceStatus(g_pFrame, &model, 0, 0, 1, device, CPanelDeviceDouble::Create());
    page->OnSetActive();
    return page;
}

void BM_DisplayPacket(benchmark::State& state)
{
    CQelProps model(nullptr);
    CDeviceStatus* page = MakePage(model, false);
    IQelPacket* packet = page->Packet();
    static_cast<CRepeatingDevice*>(page->Device())->LoadPacket(packet);
    int time = 0;
    for (auto _ : state)
    {
        // A new second now and then, as the packets' clock runs.
        time += 7;
        packet->SetProperty(QEL_PACKET_TIME_STAMP, time);
        page->DisplayPacket();
        benchmark::DoNotOptimize(page->m_asFinger[0].wx_str());
    }
    state.counters["us_per_packet"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
    page->Destroy();
}
BENCHMARK(BM_DisplayPacket);

void BM_GroupOfElevenThroughTheSink(benchmark::State& state)
{
    CQelProps model(nullptr);
    CDeviceStatus* page = MakePage(model, true);
    for (auto _ : state)
    {
        page->OnQelDevicePacket(0);
        benchmark::DoNotOptimize(page->m_asFinger[10].wx_str());
    }
    state.counters["us_per_group"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
    page->Destroy();
    wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_GroupOfElevenThroughTheSink);
}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInFrame(argc, argv, "bench_cpl_device_status", "qelvaro-bench-device-status", g_pFrame);
}
