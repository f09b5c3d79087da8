// The picture's window half under Xvfb on a real settings model: creation and packet registration,
// the live finger (also from the device API's real feed thread), painting checked on the pixels of
// memory-context captures, the guide lines and their timer, keys and mouse drags.
#include "ChildProcess.h"
#include "QelPacket.h"
#include "ZonePictureFixture.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
const SSensorRect kSensor = {1000, 800, 6000, 4800};
const SSensorRect kBezel = {1250, 1000, 5500, 4400};
const wxColour kGrey(128, 128, 128);
const wxColour kGreen(128, 255, 128);

// The test kind with the handlers a kind binds: paint, cursor, keys, focus, timer, and a press
// that starts a drag on its tracker. It counts repaints and remembers the threads that asked.
class CWindowZoneCtrl : public CTestZoneCtrl
{
public:
    using CTestZoneCtrl::CTestZoneCtrl;

    int CreateWindow(wxWindow* parent) override
    {
        if (!CQelZoneCtrl::CreateWindow(parent))
            return 0;
        Bind(wxEVT_PAINT, &CQelZoneCtrl::OnPaint, this);
        Bind(wxEVT_MOTION, &CQelZoneCtrl::OnSetCursor, this);
        Bind(wxEVT_KEY_DOWN, &CQelZoneCtrl::OnKeyDown, this);
        Bind(wxEVT_KILL_FOCUS, &CQelZoneCtrl::OnKillFocus, this);
        Bind(wxEVT_TIMER, &CQelZoneCtrl::OnTimer, this, kGuideTimerId);
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            m_bDragStarted = BeginHandleDrag(&m_Tracker, POINT{event.GetX(), event.GetY()});
        });
        return 1;
    }
    void Refresh(bool erase = true, const wxRect* rect = nullptr) override
    {
        ++m_nRefreshes;
        if (std::this_thread::get_id() != m_GuiThread)
            ++m_nForeignRefreshes;
        CTestZoneCtrl::Refresh(erase, rect);
    }
    void DrawZones(wxDC&, const RECT&) override
    {
        if (std::this_thread::get_id() != m_GuiThread)
            ++m_nForeignPaints;
    }

    bool m_bDragStarted = false;
    std::atomic<int> m_nRefreshes{0};
    std::atomic<int> m_nForeignRefreshes{0};
    std::atomic<int> m_nForeignPaints{0};
    std::thread::id m_GuiThread = std::this_thread::get_id();
};

// A packet with the finger words and a position in sensor units.
struct SFingerPacket
{
    int32_t fingerState, extendedState, x, y;
};

class QelZoneCtrlWindowTest : public ZonePictureTest
{
protected:
    // A 206 by 166 picture whose pad rectangle (3, 3, 203, 163) is 25 sensor units to the pixel.
    CWindowZoneCtrl* Picture(const std::string& more = "")
    {
        SetPad(kSensor, kBezel);
        Describe(Place(Sub("Zone"), 10, 10, 206, 166) + more);
        if (!m_pSettings)
            Open();
        if (!m_pFrame)
            m_pFrame = new wxFrame(nullptr, wxID_ANY, "zones", wxPoint(0, 0), wxSize(600, 500));
        auto* picture = new CWindowZoneCtrl(Key("Zone").get(), m_pManager.get());
        picture->AttachSettings(m_pSettings.get());
        if (!picture->CreateWindow(m_pFrame))
        {
            delete picture;
            return nullptr;
        }
        picture->SetSize(10, 10, 206, 166);
        return picture;
    }
    static void Deliver(CQelZoneCtrl* picture, const SFingerPacket& p)
    {
        CQelPacket packet;
        packet.SetProperty(CQelZoneCtrl::kPacketFingerState, p.fingerState);
        packet.SetProperty(CQelZoneCtrl::kPacketExtendedState, p.extendedState);
        packet.SetProperty(CQelZoneCtrl::kPacketFingerX, p.x);
        packet.SetProperty(CQelZoneCtrl::kPacketFingerY, p.y);
        picture->OnDevicePacket(&packet);
    }
    // The picture painted into a memory context.
    static wxImage Capture(CQelZoneCtrl* picture)
    {
        const wxSize size = picture->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            picture->PaintPicture(dc);
        }
        return bitmap.ConvertToImage();
    }
    static wxColour At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    static int Count(const wxImage& image, const wxColour& colour, int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += At(image, x, y) == colour ? 1 : 0;
        return count;
    }
    // Pixels near the colour: the toolkit smooths dotted and curved lines a little.
    static int CountNear(const wxImage& image, const wxColour& colour, int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                const wxColour c = At(image, x, y);
                count += std::abs(c.Red() - colour.Red()) + std::abs(c.Green() - colour.Green()) +
                                     std::abs(c.Blue() - colour.Blue()) <
                                 60
                             ? 1
                             : 0;
            }
        return count;
    }
};

