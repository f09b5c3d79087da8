// The rectangle pictures on a real settings model over the driver stand-in: the limits of the
// rectangle, its record through the model's rectangle composites, when it is stored, what the two
// pictures draw around the live finger, and how clicks, enabling and a warning slider reach them.
#include "EdgePictureFixture.h"
#include "MachineHives.h"
#include "QelCtrlListEntry.h"
#include "RegistryHive.h"
#include "Screenshot.h"
#include "QelOriginationZone.h"
#include "QelPacket.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace EdgePictures;

namespace
{
constexpr uint32_t kOrigin = 0x01000537;
constexpr uint32_t kOriginWithCopies = 0x0100055D;
// The driver items behind the two properties the composites carry the rectangle in.
constexpr uint32_t kItemTopLeft = 0x0100033A;
constexpr uint32_t kItemHeightWidth = 0x0100033B;

const wxColour kZone(128, 255, 128);
const wxColour kDisabled(192, 192, 192);
const wxColour kSurface(128, 128, 128);
const wxColour kRegion(255, 128, 128);
const wxColour kBlack(0, 0, 0);

// The zone (53, 43)-(153, 123) in pixels: 50 pixels right of the sensor's left, 40 below its top,
// 100 by 80 pixels, at 25 sensor units to the pixel.
constexpr uint32_t kTop = 3800, kLeft = 2250, kWidth = 2500, kHeight = 2000;
const RECT kZoneRect = {53, 43, 153, 123};

// The picture drawn into a white bitmap of its size, pixels counted by colour.
class CDrawn
{
public:
    explicit CDrawn(CQelZoneCtrl* picture) : m_Bitmap(206, 166, 24)
    {
        wxMemoryDC dc(m_Bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        RECT pad;
        picture->GetPadRect(pad);
        picture->DrawZones(dc, pad);
        dc.SelectObject(wxNullBitmap);
        m_Image = m_Bitmap.ConvertToImage();
    }
    int Count(const RECT& area, const wxColour& colour) const
    {
        int count = 0;
        for (int y = std::max(0, area.top); y < std::min(area.bottom, m_Image.GetHeight()); ++y)
            for (int x = std::max(0, area.left); x < std::min(area.right, m_Image.GetWidth()); ++x)
                count += m_Image.GetRed(x, y) == colour.Red() && m_Image.GetGreen(x, y) == colour.Green() &&
                         m_Image.GetBlue(x, y) == colour.Blue();
        return count;
    }
    // Pixels close to the colour: hatch lines are smoothed.
    int CountNear(const RECT& area, const wxColour& colour) const
    {
        int count = 0;
        for (int y = std::max(0, area.top); y < std::min(area.bottom, m_Image.GetHeight()); ++y)
            for (int x = std::max(0, area.left); x < std::min(area.right, m_Image.GetWidth()); ++x)
                count += std::abs(m_Image.GetRed(x, y) - colour.Red()) + std::abs(m_Image.GetGreen(x, y) - colour.Green()) +
                             std::abs(m_Image.GetBlue(x, y) - colour.Blue()) <
                         60;
        return count;
    }

private:
    wxBitmap m_Bitmap;
    wxImage m_Image;
};

int Area(const RECT& r)
{
    return (r.right - r.left) * (r.bottom - r.top);
}

RECT Inset(const RECT& r, int by)
{
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

class QelOriginationZoneTest : public EdgePictureTest
{
protected:
    void SetRectangle(uint32_t top, uint32_t left, uint32_t width, uint32_t height)
    {
        m_Driver.SetValue(0, kItemTopLeft, (top << 16) | left);
        m_Driver.SetValue(0, kItemHeightWidth, (height << 16) | width);
    }
    template <class T = CQelOriginationZone>
    T* Shown(const std::string& more = "", uint32_t ioctl = kOrigin)
    {
        SetRectangle(kTop, kLeft, kWidth, kHeight);
        T* picture = Picture<T>(Line("Ioctl", ioctl) + more);
        if (picture)
            picture->LoadValue(m_pSettings.get());
        return picture;
    }
    static void Finger(CQelZoneCtrl* picture, bool down, int32_t x, int32_t y)
    {
        CQelPacket packet;
        packet.SetProperty(CQelZoneCtrl::kPacketFingerState, down ? 0x2000 : 0);
        packet.SetProperty(CQelZoneCtrl::kPacketFingerX, x);
        packet.SetProperty(CQelZoneCtrl::kPacketFingerY, y);
        picture->OnDevicePacket(&packet);
    }
    static void Mouse(CQelZoneCtrl* picture, wxEventType type, const POINT& at)
    {
        wxMouseEvent event(type);
        event.SetEventObject(picture);
        event.SetId(picture->GetId());
        event.m_x = at.x;
        event.m_y = at.y;
        event.m_leftDown = type != wxEVT_LEFT_UP;
        picture->GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(QelOriginationZoneTest, TheSidesStayOnThePadAndAroundItsCentralThird)
{
    CQelOriginationZone* picture = Shown();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(34u, picture->m_dwType);
    EXPECT_EQ(0x10u, picture->m_Tracker.m_dwStyle);
    EXPECT_EQ(0xF0, picture->m_Tracker.m_nHandleMask);
    EXPECT_TRUE(SameRect({3, 3, 203, 163}, picture->m_Tracker.m_rcOuterLimit)) << Show(picture->m_Tracker.m_rcOuterLimit);
    // A third of 200 by 160, in from each side.
    EXPECT_TRUE(SameRect({69, 56, 137, 110}, picture->m_Tracker.m_rcInnerLimit)) << Show(picture->m_Tracker.m_rcInnerLimit);
    ASSERT_TRUE(SameRect(kZoneRect, picture->m_Tracker.m_rcTrack)) << Show(picture->m_Tracker.m_rcTrack);

    SZoneHandle order[8];
    ASSERT_EQ(4, picture->ListHandles(order, 8));
    EXPECT_EQ((std::vector<int>{7, 4, 5, 6}), (std::vector<int>{order[0].m_nHandle, order[1].m_nHandle,
                                                                 order[2].m_nHandle, order[3].m_nHandle}));
    EXPECT_EQ(-1, picture->ListHandles(order, 3));
    RECT guide;
    picture->GetGuideRect(guide);
    EXPECT_TRUE(SameRect(kZoneRect, guide));

    // Each side dragged with the mouse far out, then far in.
    struct SCase
    {
        int handle;
        POINT out, in;
        RECT afterOut, afterIn;
    };
    const SCase cases[] = {
        {7, {-50, 83}, {120, 83}, {3, 43, 153, 123}, {69, 43, 153, 123}},
        {4, {103, -50}, {103, 100}, {3, 3, 153, 123}, {3, 56, 153, 123}},
        {5, {300, 83}, {80, 83}, {3, 3, 203, 123}, {3, 3, 137, 123}},
        {6, {103, 300}, {103, 60}, {3, 3, 203, 163}, {3, 3, 203, 110}},
    };
    for (const SCase& c : cases)
    {
        for (const bool outward : {true, false})
        {
            POINT grip;
            picture->m_Tracker.GetHandleCentre(grip, c.handle);
            Mouse(picture, wxEVT_LEFT_DOWN, grip);
            ASSERT_EQ(&picture->m_Tracker, picture->m_pDragTracker) << c.handle;
            EXPECT_EQ(c.handle, picture->m_selection.m_nHandle);
            Mouse(picture, wxEVT_MOTION, outward ? c.out : c.in);
            Mouse(picture, wxEVT_LEFT_UP, outward ? c.out : c.in);
            const RECT& expected = outward ? c.afterOut : c.afterIn;
            EXPECT_TRUE(SameRect(expected, picture->m_Tracker.m_rcTrack))
                << c.handle << (outward ? " out " : " in ") << Show(picture->m_Tracker.m_rcTrack);
            // Each side back out to the pad for the next.
            if (!outward)
                picture->m_Tracker.SetRect(c.afterOut);
        }
    }
}

TEST_F(QelOriginationZoneTest, AClickOffTheHandlesSelectsNothing)
{
    CQelOriginationZone* picture = Shown();
    ASSERT_NE(nullptr, picture);
    // Far from the zone, and inside it away from every side.
    for (const POINT at : {POINT{190, 150}, POINT{103, 83}})
    {
        Mouse(picture, wxEVT_LEFT_DOWN, at);
        EXPECT_EQ(nullptr, picture->m_pDragTracker) << at.x;
        EXPECT_EQ(-1, picture->m_selection.m_nHandle) << at.x;
    }
    EXPECT_EQ(nullptr, picture->FindTracker({190, 150}));
    EXPECT_EQ(&picture->m_Tracker, picture->FindTracker({103, 83}));
}

TEST_F(QelOriginationZoneTest, TheRecordRoundTripsThroughTheRectangleComposites)
{
    struct SCase
    {
        uint32_t ioctl;
        // Further driver items the setting keeps copies in.
        std::vector<uint32_t> copies;
    };
    const SCase cases[] = {{kOrigin, {}}, {kOriginWithCopies, {0x0100036E, 0x0100036F}}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.ioctl);
        Reopen();
        CQelOriginationZone* picture = Shown("", c.ioctl);
        ASSERT_NE(nullptr, picture);
        ASSERT_TRUE(SameRect(kZoneRect, picture->m_Tracker.m_rcTrack)) << Show(picture->m_Tracker.m_rcTrack);
        EXPECT_EQ(kTop, picture->m_Record.top);
        EXPECT_EQ(kHeight, picture->m_Record.height);

        // The left side 20 pixels further in: 500 units more left, 500 less wide.
        picture->m_Tracker.m_rcTrack = {73, 43, 153, 123};
        picture->OnTrackerChanged();
        EXPECT_EQ((kTop << 16) | (kLeft + 500), m_Driver.Value(0, kItemTopLeft));
        EXPECT_EQ((kHeight << 16) | (kWidth - 500), m_Driver.Value(0, kItemHeightWidth));
        for (const uint32_t copy : c.copies)
            EXPECT_EQ(m_Driver.Value(0, copy == 0x0100036E ? kItemTopLeft : kItemHeightWidth), m_Driver.Value(0, copy));

        // Raw fields 1, 2, 3, 4 as the composites lay them out, and back through a new picture.
        const unsigned char bytes[8] = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};
        std::memcpy(&picture->m_Record, bytes, sizeof bytes);
        EXPECT_EQ(1, picture->StoreValue(m_pSettings.get()));
        EXPECT_EQ(0x00010002u, m_Driver.Value(0, kItemTopLeft));
        EXPECT_EQ(0x00040003u, m_Driver.Value(0, kItemHeightWidth));
        picture->m_Record = {};
        EXPECT_EQ(1, picture->LoadValue(m_pSettings.get()));
        EXPECT_EQ(0, std::memcmp(&picture->m_Record, bytes, sizeof bytes));
    }
}

TEST_F(QelOriginationZoneTest, OnlyADefaultOrAChangedRectangleIsStored)
{
    CQelOriginationZone* picture = Shown();
    ASSERT_NE(nullptr, picture);
    // Loaded only: nothing goes to the device.
    m_Driver.ClearRequests();
    EXPECT_EQ(0, picture->StoreValue(m_pSettings.get()));
    EXPECT_TRUE(m_Driver.Requests().empty());

    // The default is shown and stored from then on.
    EXPECT_EQ(1, picture->LoadDefault(m_pSettings.get()));
    EXPECT_EQ(1, picture->m_bValueLoaded);
    picture->m_Record = {kTop, kLeft, kWidth, kHeight};
    EXPECT_EQ(1, picture->StoreValue(m_pSettings.get()));
    EXPECT_EQ((kTop << 16) | kLeft, m_Driver.Value(0, kItemTopLeft));
}

TEST_F(QelOriginationZoneTest, ARectangleOffThePadOrOffItsCentreOrWithoutExtentsIsNotShown)
{
    CQelOriginationZone* picture = Shown();
    ASSERT_NE(nullptr, picture);
    struct SCase
    {
        const char* name;
        uint32_t top, left, width, height;
    };
    const SCase cases[] = {
        {"beyond the right side", kTop, kLeft, 4000, kHeight},
        {"above the pad", 5000, kLeft, kWidth, kHeight},
        {"short of the centre", kTop, kLeft, 1000, kHeight},
        {"empty", 0, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SetRectangle(c.top, c.left, c.width, c.height);
        picture->LoadValue(m_pSettings.get());
        EXPECT_TRUE(SameRect(kZoneRect, picture->m_Tracker.m_rcTrack)) << c.name << " " << Show(picture->m_Tracker.m_rcTrack);
    }

    // A device without extents: nothing is shown, and a changed rectangle is not read back.
    Reopen();
    SetPad({0, 0, 0, 0}, {0, 0, 0, 0});
    SetRectangle(kTop, kLeft, kWidth, kHeight);
    picture = Picture<CQelOriginationZone>(Line("Ioctl", kOrigin), false);
    ASSERT_NE(nullptr, picture);
    picture->LoadValue(m_pSettings.get());
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(picture->m_Tracker.m_rcTrack));
    picture->m_Tracker.m_rcTrack = kZoneRect;
    picture->OnTrackerChanged();
    EXPECT_EQ(0, picture->m_bValueLoaded);
    EXPECT_EQ((kTop << 16) | kLeft, m_Driver.Value(0, kItemTopLeft));
}

TEST_F(QelOriginationZoneTest, TheOriginationZoneLightsWhileTheFingerIsOnIt)
{
    struct SCase
    {
        const char* name;
        std::string more;
        bool disable;
        // The finger in sensor units, or none.
        bool down;
        int32_t x, y;
        wxColour fill;
        bool solid;
        bool handles;
    };
    // Sensor (2250, 3800) is the zone's top-left corner, exactly on its sides.
    const SCase cases[] = {
        {"no finger", "", false, false, 0, 0, kZone, false, true},
        {"finger on the corner", "", false, true, 2250, 3800, kZone, true, true},
        {"finger well outside", "", false, true, 1100, 4700, kZone, false, true},
        {"no lighting", Line("ConfigFlags", 0x100), false, true, 3000, 3000, kZone, false, true},
        {"disabled", "", true, true, 3000, 3000, kDisabled, false, true},
        {"no handles", Line("Visibility", 0x80), false, true, 3000, 3000, kDisabled, false, false},
    };
    for (const SCase& c : cases)
    {
        Reopen();
        CQelOriginationZone* picture = Shown(c.more);
        ASSERT_NE(nullptr, picture) << c.name;
        picture->m_bEnabled = c.disable ? 0 : 1;
        Finger(picture, c.down, c.x, c.y);
        const CDrawn drawn(picture);
        const int inside = Area(Inset(kZoneRect, 1));
        if (c.solid)
            EXPECT_EQ(inside, drawn.Count(Inset(kZoneRect, 1), c.fill)) << c.name;
        else
        {
            const int filled = drawn.CountNear(Inset(kZoneRect, 1), c.fill);
            EXPECT_GT(filled, inside / 20) << c.name;
            EXPECT_LT(filled, inside) << c.name;
        }
        EXPECT_EQ(c.handles, drawn.Count({0, 0, 206, 166}, kBlack) > 0) << c.name;
    }
}

TEST_F(QelOriginationZoneTest, TheFingerIsHeldOnThePadOnlyInTheOriginationPicture)
{
    CQelOriginationZone* origin = Shown();
    ASSERT_NE(nullptr, origin);
    CQelEdgeRegionZone* region = Picture<CQelEdgeRegionZone>(Line("Ioctl", kOrigin));
    ASSERT_NE(nullptr, region);
    EXPECT_EQ(35u, region->m_dwType);
    // 50 units left of and above the sensor: two pixels off the pad.
    Finger(origin, true, 950, 4850);
    Finger(region, true, 950, 4850);
    EXPECT_EQ(3, origin->m_ptFinger.x);
    EXPECT_EQ(3, origin->m_ptFinger.y);
    EXPECT_EQ(1, region->m_ptFinger.x);
    EXPECT_EQ(1, region->m_ptFinger.y);
    // Beyond the right and bottom: the last pixel of the pad.
    Finger(origin, true, 9000, 0);
    EXPECT_EQ(202, origin->m_ptFinger.x);
    EXPECT_EQ(162, origin->m_ptFinger.y);
    Finger(origin, false, 3000, 3000);
    EXPECT_EQ(-1, origin->m_ptFinger.x);
    EXPECT_EQ(-1, origin->m_ptFinger.y);
}

TEST_F(QelOriginationZoneTest, TheEdgeRegionFillsTheOutsideInRed)
{
    struct SCase
    {
        const char* name;
        std::string more;
        bool down;
        int32_t x, y;
        // Red outside the zone: all of it, part of it (hatched), none.
        enum { kAll, kPart, kNone } red;
        wxColour zone;
    };
    const SCase cases[] = {
        {"finger outside", "", true, 1100, 4700, SCase::kAll, kSurface},
        {"finger in the zone", "", true, 3000, 3000, SCase::kPart, kSurface},
        {"no finger", "", false, 0, 0, SCase::kPart, kSurface},
        {"with a Path list", TextLine(Sub("Zone"), "Path", " nothing.png "), true, 1100, 4700, SCase::kAll, kRegion},
        {"disabled", Line("Visibility", 0x01), true, 1100, 4700, SCase::kNone, kSurface},
    };
    for (const SCase& c : cases)
    {
        Reopen();
        CQelEdgeRegionZone* picture = Shown<CQelEdgeRegionZone>(c.more);
        ASSERT_NE(nullptr, picture) << c.name;
        Finger(picture, c.down, c.x, c.y);
        const CDrawn drawn(picture);
        // The strip above the zone, away from the handles.
        const RECT above = {10, 10, 196, 33};
        const int red = drawn.CountNear(above, kRegion);
        switch (c.red)
        {
        case SCase::kAll:
            EXPECT_EQ(Area(above), drawn.Count(above, kRegion)) << c.name;
            break;
        case SCase::kPart:
            EXPECT_GT(red, Area(above) / 20) << c.name;
            EXPECT_LT(red, Area(above)) << c.name;
            break;
        case SCase::kNone:
            EXPECT_EQ(0, red) << c.name;
            EXPECT_GT(drawn.CountNear(above, kDisabled), Area(above) / 20) << c.name;
            break;
        }
        if (c.red != SCase::kNone)
        {
            EXPECT_EQ(Area(Inset(kZoneRect, 1)), drawn.Count(Inset(kZoneRect, 1), c.zone)) << c.name;
        }
    }
}

TEST_F(QelOriginationZoneTest, EnablingShowsTheHandlesAndAWarningLevelForcesThePictureOff)
{
    CQelOriginationZone* picture = Shown();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(1, picture->OnMessage(0x404, 0, 0));
    EXPECT_EQ(0, picture->m_Tracker.m_nHandleMask);
    EXPECT_EQ(1, picture->OnMessage(0x404, 1, 0));
    EXPECT_EQ(0xF0, picture->m_Tracker.m_nHandleMask);

    EXPECT_EQ(1, picture->UpdateEnableState());
    EXPECT_TRUE(picture->wxPanel::IsEnabled());
    EXPECT_EQ(1, picture->m_bEnabled);

    int32_t on = 1;
    picture->OnLinkNotify(3, &on);
    EXPECT_EQ(0, picture->m_bForcedDisable);
    picture->OnLinkNotify(2, &on);
    EXPECT_EQ(1, picture->m_bForcedDisable);
    EXPECT_EQ(0, picture->UpdateEnableState());
    EXPECT_FALSE(picture->wxPanel::IsEnabled());
    EXPECT_EQ(0, picture->m_bEnabled);
    EXPECT_EQ(0, picture->m_Tracker.m_nHandleMask);
    int32_t off = 0;
    picture->OnLinkNotify(2, &off);
    EXPECT_EQ(1, picture->UpdateEnableState());
    EXPECT_EQ(0xF0, picture->m_Tracker.m_nHandleMask);
    // The control base's answers stay.
    EXPECT_EQ(0, picture->IsZoneCtrl());
}

// The shipped origination page, built by the factory from the machine data that infreg makes of the
// shipped INF, shows the pad with the zone in the middle of it.
TEST_F(QelOriginationZoneTest, TheShippedPageShowsTheZoneOnThePad)
{
    std::string why;
    if (!CScreenshot::CanTake(&why))
        GTEST_SKIP() << "no screenshots: " << why;
    ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions());
    std::string error;
    SetPad(kSensor, kSensor);
    SetRectangle(kTop, kLeft, kWidth, kHeight);
    Open();
    CQelCtlMgr manager(L"Software\\Qelvaro\\RavlinCpl\\Controls");
    manager.m_pSettings = m_pSettings.get();
    ASSERT_EQ(1, manager.BuildControls());
    CQelOriginationZone* picture = nullptr;
    for (CQelCtrl* control : ControlsOnPages(manager))
        if (!picture)
            picture = dynamic_cast<CQelOriginationZone*>(control);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(0x01000537u, picture->m_dwIoctl);

    m_pFrame = new wxFrame(nullptr, wxID_ANY, "Origination zone", wxPoint(0, 0), wxSize(600, 300));
    new wxTextCtrl(m_pFrame, wxID_ANY, "", wxPoint(540, 250), wxSize(40, 30));
    manager.CreateControlWindows(manager.m_pRoot, m_pFrame, m_pSettings.get(), 0);
    m_pFrame->Show();
    picture->LoadValue(m_pSettings.get());
    ASSERT_EQ(1, picture->Show(1));
    const RECT zone = picture->m_Tracker.m_rcTrack;
    ASSERT_FALSE(CQelZoneTracker::IsRectNull(zone));
    RECT pad;
    picture->GetPadRect(pad);
    // The zone holds the pad's middle and leaves bare surface around it.
    EXPECT_LT(pad.left, zone.left);
    EXPECT_GT(pad.right, zone.right);
    EXPECT_LE(zone.left, (pad.left + pad.right) / 2);
    EXPECT_GE(zone.right, (pad.left + pad.right) / 2);

    CScreenshot shot;
    const wxPoint origin = picture->GetScreenPosition();
    const SScreenColour surface = {128, 128, 128};
    const SScreenBox inZone = {origin.x + zone.left + 2, origin.y + zone.top + 2, origin.x + zone.right - 2,
                               origin.y + zone.bottom - 2};
    const SScreenBox beside = {origin.x + pad.left + 2, origin.y + zone.top + 2, origin.x + zone.left - 10,
                               origin.y + zone.bottom - 2};
    ASSERT_TRUE(PumpGuiBetweenChecks(
        [&] {
            if (!shot.Take(CWxXvfbEnvironment::DisplayName(), TempRootTest::Root() + "/origination.png", &error))
                return false;
            return shot.CountOtherThan(surface, inZone) > 200;
        },
        10000))
        << error;
    EXPECT_EQ(0, shot.CountOtherThan(surface, beside));
}
}  // namespace
