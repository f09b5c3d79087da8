#include "XBridge.h"
#include "XServerStub.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

class XBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StubReset();
        m_pRecord = StubMakeRecord(0);
    }
    void TearDown() override { StubReset(); }

    std::vector<SStubEvent> Events() const
    {
        std::vector<SStubEvent> events;
        for (int i = 0; i < StubEventCount(); ++i)
            events.push_back(StubEvent(i));
        return events;
    }
    std::vector<std::string> Timings() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < StubTimingCount(); ++i)
            lines.push_back(StubTiming(i));
        return lines;
    }

    void* m_pRecord = nullptr;
};

TEST_F(XBridgeTest, MotionGoesToTheServerRelativeWithYNegatedUnderTheInputLock)
{
    XBridgePostMotionEvent(m_pRecord, 3, 5);
    XBridgePostMotionEvent(m_pRecord, -7, -2);
    const std::vector<SStubEvent> events = Events();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(eStubMotion, events[0].kind);
    EXPECT_EQ(StubDeviceOf(m_pRecord), events[0].device);
    EXPECT_EQ(1, events[0].relative);
    EXPECT_EQ(2, events[0].valuators);
    EXPECT_EQ(3, events[0].first);
    EXPECT_EQ(-5, events[0].second);
    EXPECT_EQ(-7, events[1].first);
    EXPECT_EQ(2, events[1].second);
    EXPECT_EQ(1, events[0].inputLockDepth);
    EXPECT_EQ(0, StubInputLockDepth());
}

TEST_F(XBridgeTest, ButtonsAndScrollStepsArePressReleasePairsOfOneButton)
{
    XBridgePostButtonEvent(m_pRecord, 2, 1);
    XBridgePostScrollWithButtonEvents(m_pRecord, 4, 3);
    XBridgePostScrollWithButtonEvents(m_pRecord, 5, 0);
    XBridgePostScrollWithButtonEvents(m_pRecord, 5, -2);
    const std::vector<SStubEvent> events = Events();
    ASSERT_EQ(7u, events.size());
    EXPECT_EQ(2, events[0].first);
    EXPECT_EQ(1, events[0].second);
    EXPECT_EQ(0, events[0].valuators);
    for (int i = 1; i < 7; ++i)
    {
        EXPECT_EQ(eStubButton, events[i].kind);
        EXPECT_EQ(4, events[i].first);
        EXPECT_EQ(i % 2, events[i].second) << i;
        EXPECT_EQ(1, events[i].relative);
        EXPECT_EQ(1, events[i].inputLockDepth);
    }
    EXPECT_EQ(0, StubInputLockDepth());
}

TEST_F(XBridgeTest, PostingWritesTimingLinesAroundEachServerCall)
{
    XBridgePostMotionEvent(m_pRecord, 1, 1);
    EXPECT_TRUE(Timings().empty());

    StubSetTiming(1);
    StubSetTime(1234);
    XBridgePostMotionEvent(m_pRecord, 1, 1);
    XBridgePostButtonEvent(m_pRecord, 1, 0);
    XBridgePostScrollWithButtonEvents(m_pRecord, 4, 1);
    void* keyboard = StubMakeRecord(1);
    StubAddLocalDevice(keyboard);
    XBridgePostKeyboardEvent(30, 1, 0);
    const std::vector<std::string> expected = {
        "[     1.234] Calling xf86PostMotionEvent\n",
        "[     1.234] Completed xf86PostMotionEvent\n",
        "[     1.234] Calling xf86PostButtonEvent\n",
        "[     1.234] Completed xf86PostButtonEvent\n",
        "[     1.234] Calling xf86PostButtonEvent for Scroll\n",
        "[     1.234] Completed xf86PostButtonEvent for Scroll\n",
        "[     1.234] Calling xf86PostButtonEvent for Scroll\n",
        "[     1.234] Completed xf86PostButtonEvent for Scroll\n",
        "[     1.234] Calling xf86PostKeyboardEvent\n",
        "[     1.234] Completed xf86PostKeyboardEvent\n",
    };
    EXPECT_EQ(expected, Timings());
}

