// The working-device switcher: its verdicts on packets handed in alone, then as the touchpad
// filter, the palm detector's keyboard hook, the origination zones of the hive and the driver's
// settings load reach it.
#include "TPPipelineFixture.h"
#include "VeltrapFixture.h"

#include "MillisecondClock.h"
#include "PDWMSwitcher.h"
#include "Parameter.h"

#include <climits>
#include <cstring>

namespace
{
// Motion held back by the switcher while the stick works.
const uint32_t kStickActive = eESMotionSuppressed | eESSwitcherSuppressed;
class CSwitcherProbe : public CPDWMSwitcher
{
public:
    using CPDWMSwitcher::m_lStickMotionSumX;
    using CPDWMSwitcher::m_lTouchPadMotionSumX;
    using CPDWMSwitcher::m_lTouchPadMotionSumY;
    using CPDWMSwitcher::m_ulLastStickTime;
    using CPDWMSwitcher::m_ulPriorityDeviceState;
};

SProcessedPacket StickPacket(uint32_t time, int32_t dx = 0, int32_t dy = 0)
{
    SProcessedPacket packet{};
    packet.TimeStamp = time;
    packet.DeltaX = dx;
    packet.DeltaY = dy;
    return packet;
}

SProcessedPacket PadPacket(uint32_t time, uint32_t fingers, int32_t motionX = 0, int32_t motionY = 0)
{
    SProcessedPacket packet{};
    packet.TimeStamp = time;
    packet.ExtraFingerState = fingers;
    packet.FingerState = fingers ? eFSFingerDown : 0u;
    packet.MotionX = motionX;
    packet.MotionY = motionY;
    return packet;
}
}  // namespace

// --- The switcher alone: no filter, so no origination zones and no key time ---

class PDWMSwitcherTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Switcher.SetEnabled(1); }

    // Stick packets of type 4 unless told; the packet as it came out.
    SProcessedPacket Stick(uint32_t time, int32_t dx = 0, int32_t dy = 0, EDeviceType type = edtOrvaneStick)
    {
        SProcessedPacket packet = StickPacket(time, dx, dy);
        EXPECT_EQ(1, m_Switcher.ProcessPacket(&packet, type, nullptr));
        return packet;
    }
    SProcessedPacket Pad(uint32_t time, uint32_t fingers, int32_t motionX = 0, int32_t motionY = 0)
    {
        SProcessedPacket packet = PadPacket(time, fingers, motionX, motionY);
        EWorkingDeviceState state = static_cast<EWorkingDeviceState>(7);
        EXPECT_EQ(1, m_Switcher.ProcessPacket(&packet, edtTouchPad, &state));
        EXPECT_EQ(m_Switcher.CurrentWorkingState(), static_cast<uint32_t>(state));
        return packet;
    }
    // Stick motion of 15 counts puts the switcher in interim at `time`; the stick works from 250 ms on.
    void ToStickWorking(uint32_t time)
    {
        Stick(time - 10, 10);
        Stick(time, 6);
        ASSERT_EQ(0u, m_Switcher.CurrentWorkingState());
        Stick(time + 250);
        ASSERT_EQ(2u, m_Switcher.CurrentWorkingState());
    }

    CSwitcherProbe m_Switcher;
};

TEST_F(PDWMSwitcherTest, ADisabledSwitcherTouchesNothingAndAnEnabledOneReportsItsState)
{
    m_Switcher.SetEnabled(0);
    SProcessedPacket packet = PadPacket(100000, 1, 50, 50);
    const SProcessedPacket before = packet;
    EWorkingDeviceState state = static_cast<EWorkingDeviceState>(7);
    for (EDeviceType type : {edtTouchPad, edtOrvaneStick, edtNublet})
        EXPECT_EQ(0, m_Switcher.ProcessPacket(&packet, type, &state));
    EXPECT_EQ(0, std::memcmp(&before, &packet, sizeof packet));
    EXPECT_EQ(7u, static_cast<uint32_t>(state));
    EXPECT_EQ(0, m_Switcher.ReInitParameters());

    m_Switcher.SetEnabled(1);
    EXPECT_EQ(1, m_Switcher.ProcessPacket(&packet, edtTouchPad, &state));
    EXPECT_EQ(eWorkingTouchPad, state);
    EXPECT_EQ(1, m_Switcher.ProcessPacket(&packet, edtNublet, nullptr));
    EXPECT_EQ(0, m_Switcher.ProcessPacket(nullptr, edtTouchPad, &state));
}

