// Corners of the touchpad: corner taps and the last matching corner, the raised bottom corners of
// a clickable pad, the corner double tap that switches the device, held and ended corner touches,
// and the two- and three-finger tap actions.
#include "TPPipelineFixture.h"

#include "PalmDetect.h"

#include <algorithm>
#include <cmath>

class TPCornersTest : public TPPipelineTest
{
public:
    CPipelineFilter& MakeCornerPipeline(const std::function<void(CPipelineDevice&)>& words = nullptr)
    {
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) {
            device.m_ulLowReportRate = 80;
            device.m_ulReportRateHigh = 0;
            if (words)
                words(device);
        });
        QuietMotionGuards(filter);
        filter.m_bSecGestures = 1;
        return filter;
    }

    // A point 100 counts inside a corner.
    void CornerPoint(const CPipelineFilter& f, int corner, int32_t& x, int32_t& y)
    {
        switch (corner)
        {
        case 0:
            x = f.m_lTopLeftCornerX - 100, y = f.m_lTopLeftCornerY + 100;
            break;
        case 1:
            x = f.m_lTopRightCornerX + 100, y = f.m_lTopRightCornerY + 100;
            break;
        case 2:
            x = f.m_lBottomLeftCornerX - 100, y = f.m_lBottomLeftCornerY - 100;
            break;
        default:
            x = f.m_lBottomRightCornerX + 100, y = f.m_lBottomRightCornerY - 100;
            break;
        }
    }

    SProcessedPacket Touch(int32_t x, int32_t y, uint32_t status = 0)
    {
        Send(AbsoluteRaw(x, y, 40, m_ulTime += 12, status));
        return Last();
    }
    SProcessedPacket Lift()
    {
        Send(AbsoluteRaw(0, 0, 0, m_ulTime += 12));
        return Last();
    }
    SProcessedPacket Tap(int32_t x, int32_t y, uint32_t packets = 8, uint32_t status = 0)
    {
        for (uint32_t i = 0; i < packets; ++i)
            Touch(x, y, status);
        return Lift();
    }
    // What the click packets after a tap carry, ORed (FingerState, SuppressFlags), over n packets.
    void Following(uint32_t n, uint32_t& fingerState, uint32_t& suppress, uint32_t& clicks)
    {
        fingerState = suppress = clicks = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            const SProcessedPacket p = Lift();
            if (!(p.FingerState & eFSTapClick))
                continue;
            ++clicks;
            fingerState |= p.FingerState;
            suppress |= p.SuppressFlags;
        }
    }
    size_t Toggles() const
    {
        return std::count_if(m_pDevice->m_Work.begin(), m_pDevice->m_Work.end(),
                             [](uint32_t w) { return w == eWorkTouchZoneDisable || w == eWorkTouchZoneEnable; });
    }

    uint32_t m_ulTime = 1000;
};

