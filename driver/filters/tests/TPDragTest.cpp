// Drags on the touchpad filter: the drag start of a touch during a tap's click, the locking drag
// and its end by a tap, the deferred second click of a double tap, the finger-count rule,
// hold-to-drag, the forced lock, the release of a locked drag that reaches the X server, and its
// automatic release on the driver's timer.
#include "TPPipelineFixture.h"

#include "PalmDetect.h"

#include <chrono>
#include <random>
#include <thread>

namespace
{
class CDragFilter : public CPipelineFilter
{
public:
    using CPipelineFilter::CPipelineFilter;
    using CTPFilter::m_bAllowDragWith2ndFinger;
    using CTPFilter::m_bForcedDragLock;
    using CTPFilter::m_bGestureLockingDrag;
    using CTPFilter::m_bGestureTapAndHoldDrag;
    using CTPFilter::m_DragLockReleaseTimer;
    using CTPFilter::m_ulArtifactZFloor;
    using CTPFilter::m_ulDragFingerCount;
    using CTPFilter::m_ulDragLockAutoReleaseTime;
    using CTPFilter::m_ulEnableImmediateDragLockRelease;
    using CTPFilter::m_ulForceReleaseDragLockAutoReleaseTime;
    using CTPFilter::m_ulMaxFastDragXRadiusMicrons;
    using CTPFilter::m_ulMaxFastDragYRadiusMicrons;
    using CTPFilter::m_ulTouchHoldToDragTimeOut;
};
}  // namespace

class TPDragTest : public TPPipelineTest
{
public:
    void SetUp() override
    {
        TPPipelineTest::SetUp();
        CFakeXBridge::ClearPosts();
    }