TEST_F(XBridgeTest, KeysGoToTheFirstLocalDeviceWithKeys)
{
    XBridgePostKeyboardEvent(30, 1, 0);
    StubAddLocalDevice(m_pRecord);
    XBridgePostKeyboardEvent(30, 1, 0);
    EXPECT_EQ(0, StubEventCount()) << "no local device has keys";

    void* first = StubMakeRecord(1);
    void* second = StubMakeRecord(1);
    StubAddLocalDevice(first);
    StubAddLocalDevice(second);
    XBridgePostKeyboardEvent(38, 0, 7);
    ASSERT_EQ(1, StubEventCount());
    EXPECT_EQ(eStubKey, StubEvent(0).kind);
    EXPECT_EQ(StubDeviceOf(first), StubEvent(0).device);
    EXPECT_EQ(38, StubEvent(0).first);
    EXPECT_EQ(0, StubEvent(0).second);
    EXPECT_EQ(1, StubEvent(0).inputLockDepth);
}

TEST_F(XBridgeTest, ButtonMappingComparesEntriesOneAndThree)
{
    struct SCase
    {
        int first;
        int third;
        int expected;
    };
    for (const SCase& c : {SCase{1, 3, 1}, SCase{3, 1, 2}, SCase{1, 1, 0}, SCase{2, 3, 0}})
    {
        StubSetCorePointerMap(c.first, c.third);
        StubSetRecordButtonMap(m_pRecord, 3, 1);
        EXPECT_EQ(c.expected, XBridgeGetButtonMapping(m_pRecord)) << c.first << " " << c.third;
    }
    // Without a core pointer the device's own map counts.
    StubClearCorePointer();
    StubSetRecordButtonMap(m_pRecord, 3, 1);
    EXPECT_EQ(2, XBridgeGetButtonMapping(m_pRecord));
    EXPECT_EQ(0, XBridgeGetButtonMapping(nullptr));
}

TEST_F(XBridgeTest, AccelerationValuesAreThoseOfThePointerFeedback)
{
    int numerator = 0;
    int denominator = 0;
    int threshold = 0;
    XBridgeGetAccelerationValues(m_pRecord, &numerator, &denominator, &threshold);
    EXPECT_EQ(2, numerator);
    EXPECT_EQ(1, denominator);
    EXPECT_EQ(4, threshold);
    XBridgeGetAccelerationValues(m_pRecord, nullptr, nullptr, nullptr);

    XBridgeSetAccelerationValues(m_pRecord, 7, 3, 9);
    EXPECT_EQ(9, XBridgeGetThreshold(m_pRecord));
    XBridgeDisableAcceleration(m_pRecord);
    XBridgeGetAccelerationValues(m_pRecord, &numerator, &denominator, &threshold);
    EXPECT_EQ(0, numerator);
    EXPECT_EQ(3, denominator);
    EXPECT_EQ(9, threshold);
}

TEST_F(XBridgeTest, DotsPerInchOfTheFirstScreenAndTheDisplayNumber)
{
    int horizontal = -1;
    int vertical = -1;
    StubSetScreen(1920, 508, 1080, 286);
    XBridgeGetDisplayDPI(&horizontal, &vertical);
    EXPECT_EQ(96, horizontal);
    EXPECT_EQ(96, vertical);  // 1080 x 25.4 / 286 = 95.9
    XBridgeGetDisplayDPI(nullptr, &vertical);
    StubSetScreen(1024, 0, 768, 0);
    XBridgeGetDisplayDPI(&horizontal, &vertical);
    EXPECT_EQ(0, horizontal) << "a screen without a size has no density";

    StubSetDisplay("0");
    EXPECT_EQ(0, XBridgeGetDisplayNumber());
    StubSetDisplay("12");
    EXPECT_EQ(12, XBridgeGetDisplayNumber());
}