TEST_F(TPCornersTest, ACornerTapCarriesTheLastMatchingCornersBitAndAction)
{
    struct SCase
    {
        const char* name;
        int corner;
        std::function<void(CPipelineFilter&)> setUp;
        uint32_t fingerBits, suppressBits, actionBit;
    };
    const SCase cases[] = {
        {"top-left", 0, [](CPipelineFilter& f) { f.m_ulTopLeftCornerAction = 2; }, eFSTopLeftTap, 0, eFSRightDecoded},
        {"top-right", 1, [](CPipelineFilter& f) { f.m_ulTopRightCornerAction = 4; }, eFSTopRightTap, 0,
         eFSMiddleDecoded},
        {"bottom-left", 2, [](CPipelineFilter& f) { f.m_ulBottomLeftCornerAction = 2; }, kCornerTapBits[2], 0,
         eFSRightDecoded},
        {"bottom-right", 3, [](CPipelineFilter& f) { f.m_ulBottomRightCornerAction = 4; }, kCornerTapBits[3], 0,
         eFSMiddleDecoded},
        {"top-right action 64", 1, [](CPipelineFilter& f) { f.m_ulTopRightCornerAction = 64; }, 0, eSFTopRightExtraTap,
         eFSLeftDecoded},
        {"top-left with bottom-left covering it",
         0,
         [](CPipelineFilter& f) {
             f.m_ulTopLeftCornerAction = 2;
             f.m_ulBottomLeftCornerAction = 4;
             f.m_lBottomLeftCornerY = 100000;
         },
         kCornerTapBits[2], 0, eFSMiddleDecoded},
        {"corner of flag 2", 0,
         [](CPipelineFilter& f) {
             f.m_ulTopLeftCornerAction = 2;
             f.m_ulTopLeftCornerFlag = 2;
         },
         0, 0, eFSLeftDecoded},
        {"corners off", 0,
         [](CPipelineFilter& f) {
             f.m_ulTopLeftCornerAction = 2;
             f.m_bSecGestures = 0;
         },
         0, 0, eFSLeftDecoded},
    };
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeCornerPipeline();
        c.setUp(filter);
        int32_t x, y;
        CornerPoint(filter, c.corner, x, y);
        ASSERT_TRUE(Tap(x, y).ExtendedState & eESTapDecoded) << c.name;
        uint32_t fingerState, suppress, clicks;
        Following(20, fingerState, suppress, clicks);
        EXPECT_EQ(10u, clicks) << c.name;
        EXPECT_EQ(c.fingerBits, fingerState & kFingerStateCornerTaps) << c.name;
        EXPECT_EQ(c.suppressBits, suppress & eSFTopRightExtraTap) << c.name;
        EXPECT_EQ(c.actionBit, fingerState & (eFSLeftDecoded | eFSRightDecoded | eFSMiddleDecoded)) << c.name;
    }

    // Two fingers fire no corner.
    CPipelineFilter& filter = MakeCornerPipeline();
    filter.m_ulTopLeftCornerAction = 2;
    int32_t x, y;
    CornerPoint(filter, 0, x, y);
    ASSERT_TRUE(Tap(x, y, 8, eRawTwoFingers).ExtendedState & eESTapDecoded);
    uint32_t fingerState, suppress, clicks;
    Following(30, fingerState, suppress, clicks);
    EXPECT_EQ(0u, fingerState & kFingerStateCornerTaps);
    EXPECT_TRUE(fingerState & eFSTwoFingerTap);
}

TEST_F(TPCornersTest, AClickablePadsButtonModeRaisesTheBottomCorners)
{
    for (uint32_t mode : {0x1u, 0x9u})
    {
        CPipelineFilter& filter = MakeCornerPipeline([](CPipelineDevice& d) { d.m_ulExtCapabilities4 = 0x100000; });
        filter.m_ulBottomLeftCornerAction = 2;
        filter.m_ulKnapdeckButtonMode = mode;
        filter.m_ulLeftButtonZoneT = filter.GetYAxis().UsableLow + 600;
        const int32_t x = filter.m_lBottomLeftCornerX - 100;
        const int32_t y = filter.m_lBottomLeftCornerY + 300;
        ASSERT_TRUE(Tap(x, y).ExtendedState & eESTapDecoded) << mode;
        uint32_t fingerState, suppress, clicks;
        Following(20, fingerState, suppress, clicks);
        EXPECT_EQ(mode == 0x9 ? kCornerTapBits[2] : 0u, fingerState & kFingerStateCornerTaps) << mode;
    }
}

TEST_F(TPCornersTest, ADoubleTapInACornerSwitchesTheDeviceOnce)
{
    struct SCase
    {
        const char* name;
        int corner;
        uint32_t action;
        uint32_t taps;
        uint32_t gap;
        size_t toggles;
    };
    const SCase cases[] = {
        {"top-left 32, two taps", 0, 32, 2, 3, 1},
        {"top-left 32, three taps", 0, 32, 3, 3, 1},
        {"top-left 32, four taps", 0, 32, 4, 3, 2},
        {"top-left 32, taps 600 ms apart", 0, 32, 2, 40, 0},
        {"top-right 32", 1, 32, 2, 3, 0},
        {"bottom-left 32", 2, 32, 2, 3, 0},
        {"bottom-right 32", 3, 32, 2, 3, 0},
    };
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeCornerPipeline();
        filter.m_ulTopLeftCornerAction = filter.m_ulTopRightCornerAction = c.action;
        filter.m_ulBottomLeftCornerAction = filter.m_ulBottomRightCornerAction = c.action;
        int32_t x, y;
        CornerPoint(filter, c.corner, x, y);
        for (uint32_t t = 0; t < c.taps; ++t)
        {
            Tap(x, y);
            for (uint32_t i = 0; i < c.gap; ++i)
                Lift();
        }
        EXPECT_EQ(c.toggles, Toggles()) << c.name;
    }

    // The second tap of a top-left pair carries 0x20 (an action that leaves the device on, to see
    // the click); a top-right pair of action 64 the corner bit.
    for (int corner : {0, 1})
    {
        CPipelineFilter& filter = MakeCornerPipeline();
        filter.m_ulTopLeftCornerAction = 2;
        filter.m_ulTopRightCornerAction = 64;
        int32_t x, y;
        CornerPoint(filter, corner, x, y);
        Tap(x, y);
        uint32_t fingerState, suppress, clicks;
        Following(20, fingerState, suppress, clicks);
        EXPECT_EQ(0u, suppress & eSFDoubleTapToggle) << corner;
        Tap(x, y);
        Following(20, fingerState, suppress, clicks);
        if (corner == 0)
        {
            EXPECT_EQ(eSFDoubleTapToggle, suppress & eSFDoubleTapToggle);
        }
        else
        {
            EXPECT_EQ(kCornerTapBits[1], fingerState & kCornerTapBits[1]);
        }
    }
}

