// Every page of the settings dialog, walked as a user walks it, for every shipped device kind: the
// emulated pad as the maker's one-finger and multi-finger touchpads, its clickpad and an OEM
// pointing stick, each in the headless Xorg with the driver, the real daemon and RavlinCpl as a
// program over the shipped data, with the layout checker switched on. One server, daemon and
// dialog serve all pages of a kind: each page is chosen in the tree with the keyboard and kept as
// a screenshot (its controls and its help drawn, no assertion box, no checker alert), and each of
// its controls is changed once with the mouse or the keyboard, the change read back from the
// driver's item over the kernel interface, from the daemon's over its bus interface, or from the X
// server's pointer acceleration; Cancel then takes every change back. On the Tapping page the help
// pane shows the page's topic, and more once a control takes the focus. The labels' texts, which
// a screenshot cannot tell, are compared in the window test of the shipped dialog in the panel's
// own process.
#include "ControlPanelFixture.h"

#include "MachineHives.h"

#include <X11/Xlib.h>

#include <fstream>
#include <map>
#include <sstream>

namespace
{
// What a control changes and where the test reads it back.
struct SRead
{
    enum EWhere
    {
        eDriver,        // a driver item of the device, over the kernel interface
        eDaemon,        // an item the daemon holds for the device
        eAcceleration,  // the X server's pointer acceleration, in tenths
    };
    EWhere where;
    uint32_t item;
};
SRead Driver(uint32_t item) { return {SRead::eDriver, item}; }
SRead Daemon(uint32_t item) { return {SRead::eDaemon, item}; }
const SRead kAcceleration = {SRead::eAcceleration, 0};

// How a user changes a control.
enum EAction
{
    eToggle,     // a click on the box of a check box
    eRadio,      // a click on a radio button that is not chosen
    eSlideUp,    // the thumb dragged from a quarter of the scale to three quarters
    eSlideDown,  // and back the other way
    eChoose,     // the combo box opened with a click, the next entry chosen with the keys
    eDragHandle,  // a picture's first handle dragged with the mouse
};

struct SWalkControl
{
    const char* name;  // the control's key below its page's
    EAction action;
    std::vector<SRead> reads;
};

struct SWalkPage
{
    const char* key;  // the page's key below the description key
    const char* name;
    // In the order the test changes them: a control another depends on comes after it, a
    // picture first, while its handles stand where the page opened them.
    std::vector<SWalkControl> controls;
};

const uint32_t kGestureWord = 0x0100012C;
const uint32_t kVerticalZone = 0x00000000;
const uint32_t kTrayMode = 0x00080000;

const SWalkPage kPointerSpeed = {"PointerSpeed", "Pointer speed",
                                 {{"Speed", eSlideUp, {Driver(0x0100029C)}},
                                  {"Acceleration", eSlideUp, {kAcceleration}},
                                  {"Low", eRadio, {Driver(0x010000D2)}}}};
const SWalkPage kTapping = {"Tapping", "Tapping",
                            {{"TapClicks", eToggle, {Driver(kGestureWord)}},
                             {"Speed", eSlideUp, {Driver(0x0100013B)}},
                             {"LockingDrags", eToggle, {Driver(kGestureWord)}},
                             {"TapAndDrag", eToggle, {Driver(kGestureWord)}},
                             {"TapToClick", eToggle, {Driver(kGestureWord)}}}};
const std::vector<SWalkControl> kButtonControls = {{"RightButton", eChoose, {Driver(0x01000222)}},
                                                   {"LeftButton", eChoose, {Driver(0x01000220)}},
                                                   {"RightHanded", eToggle, {Driver(0x01000372)}}};
const SWalkPage kButtons = {"Buttons", "Buttons", kButtonControls};
const SWalkPage kClickpadButtons = {"Buttons", "Buttons",
                                    {{"Corner", eToggle, {Driver(0x0100022A)}},
                                     {"ThreeFingers", eToggle, {Driver(0x01000244)}},
                                     {"TwoFingers", eToggle, {Driver(0x01000243)}},
                                     kButtonControls[0], kButtonControls[1], kButtonControls[2]}};
const SWalkPage kCorners = {"Corners", "Corner taps",
                            {{"CornerTaps", eToggle, {Driver(0x0100012D)}},
                             {"BottomRight", eChoose, {Driver(0x0100021B)}},
                             {"BottomLeft", eChoose, {Driver(0x01000218)}},
                             {"TopRight", eChoose, {Driver(0x01000215)}},
                             {"TopLeft", eChoose, {Driver(0x01000212)}}}};
const SWalkPage kTapCorners = {"TapCorners", "Tap corners",
                               {{"CornerPicture", eDragHandle,
                                 {Driver(0x01000210), Driver(0x01000211), Driver(0x01000213), Driver(0x01000214),
                                  Driver(0x01000216), Driver(0x01000217), Driver(0x01000219), Driver(0x0100021A)}}}};
const SWalkPage kScrollAreas = {"ScrollAreas", "Scrolling areas",
                                {{"Strips", eDragHandle, {Daemon(0x00010000), Daemon(0x00040000)}}}};
const SWalkControl kSpeed = {"Speed", eSlideUp, {Daemon(0x00020000)}};
const SWalkControl kReverse = {"Reverse", eToggle, {Daemon(0x200B0000)}};
const SWalkControl kCircular = {"Circular", eToggle, {Daemon(kVerticalZone)}};
const SWalkControl kHorizontal = {"Horizontal", eToggle, {Daemon(0x00030000)}};
const SWalkControl kVertical = {"Vertical", eToggle, {Daemon(kVerticalZone)}};
const SWalkPage kOneFingerScrolling = {"Scrolling", "Scrolling", {kSpeed, kReverse, kCircular, kHorizontal, kVertical}};
const SWalkPage kScrolling = {"Scrolling", "Scrolling",
                              {kSpeed, kReverse, kCircular, {"TwoFinger", eToggle, {Daemon(0x004C0000)}}, kHorizontal,
                               kVertical}};
const SWalkControl kNarrow = {"Narrow", eRadio, {Daemon(0x00010000)}};
const SWalkControl kKeepScrolling = {"KeepScrolling", eToggle, {Daemon(kVerticalZone)}};
const SWalkPage kOneFingerMoreScrolling = {"ScrollOptions", "More scrolling", {kNarrow, kKeepScrolling}};
const SWalkPage kMoreScrolling = {"ScrollOptions", "More scrolling",
                                  {kNarrow,
                                   {"TwoFingerSideways", eToggle, {Daemon(0x20090000)}},
                                   {"TwoFingerUpDown", eToggle, {Daemon(0x20080000)}},
                                   kKeepScrolling}};
const SWalkControl kCoast = {"Coast", eToggle, {Daemon(kVerticalZone)}};
const SWalkPage kOneFingerCoasting = {"Coasting", "Coasting", {kCoast}};
const SWalkPage kCoasting = {"Coasting", "Coasting",
                             {{"Friction", eSlideUp, {Daemon(0x007E0000), Daemon(0x007D0000)}},
                              {"TwoFingerCoast", eToggle, {Daemon(0x004C0000)}},
                              kCoast}};
const SWalkPage kGesturesPage = {"Gestures", "Gestures",
                             {{"Zooming", eToggle, {Daemon(0x00240000)}},
                              {"Twist", eToggle, {Daemon(0x00450000)}},
                              {"PinchSpeed", eSlideUp, {Daemon(0x00580000)}},
                              {"Pinch", eToggle, {Daemon(0x001F0000)}}}};
const SWalkPage kPalmCheck = {"PalmCheck", "Palm check",
                              {{"Sensitivity", eSlideDown, {Driver(0x01000200)}},
                               {"Palm", eSlideUp, {Driver(0x01000132)}}}};
const SWalkControl kEdgeZone = {"Zone", eDragHandle,
                                {Driver(0x0100021C), Driver(0x0100021D), Driver(0x0100021E), Driver(0x0100021F)}};
const SWalkControl kAlways = {"Always", eRadio, {Driver(0x0100012E)}};
const SWalkPage kEdgeMotion = {"EdgeMotion", "Edge motion", {kEdgeZone, kAlways, {"Steady", eRadio, {Driver(0x0100012E)}}}};
const SWalkPage kClickpadEdgeMotion = {"EdgeMotion", "Edge motion", {kEdgeZone, kAlways}};
const SWalkPage kOrigination = {"Origination", "Origination zone",
                                {{"Zone", eDragHandle, {Driver(0x0100033A), Driver(0x0100033B)}},
                                 {"TimeOut", eSlideUp, {Driver(0x01000342)}},
                                 {"UseZone", eToggle, {Driver(0x01000337)}}}};
const SWalkPage kPointerMotion = {"PointerMotion", "Pointer motion",
                                  {{"StraightKeys", eChoose, {Driver(0x0100015F)}},
                                   {"Straight", eToggle, {Driver(0x0100015F)}},
                                   {"SlowSpeed", eSlideUp, {Driver(0x01000131)}},
                                   {"SlowKeys", eChoose, {Driver(0x0100015E)}},
                                   {"Slow", eToggle, {Driver(0x0100015E)}}}};
const SWalkPage kTray = {"TrayIcon", "Tray icon",
                         {{"Animated", eToggle, {Daemon(kTrayMode)}}, {"NoIcon", eRadio, {Daemon(kTrayMode)}}}};
const SWalkPage kStick = {"Stick", "Pointing stick",
                          {{"Firmness", eSlideUp, {Driver(0x01000321)}},
                           {"RightClick", eToggle, {Driver(0x01000322)}},
                           {"PressToDrag", eToggle, {Driver(kGestureWord)}},
                           {"PressToSelect", eToggle, {Driver(kGestureWord)}},
                           {"Sensitivity", eSlideUp, {Driver(0x01000200)}}}};
const SWalkPage kStickAcceleration = {"PointerSpeed", "Pointer acceleration", {{"Acceleration", eSlideUp, {kAcceleration}}}};

struct SWalkKind
{
    const char* name;
    std::function<void(CEmulatedPS2Touchpad&)> make;
    const char* descriptionKey;
    // The tree's pages in its order.
    std::vector<SWalkPage> pages;
};

const SWalkKind kWalkKinds[] = {
    {"OneFingerTouchpad", [](CEmulatedPS2Touchpad& pad) { pad.SetOneFingerTouchpad(); }, "Controls",
     {kPointerSpeed, kTapping, kButtons, kCorners, kTapCorners, kOneFingerScrolling, kScrollAreas, kOneFingerMoreScrolling,
      kOneFingerCoasting, kPalmCheck, kEdgeMotion, kOrigination, kPointerMotion, kTray}},
    {"MultiFingerTouchpad", [](CEmulatedPS2Touchpad& pad) { pad.SetMultiFingerTouchpad(); }, "Controls",
     {kPointerSpeed, kTapping, kButtons, kCorners, kTapCorners, kScrolling, kScrollAreas, kMoreScrolling, kCoasting,
      kGesturesPage, kPalmCheck, kEdgeMotion, kOrigination, kPointerMotion, kTray}},
    {"Clickpad", [](CEmulatedPS2Touchpad& pad) { pad.SetClickpad(); }, "Controls",
     {kPointerSpeed, kTapping, kClickpadButtons, kCorners, kTapCorners, kScrolling, kScrollAreas, kMoreScrolling,
      kCoasting, kGesturesPage, kPalmCheck, kClickpadEdgeMotion, kOrigination, kPointerMotion, kTray}},
    {"PointingStick",
     [](CEmulatedPS2Touchpad& pad) {
         pad.SetQueryReply(0, CEmulatedPS2Touchpad::IdentifyReply(0x00, 0, 0));
         pad.SetStickIdentity(0x01, 0x0E);
     },
     "NubletControls", {kStick, kStickAcceleration, kTray}},
};

// The pages are walked in an order of their own: the scrolling strips' picture, which follows the
// edge scrolling switches, before those switches go off; the two-finger directions after
// two-finger scrolling came on.
const std::vector<std::string> kWalkOrder = {"Pointer speed", "Pointing stick", "Pointer acceleration", "Tapping",
                                             "Buttons", "Corner taps", "Tap corners", "Scrolling areas", "Scrolling",
                                             "More scrolling", "Coasting", "Gestures", "Palm check", "Edge motion",
                                             "Origination zone", "Pointer motion", "Tray icon"};

// In the dialog: the page area right of the tree, and the help pane below it.
const SScreenBox kPageArea = {209, 20, 584, 200};
const SScreenBox kHelpPane = {209, 202, 584, 368};
const char* const kCheckerAlertTitle = "^Qelvaro Automated UI checker$";

// The first handle square of a picture, from the top, in screen points: a block of the handles'
// black that the picture's one-point frame lines cannot hold; empty when none shows.
SScreenBox FirstHandle(const CScreenshot& shot, const SScreenBox& picture)
{
    const auto black = [&](int x, int y) {
        const SScreenColour colour = shot.At(x, y);
        return colour.red == 0 && colour.green == 0 && colour.blue == 0;
    };
    for (int y = picture.top + 1; y + 2 < picture.bottom - 1; ++y)
        for (int x = picture.left + 1; x + 2 < picture.right - 1; ++x)
        {
            bool block = true;
            for (int dy = 0; dy < 3 && block; ++dy)
                for (int dx = 0; dx < 3 && block; ++dx)
                    block = black(x + dx, y + dy);
            if (block)
                return shot.BoxOf(SScreenColour{0, 0, 0}, SScreenBox{x - 4, y - 4, x + 7, y + 7});
        }
    return SScreenBox{};
}

// A control's place, as the shipped INF's description holds it.
SScreenBox ShippedPlace(const std::string& key)
{
    const std::string prefix = "HKLM,Software\\Qelvaro\\RavlinCpl\\" + key + ",";
    std::map<std::string, int> values;
    std::ifstream inf(ShippedInfPath());
    std::string line;
    while (std::getline(inf, line))
    {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::stringstream fields(line.substr(prefix.size()));
        std::string name, type, value;
        std::getline(fields, name, ',');
        std::getline(fields, type, ',');
        std::getline(fields, value);
        if (name == "Left" || name == "Top" || name == "Width" || name == "Height")
            values[name] = std::stoi(value);
    }
    return SScreenBox{values["Left"], values["Top"], values["Left"] + values["Width"], values["Top"] + values["Height"]};
}
}  // namespace

