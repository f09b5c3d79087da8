// The scroll pictures on a real settings model: the scrolling switches and the strip record are
// daemon-held, so they go through the recording daemon stub; the pad comes from the driver
// stand-in.
#include "EdgePictureFixture.h"
#include "ImageMgr.h"
#include "QelCheckBox.h"
#include "QelScrollZoneCtrl.h"
#include "RegistryEx.h"
#include "Screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace EdgePictures;

namespace
{
constexpr uint32_t kStrips = 0x01000BC3;
constexpr uint32_t kVerticalWidthItem = 0x00010000;
constexpr uint32_t kHorizontalHeightItem = 0x00040000;
constexpr uint32_t kStripFlagsItem = 0x005D0000;
constexpr uint32_t kVerticalEmptyBit = 0x4000;
constexpr uint32_t kHorizontalEmptyBit = 0x8000;

const EShade kZone = EShade::Zone;
const EShade kDisabled = EShade::Disabled;

class QelScrollZoneCtrlTest : public EdgePictureTest
{
protected:
    void SetUp() override
    {
        EdgePictureTest::SetUp();
        if (IsSkipped())
            return;
        StartDaemon();
    }
    void Set(uint32_t id, int32_t w0, int32_t w1 = 0)
    {
        SCtrlValue value = {};
        value.w[0] = w0;
        value.w[1] = w1;
        ASSERT_NE(0, m_pSettings->SetValue(id, &value, nullptr)) << std::hex << id;
    }
    void Switches(bool vertical, bool horizontal)
    {
        Set(CQelScrollZoneCtrl::kVerticalScrollOn, vertical ? 1 : 0);
        Set(CQelScrollZoneCtrl::kHorizontalScrollOn, horizontal ? 1 : 0);
    }
    CQelScrollZoneCtrl* StripPicture(const std::string& more = "")
    {
        return Picture<CQelScrollZoneCtrl>(Line("Ioctl", kStrips) + more);
    }
    int64_t LastWrite(uint32_t item) { return EdgePictures::LastWrite(*m_pDaemon, item); }
    void ButtonArea()
    {
        m_Driver.SetValue(0, CQelEdgeZoneCtrl::kItemButtonMode, 0x88);
        m_Driver.SetValue(0, CQelEdgeZoneCtrl::kItemLeftButtonZoneTop, 1800);
    }
};

TEST_F(QelScrollZoneCtrlTest, TheScrollingSwitchesChooseTheDraggableStripsAndTheirColours)
{
    Open();
    Set(kStrips, 750, 500);
    CQelScrollZoneCtrl* picture = StripPicture();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(21u, picture->m_dwType);
    ASSERT_EQ(1, picture->LoadValue(m_pSettings.get()));
    // 30 and 20 pixels inside the 20- and 8-pixel margins.
    EXPECT_TRUE(SameRect({2, 2, 153, 135}, picture->m_Tracker.m_rcTrack)) << Show(picture->m_Tracker.m_rcTrack);
    const RECT rightStrip = {156, 4, 202, 130};
    const RECT bottomStrip = {4, 138, 150, 162};
    struct SCase
    {
        bool vertical, horizontal;
        int mask;
    };
    const SCase cases[] = {{true, true, 0x64}, {true, false, 0x20}, {false, true, 0x40}, {false, false, 0}};
    for (const SCase& c : cases)
    {
        Switches(c.vertical, c.horizontal);
        picture->UpdateEnableState();
        EXPECT_EQ(c.mask, picture->m_Tracker.m_nHandleMask) << c.vertical << c.horizontal;
        EXPECT_EQ(c.vertical && c.horizontal, picture->m_Tracker.IsHandleEnabled(2)) << c.vertical << c.horizontal;
        // A strip of a direction that is off is drawn in the disabled colours only.
        EXPECT_EQ(c.vertical, CountShade(picture, rightStrip, kZone) > 0) << c.vertical << c.horizontal;
        EXPECT_EQ(!c.vertical, CountShade(picture, rightStrip, kDisabled) > 0) << c.vertical << c.horizontal;
        EXPECT_EQ(c.horizontal, CountShade(picture, bottomStrip, kZone) > 0) << c.vertical << c.horizontal;
        EXPECT_EQ(!c.horizontal, CountShade(picture, bottomStrip, kDisabled) > 0) << c.vertical << c.horizontal;
    }

    // The strip handles one by one: the corner only with both; other handles change nothing.
    struct SStep
    {
        int show, handle, mask;
    };
    const SStep steps[] = {{1, 5, 0x20}, {1, 6, 0x64}, {0, 6, 0x20}, {1, 4, 0x20}, {0, 5, 0}, {1, 6, 0x40}};
    for (const SStep& s : steps)
    {
        EXPECT_EQ(1, picture->OnMessage(0x404, s.show, s.handle)) << s.show << " " << s.handle;
        EXPECT_EQ(s.mask, picture->m_Tracker.m_nHandleMask) << s.show << " " << s.handle;
    }

    // The vertical indicator follows the vertical switch.
    m_Driver.SetValue(0, kItemCapabilities, kVerticalStripOnlyBit);
    Reopen();
    CQelScrollZoneVertCtrl* indicator = Picture<CQelScrollZoneVertCtrl>(Line("Ioctl", kStrips));
    ASSERT_NE(nullptr, indicator);
    for (const bool on : {false, true})
    {
        Switches(on, !on);
        indicator->UpdateEnableState();
        EXPECT_EQ(on ? 1 : 0, indicator->m_bVerticalOn);
    }
}

TEST_F(QelScrollZoneCtrlTest, ADragWritesTheEmptyStripFlagsAndThenTheStripsBothWords)
{
    Open();
    Set(kStrips, 750, 500);
    Switches(true, true);
    CQelScrollZoneCtrl* picture = StripPicture();
    ASSERT_NE(nullptr, picture);
    ASSERT_EQ(1, picture->LoadValue(m_pSettings.get()));
    struct SCase
    {
        const char* name;
        RECT rect;
        uint32_t flags;
        // The words written; a strip inside its margin has no width to check.
        int64_t width, height;
    };
    const SCase cases[] = {
        // One pixel from the right side, the bottom strip 20 pixels.
        {"right strip at its side", {2, 2, 202, 135}, kVerticalEmptyBit, -1, 500},
        {"widened", {2, 2, 150, 135}, 0, 825, 500},
        // The bottom strip one pixel from the bottom side, then both strips at their sides.
        {"bottom strip at its side", {2, 2, 150, 162}, kHorizontalEmptyBit, 825, -1},
        {"both at their sides", {2, 2, 202, 162}, kVerticalEmptyBit | kHorizontalEmptyBit, -1, -1},
        {"both widened", {2, 2, 153, 135}, 0, 750, 500},
    };
    for (const SCase& c : cases)
    {
        const size_t before = DaemonWrites().size();
        picture->m_Tracker.m_rcTrack = c.rect;
        picture->OnTrackerChanged();
        EXPECT_EQ(c.flags, static_cast<uint32_t>(LastWrite(kStripFlagsItem)) & (kVerticalEmptyBit | kHorizontalEmptyBit))
            << c.name;
        // The flags go first, then both words of the record.
        std::vector<uint32_t> items;
        const auto writes = DaemonWrites();
        for (size_t i = before; i < writes.size(); ++i)
            items.push_back(writes[i].first);
        ASSERT_GE(items.size(), 4u) << c.name;
        EXPECT_EQ(kStripFlagsItem, items.front()) << c.name;
        EXPECT_EQ((std::vector<uint32_t>{kVerticalWidthItem, kHorizontalHeightItem}),
                  std::vector<uint32_t>(items.end() - 2, items.end()))
            << c.name;
        if (c.width >= 0)
        {
            EXPECT_EQ(c.width, LastWrite(kVerticalWidthItem)) << c.name;
        }
        if (c.height >= 0)
        {
            EXPECT_EQ(c.height, LastWrite(kHorizontalHeightItem)) << c.name;
        }
    }
}

TEST_F(QelScrollZoneCtrlTest, TheInnerLimitIsAThirdAQuarterInHeightWithAButtonAreaOrNothingInPegletMode)
{
    struct SCase
    {
        const char* name;
        bool buttonArea;
        uint32_t peglet;
        RECT outer, inner;
    };
    const SCase cases[] = {
        {"plain", false, 0, {2, 2, 203, 163}, {2, 2, 68, 55}},
        {"button area", true, 0, {2, 2, 203, 123}, {2, 2, 68, 42}},
        {"whole pad", false, 0x40, {2, 2, 203, 163}, {2, 2, 2, 2}},
        {"other peglet bits", false, 0x3F, {2, 2, 203, 163}, {2, 2, 68, 55}},
    };
    for (const SCase& c : cases)
    {
        m_Driver.SetValue(0, CQelEdgeZoneCtrl::kItemButtonMode, c.buttonArea ? 0x88 : 0);
        m_Driver.SetValue(0, CQelEdgeZoneCtrl::kItemLeftButtonZoneTop, 1800);
        CQelScrollZoneCtrl* picture = StripPicture();
        ASSERT_NE(nullptr, picture) << c.name;
        CRegistryEx user;
        ASSERT_TRUE(user.Create(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh")) << c.name;
        ASSERT_TRUE(user.SetDWORD(L"PegletModeFunction", c.peglet)) << c.name;
        RECT pad;
        picture->GetPadRect(pad);
        picture->SetPadRect(pad);
        EXPECT_TRUE(SameRect(c.outer, picture->m_Tracker.m_rcOuterLimit)) << c.name << " " << Show(picture->m_Tracker.m_rcOuterLimit);
        EXPECT_TRUE(SameRect(c.inner, picture->m_Tracker.m_rcInnerLimit)) << c.name << " " << Show(picture->m_Tracker.m_rcInnerLimit);
        // Strips over the whole pad are taken only when nothing needs to stay free.
        picture->ApplyStrips(4500, 3400, false);
        EXPECT_EQ(c.peglet == 0x40, picture->m_Tracker.m_rcTrack.right == 3) << c.name;
        Reopen();
    }
}

TEST_F(QelScrollZoneCtrlTest, WithAButtonAreaARoundTripKeepsTheHeightAndTheFingerThereIsNotHighlighted)
{
    ButtonArea();
    Open();
    // 1500 units from the sensor's bottom edge: 1000 of them are the button area.
    Set(kStrips, 750, 1500);
    Switches(true, true);
    CQelScrollZoneCtrl* picture = StripPicture();
    ASSERT_NE(nullptr, picture);
    for (int trip = 0; trip < 3; ++trip)
    {
        ASSERT_EQ(1, picture->LoadValue(m_pSettings.get()));
        // The strip starts at the top of the button area (row 123), 20 pixels high over the margin.
        EXPECT_EQ(95, picture->m_Tracker.m_rcTrack.bottom) << trip;
        picture->OnTrackerChanged();
        EXPECT_EQ(1500, LastWrite(kHorizontalHeightItem)) << trip;
        EXPECT_EQ(750, LastWrite(kVerticalWidthItem)) << trip;
    }

    // The finger in the bottom strip is highlighted, in the button area it is not.
    const RECT strip = {4, 96, 150, 122};
    picture->m_ptFinger = {-1, -1};
    const int none = CountShade(picture, strip, kZone);
    picture->m_ptFinger = {60, 110};
    EXPECT_GT(CountShade(picture, strip, kZone), none);
    picture->m_ptFinger = {60, 140};
    EXPECT_EQ(none, CountShade(picture, strip, kZone));
}

TEST_F(QelScrollZoneCtrlTest, TheStripImageFollowsTheSwitchesAndTheCapabilityHidesTheRightHandle)
{
    Open();
    Set(kStrips, 750, 500);
    CQelScrollZoneCtrl* picture =
        StripPicture(TextLine(Sub("Zone"), "Path", "ScrollStripNone ScrollStripH ScrollStripV ScrollStripHV"));
    ASSERT_NE(nullptr, picture);
    ASSERT_EQ(4u, picture->m_Paths.size());
    struct SCase
    {
        bool vertical, horizontal;
        int index;
    };
    const SCase cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 2}, {true, true, 3}};
    for (const SCase& c : cases)
    {
        Switches(c.vertical, c.horizontal);
        picture->OnLinkNotify(0, nullptr);
        EXPECT_EQ(c.index, picture->m_nImageIndex) << c.vertical << c.horizontal;
    }
    // The panel's strip images load by name as whole pictures of the pad's size, and the one of the
    // index is drawn into the pad: its own strip colour shows where the switches put strips (the
    // empty tracker leaves the image uncovered).
    CImageMgr::GetInstance()->LoadResourceFile(std::string(QEL_STAGED_CPL_DIR) + "/Bitmaps.rc", QEL_STAGED_CPL_DIR);
    for (const std::wstring& name : picture->m_Paths)
    {
        wxBitmap image;
        ASSERT_EQ(1, CImageMgr::GetInstance()->LoadImageByName(name.c_str(), image)) << wxString(name);
        ASSERT_TRUE(image.IsOk()) << wxString(name);
        EXPECT_EQ(wxSize(200, 160), image.GetSize()) << wxString(name);
    }
    EXPECT_EQ(1, picture->OnMessage(0x403, 0x80000000, 0x80000000));
    ASSERT_TRUE(CQelZoneTracker::IsRectNull(picture->m_Tracker.m_rcTrack));
    const RECT upperRight = {170, 10, 200, 60};
    const RECT lowerLeft = {10, 140, 60, 160};
    for (const SCase& c : cases)
    {
        picture->m_nImageIndex = c.index;
        EXPECT_EQ(c.vertical, CountColour(picture, upperRight, 96, 160, 96) > 500) << c.index;
        EXPECT_EQ(c.horizontal, CountColour(picture, lowerLeft, 96, 160, 96) > 500) << c.index;
    }
    // Without a Path list the index stays.
    CQelScrollZoneCtrl* plain = StripPicture();
    ASSERT_NE(nullptr, plain);
    plain->OnLinkNotify(0, nullptr);
    EXPECT_EQ(0, plain->m_nImageIndex);

    for (const bool capability : {false, true})
    {
        // The settings model reads the capability when it opens.
        m_Driver.SetValue(0, kItemCapabilities, capability ? kVerticalStripOnlyBit : 0);
        Reopen();
        CQelScrollZoneCtrl* loaded = StripPicture();
        ASSERT_NE(nullptr, loaded);
        loaded->LoadValue(m_pSettings.get());
        EXPECT_EQ(capability ? 0x40 : 0x64, loaded->m_Tracker.m_nHandleMask) << capability;
    }

    // The round kind sets the same strips but leaves the flags alone.
    CQelRoundScrollZoneCtrl* round = Picture<CQelRoundScrollZoneCtrl>(Line("Ioctl", kStrips));
    ASSERT_NE(nullptr, round);
    EXPECT_EQ(26u, round->m_dwType);
    const size_t before = DaemonWrites().size();
    EXPECT_EQ(1, round->OnMessage(0x403, 750, 500));
    EXPECT_TRUE(SameRect({2, 2, 153, 135}, round->m_Tracker.m_rcTrack)) << Show(round->m_Tracker.m_rcTrack);
    EXPECT_EQ(before, DaemonWrites().size());
}

// The shipped scroll page, built by the factory from the machine data that infreg makes of the
// shipped INF, beside the edge page: its two scrolling switches and the strip picture. Switching horizontal scrolling off
// with its check box leaves the right strip in the zone colour over the strip image of vertical
// scrolling, and draws the bottom strip in the disabled colours.
TEST_F(QelScrollZoneCtrlTest, TheShippedScrollPageShowsTheStripsOfTheEnabledDirectionsInTheZoneColour)
{
    std::string why;
    if (!CScreenshot::CanTake(&why))
        GTEST_SKIP() << "no screenshots: " << why;
    ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions());
    std::string error;
    // The strip images as the panel's resources index them.
    CImageMgr::GetInstance()->LoadResourceFile(std::string(QEL_STAGED_CPL_DIR) + "/Bitmaps.rc", QEL_STAGED_CPL_DIR);
    Open();
    Set(kStrips, 750, 500);
    Switches(true, true);
    CQelCtlMgr manager(L"Software\\Qelvaro\\RavlinCpl\\Controls");
    manager.m_pSettings = m_pSettings.get();
    ASSERT_EQ(1, manager.BuildControls());
    CQelScrollZoneCtrl* picture = nullptr;
    CQelEdgeZoneCtrl* edge = nullptr;
    CQelCheckBox* horizontal = nullptr;
    for (CQelCtrl* control : ControlsOnPages(manager))
    {
        if (auto* strips = dynamic_cast<CQelScrollZoneCtrl*>(control))
            picture = strips;
        else if (auto* borders = dynamic_cast<CQelEdgeZoneCtrl*>(control))
            edge = borders;
        if (auto* box = dynamic_cast<CQelCheckBox*>(control); box && box->m_dwIoctl == CQelScrollZoneCtrl::kHorizontalScrollOn)
            horizontal = box;
    }
    ASSERT_NE(nullptr, picture);
    ASSERT_NE(nullptr, horizontal);
    // The edge page beside it: the edge-motion borders on the plain edge picture.
    ASSERT_NE(nullptr, edge);
    EXPECT_EQ(CQelEdgeZoneCtrl::kTypeEdge, edge->m_dwType);
    EXPECT_EQ(0x040003ACu, edge->m_dwIoctl);
    // The strips go through the two-word composite.
    EXPECT_EQ(kStrips, picture->m_dwIoctl);
    ASSERT_EQ(4u, picture->m_Paths.size());

