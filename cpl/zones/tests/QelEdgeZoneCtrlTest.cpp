// The edge pictures on a real settings model over the driver stand-in: their limits, how a record
// becomes the four strips and how the strips are read back, the button area, what they draw, and
// the passive vertical kinds.
#include "EdgePictureFixture.h"
#include "QelEdgeZoneCtrl.h"
#include "QelScrollZoneCtrl.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <vector>

using namespace EdgePictures;

namespace
{
constexpr uint32_t kBorders = 0x040003AC;
// The driver items of the border record: top, bottom, left, right, rim flags.
const uint32_t kBorderItems[] = {0x0100021E, 0x0100021F, 0x0100021C, 0x0100021D, 0x010002DF};
constexpr uint32_t kUpdateClientParameters = 0x80002040;

// An edge picture that notes the strip messages it is sent.
template <class Base>
class CNotingPicture : public Base
{
public:
    using Base::Base;
    int OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) override
    {
        if (message == CQelEdgeZoneCtrl::kMsgSetEdge)
            m_Sent.emplace_back(static_cast<int32_t>(wParam), static_cast<int>(lParam));
        return Base::OnMessage(message, wParam, lParam);
    }
    std::vector<std::pair<int32_t, int>> m_Sent;
};

const EShade kZone = EShade::Zone;
const EShade kDisabled = EShade::Disabled;
const EShade kSurface = EShade::Surface;

class QelEdgeZoneCtrlTest : public EdgePictureTest
{
protected:
    void SetBorders(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t flags = 0)
    {
        const int32_t words[] = {top, bottom, left, right, flags};
        for (size_t i = 0; i < 5; ++i)
            m_Driver.SetValue(0, kBorderItems[i], static_cast<uint32_t>(words[i]));
    }
    CQelEdgeZoneCtrl* BorderPicture(const std::string& more = "")
    {
        return Picture<CQelEdgeZoneCtrl>(Line("Ioctl", kBorders) + more);
    }
};

TEST_F(QelEdgeZoneCtrlTest, LimitsKeepTheCentralQuarterAndAStripBeyondThemStaysWhereItWas)
{
    CQelEdgeZoneCtrl* picture = BorderPicture();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(16u, picture->m_dwType);
    EXPECT_TRUE(SameRect({3, 3, 203, 163}, picture->m_Tracker.m_rcOuterLimit)) << Show(picture->m_Tracker.m_rcOuterLimit);
    // 3/8 of 200 by 160 from the pad's corner, a quarter wide and high.
    EXPECT_TRUE(SameRect({78, 63, 128, 103}, picture->m_Tracker.m_rcInnerLimit)) << Show(picture->m_Tracker.m_rcInnerLimit);

    struct SCase
    {
        const char* name;
        int32_t top, bottom, left, right;
        RECT expected;
    };
    // Strips of 500, 250, 1000 and 750 units: 20, 10, 40 and 30 pixels inside the bezel.
    const SCase cases[] = {
        {"all within the limits", 500, 250, 1000, 750, {53, 39, 153, 145}},
        // 2500 units (100 pixels) from the left would cut into the central quarter.
        {"left beyond 3/8", 500, 250, 2500, 750, {53, 39, 153, 145}},
        // A negative top would leave the pad; the others still apply.
        {"top outside the pad", -1000, 500, 500, 500, {33, 39, 163, 135}},
    };
    for (const SCase& c : cases)
    {
        SetBorders(c.top, c.bottom, c.left, c.right);
        EXPECT_EQ(1, picture->LoadValue(m_pSettings.get())) << c.name;
        EXPECT_TRUE(SameRect(c.expected, picture->m_Tracker.m_rcTrack)) << c.name << " " << Show(picture->m_Tracker.m_rcTrack);
    }
}