TEST_F(QelZoneCtrlWindowTest, CreationStartsHiddenAndShowingRegistersForPackets)
{
    const int nextId = CQelCtrl::s_iNextId;
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(nextId, picture->GetId());
    EXPECT_EQ(nextId + 1, CQelCtrl::s_iNextId);
    EXPECT_FALSE(picture->IsShown());
    EXPECT_EQ(5000, picture->m_nPadWidth);
    EXPECT_EQ(0, picture->m_bDisplayBezel) << "no DisplayBezel value";

    // Packets from the device API's feed thread reach the picture only while it is shown. It is on
    // the list at most once, so that no registration outlives the hide or the picture.
    uint32_t sequence = 0;
    const auto feed = [&](int32_t x) {
        SProcessedPacket packet = {};
        packet.SequenceNumber = ++sequence;
        packet.FingerState = 0x2000;
        packet.X = x;
        packet.Y = 2800;
        m_Driver.AddPacket(packet);
        m_Driver.PostFeeds();
    };
    // A packet that should not arrive is given a second to show it did not.
    const auto reaches = [&](int32_t x, int32_t pixel, int timeoutMs = 3000) {
        feed(x);
        return PumpGuiUntil([&] { return picture->m_ptFinger.x == pixel; }, timeoutMs);
    };
    EXPECT_FALSE(reaches(3500, 103, 1000)) << "hidden";
    picture->Show(1);
    EXPECT_TRUE(picture->IsShown());
    EXPECT_EQ(wxLayout_LeftToRight, picture->GetLayoutDirection());
    EXPECT_TRUE(reaches(3500, 103));
    picture->Show(1);
    picture->Show(0);
    EXPECT_FALSE(picture->IsShown());
    EXPECT_FALSE(reaches(2000, 43, 1000)) << "no registration left";
    picture->Show(0);
    picture->Show(1);
    EXPECT_TRUE(reaches(4000, 123));
    EXPECT_EQ(0, picture->m_nForeignPaints.load());
}

TEST_F(QelZoneCtrlWindowTest, ADestroyedPictureLeavesTheListAndItsQueuedRepaint)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    CWindowZoneCtrl* other = Picture();
    ASSERT_NE(nullptr, other);
    picture->Show(1);
    other->Show(1);
    // Its guide-line timer runs.
    ASSERT_TRUE(picture->SetTrackerRect(&picture->m_Tracker, {50, 40, 150, 120}));
    ASSERT_TRUE(picture->SelectHandle({0, &picture->m_Tracker}));
    // A repaint waits on the GUI thread when the picture goes.
    Deliver(picture, {0x2000, 0, 3500, 2800});
    ASSERT_EQ(1, picture->m_bRepaintQueued.load());
    delete picture;
    PumpGuiEvents();
    // The feed goes on to the picture that is left, and to nothing else.
    SProcessedPacket packet = {};
    packet.SequenceNumber = 1;
    packet.FingerState = 0x2000;
    packet.X = 2000;
    packet.Y = 1800;
    m_Driver.AddPacket(packet);
    m_Driver.PostFeeds();
    EXPECT_TRUE(PumpGuiUntil([&] { return other->m_ptFinger.x == 43; }, 5000));
}

TEST_F(QelZoneCtrlWindowTest, PacketsMoveTheFingerClampedToThePadAndLiftRepaintsOnce)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    struct SCase
    {
        const char* name;
        SFingerPacket packet;
        POINT finger;
        int32_t leftRight;
    };
    const SCase cases[] = {
        {"finger state", {0x2000, 0, 3500, 2800}, {103, 83}, 0},
        {"extended state alone", {0, 0x100, 2000, 1800}, {43, 123}, 1},
        {"both", {0x2000, 0x100, 6000, 800}, {202, 162}, 1},
        {"left of and above the pad", {0x2000, 0, -500, 9000}, {3, 3}, 0},
        {"right of and below the pad", {0x2000, 0, 9000, -500}, {202, 162}, 0},
        {"other bits are no finger", {0x1000 | 0x4, 0x80, 3500, 2800}, {-1, -1}, 0},
    };
    for (const SCase& c : cases)
    {
        Deliver(picture, c.packet);
        EXPECT_EQ(c.finger.x, picture->m_ptFinger.x) << c.name;
        EXPECT_EQ(c.finger.y, picture->m_ptFinger.y) << c.name;
        EXPECT_EQ(c.leftRight, picture->m_bMarkLeftRight) << c.name;
    }

    // The first packet without a finger asks for one repaint, later ones for none.
    Deliver(picture, {0x2000, 0, 3500, 2800});
    PumpGuiEvents();
    picture->m_nRefreshes = 0;
    Deliver(picture, {0, 0, 3500, 2800});
    EXPECT_EQ(-1, picture->m_ptFinger.x);
    PumpGuiEvents();
    EXPECT_EQ(1, picture->m_nRefreshes.load());
    Deliver(picture, {0, 0, 3500, 2800});
    picture->OnDevicePacket(nullptr);
    PumpGuiEvents();
    EXPECT_EQ(1, picture->m_nRefreshes.load());

    // Without a pad geometry a finger is never shown.
    picture->m_nPadWidth = 0;
    Deliver(picture, {0x2000, 0, 3500, 2800});
    EXPECT_EQ(-1, picture->m_ptFinger.x);
    EXPECT_EQ(0, picture->OnMessage(0x999, 0, 0));
}

