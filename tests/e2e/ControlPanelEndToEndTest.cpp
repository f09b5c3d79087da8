// The control panel end to end: the headless Xorg with the driver on the emulated touchpad, the
// private bus, the real daemon, and RavlinCpl started as a program on that display (its bus names
// follow the display's number), driven with xdotool like a user at the keyboard; qelcontrol, run as a
// program, reads the driver's items back. Texts drawn by the toolkit cannot be read from outside:
// window titles come from the X server (the settings dialog's holds the touchpad's name), the
// screenshots show the sheet, the one selected row of its list and the ink of its state column
// changing when the device goes off, and the driver shows the state that the row's text stands for.
#include "EnhDaemonFixture.h"

#include "ControlPanelWindows.h"
#include "Paths.h"
#include "Screenshot.h"

#include <glob.h>

namespace
{
// The question before the only active device goes off, captioned with text 1202.
const char* const kWarningTitle = "^Warning$";
const char* const kDisabledItem = "0x10000171";
// The touchpad's gesture word, bit 0 tap to click, which the Tapping page's "&Tap to click" sets; the
// driver keeps it in the user's kernel hive as "GESTURES".
const char* const kGesturesItem = "0x1000014D";
const char* const kGesturesValue = "\\TOUCHPADPS2,GESTURES,0x00010001,";
// Where the shipped descriptions place the pages' touchpad pictures, in the dialog.
const SScreenBox kPicture = {209, 24, 209 + 190, 24 + 150};
// In the dialog as well: a point of the tree below its items, and the shipped controls changed by
// the tests (the check boxes' boxes, the pointer speed's slider, the corner tap's combo box).
const int kTreeBlankX = 110;
const int kTreeBlankY = 340;
// The top of the tree's first item and the items' height.
const int kTreeFirstRowY = 37;
const int kTreeRowHeight = 21;
const SScreenBox kTapAndDragBox = {209, 50, 209 + 24, 50 + 22};
const SScreenBox kSpeedSlider = {209, 46, 209 + 290, 46 + 30};
const SScreenBox kCornerCombo = {369, 60, 369 + 200, 60 + 28};
const SScreenBox kVerticalBox = {209, 22, 209 + 24, 22 + 22};
// In the sheet: a point on the device list's first row, the help button (bottom left) and the
// diagnostics window's title.
const int kListRowX = 300;
const int kListRowY = 125;
const int kHelpButtonX = 24;
const int kHelpButtonFromBottom = 22;
const char* const kDiagnosticsTitle = "^TouchPad Driver Diagnostics V";
// The first pages of the touchpad's tree, in order.
enum EPage
{
    eSpeedPage = 0,
    eTappingPage = 1,
    eCornerPage = 3,
    eScrollingPage = 5,
};
// The sliders of those pages that the emulated touchpad has, where the shipped descriptions place
// them (the scrolling page's coasting friction is not among them: the pad has no coasting).
struct SShippedSlider
{
    const char* name;
    EPage page;
    SScreenBox box;
};
const SShippedSlider kShippedSliders[] = {
    {"pointer speed", eSpeedPage, {209, 46, 209 + 290, 46 + 30}},
    {"tapping speed", eTappingPage, {209, 128, 209 + 290, 128 + 30}},
    {"scrolling speed", eScrollingPage, {329, 94, 329 + 180, 94 + 30}},
};
// The touchpad's items the tests change: the gesture word (bit 1: tap and hold to drag), the
// pointer speed and the top-right corner's tap action; the daemon's flags of the vertical
// scrolling zone (bit 0: on).
const uint32_t kSpeedItem = 0x0100029C;
const uint32_t kCornerItem = 0x01000215;
const uint32_t kDragBit = 0x2;
const uint32_t kVerticalZoneItem = 0x00000000;
const int kTabsHeight = 60;
// The width of the list's first column, the state, at its least.
const int kStateColumnWidth = 50;

bool SameColour(const SScreenColour& a, const SScreenColour& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
}  // namespace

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

