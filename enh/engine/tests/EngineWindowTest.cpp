// The engine's services that need the toolkit or the X server: message boxes (seen through the box
// hook) and their hand-over to the GUI thread, the profiles dialog and the tray's overflow window,
// and the zoom key and injected keys with input suppressed (key strokes to the in-process stand-in
// of the driver), on the application's wx loop under Xvfb.
#include "EngineServices.h"
#include "RavlinEnh.h"

#include "EnhAppHarness.h"
#include "FakeDriver.h"
#include "Macro.h"
#include "PinchZone.h"
#include "QelPacket.h"
#include "RavlinEnhXlib.h"
#include "RecordingDevice.h"
#include "StringMgr.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <gtest/gtest.h>
// After the test framework, which has a type named None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>
#include <thread>

static ::testing::Environment* const g_pApp = ::testing::AddGlobalTestEnvironment(new CEnhAppEnvironment);

namespace
{
struct SShownBox
{
    std::thread::id thread;
    std::wstring text;
    long style;
};
std::mutex g_BoxLock;
std::vector<SShownBox> g_Boxes;

int RecordBox(HWND, const wchar_t* text, const wchar_t*, long style)
{
    std::lock_guard<std::mutex> lock(g_BoxLock);
    g_Boxes.push_back({std::this_thread::get_id(), text ? text : L"", style});
    return 0;
}

std::vector<SShownBox> Boxes()
{
    std::lock_guard<std::mutex> lock(g_BoxLock);
    return g_Boxes;
}

const char kProfilesDialogName[] = "ConfigDialog1242";

class EngineWindowTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        if (IsSkipped())
            return;
        LoadBuiltUsTexts(QEL_UITEXT_STAGING_ENH_DIR);
        m_pfnPreviousBox = g_pfnServiceMessageBox;
        g_pfnServiceMessageBox = &RecordBox;
        std::lock_guard<std::mutex> lock(g_BoxLock);
        g_Boxes.clear();
    }
    void TearDown() override
    {
        if (m_pfnPreviousBox)
            g_pfnServiceMessageBox = m_pfnPreviousBox;
        EnhAppTest::TearDown();
    }

    // Ends the profiles dialog once it shows, after running whileOpen inside it on the GUI thread.
    void CloseProfilesDialogWhenShown(std::function<void()> whileOpen)
    {
        m_Closer.Bind(wxEVT_TIMER, [this, whileOpen](wxTimerEvent&) {
            wxDialog* dialog = dynamic_cast<wxDialog*>(wxWindow::FindWindowByName(kProfilesDialogName));
            if (!dialog || !dialog->IsModal())
                return;
            m_Closer.Stop();
            whileOpen();
            dialog->EndModal(wxID_CANCEL);
            m_bClosed = true;
        });
        m_Closer.Start(10);
    }

    MessageBoxProc m_pfnPreviousBox = nullptr;
    CRavlinEnh m_Engine;
    wxTimer m_Closer;
    bool m_bClosed = false;
};
}  // namespace

// ---- Boxes ----

TEST_F(EngineWindowTest, BoxesShowTheirTextsOnTopOrFormattedAndCutAndNothingForAnEmptyText)
{
    EXPECT_EQ(0, ResourceMessageBox(3000, nullptr, 0x204));
    EXPECT_EQ(0, ResourceMessageBoxFormat(3000, nullptr, 0x204, L"x"));
    EXPECT_TRUE(Boxes().empty());

    EXPECT_EQ(1, ResourceMessageBox(1, L"Caption", 0x204));
    // Text 5 is the format of a command that could not run.
    EXPECT_EQ(1, ResourceMessageBoxFormat(5, nullptr, 0x204, L"gedit", L"ignored"));
    const std::wstring longName(3000, L'x');
    EXPECT_EQ(1, ResourceMessageBoxFormat(5, nullptr, 0x204, longName.c_str()));
    const std::vector<SShownBox> boxes = Boxes();
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(L"Qelvaro Pointing Device", boxes[0].text);
    EXPECT_EQ(0x8204, boxes[0].style);
    EXPECT_EQ(L"Unable to run the command:\n\ngedit", boxes[1].text);
    EXPECT_EQ(0x204, boxes[1].style);
    EXPECT_EQ(2047u, boxes[2].text.size());
    EXPECT_EQ(L"Unable to run the command:\n\nxxx", boxes[2].text.substr(0, 31));
    for (const SShownBox& box : boxes)
        EXPECT_EQ(std::this_thread::get_id(), box.thread);
}

