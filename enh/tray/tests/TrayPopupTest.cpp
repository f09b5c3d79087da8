// The popup for real: trayer on the test's Xvfb holds the icon, xdotool clicks it, the popup's
// window and its lines of text are found in a screenshot (by content, never pixel by pixel), keys
// highlight and choose items through the toolkit's own menu events, and Escape closes it.
#include "ChildProcess.h"
#include "Screenshot.h"
#include "TrayMenuTestSupport.h"

#include <wx/taskbar.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
const SScreenColour kOrange = {240, 128, 16};
const wchar_t kPopupKey[] = L"Software\\Qelvaro\\RavlinEnh\\PopupConfig";
constexpr int kOptionBits = 0x1000010E;

class TrayPopupTest : public TrayMenuTest
{
protected:
    void SetUp() override
    {
        TrayMenuTest::SetUp();
        if (IsSkipped())
            return;
        std::string why;
        if (FindProgram("trayer").empty() || FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
            GTEST_SKIP() << "trayer, xdotool or ImageMagick missing " << why;
        SChildOptions options;
        options.arguments = {"trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                             "--heighttype", "pixel", "--height", "40", "--SetDockType", "false"};
        options.environment = {"DISPLAY=" + CWxXvfbEnvironment::DisplayName()};
        options.outputFile = Root() + "/trayer.log";
        std::string error;
        ASSERT_TRUE(m_Trayer.Start(options, &error)) << error;
        ASSERT_TRUE(PumpGuiUntil([] { return wxTaskBarIcon::IsAvailable(); }, 30000)) << "no notification area";
    }
    void TearDown() override
    {
        m_Trayer.Stop();
        TrayMenuTest::TearDown();
    }

    bool Shot(CScreenshot& shot, const std::string& name)
    {
        std::string error;
        if (!shot.Take(CWxXvfbEnvironment::DisplayName(), Root() + "/" + name, &error))
            return ADD_FAILURE() << error, false;
        return true;
    }
    static void Xdotool(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {FindProgram("xdotool")};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::string output;
        RunProgram(command, &output);
    }

    // Shows the icon, clicks it, waits for the popup, runs keys while it shows, and waits for it to
    // close. The popup's box on the screen and the lines of text it showed come back.
    void ClickAndType(CTrayAction& tray, const std::vector<std::string>& keys, SScreenBox* popup, int* lines)
    {
        ASSERT_EQ(1, tray.SetTrayIcon(0x01));
        CScreenshot before;
        ASSERT_TRUE(PumpGuiBetweenChecks(
            [&] { return Shot(before, "before.png") && !before.BoxOf(kOrange, {0, 0, before.Width(), before.Height()}).IsEmpty(); },
            30000));
        const SScreenBox icon = before.BoxOf(kOrange, {0, 0, before.Width(), before.Height()});
        std::atomic<bool> done{false};
        std::thread user([&] {
            Xdotool({"mousemove", std::to_string((icon.left + icon.right) / 2), std::to_string((icon.top + icon.bottom) / 2),
                     "click", "1"});
            CScreenshot open;
            SScreenBox last;
            for (int tries = 0; tries < 300; ++tries)
            {
                if (Shot(open, "popup.png"))
                {
                    const SScreenBox changed = open.ChangedSince(before);
                    // The popup lies below the notification area; it is drawn once two shots agree.
                    const bool same = changed.left == last.left && changed.top == last.top &&
                                      changed.right == last.right && changed.bottom == last.bottom;
                    last = changed;
                    if (!changed.IsEmpty() && changed.bottom > 60 && same)
                    {
                        // The popup's body: what its background colour covers of the change.
                        const SScreenBox body = open.BoxOf(open.MostCommonColour(changed), changed);
                        *popup = {body.left + 2, body.top + 2, body.right - 2, body.bottom - 2};
                        break;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (!popup->IsEmpty())
                *lines = open.CountRowBands(open.MostCommonColour(*popup), *popup);
            for (const std::string& key : keys)
            {
                Xdotool({"key", key});
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            done = true;
        });
        const bool finished = PumpGuiUntil([&] { return done.load(); }, 60000);
        user.join();
        ASSERT_TRUE(finished);
        // Closed: the screen shows no popup any more.
        EXPECT_TRUE(PumpGuiBetweenChecks(
            [&] {
                CScreenshot after;
                return Shot(after, "after.png") && after.ChangedSince(before).bottom <= 60;
            },
            30000));
    }

    CChildProcess m_Trayer;
};
}  // namespace

TEST_F(TrayPopupTest, AClickOnTheIconOpensThePopupAndEscapeClosesIt)
{
    CManagedPointingDevice* pad = Add(1, 2, 1, {{kOptionBits, 0}});
    SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowOrbiskSmartDetectorDialog", 1);
    CTrayAction tray;
    ASSERT_EQ(1, tray.Initialize());
    ASSERT_EQ(1, tray.BuildPopupMenu());
    SScreenBox popup;
    int lines = 0;
    ClickAndType(tray, {"Escape"}, &popup, &lines);
    ASSERT_FALSE(popup.IsEmpty()) << "no popup seen";
    // Three items, one line each, in a window wider than tall.
    EXPECT_EQ(3, lines);
    EXPECT_GT(popup.Width(), 60);
    EXPECT_TRUE(Object(pad)->m_Writes.empty());

    // Down three times reaches tap to click; Return chooses it through the toolkit's menu event.
    ClickAndType(tray, {"Down", "Down", "Down", "Return"}, &popup, &lines);
    EXPECT_EQ(1, Values(pad)[kOptionBits]);
}

TEST_F(TrayPopupTest, AHighlightInTheUsbMenuChoosesTheUsbDevices)
{
    m_Engine.m_ulUIStyle = CRavlinEnh::kOemUIStyle;
    CManagedPointingDevice* pad = Add(1, 2, 3, {{0x3000133, 0}});
    CTrayAction tray;
    ASSERT_EQ(1, tray.Initialize());
    ASSERT_EQ(1, tray.BuildPopupMenu());
    SScreenBox popup;
    int lines = 0;
    ClickAndType(tray, {"Down", "Escape", "Escape"}, &popup, &lines);
    ASSERT_FALSE(popup.IsEmpty()) << "no popup seen";
    EXPECT_EQ(1, tray.GetOemDeviceSelector());
    EXPECT_EQ(1u, tray.OnTrayMessage(nullptr, CTrayAction::kCommandMessage, 0xDF09, 0));
    EXPECT_EQ(1, Values(pad)[0x3000133]);
}