TEST_F(QelZoneCtrlWindowTest, APaintShowsSurfaceFrameBezelAndTheFingersMarkers)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    const wxColour shadow = CQelZoneCtrl::m_penShadow.GetColour();
    const wxColour dkShadow = CQelZoneCtrl::m_penDkShadow.GetColour();
    const wxColour hilight = CQelZoneCtrl::m_penHilight.GetColour();
    const wxColour light = CQelZoneCtrl::m_penLight.GetColour();
    const wxColour menu = wxSystemSettings::GetColour(wxSYS_COLOUR_MENU);

    wxImage image = Capture(picture);
    EXPECT_EQ(kGrey, At(image, 103, 83));
    // The three rings, top-left half then bottom-right half, all the way round.
    EXPECT_EQ(shadow, At(image, 0, 80));
    EXPECT_EQ(shadow, At(image, 1, 80));
    EXPECT_EQ(dkShadow, At(image, 2, 80));
    EXPECT_EQ(shadow, At(image, 100, 0));
    EXPECT_EQ(dkShadow, At(image, 100, 2));
    EXPECT_EQ(hilight, At(image, 205, 80));
    EXPECT_EQ(hilight, At(image, 204, 80));
    EXPECT_EQ(light, At(image, 203, 80));
    EXPECT_EQ(hilight, At(image, 100, 165));
    EXPECT_EQ(light, At(image, 100, 163));
    EXPECT_EQ(kGrey, At(image, 3, 80));
    // No finger, no markers; no bezel unless asked for.
    EXPECT_EQ(kGrey, At(image, 3, 84));
    EXPECT_EQ(0, Count(image, *wxBLACK, 3, 3, 203, 163));

    // The bezel lies at the margins (10, 16, 20, 8) inside the pad rectangle, dotted.
    EXPECT_EQ(1, picture->OnMessage(0x405, 1, 0));
    // A finger at (103, 83): arrow heads on all four sides.
    Deliver(picture, {0x2000, 0, 3500, 2800});
    image = Capture(picture);
    const int top = CountNear(image, *wxBLACK, 13, 19, 183, 20);
    EXPECT_GT(top, 40);
    EXPECT_LT(top, 150) << "dotted";
    EXPECT_GT(CountNear(image, *wxBLACK, 182, 19, 183, 155), 30);
    EXPECT_GT(CountNear(image, *wxBLACK, 13, 154, 183, 155), 40);
    EXPECT_GT(CountNear(image, *wxBLACK, 13, 19, 14, 155), 30);
    EXPECT_EQ(0, CountNear(image, *wxBLACK, 20, 25, 170, 80)) << "nothing inside the bezel";
    EXPECT_EQ(0, CountNear(image, *wxBLACK, 13, 18, 183, 19)) << "nothing above it";
    EXPECT_EQ(menu, At(image, 3, 83));
    EXPECT_EQ(menu, At(image, 1, 85));
    EXPECT_EQ(*wxBLACK, At(image, 3, 84));
    EXPECT_EQ(*wxWHITE, At(image, 3, 82));
    EXPECT_EQ(menu, At(image, 202, 83));
    EXPECT_EQ(*wxBLACK, At(image, 202, 84));
    EXPECT_EQ(menu, At(image, 103, 3));
    EXPECT_EQ(*wxBLACK, At(image, 104, 3));
    EXPECT_EQ(*wxWHITE, At(image, 102, 162));

    // ExtendedState alone: left and right markers only.
    Deliver(picture, {0, 0x100, 3500, 2800});
    image = Capture(picture);
    EXPECT_EQ(*wxBLACK, At(image, 3, 84));
    EXPECT_EQ(kGrey, At(image, 104, 3));
    EXPECT_EQ(kGrey, At(image, 104, 162));
}