TEST_F(EngineWindowTest, BoxesAskedForOnAnotherThreadShowOnTheGuiThreadInOrder)
{
    ASSERT_TRUE(RunGuiLoopWhile([] {
        EXPECT_EQ(1, ResourceMessageBox(1, nullptr, 0));
        EXPECT_EQ(1, ResourceMessageBoxFormat(5, nullptr, 0, L"gedit"));
        EXPECT_EQ(1, ResourceMessageBox(6, nullptr, 0));
        EXPECT_EQ(0, ResourceMessageBox(3000, nullptr, 0));
    }));
    ASSERT_TRUE(RunGuiLoopUntil([] { return Boxes().size() >= 3; }));
    const std::vector<SShownBox> boxes = Boxes();
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(L"Qelvaro Pointing Device", boxes[0].text);
    EXPECT_EQ(L"Unable to run the command:\n\ngedit", boxes[1].text);
    EXPECT_EQ(L"Unable to start the mouse control panel.", boxes[2].text);
    for (const SShownBox& box : boxes)
        EXPECT_EQ(std::this_thread::get_id(), box.thread);
}

// ---- The profiles dialog ----

TEST_F(EngineWindowTest, TheProfilesDialogHidesTheOverflowWindowAndOpensOnlyOnce)
{
    // The tray's overflow window of another client.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, display);
    const Window overflow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    char instance[] = "overflow";
    char className[] = "notifyiconoverflowwindow";
    XClassHint hint = {instance, className};
    XSetClassHint(display, overflow, &hint);
    XMapWindow(display, overflow);
    XSync(display, False);
    EXPECT_EQ(overflow, FindNotifyIconOverflowWindow());
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(display, overflow, &attributes));
    EXPECT_EQ(IsViewable, attributes.map_state);

    int dialogs = 0;
    bool openWhileShown = false;
    CloseProfilesDialogWhenShown([&] {
        openWhileShown = CRavlinEnh::s_lProfilesDialogOpen != 0;
        // Asked again while it is open: no second dialog.
        EXPECT_EQ(1, m_Engine.ShowProfilesDialog());
        for (wxWindow* window : wxTopLevelWindows)
            dialogs += window->GetName() == kProfilesDialogName && window->IsShown();
        XGetWindowAttributes(display, overflow, &attributes);
    });
    EXPECT_EQ(1, m_Engine.ShowProfilesDialog());
    EXPECT_TRUE(m_bClosed);
    EXPECT_TRUE(openWhileShown);
    EXPECT_EQ(1, dialogs);
    EXPECT_EQ(IsUnmapped, attributes.map_state);
    EXPECT_EQ(0, CRavlinEnh::s_lProfilesDialogOpen);
    XCloseDisplay(display);
}

TEST_F(EngineWindowTest, TheProfilesDialogAskedForOnAnotherThreadOpensOnTheGuiThread)
{
    std::thread::id shownOn;
    CloseProfilesDialogWhenShown([&] { shownOn = std::this_thread::get_id(); });
    ASSERT_TRUE(RunGuiLoopWhile([this] { EXPECT_EQ(1, m_Engine.ShowProfilesDialog()); }));
    ASSERT_TRUE(RunGuiLoopUntil([this] { return m_bClosed; }));
    EXPECT_EQ(std::this_thread::get_id(), shownOn);
    EXPECT_EQ(0, CRavlinEnh::s_lProfilesDialogOpen);
}

// ---- Injected keys and the zoom key ----

