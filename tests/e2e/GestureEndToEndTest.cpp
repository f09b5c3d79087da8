// Gestures end to end, one table: each row plays a stroke script on the emulated multi-finger pad
// (or its clickpad) in the headless Xorg with ravlin_drv, the private bus and the real RavlinEnh over
// the hives the shipped INF makes, after the settings that turn its gesture on were written the way
// the control panel's settings rows write them (through the device API: driver items to the driver,
// daemon-held items to the daemon), and compares what an X client saw with the row's expectation:
// the buttons pressed, the keys held around them, whether the pointer moved. Every row ends with the
// server and the daemon still running.
#include "GestureFixture.h"

#include <X11/Xatom.h>

#include <fstream>
#include <ostream>

namespace
{
// A settings write as a settings row makes it.
struct SSettingWrite
{
    enum EKind
    {
        eValue,   // P := v
        eBitsOn,   // bits M of P := on
        eBitsOff,  // bits M of P := off
    };
    enum EResult
    {
        eDecides,    // its failure fails the setting
        eAttempted,  // one of a chain whose writes are all attempted and whose last write decides
    };
    const char* row;  // the setting it stands for, for the failure's message
    int property;
    EKind kind;
    uint32_t value;  // v, or M
    EResult result = eDecides;
};

// What the X client must have seen.
struct SExpected
{
    // Exactly these buttons pressed (any number of times each); the end marker is not among them.
    std::vector<int> buttons;
    enum EPointer
    {
        eStill,  // exactly where it was
        eMoves,
        eAny,    // the daemon takes the stroke only once it moved (a circle): not looked at
    };
    EPointer pointer = eStill;
    // Every press of the buttons comes while Right Control is held, and Right Control is the only
    // key pressed (else no key may be pressed at all).
    bool underRightControl = false;
    // Clicks keep coming after the lift, and a new touch stops them.
    bool coasts = false;
};

struct SGestureRow
{
    const char* name;  // a test name
    bool clickpad;
    std::vector<SSettingWrite> settings;
    // Machine data an installation would carry for the row (custom zones and their bindings).
    std::vector<std::string> machineData;
    CPadStroke stroke;
    SExpected expected;
    // Played before the settings are written.
    CPadStroke before = CPadStroke();
};

std::ostream& operator<<(std::ostream& out, const SGestureRow& row) { return out << row.name; }

// ---- The settings rows ----

// Two-finger scrolling: both zones' switches (bit 0x1 of "2FVertical Scrolling" and of
// "2FHorizontal Scrolling").
const std::vector<SSettingWrite> kTwoFingerScrolling = {
    {"0x01000DCF two-finger scrolling", 0x10000184, SSettingWrite::eBitsOn, 0x1},
    {"0x01000DCF two-finger scrolling", 0x10000185, SSettingWrite::eBitsOn, 0x1},
};
const std::vector<SSettingWrite> kPinch = {{"0x01000BE4 pinch zoom", 0x1000017B, SSettingWrite::eBitsOn, 0x1}};
const std::vector<SSettingWrite> kTwist = {{"0x01000DC6 rotating", 0x00450000, SSettingWrite::eBitsOn, 0x1}};
// Circular scrolling on the vertical scrolling zone, its region a ring about the pad's centre: the
// switch, then the zone's flags word with the ring bit (0x8), as the scrolling picture writes it.
const std::vector<SSettingWrite> kRingScrolling = {
    {"0x01000BCC circular scrolling", 0x1000016D, SSettingWrite::eBitsOn, 0x10},
    {"0x01000BCC circular scrolling", 0x1000016E, SSettingWrite::eBitsOn, 0x10},
    {"0x1000016D the vertical zone's flags, ring", 0x1000016D, SSettingWrite::eBitsOn, 0x8},
};
// Circular scrolling off: the scrolling strips slide linearly and coast after a flick (their
// coasting switch, bit 0x4, is on in the shipped zone defaults).
const std::vector<SSettingWrite> kLinearStripScrolling = {
    {"0x01000BCC circular scrolling", 0x1000016D, SSettingWrite::eBitsOff, 0x10},
    {"0x01000BCC circular scrolling", 0x1000016E, SSettingWrite::eBitsOff, 0x10},
};
// Corner taps on, and a different action in each corner: middle, right and the fourth and fifth
// buttons (which the driver posts as X buttons 6 and 7).
const std::vector<SSettingWrite> kCornerTaps = {
    {"0x010003A1 corner taps", 0x1000010F, SSettingWrite::eBitsOn, 0x1},
    {"0x010003A2 top-left corner action", 0x10000131, SSettingWrite::eValue, 4},
    {"0x010003A3 top-right corner action", 0x10000132, SSettingWrite::eValue, 2},
    {"0x010003A4 bottom-left corner action", 0x10000134, SSettingWrite::eValue, 16},
    {"0x010003A5 bottom-right corner action", 0x10000133, SSettingWrite::eValue, 8},
};
// The palm check at its highest level: the daemon's zones' sensitivities (zones the pad lacks refuse
// theirs), then the driver's level, whose write decides.
const std::vector<SSettingWrite> kPalmCheck = {
    {"0x0100039D palm check", 0x004E0000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x004F0000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x00500000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x00510000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x00520000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x00530000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x00540000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x00550000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x00560000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x00570000, SSettingWrite::eValue, 7, SSettingWrite::eAttempted},
    {"0x0100039D palm check", 0x01000132, SSettingWrite::eValue, 7},
};

std::vector<SSettingWrite> Both(std::vector<SSettingWrite> a, const std::vector<SSettingWrite>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The twist's custom zones and their bindings: turning counter-clockwise fires custom zone 1,
// clockwise custom zone 2 (the zone of an imaging pad is "Free Twist"); both bound to the daemon's
// own plug-in, zone 1 to its scroll-up code (7) and zone 2 to its scroll-down code (8), which the
// catalogue lists as actions of "Ravlin".
const std::vector<std::string> kTwistBindings = {
    "HKLM,SOFTWARE\\Qelvaro\\RavlinPlugIns\\Ravlin\\7,ShortName,0,\"Scroll up\"",
    "HKLM,SOFTWARE\\Qelvaro\\RavlinPlugIns\\Ravlin\\7,Configurable,0x00010001,0",
    "HKLM,SOFTWARE\\Qelvaro\\RavlinPlugIns\\Ravlin\\8,ShortName,0,\"Scroll down\"",
    "HKLM,SOFTWARE\\Qelvaro\\RavlinPlugIns\\Ravlin\\8,Configurable,0x00010001,0",
    "HKLM,SOFTWARE\\Qelvaro\\Ravlin\\Defaults\\CustomZones,PlugInID1,0,\"Ravlin\"",
    "HKLM,SOFTWARE\\Qelvaro\\Ravlin\\Defaults\\CustomZones,ActionID1,0x00010001,7",
    "HKLM,SOFTWARE\\Qelvaro\\Ravlin\\Defaults\\CustomZones,ZoneType1,0x00010001,2",
    "HKLM,SOFTWARE\\Qelvaro\\Ravlin\\Defaults\\CustomZones,PlugInID2,0,\"Ravlin\"",
    "HKLM,SOFTWARE\\Qelvaro\\Ravlin\\Defaults\\CustomZones,ActionID2,0x00010001,8",
    "HKLM,SOFTWARE\\Qelvaro\\Ravlin\\Defaults\\CustomZones,ZoneType2,0x00010001,2",
    "HKLM,Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\Defaults\\Free Twist,PositiveCustomZoneID,0x00010001,1",
    "HKLM,Software\\Qelvaro\\RavlinEnh\\ZoneConfig\\Defaults\\Free Twist,NegativeCustomZoneID,0x00010001,2",
};

// ---- Places on the pad (about 1024 to 5888 by 1024 to 4864, Y upward) ----

const int32_t kCentreX = 3456;
const int32_t kCentreY = 2944;
// A circle about the centre that starts and passes inside the right edge's scrolling strip: the
// ring of the vertical zone is the band outside the strip's inner edge.
const int32_t kRingRadius = 1900;

SExpected Buttons(std::vector<int> buttons)
{
    SExpected expected;
    expected.buttons = std::move(buttons);
    return expected;
}
SExpected Zoom(int button)
{
    SExpected expected = Buttons({button});
    expected.underRightControl = true;
    return expected;
}
SExpected Moves()
{
    SExpected expected;
    expected.pointer = SExpected::eMoves;
    return expected;
}
SExpected Coasts(int button)
{
    SExpected expected = Buttons({button});
    expected.coasts = true;
    return expected;
}

// A tap, then the pad's lifted reports that let the driver decide it.
CPadStroke TapAt(int32_t x, int32_t y) { return CPadStroke::Tap(x, y).Lift(40); }

// Two-finger strokes, flicks and circles rest where they land for this many reports before they
// move, as a hand does: the daemon takes the pointer away once it has seen the touch.
const int kSettle = 8;

// A fast stroke along the right edge's scrolling strip, up (1) or down (-1), lifted while moving.
CPadStroke RightEdgeFlick(int direction)
{
    const int32_t x = 5600;
    return CPadStroke::Slide(x, direction > 0 ? 1400 : 4500, x, direction > 0 ? 4500 : 1400, 16, kSettle);
}

// One finger up the right edge's scrolling strip, then the lift.
CPadStroke RightEdgeStroke() { return CPadStroke::Slide(5600, 1800, 5600, 4200, 40, kSettle); }

// A finger circling the centre a whole turn from the ring's right side, then the lift.
CPadStroke RingCircle(double sweep)
{
    return CPadStroke::Circle(kCentreX, kCentreY, kRingRadius, 0, sweep, 72, kSettle).Lift();
}
// The ring takes the stroke at the first motion in it (it acquires the device then, over the bus),
// so its first moving reports still move the pointer.
SExpected Ring(int button)
{
    SExpected expected = Buttons({button});
    expected.pointer = SExpected::eAny;
    return expected;
}

// ---- Bad input: reports the maker's pad never sends ----

SPadFrame Raw(std::vector<uint8_t> bytes)
{
    SPadFrame frame;
    frame.raw = std::move(bytes);
    return frame;
}

// A finger-count report of 15 fingers before each report of one finger moving up the right edge,
// after resting (the driver counts the fingers as reported; the daemon takes the pointer from a
// stroke of several fingers once it has seen one).
CPadStroke ImpossibleFingerCount()
{
    CPadStroke stroke;
    for (int i = -kSettle; i <= 30; ++i)
    {
        CEmulatedPS2Touchpad::SFingerCountReport count;
        count.count = 15;
        CEmulatedPS2Touchpad::SAbsoluteReport finger;
        finger.x = 5600;
        finger.y = static_cast<uint32_t>(1800 + std::max(i, 0) * 80);
        finger.z = 62;
        finger.w = 5;
        std::vector<uint8_t> bytes = CEmulatedPS2Touchpad::FingerCountReport(count);
        const std::vector<uint8_t> report = CEmulatedPS2Touchpad::AbsoluteReport(finger);
        bytes.insert(bytes.end(), report.begin(), report.end());
        stroke.Add(Raw(bytes));
    }
    return stroke.Lift(4);
}

// W 2 reports of the kinds the pad does not have (3 to 7, and with the top bit), carrying what
// would be positions across the pad.
CPadStroke UnknownWKinds()
{
    CPadStroke stroke;
    for (int i = 0; i <= 30; ++i)
    {
        const uint8_t kind = static_cast<uint8_t>(3 + i % 5);
        const uint8_t low = static_cast<uint8_t>(i * 8);
        stroke.Add(Raw(CEmulatedPS2Touchpad::ExtendedWReport(low, low, 0x21, static_cast<uint8_t>(kind << 4 | 0x0F))));
        stroke.Add(Raw(CEmulatedPS2Touchpad::ExtendedWReport(low, low, 0x21, 0x9F)));
    }
    return stroke.Lift(4);
}

// The first finger's report says three fingers (W 1) with no second finger, resting, then moving.
CPadStroke ThreeFingersWithoutOthers()
{
    CPadStroke stroke;
    for (int i = -kSettle; i <= 30; ++i)
    {
        CEmulatedPS2Touchpad::SAbsoluteReport finger;
        finger.x = static_cast<uint32_t>(2400 + std::max(i, 0) * 60);
        finger.y = 2900;
        finger.z = 62;
        finger.w = 1;
        stroke.Add(Raw(CEmulatedPS2Touchpad::AbsoluteReport(finger)));
    }
    return stroke.Lift(4);
}

const SGestureRow kRows[] = {
    // The reference: one finger moves the pointer and nothing else, with every gesture on.
    {"OneFingerMovesThePointer", false, Both(Both(kTwoFingerScrolling, kTwist), kCornerTaps), {},
     CPadStroke::Slide(3000, 2400, 4400, 3200, 38), Moves()},
    {"TwoFingersUpScrollUp", false, kTwoFingerScrolling, {}, CPadStroke::TwoFingerSlide(3000, 1800, 0, 1800, 600, 40, kSettle),
     Buttons({4})},
    {"TwoFingersDownScrollDown", false, kTwoFingerScrolling, {},
     CPadStroke::TwoFingerSlide(3000, 3700, 0, -1800, 600, 40, kSettle), Buttons({5})},
    {"TwoFingersRightScrollRight", false, kTwoFingerScrolling, {},
     CPadStroke::TwoFingerSlide(2200, 2900, 2200, 0, 600, 40, kSettle), Buttons({7})},
    {"TwoFingersLeftScrollLeft", false, kTwoFingerScrolling, {},
     CPadStroke::TwoFingerSlide(4600, 2900, -2200, 0, 600, 40, kSettle), Buttons({6})},
    {"TwoFingersUpScrollUpOnTheClickpad", true, kTwoFingerScrolling, {},
     CPadStroke::TwoFingerSlide(3000, 2000, 0, 1800, 600, 40, kSettle), Buttons({4})},
    {"SpreadZoomsInUnderRightControl", false, kPinch, {}, CPadStroke::Pinch(kCentreX, kCentreY, 500, 3300, 30, 50),
     Zoom(4)},
    {"SpreadZoomsInWithTwoFingerScrollingOn", false, Both(kPinch, kTwoFingerScrolling), {},
     CPadStroke::Pinch(kCentreX, kCentreY, 500, 3300, 30, 50), Zoom(4)},
    {"CloseZoomsOutUnderRightControl", false, kPinch, {}, CPadStroke::Pinch(kCentreX, kCentreY, 3300, 500, 30, 50),
     Zoom(5)},
    {"TwistCounterClockwiseFiresItsCustomZone", false, kTwist, kTwistBindings,
     CPadStroke::Twist(kCentreX, kCentreY, 1400, 10, 80, 50), Buttons({4})},
    {"TwistClockwiseFiresItsCustomZone", false, kTwist, kTwistBindings,
     CPadStroke::Twist(kCentreX, kCentreY, 1400, 80, 10, 50), Buttons({5})},
    {"RingCounterClockwiseScrollsUp", false, kRingScrolling, {}, RingCircle(360), Ring(4)},
    {"RingClockwiseScrollsDown", false, kRingScrolling, {}, RingCircle(-360), Ring(5)},
    // The user scrolled along the right edge (the shipped zone: a strip with circular scrolling)
    // before making the zone a ring.
    {"RingMadeAfterStripScrollingScrollsUp", false, kRingScrolling, {}, RingCircle(360), Ring(4), RightEdgeStroke()},
    {"FlickUpTheRightEdgeCoastsUntilTheNextTouch", false, kLinearStripScrolling, {}, RightEdgeFlick(1), Coasts(4)},
    {"FlickDownTheRightEdgeCoastsUntilTheNextTouch", false, kLinearStripScrolling, {}, RightEdgeFlick(-1), Coasts(5)},
    {"TopLeftCornerTapClicksMiddle", false, kCornerTaps, {}, TapAt(1150, 4750), Buttons({2})},
    {"TopRightCornerTapClicksRight", false, kCornerTaps, {}, TapAt(5750, 4750), Buttons({3})},
    {"BottomLeftCornerTapClicksTheFifthButton", false, kCornerTaps, {}, TapAt(1150, 1150), Buttons({7})},
    {"BottomRightCornerTapClicksTheFourthButton", false, kCornerTaps, {}, TapAt(5750, 1150), Buttons({6})},
    {"WideHeavyContactMovesNothing", false, kPalmCheck, {}, CPadStroke::Palm(3000, 2400, 4400, 3200, 38), Buttons({})},
    {"WideHeavyContactMovesNothingOnTheClickpad", true, kPalmCheck, {}, CPadStroke::Palm(3000, 2400, 4400, 3200, 38),
     Buttons({})},
    {"ImpossibleFingerCountsMoveNothing", false, Both(kTwoFingerScrolling, kTwist), {}, ImpossibleFingerCount(),
     Buttons({})},
    {"UnknownWReportsMoveNothing", false, Both(kTwoFingerScrolling, kTwist), {}, UnknownWKinds(), Buttons({})},
    {"ThreeFingersWithoutTheOthersMoveNothing", false, Both(kTwoFingerScrolling, kTwist), {},
     ThreeFingersWithoutOthers(), Buttons({})},
    {"ImpossibleFingerCountsMoveNothingOnTheClickpad", true, kTwoFingerScrolling, {}, ImpossibleFingerCount(),
     Buttons({})},
};
}  // namespace

class GestureTableTest : public GestureTest, public testing::WithParamInterface<SGestureRow>
{
protected:
    GestureTableTest() { m_bClickpad = GetParam().clickpad; }