TEST_F(QelZoneCtrlWindowTest, ConfigFlagsLeaveOutFrameAndMarkers)
{
    CWindowZoneCtrl* picture = Picture(DwordLine(Sub("Zone"), "ConfigFlags", 0x100));
    ASSERT_NE(nullptr, picture);
    Deliver(picture, {0x2000, 0, 3500, 2800});
    const wxImage image = Capture(picture);
    EXPECT_EQ(picture->GetClientSize().x * picture->GetClientSize().y,
              Count(image, kGrey, 0, 0, picture->GetClientSize().x, picture->GetClientSize().y));
}

TEST_F(QelZoneCtrlWindowTest, ARoundPadIsAnEllipseOnTheButtonFace)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    picture->m_bRoundPad = 1;
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxImage image = Capture(picture);
    // The ellipse in (3, 3, 202, 162): evened to (3, 3, 201, 161), centre (102, 82).
    EXPECT_EQ(3, picture->m_ellipse.m_rc.left);
    EXPECT_EQ(201, picture->m_ellipse.m_rc.right);
    EXPECT_EQ(kGrey, At(image, 102, 82));
    EXPECT_EQ(face, At(image, 10, 10)) << "corner outside the ellipse";
    EXPECT_EQ(face, At(image, 195, 155));
    EXPECT_GT(CountNear(image, kGreen, 3, 78, 6, 87), 0) << "rim at the left";
    EXPECT_GT(CountNear(image, kGreen, 98, 3, 107, 6), 0) << "rim at the top";
    EXPECT_EQ(0, CountNear(image, kGreen, 10, 10, 20, 20)) << "nothing in the corner";
}

TEST_F(QelZoneCtrlWindowTest, DrawingClippedToTheEllipseStaysStrictlyInside)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    CZoneEllipse ellipse;
    ellipse.m_rc = {0, 0, 100, 60};
    ellipse.Init();
    const wxColour red(255, 0, 0);
    const wxColour blue(0, 0, 255);
    wxBitmap bitmap(110, 70, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetBrush(wxBrush(blue, wxBRUSHSTYLE_SOLID));
        // A rectangle that pokes out of the ellipse, filled from its centre.
        RECT rect = {60, 10, 120, 50};
        picture->DrawRectInEllipse(dc, red, ellipse, rect, 8);
        EXPECT_EQ(119, rect.right) << "right and bottom become inclusive";
        EXPECT_EQ(49, rect.bottom);
    }
    const wxImage image = bitmap.ConvertToImage();
    int outside = 0;
    int redInside = 0;
    int blueInside = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 110; ++x)
        {
            const wxColour c = At(image, x, y);
            if (c == *wxWHITE)
                continue;
            if (ellipse.Test(x, y) >= 0)
                ++outside;
            else if (c == red)
                ++redInside;
            else if (c == blue)
            {
                ++blueInside;
                EXPECT_TRUE(x > 60 && y > 10 && y < 49) << x << "," << y;
            }
        }
    EXPECT_EQ(0, outside);
    EXPECT_GT(redInside, 60);
    EXPECT_GT(blueInside, 300);
    // The rectangle's sides inside the ellipse are drawn: its left side wholly.
    for (int y = 10; y <= 49; ++y)
        EXPECT_EQ(red, At(image, 60, y)) << y;

    // A tracker reaching beyond the ellipse: the area outside it is filled, its corner handles
    // outside the ellipse are not drawn, its side handles are.
    CQelZoneTracker tracker({20, 15, 80, 45}, CRectTracker::kStyleHandlesOutside);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetBrush(wxBrush(blue, wxBRUSHSTYLE_SOLID));
        picture->DrawTrackerInEllipse(&tracker, dc, red, ellipse);
    }
    const wxImage traced = bitmap.ConvertToImage();
    EXPECT_EQ(blue, At(traced, 50, 8)) << "above the zone";
    EXPECT_EQ(*wxWHITE, At(traced, 50, 30)) << "inside the zone";
    EXPECT_EQ(*wxBLACK, At(traced, 50, 13)) << "top side handle";
    EXPECT_EQ(red, At(traced, 30, 12)) << "top side line";
}