TEST_F(EngineWindowTest, SuppressedInputInjectsNothingYetTheZoomStateAndThePinchPropertyChange)
{
    CFakeDriver driver;
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    const uint32_t controlR = xlib->KeysymToKeycode(0xFFE4);
    const uint32_t returnKey = xlib->KeysymToKeycode(0xFF0D);
    ASSERT_NE(0u, controlR);
    CRecordingDevice* device = CRecordingDevice::Create();
    CManagedPointingDevice managed(device);
    device->AddRef();  // the managed device releases its reference; the test keeps one
    CPinchZone pinch(&managed);
    CQelPacket packet;
    CQelPacket controlHeld;
    controlHeld.SetProperty(QEL_PACKET_EXTENDED_STATE, 0x400000);
    using Strokes = std::vector<std::pair<uint32_t, bool>>;
    using Writes = std::vector<std::pair<int, int>>;

    EXPECT_EQ(1u, m_Engine.SendKey(0xFF0D, 1));
    EXPECT_EQ(1u, m_Engine.SendKey(0xFF0D, 0));
    EXPECT_EQ(1u, m_Engine.SendZoomKey(&pinch, 1, &packet));
    EXPECT_EQ(1, CRavlinEnh::IsZoomKeyDown());
    EXPECT_EQ(1u, m_Engine.SendZoomKey(&pinch, 0, &packet));
    EXPECT_EQ(0, CRavlinEnh::IsZoomKeyDown());
    EXPECT_EQ((Strokes{{returnKey, true}, {returnKey, false}, {controlR, true}, {controlR, false}}), driver.KeyStrokes());
    EXPECT_EQ((Writes{{0x1000376, 1}, {0x1000376, 0}}), device->m_Writes);

    // A Control key held already: no zoom key, the state and the property all the same.
    EXPECT_EQ(0u, m_Engine.SendZoomKey(&pinch, 1, &controlHeld));
    EXPECT_EQ(1, CRavlinEnh::IsZoomKeyDown());
    EXPECT_EQ(0u, m_Engine.SendZoomKey(&pinch, 0, &controlHeld));
    // Other zones, or none, only send the key.
    CZone other(&managed);
    EXPECT_EQ(1u, m_Engine.SendZoomKey(&other, 1, &controlHeld));
    EXPECT_EQ(1u, m_Engine.SendZoomKey(nullptr, 0, nullptr));
    EXPECT_EQ(6u, driver.KeyStrokes().size());
    EXPECT_EQ(4u, device->m_Writes.size());

    m_Engine.SetInputSuppressed(true);
    const SInputRecord* none = nullptr;
    SInputRecord record = {};
    record.type = INPUT_KEYBOARD;
    record.ki.wVk = 0xFF0D;
    EXPECT_EQ(0u, m_Engine.SendInput(1, &record, sizeof record));
    EXPECT_EQ(0u, m_Engine.SendInput(0, none, sizeof record));
    EXPECT_EQ(0u, m_Engine.SendKey(0xFF0D, 1));
    EXPECT_EQ(0u, m_Engine.SendZoomKey(&pinch, 1, &packet));
    EXPECT_EQ(1, CRavlinEnh::IsZoomKeyDown());
    EXPECT_EQ(0u, m_Engine.SendZoomKey(&pinch, 0, &packet));
    EXPECT_EQ(0, CRavlinEnh::IsZoomKeyDown());
    // A macro counts its events, though none is injected.
    CMacro macro;
    macro.Clear();
    macro.AddEvent(0xFF0D, 0, 1, 0, 0, CMacro::kKeyEvent);
    macro.AddEvent(0xFF0D, 0, 0, 0, 0, CMacro::kKeyEvent);
    EXPECT_EQ(2u, macro.Play());
    EXPECT_EQ(6u, driver.KeyStrokes().size());
    EXPECT_EQ((Writes{{0x1000376, 1}, {0x1000376, 0}, {0x1000376, 1}, {0x1000376, 0}, {0x1000376, 1}, {0x1000376, 0}}),
              device->m_Writes);
    device->Release();
}
