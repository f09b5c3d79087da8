// The corner pictures on a real settings model over the driver stand-in: where the four zones sit
// and how far they may grow, the bottom limit, the tap corners shown disabled, the record stored
// through the model after a keyboard step, the mouse press away from the handles, the live finger
// and the round pad's refusal of zones outside its ellipse.
#include "ChildProcess.h"
#include "ExportsFixture.h"
#include "MachineHives.h"
#include "RegistryHive.h"
#include "Screenshot.h"
#include "PlugInTableDouble.h"
#include "QelCtrlListEntry.h"
#include "QelCornerZoneCtrl.h"
#include "QelPacket.h"
#include "WxXvfb.h"
#include "ZonePictureFixture.h"

#include <wx/dcclient.h>
#include <wx/textctrl.h>

namespace
{
// Sensor (1000, 800)-(6000, 4800) in a 206 by 166 picture: the pad rectangle (3, 3, 203, 163) is
// 200 by 160 pixels, 25 sensor units to the pixel either way.
const SSensorRect kSensor = {1000, 800, 6000, 4800};
// Bezel 250 in from the left (10 pixels), 400 from the top (16), 500 from the right (20) and 200
// from the bottom (8).
const SSensorRect kBezel = {1250, 1000, 5500, 4400};
// The corner composite and the device properties behind its widths and heights.
constexpr uint32_t kCorners = 0x40003AE;
constexpr uint32_t kTopLeftWidth = 0x10000129;
// The action settings' properties, top-left to bottom-right.
constexpr uint32_t kActionProperties[] = {0x10000131, 0x10000132, 0x10000134, 0x10000133};

constexpr int32_t kRemove = CQelCornerZoneCtrl::kRemoveZone;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

class QelCornerZoneCtrlTest : public ZonePictureTest
{
protected:
    void TearDown() override
    {
        CQelCtrl::s_pPlugInAPIOverride = nullptr;
        ZonePictureTest::TearDown();
    }

    // A corner picture of kind T with the corner setting, on a pad with the bezel (or without one).
    template <class T>
    T* Picture(bool bezel = true, const std::string& more = "")
    {
        SetPad(kSensor, bezel ? kBezel : kSensor);
        Describe(Place(Sub("Zone"), 10, 10, 206, 166) + DwordLine(Sub("Zone"), "Ioctl", kCorners) + more);
        if (!m_pSettings)
            Open();
        if (!m_pFrame)
            m_pFrame = new wxFrame(nullptr, wxID_ANY, "zones", wxPoint(0, 0), wxSize(600, 500));
        T* picture = new T(Key("Zone").get(), m_pManager.get());
        picture->AttachSettings(m_pSettings.get());
        if (!picture->CreateWindow(m_pFrame))
        {
            delete picture;
            return nullptr;
        }
        picture->SetSize(10, 10, 206, 166);
        picture->LoadPadGeometry(&m_pSettings->Primary());
        return picture;
    }

    IQelDevice* Device() { return m_pSettings->Primary().Get(); }
    void SetProperty(uint32_t id, int32_t value) { ASSERT_EQ(0, Device()->SetProperty(static_cast<int>(id), value)); }
    int32_t Property(uint32_t id) { return m_pSettings->Primary().Property(id); }

    // Widths and heights of the four corners in the record's order, into the device.
    void SetCornerProperties(const int32_t (&sizes)[8])
    {
        static const uint32_t kOrder[] = {0x10000129, 0x1000012A, 0x1000012B, 0x1000012C,
                                          0x1000012F, 0x10000130, 0x1000012D, 0x1000012E};
        for (int i = 0; i < 8; ++i)
            SetProperty(kOrder[i], sizes[i]);
    }
    static int PlaceZone(CQelCornerZoneCtrl* picture, int tracker, int32_t width, int32_t height)
    {
        SZoneSize size = {width, height};
        return picture->OnMessage(CQelCornerZoneCtrl::kMsgSetCornerZone, reinterpret_cast<uint64_t>(&size), tracker);
    }
    static void Press(CQelZoneCtrl* picture, int code)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        picture->OnKeyDown(key);
    }
};