    // The window with the title once it shows, while the panel runs; empty when it did not come.
    std::string WaitForWindow(CChildProcess& panel, const std::string& title)
    {
        std::string window;
        WaitWhileRunning(panel, [&] { return !(window = FindShownWindow(XDisplay(), title)).empty(); });
        return window;
    }
    bool WaitUntilGone(CChildProcess& panel, const std::string& title)
    {
        return WaitWhileRunning(panel, [&] { return FindShownWindow(XDisplay(), title).empty(); });
    }

    // Keys to a window, as the user types them with that window in front.
    void Keys(const std::string& window, const std::vector<std::string>& keys)
    {
        std::string output;
        ASSERT_EQ(0, RunXdotool(XDisplay(), {"windowfocus", "--sync", window}, &output)) << output;
        for (const std::string& key : keys)
            ASSERT_EQ(0, RunXdotool(XDisplay(), {"key", "--clearmodifiers", key}, &output)) << key << ": " << output;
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
    // Presses at (x, y), moves by dx in steps as a hand does, and lets go.
    void Drag(const SWindowPlace& window, int x, int y, int dx)
    {
        std::vector<std::string> words = {"mousemove", std::to_string(window.x + x), std::to_string(window.y + y),
                                          "mousedown", "1"};
        for (int step = 1; step <= 10; ++step)
            for (const std::string& word :
                 {std::string("mousemove"), std::to_string(window.x + x + dx * step / 10), std::to_string(window.y + y)})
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

TEST_F(ControlPanelEndToEndTest, TheSheetShowsTheTouchpadItsSettingsReachTheDriverDisableSwitchesItOffAndASecondStartRaisesIt)
{
    CScreenshot before;
    ASSERT_TRUE(Shot("before.png", &before));
    StartPanel(m_Panel, "first");
    const std::string sheet = WaitForWindow(m_Panel, kSheetTitle);
    ASSERT_FALSE(sheet.empty()) << ReadFile(PanelOutput("first"));
    EXPECT_TRUE(m_Bus.HasOwner(CplBusName()));
    EXPECT_EQ("Mouse Properties", WindowTitle(XDisplay(), sheet));

    // The sheet on the screen: a box of its own size.
    SWindowPlace place;
    ASSERT_TRUE(WindowPlace(XDisplay(), sheet, &place));
    // One device in the list, selected, its row one line of text: the touchpad, enabled, the state
    // its row shows as "Yes".
    CScreenshot shown;
    SScreenBox changed;
    SScreenBox row;
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        if (!Shot("sheet.png", &shown))
            return false;
        changed = shown.ChangedSince(before);
        row = SelectedRow(shown, place);
        return std::abs(place.width - changed.Width()) <= 4 && std::abs(place.height - changed.Height()) <= 4 &&
               !row.IsEmpty();
    })) << place.width << "x" << place.height << " drawn as " << changed.Width() << "x" << changed.Height();
    ASSERT_FALSE(row.IsEmpty());
    EXPECT_LT(row.Height(), 30);
    EXPECT_EQ(1, shown.CountRowBands(kSelectedRow, row));
    const int enabledInk = StateInk(shown, row);
    EXPECT_GT(enabledInk, 0);
    EXPECT_EQ("0\n", QelControl({"get", kDisabledItem}));
    // Neither program has loaded a GL driver: the daemon, first on the display, probed none (its
    // toolkit would have left its GL choice on the display for the panel's to take), and the panel,
    // its sheet drawn, none either.
    EXPECT_EQ("", MappedGlDrivers(m_Daemon.Pid()));
    EXPECT_EQ("", MappedGlDrivers(m_Panel.Pid()));

