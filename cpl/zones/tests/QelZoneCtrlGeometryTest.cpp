// The picture's geometry on a real settings model over the driver stand-in: the pad's extents and
// bezel from the device's rectangles, the conversions between sensor units and pixels, the aspect
// fit, and the keyboard selection's rules (refusal, Tab order, handles switched off).
#include "PanelDeviceDouble.h"
#include "ZonePictureFixture.h"

#include <wx/defs.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Sensor (1000, 800)-(6000, 4800); bezel 250 in from the left, 400 from the top, 500 from the
// right and 200 from the bottom.
const SSensorRect kSensor = {1000, 800, 6000, 4800};
const SSensorRect kBezel = {1250, 1000, 5500, 4400};

class QelZoneCtrlGeometryTest : public ZonePictureTest
{
protected:
    // A 206 by 166 picture: its pad rectangle (3, 3, 203, 163) is 200 by 160 pixels, 25 sensor
    // units to the pixel either way.
    CTestZoneCtrl* PadPicture(const std::string& more = "")
    {
        SetPad(kSensor, kBezel);
        CTestZoneCtrl* picture = Create(10, 10, 206, 166, more);
        if (picture)
            picture->SetSize(10, 10, 206, 166);
        return picture;
    }
};

TEST_F(QelZoneCtrlGeometryTest, TheTouchpadsRectanglesGiveOriginExtentsAndBezelMargins)
{
    CTestZoneCtrl* picture = PadPicture();
    ASSERT_NE(nullptr, picture);
    picture->m_PadRects.clear();
    EXPECT_EQ(1, picture->LoadPadGeometry(&m_pSettings->Primary()));
    EXPECT_EQ(1000, picture->m_ptPadOrigin.x);
    EXPECT_EQ(800, picture->m_ptPadOrigin.y);
    EXPECT_EQ(5000, picture->m_nPadWidth);
    EXPECT_EQ(4000, picture->m_nPadHeight);
    // 250, 400, 500 and 200 sensor units in pixels.
    EXPECT_EQ(10, picture->m_rcBezelMargin.left);
    EXPECT_EQ(16, picture->m_rcBezelMargin.top);
    EXPECT_EQ(20, picture->m_rcBezelMargin.right);
    EXPECT_EQ(8, picture->m_rcBezelMargin.bottom);
    ASSERT_EQ(1u, picture->m_PadRects.size());
    const RECT pad = picture->m_PadRects[0];
    EXPECT_EQ(3, pad.left);
    EXPECT_EQ(3, pad.top);
    EXPECT_EQ(203, pad.right);
    EXPECT_EQ(163, pad.bottom);

    // The picture's message does the same and answers 1; an unknown message answers 0.
    EXPECT_EQ(1, picture->OnMessage(0x401, reinterpret_cast<uint64_t>(&m_pSettings->Primary()), 0));
    EXPECT_EQ(2u, picture->m_PadRects.size());
    EXPECT_EQ(0, picture->OnMessage(0x402, 0, 0));
}

TEST_F(QelZoneCtrlGeometryTest, AutoAspectRatioTakesTheBezelUnlessConfigFlagsAskForTheSensor)
{
    struct SCase
    {
        const char* name;
        std::string more;
        POINT origin;
        int32_t width, height;
    };
    const SCase cases[] = {
        {"bezel", DwordLine(Sub("Zone"), "AutoAspectRatio", 1), {1250, 1000}, 4250, 3400},
        {"sensor", DwordLine(Sub("Zone"), "AutoAspectRatio", 1) + DwordLine(Sub("Zone"), "ConfigFlags", 0x10),
         {1000, 800}, 5000, 4000},
    };
    for (const SCase& c : cases)
    {
        CTestZoneCtrl* picture = PadPicture(c.more);
        ASSERT_NE(nullptr, picture) << c.name;
        ASSERT_EQ(1, picture->m_bAutoAspectRatio) << c.name;
        picture->m_PadRects.clear();
        EXPECT_EQ(1, picture->LoadPadGeometry(&m_pSettings->Primary())) << c.name;
        EXPECT_EQ(c.origin.x, picture->m_ptPadOrigin.x) << c.name;
        EXPECT_EQ(c.origin.y, picture->m_ptPadOrigin.y) << c.name;
        EXPECT_EQ(c.width, picture->m_nPadWidth) << c.name;
        EXPECT_EQ(c.height, picture->m_nPadHeight) << c.name;
        // The bezel margins stay as they were, and the picture took the pad's shape: 5:4 for the
        // sensor, 5:4 for the bezel (4250 by 3400) in a 205 by 165 box.
        EXPECT_EQ(0, picture->m_rcBezelMargin.left) << c.name;
        EXPECT_EQ(0, picture->m_rcBezelMargin.top) << c.name;
        EXPECT_EQ(wxSize(205, 164), picture->GetSize()) << c.name;
        EXPECT_EQ(1u, picture->m_PadRects.size()) << c.name;
        picture->Destroy();
    }
}