// Each kind's four trackers: anchored at their corners of the pad rectangle grown by 1, one handle
// each (the inner corner), growing to the whole pad (type 40) or half of it (23 and 27) less the
// handle size, never below 2 by 2 pixels; Tab order top-left, top-right, bottom-left, bottom-right.
TEST_F(QelCornerZoneCtrlTest, TrackersSitAtTheirCornersWithTheKindsLimits)
{
    struct SCase
    {
        const char* kind;
        CQelCornerZoneCtrl* picture;
        uint32_t type;
        int32_t w, h;
    };
    // The grown pad (2, 2, 204, 164) is 202 by 162: 198 by 158, or round(97) by round(77).
    const SCase cases[] = {
        {"corner", Picture<CQelCornerZoneCtrl>(), 40, 198, 158},
        {"tap", Picture<CQelTapCornerZoneCtrl>(), 23, 97, 77},
        {"round", Picture<CQelRoundCornerZoneCtrl>(), 27, 97, 77},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.kind);
        ASSERT_NE(nullptr, c.picture);
        EXPECT_EQ(c.type, c.picture->m_dwType);
        EXPECT_EQ(1, c.picture->IsZoneCtrl());
        const RECT outer[] = {{204 - c.w, 164 - c.h, 204, 164},
                              {2, 164 - c.h, 2 + c.w, 164},
                              {2, 2, 2 + c.w, 2 + c.h},
                              {204 - c.w, 2, 204, 2 + c.h}};
        const RECT inner[] = {{202, 162, 204, 164}, {2, 162, 4, 164}, {2, 2, 4, 4}, {202, 2, 204, 4}};
        for (int t = 0; t < 4; ++t)
        {
            const CQelZoneTracker& tracker = c.picture->m_trackers[t];
            EXPECT_EQ(1 << t, tracker.m_nHandleMask) << t;
            EXPECT_EQ(CRectTracker::kStyleHandlesOutside, tracker.m_dwStyle) << t;
            EXPECT_TRUE(SameRect(outer[t], tracker.m_rcOuterLimit)) << t << " " << Text(tracker.m_rcOuterLimit);
            EXPECT_TRUE(SameRect(inner[t], tracker.m_rcInnerLimit)) << t << " " << Text(tracker.m_rcInnerLimit);
            // Hidden until a value places it.
            EXPECT_TRUE(CQelZoneTracker::IsRectNull(tracker.m_rcTrack)) << t;
        }
        SZoneHandle entries[4];
        ASSERT_EQ(4, c.picture->ListHandles(entries, 4));
        const int order[] = {2, 3, 1, 0};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(order[i], entries[i].m_nHandle);
            EXPECT_EQ(&c.picture->m_trackers[order[i]], entries[i].m_pTracker);
        }
        EXPECT_EQ(-1, c.picture->ListHandles(entries, 3));
    }
}

