// The fixture of the control panel's end-to-end tests: the headless Xorg with the driver on the
// emulated pad, the private bus, the real daemon, and RavlinCpl started as a program on that display
// (its bus names follow the display's number), driven with xdotool like a user at the keyboard and
// the mouse; the driver's items read back over the kernel interface, the user's hives as files, and
// screenshots of what the windows show.
#pragma once

#include "EnhDaemonFixture.h"

#include "ControlPanelWindows.h"
#include "Paths.h"
#include "Screenshot.h"

#include <glob.h>

namespace cpl_e2e
{
// The touchpad's gesture word as the driver keeps it in the user's kernel hive.
const char* const kGesturesValue = "\\TOUCHPADPS2,GESTURES,0x00010001,";
// In the dialog: a point of the tree below its items, the top of its first item and the items'
// height.
const int kTreeBlankX = 110;
const int kTreeBlankY = 360;
const int kTreeFirstRowY = 37;
const int kTreeRowHeight = 21;
// In the sheet: the tabs' height and the width of the list's first column, the state, at its least.
const int kTabsHeight = 60;
const int kStateColumnWidth = 50;
}  // namespace cpl_e2e

class ControlPanelEndToEndTest : public EnhDaemonTest
{
protected:
    void SetUp() override
    {
        EnhDaemonTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::string why;
        if (FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
            GTEST_SKIP() << "xdotool or ImageMagick missing " << why;
        ASSERT_TRUE(StageControlPanelFiles(&why)) << why;
        Launch(m_Daemon, "daemon");
        ASSERT_TRUE(WaitUntilStarted(m_Daemon)) << ReadFile(Output("daemon"));
    }

    void TearDown() override
    {
        for (CChildProcess* panel : {&m_Second, &m_Panel})
            CloseControlPanel(*panel, XDisplay(), kDaemonWaitMs);
        m_Daemon.Stop();
        EnhDaemonTest::TearDown();
    }

    std::string CplBusName() const { return "com.qelvaro.Cpl.Display" + std::to_string(m_Xorg.DisplayNumber()); }
    std::string PanelOutput(const std::string& tag) const { return Root() + "/cpl-" + tag + ".txt"; }

    void StartPanel(CChildProcess& panel, const std::string& tag)
    {
        std::string error;
        ASSERT_TRUE(StartControlPanel(panel, XDisplay(), Home(), PanelOutput(tag), &error)) << error;
    }

    // qelcontrol as a program on the test's display: what it printed.
    std::string QelControl(const std::vector<std::string>& words)
    {
        std::vector<std::string> arguments = {"/usr/bin/env", "DISPLAY=" + XDisplay(), "HOME=" + Home(),
                                              QELVARO_QELCONTROL_PROGRAM};
        arguments.insert(arguments.end(), words.begin(), words.end());
        std::string output;
        EXPECT_EQ(0, RunProgram(arguments, &output)) << output;
        return output;
    }


    // Driver items of the touchpad as the driver holds them now, read over the kernel interface
    // without saving anything (qelcontrol would save the driver's state as it ends).
    std::vector<uint32_t> DriverItems(const std::vector<uint32_t>& items)
    {
        std::vector<uint32_t> values;
        CKernelClient kernel(*m_pConnection, KernelBusName());
        uint32_t handle = 0;
        bool opened = false;
        kernel.CreateConnection(static_cast<uint32_t>(getpid()), handle, opened);
        if (!opened)
            return values;
        std::vector<uint32_t> words = {ITEM_SELECT_DEVICE};
        words.insert(words.end(), items.begin(), items.end());
        words.push_back(0);
        words.push_back(uint32_t{CTPDriver::kDefaultDeviceHandle});
        std::vector<uint8_t> input(words.size() * 4);
        std::memcpy(input.data(), words.data(), input.size());
        std::vector<uint8_t> output;
        uint32_t status = 0;
        kernel.DeviceIoControl(handle, API_REQUEST_GET, input, static_cast<uint32_t>(4 * (items.size() + 1)), output, status);
        kernel.CloseConnection(handle);
        if (status != API_SUCCESS || output.size() < 4 * (items.size() + 1))
            return values;
        for (size_t i = 0; i < items.size(); ++i)
        {
            uint32_t value = 0;
            std::memcpy(&value, output.data() + 4 * (i + 1), 4);
            values.push_back(value);
        }
        return values;
    }

    // The gesture word as the user's kernel hive holds it, -1 when the hive has none.
    long HiveGestures(const std::string& hive)
    {
        const std::string text = ReadFile(hive);
        const size_t at = text.find(kGesturesValue);
        return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + std::strlen(kGesturesValue), nullptr, 16);
    }

    // The user's kernel hive, which the driver writes for the user logged in (the daemon's).
    std::string UserKernelHive()
    {
        glob_t found{};
        std::string path;
        if (glob((QelvaroPath(pszLINUX_FILE_USER_DIR) + "/*/HKCU-Kernel-*").c_str(), 0, nullptr, &found) == 0 &&
            found.gl_pathc > 0)
            path = found.gl_pathv[0];
        globfree(&found);
        return path;
    }

    // The selected row of the sheet's device list, inside its focus frame; empty when none shows.
    static SScreenBox SelectedRow(const CScreenshot& shot, const SWindowPlace& sheet)
    {
        // Below the tabs, whose selected one is underlined in the same colour.
        SScreenBox row = shot.BoxOf(kSelectedRow, Inside(sheet, {0, kTabsHeight, sheet.width, sheet.height}));
        if (row.Height() > 8)
            row = SScreenBox{row.left + 4, row.top + 4, row.right - 4, row.bottom - 4};
        return row;
    }
    // The ink of the state text in the row.
    static int StateInk(const CScreenshot& shot, const SScreenBox& row)
    {
        return shot.CountOtherThan(kSelectedRow, SScreenBox{row.left, row.top, row.left + kStateColumnWidth, row.bottom});
    }