TEST_F(QelEdgeZoneCtrlTest, ARecordIsSentTopBottomLeftRightAndAnEmptyTrackerStartsFromTheOuterLimit)
{
    SetBorders(500, 250, 1000, 750);
    auto* plain = Picture<CNotingPicture<CQelEdgeZoneCtrl>>(Line("Ioctl", kBorders));
    ASSERT_NE(nullptr, plain);
    plain->LoadValue(m_pSettings.get());
    EXPECT_EQ((std::vector<std::pair<int32_t, int>>{{500, 4}, {250, 6}, {1000, 7}, {750, 5}}), plain->m_Sent);

    // Only the top strip on an empty tracker: the rectangle is the outer limit with its top set,
    // for the round kind the outer limit less all four margins.
    struct SCase
    {
        const char* name;
        CQelEdgeZoneCtrl* picture;
        RECT expected;
    };
    CQelEdgeZoneCtrl* round = Picture<CQelRoundEdgeZoneCtrl>(Line("Ioctl", kBorders));
    ASSERT_NE(nullptr, round);
    EXPECT_EQ(25u, round->m_dwType);
    const SCase cases[] = {{"rectangular", plain, {3, 39, 203, 163}}, {"round", round, {13, 39, 183, 155}}};
    for (const SCase& c : cases)
    {
        EXPECT_EQ(1, c.picture->OnMessage(0x403, 0x80000000u, 4)) << c.name;
        EXPECT_TRUE(CQelZoneTracker::IsRectNull(c.picture->m_Tracker.m_rcTrack)) << c.name;
        EXPECT_FALSE(c.picture->m_Tracker.HasHandles()) << c.name;
        EXPECT_EQ(1, c.picture->OnMessage(0x403, 500, 4)) << c.name;
        EXPECT_TRUE(SameRect(c.expected, c.picture->m_Tracker.m_rcTrack)) << c.name << " " << Show(c.picture->m_Tracker.m_rcTrack);
        // A handle that is no side changes nothing, and the message is still handled.
        for (const int64_t handle : {0, 3, 8, -1})
        {
            EXPECT_EQ(1, c.picture->OnMessage(0x403, 100, handle)) << c.name << " " << handle;
            EXPECT_TRUE(SameRect(c.expected, c.picture->m_Tracker.m_rcTrack)) << c.name << " " << handle;
        }
    }
}

TEST_F(QelEdgeZoneCtrlTest, ReadingBackWritesTheBordersAndMarksAStripDraggedFullyOut)
{
    SetBorders(500, 250, 1000, 750);
    CQelEdgeZoneCtrl* picture = BorderPicture();
    ASSERT_NE(nullptr, picture);
    ASSERT_EQ(1, picture->LoadValue(m_pSettings.get()));
    SZoneHandle order[8];
    ASSERT_EQ(4, picture->ListHandles(order, 8));
    EXPECT_EQ((std::vector<int>{4, 7, 5, 6}), (std::vector<int>{order[0].m_nHandle, order[1].m_nHandle,
                                                                 order[2].m_nHandle, order[3].m_nHandle}));
    EXPECT_EQ(-1, picture->ListHandles(order, 3));

    struct SCase
    {
        const char* name;
        RECT rect;
        int32_t words[5];
    };
    const SCase cases[] = {
        // The left side at the pad's side: the width less the 10-pixel margin, and bit 0.
        {"left fully out", {3, 39, 153, 145}, {500, 250, -250, 750, 1}},
        {"left in again", {23, 39, 153, 145}, {500, 250, 250, 750, 0}},
        {"all four out", {3, 3, 203, 163}, {-400, -200, -250, -500, 0xF}},
    };
    for (const SCase& c : cases)
    {
        m_Driver.ClearRequests();
        picture->m_Tracker.m_rcTrack = c.rect;
        picture->OnTrackerChanged();
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(static_cast<uint32_t>(c.words[i]), m_Driver.Value(0, kBorderItems[i])) << c.name << " word " << i;
        // The driver passes the new borders on to its clients last.
        const std::vector<SFakeRequest> requests = m_Driver.Requests();
        ASSERT_FALSE(requests.empty()) << c.name;
        EXPECT_EQ(kUpdateClientParameters, requests.back().code) << c.name;
    }
}

TEST_F(QelEdgeZoneCtrlTest, NothingIsStoredBeforeAValueLoadedOrWithoutExtents)
{
    SetBorders(500, 250, 1000, 750);
    CQelEdgeZoneCtrl* picture = BorderPicture();
    ASSERT_NE(nullptr, picture);
    picture->m_Tracker.m_rcTrack = {23, 39, 153, 145};
    picture->OnTrackerChanged();
    EXPECT_EQ(1000u, m_Driver.Value(0, kBorderItems[2]));

    // A pad without extents: no value is shown and nothing is read back.
    SetPad({0, 0, 0, 0}, {0, 0, 0, 0});
    Reopen();
    CQelEdgeZoneCtrl* blank = Picture<CQelEdgeZoneCtrl>(Line("Ioctl", kBorders), false);
    ASSERT_NE(nullptr, blank);
    EXPECT_EQ(1, blank->LoadValue(m_pSettings.get()));
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(blank->m_Tracker.m_rcTrack));
    blank->m_Tracker.m_rcTrack = {10, 10, 100, 100};
    m_Driver.ClearRequests();
    blank->OnTrackerChanged();
    EXPECT_EQ(0u, m_Driver.RequestCount());
}