    // Settings (Alt+S) opens the touchpad's dialog, titled with its name, on the shipped descriptions:
    // a line per page in the tree, and the touchpad's picture on the tap corners' page.
    Keys(sheet, {"alt+s"});
    const std::string dialog = WaitForWindow(m_Panel, kSettingsTitle);
    ASSERT_FALSE(dialog.empty()) << ReadFile(PanelOutput("first"));
    EXPECT_NE(std::string::npos, WindowTitle(XDisplay(), dialog).find("TouchPad")) << WindowTitle(XDisplay(), dialog);
    SWindowPlace inDialog;
    ASSERT_TRUE(WindowPlace(XDisplay(), dialog, &inDialog));
    CScreenshot pages;
    const SScreenBox tree = Inside(inDialog, kTreeItems);
    // Pointer speed, Tapping, Buttons, Corner taps, Tap corners, Scrolling and more.
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        return Shot("settings.png", &pages) && pages.CountRowBands(pages.MostCommonColour(tree), tree) >= 6;
    })) << pages.CountRowBands(pages.MostCommonColour(tree), tree) << " pages";
    Keys(dialog, {"Home", "Down", "Down", "Down", "Down"});
    const SScreenBox picture = Inside(inDialog, kPicture);
    CScreenshot last;
    const SScreenColour background = pages.MostCommonColour(Inside(inDialog, {0, 0, inDialog.width, inDialog.height}));
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        return Shot("settings-picture.png", &last) && last.CountOtherThan(background, picture) > 190 * 150 / 2;
    })) << "the picture of the fifth page";

    // On the Tapping page, the second, Alt+T flips tap to click: the driver has it at once.
    const std::string tapBefore = QelControl({"get", kGesturesItem});
    ASSERT_TRUE(tapBefore == "0\n" || tapBefore == "1\n") << tapBefore;
    const std::string tapAfter = tapBefore == "0\n" ? "1\n" : "0\n";
    Keys(dialog, {"Home", "Down", "alt+t"});
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] { return QelControl({"get", kGesturesItem}) == tapAfter; }));
    // qelcontrol saved the driver's state as it ended: OK saves it again, into a hive made anew.
    const std::string hive = UserKernelHive();
    ASSERT_FALSE(hive.empty()) << "the daemon's user has a kernel hive";
    ASSERT_EQ(0, unlink(hive.c_str()));
    Keys(dialog, {"alt+o"});
    EXPECT_TRUE(WaitUntilGone(m_Panel, kSettingsTitle));
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] { return HiveGestures(hive) >= 0; })) << hive;
    EXPECT_EQ(tapAfter == "1\n", (HiveGestures(hive) & 1) == 1) << ReadFile(hive);

    // Disable (Alt+D) on the only device asks first; OK switches the touchpad off.
    Keys(sheet, {"alt+d"});
    const std::string question = WaitForWindow(m_Panel, kWarningTitle);
    ASSERT_FALSE(question.empty()) << ReadFile(PanelOutput("first"));
    EXPECT_EQ("0\n", QelControl({"get", kDisabledItem})) << "not before the answer";
    Keys(question, {"Return"});
    EXPECT_TRUE(WaitUntilGone(m_Panel, kWarningTitle));
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] { return QelControl({"get", kDisabledItem}) == "1\n"; }));
    // The row's state text changed ("No").
    CScreenshot disabled;
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        if (!Shot("disabled.png", &disabled))
            return false;
        const SScreenBox now = SelectedRow(disabled, place);
        return !now.IsEmpty() && StateInk(disabled, now) > 0 && StateInk(disabled, now) != enabledInk;
    })) << "the state text of the row";

    // A second start on the display ends without a window, with success, and the first comes to the
    // front again.
    std::string output;
    ASSERT_EQ(0, RunXdotool(XDisplay(), {"windowunmap", "--sync", sheet}, &output)) << output;
    EXPECT_TRUE(FindShownWindow(XDisplay(), kSheetTitle).empty());
    StartPanel(m_Second, "second");
    ASSERT_TRUE(m_Second.WaitForExit(kDaemonWaitMs));
    EXPECT_EQ(0, ExitCode(m_Second.ExitStatus())) << ReadFile(PanelOutput("second"));
    EXPECT_EQ(sheet, WaitForWindow(m_Panel, kSheetTitle)) << "raised by the second start";

    // Escape is the sheet's Cancel: the program ends.
    Keys(sheet, {"Escape"});
    ASSERT_TRUE(m_Panel.WaitForExit(kDaemonWaitMs)) << ReadFile(PanelOutput("first"));
    EXPECT_EQ(0, ExitCode(m_Panel.ExitStatus())) << ReadFile(PanelOutput("first"));
}

