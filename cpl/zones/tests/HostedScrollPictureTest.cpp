// The scroll picture and its strip record over the driver core hosted in a program of its own (the
// real driver object with a bare touchpad behind the kernel server) and the recording daemon stub,
// both on a private bus, through the real device API and settings model. The hosted touchpad
// reports neither pad geometry nor the strip capability: the shipped pages keep only what it
// offers, the record still travels to the daemon's items, and the picture applies nothing.
#include "CplAppHarness.h"
#include "DescriptionFixture.h"
#include "EdgePictureFixture.h"
#include "QelCheckBox.h"
#include "QelScrollZoneCtrl.h"
#include "SettingsProps.h"

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

using namespace EdgePictures;

namespace
{
constexpr uint32_t kStrips = 0x01000BC3;
constexpr uint32_t kBorders = 0x040003AC;

class HostedScrollPictureTest : public DescriptionTest
{
protected:
    void SetUp() override
    {
        DescriptionTest::SetUp();
        if (IsSkipped())
            return;
        const int display = std::stoi(CWxXvfbEnvironment::DisplayName().substr(1));
        Prepare(pszQELVARO_BUS_SOCKET);
        std::string error;
        ASSERT_TRUE(m_Driver.Start(2, &error, [&](const std::string& address, std::string* failed) {
            return m_Daemon.Start(address, eStubEnh, RecordingDaemon(display), failed);
        })) << error;
        m_pSettings.reset(new CSettingsProps(0, nullptr, 0));
    }
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->Destroy();
        PumpGuiEvents();
        m_pSettings.reset();
        m_Driver.Stop();
        m_Daemon.Stop();
        DescriptionTest::TearDown();
    }
    int64_t LastWrite(uint32_t item) { return EdgePictures::LastWrite(m_Daemon, item); }

    CMessageStubServer m_Daemon;
    CHostedDriverOnBus m_Driver;
    std::unique_ptr<CSettingsProps> m_pSettings;
    wxFrame* m_pFrame = nullptr;
};

TEST_F(HostedScrollPictureTest, TheStripRecordReachesTheDaemonAndThePictureWithoutGeometryAppliesNothing)
{
    // The shipped pages on the hosted touchpad: the scrolling switches stay, the strip picture and
    // the edge picture go, as the pad reports no strip or border capability.
    ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions());
    EXPECT_FALSE(m_pSettings->IsSupported(kStrips));
    EXPECT_FALSE(m_pSettings->IsSupported(kBorders));
    {
        CQelCtlMgr manager(L"Software\\Qelvaro\\RavlinCpl\\Controls");
        manager.m_pSettings = m_pSettings.get();
        ASSERT_EQ(1, manager.BuildControls());
        int switches = 0;
        int pictures = 0;
        for (CQelCtrl* control : ControlsOnPages(manager))
        {
            if (dynamic_cast<CQelCheckBox*>(control) && (control->m_dwIoctl == CQelScrollZoneCtrl::kVerticalScrollOn ||
                                                         control->m_dwIoctl == CQelScrollZoneCtrl::kHorizontalScrollOn))
                ++switches;
            if (dynamic_cast<CQelEdgeZoneCtrl*>(control))
                ++pictures;
        }
        EXPECT_EQ(2, switches);
        EXPECT_EQ(0, pictures);
    }

    // The record through the two-word composite: both words to the daemon's items and back.
    SCtrlValue strips = {};
    strips.w[0] = 750;
    strips.w[1] = 500;
    ASSERT_EQ(1, m_pSettings->SetValue(kStrips, &strips, nullptr));
    EXPECT_EQ(750, LastWrite(0x00010000));
    EXPECT_EQ(500, LastWrite(0x00040000));
    SCtrlValue read = {};
    ASSERT_NE(0, m_pSettings->GetValue(kStrips, &read, nullptr));
    EXPECT_EQ(750, read.w[0]);
    EXPECT_EQ(500, read.w[1]);
    // Both empty-strip flags reach the daemon's flag word, the horizontal one its top bit.
    SCtrlValue on = {};
    on.w[0] = 1;
    ASSERT_EQ(1, m_pSettings->SetValue(CQelScrollZoneCtrl::kVerticalStripEmpty, &on, nullptr));
    ASSERT_EQ(1, m_pSettings->SetValue(CQelScrollZoneCtrl::kHorizontalStripEmpty, &on, nullptr));
    EXPECT_EQ(0xC000, LastWrite(0x005D0000) & 0xC000);

    // The picture itself on the pad without geometry: unsupported, and with its window it shows
    // no strips and reads nothing back.
    Describe(Place(Sub("Zone"), 10, 10, 206, 166) + DwordLine(Sub("Zone"), "Ioctl", kStrips));
    CQelCtlMgr manager(kTestRootW);
    manager.m_pSettings = m_pSettings.get();
    // The frame owns the picture once its window exists.
    CQelScrollZoneCtrl* picture = new CQelScrollZoneCtrl(Key("Zone").get(), &manager);
    EXPECT_EQ(0, picture->AttachSettings(m_pSettings.get()));
    m_pFrame = new wxFrame(nullptr, wxID_ANY, "zones", wxPoint(0, 0), wxSize(400, 300));
    ASSERT_EQ(1, picture->CreateWindow(m_pFrame));
    const size_t writes = DaemonWrites(m_Daemon).size();
    picture->LoadValue(m_pSettings.get());
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(picture->m_Tracker.m_rcTrack));
    EXPECT_EQ(1, picture->OnMessage(0x403, 750, 500));
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(picture->m_Tracker.m_rcTrack));
    picture->m_Tracker.m_rcTrack = {2, 2, 150, 135};
    picture->OnTrackerChanged();
    EXPECT_EQ(writes, DaemonWrites(m_Daemon).size());
    picture->m_Tracker.m_rcTrack = CQelZoneTracker::rectNULL;
    m_pFrame->Show();
    EXPECT_EQ(0, picture->Show(1));
    // Even shown as if the pad offered the strips, it loads, enables and paints without strips.
    picture->m_bSupported = 1;
    EXPECT_EQ(1, picture->Show(1));
    picture->Refresh();
    PumpGuiEvents();
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(picture->m_Tracker.m_rcTrack));
    const RECT whole = {0, 0, 206, 166};
    EXPECT_EQ(0, CountShade(picture, whole, EShade::Zone));
    EXPECT_EQ(0, CountShade(picture, whole, EShade::Disabled));
    EXPECT_EQ(writes, DaemonWrites(m_Daemon).size());
}
}  // namespace