TEST_F(QelEdgeZoneCtrlTest, AButtonAreaEndsTheStripsAtTheTopOfTheLeftButtonZone)
{
    // Both bits of the button mode, and the button zone's top at sensor y 1800: row 123.
    struct SCase
    {
        const char* name;
        uint32_t mode;
        int32_t bottom;
    };
    const SCase cases[] = {{"button area", 0x88, 123}, {"one bit only", 0x08, 163}, {"none", 0, 163}};
    for (const SCase& c : cases)
    {
        m_Driver.SetValue(0, CQelEdgeZoneCtrl::kItemButtonMode, c.mode);
        m_Driver.SetValue(0, CQelEdgeZoneCtrl::kItemLeftButtonZoneTop, 1800);
        CQelEdgeZoneCtrl* picture = BorderPicture();
        ASSERT_NE(nullptr, picture) << c.name;
        EXPECT_EQ(c.bottom, picture->m_Tracker.m_rcOuterLimit.bottom) << c.name;
        // Laid out again, the limit stays the same row.
        RECT pad;
        picture->GetPadRect(pad);
        picture->SetPadRect(pad);
        EXPECT_EQ(c.bottom, picture->m_Tracker.m_rcOuterLimit.bottom) << c.name;
        // The strips are painted down to that row and no further.
        SetBorders(500, 250, 1000, 750);
        picture->LoadValue(m_pSettings.get());
        EXPECT_GT(CountShade(picture, {4, c.bottom - 6, 40, c.bottom}, kZone), 0) << c.name;
        EXPECT_EQ(0, CountShade(picture, {4, c.bottom + 1, 203, 163}, kZone)) << c.name;
        Reopen();
    }
    // A button zone's top outside the pad is no limit.
    m_Driver.SetValue(0, CQelEdgeZoneCtrl::kItemButtonMode, 0x88);
    m_Driver.SetValue(0, CQelEdgeZoneCtrl::kItemLeftButtonZoneTop, 90000);
    CQelEdgeZoneCtrl* beyond = BorderPicture();
    ASSERT_NE(nullptr, beyond);
    EXPECT_EQ(163, beyond->m_Tracker.m_rcOuterLimit.bottom);
}

TEST_F(QelEdgeZoneCtrlTest, ThePathListAndVisibilityDecideTheColours)
{
    SetBorders(500, 250, 1000, 750);
    struct SCase
    {
        const char* name;
        std::string more;
        bool surfaceInside;
        bool zoneColour;
        bool handles;
    };
    const SCase cases[] = {
        {"plain", "", true, true, true},
        {"path list", TextLine(Sub("Zone"), "Path", "EdgeNone EdgeBoth"), false, true, true},
        {"visibility 0x80", Line("Visibility", 0x80), true, false, false},
    };
    const RECT inside = {60, 45, 140, 135};
    const RECT leftStrip = {4, 45, 50, 135};
    for (const SCase& c : cases)
    {
        CQelEdgeZoneCtrl* picture = BorderPicture(c.more);
        ASSERT_NE(nullptr, picture) << c.name;
        picture->LoadValue(m_pSettings.get());
        picture->UpdateEnableState();
        EXPECT_EQ(c.surfaceInside, CountShade(picture, inside, kSurface) == (inside.right - inside.left) * (inside.bottom - inside.top)) << c.name;
        EXPECT_EQ(c.zoneColour, CountShade(picture, leftStrip, kZone) > 0) << c.name;
        EXPECT_EQ(!c.zoneColour, CountShade(picture, leftStrip, kDisabled) > 0) << c.name;
        // A click selects a handle only where handles may be selected.
        picture->m_selection = SZoneHandle();
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.m_x = 70;
        click.m_y = 90;
        picture->OnLButtonDown(click);
        EXPECT_EQ(c.handles ? 7 : -1, picture->m_selection.m_nHandle) << c.name;
        Reopen();
    }
}