TEST_F(QelZoneCtrlWindowTest, GuideLinesRunFiveBlackThreeGreyAndMoveThreePerTick)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    ASSERT_TRUE(picture->SetTrackerRect(&picture->m_Tracker, {50, 40, 150, 120}));
    // No guide lines before a selection.
    EXPECT_EQ(0, Count(Capture(picture), *wxBLACK, 40, 35, 160, 45));
    ASSERT_TRUE(picture->SelectHandle({4, &picture->m_Tracker}));
    EXPECT_TRUE(picture->m_timer.IsRunning());
    EXPECT_EQ(60, picture->m_timer.GetInterval());
    EXPECT_EQ(1, picture->m_bGuideTimer);
    // The ticks are driven here.
    picture->m_timer.Stop();
    for (int phase : {0, 3, 6, 1})
    {
        ASSERT_EQ(phase, picture->m_nGuidePhase);
        const wxImage image = Capture(picture);
        // From the top handle's centre (99, 40) to the left corner and to the right one.
        for (int k = 0; k <= 40; ++k)
        {
            const wxColour expected = (phase + k) % 8 < 5 ? *wxBLACK : kGrey;
            ASSERT_EQ(expected, At(image, 99 - k, 40)) << phase << " " << k;
            ASSERT_EQ(expected, At(image, 99 + k, 40)) << phase << " " << k;
        }
        wxTimerEvent tick(picture->m_timer);
        picture->OnTimer(tick);
    }

    // On a round pad only the pixels strictly inside the ellipse.
    picture->m_bRoundPad = 1;
    ASSERT_TRUE(picture->SetTrackerRect(&picture->m_Tracker, {3, 82, 202, 120}));
    ASSERT_TRUE(picture->SelectHandle({4, &picture->m_Tracker}));
    const wxImage round = Capture(picture);
    EXPECT_GT(Count(round, *wxBLACK, 3, 82, 203, 83), 100);
    for (int x = 3; x < 203; ++x)
    {
        if (picture->m_ellipse.Test(x, 82) >= 0)
        {
            EXPECT_NE(*wxBLACK, At(round, x, 82)) << x;
        }
    }

    // Losing the focus stops the timer and the lines; the selection stays.
    picture->m_timer.Start(60);
    wxFocusEvent kill(wxEVT_KILL_FOCUS, picture->GetId());
    picture->ProcessWindowEvent(kill);
    EXPECT_FALSE(picture->m_timer.IsRunning());
    EXPECT_EQ(0, picture->m_bGuideTimer);
    EXPECT_EQ(4, picture->m_selection.m_nHandle);
    EXPECT_EQ(0, Count(Capture(picture), *wxBLACK, 3, 82, 203, 83));
}

TEST_F(QelZoneCtrlWindowTest, KeysMoveTheSelectionAndNudgeTheHandle)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    const RECT start = {50, 40, 150, 120};
    struct SCase
    {
        const char* name;
        int selected;
        int key;
        bool shift;
        int mask;
        int selectedAfter;
        bool goesOn;
        RECT rect;
        int changes;
    };
    const SCase cases[] = {
        {"tab", 2, WXK_TAB, false, 0xff, 3, false, start, 0},
        {"shift tab", 2, WXK_TAB, true, 0xff, 1, false, start, 0},
        {"tab over a handle switched off", 2, WXK_TAB, false, 0xf7, 4, false, start, 0},
        {"tab on the last", 7, WXK_TAB, false, 0xff, 7, true, start, 0},
        {"shift tab on the first", 0, WXK_TAB, true, 0xff, 0, true, start, 0},
        {"tab on the last enabled", 6, WXK_TAB, false, 0x7f, 6, true, start, 0},
        {"left on the top side", 4, WXK_LEFT, false, 0xff, 4, false, {49, 40, 150, 120}, 1},
        {"right on the top side", 4, WXK_RIGHT, false, 0xff, 4, false, {51, 40, 150, 120}, 1},
        {"up on the top side", 4, WXK_UP, false, 0xff, 4, false, {50, 39, 150, 120}, 1},
        {"down on the bottom-right", 2, WXK_DOWN, false, 0xff, 2, false, {50, 40, 150, 121}, 1},
        {"arrow on a handle switched off", 2, WXK_LEFT, false, 0xfb, 2, false, start, 0},
        {"another key", 2, 'A', false, 0xff, 2, true, start, 0},
        {"a key code below tab", 2, WXK_BACK, false, 0xff, 2, true, start, 0},
    };
    for (const SCase& c : cases)
    {
        ASSERT_TRUE(picture->SetTrackerRect(&picture->m_Tracker, start));
        picture->m_Tracker.m_nHandleMask = c.mask;
        picture->m_selection = {c.selected, &picture->m_Tracker};
        picture->m_nChanges = 0;
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.key;
        key.m_shiftDown = c.shift;
        key.SetEventObject(picture);
        picture->ProcessWindowEvent(key);
        EXPECT_EQ(c.selectedAfter, picture->m_selection.m_nHandle) << c.name;
        EXPECT_EQ(c.goesOn, key.GetSkipped()) << c.name;
        const RECT& r = picture->m_Tracker.m_rcTrack;
        EXPECT_TRUE(r.left == c.rect.left && r.top == c.rect.top && r.right == c.rect.right &&
                    r.bottom == c.rect.bottom)
            << c.name << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(c.changes, picture->m_nChanges) << c.name;
    }

    // An arrow without a selected tracker changes nothing.
    picture->m_selection = SZoneHandle();
    picture->m_nChanges = 0;
    wxKeyEvent left(wxEVT_KEY_DOWN);
    left.m_keyCode = WXK_LEFT;
    picture->ProcessWindowEvent(left);
    EXPECT_EQ(0, picture->m_nChanges);
}

