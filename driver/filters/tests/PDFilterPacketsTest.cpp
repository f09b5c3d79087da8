#include "FilterFixture.h"

#include <climits>

namespace
{
// --- Relative and uninterpreted packets ---

struct SRelativeCase
{
    uint32_t rotation;  // "MotionRotationAngle" as set by a request
    int32_t dx, dy;
    int32_t deltaX, deltaY;
    uint32_t motionBits;
};

TEST_F(FilterTest, RelativePacketsCarryMotionRotatedByTheMotionRotationAngle)
{
    AddDevice();
    const SRelativeCase cases[] = {
        {0, 1, -1, 1, -1, eFSMotion},
        {0, 2, 1, 2, 1, eFSMotion | eFSLargeMotion},
        {0, 0, 0, 0, 0, 0},
        {90, 5, 0, 0, 5, eFSMotion | eFSLargeMotion},
        {180, 5, 2, -5, -2, eFSMotion | eFSLargeMotion},
        {270, 5, 2, 2, -5, eFSMotion | eFSLargeMotion},
        // Stored as given by a set, but only quarter turns rotate.
        {45, 5, 0, 5, 0, eFSMotion | eFSLargeMotion},
        // The most negative count wraps instead of trapping.
        {180, INT_MIN, 0, INT_MIN, 0, eFSMotion | eFSLargeMotion},
    };
    for (const SRelativeCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rotation) + " (" + std::to_string(c.dx) + "," + std::to_string(c.dy) + ")");
        ASSERT_EQ(API_SUCCESS, Set(ITEM_MOTION_ROTATION_ANGLE, c.rotation));
        const SProcessedPacket packet = Relative(c.dx, c.dy, 0, 777, -3);
        EXPECT_EQ(1, m_iLastResult);
        EXPECT_EQ(c.deltaX, packet.DeltaX);
        EXPECT_EQ(c.deltaY, packet.DeltaY);
        EXPECT_EQ(c.dx, packet.MotionX);
        EXPECT_EQ(c.dy, packet.MotionY);
        EXPECT_EQ(c.motionBits, packet.FingerState);
        EXPECT_EQ(777u, packet.TimeStamp);
        EXPECT_EQ(-3, packet.WheelDelta);
    }
}

TEST_F(FilterTest, RelativePacketsClearTheAbsoluteFields)
{
    AddDevice();
    SRawPacket raw{};
    raw.PacketType = ePacketRelative;
    SProcessedPacket packet;
    std::memset(&packet, 0x5A, sizeof(packet));
    // Button bits of the extended state would post buttons; the filter does not clear that word.
    packet.ExtendedState = 0;
    ASSERT_EQ(1, Filter().ProcessPacket(&raw, &packet));
    EXPECT_EQ(0u, packet.FingerState);
    EXPECT_EQ(0u, packet.OSButtons);
    EXPECT_EQ(0, packet.X);
    EXPECT_EQ(0, packet.Y);
    EXPECT_EQ(0, packet.Z);
    EXPECT_EQ(0, packet.MotionZ);
    EXPECT_EQ(0u, packet.RawX | packet.RawY | packet.RawZ | packet.RawW);
    // Fields the filter base does not own stay as the pointing device left them.
    EXPECT_EQ(0x5A5A5A5Au, packet.SequenceNumber);
}