TEST_F(QelEdgeZoneCtrlTest, AClickSelectsTheNearestEnabledHandleAndTheLowerOnATie)
{
    SetBorders(500, 250, 1000, 750);
    CQelEdgeZoneCtrl* picture = BorderPicture();
    ASSERT_NE(nullptr, picture);
    picture->LoadValue(m_pSettings.get());
    // Rectangle (53, 39, 153, 145): corners at (53, 39) and (152, 39), the top side's centre
    // at (102, 39).
    struct SCase
    {
        const char* name;
        int mask;
        int x, y;
        int expected;
    };
    const SCase cases[] = {
        {"near the top-left corner", 0xFF, 60, 20, 0},
        {"between top-left and top centre, corners off", 0xF0, 77, 20, 4},
        // The top-left corner (53, 39) and the left side's centre (53, 91) are equally far from
        // (40, 65): the lower number wins.
        {"tie between a corner and a side", 0x81, 40, 65, 0},
        {"no enabled handle", 0, 60, 20, -1},
    };
    for (const SCase& c : cases)
    {
        picture->m_Tracker.m_nHandleMask = c.mask;
        picture->m_selection = SZoneHandle();
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.m_x = c.x;
        click.m_y = c.y;
        picture->OnLButtonDown(click);
        EXPECT_EQ(c.expected, picture->m_selection.m_nHandle) << c.name;
    }
}

TEST_F(QelEdgeZoneCtrlTest, TheRoundEdgeMovesItsGuideLinesBySixAndTogglesAllHandles)
{
    CQelRoundEdgeZoneCtrl* round = Picture<CQelRoundEdgeZoneCtrl>(Line("Ioctl", kBorders));
    ASSERT_NE(nullptr, round);
    EXPECT_EQ(1, round->m_bRoundPad);
    round->m_nGuidePhase = 0;
    wxTimerEvent tick(round->m_timer);
    const int expected[] = {6, 4, 2, 0};
    for (const int phase : expected)
    {
        round->OnTimerTick(tick);
        EXPECT_EQ(phase, round->m_nGuidePhase);
    }
    round->OnMessage(0x403, 500, 4);
    EXPECT_EQ(1, round->OnMessage(0x404, 0, 0));
    EXPECT_EQ(0, round->m_Tracker.m_nHandleMask);
    EXPECT_EQ(1, round->OnMessage(0x404, 1, 0));
    EXPECT_EQ(0xFF, round->m_Tracker.m_nHandleMask);
}

TEST_F(QelEdgeZoneCtrlTest, TheVerticalKindsNeedTheCapabilityAndNeverHaveHandles)
{
    // The vertical pictures answer to a setting the device has; the capability bit decides.
    const std::string ioctl = Line("Ioctl", kBorders);
    m_Driver.SetValue(0, kItemCapabilities, 0);
    EXPECT_EQ(nullptr, Picture<CQelEdgeZoneVertCtrl>(ioctl));
    EXPECT_EQ(nullptr, Picture<CQelScrollZoneVertCtrl>(ioctl));
    Reopen();
    m_Driver.SetValue(0, kItemCapabilities, kVerticalStripOnlyBit);
    CQelEdgeZoneVertCtrl* edge = Picture<CQelEdgeZoneVertCtrl>(ioctl);
    ASSERT_NE(nullptr, edge);
    EXPECT_EQ(20u, edge->m_dwType);
    CQelScrollZoneVertCtrl* scroll = Picture<CQelScrollZoneVertCtrl>(ioctl);
    ASSERT_NE(nullptr, scroll);
    EXPECT_EQ(22u, scroll->m_dwType);
    SetBorders(500, 250, 1000, 750);
    for (CQelZoneCtrl* picture : std::vector<CQelZoneCtrl*>{edge, scroll})
    {
        picture->LoadValue(m_pSettings.get());
        picture->UpdateEnableState();
        SZoneHandle entries[8];
        EXPECT_EQ(picture == edge ? 0 : 4, picture->ListHandles(entries, 8));
        EXPECT_EQ(nullptr, picture->FindTracker({100, 80}));
    }
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(scroll->m_Tracker.m_rcTrack));
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.m_x = 100;
    click.m_y = 80;
    scroll->OnLButtonDown(click);
    EXPECT_EQ(-1, scroll->m_selection.m_nHandle);

    // The vertical edge shows no strip at all; the scroll indicator fills the whole pad in the
    // zone colours while vertical scrolling is on, in the disabled colours while it is off.
    const RECT pad = {3, 3, 203, 163};
    EXPECT_EQ(0, CountShade(edge, pad, kZone));
    EXPECT_EQ(0, CountShade(edge, pad, kDisabled));
    for (const int on : {1, 0, 1})
    {
        EXPECT_EQ(1, scroll->OnMessage(0x404, on, 0));
        EXPECT_EQ(on != 0, CountShade(scroll, pad, kZone) > 0) << on;
        EXPECT_EQ(on == 0, CountShade(scroll, pad, kDisabled) > 0) << on;
        EXPECT_GT(CountShade(scroll, {3, 3, 20, 20}, on ? kZone : kDisabled), 0) << on;
    }
}
}  // namespace