namespace
{
struct SCall
{
    int tag;
    int result;
    bool mask;
};
std::vector<SCall> g_Calls;
int g_iRemoveOnCall = -1;

void BlockA(void*, void*, void*) {}
void WakeupA(void* data, int result, void* mask)
{
    g_Calls.push_back(SCall{*static_cast<int*>(data), result, mask != nullptr});
    if (g_iRemoveOnCall >= 0)
        XBridgeRemoveWakeupHandler(&WakeupA, &BlockA, g_iRemoveOnCall, data);
}
}  // namespace

TEST_F(XBridgeTest, HandlersShareTheServersOneNotifyCallbackPerDescriptor)
{
    int first = 1;
    int second = 2;
    g_Calls.clear();
    g_iRemoveOnCall = -1;
    XBridgeRegisterWakeupHandler(&WakeupA, &BlockA, 40, &first);
    XBridgeRegisterWakeupHandler(&WakeupA, &BlockA, 40, &second);
    EXPECT_TRUE(StubNotifyFdWatched(40));
    EXPECT_EQ(2, StubBlockHandlerCount());

    StubNotify(40, XBRIDGE_READY_READ);
    ASSERT_EQ(2u, g_Calls.size());
    EXPECT_EQ(3, g_Calls[0].tag + g_Calls[1].tag);
    EXPECT_EQ(XBRIDGE_READY_READ, g_Calls[0].result);
    EXPECT_FALSE(g_Calls[0].mask) << "the descriptor form carries no mask";

    XBridgeRemoveWakeupHandler(&WakeupA, &BlockA, 40, &first);
    EXPECT_TRUE(StubNotifyFdWatched(40));
    EXPECT_EQ(1, StubBlockHandlerCount());
    // A handler that removes itself while called: the server stops watching, nothing dangles.
    g_Calls.clear();
    g_iRemoveOnCall = 40;
    StubNotify(40, XBRIDGE_READY_READ | XBRIDGE_READY_ERROR);
    ASSERT_EQ(1u, g_Calls.size());
    EXPECT_EQ(2, g_Calls[0].tag);
    EXPECT_EQ(XBRIDGE_READY_READ | XBRIDGE_READY_ERROR, g_Calls[0].result);
    EXPECT_FALSE(StubNotifyFdWatched(40));
    EXPECT_EQ(0, StubBlockHandlerCount());
    // Removing what is not registered changes nothing.
    XBridgeRemoveWakeupHandler(&WakeupA, &BlockA, 40, &second);
    g_iRemoveOnCall = -1;
}

TEST_F(XBridgeTest, ErrorsGoToTheServerLogAsTheyAre)
{
    XBridgeLogError("a %s text\n");
    ASSERT_EQ(1, StubLogCount());
    EXPECT_STREQ("a %s text\n", StubLog(0));
}

TEST_F(XBridgeTest, DriverThreadsBlockTheServersSignals)
{
    bool blocked = false;
    std::thread thread([&] {
        EXPECT_EQ(0, XBridgeBlockSignalsForThread());
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        blocked = true;
        for (int signal : {SIGALRM, SIGVTALRM, SIGWINCH, SIGIO, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
            blocked = blocked && sigismember(&mask, signal);
    });
    thread.join();
    EXPECT_TRUE(blocked);
}

TEST_F(XBridgeTest, TheInputLockNestsAndUnwinds)
{
    const int outer = XBridgeBlockSIGIO();
    const int inner = XBridgeBlockSIGIO();
    EXPECT_EQ(2, StubInputLockDepth());
    XBridgeUnblockSIGIO(inner);
    XBridgeUnblockSIGIO(outer);
    EXPECT_EQ(0, StubInputLockDepth());
}