// A user's round of changes: a check box, the pointer speed's slider dragged by its thumb and a
// combo box change the driver at once and nothing of the user's stored settings; Cancel takes the
// driver back and the dialog opened again shows what was stored; OK and Apply store; Defaults then
// Cancel keeps what was stored. No toolkit assertion box shows meanwhile.
TEST_F(ControlPanelEndToEndTest, ChangesAreLiveNothingIsStoredBeforeOkOrApplyAndCancelTakesThemBack)
{
    StartPanel(m_Panel, "first");
    const std::string sheet = WaitForWindow(m_Panel, kSheetTitle);
    ASSERT_FALSE(sheet.empty()) << ReadFile(PanelOutput("first"));
    // The user's stored settings: qelcontrol saves the driver's state as it ends.
    QelControl({"get", kGesturesItem});
    const std::string hive = UserKernelHive();
    ASSERT_FALSE(hive.empty());
    const std::string stored = ReadFile(hive);
    const std::vector<uint32_t> items = {ITEM_GESTURES, kSpeedItem, kCornerItem};
    const std::vector<uint32_t> before = DriverItems(items);
    ASSERT_EQ(3u, before.size());

    // Each control changed as a user changes it, and the driver has it at once.
    SWindowPlace place;
    std::string dialog = OpenSettings(sheet, &place);
    ASSERT_FALSE(dialog.empty());
    ShowPage(dialog, place, eTappingPage);
    const int boxShown = HighlightEnd(place, kTapAndDragBox, "drag-before.png");
    Keys(dialog, {"alt+h"});
    EXPECT_TRUE(WaitFor([&] { return (DriverItems(items).at(0) & kDragBit) != (before[0] & kDragBit); }));
    EXPECT_NE(boxShown, HighlightEnd(place, kTapAndDragBox, "drag-changed.png"));

    ShowPage(dialog, place, eSpeedPage);
    const int thumb = HighlightEnd(place, kSpeedSlider, "speed-before.png");
    ASSERT_GT(thumb, kSpeedSlider.left) << "the slider's filled trough";
    Drag(place, thumb + 4, (kSpeedSlider.top + kSpeedSlider.bottom) / 2, 70);
    EXPECT_TRUE(WaitFor([&] { return DriverItems(items).at(1) > before[1]; })) << "the dragged speed";
    EXPECT_EQ("", AssertionWindow());
    EXPECT_GT(HighlightEnd(place, kSpeedSlider, "speed-changed.png"), thumb + 30);

    ShowPage(dialog, place, eCornerPage);
    const int comboInk = Ink(place, kCornerCombo, "corner-before.png");
    Click(place, (kCornerCombo.left + kCornerCombo.right) / 2, (kCornerCombo.top + kCornerCombo.bottom) / 2);
    std::string output;
    EXPECT_EQ(0, RunXdotool(XDisplay(), {"key", "--clearmodifiers", "Down", "Return"}, &output)) << output;
    EXPECT_TRUE(WaitFor([&] { return DriverItems(items).at(2) != before[2]; })) << "the corner's action";
    EXPECT_NE(comboInk, Ink(place, kCornerCombo, "corner-changed.png"));
    const std::vector<uint32_t> changed = DriverItems(items);

    // Nothing stored yet; Cancel takes every change back.
    EXPECT_TRUE(ReadFile(hive) == stored) << "the user's kernel hive changed before Apply";
    EndSettings(dialog, "Escape");
    EXPECT_EQ(before, DriverItems(items));
    EXPECT_TRUE(ReadFile(hive) == stored);

    // The dialog opened again shows what the driver has back.
    dialog = OpenSettings(sheet, &place);
    ASSERT_FALSE(dialog.empty());
    ShowPage(dialog, place, eTappingPage);
    EXPECT_EQ(boxShown, HighlightEnd(place, kTapAndDragBox, "drag-again.png"));
    ShowPage(dialog, place, eSpeedPage);
    EXPECT_NEAR(thumb, HighlightEnd(place, kSpeedSlider, "speed-again.png"), 2);
    ShowPage(dialog, place, eCornerPage);
    EXPECT_EQ(comboInk, Ink(place, kCornerCombo, "corner-again.png"));

    // Changed again and OK: the driver keeps the changes and the hive holds them.
    ShowPage(dialog, place, eTappingPage);
    Keys(dialog, {"alt+h"});
    ShowPage(dialog, place, eSpeedPage);
    EXPECT_NEAR(thumb, HighlightEnd(place, kSpeedSlider, "speed-again.png"), 2);
    Drag(place, thumb + 4, (kSpeedSlider.top + kSpeedSlider.bottom) / 2, 70);
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> now = DriverItems(items);
        return (now.at(0) & kDragBit) != (before[0] & kDragBit) && now.at(1) > before[1];
    }));
    EXPECT_EQ("", AssertionWindow());
    EXPECT_TRUE(ReadFile(hive) == stored);
    const std::vector<uint32_t> kept = DriverItems(items);
    EndSettings(dialog, "alt+o");
    EXPECT_EQ(kept, DriverItems(items));
    EXPECT_TRUE(WaitFor([&] { return ReadFile(hive) != stored; }));
    EXPECT_EQ(static_cast<long>(kept[0]), HiveGestures(hive)) << ReadFile(hive);
    const std::string storedByOk = ReadFile(hive);

    // Defaults, then Cancel: what OK stored comes back.
    dialog = OpenSettings(sheet, &place);
    ASSERT_FALSE(dialog.empty());
    Keys(dialog, {"alt+d"});
    EXPECT_TRUE(WaitFor([&] { return DriverItems(items) != kept; })) << "the defaults reach the driver";
    EXPECT_TRUE(ReadFile(hive) == storedByOk);
    EndSettings(dialog, "Escape");
    EXPECT_EQ(kept, DriverItems(items));
    EXPECT_TRUE(ReadFile(hive) == storedByOk);

    // A change applied is stored, and Cancel after Apply keeps it.
    dialog = OpenSettings(sheet, &place);
    ASSERT_FALSE(dialog.empty());
    ShowPage(dialog, place, eTappingPage);
    Keys(dialog, {"alt+h"});
    EXPECT_TRUE(WaitFor([&] { return (DriverItems(items).at(0) & kDragBit) != (kept[0] & kDragBit); }));
    EXPECT_TRUE(ReadFile(hive) == storedByOk);
    const std::vector<uint32_t> applied = DriverItems(items);
    Keys(dialog, {"alt+a"});
    EXPECT_TRUE(WaitFor([&] { return HiveGestures(hive) == static_cast<long>(applied[0]); })) << ReadFile(hive);
    const std::string storedByApply = ReadFile(hive);
    EndSettings(dialog, "Escape");
    EXPECT_EQ(applied, DriverItems(items));
    EXPECT_TRUE(ReadFile(hive) == storedByApply);
    EXPECT_EQ("", AssertionWindow());
}