class ControlPanelPagesTest : public ControlPanelEndToEndTest, public ::testing::WithParamInterface<SWalkKind>
{
protected:
    void MakeTouchpad() override { GetParam().make(m_Pad); }

    void SetUp() override
    {
        ControlPanelEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The layout checker, as an author of descriptions switches it on.
        std::ofstream(Root() + "/opt/Qelvaro/HKLM_User", std::ios::app)
            << "HKLM,Software\\Qelvaro\\RavlinCpl,CheckControlSettings,0x00010001,1\n";
        CDBusEnhClient::s_pInstance = new CDBusEnhClient(*m_pConnection, EnhBusName().c_str());
        // The device's handle at the daemon: the first whose items it answers.
        for (int candidate = 0; candidate < 8 && m_iDaemonHandle < 0; ++candidate)
            if (CDBusEnhClient::GetItem(candidate, kTrayMode) != -1 && CDBusEnhClient::GetItem(candidate, kVerticalZone) != -1)
                m_iDaemonHandle = candidate;
        ASSERT_GE(m_iDaemonHandle, 0);
    }
    void TearDown() override
    {
        CDBusEnhClient::Unload();
        ControlPanelEndToEndTest::TearDown();
    }

    int32_t Read(const SRead& read)
    {
        switch (read.where)
        {
        case SRead::eDriver:
        {
            const std::vector<uint32_t> values = DriverItems({read.item});
            return values.empty() ? INT32_MIN : static_cast<int32_t>(values[0]);
        }
        case SRead::eDaemon:
            return CDBusEnhClient::GetItem(m_iDaemonHandle, read.item);
        case SRead::eAcceleration:
        {
            int numerator = 0, denominator = 0, threshold = 0;
            XGetPointerControl(m_pDisplay.get(), &numerator, &denominator, &threshold);
            return denominator > 0 ? (numerator * 10 + denominator / 2) / denominator : INT32_MIN;
        }
        }
        return INT32_MIN;
    }
    std::vector<int32_t> Read(const std::vector<SRead>& reads)
    {
        std::vector<int32_t> values;
        for (const SRead& read : reads)
            values.push_back(Read(read));
        return values;
    }