TEST_F(FilterTest, UninterpretedPacketsPassTheirDataWordsAndOtherKindsAreDropped)
{
    AddDevice();
    SRawPacket raw{};
    raw.PacketType = ePacketUninterpreted;
    raw.Uninterpreted.NewerWord = 0x112233;
    raw.Uninterpreted.OlderWord = 0x445566;
    raw.Uninterpreted.TimeStamp = 4242;
    SProcessedPacket packet{};
    ASSERT_EQ(1, Filter().ProcessPacket(&raw, &packet));
    EXPECT_EQ(0x112233u, packet.RawX);
    EXPECT_EQ(0x445566u, packet.RawY);
    EXPECT_EQ(4242u, packet.TimeStamp);

    for (uint32_t kind : {0u, 1u, 3u, 5u, 6u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(kind);
        raw.PacketType = static_cast<EPacketType>(kind);
        EXPECT_EQ(0, Filter().ProcessPacket(&raw, &packet));
    }
    EXPECT_EQ(0, Filter().ProcessPacket(static_cast<SRawPacket*>(nullptr), &packet));
    EXPECT_EQ(0, Filter().ProcessPacket(&raw, nullptr));
}

// --- Buttons ---

struct SActionCase
{
    uint32_t action;
    uint32_t fingerState;     // action and posted bits
    uint32_t extendedState;
    uint32_t osButtons;
};

TEST_F(FilterTest, ButtonActionCodesSetTheirBitsAndPostedButtons)
{
    AddDevice();
    const SActionCase cases[] = {
        {eButtonActionLeftClick, eFSLeftAction | eFSLeftPosted, 0, eOSButton1},
        {eButtonActionRightClick, eFSRightAction | eFSRightPosted, 0, eOSButton3},
        {eButtonActionMiddleClick, eFSMiddleAction | eFSMiddlePosted, 0, eOSButton2},
        {eButtonActionButton4, 0, eESButton4Action | eESButton4Posted, eOSButton6},
        {eButtonActionButton5, 0, eESButton5Action | eESButton5Posted, eOSButton7},
        {3, 0, 0, 0},
        {127, 0, 0, 0},
    };
    for (const SActionCase& c : cases)
    {
        SCOPED_TRACE(c.action);
        ASSERT_EQ(API_SUCCESS, Set(ITEM_LEFT_BUTTON_ACTION, c.action));
        const SProcessedPacket packet = Relative(0, 0, eRawLeftButton);
        EXPECT_EQ(eFSLeftButton | c.fingerState, packet.FingerState);
        EXPECT_EQ(c.extendedState, packet.ExtendedState);
        EXPECT_EQ(c.osButtons, packet.OSButtons);
    }

    // From the filters' own decoding the click actions take their decoded bits.
    SProcessedPacket decoded{};
    Filter().AddActionToState(eButtonActionLeftClick, &decoded, 1);
    Filter().AddActionToState(eButtonActionRightClick, &decoded, 1);
    Filter().AddActionToState(eButtonActionMiddleClick, &decoded, 1);
    Filter().AddActionToState(eButtonActionButton5, &decoded, 1);
    EXPECT_EQ(eFSLeftDecoded | eFSRightDecoded | eFSMiddleDecoded, decoded.FingerState);
    EXPECT_EQ(eESButton5Action, decoded.ExtendedState);
    Filter().SetButtonStateBits(&decoded, 0);
    Filter().SetOSButtons(&decoded);
    EXPECT_EQ(eOSButton1 | eOSButton3 | eOSButton2 | eOSButton7, decoded.OSButtons);
}

TEST_F(FilterTest, EveryPhysicalButtonReachesItsAction)
{
    SDeviceSetup setup;
    AddDevice(setup);
    Device().m_bUpDownButtons = 1;
    ASSERT_EQ(API_SUCCESS, Set(ITEM_UP_BUTTON_ACTION, eButtonActionButton4));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_EXBUTTON1_ACTION + 2, eButtonActionRightClick));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_BUTTON5_ACTION, eButtonActionMiddleClick));

    // Right and middle; extended button 3; button 5.
    SProcessedPacket packet = Relative(0, 0, eRawRightButton | eRawMiddleButton | eRawExtendedButton3 | eRawButton5);
    EXPECT_EQ(eFSRightButton | eFSMiddleButton | eFSRightAction | eFSMiddleAction | eFSRightPosted | eFSMiddlePosted,
              packet.FingerState);
    EXPECT_EQ(eESExtendedButton3 | eESButton5, packet.ExtendedState);
    EXPECT_EQ(eOSButton3 | eOSButton2, packet.OSButtons);

    // The up and down buttons go through the chord logic: held alone, up passes once the chord
    // window has passed.
    Relative(0, 0, eRawUpButton, 2000);
    EXPECT_EQ(0u, Relative(0, 0, eRawUpButton, 2030).FingerState & eFSUpButton);
    packet = Relative(0, 0, eRawUpButton, 2065);
    EXPECT_EQ(eFSUpButton, packet.FingerState & eFSUpButton);
    EXPECT_EQ(eOSButton6, packet.OSButtons);

    // Without the device's up and down buttons, their raw bits mean nothing.
    Relative(0, 0, 0, 2100);
    Device().m_bUpDownButtons = 0;
    EXPECT_EQ(0u, Relative(0, 0, eRawUpButton | eRawDownButton, 2200).FingerState);
}