// The same for a setting the daemon holds: the vertical scrolling zone's check box changes the
// daemon's zone at once and neither of the user's hives; Cancel takes it back, OK stores it in the
// daemon's hive, and Defaults then Cancel keeps what OK stored.
TEST_F(ControlPanelEndToEndTest, ADaemonHeldSettingIsLiveStoredOnlyByOkAndTakenBackByCancel)
{
    StartPanel(m_Panel, "first");
    const std::string sheet = WaitForWindow(m_Panel, kSheetTitle);
    ASSERT_FALSE(sheet.empty()) << ReadFile(PanelOutput("first"));
    QelControl({"get", kGesturesItem});
    const std::string kernelHive = UserKernelHive();
    const std::string daemonHive = UserDaemonHive();
    ASSERT_FALSE(kernelHive.empty());
    const std::string kernelStored = ReadFile(kernelHive);
    const std::string daemonStored = ReadFile(daemonHive);
    ASSERT_FALSE(daemonStored.empty()) << daemonHive;

    CDBusEnhClient::s_pInstance = new CDBusEnhClient(*m_pConnection, EnhBusName().c_str());
    struct SUnload
    {
        ~SUnload() { CDBusEnhClient::Unload(); }
    } unload;
    // The touchpad's handle at the daemon: the one whose vertical zone answers.
    int handle = -1;
    for (int candidate = 0; candidate < 8 && handle < 0; ++candidate)
        if (CDBusEnhClient::GetItem(candidate, kVerticalZoneItem) != -1)
            handle = candidate;
    ASSERT_GE(handle, 0);
    const auto zone = [&] { return CDBusEnhClient::GetItem(handle, kVerticalZoneItem); };
    const int32_t before = zone();
    ASSERT_EQ(1, before & 1) << "the shipped zone is on";

    SWindowPlace place;
    std::string dialog = OpenSettings(sheet, &place);
    ASSERT_FALSE(dialog.empty());
    ShowPage(dialog, place, eScrollingPage);
    const int boxShown = HighlightEnd(place, kVerticalBox, "vertical-before.png");
    EXPECT_GT(boxShown, 0) << "ticked";
    Keys(dialog, {"alt+v"});
    EXPECT_TRUE(WaitFor([&] { return (zone() & 1) == 0; }));
    EXPECT_TRUE(ReadFile(daemonHive) == daemonStored) << "the daemon's hive changed before Apply";
    EXPECT_TRUE(ReadFile(kernelHive) == kernelStored);
    EndSettings(dialog, "Escape");
    EXPECT_EQ(before, zone());
    EXPECT_TRUE(ReadFile(daemonHive) == daemonStored);

    dialog = OpenSettings(sheet, &place);
    ASSERT_FALSE(dialog.empty());
    ShowPage(dialog, place, eScrollingPage);
    EXPECT_EQ(boxShown, HighlightEnd(place, kVerticalBox, "vertical-again.png"));
    Keys(dialog, {"alt+v"});
    EXPECT_TRUE(WaitFor([&] { return (zone() & 1) == 0; }));
    const int32_t kept = zone();
    // The scrolling page's "H&orizontal" shares OK's key.
    ShowPage(dialog, place, eSpeedPage);
    EndSettings(dialog, "alt+o");
    EXPECT_EQ(kept, zone());
    EXPECT_TRUE(WaitFor([&] { return ReadFile(daemonHive) != daemonStored; })) << "OK stores the daemon's settings";
    const std::string storedByOk = ReadFile(daemonHive);

    dialog = OpenSettings(sheet, &place);
    ASSERT_FALSE(dialog.empty());
    ShowPage(dialog, place, eScrollingPage);
    Keys(dialog, {"alt+d"});
    EXPECT_TRUE(WaitFor([&] { return zone() != kept; })) << "the defaults reach the daemon";
    EndSettings(dialog, "Escape");
    EXPECT_EQ(kept, zone());
    EXPECT_TRUE(ReadFile(daemonHive) == storedByOk);
}

