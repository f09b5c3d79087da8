// The zone picture's live finger: one packet of the settings model's feed path broadcast to 1 and to
// 4 pictures (time per packet, repaints queued per packet, with the GUI thread handing them on
// every 64 packets), and a paint of a round 300 by 200 picture with a zone while the finger moves
// (time per paint, into a memory context).
#include "BenchFrame.h"
#include "QelPacket.h"
#include "QelZoneCtrl.h"
#include "QelZoneTracker.h"
#include "SettingsProps.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
wxFrame* g_pFrame = nullptr;

// A touchpad whose every packet has the finger down a little further to the right.
class CMovingFingerDevice : public CLinuxQelDevice
{
public:
    CMovingFingerDevice()
    {
        m_Packet.SetProperty(QEL_PACKET_FINGER_STATE, 0x2000);
        m_Packet.SetProperty(QEL_PACKET_Y, 2800);
        AddRef();
    }
    HRESULT LoadPacket(IQelPacket* packet) override
    {
        m_iX = m_iX >= 5900 ? 1100 : m_iX + 37;
        m_Packet.SetProperty(QEL_PACKET_X, m_iX);
        return packet->Copy(&m_Packet);
    }

private:
    CQelPacket m_Packet;
    int m_iX = 1100;
};

// A picture kind with one zone drawn clipped to the round pad.
class CBenchZoneCtrl : public CQelZoneCtrl
{
public:
    explicit CBenchZoneCtrl(CSettingsProps* settings)
        : CQelZoneCtrl(nullptr, nullptr), m_Tracker(CQelZoneTracker::rectNULL, CRectTracker::kStyleHandlesOutside)
    {
        m_pSettings = settings;
        m_bRoundPad = 1;
    }
    CQelZoneTracker* FindTracker(const POINT&) override { return nullptr; }
    void DrawZones(wxDC& dc, const RECT&) override
    {
        dc.SetBrush(m_brushZone);
        DrawTrackerInEllipse(&m_Tracker, dc, wxColour(128, 255, 128), m_ellipse);
    }
    void SetPadRect(const RECT&) override {}
    void GetGuideRect(RECT& rect) override { rect = m_Tracker.m_rcTrack; }
    int ListHandles(SZoneHandle*, int) override { return 0; }
    int AttachSettings(CSettingsProps*) override { return 1; }
    int LoadValue(CSettingsProps*) override { return 1; }
    int StoreValue(CSettingsProps*) override { return 1; }

    CQelZoneTracker m_Tracker;
};

// A 300 by 200 picture of a 5000 by 4000 pad at (1000, 800).
std::unique_ptr<CBenchZoneCtrl> MakePicture(CSettingsProps* settings)
{
    std::unique_ptr<CBenchZoneCtrl> picture(new CBenchZoneCtrl(settings));
    picture->Create(g_pFrame, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
    picture->m_ptPadOrigin = {1000, 800};
    picture->m_nPadWidth = 5000;
    picture->m_nPadHeight = 4000;
    picture->m_Tracker.SetRect({40, 30, 260, 170});
    return picture;
}

void BM_ZonePacketBroadcast(benchmark::State& state)
{
    CSettingsProps bridge(0, nullptr, 0, nullptr, new CMovingFingerDevice, new CMovingFingerDevice);
    std::vector<std::unique_ptr<CBenchZoneCtrl>> pictures;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        pictures.push_back(MakePicture(&bridge));
        bridge.AddPacketHandler(pictures.back().get());
    }
    int sequence = 0;
    long long queued = 0;
    for (auto _ : state)
    {
        int before = 0;
        for (auto& picture : pictures)
            before += picture->m_bRepaintQueued.load();
        bridge.OnQelDevicePacket(++sequence);
        for (auto& picture : pictures)
            queued += picture->m_bRepaintQueued.load();
        queued -= before;
        if (sequence % 64 == 0)
            wxTheApp->ProcessPendingEvents();
    }
    for (auto& picture : pictures)
        bridge.RemovePacketHandler(picture.get());
    wxTheApp->ProcessPendingEvents();
    state.counters["repaints_queued_per_packet"] =
        static_cast<double>(queued) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_ZonePacketBroadcast)->Arg(1)->Arg(4);

void BM_ZoneRoundPaintFingerMoving(benchmark::State& state)
{
    CSettingsProps bridge(0, nullptr, 0, nullptr, new CMovingFingerDevice, new CMovingFingerDevice);
    std::unique_ptr<CBenchZoneCtrl> picture = MakePicture(&bridge);
    wxBitmap bitmap(300, 200, 24);
    wxMemoryDC dc(bitmap);
    int x = 1100;
    for (auto _ : state)
    {
        x = x >= 5900 ? 1100 : x + 37;
        CQelPacket packet;
        packet.SetProperty(QEL_PACKET_FINGER_STATE, 0x2000);
        packet.SetProperty(QEL_PACKET_X, x);
        packet.SetProperty(QEL_PACKET_Y, 2800);
        picture->OnDevicePacket(&packet);
        picture->PaintPicture(dc);
    }
    dc.SelectObject(wxNullBitmap);
    wxTheApp->ProcessPendingEvents();
    state.SetLabel("time per paint");
}
BENCHMARK(BM_ZoneRoundPaintFingerMoving)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInFrame(argc, argv, "bench_cpl_zone_picture", "qelvaro-bench-zone-picture", g_pFrame);
}