TEST_F(TPCornersTest, WithTappingOffOnlyTheSwitchingDoubleTapActs)
{
    CPipelineFilter& filter = MakeCornerPipeline();
    filter.m_bGestureTapping = 0;
    filter.m_ulDoubleTapOnOffDeviceWhenTapDisabled = 1;
    filter.m_ulTopLeftCornerAction = 32;
    EXPECT_FALSE(Tap(3000, 3000).ExtendedState & eESTapDecoded);
    int32_t x, y;
    CornerPoint(filter, 0, x, y);
    uint32_t fingerState, suppress, clicks;
    Tap(x, y);
    Lift();
    Tap(x, y);
    Following(20, fingerState, suppress, clicks);
    EXPECT_EQ(1u, Toggles());
    EXPECT_EQ(0u, clicks);
}

TEST_F(TPCornersTest, CornerTouchesFireByTheirFlag)
{
    struct SCase
    {
        const char* name;
        uint32_t flag;
        uint32_t action;
        uint32_t packets;
        int32_t step;
        // Packets that carried the corner bit while touching, and on the lift.
        uint32_t whileTouching;
        bool onLift;
        size_t toggles;
    };
    const SCase cases[] = {
        {"held, flag 2", 2, 2, 60, 0, 1, false, 0},
        // Switching the device off takes the packet's bits.
        {"held, flag 2, action 32", 2, 32, 60, 0, 0, false, 1},
        {"held too short", 2, 2, 40, 0, 0, false, 0},
        {"held, flag 1", 1, 2, 60, 0, 0, false, 0},
        {"circling, flag 2", 2, 2, 60, 150, 0, false, 0},
        {"ended, flag 4", 4, 2, 45, 0, 0, true, 0},
        {"ended too short, flag 4", 4, 2, 40, 0, 0, false, 0},
        {"ended, flag 2", 2, 2, 45, 0, 1, false, 0},
    };
    for (const SCase& c : cases)
    {
        CPipelineFilter& filter = MakeCornerPipeline();
        filter.m_ulTopLeftCornerFlag = c.flag;
        filter.m_ulTopLeftCornerAction = c.action;
        // Deep in the corner, for a finger that circles there.
        const int32_t x = filter.m_lTopLeftCornerX - 300;
        const int32_t y = filter.m_lTopLeftCornerY + 300;
        uint32_t touching = 0;
        for (uint32_t i = 0; i < c.packets; ++i)
        {
            const double angle = 0.2 * i;
            const SProcessedPacket p = Touch(x + static_cast<int32_t>(c.step * std::cos(angle)),
                                             y + static_cast<int32_t>(c.step * std::sin(angle)));
            if (p.FingerState & kCornerTapBits[0])
            {
                ++touching;
                EXPECT_TRUE(p.FingerState & eFSRightDecoded || c.action == 32) << c.name;
            }
        }
        const SProcessedPacket lift = Lift();
        EXPECT_EQ(c.whileTouching, touching) << c.name;
        EXPECT_EQ(c.onLift, (lift.FingerState & kCornerTapBits[0]) != 0) << c.name;
        EXPECT_EQ(c.toggles, Toggles()) << c.name;
    }
}