    // A touchpad at 80 packets per second, tapping and dragging on, its motion guards off.
    CDragFilter& MakeDragPipeline(const std::function<void(CPipelineDevice&)>& words = nullptr)
    {
        CDragFilter& filter = MakeProbePipeline<CDragFilter>(words);
        filter.m_bGestureTapping = 1;
        filter.m_bGestureTapAndHoldDrag = 1;
        filter.m_bGestureLockingDrag = 0;
        CFakeXBridge::ClearPosts();
        return filter;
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
    SProcessedPacket Tap(int32_t x, int32_t y, uint32_t packets = 8)
    {
        for (uint32_t i = 0; i < packets; ++i)
            Touch(x, y);
        return Lift();
    }
    // A stroke from (x, y) by dx over the given packets, then the lift.
    SProcessedPacket Stroke(int32_t x, int32_t y, int32_t dx, uint32_t packets)
    {
        for (uint32_t i = 0; i < packets; ++i)
            Touch(x + dx * static_cast<int32_t>(i) / static_cast<int32_t>(packets), y);
        return Lift();
    }
    // The left button's presses (+1) and releases (-1) that reached the X server.
    std::vector<int> LeftButton()
    {
        std::vector<int> events;
        for (const SFakeButtonEvent& event : CFakeXBridge::ButtonEvents())
            if (event.device == m_pDevice->XDevice() && event.button == 1)
                events.push_back(event.pressed ? 1 : -1);
        return events;
    }
    bool LeftButtonDown()
    {
        const std::vector<int> events = LeftButton();
        return !events.empty() && events.back() == 1;
    }
    // A drag from a tap at (3000, 3000), locked by its lift with the locking drag on.
    CDragFilter& LockedDrag(const std::function<void(CDragFilter&)>& setUp = nullptr)
    {
        CDragFilter& filter = MakeDragPipeline();
        filter.m_bGestureLockingDrag = 1;
        if (setUp)
            setUp(filter);
        Tap(3000, 3000);
        Stroke(3000, 3000, 1500, 30);
        EXPECT_EQ(1u, filter.m_bDragLocked);
        return filter;
    }

    uint32_t m_ulTime = 1000;
};

TEST_F(TPDragTest, ATouchDuringTheClickDragsByDistanceAndDelay)
{
    struct SCase
    {
        const char* name;
        bool clickPad;
        // The second touch lands during the tap delay, or after it while the click runs.
        bool duringDelay;
        int32_t dx, dy;
        std::function<void(CDragFilter&, CPipelineDevice&)> setUp;
        bool drags;
    };
    // 85 X and 94 Y counts per mm; a clickable pad's radii are 28236 and 25536 microns.
    const SCase cases[] = {
        {"clickable pad, 20 mm during the delay", true, true, 1700, 0, nullptr, true},
        {"clickable pad, 30 mm during the delay", true, true, 2550, 0, nullptr, false},
        {"clickable pad, 12 mm after the delay", true, false, 1020, 0, nullptr, false},
        {"clickable pad, 9 mm along X after the delay", true, false, 765, 0, nullptr, true},
        {"clickable pad, 9 mm along Y after the delay", true, false, 0, 846, nullptr, false},
        {"other pad, 40 mm during the delay", false, true, 3400, 0, nullptr, true},
        {"other pad, 20 mm after the delay", false, false, 1700, 0, nullptr, false},
        {"other pad, 20 mm after the delay over an artifact floor", false, false, 1700, 0,
         [](CDragFilter& f, CPipelineDevice&) { f.m_ulArtifactZFloor = 11; }, true},
        {"tap-and-hold drag off", false, true, 0, 0,
         [](CDragFilter& f, CPipelineDevice&) { f.m_bGestureTapAndHoldDrag = 0; }, false},
        {"buttons held back", false, true, 0, 0,
         [](CDragFilter&, CPipelineDevice& d) { d.SetDoNotSendButtonBitToOS(1); }, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDragFilter& filter = MakeDragPipeline([&](CPipelineDevice& device) {
            device.m_ulExtCapabilities4 = c.clickPad ? 0x100000 : 0;
        });
        ASSERT_TRUE(Tap(3000, 3000).ExtendedState & eESTapDecoded);
        if (!c.duringDelay)
        {
            for (int i = 0; i < 4; ++i)
                Lift();
            ASSERT_EQ(0u, filter.m_ulTapDelayPackets);
            ASSERT_NE(0u, filter.m_ulTapClickPackets);
        }
        if (c.setUp)
            c.setUp(filter, *m_pDevice);
        const SProcessedPacket down = Touch(3000 + c.dx, 3000 + c.dy);
        EXPECT_EQ(c.drags, filter.m_bDragActive != 0);
        if (c.drags)
        {
            // An unlocked drag starts without gain and speed.
            EXPECT_EQ(0u, filter.m_ucGainIndex);
            EXPECT_EQ(0u, filter.m_ulSpeedAvg);
            EXPECT_EQ(1u, filter.m_ulDragFingerCount);
        }
        EXPECT_EQ(c.drags, (down.FingerState & eFSDragButton) != 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.drags, (Touch(3000 + c.dx, 3000 + c.dy).FingerState & eFSDragButton) != 0) << i;
        m_pDevice->SetDoNotSendButtonBitToOS(0);
    }
}

TEST_F(TPDragTest, ALockingDragOutlivesItsLiftAndTheNextTapEndsIt)
{
    for (uint32_t locking : {1u, 0u})
    {
        SCOPED_TRACE(locking);
        CDragFilter& filter = MakeDragPipeline();
        filter.m_bGestureLockingDrag = locking;
        Tap(3000, 3000);
        // The drag: far too long and too far for a tap.
        Stroke(3000, 3000, 1500, 30);
        EXPECT_EQ(locking, filter.m_bDragActive);
        for (int i = 0; i < 20; ++i)
        {
            const SProcessedPacket p = Lift();
            EXPECT_EQ(locking != 0, (p.FingerState & eFSLockButton) != 0) << i;
            EXPECT_EQ(locking != 0, (p.FingerState & eFSLeftDecoded) != 0) << i;
        }
        EXPECT_EQ(locking != 0, LeftButtonDown());
        if (!locking)
        {
            EXPECT_EQ((std::vector<int>{1, -1}), LeftButton());
            continue;
        }
        // The next tap lets go and clicks nothing of its own.
        const SProcessedPacket lift = Tap(4500, 3000);
        EXPECT_FALSE(lift.ExtendedState & eESTapDecoded);
        EXPECT_EQ(0u, filter.m_bDragActive);
        EXPECT_EQ(0u, filter.m_bDragLocked);
        for (int i = 0; i < 30; ++i)
            EXPECT_FALSE(Lift().FingerState & (eFSTapClick | eFSLockButton | eFSLeftDecoded)) << i;
        EXPECT_EQ((std::vector<int>{1, -1}), LeftButton());
    }
}

TEST_F(TPDragTest, ADoubleTapDefersItsSecondClickUntilTheFirstEnds)
{
    CDragFilter& filter = MakeDragPipeline();
    ASSERT_TRUE(Tap(3000, 3000).ExtendedState & eESTapDecoded);
    // The second tap lands during the delay: the first click at once, and a drag.
    const SProcessedPacket down = Touch(3000, 3000);
    EXPECT_TRUE(down.FingerState & eFSTapClick);
    EXPECT_EQ(1u, filter.m_bDragActive);
    for (int i = 0; i < 7; ++i)
        Touch(3000, 3000);
    // Its lift within the tap time defers its tap behind the first click's window.
    const SProcessedPacket lift = Lift();
    EXPECT_EQ(0u, filter.m_bDragActive);
    EXPECT_FALSE(lift.FingerState & (eFSTapClick | eFSDragButton));
    std::vector<uint32_t> clicks;
    for (int i = 0; i < 20; ++i)
        clicks.push_back((Lift().FingerState & eFSTapClick) ? 1 : 0);
    // The deferred click: 50 ms (4 packets, the lift's own first) of nothing, then 125 ms.
    const std::vector<uint32_t> expected = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(expected, clicks);
    EXPECT_EQ(0u, filter.m_bDeferredTap);
    EXPECT_EQ((std::vector<int>{1, -1, 1, -1}), LeftButton());
}

TEST_F(TPDragTest, ADragEndsWhenItsFingerCountChanges)
{
    struct SCase
    {
        uint32_t allowSecondFinger;
        bool stays;
    };
    for (const SCase& c : {SCase{0, false}, SCase{1, true}})
    {
        SCOPED_TRACE(c.allowSecondFinger);
        CDragFilter& filter = MakeDragPipeline();
        filter.m_bAllowDragWith2ndFinger = c.allowSecondFinger;
        Tap(3000, 3000);
        Touch(3000, 3000);
        Touch(3000, 3000);
        ASSERT_EQ(1u, filter.m_bDragActive);
        Touch(3000, 3000, eRawTwoFingers);
        EXPECT_EQ(c.stays, filter.m_bDragActive != 0);
    }

    // A pad that sends whole packet groups keeps its drag.
    CDragFilter& filter = MakeDragPipeline([](CPipelineDevice& device) { device.SetPacketGroupMode(1); });
    filter.m_bDragActive = 1;
    filter.m_ulDragFingerCount = 1;
    filter.m_ulDownPackets = 5;
    SProcessedPacket packet{};
    filter.FingerDownProcessing(&packet, 2);
    EXPECT_EQ(1u, filter.m_bDragActive);
}

TEST_F(TPDragTest, AFingerHeldStillClicksOnceAndDragsWhenItMoves)
{
    CDragFilter& filter = MakeDragPipeline();
    // 300 ms: 24 packets.
    filter.m_ulTouchHoldToDragTimeOut = 300;
    std::vector<int> clicked;
    for (int i = 0; i < 40; ++i)
        if (Touch(3000, 3000).FingerState & eFSTapClick)
            clicked.push_back(i);
    // The packet after the 25th: the touch is longer than the time-out.
    EXPECT_EQ(std::vector<int>{25}, clicked);
    EXPECT_EQ(0u, filter.m_bDragActive);
    EXPECT_EQ((std::vector<int>{1, -1}), LeftButton());

    // Moving on drags, with the button down until the lift.
    for (int i = 1; i <= 10; ++i)
        Touch(3000 + 60 * i, 3000);
    EXPECT_EQ(1u, filter.m_bDragActive);
    EXPECT_TRUE(Touch(3600, 3000).FingerState & eFSDragButton);
    EXPECT_TRUE(LeftButtonDown());
    Lift();
    EXPECT_EQ(0u, filter.m_bDragActive);
    EXPECT_FALSE(LeftButtonDown());

    // Without a time-out nothing fires.
    MakeDragPipeline();
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(Touch(3000, 3000).FingerState & eFSTapClick) << i;
}

TEST_F(TPDragTest, AForcedLockShowsTheLockAndAddsNoClickAction)
{
    for (uint32_t dragActive : {0u, 1u})
    {
        CDragFilter& filter = MakeDragPipeline();
        filter.m_bForcedDragLock = 1;
        filter.m_bDragActive = dragActive;
        const SProcessedPacket p = Lift();
        EXPECT_TRUE(p.FingerState & eFSLockButton) << dragActive;
        EXPECT_EQ(dragActive != 0, (p.FingerState & eFSDragButton) != 0) << dragActive;
        EXPECT_FALSE(p.FingerState & eFSLeftDecoded) << dragActive;
    }
}

TEST_F(TPDragTest, EndingALockedDragSendsTheButtonUpToTheServer)
{
    struct SCase
    {
        const char* name;
        uint32_t forceSensors, delayedTypes;
        int send;
        uint32_t sent;
    };
    const SCase cases[] = {
        {"one empty packet", 0, 0, 1, 1},
        {"two with interpolation", 0, DELAYED_PACKET_INTERPOLATED, 1, 2},
        {"none on a force pad", 1, 0, 1, 0},
        {"none without send", 0, 0, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDragFilter& filter = LockedDrag();
        m_pDevice->m_ulForceCapabilities = c.forceSensors;
        m_pDevice->SetDelayedPacketTypes(c.delayedTypes);
        ASSERT_TRUE(LeftButtonDown());
        filter_test::g_Milliseconds = 777777;
        const uint32_t before = Newest();
        filter.CancelLockingDrag(c.send);
        EXPECT_EQ(0u, filter.m_bDragActive + filter.m_bDragLocked + filter.m_bForcedDragLock +
                          filter.m_ulDragFingerCount);
        EXPECT_EQ(c.sent, Newest() - before);
        if (c.sent)
        {
            const SProcessedPacket last = Last();
            EXPECT_EQ(777777u, last.TimeStamp);
            EXPECT_FALSE(last.FingerState & (eFSDragButton | eFSLockButton));
        }
        EXPECT_EQ(c.sent == 0, LeftButtonDown());
    }

    // The worker's work 1 is the sending end.
    CDragFilter& filter = LockedDrag();
    filter.ScheduleThread(0, eThreadFlagsNone, 1);
    EXPECT_EQ(0u, filter.m_bDragActive);
    EXPECT_FALSE(LeftButtonDown());
}

TEST_F(TPDragTest, TheAutomaticReleaseIsArmedAtTheLiftAndStoppedByATouch)
{
    struct SCase
    {
        const char* name;
        std::function<void(CDragFilter&)> setUp;
        // The timer's delay after the lift, 0 for none.
        uint32_t delay;
    };
    const SCase cases[] = {
        {"release time set", [](CDragFilter& f) { f.m_ulDragLockAutoReleaseTime = 300; }, 300},
        {"no release time", nullptr, 0},
        {"forced lock, immediate release",
         [](CDragFilter& f) {
             f.m_bForcedDragLock = 1;
             f.m_ulForceReleaseDragLockAutoReleaseTime = 700;
             f.m_ulEnableImmediateDragLockRelease = 1;
         },
         1},
        {"forced lock without immediate release",
         [](CDragFilter& f) {
             f.m_bForcedDragLock = 1;
             f.m_ulForceReleaseDragLockAutoReleaseTime = 700;
             f.m_ulDragLockAutoReleaseTime = 300;
         },
         0},
        {"forced lock without its time",
         [](CDragFilter& f) {
             f.m_bForcedDragLock = 1;
             f.m_ulEnableImmediateDragLockRelease = 1;
             f.m_ulDragLockAutoReleaseTime = 300;
         },
         0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDragFilter& filter = MakeDragPipeline();
        filter.m_bGestureLockingDrag = 1;
        Tap(3000, 3000);
        for (int i = 0; i < 30; ++i)
            Touch(3000 + 50 * i, 3000);
        if (c.setUp)
            c.setUp(filter);
        Lift();
        ASSERT_EQ(1u, filter.m_bDragLocked);
        // The timer's clock stands still at its test value.
        EXPECT_EQ(c.delay != 0, filter.m_DragLockReleaseTimer.IsActive() != 0);
        if (c.delay)
        {
            EXPECT_EQ(filter_test::FrozenTimerClock() + c.delay, filter.m_DragLockReleaseTimer.GetDueTime());
            // Further lift packets do not restart it.
            filter.m_DragLockReleaseTimer.StopTimer();
            Lift();
            EXPECT_FALSE(filter.m_DragLockReleaseTimer.IsActive());
        }
    }

    // Its tick lets go of the drag, and the server sees the button go up.
    CDragFilter& filter = LockedDrag([](CDragFilter& f) { f.m_ulDragLockAutoReleaseTime = 300; });
    ASSERT_TRUE(filter.m_DragLockReleaseTimer.IsActive());
    ASSERT_TRUE(LeftButtonDown());
    filter.m_DragLockReleaseTimer.OnTimerTick();
    EXPECT_EQ(0u, filter.m_bDragActive);
    EXPECT_FALSE(LeftButtonDown());

    // A finger back on the pad, or the end of the drag, stops it.
    CDragFilter& touched = LockedDrag([](CDragFilter& f) { f.m_ulDragLockAutoReleaseTime = 300; });
    Touch(4000, 3000);
    EXPECT_FALSE(touched.m_DragLockReleaseTimer.IsActive());
    EXPECT_EQ(1u, touched.m_bDragLocked);
    CDragFilter& cancelled = LockedDrag([](CDragFilter& f) { f.m_ulDragLockAutoReleaseTime = 300; });
    cancelled.CancelLockingDrag(0);
    EXPECT_FALSE(cancelled.m_DragLockReleaseTimer.IsActive());
}

// The release on the driver's real timer thread, under the locks the server's thread holds.
TEST_F(TPDragTest, TheDriversTimerReleasesALockedDragWhoseFingerStaysUp)
{
    CosTimer::SetClockForTesting(nullptr);
    CosTimer::Initialize();
    CDragFilter* filter = nullptr;
    bool down = false;
    UnderServerLocks([&] {
        filter = &LockedDrag([](CDragFilter& f) { f.m_ulDragLockAutoReleaseTime = 50; });
        down = LeftButtonDown();
    });
    ASSERT_TRUE(down);
    EXPECT_TRUE(AwaitUnderServerLocks([&] { return !LeftButtonDown(); }, std::chrono::seconds(10)));
    UnderServerLocks([&] { EXPECT_EQ(0u, filter->m_bDragActive); });
}

TEST_F(TPDragTest, RandomTouchesFingerCountsAndLiftsNeverCrashAndTheEndLetsGo)
{
    std::mt19937 random(3903);
    auto any = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
    for (int round = 0; round < 6; ++round)
    {
        CDragFilter& filter = MakeDragPipeline([&](CPipelineDevice& device) {
            device.m_ulCapabilities = any(0, 1) ? 0x20 : 0;
            device.m_ulExtCapabilities4 = any(0, 1) ? 0x100000 : 0;
        });
        filter.m_bGestureTapAndHoldDrag = any(0, 3) != 0;
        filter.m_bGestureLockingDrag = any(0, 1);
        filter.m_bAllowDragWith2ndFinger = any(0, 1);
        filter.m_ulTouchHoldToDragTimeOut = any(0, 1) ? any(1, 400) : 0;
        filter.m_ulDragLockAutoReleaseTime = any(0, 1) ? any(1, 1000) : 0;
        filter.m_ucFingerUpTapHoldoff = static_cast<uint8_t>(any(0, 1) ? 255 : any(0, 4));
        filter.m_ucFingerUpThreshold = static_cast<uint8_t>(any(0, 255));
        for (int touch = 0; touch < 300; ++touch)
        {
            if (any(0, 20) == 0)
                filter.m_bForcedDragLock = 1;
            const uint32_t length = any(1, 40);
            int32_t x = static_cast<int32_t>(any(1100, 5800));
            const int32_t y = static_cast<int32_t>(any(1100, 4800));
            const int32_t step = static_cast<int32_t>(any(0, 80)) - 40;
            for (uint32_t i = 0; i < length; ++i)
            {
                const uint32_t fingers = any(0, 5);
                const uint32_t status = fingers == 0 ? uint32_t(eRawTwoFingers) : fingers == 1 ? uint32_t(eRawThreeFingers) : 0u;
                x += step;
                Send(AbsoluteRaw(x, y, static_cast<uint8_t>(any(20, 255)), m_ulTime += any(8, 16), status));
            }
            const uint32_t lift = any(1, 30);
            for (uint32_t i = 0; i < lift; ++i)
                Send(AbsoluteRaw(0, 0, 0, m_ulTime += 12));
        }
        // Ending the drag, and letting every click run out, leaves no button down.
        filter.CancelLockingDrag(1);
        EXPECT_EQ(0u, filter.m_bDragActive + filter.m_bDragLocked + filter.m_bForcedDragLock);
        for (int i = 0; i < 60; ++i)
            Lift();
        EXPECT_FALSE(LeftButtonDown());
        EXPECT_EQ(0u, filter.m_ulTapClickPackets + filter.m_ulTapDelayPackets + filter.m_bDeferredTap);
    }
}