    bool Shot(const std::string& name, CScreenshot* shot)
    {
        std::string error;
        if (!shot->Take(XDisplay(), Root() + "/" + name, &error))
            return ADD_FAILURE() << error, false;
        return true;
    }

    // The user's hive of the daemon.
    std::string UserDaemonHive()
    {
        const std::string kernel = UserKernelHive();
        const size_t at = kernel.rfind("HKCU-Kernel-");
        return at == std::string::npos ? std::string() : kernel.substr(0, at) + "HKCU-Enhance-" + kernel.substr(at + 12);
    }

    // The pointer's actions in a window, at points of its client area.
    void Click(const SWindowPlace& window, int x, int y)
    {
        // Without --sync, which waits for a motion that never comes when the pointer is there.
        std::string output;
        ASSERT_EQ(0, RunXdotool(XDisplay(), {"mousemove", std::to_string(window.x + x), std::to_string(window.y + y),
                                             "click", "1"},
                                &output))
            << output;
    }
    // Presses at (x, y), moves by (dx, dy) in steps as a hand does, and lets go.
    void Drag(const SWindowPlace& window, int x, int y, int dx, int dy = 0)
    {
        std::vector<std::string> words = {"mousemove", std::to_string(window.x + x), std::to_string(window.y + y),
                                          "mousedown", "1"};
        for (int step = 1; step <= 10; ++step)
            for (const std::string& word : {std::string("mousemove"), std::to_string(window.x + x + dx * step / 10),
                                            std::to_string(window.y + y + dy * step / 10)})
                words.push_back(word);
        words.push_back("mouseup");
        words.push_back("1");
        std::string output;
        ASSERT_EQ(0, RunXdotool(XDisplay(), words, &output)) << output;
    }
    // The settings dialog's page of that row in its tree, chosen with the keyboard in the tree.
    void ShowPage(const std::string& dialog, const SWindowPlace& place, int row)
    {
        const int rowTop = kTreeFirstRowY + kTreeRowHeight * row;
        const auto selected = [&] {
            CScreenshot shot;
            if (!Shot("page.png", &shot))
                return false;
            const SScreenBox highlight = shot.BoxOf(kSelectedRow, Inside(place, kTreeItems));
            return !highlight.IsEmpty() && std::abs(highlight.top - place.y - rowTop) < kTreeRowHeight / 2;
        };
        // The page shows with the selection: the tree's highlight on the row. A click that the
        // tree took before it could take the focus is made again.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            Click(place, kTreeBlankX, kTreeBlankY);
            std::vector<std::string> keys = {"Home"};
            keys.insert(keys.end(), row, "Down");
            Keys(dialog, keys);
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (Clock::now() < deadline)
                if (selected())
                    return;
        }
        ADD_FAILURE() << "page " << row << " not shown (page.png)";
    }
    // The settings dialog opened with Settings (Alt+S) on the sheet, and where it lies.
    std::string OpenSettings(const std::string& sheet, SWindowPlace* place)
    {
        Keys(sheet, {"alt+s"});
        const std::string dialog = WaitForWindow(m_Panel, kSettingsTitle);
        EXPECT_FALSE(dialog.empty()) << ReadFile(PanelOutput("first"));
        if (!dialog.empty())
        {
            EXPECT_TRUE(WindowPlace(XDisplay(), dialog, place));
        }
        return dialog;
    }
    // A dialog button by its mnemonic; the dialog is gone once it ends.
    void EndSettings(const std::string& dialog, const std::string& key)
    {
        Keys(dialog, {key});
        EXPECT_TRUE(WaitUntilGone(m_Panel, kSettingsTitle)) << key;
    }

    // A window the toolkit opened by itself (its assertion box, titled with the program's name or
    // its message), empty when none shows.
    std::string AssertionWindow()
    {
        for (const char* title : {"^An assertion failed!$", "^RavlinCpl$"})
        {
            const std::string window = FindShownWindow(XDisplay(), title);
            if (!window.empty())
                return WindowTitle(XDisplay(), window) + " " + window;
        }
        return std::string();
    }

    // What a control shows, as a screenshot of the dialog has it: where the highlight colour of a
    // ticked box or of a slider's filled trough ends (-1 without it), and the ink of a combo box.
    // A page's controls show their values as their reads from the driver and the daemon come back:
    // both are measured once two screenshots a while apart agree.
    int HighlightEnd(const SWindowPlace& dialog, const SScreenBox& control, const std::string& name)
    {
        return Settled(name, [&](const CScreenshot& shot) {
            const SScreenBox box = shot.BoxOf(kSelectedRow, Inside(dialog, control));
            return box.IsEmpty() ? -1 : box.right - dialog.x;
        });
    }
    int Ink(const SWindowPlace& dialog, const SScreenBox& control, const std::string& name)
    {
        return Settled(name, [&](const CScreenshot& shot) {
            const SScreenBox box = Inside(dialog, control);
            return shot.CountOtherThan(shot.MostCommonColour(box), box);
        });
    }
    template <class Measure>
    int Settled(const std::string& name, Measure measure)
    {
        int last = -3;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonWaitMs);
        while (Clock::now() < deadline && m_Panel.IsRunning())
        {
            CScreenshot shot;
            if (!Shot(name, &shot))
                return -2;
            const int now = measure(shot);
            if (now == last)
                return now;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        return last;
    }
    template <class Done>
    bool WaitFor(Done done)
    {
        return WaitWhileRunning(m_Panel, done);
    }

    CChildProcess m_Daemon;
    CChildProcess m_Panel;
    CChildProcess m_Second;
};