    m_pFrame = new wxFrame(nullptr, wxID_ANY, "Scrolling", wxPoint(0, 0), wxSize(640, 480));
    new wxTextCtrl(m_pFrame, wxID_ANY, "", wxPoint(20, 400), wxSize(60, 30));
    manager.CreateControlWindows(manager.m_pRoot, m_pFrame, m_pSettings.get(), 0);
    manager.LoadValues(manager.m_pRoot);
    m_pFrame->Show();
    ASSERT_EQ(1, picture->Show(1));
    ASSERT_EQ(1, horizontal->Show(1));
    ASSERT_TRUE(horizontal->GetValue());
    horizontal->SetValue(false);
    wxCommandEvent click(wxEVT_CHECKBOX, horizontal->GetId());
    click.SetEventObject(horizontal);
    click.SetInt(0);
    horizontal->GetEventHandler()->ProcessEvent(click);
    // The switches stand on the Scrolling page and the picture on the page after it: on this one
    // frame the boxes are put away so that they cover no strip.
    for (CQelCtrl* control : ControlsOnPages(manager))
        if (auto* box = dynamic_cast<CQelCheckBox*>(control))
            box->Hide();
    // The switch is the daemon's now; the picture took the vertical strip image and its handle.
    SCtrlValue value = {};
    ASSERT_NE(0, m_pSettings->GetValue(CQelScrollZoneCtrl::kHorizontalScrollOn, &value, nullptr));
    EXPECT_EQ(0, value.w[0]);
    EXPECT_EQ(2, picture->m_nImageIndex);
    EXPECT_EQ(CQelScrollZoneCtrl::kRightHandleBit, picture->m_Tracker.m_nHandleMask);
    const RECT track = picture->m_Tracker.m_rcTrack;
    ASSERT_FALSE(CQelZoneTracker::IsRectNull(track));
    RECT pad;
    picture->GetPadRect(pad);
    ASSERT_LT(track.right + 8, pad.right);
    ASSERT_LT(track.bottom + 8, pad.bottom);