TEST_F(QelZoneCtrlWindowTest, GainingTheFocusPicksTheFirstEnabledHandleOrPassesItOn)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    ASSERT_TRUE(picture->SetTrackerRect(&picture->m_Tracker, {50, 40, 150, 120}));
    const SZoneHandle first = {0, &picture->m_Tracker};
    const SZoneHandle last = {7, &picture->m_Tracker};
    // No selection: the first handle; switched off, the one after it.
    picture->FocusFirstHandle(first, last);
    EXPECT_EQ(0, picture->m_selection.m_nHandle);
    picture->m_selection = SZoneHandle();
    picture->m_Tracker.m_nHandleMask = 0xfe;
    picture->FocusFirstHandle(first, last);
    EXPECT_EQ(1, picture->m_selection.m_nHandle);
    // A selection that is still enabled is kept.
    picture->m_selection = {5, &picture->m_Tracker};
    picture->FocusFirstHandle(first, last);
    EXPECT_EQ(5, picture->m_selection.m_nHandle);
    // Nothing selectable: the selection stays and the focus goes on.
    picture->m_Tracker.m_nHandleMask = 0;
    picture->m_selection = SZoneHandle();
    picture->m_timer.Stop();
    picture->m_bGuideTimer = 0;
    picture->FocusFirstHandle(first, last);
    EXPECT_EQ(-1, picture->m_selection.m_nHandle);
    EXPECT_FALSE(picture->m_timer.IsRunning());
}

TEST_F(QelZoneCtrlWindowTest, APressOnAHandleDragsItUntilTheRelease)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    CQelZoneTracker& tracker = picture->m_Tracker;
    const auto mouse = [&](wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(picture);
        picture->ProcessWindowEvent(event);
    };
    const auto rectIs = [&](const RECT& expected) {
        const RECT& r = tracker.m_rcTrack;
        return r.left == expected.left && r.top == expected.top && r.right == expected.right &&
               r.bottom == expected.bottom;
    };
    const RECT start = {50, 40, 150, 120};
    ASSERT_TRUE(picture->SetTrackerRect(&tracker, start));
    POINT corner;
    tracker.GetHandleCentre(corner, 2);

    // Over the handle the cursor is the handle's.
    mouse(wxEVT_MOTION, corner.x, corner.y);
    ASSERT_NE(nullptr, CQelZoneTracker::m_hCursor[2]);
    EXPECT_TRUE(picture->GetCursor().IsSameAs(*CQelZoneTracker::m_hCursor[2]));

    // Press, drag, release: the corner follows and the change is reported once.
    mouse(wxEVT_LEFT_DOWN, corner.x, corner.y);
    EXPECT_TRUE(picture->m_bDragStarted);
    EXPECT_EQ(&tracker, picture->m_pDragTracker);
    EXPECT_EQ(2, tracker.m_nCurHandle);
    EXPECT_EQ(2, picture->m_selection.m_nHandle);
    mouse(wxEVT_MOTION, corner.x + 10, corner.y + 5);
    EXPECT_TRUE(rectIs({50, 40, 160, 125}));
    EXPECT_TRUE(picture->GetCursor().IsSameAs(*CQelZoneTracker::m_hCursor[2])) << "the handle's cursor during the drag";
    mouse(wxEVT_LEFT_UP, corner.x + 10, corner.y + 5);
    EXPECT_EQ(1, picture->m_nChanges);
    EXPECT_EQ(nullptr, picture->m_pDragTracker);
    EXPECT_EQ(-1, tracker.m_nCurHandle);
    // The drag handlers are gone: motion moves nothing.
    mouse(wxEVT_MOTION, 10, 10);
    EXPECT_TRUE(rectIs({50, 40, 160, 125}));

    // A drag released where it began stores nothing.
    tracker.GetHandleCentre(corner, 7);
    mouse(wxEVT_LEFT_DOWN, corner.x, corner.y);
    ASSERT_TRUE(picture->m_bDragStarted);
    mouse(wxEVT_MOTION, corner.x - 8, corner.y);
    mouse(wxEVT_MOTION, corner.x, corner.y);
    mouse(wxEVT_LEFT_UP, corner.x, corner.y);
    EXPECT_EQ(1, picture->m_nChanges);

    // A press inside the zone off its handles, or outside it, starts no drag.
    for (const POINT& p : {POINT{100, 80}, POINT{190, 150}})
    {
        mouse(wxEVT_LEFT_DOWN, p.x, p.y);
        EXPECT_FALSE(picture->m_bDragStarted) << p.x;
        EXPECT_EQ(nullptr, picture->m_pDragTracker) << p.x;
    }
}

