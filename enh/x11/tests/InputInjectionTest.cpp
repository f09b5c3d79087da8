// Input records turned into key strokes and wheel clicks for the driver (the scripted kernel server
// records them) and into XTest buttons and motion that a test window sees, on Xvfb.
#include "InjectionTestSupport.h"

#include "DBusKernelClient.h"
#include "InputInjection.h"

#include <X11/keysym.h>

#include <chrono>
#include <climits>
#include <map>

namespace
{
SInputRecord Key(uint32_t keysym, bool down) { return KeyRecord(keysym, down); }

SInputRecord Mouse(uint32_t flags, int32_t x = 0, int32_t y = 0, int32_t wheel = 0, uint32_t time = 0)
{
    return MouseRecord(flags, x, y, wheel, time);
}

uint32_t Send(const std::vector<SInputRecord>& records)
{
    return SendInput(static_cast<uint32_t>(records.size()), records.data(), sizeof(SInputRecord));
}

std::string Scroll(int button, int count) { return "ScrollWithButtonEvents " + std::to_string(button) + " " + std::to_string(count) + " 0 0"; }
}  // namespace

// ---- Keys ----

TEST_F(InjectionTest, AKeyIsPressedWithTheModifiersOfItsLevelAndReleasedTheSameWay)
{
    Connect();
    // Xvfb's keyboard: the "a" key carries a at level 0 and A at level 1.
    ASSERT_EQ(Keycode(XK_a), Keycode(XK_A));
    ASSERT_NE(0u, Keycode(XK_A));

    EXPECT_EQ(0u, Send({}));
    EXPECT_EQ(2u, Send({Key(XK_A, true), Key(XK_A, false)}));
    EXPECT_EQ(2u, Send({Key(XK_Return, true), Key(XK_Return, false)}));
    EXPECT_EQ(1u, Send({Key(XK_a, true)}));
    const std::vector<std::string> expected = {
        Stroke(XK_Shift_L, true), Stroke(XK_A, true), Stroke(XK_Shift_L, false), Stroke(XK_A, false),
        Stroke(XK_Return, true),  Stroke(XK_Return, false), Stroke(XK_a, true),
    };
    EXPECT_EQ(expected, Calls());
}

TEST_F(InjectionTest, EachLevelOfAKeyTakesItsModifiersAndAboveTheTableNothingIsSent)
{
    Connect();
    // A key of our own on a keycode the keyboard leaves empty, with one keysym per level, 0 to 6.
    int minimum = 0;
    int maximum = 0;
    XDisplayKeycodes(m_pDisplay, &minimum, &maximum);
    int perKeycode = 0;
    KeySym* map = XGetKeyboardMapping(m_pDisplay, minimum, maximum - minimum + 1, &perKeycode);
    int spare = 0;
    for (int keycode = maximum; keycode >= minimum && !spare; --keycode)
    {
        bool empty = true;
        for (int i = 0; i < perKeycode; ++i)
            empty = empty && map[(keycode - minimum) * perKeycode + i] == NoSymbol;
        if (empty)
            spare = keycode;
    }
    XFree(map);
    ASSERT_NE(0, spare);
    KeySym levels[7] = {0x1000E01, 0x1000E02, 0x1000E03, 0x1000E04, 0x1000E05, 0x1000E06, 0x1000E07};
    XChangeKeyboardMapping(m_pDisplay, spare, 7, levels, 1);
    XSync(m_pDisplay, False);
    // The server keeps the levels as given: the daemon reads them back so.
    int stored = 0;
    KeySym* list = XGetKeyboardMapping(m_pDisplay, static_cast<KeyCode>(spare), 1, &stored);
    std::vector<KeySym> storedLevels(list, list + stored);
    XFree(list);

    const uint64_t modifierKeysyms[6][2] = {{0, 0},          {XK_Shift_L, 0}, {XK_Mode_switch, 0},
                                            {XK_Shift_L, XK_Mode_switch}, {XK_ISO_Level3_Shift, 0},
                                            {XK_ISO_Level3_Shift, XK_Shift_L}};
    for (int level = 0; level < 7; ++level)
    {
        SCOPED_TRACE(level);
        const size_t before = Calls().size();
        ASSERT_LT(static_cast<size_t>(level), storedLevels.size());
        ASSERT_EQ(levels[level], storedLevels[static_cast<size_t>(level)]);
        ASSERT_EQ(spare, XKeysymToKeycode(m_pDisplay, levels[level]));
        std::vector<std::string> expected;
        if (level < 6)
        {
            for (uint64_t modifier : modifierKeysyms[level])
                if (modifier)
                    expected.push_back(Stroke(modifier, true));
            expected.push_back("SendKeyStroke " + std::to_string(spare) + " 1");
        }
        EXPECT_EQ(level < 6 ? 1u : 0u, Send({Key(static_cast<uint32_t>(levels[level]), true)}));
        const std::vector<std::string> calls = Calls();
        EXPECT_EQ(expected, std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()));
    }
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(m_pDisplay, spare, 1, &none, 1);
    XSync(m_pDisplay, False);
}