TEST_F(QelZoneCtrlGeometryTest, WithoutAUsableTouchpadTheGeometryIsLeftAlone)
{
    CTestZoneCtrl* picture = PadPicture();
    ASSERT_NE(nullptr, picture);
    ASSERT_EQ(5000, picture->m_nPadWidth);

    CPanelDeviceDouble* other = CPanelDeviceDouble::Create();
    other->m_Values[0x10000102] = 3;
    other->m_Values[0x10000115] = 0;
    CPointingDevice stick(other);
    stick.m_lHandle = 0;
    CPointingDevice noHandle(CPanelDeviceDouble::Create());
    CPointingDevice noInterface(nullptr);
    noInterface.m_lHandle = 0;
    struct SCase
    {
        const char* name;
        CPointingDevice* device;
    };
    const SCase cases[] = {
        {"no device record", nullptr},
        {"handle -1", &noHandle},
        {"no device interface", &noInterface},
        {"not a touchpad", &stick},
    };
    for (const SCase& c : cases)
    {
        picture->m_PadRects.clear();
        EXPECT_EQ(0, picture->LoadPadGeometry(c.device)) << c.name;
        EXPECT_EQ(1000, picture->m_ptPadOrigin.x) << c.name;
        EXPECT_EQ(5000, picture->m_nPadWidth) << c.name;
        EXPECT_EQ(4000, picture->m_nPadHeight) << c.name;
        EXPECT_EQ(10, picture->m_rcBezelMargin.left) << c.name;
        EXPECT_TRUE(picture->m_PadRects.empty()) << c.name;
    }

    // Rectangles that read 0 leave no extents: the margins cannot be converted and the pad
    // rectangle is not handed on.
    SetPad({0, 0, 0, 0}, {0, 0, 0, 0});
    Reopen();
    CTestZoneCtrl* blank = Create(10, 10, 206, 166);
    ASSERT_NE(nullptr, blank);
    EXPECT_EQ(0, blank->m_nPadWidth);
    blank->m_PadRects.clear();
    EXPECT_EQ(0, blank->LoadPadGeometry(&m_pSettings->Primary()));
    EXPECT_TRUE(blank->m_PadRects.empty());
    POINT point = {7, 9};
    EXPECT_FALSE(blank->SensorToPixel(point));
}

TEST_F(QelZoneCtrlGeometryTest, ConversionsFailWhileAnExtentIsZeroAndLeaveTheirArgument)
{
    CTestZoneCtrl* picture = PadPicture();
    ASSERT_NE(nullptr, picture);
    for (int zeroHeight = 0; zeroHeight < 2; ++zeroHeight)
    {
        picture->m_nPadWidth = zeroHeight ? 5000 : 0;
        picture->m_nPadHeight = zeroHeight ? 0 : 4000;
        POINT point = {1234, -56};
        SZoneSize size = {78, -9};
        EXPECT_FALSE(picture->SensorToPixel(point));
        EXPECT_FALSE(picture->PixelToSensor(point));
        EXPECT_FALSE(picture->SensorDistToPixel(size));
        EXPECT_FALSE(picture->PixelDistToSensor(size));
        EXPECT_EQ(1234, point.x);
        EXPECT_EQ(-56, point.y);
        EXPECT_EQ(78, size.cx);
        EXPECT_EQ(-9, size.cy);
    }
    // A picture too small for a pad rectangle has no pixels to take back to sensor units.
    picture->m_nPadWidth = 5000;
    picture->m_nPadHeight = 4000;
    picture->SetSize(10, 10, 6, 6);
    POINT point = {3, 3};
    SZoneSize size = {1, 1};
    EXPECT_FALSE(picture->PixelToSensor(point));
    EXPECT_FALSE(picture->PixelDistToSensor(size));
    EXPECT_EQ(3, point.x);
    EXPECT_EQ(1, size.cx);
}