    // One change of the control through the window.
    void Change(const SWindowPlace& place, const SScreenBox& box, EAction action)
    {
        const int middleY = (box.top + box.bottom) / 2;
        std::string output;
        switch (action)
        {
        case eToggle:
        case eRadio:
            Click(place, box.left + 8, middleY);
            break;
        case eSlideUp:
            Drag(place, box.left + box.Width() / 4, middleY, box.Width() / 2);
            break;
        case eSlideDown:
            Drag(place, box.left + box.Width() * 3 / 4, middleY, -box.Width() / 2);
            break;
        case eChoose:
            Click(place, (box.left + box.right) / 2, middleY);
            EXPECT_EQ(0, RunXdotool(XDisplay(), {"key", "--clearmodifiers", "Down", "Return"}, &output)) << output;
            break;
        case eDragHandle:
        {
            // The first handle the picture shows, pressed, and once the picture shows it taken
            // (no longer in the handles' black), dragged a little outwards and let go. The press
            // moves the focus, whose help the dialog shows first.
            CScreenshot shot;
            ASSERT_TRUE(Shot("handles.png", &shot));
            const SScreenBox picture = Inside(place, box);
            const SScreenBox handle = FirstHandle(shot, picture);
            ASSERT_FALSE(handle.IsEmpty()) << "no handle shows (handles.png)";
            const int x = (handle.left + handle.right) / 2, y = (handle.top + handle.bottom) / 2;
            ASSERT_EQ(0, RunXdotool(XDisplay(), {"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"},
                                    &output))
                << output;
            EXPECT_TRUE(WaitFor([&] {
                CScreenshot now;
                const SScreenBox found = Shot("handle-taken.png", &now) ? FirstHandle(now, picture) : handle;
                return found.left != handle.left || found.top != handle.top;
            })) << "the press took no handle (handle-taken.png)";
            const int dx = (picture.left + picture.right) / 2 > x ? -8 : 8;
            const int dy = (picture.top + picture.bottom) / 2 > y ? -8 : 8;
            std::vector<std::string> words;
            for (int step = 1; step <= 4; ++step)
                for (const std::string& word :
                     {std::string("mousemove"), std::to_string(x + dx * step / 4), std::to_string(y + dy * step / 4)})
                    words.push_back(word);
            words.push_back("mouseup");
            words.push_back("1");
            ASSERT_EQ(0, RunXdotool(XDisplay(), words, &output)) << output;
            break;
        }
        }
    }