TEST_F(InjectionTest, RecordsThatCannotBeReadOrPlacedSendNothing)
{
    Connect();
    const SInputRecord returnKey = Key(XK_Return, true);
    EXPECT_EQ(0u, SendInput(1, &returnKey, sizeof(SInputRecord) - 1));
    EXPECT_EQ(0u, SendInput(1, &returnKey, sizeof(SInputRecord) + 8));
    EXPECT_EQ(0u, SendInput(1, nullptr, sizeof(SInputRecord)));
    // A keysym no key of the keyboard produces.
    EXPECT_EQ(0u, Send({Key(0x100263A, true), Key(0x100263A, false)}));
    // Neither a mouse nor a keyboard record.
    SInputRecord other = Key(XK_Return, true);
    other.type = 2;
    EXPECT_EQ(0u, Send({other}));
    EXPECT_TRUE(Calls().empty()) << Calls().front();
}

TEST_F(InjectionTest, AKeyTheDriverRefusesIsNotCountedAndItsModifiersAreLetGo)
{
    SKernelScript script;
    script.failKeyCode = XKeysymToKeycode(m_pDisplay, XK_a);
    Connect(script);
    EXPECT_EQ(0u, Send({Key(XK_A, true)}));
    // The release goes out whole: the modifier first, then the refused key.
    EXPECT_EQ(0u, Send({Key(XK_A, false)}));
    EXPECT_EQ(1u, Send({Key(XK_Return, true)}));
    const std::vector<std::string> expected = {
        Stroke(XK_Shift_L, true), Stroke(XK_A, true),     Stroke(XK_Shift_L, false),
        Stroke(XK_Shift_L, false), Stroke(XK_A, false),   Stroke(XK_Return, true),
    };
    EXPECT_EQ(expected, Calls());
}

TEST_F(InjectionTest, AModifierTheDriverRefusesStopsThePressButNotTheRelease)
{
    SKernelScript script;
    script.failKeyCode = XKeysymToKeycode(m_pDisplay, XK_Shift_L);
    Connect(script);
    EXPECT_EQ(0u, Send({Key(XK_A, true)}));
    EXPECT_EQ(0u, Send({Key(XK_A, false)}));
    const std::vector<std::string> expected = {Stroke(XK_Shift_L, true), Stroke(XK_Shift_L, false),
                                               Stroke(XK_A, false)};
    EXPECT_EQ(expected, Calls());

    // Without a client of the driver nothing can be delivered.
    CDBusKernelClient::Unload();
    EXPECT_EQ(0u, Send({Key(XK_Return, true), Mouse(MOUSEEVENTF_WHEEL, 0, 0, 1)}));
    EXPECT_EQ(expected, Calls());
}

// ---- Wheel ----