TEST_F(FilterTest, DisabledButtonActionsClearEveryButtonAndActionBit)
{
    AddDevice();
    Device().m_bUpDownButtons = 1;
    ASSERT_EQ(API_SUCCESS, Set(ITEM_ENABLE_BUTTON_ACTION, 0));
    const SProcessedPacket packet = Relative(3, 0, eRawButtonMask);
    EXPECT_EQ(eFSMotion | eFSLargeMotion, packet.FingerState);
    EXPECT_EQ(0u, packet.ExtendedState);
    EXPECT_EQ(0u, packet.OSButtons);

    // Also what another step of a filter had set.
    SProcessedPacket other{};
    other.FingerState = kProcessedButtonMask;
    other.ExtendedState = kExtendedStateExtendedButtons | eESButton4 | eESButton5;
    Filter().SetButtonStateBits(&other, 0);
    EXPECT_EQ(0u, other.FingerState);
    EXPECT_EQ(0u, other.ExtendedState);
}

TEST_F(FilterTest, SkippedButtonsProduceNoAction)
{
    AddDevice();
    // Left, and extended button 2 (its ExtendedState bit shifted up by 8).
    Device().m_ulButtonSkipMask = eFSLeftButton | (eESExtendedButton2 << 8);
    SProcessedPacket packet = Relative(0, 0, eRawLeftButton | eRawExtendedButton2);
    EXPECT_EQ(0u, packet.FingerState);
    EXPECT_EQ(0u, packet.ExtendedState);
    EXPECT_EQ(0u, packet.OSButtons);
    packet = Relative(0, 0, eRawLeftButton | eRawRightButton);
    EXPECT_EQ(eFSRightButton | eFSRightAction | eFSRightPosted, packet.FingerState);
    EXPECT_EQ(eOSButton3, packet.OSButtons);
}

TEST_F(FilterTest, PostedButtonsMapToOSButtonsAndAreOnlyAdded)
{
    AddDevice();
    struct
    {
        uint32_t fingerState, extendedState, osButtons;
    } cases[] = {
        {eFSLeftPosted, 0, eOSButton1}, {eFSRightPosted, 0, eOSButton3}, {eFSMiddlePosted, 0, eOSButton2},
        {0, eESButton4Posted, eOSButton6}, {0, eESButton5Posted, eOSButton7},
    };
    for (const auto& c : cases)
    {
        SProcessedPacket packet{};
        packet.FingerState = c.fingerState;
        packet.ExtendedState = c.extendedState;
        packet.OSButtons = 0x100;
        Filter().SetOSButtons(&packet);
        EXPECT_EQ(0x100u | c.osButtons, packet.OSButtons);
    }
}

struct SSwapCase
{
    EDeviceType type;
    uint32_t swapWord;      // driver item 0x1000097
    uint32_t touchPadOnly;  // "PreSwapTouchPadButtonsOnly"
    bool swapped;
};

TEST_F(FilterTest, TheDriversButtonSwapSwapsTouchpadsAndOtherDevicesUnlessOnlyTouchpadsSwap)
{
    const SSwapCase cases[] = {
        {edtTouchPad, 1, 1, true},  {edtOrvaneStick, 1, 1, false}, {edtOrvaneStick, 1, 0, true},
        {edtStandard, 1, 0, true},  {edtNone, 1, 0, false},        {edtTouchPad, 0, 0, false},
    };
    AddDevice();
    for (const SSwapCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.swapWord) + " " + std::to_string(c.touchPadOnly));
        m_MachineLines.clear();
        AddDriverParameter("PreSwapTouchPadButtonsOnly", c.touchPadOnly);
        ASSERT_EQ(API_SUCCESS, LoadState());
        Device().m_eDeviceType = c.type;
        m_pDriver->SetClientModeWord(c.swapWord);
        SProcessedPacket packet{};
        packet.FingerState = eFSLeftPosted;
        Filter().SetOSButtons(&packet);
        EXPECT_EQ(c.swapped ? eOSButton3 : eOSButton1, packet.OSButtons);
        packet = {};
        packet.FingerState = eFSRightPosted | eFSMiddlePosted;
        Filter().SetOSButtons(&packet);
        EXPECT_EQ((c.swapped ? eOSButton1 : eOSButton3) | eOSButton2, packet.OSButtons);
    }
}