TEST_F(QelZoneCtrlGeometryTest, SensorAndPixelsMapOntoEachOtherWithYFlipped)
{
    CTestZoneCtrl* picture = PadPicture();
    ASSERT_NE(nullptr, picture);
    RECT pad;
    picture->GetPadRect(pad);
    ASSERT_EQ(203, pad.right);
    ASSERT_EQ(163, pad.bottom);

    // The pad's lower-left corner is the picture's bottom-left pixel line; Y grows upward on the
    // pad and downward in the window.
    struct SCase
    {
        POINT sensor;
        POINT pixel;
    };
    const SCase corners[] = {
        {{1000, 800}, {3, 163}}, {{6000, 4800}, {203, 3}}, {{1000, 4800}, {3, 3}}, {{3500, 2800}, {103, 83}},
    };
    for (const SCase& c : corners)
    {
        POINT point = c.sensor;
        ASSERT_TRUE(picture->SensorToPixel(point));
        EXPECT_EQ(c.pixel.x, point.x) << c.sensor.x << "," << c.sensor.y;
        EXPECT_EQ(c.pixel.y, point.y) << c.sensor.x << "," << c.sensor.y;
        ASSERT_TRUE(picture->PixelToSensor(point));
        EXPECT_EQ(c.sensor.x, point.x);
        EXPECT_EQ(c.sensor.y, point.y);
    }

    // Every pixel of the pad comes back within one pixel.
    for (int32_t y = pad.top; y <= pad.bottom; ++y)
        for (int32_t x = pad.left; x <= pad.right; ++x)
        {
            POINT point = {x, y};
            ASSERT_TRUE(picture->PixelToSensor(point));
            ASSERT_TRUE(picture->SensorToPixel(point));
            ASSERT_LE(std::abs(point.x - x), 1) << x << "," << y;
            ASSERT_LE(std::abs(point.y - y), 1) << x << "," << y;
        }
    // Sensor points come back within half a pixel's span in sensor units, plus one for rounding.
    const int32_t slackX = picture->m_nPadWidth / (2 * (pad.right - pad.left)) + 1;
    const int32_t slackY = picture->m_nPadHeight / (2 * (pad.bottom - pad.top)) + 1;
    for (int32_t y = 800; y <= 4800; y += 37)
        for (int32_t x = 1000; x <= 6000; x += 41)
        {
            POINT point = {x, y};
            ASSERT_TRUE(picture->SensorToPixel(point));
            ASSERT_TRUE(picture->PixelToSensor(point));
            ASSERT_LE(std::abs(point.x - x), slackX) << x << "," << y;
            ASSERT_LE(std::abs(point.y - y), slackY) << x << "," << y;
        }
}

TEST_F(QelZoneCtrlGeometryTest, DistancesRoundHalfAwayFromZeroBothWays)
{
    CTestZoneCtrl* picture = PadPicture();
    ASSERT_NE(nullptr, picture);
    // 25 sensor units to the pixel on both axes.
    struct SCase
    {
        int32_t sensor;
        int32_t pixels;
    };
    const SCase cases[] = {{0, 0},    {12, 0},    {13, 1},    {37, 1},     {38, 2},
                           {-12, 0},  {-13, -1},  {-37, -1},  {-38, -2},   {5000, 200}};
    for (const SCase& c : cases)
    {
        SZoneSize size = {c.sensor, c.sensor};
        ASSERT_TRUE(picture->SensorDistToPixel(size));
        EXPECT_EQ(c.pixels, size.cx) << c.sensor;
        EXPECT_EQ(c.pixels, size.cy) << c.sensor;
    }
    SZoneSize size = {-3, 7};
    ASSERT_TRUE(picture->PixelDistToSensor(size));
    EXPECT_EQ(-75, size.cx);
    EXPECT_EQ(175, size.cy);
}