// Sizes are taken within the limits and refused beyond them, whether placed, dragged by the
// keyboard or removed; bad tracker numbers and missing sizes are refused without a change.
TEST_F(QelCornerZoneCtrlTest, ZonesStayWithinTheirLimits)
{
    CQelTapCornerZoneCtrl* picture = Picture<CQelTapCornerZoneCtrl>(false);
    ASSERT_NE(nullptr, picture);
    CQelZoneTracker& topLeft = picture->m_trackers[2];
    struct SCase
    {
        int32_t width, height;  // sensor units, 25 to the pixel
        int answer;
        RECT rect;
    };
    const SCase cases[] = {
        {50, 50, 1, {2, 2, 4, 4}},              // the 2 by 2 minimum
        {25, 50, 0, {2, 2, 4, 4}},              // narrower: refused, the zone kept
        {2425, 1925, 1, {2, 2, 99, 79}},        // the maximum, 97 by 77
        {2450, 1925, 0, {2, 2, 99, 79}},        // one pixel wider: refused
        {kRemove, kRemove, 1, {0, 0, 0, 0}},    // removed
        {kRemove, 100, 0, {0, 0, 0, 0}},        // half a removal is a size beyond the limits
        {1000, 500, 1, {2, 2, 42, 22}},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(c.answer, PlaceZone(picture, 2, c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_TRUE(SameRect(c.rect, topLeft.m_rcTrack)) << c.width << "x" << c.height << " " << Text(topLeft.m_rcTrack);
    }
    // Trackers outside 0-3 and a missing size answer 0 and change nothing.
    SZoneSize size = {100, 100};
    for (int64_t tracker : {-1, 4, 100})
    {
        EXPECT_EQ(0, picture->OnMessage(0x403, reinterpret_cast<uint64_t>(&size), tracker));
        EXPECT_EQ(0, picture->OnMessage(0x404, 1, tracker));
    }
    EXPECT_EQ(0, picture->OnMessage(0x403, 0, 2));
    EXPECT_TRUE(SameRect({2, 2, 42, 22}, topLeft.m_rcTrack));
    EXPECT_EQ(0x4, topLeft.m_nHandleMask);

    // Nudged by the keyboard, the zone stops at 2 by 2 and at the maximum.
    ASSERT_EQ(1, PlaceZone(picture, 2, 50, 50));
    ASSERT_TRUE(picture->SelectHandle({2, &topLeft}));
    Press(picture, WXK_LEFT);
    Press(picture, WXK_UP);
    EXPECT_TRUE(SameRect({2, 2, 4, 4}, topLeft.m_rcTrack)) << Text(topLeft.m_rcTrack);
    ASSERT_EQ(1, PlaceZone(picture, 2, 2425, 1925));
    Press(picture, WXK_RIGHT);
    Press(picture, WXK_DOWN);
    EXPECT_TRUE(SameRect({2, 2, 99, 79}, topLeft.m_rcTrack)) << Text(topLeft.m_rcTrack);
    // Dragged past the maximum, the mouse's steps are clamped the same way.
    topLeft.BeginDrag(2, picture, {98, 78});
    topLeft.DragTo({140, 120});
    topLeft.EndDrag();
    EXPECT_TRUE(SameRect({2, 2, 99, 79}, topLeft.m_rcTrack)) << Text(topLeft.m_rcTrack);

    // Without pad geometry nothing can be placed: the zones stay hidden.
    m_Driver.deviceTypes[0] = 1;
    Reopen();
    CQelCornerZoneCtrl* noPad = Picture<CQelCornerZoneCtrl>(false);
    ASSERT_NE(nullptr, noPad);
    EXPECT_EQ(0, PlaceZone(noPad, 0, 500, 500));
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(noPad->m_trackers[0].m_rcTrack));
}

// The record goes to the zones through the model and back after a keyboard step: each corner
// measured from the bezel edge at its corner, the widths and heights in the model's order, the
// disabled words untouched; before a load nothing is written.
TEST_F(QelCornerZoneCtrlTest, RecordRoundTripsThroughTheSettingsModel)
{
    CQelTapCornerZoneCtrl* picture = Picture<CQelTapCornerZoneCtrl>();
    ASSERT_NE(nullptr, picture);
    // Top-left 1000 by 800, top-right 500 by 600, bottom-left 750 by 250, bottom-right 500 by 400.
    SetCornerProperties({1000, 800, 500, 600, 750, 250, 500, 400});

    // Not loaded yet: a store writes nothing.
    picture->m_corners[0] = {0, 1, 1};
    EXPECT_EQ(0, picture->StoreValue(m_pSettings.get()));
    EXPECT_EQ(1000, Property(kTopLeftWidth));

    ASSERT_NE(0, picture->LoadValue(m_pSettings.get()));
    EXPECT_EQ(1, picture->m_bValueLoaded);
    // Pixels plus the bezel margins (left 10, top 16, right 20, bottom 8) from the grown pad
    // (2, 2, 204, 164).
    const RECT expected[] = {
        {164, 140, 204, 164},  // bottom-right: 20 + 20 by 16 + 8
        {2, 146, 42, 164},     // bottom-left: 30 + 10 by 10 + 8
        {2, 2, 52, 50},        // top-left: 40 + 10 by 32 + 16
        {164, 2, 204, 42},     // top-right: 20 + 20 by 24 + 16
    };
    for (int t = 0; t < 4; ++t)
        EXPECT_TRUE(SameRect(expected[t], picture->m_trackers[t].m_rcTrack))
            << t << " " << Text(picture->m_trackers[t].m_rcTrack);

    // One step right and one down on each inner corner: one pixel, 25 sensor units, more or less.
    struct SStep
    {
        int tracker;
        int key;
        uint32_t property;
        int32_t value;
    };
    const SStep steps[] = {
        {2, WXK_RIGHT, 0x10000129, 1025}, {2, WXK_DOWN, 0x1000012A, 825},  // top-left grows
        {3, WXK_RIGHT, 0x1000012B, 475},  {3, WXK_DOWN, 0x1000012C, 625},  // top-right
        {1, WXK_LEFT, 0x1000012F, 725},   {1, WXK_DOWN, 0x10000130, 225},  // bottom-left
        {0, WXK_LEFT, 0x1000012D, 525},   {0, WXK_UP, 0x1000012E, 425},    // bottom-right
    };
    picture->m_corners[1].disabled = 7;
    for (const SStep& step : steps)
    {
        ASSERT_TRUE(picture->SelectHandle({step.tracker, &picture->m_trackers[step.tracker]}));
        Press(picture, step.key);
        EXPECT_EQ(step.value, Property(step.property)) << std::hex << step.property;
    }
    // The model wrote only sizes: the picture's own words stay.
    EXPECT_EQ(7, picture->m_corners[1].disabled);
    SCtrlValue record = {};
    ASSERT_NE(0, m_pSettings->GetValue(kCorners, &record, nullptr));
    const int32_t words[] = {1025, 825, 475, 625, 725, 225, 525, 425};
    const int positions[] = {1, 2, 4, 5, 7, 8, 10, 11};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(words[i], record.w[positions[i]]) << positions[i];
}

// With both flag bits the row item becomes the lowest row of the bottom corners, once, and the
// maximum height is measured from the shortened pad; the round picture keeps the whole pad.
TEST_F(QelCornerZoneCtrlTest, BottomLimitShortensThePadOfTheBottomCorners)
{
    struct SCase
    {
        uint32_t flags;
        bool limited;
    };
    for (const SCase c : {SCase{0x88, true}, SCase{0x80, false}, SCase{0x08, false}})
    {
        SCOPED_TRACE(c.flags);
        Reopen();
        // Sensor Y 1800 lies 40 pixels above the pad's lower edge (163): row 123, stored as 122.
        m_Driver.SetValue(0, CQelCornerZoneCtrl::kItemBottomLimitFlags, c.flags);
        m_Driver.SetValue(0, CQelCornerZoneCtrl::kItemBottomLimitRow, 1800);
        CQelTapCornerZoneCtrl* tap = Picture<CQelTapCornerZoneCtrl>(false);
        CQelCornerZoneCtrl* corner = Picture<CQelCornerZoneCtrl>(false);
        CQelRoundCornerZoneCtrl* round = Picture<CQelRoundCornerZoneCtrl>(false);
        ASSERT_TRUE(tap && corner && round);
        // Geometry loaded twice: the row is converted only once.
        tap->LoadPadGeometry(&m_pSettings->Primary());
        EXPECT_EQ(c.limited ? 122 : 0, tap->m_nBottomLimit);
        // The grown pad (2, 2, 204, 123) is 121 high: the tap corners reach round(56.5) = 57.
        const int32_t bottom = c.limited ? 123 : 164;
        const int32_t height = c.limited ? 57 : 77;
        EXPECT_TRUE(SameRect({107, bottom - height, 204, bottom}, tap->m_trackers[0].m_rcOuterLimit))
            << Text(tap->m_trackers[0].m_rcOuterLimit);
        EXPECT_TRUE(SameRect({2, 2, 99, 2 + height}, tap->m_trackers[2].m_rcOuterLimit))
            << Text(tap->m_trackers[2].m_rcOuterLimit);
        // A 500 by 400 zone (20 by 16 pixels) ends one pixel below the limit row.
        for (CQelCornerZoneCtrl* picture : {static_cast<CQelCornerZoneCtrl*>(tap), corner})
        {
            ASSERT_EQ(1, PlaceZone(picture, 0, 500, 400));
            ASSERT_EQ(1, PlaceZone(picture, 1, 500, 400));
            EXPECT_TRUE(SameRect({184, bottom - 16, 204, bottom}, picture->m_trackers[0].m_rcTrack))
                << Text(picture->m_trackers[0].m_rcTrack);
            EXPECT_TRUE(SameRect({2, bottom - 16, 22, bottom}, picture->m_trackers[1].m_rcTrack))
                << Text(picture->m_trackers[1].m_rcTrack);
        }
        ASSERT_EQ(1, PlaceZone(round, 0, 500, 400));
        EXPECT_TRUE(SameRect({184, 148, 204, 164}, round->m_trackers[0].m_rcTrack))
            << Text(round->m_trackers[0].m_rcTrack);
    }
}

// A tap corner is shown disabled only when no plug-in is active on its zone and its action reads
// 1; with the plug-in table unbound the actions are still read and nothing is disabled. The corner
// picture never derives the words, and a link notification with code 5 reads them again.
TEST_F(QelCornerZoneCtrlTest, TapCornersWithoutPlugInAndWithTheirActionOnAreShownDisabled)
{
    CPlugInTableDouble table;
    CQelCtrl::s_pPlugInAPIOverride = &table;
    const uint32_t zones[] = {0x1000000, 0x2000000, 0x4000000, 0x8000000};  // top-left .. bottom-right
    const int trackers[] = {2, 3, 1, 0};
    struct SCase
    {
        bool bound;
        int32_t activePlugIn;  // -1: none
        int32_t action;
        int32_t disabled;
    };
    const SCase cases[] = {
        {true, -1, 1, 1}, {true, 3, 1, 0}, {true, -1, 0, 0}, {true, -1, 2, 0}, {false, -1, 1, 0},
    };
    CQelTapCornerZoneCtrl* tap = Picture<CQelTapCornerZoneCtrl>(false);
    CQelCornerZoneCtrl* corner = Picture<CQelCornerZoneCtrl>(false);
    ASSERT_TRUE(tap && corner);
    SetCornerProperties({500, 500, 500, 500, 500, 500, 500, 500});
    const int32_t device = m_pSettings->Primary().m_lHandle;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.bound) + " " + std::to_string(c.activePlugIn) + " " + std::to_string(c.action));
        table.m_bBound = c.bound;
        table.m_Active.clear();
        // Only the top-right corner meets the case; the others keep their action off.
        for (int i = 0; i < 4; ++i)
        {
            SetProperty(kActionProperties[i], i == 1 ? c.action : 0);
            if (c.activePlugIn >= 0)
                table.m_Active[{device, zones[i]}] = c.activePlugIn;
        }
        tap->OnLinkNotify(CQelCornerZoneCtrl::kLinkReload, nullptr);
        corner->LoadValue(m_pSettings.get());
        for (int i = 0; i < 4; ++i)
        {
            const int32_t expected = i == 1 ? c.disabled : 0;
            EXPECT_EQ(expected, tap->m_corners[i].disabled) << i;
            EXPECT_EQ(expected != 0, CQelZoneTracker::IsRectNull(tap->m_trackers[trackers[i]].m_rcTrack)) << i;
            EXPECT_EQ(0, corner->m_corners[i].disabled) << i;
        }
    }
    // Other link codes read nothing.
    SetProperty(kActionProperties[1], 1);
    table.m_bBound = true;
    table.m_Active.clear();
    tap->OnLinkNotify(4, nullptr);
    EXPECT_EQ(0, tap->m_corners[1].disabled);
}