// --- Chords ---

class ChordTest : public FilterTest
{
protected:
    void SetUp() override
    {
        FilterTest::SetUp();
        AddDevice();
        ASSERT_EQ(API_SUCCESS, Set(ITEM_HAS_BOTH_BUTTON_FEATURE, 1));
    }
    // Milliseconds until the filter's armed timer is due, -1 when it is not armed.
    int64_t TimerDueIn()
    {
        return Filter().IsActive() ? static_cast<int64_t>(Filter().GetDueTime() - filter_test::FrozenTimerClock()) : -1;
    }
};

TEST_F(ChordTest, BothButtonsInOnePacketGiveTheMiddleButtonUntilBothAreUp)
{
    const uint32_t both = eRawLeftButton | eRawRightButton;
    SProcessedPacket packet = Relative(0, 0, both, 1000);
    EXPECT_EQ(eFSMiddleButton | eFSMiddleAction | eFSMiddlePosted, packet.FingerState);
    EXPECT_EQ(eOSButton2, packet.OSButtons);
    // Every packet while a chord button is down, long after the chord window too.
    for (uint32_t t : {1010u, 1200u})
        EXPECT_EQ(eOSButton2, Relative(0, 0, both, t).OSButtons);
    packet = Relative(0, 0, eRawLeftButton, 1300);
    EXPECT_EQ(eFSMiddleButton, packet.FingerState & (eFSLeftButton | eFSMiddleButton | eFSRightButton));
    EXPECT_EQ(eOSButton2, packet.OSButtons);

    packet = Relative(0, 0, 0, 1310);
    EXPECT_EQ(0u, packet.OSButtons);
    EXPECT_EQ(0u, Filter().GetPendingChordBits());
    // A relative device gets its release packet half a debounce time later.
    EXPECT_EQ(50, TimerDueIn());
    EXPECT_EQ(0u, Relative(0, 0, eRawLeftButton, 1400).OSButtons);
}

TEST_F(ChordTest, OneButtonHeldPastTheChordWindowPassesAsItIs)
{
    EXPECT_EQ(0u, Relative(0, 0, eRawLeftButton, 1000).OSButtons);
    EXPECT_EQ(eFSLeftButton, Filter().GetPendingChordBits());
    EXPECT_EQ(100, TimerDueIn());
    // Within the window the press waits, and each packet arms the debounce again.
    EXPECT_EQ(0u, Relative(0, 0, eRawLeftButton, 1064).OSButtons);
    SProcessedPacket packet = Relative(0, 0, eRawLeftButton, 1065);
    EXPECT_EQ(eFSLeftButton | eFSLeftAction | eFSLeftPosted, packet.FingerState);
    EXPECT_EQ(eOSButton1, packet.OSButtons);
    EXPECT_EQ(0u, Filter().GetPendingChordBits());
    // The second button joining later no longer makes a chord.
    packet = Relative(0, 0, eRawLeftButton | eRawRightButton, 1100);
    EXPECT_EQ(eOSButton1 | eOSButton3, packet.OSButtons);
}