    void ApplySettings(const std::vector<SSettingWrite>& settings)
    {
        for (const SSettingWrite& write : settings)
        {
            const bool written = write.kind == SSettingWrite::eValue
                                     ? WriteProperty(write.property, static_cast<int>(write.value))
                                     : WritePropertyBits(write.property, write.value, write.kind == SSettingWrite::eBitsOn);
            if (write.result == SSettingWrite::eDecides)
            {
                EXPECT_TRUE(written) << write.row << ": " << Hex(static_cast<uint32_t>(write.property));
            }
        }
    }

    // Clicks after the lift show the coasting; a touch held still then stops it: no click comes
    // once the touch has reached the daemon, while the same coast without a touch went on longer.
    void CheckCoasting(const CPadStroke& stroke, SClientEvents& seen)
    {
        stroke.Play(m_Pad);
        ASSERT_TRUE(m_Pad.WaitUntilTaken(std::chrono::milliseconds(kEventWaitMs)));
        const Time lifted = ServerTime();
        // A coast runs its course within its length of ticks; the first one runs free.
        SClientEvents free = CollectClientEvents([](const SClientEvents&) { return false; }, 2000);
        ASSERT_GT(free.Presses(GetParam().expected.buttons[0], lifted), 0)
            << "no click after the lift at " << lifted << ":\n" << free.Describe();
        Time lastFree = 0;
        for (const SClientEvent& e : free.events)
            if (e.kind == SClientEvent::eButton)
                lastFree = std::max(lastFree, e.time);
        seen.Append(free);

        // The same stroke again, stopped by a touch soon after the lift.
        stroke.Play(m_Pad);
        ASSERT_TRUE(m_Pad.WaitUntilTaken(std::chrono::milliseconds(kEventWaitMs)));
        const Time liftedAgain = ServerTime();
        SPadFrame touch;
        touch.contacts.push_back(SPadContact{kCentreX, kCentreY});
        CPadStroke hold;
        hold.Hold(touch, 3);
        hold.Play(m_Pad);
        ASSERT_TRUE(m_Pad.WaitUntilTaken(std::chrono::milliseconds(kEventWaitMs)));
        // What the daemon was handed before the touch reached it may still come out.
        const Time touched = ServerTime() + 100;
        SClientEvents stopped = PlayAndCollect(CPadStroke().Hold(touch, 20).Lift(40));
        EXPECT_EQ(0, stopped.Presses(GetParam().expected.buttons[0], touched)) << stopped.Describe();
        EXPECT_GT(lastFree - lifted, touched - liftedAgain)
            << "the free coast ended before the touch could stop the second one";
        seen.Append(stopped);
    }
};

TEST_P(GestureTableTest, TheClientSeesTheRowsEvents)
{
    const SGestureRow& row = GetParam();
    AddMachineData(row.machineData);
    StartDaemon();
    ListenForClientEvents();
    OpenSettingsClient();
    WaitForDriverClock();
    // What the user did before the settings changed.
    if (!row.before.Frames().empty())
        PlayAndCollect(row.before);
    ApplySettings(row.settings);
    int x0 = 0;
    int y0 = 0;
    PointerPosition(&x0, &y0);
    SClientEvents seen;
    if (row.expected.coasts)
        CheckCoasting(row.stroke, seen);
    else
        seen = PlayAndCollect(row.stroke);
    int x1 = 0;
    int y1 = 0;
    PointerPosition(&x1, &y1);

    const std::string what = seen.Describe();
    std::vector<int> buttons = seen.PressedButtons();
    std::sort(buttons.begin(), buttons.end());
    std::vector<int> expected = row.expected.buttons;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, buttons) << what;
    if (row.expected.pointer == SExpected::eMoves)
    {
        EXPECT_TRUE(x1 != x0 || y1 != y0) << what;
    }
    else if (row.expected.pointer == SExpected::eStill)
    {
        EXPECT_TRUE(x1 == x0 && y1 == y0) << "(" << x0 << "," << y0 << ") -> (" << x1 << "," << y1 << ")\n" << what;
    }
    if (row.expected.underRightControl)
    {
        EXPECT_EQ(std::vector<int>{m_iControlR}, seen.PressedKeys()) << what;
        for (int button : row.expected.buttons)
            EXPECT_EQ(seen.Presses(button), seen.PressesWhileHeld(button, m_iControlR)) << what;
        EXPECT_FALSE(seen.KeyHeldAtEnd(m_iControlR)) << what;
    }
    else
    {
        EXPECT_TRUE(seen.PressedKeys().empty()) << what;
    }
    EXPECT_TRUE(m_Daemon.IsRunning()) << DaemonOutput();
    EXPECT_TRUE(m_Xorg.IsRunning()) << Log();
}