TEST_F(InjectionTest, WheelClicksGoToTheDriverInOneRequestCappedAtItsLimit)
{
    Connect();
    const struct
    {
        int32_t amount;
        std::vector<std::string> calls;
        bool capped;  // says so in one line
    } cases[] = {
        {3, {Scroll(4, 3)}, false},
        {0, {}, false},
        {-2, {Scroll(5, 2)}, false},
        {-100, {Scroll(5, 100)}, false},
        {101, {Scroll(4, 100)}, true},
        {250, {Scroll(4, 100)}, true},
        // Each click is a synchronous call: the extremes are one request, not millions.
        {INT_MAX, {Scroll(4, 100)}, true},
        {INT_MIN, {Scroll(5, 100)}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.amount);
        const size_t before = Calls().size();
        testing::internal::CaptureStderr();
        EXPECT_EQ(1u, Send({Mouse(MOUSEEVENTF_WHEEL, 0, 0, c.amount)}));
        const std::string logged = testing::internal::GetCapturedStderr();
        const std::vector<std::string> calls = Calls();
        EXPECT_EQ(c.calls, std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()));
        if (c.capped)
            EXPECT_EQ("RavlinEnh: a wheel record of " + std::to_string(c.amount) + " clicks is capped at 100 clicks of button " +
                          (c.amount < 0 ? "5" : "4") + "\n",
                      logged);
        else
            EXPECT_EQ("", logged);
    }
}

TEST_F(InjectionTest, WheelClicksTheDriverRefusesAreNotCountedAndTheRestIsNotAskedFor)
{
    SKernelScript script;
    script.failScroll = true;
    Connect(script);
    EXPECT_EQ(0u, Send({Mouse(MOUSEEVENTF_WHEEL, 0, 0, 250)}));
    EXPECT_EQ(1u, Send({Mouse(MOUSEEVENTF_WHEEL, 0, 0, 0)}));
    EXPECT_EQ(std::vector<std::string>{Scroll(4, 100)}, Calls());
}

// ---- Buttons, motion and pauses ----

class InjectionWindowTest : public InjectionTest
{
protected:
    // The events the window got until count have come (bounded): "press N", "release N",
    // "motion X Y".
    std::vector<std::string> Events(size_t count)
    {
        CollectEvents(m_pDisplay, count, [](const XEvent& event) {
            if (event.type == ButtonPress || event.type == ButtonRelease)
                return std::string(event.type == ButtonPress ? "press " : "release ") + std::to_string(event.xbutton.button);
            if (event.type == MotionNotify)
                return "motion " + std::to_string(event.xmotion.x) + " " + std::to_string(event.xmotion.y);
            return std::string();
        }, &m_Events);
        return m_Events;
    }

    std::vector<std::string> m_Events;
};

TEST_F(InjectionWindowTest, ButtonsAndMotionReachTheWindowUnderThePointer)
{
    const Window window = MakeWindow(0, "Target", nullptr, true, 0, 0, 200, 200);
    XSelectInput(m_pDisplay, window, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
    XSync(m_pDisplay, False);

    const struct
    {
        std::vector<SInputRecord> records;
        uint32_t sent;
        std::vector<std::string> events;
    } cases[] = {
        {{Mouse(MOUSEEVENTF_MOVE, 50, 60)}, 1, {"motion 50 60"}},
        {{Mouse(MOUSEEVENTF_LEFTDOWN), Mouse(MOUSEEVENTF_LEFTUP)}, 2, {"press 1", "release 1"}},
        // Down and up of one button only press it.
        {{Mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP)}, 1, {"press 1"}},
        {{Mouse(MOUSEEVENTF_LEFTUP)}, 1, {"release 1"}},
        {{Mouse(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP)}, 1, {"press 3"}},
        {{Mouse(MOUSEEVENTF_RIGHTUP)}, 1, {"release 3"}},
        {{Mouse(MOUSEEVENTF_MIDDLEDOWN), Mouse(MOUSEEVENTF_MIDDLEUP)}, 2, {"press 2", "release 2"}},
        // The button first, then the motion.
        {{Mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE, 30, 40)}, 2, {"press 1", "motion 30 40"}},
        {{Mouse(MOUSEEVENTF_LEFTUP)}, 1, {"release 1"}},
        {{Mouse(MOUSEEVENTF_MOVE, 0, 0)}, 1, {"motion 0 0"}},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.sent, Send(c.records)) << (c.events.empty() ? "" : c.events.front());
        expected.insert(expected.end(), c.events.begin(), c.events.end());
    }
    EXPECT_EQ(expected, Events(expected.size()));
    POINT pointer = {-1, -1};
    ASSERT_TRUE(m_xlib.GetCursorPos(&pointer));
    EXPECT_EQ(0, pointer.x);
    EXPECT_EQ(0, pointer.y);
    // Nothing went to the driver.
    EXPECT_TRUE(Calls().empty());
}