// The same through the plug-in library attached in this process, with a catalogue in the test's
// root: the top-left corner bound to an action of the catalogue stays a zone, the top-right one
// without a binding is shown disabled.
TEST_F(QelCornerZoneCtrlTest, TapCornersAskThePlugInLibraryForTheirBindings)
{
    delete g_pPlugInList;
    g_pPlugInList = nullptr;
    CQelTapCornerZoneCtrl* tap =
        Picture<CQelTapCornerZoneCtrl>(false, CatalogueAction("Ravlin", 11, 0xFFFFFFFF) + CatalogueAction("Ravlin", 27, 0xFFFFFFFF));
    ASSERT_NE(nullptr, tap);
    const std::string userHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-u.1");
    WriteWholeFile(userHive, "");
    ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryEnhance, userHive.c_str()));
    Prepare("/tmp/x");
    ASSERT_EQ(1, DllMain(nullptr, 1, nullptr));
    new (g_pSharedVariables) CSharedVariables();
    ASSERT_EQ(1, g_pSharedVariables->m_TouchPads[0].Init(0, 4, L"QelTouchPadPS2_00"));
    const int ordinal = GetPlugInHandleW(L"Ravlin", 27);
    ASSERT_GE(ordinal, 0);
    ASSERT_EQ(1, SetActivePlugIn(0, 0x1000000, static_cast<uint32_t>(ordinal)));

    SetCornerProperties({500, 500, 500, 500, 500, 500, 500, 500});
    for (const uint32_t property : kActionProperties)
        SetProperty(property, 1);
    CQelCtrl::s_pPlugInAPIOverride = nullptr;
    tap->LoadValue(m_pSettings.get());
    const int32_t disabled[] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(disabled[i], tap->m_corners[i].disabled) << i;
    EXPECT_FALSE(CQelZoneTracker::IsRectNull(tap->m_trackers[CQelCornerZoneCtrl::kTopLeft].m_rcTrack));
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(tap->m_trackers[CQelCornerZoneCtrl::kTopRight].m_rcTrack));

    DllMain(nullptr, 0, nullptr);
    delete g_pPlugInList;
    g_pPlugInList = nullptr;
}