TEST_F(QelZoneCtrlWindowTest, FeedThreadPacketsQueueOneRepaintForTheGuiThread)
{
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    m_pFrame->Show();
    picture->Show(1);
    PumpGuiEvents();
    // Packets from the device API's feed thread through the settings model's packet-handler list,
    // while the GUI thread handles no events.
    picture->m_nRefreshes = 0;
    for (uint32_t i = 1; i <= 30; ++i)
    {
        SProcessedPacket packet = {};
        packet.SequenceNumber = i;
        packet.FingerState = 0x2000;
        packet.X = 1500 + 100 * static_cast<int32_t>(i);
        packet.Y = 2800;
        m_Driver.AddPacket(packet);
        m_Driver.PostFeeds();
    }
    // The last packet's finger: (4500 - 1000) / 25 + 3.
    for (int wait = 0; wait < 300 && picture->m_ptFinger.x != 143; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(143, picture->m_ptFinger.x);
    EXPECT_EQ(1, picture->m_bRepaintQueued.load());
    EXPECT_EQ(0, picture->m_nRefreshes.load());
    // The GUI thread then repaints once, however late it comes to the queued event.
    EXPECT_TRUE(PumpGuiUntil([&] { return picture->m_nRefreshes.load() >= 1; }, 10000));
    PumpGuiEvents();
    EXPECT_EQ(1, picture->m_nRefreshes.load());
    EXPECT_EQ(0, picture->m_nForeignRefreshes.load());
    EXPECT_EQ(0, picture->m_nForeignPaints.load());
    EXPECT_EQ(0, picture->m_bRepaintQueued.load());
}
}  // namespace

namespace
{
// A real drag with the X server's pointer: xdotool presses on the handle, moves and releases.
TEST_F(QelZoneCtrlWindowTest, AnXPointerDragResizesTheZoneOnce)
{
    const std::string xdotool = FindProgram("xdotool");
    if (xdotool.empty())
        GTEST_SKIP() << "no xdotool";
    CWindowZoneCtrl* picture = Picture();
    ASSERT_NE(nullptr, picture);
    ASSERT_TRUE(picture->SetTrackerRect(&picture->m_Tracker, {50, 40, 150, 120}));
    m_pFrame->Show();
    picture->Show(1);
    ASSERT_TRUE(PumpGuiUntil([&] { return picture->IsShownOnScreen() && picture->GetScreenPosition().x >= 0; }));
    PumpGuiFor(200);
    POINT handle;
    picture->m_Tracker.GetHandleCentre(handle, 5);
    const wxPoint origin = picture->GetScreenPosition();
    const auto xdo = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {xdotool};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::string output;
        EXPECT_EQ(0, RunProgram(command, &output)) << output;
        PumpGuiFor(100);
    };
    const auto at = [&](int x, int y) {
        return std::vector<std::string>{"mousemove", std::to_string(origin.x + x), std::to_string(origin.y + y)};
    };
    xdo(at(handle.x, handle.y));
    xdo({"mousedown", "1"});
    ASSERT_TRUE(PumpGuiUntil([&] { return picture->m_pDragTracker != nullptr; }, 5000));
    xdo(at(handle.x + 12, handle.y + 30));
    xdo(at(handle.x + 20, handle.y + 30));
    xdo({"mouseup", "1"});
    ASSERT_TRUE(PumpGuiUntil([&] { return picture->m_pDragTracker == nullptr; }, 5000));
    // The right side follows the pointer's horizontal movement only.
    EXPECT_EQ(170, picture->m_Tracker.m_rcTrack.right);
    EXPECT_EQ(120, picture->m_Tracker.m_rcTrack.bottom);
    EXPECT_EQ(1, picture->m_nChanges);
    EXPECT_EQ(5, picture->m_selection.m_nHandle);
    xdo({"mousemove", "0", "0"});
}
}  // namespace