TEST_F(QelZoneCtrlGeometryTest, TheAspectFitCentresThePadsShapeInThePicturesBox)
{
    struct SCase
    {
        const char* name;
        SSensorRect bezel;
        int32_t xPerInch, yPerInch;
        wxSize size;
        wxRect fitted;
    };
    const SCase cases[] = {
        // Ratio 1.5 in a 200 by 100 box: 150 by 100, 25 pixels to the right.
        {"wide box", {0, 0, 4500, 3000}, 1000, 1000, {201, 101}, {45, 30, 150, 100}},
        // The same by resolution: 3000 by 3000 units at 1000 and 1500 units per inch.
        {"by resolution", {0, 0, 3000, 3000}, 1000, 1500, {201, 101}, {45, 30, 150, 100}},
        // Ratio 1.5 in a 100 by 200 box: 100 by 66, 67 pixels down.
        {"tall box", {0, 0, 4500, 3000}, 1000, 1000, {101, 201}, {20, 97, 100, 66}},
        // Ratios that cannot be had and boxes without room leave the picture as it was.
        {"x resolution 0", {0, 0, 4500, 3000}, 0, 1000, {201, 101}, {20, 30, 201, 101}},
        {"y resolution 0", {0, 0, 4500, 3000}, 1000, 0, {201, 101}, {20, 30, 201, 101}},
        {"no height", {0, 0, 4500, 0}, 1000, 1000, {201, 101}, {20, 30, 201, 101}},
        {"no extents", {0, 0, 0, 0}, 1000, 1000, {201, 101}, {20, 30, 201, 101}},
        {"reversed", {4500, 0, 0, 3000}, 1000, 1000, {201, 101}, {20, 30, 201, 101}},
        {"box of one pixel", {0, 0, 4500, 3000}, 1000, 1000, {2, 101}, {20, 30, 2, 101}},
    };
    for (const SCase& c : cases)
    {
        SetPad(kSensor, c.bezel, c.xPerInch, c.yPerInch);
        Reopen();
        CTestZoneCtrl* picture = Create(20, 30, c.size.x, c.size.y);
        ASSERT_NE(nullptr, picture) << c.name;
        picture->SetSize(20, 30, c.size.x, c.size.y);
        picture->FitToPadAspect(&m_pSettings->Primary());
        EXPECT_EQ(c.fitted, picture->wxWindow::GetRect()) << c.name;
    }
}

TEST_F(QelZoneCtrlGeometryTest, TabOrderStepsToEnabledHandlesWithoutWrapping)
{
    CTestZoneCtrl* picture = PadPicture();
    ASSERT_NE(nullptr, picture);
    CQelZoneTracker* tracker = &picture->m_Tracker;
    ASSERT_TRUE(tracker->SetRect({40, 40, 120, 100}));
    struct SCase
    {
        const char* name;
        int mask;
        int listed;
        int current;
        bool backward;
        int next;
    };
    const SCase cases[] = {
        {"forward", 0xff, 8, 0, false, 1},
        {"backward", 0xff, 8, 3, true, 2},
        {"past the last", 0xff, 8, 7, false, -1},
        {"before the first", 0xff, 8, 0, true, -1},
        {"over switched-off handles", 0xa5, 8, 0, false, 2},
        {"from a switched-off handle", 0xa5, 8, 1, false, 2},
        {"backward over switched-off handles", 0xa5, 8, 7, true, 5},
        {"nothing enabled after", 0x07, 8, 2, false, -1},
        {"unknown handle", 0xff, 8, 9, false, -1},
        {"no selection", 0xff, 8, -1, false, -1},
        {"one entry", 0xff, 1, 0, false, -1},
        {"empty list", 0xff, 0, 0, false, -1},
    };
    for (const SCase& c : cases)
    {
        tracker->m_nHandleMask = c.mask;
        picture->m_nListed = c.listed;
        const SZoneHandle next = picture->FindNextHandle({c.current, tracker}, c.backward);
        EXPECT_EQ(c.next, next.m_nHandle) << c.name;
        EXPECT_EQ(c.next < 0 ? nullptr : tracker, next.m_pTracker) << c.name;
    }
    // An empty tracker has no enabled handle to step to.
    tracker->m_nHandleMask = 0xff;
    picture->m_nListed = 8;
    ASSERT_TRUE(tracker->SetRect(CQelZoneTracker::rectNULL));
    EXPECT_EQ(-1, picture->FindNextHandle({0, tracker}, false).m_nHandle);

    // The first and the last enabled handles by number.
    ASSERT_TRUE(tracker->SetRect({40, 40, 120, 100}));
    tracker->m_nHandleMask = 0x5a;
    picture->m_selection = {1, tracker};
    EXPECT_TRUE(picture->IsFirstHandleSelected());
    EXPECT_FALSE(picture->IsLastHandleSelected());
    picture->m_selection = {6, nullptr};
    EXPECT_TRUE(picture->IsLastHandleSelected());
}

TEST_F(QelZoneCtrlGeometryTest, TheFirstPictureColoursTheSharedDrawingToolsOnce)
{
    ASSERT_NE(nullptr, PadPicture());
    ASSERT_TRUE(CQelZoneCtrl::s_bDrawingToolsColoured);
    EXPECT_EQ(wxColour(128, 255, 128), CQelZoneCtrl::m_brushZone.GetColour());
    EXPECT_EQ(wxBRUSHSTYLE_BDIAGONAL_HATCH, CQelZoneCtrl::m_brushZone.GetStyle());
    EXPECT_EQ(wxPENSTYLE_DOT, CQelZoneCtrl::m_penRim.GetStyle());
    EXPECT_EQ(wxColour(128, 128, 128), CQelZoneCtrl::m_brushTPSurface.GetColour());
    // Later pictures keep the 3-D colours the first one took, whatever the system's are now.
    const wxPen shadow = CQelZoneCtrl::m_penShadow;
    CQelZoneCtrl::m_penShadow = wxPen(wxColour(1, 2, 3));
    ASSERT_NE(nullptr, PadPicture());
    EXPECT_EQ(wxColour(1, 2, 3), CQelZoneCtrl::m_penShadow.GetColour());
    CQelZoneCtrl::m_penShadow = shadow;
}