// A press away from every handle selects the nearest enabled corner handle, the lowest tracker on
// a tie, and starts no drag; with no enabled handle nothing is selected.
TEST_F(QelCornerZoneCtrlTest, PressAwayFromTheHandlesSelectsTheNearestEnabledOne)
{
    CQelTapCornerZoneCtrl* picture = Picture<CQelTapCornerZoneCtrl>(false);
    ASSERT_NE(nullptr, picture);
    auto press = [&](int x, int y) {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.m_x = x;
        event.m_y = y;
        picture->OnLButtonDown(event);
    };
    press(100, 80);
    EXPECT_EQ(-1, picture->m_selection.m_nHandle);
    // Inner corners (41, 41) top-left, (165, 41) top-right, (41, 125) bottom-left and (165, 125)
    // bottom-right.
    ASSERT_EQ(1, PlaceZone(picture, 0, 975, 975));
    ASSERT_EQ(1, PlaceZone(picture, 1, 1000, 975));
    ASSERT_EQ(1, PlaceZone(picture, 2, 1000, 1000));
    ASSERT_EQ(1, PlaceZone(picture, 3, 975, 1000));
    struct SCase
    {
        int x, y;
        int handle;
    };
    // (103, 83) is as far from all four: tracker 0 wins.
    const SCase cases[] = {{60, 50, 2}, {150, 60, 3}, {50, 120, 1}, {140, 110, 0}, {103, 83, 0}};
    for (const SCase& c : cases)
    {
        press(c.x, c.y);
        EXPECT_EQ(c.handle, picture->m_selection.m_nHandle) << c.x << "," << c.y;
        EXPECT_EQ(&picture->m_trackers[c.handle], picture->m_selection.m_pTracker);
        EXPECT_EQ(nullptr, picture->m_pDragTracker);
    }
    // A handle switched off is passed over.
    picture->ShowCornerHandle(0, 0);
    press(140, 110);
    EXPECT_EQ(3, picture->m_selection.m_nHandle);
}