TEST_F(PDWMSwitcherTest, StickMotionMovesThePadAsideThroughTheInterimState)
{
    struct Case
    {
        const char* what;
        uint32_t after;
        uint32_t state;
    };
    const Case cases[] = {
        {"200 ms after the interim began the stick is not yet trusted", 200, 0},
        {"250 ms after it the stick works", 250, 2},
        {"a stick of type 5 counts alike", 400, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSwitcherProbe switcher;
        switcher.SetEnabled(1);
        SProcessedPacket first = StickPacket(100000, 10);
        switcher.ProcessPacket(&first, edtOrvaneStick, nullptr);
        EXPECT_EQ(1u, switcher.CurrentWorkingState());
        SProcessedPacket second = StickPacket(100012, 6);
        switcher.ProcessPacket(&second, edtOrvaneStick, nullptr);
        EXPECT_EQ(0u, switcher.CurrentWorkingState());
        SProcessedPacket later = StickPacket(100012 + c.after);
        switcher.ProcessPacket(&later, c.after == 400 ? edtNublet : edtOrvaneStick, nullptr);
        EXPECT_EQ(c.state, switcher.CurrentWorkingState());
        // Stick packets are never marked.
        for (const SProcessedPacket& p : {first, second, later})
        {
            EXPECT_EQ(0u, p.ExtendedState);
            EXPECT_EQ(0u, p.SuppressFlags);
        }
    }
}

TEST_F(PDWMSwitcherTest, FingersOnThePadKeepTheStickFromTakingOver)
{
    // Two fingers on the pad: the stick's motion is not summed while they rest there...
    Pad(100000, 2);
    Stick(101000, 40, 40);
    EXPECT_EQ(1u, m_Switcher.CurrentWorkingState());
    // ...and what was summed before they came is gone.
    Pad(102000, 1);
    Stick(103000, 10);
    Pad(104000, 2);
    Pad(105000, 1);
    Stick(106000, 6);
    EXPECT_EQ(1u, m_Switcher.CurrentWorkingState());
    Stick(106012, 0, -9);
    EXPECT_EQ(1u, m_Switcher.CurrentWorkingState());
    Stick(106024, 0, -6);
    EXPECT_EQ(0u, m_Switcher.CurrentWorkingState());
}

TEST_F(PDWMSwitcherTest, WhileTheStickWorksThePadIsMarkedAndWithoutAFilterNeverWinsBack)
{
    ToStickWorking(100000);
    const uint32_t last = 100250;
    // Within the stick's activity time-out: marked as stick-active, fingers or not.
    for (uint32_t fingers : {0u, 1u, 3u})
    {
        SCOPED_TRACE(fingers);
        SProcessedPacket p = Pad(last + 100, fingers, 200);
        EXPECT_EQ(kStickActive, p.ExtendedState & kStickActive);
        EXPECT_EQ(eSFMotion, p.SuppressFlags);
    }
    // Long after every time-out a touch is still marked (no origination zones to start in), one
    // without fingers is not.
    for (uint32_t time = last + 5000; time < last + 6000; time += 12)
    {
        SProcessedPacket p = Pad(time, time % 24 ? 1 : 2, 300, 300);
        EXPECT_EQ(eESMotionSuppressed, p.ExtendedState);
        EXPECT_EQ(eSFMotion, p.SuppressFlags);
    }
    SProcessedPacket up = Pad(last + 7000, 0);
    EXPECT_EQ(0u, up.ExtendedState);
    EXPECT_EQ(0u, up.SuppressFlags);
    EXPECT_EQ(2u, m_Switcher.CurrentWorkingState());
}

TEST_F(PDWMSwitcherTest, InTheInterimStateThePadReturnsOnceTheStickRests)
{
    Stick(100000, 10);
    Stick(100012, 6);
    ASSERT_EQ(0u, m_Switcher.CurrentWorkingState());
    SProcessedPacket p = Pad(100212, 1);
    EXPECT_EQ(0u, m_Switcher.CurrentWorkingState());
    EXPECT_EQ(eESMotionSuppressed | eESSwitcherSuppressed, p.ExtendedState);
    p = Pad(100312, 1);
    EXPECT_EQ(1u, m_Switcher.CurrentWorkingState());
    EXPECT_EQ(0u, p.ExtendedState);
    EXPECT_EQ(0u, p.SuppressFlags);
}

TEST_F(PDWMSwitcherTest, PrioritiesDecideWhoTakesOver)
{
    // No priority: the first packet of the other device starts the interim state.
    m_Switcher.m_ulPriorityDeviceState = CPDWMSwitcher::ePriorityNone;
    Stick(100000);
    EXPECT_EQ(0u, m_Switcher.CurrentWorkingState());
    Stick(100300);
    ASSERT_EQ(2u, m_Switcher.CurrentWorkingState());
    Pad(100400, 1);
    EXPECT_EQ(0u, m_Switcher.CurrentWorkingState());

    // Touchpad priority: stick motion never takes over, and a touch ends stick working at once.
    m_Switcher.m_ulPriorityDeviceState = CPDWMSwitcher::ePriorityTouchPad;
    ASSERT_EQ(1, m_Switcher.ReInitParameters());
    for (uint32_t time = 200000; time < 201000; time += 10)
        Stick(time, 100, 100);
    EXPECT_EQ(1u, m_Switcher.CurrentWorkingState());
    m_Switcher.SetWorkingState(eWorkingStick);
    SProcessedPacket p = Pad(205000, 1);
    EXPECT_EQ(1u, m_Switcher.CurrentWorkingState());
    EXPECT_EQ(0u, p.ExtendedState);
}

TEST_F(PDWMSwitcherTest, RestartsAndSumClearingAndTheItemsThatDoNothing)
{
    Stick(100000, 10);
    EXPECT_EQ(10, m_Switcher.m_lStickMotionSumX);
    EXPECT_EQ(100000u, m_Switcher.m_ulLastStickTime);
    m_Switcher.SetWorkingState(eWorkingStick);
    EXPECT_EQ(1, m_Switcher.ReInitParameters());
    EXPECT_EQ(1u, m_Switcher.CurrentWorkingState());
    EXPECT_EQ(0, m_Switcher.m_lStickMotionSumX);
    // The last stick time is gone too: a touch right after it is not stick-active.
    EXPECT_EQ(0u, Pad(100050, 1).ExtendedState);

    m_Switcher.m_lTouchPadMotionSumX = 100;
    m_Switcher.m_lTouchPadMotionSumY = -100;
    m_Switcher.ClearMotionAccumulations();
    EXPECT_EQ(0, m_Switcher.m_lTouchPadMotionSumX);
    EXPECT_EQ(0, m_Switcher.m_lTouchPadMotionSumY);

    uint32_t access = 0x1234;
    EXPECT_EQ(API_SUCCESS, m_Switcher.APIValidateItem(nullptr, 0x1000359, access, API_REQUEST_SET));
    EXPECT_EQ(0x1234u, access);
    EXPECT_EQ(API_SUCCESS, m_Switcher.APIGetItem(nullptr, 0xFFFFFFFF, eDefaultState));
    EXPECT_EQ(API_SUCCESS, m_Switcher.APISetItem(nullptr, 0));
    EXPECT_EQ(API_SUCCESS, m_Switcher.APISaveState());
    EXPECT_EQ(1u, m_Switcher.CurrentWorkingState());
}

TEST_F(PDWMSwitcherTest, LentButtonsGoIntoTheStatusWordOfEveryPacketKind)
{
    m_Switcher.AddNubletButtons(0x2);
    m_Switcher.AddNubletButtons(0x10000);
    m_Switcher.RemoveNubletButtons(0x10000);
    ASSERT_EQ(0x2u, m_Switcher.GetNubletButtons());
    for (EPacketType type : {ePacketAbsolute, ePacketRelative, ePacketExtendedWMode, ePacketUninterpreted, ePacketTrundix})
    {
        SCOPED_TRACE(type);
        SRawPacket raw;
        std::memset(&raw, 0x5A, sizeof raw);
        raw.PacketType = type;
        SRawPacket expected = raw;
        if (uint32_t* status = expected.Status())
            *status |= 0x2;
        m_Switcher.SetNubletButtonState(&raw);
        EXPECT_EQ(0, std::memcmp(&expected, &raw, sizeof raw));
    }
    m_Switcher.SetNubletButtonState(nullptr);
}

TEST_F(PDWMSwitcherTest, WrappingAndBackwardTimesAndWildMotionGiveDefinedVerdicts)
{
    // The interim state begins just before the clock wraps and ends 250 ms later, after it.
    Stick(0xFFFFFF70u, 10);
    Stick(0xFFFFFF80u, 6);
    ASSERT_EQ(0u, m_Switcher.CurrentWorkingState());
    Stick(0x00000079u);
    EXPECT_EQ(0u, m_Switcher.CurrentWorkingState());
    Stick(0x0000007Au);
    EXPECT_EQ(2u, m_Switcher.CurrentWorkingState());
    // A touch stamped 100 ms before the last stick packet is as near to it as one 100 ms after.
    SProcessedPacket p = Pad(0x0000007Au - 100, 1);
    EXPECT_EQ(kStickActive, p.ExtendedState & kStickActive);
    // Times far apart either way: half the clock's range is the largest distance.
    p = Pad(0x8000007Au, 1);
    EXPECT_EQ(0u, p.ExtendedState & eESSwitcherSuppressed);

    // The most negative motion reaches any threshold; sums wrap instead of overflowing.
    ASSERT_EQ(1, m_Switcher.ReInitParameters());
    Stick(1000000, INT_MIN, INT_MIN);
    EXPECT_EQ(0u, m_Switcher.CurrentWorkingState());
    m_Switcher.SetWorkingState(eWorkingStick);
    uint32_t time = 2000000;
    for (int32_t motion : {INT_MAX, INT_MAX, INT_MIN, INT_MIN})
        for (uint32_t fingers : {0u, 1u, 2u, 255u, 0xFFFFFFFFu})
        {
            SCOPED_TRACE(fingers);
            time += 1000;
            SProcessedPacket wild = Pad(time, fingers, motion, motion);
            EXPECT_EQ(2u, m_Switcher.CurrentWorkingState());
            EXPECT_EQ((fingers & kExtraFingerCountMask) ? eESMotionSuppressed : 0u, wild.ExtendedState);
            Stick(time, motion, motion);
        }
}

// --- The one switcher of the driver, fed by a real touchpad filter ---

class PDWMSwitcherPipelineTest : public TPPipelineTest
{
protected:
    // The origination zone: x 1000 to 3500, y 1500 to 4500.
    static constexpr int32_t kInsideX = 2000;
    static constexpr int32_t kOutsideX = 5000;
    static constexpr int32_t kY = 3000;

    void TearDown() override
    {
        // The switcher outlives every test: it leaves as the module load made it.
        CPDWMSwitcher& switcher = Switcher();
        switcher.SetFilter(nullptr);
        switcher.RemoveNubletButtons(0xFFFFFFFF);
        ClearHives();
        ReloadHives();
        switcher.SetEnabled(1);
        switcher.APILoadState(eCurrentState);
        switcher.SetEnabled(0);
        TPPipelineTest::TearDown();
    }

    CPDWMSwitcher& Switcher() { return m_pDriver->GetPDWMSwitcher(); }

    // A clickable pad whose buttons sit elsewhere, with its origination zone from the user's hive;
    // its "KnapdeckButtonMode" turns the switcher on and the switcher knows its filter, as the
    // driver core makes it know the filter it made last.
    CPipelineFilter& MakeSharedPad()
    {
        const std::string zone = "Software\\Qelvaro\\Ravlin\\TouchPadPS2\\ZoneManager\\Origination\\0";
        AddUserDWORD(zone, "Shape", 0);
        AddUserDWORD(zone, "Operator", 1);
        AddUserBinary(zone, "ZoneSpec", veltrap_test::Words({1000, 4500, 2500, 3000}));
        ReloadHives();
        CPipelineFilter& filter = MakeProbePipeline<CPipelineFilter>([](CPipelineDevice& device) {
            device.m_ulExtCapabilities4 = 0x100000;
            device.SetNonStandardKnapdeck(1);
        });
        EXPECT_EQ(API_SUCCESS, filter.APILoadState(eCurrentState));
        QuietMotionGuards(filter);
        m_pDevice->SetDelayedPacketTypes(0);
        EXPECT_EQ(API_SUCCESS, filter.SetAttributes(0x1000241, 0));
        EXPECT_EQ(1, Switcher().IsEnabled());
        Switcher().SetFilter(&filter);
        EXPECT_EQ(1, Switcher().ReInitParameters());
        return filter;
    }

    static void Advance(uint32_t milliseconds) { filter_test::g_Milliseconds += milliseconds; }
    // A touchpad packet 12 ms after the last event, stamped by the driver's clock.
    SProcessedPacket Touch(int32_t x, int32_t y, uint32_t status = 0)
    {
        Advance(12);
        Send(AbsoluteRaw(x, y, 40, GetMillisecondTimeStamp(), status));
        return Last();
    }
    SProcessedPacket Lift()
    {
        Advance(12);
        Send(AbsoluteRaw(0, 0, 0, GetMillisecondTimeStamp()));
        return Last();
    }
    // A stick packet as a stick filter hands it in, at the clock's time.
    SProcessedPacket Stick(int32_t dx, EDeviceType type = edtNublet)
    {
        Advance(12);
        SProcessedPacket packet = StickPacket(GetMillisecondTimeStamp(), dx);
        EXPECT_EQ(1, Switcher().ProcessPacket(&packet, type, nullptr));
        return packet;
    }
    void ToStickWorking()
    {
        Stick(10, edtOrvaneStick);
        Stick(6);
        Advance(250 - 12);
        Stick(0);
        ASSERT_EQ(2u, Switcher().CurrentWorkingState());
    }
    // One stroke of `packets` packets, 30 counts apart along X from x; whether any packet was
    // not marked as the stick's.
    bool Stroke(int32_t x, int packets, uint32_t status = 0)
    {
        bool unmarked = false;
        for (int i = 0; i < packets; ++i)
        {
            const SProcessedPacket p = Touch(x + 30 * i, kY, status);
            m_ulStrokeFingers = FingerCountOf(p);
            if (!(p.ExtendedState & eESMotionSuppressed) || !(p.SuppressFlags & eSFMotion))
                unmarked = true;
        }
        Lift();
        return unmarked;
    }

    // The finger count of the last stroke's packets.
    uint32_t m_ulStrokeFingers = 0;
};

TEST_F(PDWMSwitcherPipelineTest, EveryTouchpadPacketRightAfterStickMotionIsSuppressed)
{
    MakeSharedPad();
    Touch(kInsideX, kY);
    EXPECT_EQ(0u, Last().ExtendedState & kStickActive);
    Stick(1);
    Advance(100 - 12);
    SProcessedPacket p = Touch(kInsideX, kY);
    EXPECT_EQ(kStickActive, p.ExtendedState & kStickActive);
    EXPECT_EQ(eSFMotion, p.SuppressFlags & eSFMotion);
    p = Lift();
    EXPECT_EQ(0u, FingerCountOf(p));
    EXPECT_EQ(kStickActive, p.ExtendedState & kStickActive);
    Advance(300);
    EXPECT_EQ(0u, Touch(kInsideX, kY).ExtendedState & kStickActive);
    EXPECT_EQ(1u, Switcher().CurrentWorkingState());

    // A disabled pad leaves the stick working.
    m_pDevice->SetDisableState(0x1);
    Filter(AbsoluteRaw(kInsideX, kY, 40, GetMillisecondTimeStamp()));
    EXPECT_EQ(2u, m_pDevice->CurrentWorkingState());
    m_pDevice->SetDisableState(0);
}

TEST_F(PDWMSwitcherPipelineTest, OnlyOneFingerMovingFromTheOriginationZoneAfterTypingWinsThePadBack)
{
    MakeSharedPad();
    ToStickWorking();
    Advance(1000);
    // Two fingers, however far they move, and one finger landing outside the zone stay marked.
    EXPECT_FALSE(Stroke(kInsideX, 40, eRawTwoFingers));
    EXPECT_EQ(2u, m_ulStrokeFingers);
    EXPECT_FALSE(Stroke(kOutsideX, 40));
    EXPECT_EQ(2u, Switcher().CurrentWorkingState());

    // Typing keeps the stick working for the keyboard time-out.
    m_pDriver->DispatchKeyboardHooks(0x1E, 0);
    ASSERT_EQ(GetMillisecondTimeStamp(), CPalmDetect::s_ulKBTimeStamp);
    Advance(1000);
    EXPECT_FALSE(Stroke(kInsideX, 40));
    EXPECT_EQ(2u, Switcher().CurrentWorkingState());

    // Then a finger in the zone sums its motion and wins once 125 counts are reached.
    Advance(1000);
    int32_t sum = 0;
    for (int i = 0; i < 40 && Switcher().CurrentWorkingState() == 2; ++i)
    {
        const SProcessedPacket p = Touch(kInsideX + 10 * i, kY);
        sum += p.MotionX;
        const bool won = sum >= 125;
        EXPECT_EQ(won ? 1u : 2u, Switcher().CurrentWorkingState()) << i;
        EXPECT_EQ(won ? 0u : eESMotionSuppressed, p.ExtendedState & eESMotionSuppressed) << i;
    }
    EXPECT_EQ(1u, Switcher().CurrentWorkingState());
    EXPECT_FALSE(Touch(kInsideX + 400, kY).ExtendedState & eESMotionSuppressed);
}

TEST_F(PDWMSwitcherPipelineTest, ALentStickMiddleClickSuppressesThePadsMotion)
{
    MakeSharedPad();
    Touch(kInsideX, kY);
    EXPECT_EQ(0u, Touch(kInsideX + 30, kY).ExtendedState & eESMotionSuppressed);
    Switcher().AddNubletButtons(0x2);
    SProcessedPacket p = Touch(kInsideX + 60, kY);
    EXPECT_EQ(eESMotionSuppressed, p.ExtendedState & eESMotionSuppressed);
    EXPECT_EQ(eSFMotion, p.SuppressFlags & eSFMotion);
    Switcher().RemoveNubletButtons(0x2);
    EXPECT_EQ(0u, Touch(kInsideX + 90, kY).ExtendedState & eESMotionSuppressed);
    EXPECT_EQ(1u, Switcher().CurrentWorkingState());
}

TEST_F(PDWMSwitcherPipelineTest, TheDriversSettingsLoadReadsTheSwitchersSettingsAndRestartsIt)
{
    const struct
    {
        const char* name;
        uint32_t value;
        uint32_t (CPDWMSwitcher::*get)() const;
        uint32_t defaultValue;
    } settings[] = {
        {"PriorityDeviceState", 1, &CPDWMSwitcher::GetPriorityDeviceState, 2},
        {"StickActivityTimeout", 300, &CPDWMSwitcher::GetStickActivityTimeout, 250},
        {"TouchPadActivityTimeOut", 310, &CPDWMSwitcher::GetTouchPadActivityTimeOut, 250},
        {"StickMotionThreshold", 20, &CPDWMSwitcher::GetStickMotionThreshold, 15},
        {"TouchPadMotionThreshold", 200, &CPDWMSwitcher::GetTouchPadMotionThreshold, 125},
        {"KeyboardPressTimeOut", 1500, &CPDWMSwitcher::GetKeyboardPressTimeOut, 2000},
        {"InterimStateNubletInUseTime", 400, &CPDWMSwitcher::GetInterimStateNubletInUseTime, 250},
    };
    for (const auto& setting : settings)
        AddDriverParameter(setting.name, setting.value);

    // Without the driver's registry object the defaults stay.
    CRegistryBase* registry = CParameter::s_pTPDriver;
    CParameter::s_pTPDriver = nullptr;
    CPDWMSwitcher alone;
    EXPECT_EQ(API_SUCCESS, alone.APILoadState(eCurrentState));
    CParameter::s_pTPDriver = registry;
    for (const auto& setting : settings)
        EXPECT_EQ(setting.defaultValue, (alone.*setting.get)()) << setting.name;

    MakeSharedPad();
    Switcher().SetWorkingState(eWorkingStick);
    LoadState();
    for (const auto& setting : settings)
        EXPECT_EQ(setting.value, (Switcher().*setting.get)()) << setting.name;
    EXPECT_EQ(1u, Switcher().CurrentWorkingState());
}

TEST_F(PDWMSwitcherPipelineTest, AClickOnThePadStartsItsWayBackAgain)
{
    CPipelineFilter& filter = MakeSharedPad();
    // Presses decoded by finger count.
    ASSERT_EQ(API_SUCCESS, filter.SetAttributes(0x1000241, 0x4));
    ToStickWorking();
    Advance(3000);
    int32_t before = 0;
    int step = 0;
    for (; before < 80 && step < 100; ++step)
        before += Touch(kInsideX + 10 * step, kY).MotionX;
    ASSERT_EQ(2u, Switcher().CurrentWorkingState());

    // The click forgets the motion so far: the pad wins once the motion from the click on reaches 125.
    const SProcessedPacket press = Touch(kInsideX + 10 * step++, kY, eRawMiddleButton);
    ASSERT_EQ(eFSLeftButton, press.FingerState & eFSLeftButton);
    int32_t sum = press.MotionX;
    for (; Switcher().CurrentWorkingState() == 2 && step < 100; ++step)
    {
        const SProcessedPacket p = Touch(kInsideX + 10 * step, kY);
        sum += p.MotionX;
        EXPECT_EQ(sum >= 125 ? 1u : 2u, Switcher().CurrentWorkingState()) << step;
    }
    EXPECT_EQ(1u, Switcher().CurrentWorkingState());
}