    int m_iDaemonHandle = -1;
};

TEST_P(ControlPanelPagesTest, EveryPageShowsAndEachControlChangesItsSettingUntilCancelTakesAllBack)
{
    StartPanel(m_Panel, "first");
    const std::string sheet = WaitForWindow(m_Panel, kSheetTitle);
    ASSERT_FALSE(sheet.empty()) << ReadFile(PanelOutput("first"));
    SWindowPlace place;
    const std::string dialog = OpenSettings(sheet, &place);
    ASSERT_FALSE(dialog.empty());
    const std::string title = WindowTitle(XDisplay(), dialog);

    std::vector<SRead> everything;
    for (const SWalkPage& page : GetParam().pages)
        for (const SWalkControl& control : page.controls)
            everything.insert(everything.end(), control.reads.begin(), control.reads.end());
    const std::vector<int32_t> before = Read(everything);

    int walked = 0;
    for (const std::string& name : kWalkOrder)
    {
        const auto found = std::find_if(GetParam().pages.begin(), GetParam().pages.end(),
                                        [&](const SWalkPage& page) { return name == page.name; });
        if (found == GetParam().pages.end())
            continue;
        const SWalkPage& page = *found;
        const int row = static_cast<int>(found - GetParam().pages.begin());
        SCOPED_TRACE(page.name);
        ++walked;
        ShowPage(dialog, place, row);
        // The page kept as it shows: its controls drawn in the page area and its help in the pane.
        const std::string file = std::string("page-") + std::to_string(row) + "-" + page.key + ".png";
        CScreenshot shot;
        int helpInk = 0;
        EXPECT_TRUE(WaitFor([&] {
            if (!Shot(file, &shot))
                return false;
            const SScreenBox area = Inside(place, kPageArea);
            const SScreenBox help = Inside(place, kHelpPane);
            helpInk = shot.CountOtherThan(shot.MostCommonColour(help), help);
            return shot.CountOtherThan(shot.MostCommonColour(area), area) > 300 && helpInk > 200;
        })) << file;
        EXPECT_EQ(title, WindowTitle(XDisplay(), dialog));
        EXPECT_EQ("", AssertionWindow());
        EXPECT_EQ("", FindShownWindow(XDisplay(), kCheckerAlertTitle));

        if (name == "Tapping")
        {
            // The page's topic alone; with the focus on its first control, the topics of its
            // controls (the tapping speed's among them) follow.
            Keys(dialog, {"Tab"});
            EXPECT_TRUE(WaitFor([&] {
                CScreenshot now;
                const SScreenBox help = Inside(place, kHelpPane);
                return Shot("tapping-help.png", &now) &&
                       now.CountOtherThan(now.MostCommonColour(help), help) > helpInk + helpInk / 3;
            })) << "the help of the focused control (tapping-help.png)";
            ShowPage(dialog, place, row);
        }

        for (const SWalkControl& control : page.controls)
        {
            SCOPED_TRACE(control.name);
            const std::vector<int32_t> was = Read(control.reads);
            const SScreenBox box = ShippedPlace(std::string(GetParam().descriptionKey) + "\\" + page.key + "\\" + control.name);
            ASSERT_GT(box.Width(), 0) << "no such control in the shipped data";
            Change(place, box, control.action);
            EXPECT_TRUE(WaitFor([&] { return Read(control.reads) != was; })) << "the change reached nothing";
            EXPECT_EQ("", AssertionWindow());
        }
    }
    EXPECT_EQ(static_cast<int>(GetParam().pages.size()), walked);
    EXPECT_NE(before, Read(everything));

    // Cancel takes every change back, the display's acceleration included.
    EndSettings(dialog, "Escape");
    EXPECT_TRUE(WaitFor([&] { return Read(everything) == before; }));
    const std::vector<int32_t> after = Read(everything);
    for (size_t i = 0; i < everything.size(); ++i)
        EXPECT_EQ(before[i], after[i]) << std::hex << "item 0x" << everything[i].item;
    EXPECT_EQ("", AssertionWindow());
    EXPECT_EQ("", FindShownWindow(XDisplay(), kCheckerAlertTitle));
}

INSTANTIATE_TEST_SUITE_P(ShippedKinds, ControlPanelPagesTest, ::testing::ValuesIn(kWalkKinds),
                         [](const ::testing::TestParamInfo<SWalkKind>& info) { return std::string(info.param.name); });