// Packets that only mark the rims leave the finger where it was; others move it.
TEST_F(QelCornerZoneCtrlTest, RimOnlyPacketsLeaveTheFingerMark)
{
    CQelCornerZoneCtrl* picture = Picture<CQelCornerZoneCtrl>(false);
    ASSERT_NE(nullptr, picture);
    CQelPacket packet;
    packet.SetProperty(CQelZoneCtrl::kPacketFingerState, CQelZoneCtrl::kFingerDown);
    packet.SetProperty(CQelZoneCtrl::kPacketFingerX, 3500);
    packet.SetProperty(CQelZoneCtrl::kPacketFingerY, 2800);
    picture->OnDevicePacket(&packet);
    EXPECT_EQ(103, picture->m_ptFinger.x);
    EXPECT_EQ(83, picture->m_ptFinger.y);
    packet.SetProperty(CQelZoneCtrl::kPacketExtendedState, CQelZoneCtrl::kExtendedFingerDown);
    packet.SetProperty(CQelZoneCtrl::kPacketFingerX, 1000);
    picture->OnDevicePacket(&packet);
    EXPECT_EQ(103, picture->m_ptFinger.x);
    EXPECT_EQ(0, picture->m_bMarkLeftRight);
    picture->OnDevicePacket(nullptr);
    EXPECT_EQ(-1, picture->m_ptFinger.x);
}