// The keys and help of the sheet as a user meets them, with the focus on the device list: Alt+I
// opens the driver diagnostics window; the help button, then a click on the list, shows the list's
// help in a tip over it.
TEST_F(ControlPanelEndToEndTest, AltIFromTheDeviceListOpensTheDiagnosticsAndTheHelpButtonShowsTheListsHelp)
{
    StartPanel(m_Panel, "first");
    const std::string sheet = WaitForWindow(m_Panel, kSheetTitle);
    ASSERT_FALSE(sheet.empty()) << ReadFile(PanelOutput("first"));
    SWindowPlace place;
    ASSERT_TRUE(WindowPlace(XDisplay(), sheet, &place));
    // The list's row, clicked: the list has the focus.
    Click(place, kListRowX, kListRowY);
    Keys(sheet, {"alt+i"});
    const std::string diagnostics = WaitForWindow(m_Panel, kDiagnosticsTitle);
    ASSERT_FALSE(diagnostics.empty()) << "Alt+I with the focus on the list " << ReadFile(PanelOutput("first"));
    Keys(diagnostics, {"Escape"});
    EXPECT_TRUE(WaitUntilGone(m_Panel, kDiagnosticsTitle));

    CScreenshot before;
    ASSERT_TRUE(Shot("help-before.png", &before));
    Click(place, kHelpButtonX, place.height - kHelpButtonFromBottom);
    Click(place, kListRowX, kListRowY);
    // The tip opens at the pointer, over the list's white rows, with the help's lines on it.
    const SScreenBox tipArea = Inside(place, {kListRowX - 20, kListRowY + 5, kListRowX + 440, kListRowY + 140});
    CScreenshot tip;
    SScreenBox changed;
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        if (!Shot("help-tip.png", &tip))
            return false;
        changed = tip.ChangedSince(before);
        changed = SScreenBox{std::max(changed.left, tipArea.left), std::max(changed.top, tipArea.top),
                             std::min(changed.right, tipArea.right), std::min(changed.bottom, tipArea.bottom)};
        // Not the list's own white: the tip's colour, with its text on it.
        return changed.Width() > 100 && changed.Height() > 10 &&
               !SameColour(tip.MostCommonColour(changed), before.MostCommonColour(changed)) &&
               tip.CountOtherThan(tip.MostCommonColour(changed), changed) > 50;
    })) << "a tip over the list (help-tip.png)";
    // The tip goes with a click beside it; then the sheet ends as a user ends it.
    Click(place, kListRowX, kListRowY + 200);
    EXPECT_TRUE(WaitWhileRunning(m_Panel, [&] {
        CScreenshot now;
        return Shot("help-after.png", &now) &&
               SameColour(now.MostCommonColour(changed), before.MostCommonColour(changed));
    })) << "the tip closed";
    EXPECT_TRUE(CloseControlPanel(m_Panel, XDisplay(), kDaemonWaitMs));
}