TEST_F(TPCornersTest, MultiFingerTapActionsAndTheSwitchingTap)
{
    CPipelineFilter& filter = MakeCornerPipeline();
    filter.m_ul2FingerTapAction = 2;
    filter.m_ul3FingerTapAction = 4;
    struct SCase
    {
        uint32_t fingerState, flags, result, decoded;
    };
    const SCase cases[] = {
        {0x40000000, 3, 1, eFSRightDecoded}, {0x40000000, 1, 1, 0}, {0x40000000, 2, 1, 0},
        {0x80000000, 0, 1, eFSMiddleDecoded}, {0x1000000, 3, 0, 0},  {0, 3, 0, 0},
    };
    for (const SCase& c : cases)
    {
        filter.m_ulMultiFingerTapFlags = c.flags;
        SProcessedPacket packet = {};
        packet.FingerState = c.fingerState;
        EXPECT_EQ(static_cast<int>(c.result), filter.SetMultipleFingerTapAction(&packet)) << std::hex << c.fingerState;
        EXPECT_EQ(c.decoded, packet.FingerState & (eFSRightDecoded | eFSMiddleDecoded)) << std::hex << c.fingerState;
    }

    // A two-finger tap on the pad adds its action on its click.
    filter.m_ulMultiFingerTapFlags = 3;
    ASSERT_TRUE(Tap(3000, 3000, 8, eRawTwoFingers).ExtendedState & eESTapDecoded);
    uint32_t fingerState, suppress, clicks;
    Following(30, fingerState, suppress, clicks);
    EXPECT_EQ(static_cast<uint32_t>(eFSTwoFingerTap), fingerState & (eFSTwoFingerTap | eFSThreeFingerTap));
    EXPECT_TRUE(fingerState & eFSRightDecoded);
    EXPECT_FALSE(fingerState & eFSLeftDecoded);

    // The switching tap: one finger, a corner of flag 1 and action 32.
    struct SSwitch
    {
        uint32_t secGestures, flag, action, fingers, result;
    };
    const SSwitch switches[] = {
        {1, 1, 32, 1, 1}, {0, 1, 32, 1, 0}, {1, 2, 32, 1, 0}, {1, 1, 2, 1, 0}, {1, 1, 32, 2, 0},
    };
    for (const SSwitch& s : switches)
    {
        CPipelineFilter& f = MakeCornerPipeline();
        f.m_bSecGestures = s.secGestures;
        f.m_ulTopLeftCornerFlag = s.flag;
        f.m_ulTopLeftCornerAction = s.action;
        int32_t x, y;
        CornerPoint(f, 0, x, y);
        Touch(x, y, s.fingers == 2 ? static_cast<uint32_t>(eRawTwoFingers) : 0u);
        EXPECT_EQ(static_cast<int>(s.result), f.IsEnableDisableTap()) << s.secGestures << s.flag << s.action;
    }
}

TEST_F(TPCornersTest, GesturesBit8KeepsTheClickWithoutItsAction)
{
    CPipelineFilter& filter = MakeCornerPipeline();
    filter.m_bGestureBit8 = 1;
    ASSERT_TRUE(Tap(3000, 3000).ExtendedState & eESTapDecoded);
    uint32_t fingerState, suppress, clicks;
    Following(20, fingerState, suppress, clicks);
    EXPECT_EQ(10u, clicks);
    EXPECT_FALSE(fingerState & eFSLeftDecoded);
}

TEST_F(TPCornersTest, TheDoubleTapWindowItemBoundsTheCornerDoubleTap)
{
    struct SCase
    {
        uint32_t window;
        // Lift packets between the taps: 12 ms each, the taps' lifts 144 or 348 ms apart.
        uint32_t gap;
        size_t toggles;
    };
    // 0 gives the window its 500 ms again.
    const SCase cases[] = {{200, 3, 1}, {200, 20, 0}, {0, 20, 1}, {400, 20, 1}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.window << " " << c.gap);
        CPipelineFilter& filter = MakeCornerPipeline();
        filter.m_ulTopLeftCornerAction = 32;
        ASSERT_EQ(API_SUCCESS, Set(ITEM_DOUBLE_TAP_WINDOW, c.window));
        EXPECT_EQ(c.window ? c.window : 500u, filter.m_ulDoubleTapWindow);
        int32_t x, y;
        CornerPoint(filter, 0, x, y);
        Tap(x, y);
        for (uint32_t i = 0; i < c.gap; ++i)
            Lift();
        Tap(x, y);
        EXPECT_EQ(c.toggles, Toggles());
    }
}