INSTANTIATE_TEST_SUITE_P(Gestures, GestureTableTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<SGestureRow>& info) { return std::string(info.param.name); });

// The road's start: the driver identifies the emulated pad as the maker's multi-finger touchpad (or
// its clickpad) and runs it in W mode with the extended W mode, and the daemon builds the
// multi-finger zones for it.
class GesturePadTest : public GestureTest, public testing::WithParamInterface<bool>
{
protected:
    GesturePadTest() { m_bClickpad = GetParam(); }
};

TEST_P(GesturePadTest, TheDriverAndTheDaemonTakeThePadForTheMakersMultiFingerPad)
{
    const int mode = m_Pad.LastSettingByte(CEmulatedPS2Touchpad::kModeByteRate);
    ASSERT_GE(mode, 0);
    EXPECT_EQ(0x80 | CEmulatedPS2Touchpad::kModeByteWMode | CEmulatedPS2Touchpad::kModeByteExtendedW,
              mode & (0x80 | CEmulatedPS2Touchpad::kModeByteWMode | CEmulatedPS2Touchpad::kModeByteExtendedW))
        << Hex(static_cast<uint32_t>(mode));
    StartDaemon();
    OpenSettingsClient();
    // The filter's capability word: a clickpad (bit 3), multi-finger gestures (bit 4), several
    // fingers reported (bit 8).
    int capabilities = 0;
    ASSERT_TRUE(ReadProperty(0x10000D5, &capabilities));
    EXPECT_NE(0, capabilities & 0x10) << Hex(static_cast<uint32_t>(capabilities));
    EXPECT_NE(0, capabilities & 0x100) << Hex(static_cast<uint32_t>(capabilities));
    EXPECT_EQ(GetParam(), (capabilities & 0x8) != 0) << Hex(static_cast<uint32_t>(capabilities));
    // The daemon's zones of several fingers answer their items: two-finger scrolling (off), the pinch
    // (on) and the twist (off, until the user switches it on).
    int flags = -1;
    ASSERT_TRUE(ReadProperty(0x10000184, &flags));
    EXPECT_EQ(0, flags & 0x1);
    ASSERT_TRUE(ReadProperty(0x1000017B, &flags));
    EXPECT_EQ(1, flags & 0x1);
    ASSERT_TRUE(ReadProperty(0x00450000, &flags));
    EXPECT_EQ(0, flags);
}

INSTANTIATE_TEST_SUITE_P(Pads, GesturePadTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Clickpad" : "MultiFingerPad");
                         });