// Dependencies show or hide every corner's handle; "Visibility" 0x01 disables the picture and
// leaves the handles alone. A hidden handle that holds the keyboard selection passes it on as Tab.
TEST_F(QelCornerZoneCtrlTest, EnableStateShowsTheHandlesAndHidingTheSelectedOneMovesOn)
{
    CQelCornerZoneCtrl* picture = Picture<CQelCornerZoneCtrl>(false);
    ASSERT_NE(nullptr, picture);
    for (int t = 0; t < 4; ++t)
        ASSERT_EQ(1, PlaceZone(picture, t, 1000, 1000));
    EXPECT_EQ(1, picture->UpdateEnableState());
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(1 << t, picture->m_trackers[t].m_nHandleMask);
    EXPECT_EQ(1, picture->IsEnabled());

    m_pFrame->Show();
    picture->wxWindow::Show(true);
    ASSERT_TRUE(picture->SelectHandle({2, &picture->m_trackers[2]}));
    ASSERT_TRUE(PumpGuiUntil([&] { return wxWindow::FindFocus() == picture; }));
    EXPECT_EQ(1, picture->OnMessage(0x404, 0, 2));
    EXPECT_EQ(0, picture->m_trackers[2].m_nHandleMask);
    EXPECT_EQ(3, picture->m_selection.m_nHandle);
    EXPECT_EQ(1, picture->OnMessage(0x404, 1, 2));

    CQelCornerZoneCtrl* disabled = Picture<CQelCornerZoneCtrl>(false, DwordLine(Sub("Zone"), "Visibility", 1));
    ASSERT_NE(nullptr, disabled);
    EXPECT_EQ(0, disabled->UpdateEnableState());
    EXPECT_EQ(0, disabled->IsEnabled());
    EXPECT_EQ(0x4, disabled->m_trackers[2].m_nHandleMask);
}

// Gaining the focus selects the top-left corner's handle (the bottom-right one with Shift held);
// Tab then goes top-right, bottom-left, bottom-right and from there on to the next control.
TEST_F(QelCornerZoneCtrlTest, TabRunsTopLeftTopRightBottomLeftBottomRightThenOn)
{
    CQelTapCornerZoneCtrl* picture = Picture<CQelTapCornerZoneCtrl>(false);
    ASSERT_NE(nullptr, picture);
    for (int t = 0; t < 4; ++t)
        ASSERT_EQ(1, PlaceZone(picture, t, 1000, 1000));
    new wxTextCtrl(m_pFrame, wxID_ANY, "", wxPoint(300, 300), wxSize(60, 30));
    m_pFrame->Show();
    picture->wxWindow::Show(true);
    // Without a window manager the frame never becomes active: the focus event comes by hand.
    const auto gainFocus = [&] {
        wxFocusEvent focus(wxEVT_SET_FOCUS, picture->GetId());
        focus.SetEventObject(picture);
        picture->ProcessWindowEvent(focus);
    };
    gainFocus();
    EXPECT_EQ(2, picture->m_selection.m_nHandle);
    for (const int next : {3, 1, 0})
    {
        wxKeyEvent tab(wxEVT_KEY_DOWN);
        tab.m_keyCode = WXK_TAB;
        picture->OnKeyDown(tab);
        EXPECT_EQ(next, picture->m_selection.m_nHandle);
        EXPECT_EQ(&picture->m_trackers[next], picture->m_selection.m_pTracker);
    }
    // Past the last handle the key goes on to the dialog; the selection stays.
    wxKeyEvent tab(wxEVT_KEY_DOWN);
    tab.m_keyCode = WXK_TAB;
    picture->OnKeyDown(tab);
    EXPECT_TRUE(tab.GetSkipped());
    EXPECT_EQ(0, picture->m_selection.m_nHandle);

    const std::string xdotool = FindProgram("xdotool");
    if (xdotool.empty())
        GTEST_SKIP() << "no xdotool to hold Shift";
    picture->m_selection = SZoneHandle();
    std::string output;
    ASSERT_EQ(0, RunProgram({xdotool, "keydown", "shift"}, &output)) << output;
    const bool held = PumpGuiUntil([] { return wxGetKeyState(WXK_SHIFT); });
    if (held)
        gainFocus();
    RunProgram({xdotool, "keyup", "shift"}, &output);
    ASSERT_TRUE(held);
    EXPECT_EQ(0, picture->m_selection.m_nHandle);
}