TEST_F(ChordTest, TheDebounceTickPostsTheHeldButtonWithoutAFurtherPacket)
{
    Relative(0, 0, eRawLeftButton, 1000);
    filter_test::g_Milliseconds = 6100;
    Filter().OnTimerTick();
    std::vector<SSentPacket> sent = Device().Sent();
    ASSERT_EQ(2u, sent.size());
    // A mouse posts at once, and the packet goes on to the device's output.
    EXPECT_TRUE(sent[0].toOS);
    EXPECT_EQ(1, sent[0].osArguments[0]);
    EXPECT_FALSE(sent[1].toOS);
    EXPECT_EQ(0u, sent[1].rawCount);
    EXPECT_EQ(1u, sent[1].processedCount);
    const SProcessedPacket& packet = sent[1].packet;
    EXPECT_EQ(2u, packet.PacketFlags);
    EXPECT_EQ(6100u, packet.TimeStamp);
    EXPECT_EQ(1024, packet.X);
    EXPECT_EQ(1024, packet.Y);
    EXPECT_EQ(eFSLeftButton | eFSLeftAction | eFSLeftPosted, packet.FingerState);
    EXPECT_EQ(eOSButton1, packet.OSButtons);
    // The held bits stay until the buttons change.
    EXPECT_EQ(eFSLeftButton, Filter().GetPendingChordBits());
}

TEST_F(ChordTest, AReleaseBeforeTheTickCarriesTheHeldButtonAndARelativeDeviceGetsAReleasePacket)
{
    Relative(0, 0, eRawLeftButton, 1000);
    SProcessedPacket packet = Relative(0, 0, 0, 1040);
    EXPECT_EQ(eFSLeftButton | eFSLeftAction | eFSLeftPosted, packet.FingerState);
    EXPECT_EQ(eOSButton1, packet.OSButtons);
    EXPECT_EQ(50, TimerDueIn());

    filter_test::g_Milliseconds = 6050;
    Filter().OnTimerTick();
    std::vector<SSentPacket> sent = Device().Sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_FALSE(sent[0].toOS);
    EXPECT_EQ(1u, sent[0].rawCount);
    EXPECT_EQ(ePacketRelative, sent[0].raw.PacketType);
    EXPECT_EQ(0, sent[0].raw.Relative.DeltaX | sent[0].raw.Relative.DeltaY);
    EXPECT_EQ(0u, sent[0].raw.Relative.Status);
    EXPECT_EQ(2u, sent[0].packet.PacketFlags);
    EXPECT_EQ(6050u, sent[0].packet.TimeStamp);
    EXPECT_EQ(1024, sent[0].packet.X);
    EXPECT_EQ(0u, sent[0].packet.FingerState);
    EXPECT_EQ(0u, sent[0].packet.OSButtons);

    // Only once.
    Device().ClearSent();
    Filter().OnTimerTick();
    EXPECT_TRUE(Device().Sent().empty());
}

TEST_F(ChordTest, AnAbsoluteTouchpadGetsChordPacketsOfKindOneAndNoReleasePacket)
{
    Device().SetAbsoluteMode(1);
    Device().m_eDeviceType = edtTouchPad;
    Relative(0, 0, eRawRightButton, 1000);
    Filter().OnTimerTick();
    std::vector<SSentPacket> sent = Device().Sent();
    // No post of its own: the touchpad's packet goes only to the device's output.
    ASSERT_EQ(1u, sent.size());
    EXPECT_FALSE(sent[0].toOS);
    EXPECT_EQ(1u, sent[0].packet.PacketFlags);
    EXPECT_EQ(eFSRightButton, sent[0].packet.FingerState);

    Device().ClearSent();
    Relative(0, 0, 0, 1030);
    Filter().OnTimerTick();
    EXPECT_TRUE(Device().Sent().empty());
}

// The chord's debounce tick on the driver's real timer thread.
TEST_F(ChordTest, TheRealTimerPostsTheHeldButtonAfterTheDebounceTime)
{
    CosTimer::SetClockForTesting(nullptr);
    CosTimer::Initialize();
    {
        // Packets arrive under the driver API lock, as the tick does.
        m_pDriver->LockAPI();
        Relative(0, 0, eRawRightButton, 1000);
        m_pDriver->UnlockAPI();
    }
    ASSERT_TRUE(Device().WaitForSent(2, std::chrono::seconds(10)));
    const std::vector<SSentPacket> sent = Device().Sent();
    EXPECT_TRUE(sent[0].toOS);
    EXPECT_EQ(eFSRightButton | eFSRightAction | eFSRightPosted, sent[1].packet.FingerState);
    EXPECT_EQ(eOSButton3, sent[1].packet.OSButtons);
    EXPECT_EQ(2u, sent[1].packet.PacketFlags);
}
}  // namespace