    CScreenshot shot;
    const wxPoint origin = picture->GetScreenPosition();
    // The strips' insides, clear of the handles on their inner sides.
    const SScreenBox rightStrip = {origin.x + track.right + 3, origin.y + pad.top + 2, origin.x + pad.right - 2,
                                   origin.y + track.bottom - 6};
    const SScreenBox bottomStrip = {origin.x + pad.left + 2, origin.y + track.bottom + 3, origin.x + track.right - 6,
                                    origin.y + pad.bottom - 2};
    const auto countWhere = [&](const SScreenBox& box, const std::function<bool(const SScreenColour&)>& wanted) {
        int n = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                n += wanted(shot.At(x, y)) ? 1 : 0;
        return n;
    };
    const auto count = [&](const SScreenBox& box, EShade shade) {
        return countWhere(box, [shade](const SScreenColour& c) { return IsShade(c.red, c.green, c.blue, shade); });
    };
    const auto area = [](const SScreenBox& box) { return (box.right - box.left) * (box.bottom - box.top); };
    ASSERT_TRUE(PumpGuiBetweenChecks(
        [&] {
            if (!shot.Take(CWxXvfbEnvironment::DisplayName(), TempRootTest::Root() + "/scrolling.png", &error))
                return false;
            return count(rightStrip, EShade::Zone) > area(rightStrip) / 2 &&
                   count(bottomStrip, EShade::Disabled) > area(bottomStrip) / 10;
        },
        10000))
        << error;
    // The vertical strip in the zone colour with the image's own strip between the hatch lines; the
    // horizontal one in the disabled colours over the image's bare surface.
    EXPECT_GT(count(rightStrip, EShade::Zone), area(rightStrip) / 2);
    EXPECT_EQ(0, count(rightStrip, EShade::Disabled));
    EXPECT_EQ(0, count(bottomStrip, EShade::Zone));
    EXPECT_GT(count(bottomStrip, EShade::Disabled), area(bottomStrip) / 10);
    // The strip image's own strip colour, which only the image has.
    EXPECT_GT(countWhere(rightStrip, [](const SScreenColour& c) { return c.red == 96 && c.green == 160 && c.blue == 96; }),
              area(rightStrip) / 10);
    // The manager deletes its pictures before the frame goes.
}
}  // namespace