// Every slider of the touchpad's first pages dragged by its thumb region, as a user drags it: the
// slider moves and no toolkit assertion box shows.
TEST_F(ControlPanelEndToEndTest, TheShippedPagesSlidersDragWithoutAToolkitAssertion)
{
    StartPanel(m_Panel, "first");
    const std::string sheet = WaitForWindow(m_Panel, kSheetTitle);
    ASSERT_FALSE(sheet.empty()) << ReadFile(PanelOutput("first"));
    SWindowPlace place;
    const std::string dialog = OpenSettings(sheet, &place);
    ASSERT_FALSE(dialog.empty());
    for (const SShippedSlider& slider : kShippedSliders)
    {
        SCOPED_TRACE(slider.name);
        ShowPage(dialog, place, slider.page);
        CScreenshot before;
        ASSERT_TRUE(Shot("slider-before.png", &before));
        const SScreenBox box = Inside(place, slider.box);
        // From a quarter of the scale to three quarters: the trough warps the thumb there, then drags it.
        Drag(place, slider.box.left + slider.box.Width() / 4, (slider.box.top + slider.box.bottom) / 2,
             slider.box.Width() / 2);
        CScreenshot after;
        EXPECT_TRUE(WaitFor([&] {
            if (!Shot("slider-after.png", &after))
                return false;
            const SScreenBox changed = after.ChangedSince(before);
            return !changed.IsEmpty() && changed.left < box.right && changed.right > box.left &&
                   changed.top < box.bottom && changed.bottom > box.top;
        })) << "the slider moved";
        EXPECT_EQ("", AssertionWindow());
    }
    EndSettings(dialog, "Escape");
}