TEST_F(InjectionWindowTest, ARecordWithoutFlagsPausesItsTime)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(1u, Send({Mouse(0, 0, 0, 0, 50)}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(1u, Send({Mouse(0)}));
}

// ---- Virtual keys ----

TEST(VirtualKeyTest, EveryCodeHasTheKeysymOfTheTableOrNone)
{
    std::map<uint32_t, uint32_t> table = {
        {0x03, 0xFF69}, {0x08, 0xFF08}, {0x09, 0xFF09}, {0x0C, 0xFF0B}, {0x0D, 0xFF0D}, {0x10, 0xFFE2},
        {0x11, 0xFFE4}, {0x12, 0xFFEA}, {0x13, 0xFF13}, {0x14, 0xFFE5}, {0x1B, 0xFF1B}, {0x20, 0x0020},
        {0x21, 0xFF55}, {0x22, 0xFF56}, {0x23, 0xFF57}, {0x24, 0xFF50}, {0x25, 0xFF51}, {0x26, 0xFF52},
        {0x27, 0xFF53}, {0x28, 0xFF54}, {0x29, 0xFF60}, {0x2A, 0xFF61}, {0x2B, 0xFF62}, {0x2D, 0xFF63},
        {0x2E, 0xFFFF}, {0x2F, 0xFF6A}, {0x5B, 0xFFEB}, {0x5C, 0xFFEC}, {0x6A, 0xFFAA}, {0x6B, 0xFFAB},
        {0x6C, 0xFFAC}, {0x6D, 0xFFAD}, {0x6E, 0xFFAE}, {0x6F, 0xFFAF}, {0x90, 0xFF7F}, {0x91, 0xFF14},
        {0xA0, 0xFFE1}, {0xA1, 0xFFE2}, {0xA2, 0xFFE3}, {0xA3, 0xFFE4}, {0xA4, 0xFFE9}, {0xA5, 0xFFEA},
        {0xAD, 0x1008FF12}, {0xAE, 0x1008FF11}, {0xAF, 0x1008FF13}, {0xB0, 0x1008FF17}, {0xB1, 0x1008FF16},
        {0xB2, 0x1008FF15}, {0xB3, 0x1008FF14},
    };
    for (uint32_t i = 0; i < 10; ++i)
        table[0x60 + i] = 0xFFB0 + i;  // KP_0 to KP_9
    for (uint32_t i = 0; i < 24; ++i)
        table[0x70 + i] = 0xFFBE + i;  // F1 to F24
    ASSERT_EQ(83u, table.size());
    // Digits and letters are their own keysyms.
    for (uint32_t code = 0x30; code <= 0x39; ++code)
        table[code] = code;
    for (uint32_t code = 0x41; code <= 0x5A; ++code)
        table[code] = code;

    for (uint32_t code = 0; code <= 0xFFFF; ++code)
    {
        const auto found = table.find(code);
        const uint32_t expected = found == table.end() ? CRavlinEnhXlib::kNoKeysym : found->second;
        ASSERT_EQ(expected, CRavlinEnhXlib::VirtualKeyToKeysym(static_cast<uint16_t>(code))) << std::hex << code;
    }
    // The ones the table leaves out on purpose.
    for (uint16_t code : {0x00, 0x2C, 0x5D, 0xB4, 0xFFFF})
        EXPECT_EQ(0xFFFFFFu, CRavlinEnhXlib::VirtualKeyToKeysym(code));
}