TEST_F(QelZoneCtrlGeometryTest, TrackerRectanglesAreSetWithinTheirLimits)
{
    CTestZoneCtrl* picture = PadPicture();
    ASSERT_NE(nullptr, picture);
    CQelZoneTracker* tracker = &picture->m_Tracker;
    ASSERT_TRUE(tracker->SetOuterLimit({3, 3, 203, 163}));
    EXPECT_TRUE(picture->SetTrackerRect(tracker, {150, 100, 20, 10}));
    EXPECT_EQ(20, tracker->m_rcTrack.left);
    EXPECT_EQ(150, tracker->m_rcTrack.right);
    EXPECT_FALSE(picture->SetTrackerRect(tracker, {0, 10, 150, 100}));
    EXPECT_EQ(20, tracker->m_rcTrack.left);
    EXPECT_FALSE(picture->SetTrackerRect(nullptr, {20, 10, 150, 100}));
}

TEST_F(QelZoneCtrlGeometryTest, SelectionIsRefusedWhileVisibilityForbidsHandles)
{
    for (uint32_t visibility : {0x00u, 0x80u, 0x81u})
    {
        CTestZoneCtrl* picture = PadPicture(DwordLine(Sub("Zone"), "Visibility", visibility));
        ASSERT_NE(nullptr, picture);
        ASSERT_TRUE(picture->m_Tracker.SetRect({40, 40, 120, 100}));
        const bool refused = (visibility & 0x80) != 0;
        EXPECT_EQ(!refused, picture->SelectHandle({2, &picture->m_Tracker})) << visibility;
        EXPECT_EQ(refused ? -1 : 2, picture->m_selection.m_nHandle) << visibility;
        EXPECT_EQ(refused ? 0 : 1, picture->m_bGuideTimer) << visibility;
        EXPECT_EQ(!refused, picture->m_timer.IsRunning()) << visibility;
        picture->Destroy();
    }
}

TEST_F(QelZoneCtrlGeometryTest, SwitchingOffTheSelectedHandleMovesTheSelectionOnAsTab)
{
    CTestZoneCtrl* picture = PadPicture();
    ASSERT_NE(nullptr, picture);
    CQelZoneTracker* tracker = &picture->m_Tracker;
    ASSERT_TRUE(tracker->SetRect({40, 40, 120, 100}));
    m_pFrame->Show();
    picture->wxWindow::Show(true);
    ASSERT_TRUE(picture->SelectHandle({2, tracker}));
    ASSERT_TRUE(PumpGuiUntil([&] { return wxWindow::FindFocus() == picture; }));

    // A mask that keeps handle 2 changes nothing.
    picture->SetHandleMask(tracker, 0x0f);
    EXPECT_EQ(2, picture->m_selection.m_nHandle);
    // Handle 2 goes: the selection moves to the next enabled handle.
    picture->SetHandleMask(tracker, 0x3b);
    EXPECT_EQ(0x3b, tracker->m_nHandleMask);
    EXPECT_EQ(3, picture->m_selection.m_nHandle);
    EXPECT_EQ(tracker, picture->m_selection.m_pTracker);
    // Another tracker's mask leaves the selection alone.
    CQelZoneTracker other({10, 10, 20, 20}, CRectTracker::kStyleHandlesOutside);
    picture->SetHandleMask(&other, 0);
    EXPECT_EQ(3, picture->m_selection.m_nHandle);

    // Without the focus the selection stays where it was.
    wxTextCtrl* sibling = new wxTextCtrl(m_pFrame, wxID_ANY, "", wxPoint(300, 300), wxSize(60, 30));
    sibling->SetFocus();
    ASSERT_TRUE(PumpGuiUntil([&] { return wxWindow::FindFocus() != picture; }));
    picture->SetHandleMask(tracker, 0x33);
    EXPECT_EQ(0x33, tracker->m_nHandleMask);
    EXPECT_EQ(3, picture->m_selection.m_nHandle);
}
}  // namespace