namespace
{
// Keys typed with xdotool into a dialog holding a field, the picture and another field.
TEST_F(QelZoneCtrlWindowTest, TypedKeysWalkTheHandlesAndLeaveForTheDialogsNextField)
{
    const std::string xdotool = FindProgram("xdotool");
    if (xdotool.empty())
        GTEST_SKIP() << "no xdotool";
    SetPad(kSensor, kBezel);
    Describe(Place(Sub("Zone"), 10, 40, 206, 166));
    Open();
    m_pFrame = new wxFrame(nullptr, wxID_ANY, "zones", wxPoint(0, 0), wxSize(100, 100));
    wxDialog* dialog = new wxDialog(m_pFrame, wxID_ANY, "zone keys", wxPoint(0, 0), wxSize(400, 300));
    wxTextCtrl* before = new wxTextCtrl(dialog, wxID_ANY, "", wxPoint(10, 5), wxSize(100, 30));
    auto* picture = new CWindowZoneCtrl(Key("Zone").get(), m_pManager.get());
    picture->AttachSettings(m_pSettings.get());
    ASSERT_TRUE(picture->CreateWindow(dialog));
    wxTextCtrl* after = new wxTextCtrl(dialog, wxID_ANY, "", wxPoint(10, 220), wxSize(100, 30));
    // As the kinds do: the focus gained picks a handle.
    picture->Bind(wxEVT_SET_FOCUS, [picture](wxFocusEvent& event) {
        picture->FocusFirstHandle({0, &picture->m_Tracker}, {7, &picture->m_Tracker});
        event.Skip();
    });
    ASSERT_TRUE(picture->SetTrackerRect(&picture->m_Tracker, {50, 40, 150, 120}));
    picture->Show(1);
    dialog->Show();
    ASSERT_TRUE(PumpGuiUntil([&] { return dialog->IsShownOnScreen(); }));
    GdkWindow* window = nullptr;
    ASSERT_TRUE(PumpGuiUntil([&] {
        window = gtk_widget_get_window(static_cast<GtkWidget*>(dialog->GetHandle()));
        return window && gdk_window_is_viewable(window);
    }));
    const std::string xid = std::to_string(gdk_x11_window_get_xid(window));
    const auto xdo = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {xdotool};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::string output;
        EXPECT_EQ(0, RunProgram(command, &output)) << output;
        PumpGuiFor(150);
    };
    // The server may map the window a moment after the toolkit calls it viewable.
    ASSERT_TRUE(PumpGuiUntil([&] {
        std::string output;
        return RunProgram({xdotool, "windowfocus", "--sync", xid}, &output) == 0;
    }, 10000));
    before->SetFocus();
    ASSERT_TRUE(PumpGuiUntil([&] { return wxWindow::FindFocus() == before; }, 5000));

    // Tab into the picture: its first handle.
    xdo({"key", "Tab"});
    ASSERT_TRUE(PumpGuiUntil([&] { return wxWindow::FindFocus() == picture; }, 5000));
    EXPECT_EQ(0, picture->m_selection.m_nHandle);
    EXPECT_TRUE(picture->m_timer.IsRunning());
    // An arrow moves the top-left corner and is stored at once; Tab walks to the next handle.
    xdo({"key", "Left"});
    EXPECT_EQ(49, picture->m_Tracker.m_rcTrack.left);
    EXPECT_EQ(1, picture->m_nChanges);
    xdo({"key", "Tab"});
    EXPECT_EQ(1, picture->m_selection.m_nHandle);
    EXPECT_EQ(picture, wxWindow::FindFocus());
    // Tab on the last handle: the dialog's next field; the timer stops, the selection stays.
    picture->m_selection = {7, &picture->m_Tracker};
    xdo({"key", "Tab"});
    EXPECT_TRUE(PumpGuiUntil([&] { return wxWindow::FindFocus() == after; }, 5000));
    EXPECT_FALSE(picture->m_timer.IsRunning());
    EXPECT_EQ(7, picture->m_selection.m_nHandle);
    // Shift+Tab back, the keys still held as the focus arrives: the last handle, whatever was
    // selected before.
    picture->m_selection = {2, &picture->m_Tracker};
    xdo({"keydown", "shift+Tab"});
    EXPECT_TRUE(PumpGuiUntil([&] { return wxWindow::FindFocus() == picture; }, 5000));
    xdo({"keyup", "shift+Tab"});
    EXPECT_EQ(7, picture->m_selection.m_nHandle);
    // Shift+Tab on the first handle leaves for the field before.
    picture->m_selection = {0, &picture->m_Tracker};
    xdo({"key", "shift+Tab"});
    EXPECT_TRUE(PumpGuiUntil([&] { return wxWindow::FindFocus() == before; }, 5000));
}
}  // namespace