// The round pad refuses a zone wholly outside its ellipse once painted, never a removal; before
// the first paint its ellipse is empty and refuses nothing.
TEST_F(QelCornerZoneCtrlTest, RoundPadRefusesZonesOutsideItsEllipseOncePainted)
{
    CQelRoundCornerZoneCtrl* picture = Picture<CQelRoundCornerZoneCtrl>(false);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(1, picture->m_bRoundPad);
    // 4 by 4 pixels at the top-left corner lie outside the ellipse inscribed in the picture.
    EXPECT_EQ(1, PlaceZone(picture, 2, 100, 100));
    EXPECT_TRUE(SameRect({2, 2, 6, 6}, picture->m_trackers[2].m_rcTrack));

    // A second child keeps the frame from stretching its only child over its whole client area.
    new wxTextCtrl(m_pFrame, wxID_ANY, "", wxPoint(300, 300), wxSize(60, 30));
    m_pFrame->Show();
    picture->wxWindow::Show(true);
    picture->Refresh();
    picture->Update();
    ASSERT_TRUE(PumpGuiUntil([&] { return picture->m_ellipse.Test(103, 83) < 0; }));
    EXPECT_EQ(0, PlaceZone(picture, 3, 100, 100));
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(picture->m_trackers[3].m_rcTrack));
    // Reaching into the ellipse is taken; a removal always is.
    EXPECT_EQ(1, PlaceZone(picture, 3, 1000, 1000));
    EXPECT_EQ(1, PlaceZone(picture, 2, kRemove, kRemove));
    EXPECT_TRUE(CQelZoneTracker::IsRectNull(picture->m_trackers[2].m_rcTrack));
}
// The shipped tap corner page, built by the factory from the machine data that infreg makes of the
// shipped INF, shows the pad with its four corner zones.
TEST_F(QelCornerZoneCtrlTest, ShippedTapCornerPageShowsThePictureWithItsZones)
{
    std::string why;
    if (!CScreenshot::CanTake(&why))
        GTEST_SKIP() << "no screenshots: " << why;
    ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions());
    std::string error;
    SetPad(kSensor, kSensor);
    // The capability bits that make a touchpad offer the corner setting.
    m_Driver.SetValue(0, 0x010000CE, 0x11);
    Open();
    SetCornerProperties({1000, 800, 1000, 800, 1000, 800, 1000, 800});
    CQelCtlMgr manager(L"Software\\Qelvaro\\RavlinCpl\\Controls");
    manager.m_pSettings = m_pSettings.get();
    ASSERT_EQ(1, manager.BuildControls());
    // The page among the others, the picture on it.
    CQelTapCornerZoneCtrl* picture = nullptr;
    for (CQelCtrl* control : ControlsOnPages(manager))
        if (!picture)
            picture = dynamic_cast<CQelTapCornerZoneCtrl*>(control);
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(0x040003AEu, picture->m_dwIoctl);

    m_pFrame = new wxFrame(nullptr, wxID_ANY, "Tap corners", wxPoint(0, 0), wxSize(640, 480));
    new wxTextCtrl(m_pFrame, wxID_ANY, "", wxPoint(20, 400), wxSize(60, 30));
    manager.CreateControlWindows(manager.m_pRoot, m_pFrame, m_pSettings.get(), 0);
    m_pFrame->Show();
    ASSERT_EQ(1, picture->Show(1));
    const wxSize size = picture->GetSize();
    EXPECT_GT(size.x, 100);
    EXPECT_GT(size.y, 80);
    RECT zone = picture->m_trackers[CQelCornerZoneCtrl::kTopLeft].m_rcTrack;
    ASSERT_FALSE(CQelZoneTracker::IsRectNull(zone));

    CScreenshot shot;
    const wxPoint origin = picture->GetScreenPosition();
    const SScreenColour surface = {128, 128, 128};
    const auto zonePixels = [&](const RECT& r) {
        return shot.CountOtherThan(surface, {origin.x + r.left + 2, origin.y + r.top + 2, origin.x + r.right - 4,
                                             origin.y + r.bottom - 4});
    };
    ASSERT_TRUE(PumpGuiBetweenChecks(
        [&] {
            if (!shot.Take(CWxXvfbEnvironment::DisplayName(), TempRootTest::Root() + "/tap-corners.png", &error))
                return false;
            return shot.CountOtherThan(surface, {origin.x + size.x / 2, origin.y + size.y / 2, origin.x + size.x / 2 + 1, origin.y + size.y / 2 + 1}) == 0 && zonePixels(zone) > 20;
        },
        10000))
        << error;
    // Every corner's zone is drawn; the middle of the pad is bare surface.
    for (int t = 0; t < 4; ++t)
        EXPECT_GT(zonePixels(picture->m_trackers[t].m_rcTrack), 20) << t;
    EXPECT_EQ(0, shot.CountOtherThan(surface, {origin.x + size.x / 2 - 20, origin.y + size.y / 2 - 15,
                                               origin.x + size.x / 2 + 20, origin.y + size.y / 2 + 15}));
    // The manager deletes its pictures before the frame goes.
}
}  // namespace
