#include "PacketPathFixture.h"
#include "SemaphoreClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Whether the X server got a press of the button on that device.
bool Pressed(const std::vector<SFakeButtonEvent>& events, int button)
{
    for (const SFakeButtonEvent& event : events)
        if (event.button == button && event.pressed)
            return true;
    return false;
}

// --- What SendPacket does with a packet by the device's state ---

struct SRuleCase
{
    const char* name;
    EDeviceType type;
    uint32_t state;
    SRawPacket raw;
    int result;
    uint32_t queued;  // the header's newest number afterwards
    bool motion;
    bool buttons;
    int buttonsOnlyEven = 0;
    uint32_t configFlags = 1;
    int pseudoSuspend = 0;
    int knapdeckWithMissingStick = 0;
};

void PrintTo(const SRuleCase& c, std::ostream* out) { *out << c.name; }

class SendPacketRuleTest : public PacketPathTest, public ::testing::WithParamInterface<SRuleCase>
{
};

TEST_P(SendPacketRuleTest, DropsRefusesTrimsOrQueuesByTheDeviceState)
{
    const SRuleCase& c = GetParam();
    CPacketPathDevice* device = MakeDevice(c.type, 2);
    device->SetUpQueues(16);
    device->SetDisableState(c.state);
    device->SetPseudoSuspend(c.pseudoSuspend);
    device->SetSendButtonsOnlyEvenDisabled(c.buttonsOnlyEven);
    device->SetConfigFlagsForKBCDisable(c.configFlags);
    CPacketPathDevice stick;
    if (c.knapdeckWithMissingStick)
    {
        device->m_ulNonStandardKnapdeck = 1;
        stick.SetType(edtNublet);
        stick.SetActive(0);
        device->SetPassThruLink(&stick);
    }

    EXPECT_EQ(c.result, Send(device, c.raw));
    EXPECT_EQ(c.queued, device->GetPacketQueue().GetNewestSequence());
    EXPECT_EQ(c.motion, !Motions(device).empty());
    EXPECT_EQ(c.buttons, !Buttons(device).empty());
    EXPECT_EQ(c.state & eDisabledByLid ? std::vector<int>{1} : std::vector<int>{}, device->m_LidChecks);
    device->SetPassThruLink(nullptr);
}

const uint32_t kLeft = eRawLeftButton;

INSTANTIATE_TEST_SUITE_P(
    States, SendPacketRuleTest,
    ::testing::Values(
        SRuleCase{"LidClosed", edtTouchPad, eDisabledByLid, AbsolutePacket(0, 10, 10, kLeft), 1, 0, false, false},
        SRuleCase{"DisabledByOutsideDevice", edtTouchPad, eDisabledByExternalDevice, AbsolutePacket(0, 10, 10, kLeft), 1,
                  0, false, false},
        SRuleCase{"FirstOfTwoFingers", edtTouchPad, 0, AbsolutePacket(0, 10, 10, kLeft), 1, 1, true, true},
        SRuleCase{"FingerFiveOfTwo", edtTouchPad, 0, AbsolutePacket(5, 10, 10, kLeft), 0, 0, false, false},
        SRuleCase{"ButtonsOnlyFingerIsNoFingerSlot", edtTouchPad, 0, AbsolutePacket(-2, 0, 0, kLeft), 1, 1, false, false},
        SRuleCase{"DisabledStickWithButtonsOnly", edtNublet, eDisabledBySetting, AbsolutePacket(0, 10, 10, kLeft), 1, 1,
                  false, true, 1},
        SRuleCase{"DisabledStickWithoutButtonsOnly", edtNublet, eDisabledBySetting, AbsolutePacket(0, 10, 10, kLeft), 1, 0,
                  false, false, 0},
        SRuleCase{"DisabledStickRelativePacketGoesWhole", edtOrvaneStick, eDisabledBySetting, RelativePacket(4, 4, kLeft),
                  1, 1, true, true, 1},
        SRuleCase{"HotkeyDisabledStickKeptByController", edtNublet, eDisabledByHotkey, AbsolutePacket(0, 10, 10, kLeft),
                  1, 1, false, false, 1, 1},
        SRuleCase{"HotkeyDisabledStickWithButtonsOnly", edtNublet, eDisabledByHotkey, AbsolutePacket(0, 10, 10, kLeft), 1,
                  1, false, true, 1, 0},
        SRuleCase{"DisabledTouchpadIsQueuedOnly", edtTouchPad, eDisabledBySetting, AbsolutePacket(0, 10, 10, kLeft), 1, 1,
                  false, false},
        SRuleCase{"PseudoSuspendedTouchpadIsQueuedOnly", edtTouchPad, 0, AbsolutePacket(0, 10, 10, kLeft), 1, 1, false,
                  false, 0, 1, 1},
        SRuleCase{"KnapdeckPadWhoseStickIsMissing", edtTouchPad, eDisabledBySetting, AbsolutePacket(0, 10, 10, kLeft), 1,
                  0, false, false, 0, 1, 0, 1}),
    [](const ::testing::TestParamInfo<SRuleCase>& info) { return std::string(info.param.name); });

struct SButtonsOnlyCase
{
    const char* name;
    uint32_t state;
    uint32_t configFlags;
    int setting;
    EDeviceType childType;  // edtNone: no child
    uint32_t childState;
    int childPseudoSuspend;
    int knapdeck;
    int expected;
};

void PrintTo(const SButtonsOnlyCase& c, std::ostream* out) { *out << c.name; }

class ButtonsOnlyTest : public PacketPathTest, public ::testing::WithParamInterface<SButtonsOnlyCase>
{
};

TEST_P(ButtonsOnlyTest, Answers)
{
    const SButtonsOnlyCase& c = GetParam();
    CPacketPathDevice* device = MakeDevice(edtNublet, 1);
    device->SetDisableState(c.state);
    device->SetConfigFlagsForKBCDisable(c.configFlags);
    device->SetSendButtonsOnlyEvenDisabled(c.setting);
    device->m_ulNonStandardKnapdeck = static_cast<uint32_t>(c.knapdeck);
    CPacketPathDevice child;
    child.SetType(c.childType);
    child.SetDisableState(c.childState);
    child.SetPseudoSuspend(c.childPseudoSuspend);
    device->SetPassThruLink(c.childType != edtNone ? &child : nullptr);
    EXPECT_EQ(c.expected, device->ShouldSendButtonsOnlyToOS());
    device->SetPassThruLink(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonsOnlyTest,
    ::testing::Values(SButtonsOnlyCase{"Enabled", 0, 1, 1, edtNone, 0, 0, 0, 0},
                      SButtonsOnlyCase{"DisabledWithTheSetting", 0x1, 1, 1, edtNone, 0, 0, 0, 1},
                      SButtonsOnlyCase{"DisabledWithoutTheSetting", 0x1, 1, 0, edtNone, 0, 0, 0, 0},
                      SButtonsOnlyCase{"HotkeyKeptByTheController", 0x2, 1, 1, edtNone, 0, 0, 0, 0},
                      SButtonsOnlyCase{"HotkeyKeptByTheDevice", 0x2, 0, 1, edtNone, 0, 0, 0, 1},
                      SButtonsOnlyCase{"LidKeptByTheController", 0x20, 1, 1, edtNone, 0, 0, 0, 1},
                      SButtonsOnlyCase{"WorkingStickChild", 0x1, 1, 0, edtOrvaneStick, 0, 0, 0, 1},
                      SButtonsOnlyCase{"WorkingNubletChild", 0x1, 1, 0, edtNublet, 0x8, 0, 0, 1},
                      SButtonsOnlyCase{"DisabledStickChild", 0x1, 1, 0, edtOrvaneStick, 0x2, 0, 0, 0},
                      SButtonsOnlyCase{"PseudoSuspendedStickChild", 0x1, 1, 0, edtOrvaneStick, 0, 1, 0, 0},
                      SButtonsOnlyCase{"MouseChild", 0x1, 1, 0, edtStandard, 0, 0, 0, 0},
                      SButtonsOnlyCase{"KnapdeckWithAMouseChild", 0x1, 1, 0, edtStandard, 0, 0, 1, 1},
                      SButtonsOnlyCase{"KnapdeckWithADisabledChild", 0x1, 1, 0, edtStandard, 0x40, 0, 1, 0}),
    [](const ::testing::TestParamInfo<SButtonsOnlyCase>& info) { return std::string(info.param.name); });

// Counts and arrays that do not go together carry only what is there.
TEST_F(PacketPathTest, MissingArraysAndMismatchedCountsTakeOnlyWhatIsThere)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(8);
    EXPECT_EQ(1, device->SendPacket(nullptr, 5, nullptr, 3));
    SRawPacket raw = AbsolutePacket(0, 4, 4);
    EXPECT_EQ(1, device->SendPacket(&raw, 0, nullptr, 2));
    EXPECT_EQ(0u, device->GetPacketQueue().GetNewestSequence());

    // Three processed packets, one raw packet: the raw packet goes with the first only.
    SProcessedPacket processed[3] = {};
    processed[1].X = 11;
    EXPECT_EQ(1, device->SendPacket(&raw, 1, processed, 3));
    EXPECT_EQ(3u, device->GetPacketQueue().GetNewestSequence());
    EXPECT_EQ(11, device->GetPacketQueue().FindQPacket(2, 0)->X);
    EXPECT_TRUE(device->Filter()->Seen().empty());

    // A batch with a finger the device does not have is refused whole.
    SRawPacket batch[2] = {AbsolutePacket(0, 1, 1), AbsolutePacket(2, 1, 1)};
    EXPECT_EQ(0, device->SendPacket(batch, 2, nullptr, 0));
    EXPECT_EQ(3u, device->GetPacketQueue().GetNewestSequence());

    // Without packet-group mode or buffers nothing is gathered.
    EXPECT_EQ(0, device->SendGroup(batch, 1, nullptr, 0));
    EXPECT_EQ(0, device->ProcessAndSendGroup());
}

TEST_F(PacketPathTest, FilterServicesForwardOnlyWhileTheirSettingsAreOn)
{
    CPacketPathDevice* device = MakeDevice();
    CTestFilter* filter = device->Filter();
    EXPECT_EQ(1, device->AreButtonActionsEnabled());
    EXPECT_EQ(0, device->EnableButtonActions(0));
    EXPECT_EQ(1, filter->AreButtonActionsEnabled());
    device->SetButtonsEnabledDisabledWithDevice(1);
    EXPECT_EQ(1, device->EnableButtonActions(0));
    EXPECT_EQ(0, device->AreButtonActionsEnabled());

    SProcessedPacket packet{};
    packet.DeltaX = 9;
    EXPECT_EQ(0, device->SetDelayedPacket(&packet, 0));
    EXPECT_EQ(0, device->GetDelayedPacket(0, 0)->DeltaX);
    device->SetDelayedPacketTypes(1);
    EXPECT_EQ(1, device->SetDelayedPacket(&packet, 0));
    EXPECT_EQ(9, device->GetDelayedPacket(0, 0)->DeltaX);

    device->DropFilter();
    EXPECT_EQ(0, device->AreButtonActionsEnabled());
    EXPECT_EQ(0, device->SetDelayedPacket(&packet, 0));
    EXPECT_EQ(nullptr, device->GetDelayedPacket(0, 0));
}

TEST_F(PacketPathTest, FeedsAreToldOfQueuedPacketsButNotOfADisabledTouchpads)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(16);
    CSemaphoreClient packets(UniqueSemaphoreNumber(1));
    CSemaphoreClient groups(UniqueSemaphoreNumber(2));
    ASSERT_TRUE(packets.Ready() && groups.Ready());
    ASSERT_EQ(API_SUCCESS, device->GetFeedList().SetEvent(1, packets.Number()));
    ASSERT_EQ(API_SUCCESS, device->GetFeedList().SetFlags(1, FEED_ENABLED | FEED_POST_ON_EVENTS));
    ASSERT_EQ(API_SUCCESS, device->GetFeedList().SetEvent(2, groups.Number()));
    ASSERT_EQ(API_SUCCESS, device->GetFeedList().SetFlags(2, FEED_ENABLED | FEED_POST_ON_EVENTS | FEED_PACKET_GROUPS));

    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 1, 1)));
    EXPECT_EQ(1, Send(device, AbsolutePacket(1, 2, 2)));
    EXPECT_EQ(2, packets.Count());

    device->SetDisableState(eDisabledBySetting);
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 3, 3)));
    EXPECT_EQ(3u, device->GetPacketQueue().GetNewestSequence());
    EXPECT_EQ(2, packets.Count());
    EXPECT_EQ(0, groups.Count());
}

// --- Numbering ---

TEST_F(PacketPathTest, EachFingerTakesTheNextNumberInAZeroedSlotAndTheFilterSeesIt)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(8);
    CProcessedPacketQueue& queue = device->GetPacketQueue();
    for (uint32_t n = 1; n <= 3; ++n)
        std::memset(queue.FindQPacket(n, 0), 0xAB, sizeof(SProcessedPacket));

    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 5, 5)));
    EXPECT_EQ(1, Send(device, AbsolutePacket(1, 6, 6)));
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 7, 7)));

    EXPECT_EQ(3u, queue.GetNewestSequence());
    EXPECT_EQ(2u, queue.GetNewestGroup());
    const uint32_t groups[] = {0, 1, 1, 2};
    const int32_t xs[] = {0, 5, 6, 7};
    for (uint32_t n = 1; n <= 3; ++n)
    {
        const SProcessedPacket* entry = queue.FindQPacket(n, 0);
        EXPECT_EQ(n, entry->SequenceNumber);
        EXPECT_EQ(groups[n], entry->GroupSequenceNumber);
        EXPECT_EQ(static_cast<uint32_t>(ePacketKindFinger), entry->PacketKind);
        EXPECT_EQ(xs[n], entry->X);
        // Bytes the filter leaves alone are zero, not what the slot held before.
        EXPECT_EQ(0u, entry->Z2);
        EXPECT_EQ(0u, entry->FingerAttribute2);
    }

    // While the filter fills a packet the header still names the one before; the writer's
    // numbers and the primary-packet lookup already name the packet in hand (its finger index is
    // still 0). The lookup never answers number 1: it zeroes the entry after the packet in hand,
    // never the packet itself.
    const std::vector<SFillSeen>& seen = device->Filter()->Seen();
    ASSERT_EQ(3u, seen.size());
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(i + 1, seen[i].slotNumber);
        EXPECT_EQ(i, seen[i].headerNewest);
        EXPECT_EQ(i + 1, seen[i].writerNewest);
        EXPECT_EQ(static_cast<uint32_t>(ePacketKindFinger), seen[i].kind);
        EXPECT_EQ(i == 0 ? queue.FindQPacket(2, 0) : seen[i].slot, seen[i].primary);
    }
}

TEST_F(PacketPathTest, ARejectedPacketGivesItsNumberBackWhileTheGroupStillRises)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(8);
    CProcessedPacketQueue& queue = device->GetPacketQueue();
    device->Filter()->Script().accept = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, Send(device, AbsolutePacket(0, 5, 5)));
    EXPECT_EQ(0u, queue.GetNewestSequence());
    EXPECT_EQ(0u, device->GetNewestSequenceNumber());
    EXPECT_EQ(3u, queue.GetNewestGroup());
    EXPECT_TRUE(Motions(device).empty());

    device->Filter()->Script().accept = 1;
    EXPECT_EQ(1, Send(device, AbsolutePacket(1, 5, 5)));
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 5, 5)));
    EXPECT_EQ(2u, queue.GetNewestSequence());
    EXPECT_EQ(3u, queue.FindQPacket(1, 0)->GroupSequenceNumber);
    EXPECT_EQ(4u, queue.FindQPacket(2, 0)->GroupSequenceNumber);
    for (const SFillSeen& seen : device->Filter()->Seen())
        EXPECT_LE(seen.slotNumber, 2u);
}

TEST_F(PacketPathTest, WithoutQueuesEveryPacketIsNumberOneAndWithoutAFilterNothingIsTaken)
{
    CPacketPathDevice* device = MakeDevice();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, Send(device, AbsolutePacket(0, 5, 5)));
    for (const SFillSeen& seen : device->Filter()->Seen())
    {
        EXPECT_EQ(1u, seen.slotNumber);
        EXPECT_EQ(1u, seen.groupNumber);
    }
    EXPECT_EQ(3u, Motions(device).size());

    device->DropFilter();
    EXPECT_EQ(0, Send(device, AbsolutePacket(0, 5, 5)));
    // Without a raw packet nothing is refused for the finger, but nothing is taken either.
    SProcessedPacket packet{};
    EXPECT_EQ(0, device->SendPacket(nullptr, 0, &packet, 1));
}

TEST_F(PacketPathTest, AProcessedPacketGoesInWholeUnderTheNextNumberWithoutTheFilter)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(8);
    SProcessedPacket packet{};
    packet.SequenceNumber = 999;
    packet.DeltaX = 7;
    packet.Z2 = 0x55;
    packet.OSButtons = eOSButton1;
    // Two packets but one processed packet: the count of processed packets rules.
    SRawPacket raws[2] = {RelativePacket(1, 1), RelativePacket(2, 2)};
    EXPECT_EQ(1, device->SendPacket(raws, 2, &packet, 1));

    const SProcessedPacket* entry = device->GetPacketQueue().FindQPacket(1, 0);
    EXPECT_EQ(1u, device->GetPacketQueue().GetNewestSequence());
    EXPECT_EQ(1u, entry->SequenceNumber);
    EXPECT_EQ(0x55u, entry->Z2);
    EXPECT_EQ(static_cast<uint32_t>(ePacketKindFinger), entry->PacketKind);
    EXPECT_TRUE(device->Filter()->Seen().empty());
    EXPECT_EQ(1u, Motions(device).size());
    EXPECT_TRUE(Pressed(Buttons(device), 1));
}

// A client process maps the queue read-only and keeps copying the newest entry while the driver
// writes: the newest number never goes down and every entry it names is whole.
TEST_F(PacketPathTest, AClientNeverSeesAHalfFilledOrWithdrawnEntry)
{
    const uint32_t kCapacity = 64;
    const uint32_t kWords = sizeof(SProcessedPacket) / 4;
    const int kCalls = 30000;
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(kCapacity);
    int calls = 0;
    // Every word but the number follows from the number; every third packet is rejected after
    // the filter has half filled it.
    device->Filter()->Script().fill = [&](SRawPacket*, SProcessedPacket* slot) {
        uint32_t* words = reinterpret_cast<uint32_t*>(slot);
        const bool reject = ++calls % 3 == 0;
        for (uint32_t i = 1; i < (reject ? kWords / 2 : kWords); ++i)
            words[i] = slot->SequenceNumber * 35u + i;
        return reject ? 0 : 1;
    };
    const uint32_t finalNewest = kCalls - kCalls / 3;
    const int handle = m_pDriver->GetDeviceHandle(device);

    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    std::fflush(nullptr);
    const pid_t reader = fork();
    if (reader == 0)
    {
        close(ready[0]);
        CProcessedPacketQueue queue;
        if (!queue.Initialize(0, handle, 1, 1, eQueuePackets) || !queue.IsShared())
            _exit(2);
        const char one = 1;
        if (write(ready[1], &one, 1) != 1)
            _exit(2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        uint32_t last = 0;
        for (;;)
        {
            const uint32_t newest = queue.GetNewestSequence();
            if (newest < last)
                _exit(3);
            last = newest;
            SProcessedPacket copy;
            if (newest != 0 && queue.CopyQPacket(newest, &copy))
            {
                const uint32_t* words = reinterpret_cast<const uint32_t*>(&copy);
                for (uint32_t i = 1; i < kWords; ++i)
                    if (words[i] != newest * 35u + i)
                        _exit(4);
            }
            else if (newest != 0 && queue.GetNewestSequence() + 1 < newest + kCapacity)
                _exit(5);  // gone although the writer cannot have come round to its slot yet
            if (newest >= finalNewest)
                _exit(newest == finalNewest ? 0 : 6);
            if (std::chrono::steady_clock::now() > deadline)
                _exit(7);
        }
    }
    close(ready[1]);
    char signal = 0;
    ASSERT_EQ(1, read(ready[0], &signal, 1));
    close(ready[0]);

    for (int i = 0; i < kCalls; ++i)
        Send(device, AbsolutePacket(0, 1, 1));
    EXPECT_EQ(finalNewest, device->GetPacketQueue().GetNewestSequence());

    int status = 0;
    ASSERT_EQ(reader, waitpid(reader, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// --- Posting ---

struct SToOSCase
{
    const char* name;
    int32_t finger;
    int multiFinger;
    EPacketType rawType;
    EDeviceType type;
    uint32_t product;
    int posted;
};

void PrintTo(const SToOSCase& c, std::ostream* out) { *out << c.name; }

class ShouldSendPacketToOSTest : public PacketPathTest, public ::testing::WithParamInterface<SToOSCase>
{
};

TEST_P(ShouldSendPacketToOSTest, Answers)
{
    const SToOSCase& c = GetParam();
    CPacketPathDevice* device = MakeDevice(c.type);
    device->m_ulProductIndex = c.product;
    device->Filter()->Script().multiFinger = c.multiFinger;
    SRawPacket raw = AbsolutePacket(0, 0, 0);
    raw.PacketType = c.rawType;
    SProcessedPacket packet{};
    packet.FingerIndex = c.finger;
    EXPECT_EQ(c.posted, device->ShouldSendPacketToOS(&raw, &packet));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShouldSendPacketToOSTest,
    ::testing::Values(SToOSCase{"FirstFinger", 0, 0, ePacketAbsolute, edtTouchPad, 0, 1},
                      SToOSCase{"NoFinger", -1, 1, ePacketAbsolute, edtTouchPad, 0, 0},
                      SToOSCase{"SecondFingerOfASingleFingerFilter", 1, 0, ePacketAbsolute, edtTouchPad, 0, 0},
                      SToOSCase{"SecondFingerOfAMultiFingerFilter", 1, 1, ePacketAbsolute, edtTouchPad, 0, 1},
                      SToOSCase{"Uninterpreted", 0, 0, ePacketUninterpreted, edtTouchPad, 0, 0},
                      SToOSCase{"ProductFifteen", 0, 0, ePacketAbsolute, edtTouchPad, 15, 0},
                      SToOSCase{"ProductFourteen", 0, 0, ePacketAbsolute, edtTouchPad, 14, 1},
                      SToOSCase{"ControlBar", 0, 0, ePacketAbsolute, edtControlBar, 0, 0},
                      SToOSCase{"RGBControlBar", 0, 0, ePacketAbsolute, edtRGBControlBar, 0, 0}),
    [](const ::testing::TestParamInfo<SToOSCase>& info) { return std::string(info.param.name); });

TEST_F(PacketPathTest, SuppressionTypesAnswerByTheirTableWhileTheHolderLives)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(8);
    CCursorSuppress& suppress = device->GetCursorSuppress();
    // OS reports, motion, taps, wheel.
    const int expected[4][4] = {{1, 1, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 1, 1, 0}};
    for (uint32_t type = 0; type < 4; ++type)
    {
        SCOPED_TRACE(type);
        suppress.SetSuppressionType(static_cast<ESuppressionType>(type));
        suppress.SetSuppressingConnection(static_cast<uint32_t>(getpid()));
        EXPECT_EQ(expected[type][0], device->OSReportsSuppressed());
        EXPECT_EQ(expected[type][1], device->IsMotionSuppressed());
        EXPECT_EQ(expected[type][2], device->IsTapSuppressed());
        EXPECT_EQ(expected[type][3], device->IsWheelSuppressed());
        suppress.SetSuppressingConnection(0);
        EXPECT_EQ(0, device->OSReportsSuppressed() + device->IsMotionSuppressed() + device->IsTapSuppressed() +
                         device->IsWheelSuppressed());
    }

    // A holder that is gone is cleared by the first query.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(gone, waitpid(gone, nullptr, 0));
    suppress.SetSuppressionType(eSuppressAll);
    suppress.SetSuppressingConnection(static_cast<uint32_t>(gone));
    EXPECT_EQ(0, device->IsMotionSuppressed());
    EXPECT_EQ(0u, suppress.GetSuppressingConnection());
}

TEST_F(PacketPathTest, MotionSuppressionPostsButtonsAndWheelButNoMotion)
{
    CPacketPathDevice* device = MakeDevice(edtStandard, 1);
    device->SetUpQueues(8);
    device->GetCursorSuppress().SetSuppressionType(eSuppressMotion);
    device->GetCursorSuppress().SetSuppressingConnection(static_cast<uint32_t>(getpid()));

    EXPECT_EQ(1, Send(device, RelativePacket(9, 9, eRawLeftButton, -1)));
    EXPECT_TRUE(Motions(device).empty());
    EXPECT_TRUE(Pressed(Buttons(device), 1));
    EXPECT_TRUE(Pressed(Buttons(device), CosPointingDevice::kWheelUpButton));
    EXPECT_TRUE(device->GetPacketQueue().FindQPacket(1, 0)->ExtendedState & eESMotionSuppressed);
}

TEST_F(PacketPathTest, FullSuppressionPostsNothingButStillRotatesDelayedPackets)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(8);
    device->SetDelayedPacketTypes(1);
    device->GetCursorSuppress().SetSuppressionType(eSuppressAll);
    device->GetCursorSuppress().SetSuppressingConnection(static_cast<uint32_t>(getpid()));

    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 5, 5, eRawLeftButton)));
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 6, 6, eRawLeftButton)));
    EXPECT_TRUE(Motions(device).empty());
    EXPECT_TRUE(Buttons(device).empty());
    const SProcessedPacket* held = device->Filter()->GetDelayedPacket(0, 0);
    EXPECT_EQ(2u, held->SequenceNumber);
    EXPECT_EQ(6, held->DeltaX);

    // A packet marked never to be posted goes nowhere, suppression or not.
    device->GetCursorSuppress().SetSuppressingConnection(0);
    SProcessedPacket never{};
    never.DeltaX = 5;
    never.OSButtons = eOSButton1;
    never.SuppressFlags = eSFNeverToOS;
    EXPECT_EQ(1, device->SendOSPacket(&never, 1, 0, 0));
    EXPECT_TRUE(Motions(device).empty());
    EXPECT_TRUE(Buttons(device).empty());
}

TEST_F(PacketPathTest, DelayedPacketsGoOutOneLateWithTheOtherFiltersButtons)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(8);
    device->SetDelayedPacketTypes(1);
    CTestFilter* filter = device->Filter();
    filter->Script().multiFinger = 1;
    filter->Script().filters = 2;

    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 5, 5, eRawLeftButton)));
    EXPECT_TRUE(Motions(device).empty());
    EXPECT_TRUE(Buttons(device).empty());

    filter->GetDelayedPacket(1, 0)->OSButtons = eOSButton3;
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 7, 7)));
    EXPECT_EQ(1u, Motions(device).size());
    EXPECT_TRUE(Pressed(Buttons(device), 1));
    EXPECT_TRUE(Pressed(Buttons(device), 3));
    EXPECT_EQ(7, filter->GetDelayedPacket(0, 0)->DeltaX);

    // A relative packet is never held back.
    CFakeXBridge::ClearPosts();
    EXPECT_EQ(1, Send(device, RelativePacket(3, 3)));
    EXPECT_EQ(1u, Motions(device).size());
    EXPECT_EQ(7, filter->GetDelayedPacket(0, 0)->DeltaX);
}

TEST_F(PacketPathTest, APassThroughPairSharesTheButtonsOfAPartnerWhoseReportsGoOut)
{
    CPacketPathDevice* pad = MakeDevice(edtTouchPad);
    CPacketPathDevice* stick = MakeDevice(edtOrvaneStick, 1);
    pad->SetUpQueues(8);
    stick->SetUpQueues(8);
    pad->SetPassThruLink(stick);
    stick->SetParentLink(pad);

    // The stick's packets go out through the touchpad's OS side, with the pad's buttons.
    EXPECT_EQ(1, Send(stick, RelativePacket(0, 0, eRawRightButton)));
    EXPECT_EQ(eOSButton3, stick->GetSavedOwnButtons());
    EXPECT_TRUE(Pressed(Buttons(pad), 3));
    EXPECT_TRUE(Buttons(stick).empty());

    EXPECT_EQ(1, Send(pad, AbsolutePacket(0, 0, 0, eRawLeftButton)));
    EXPECT_EQ(eOSButton1, pad->GetSavedOwnButtons());
    EXPECT_TRUE(Pressed(Buttons(pad), 1));

    // The stick lets go of its button; the pad's stays down.
    CFakeXBridge::ClearPosts();
    EXPECT_EQ(1, Send(stick, RelativePacket(0, 0, 0)));
    EXPECT_EQ((std::vector<int>{3}), [&] {
        std::vector<int> released;
        for (const SFakeButtonEvent& event : Buttons(pad))
            if (!event.pressed)
                released.push_back(event.button);
        return released;
    }());

    // With the stick's reports to the X server suppressed the pad keeps its own buttons only.
    stick->GetCursorSuppress().SetSuppressionType(eSuppressAll);
    stick->GetCursorSuppress().SetSuppressingConnection(static_cast<uint32_t>(getpid()));
    const uint32_t padSaved = pad->GetSavedOwnButtons();
    EXPECT_EQ(1, Send(pad, AbsolutePacket(0, 0, 0, eRawMiddleButton)));
    EXPECT_EQ(padSaved, pad->GetSavedOwnButtons());
}

struct SKnapdeckCase
{
    const char* name;
    uint32_t extCaps4;
    uint32_t stateWord;
    bool keepsBit8;
};

void PrintTo(const SKnapdeckCase& c, std::ostream* out) { *out << c.name; }

class KnapdeckPostingTest : public PacketPathTest, public ::testing::WithParamInterface<SKnapdeckCase>
{
};

TEST_P(KnapdeckPostingTest, ExtendedBitEightNeedsStateBit2000)
{
    const SKnapdeckCase& c = GetParam();
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(8);
    device->m_ulExtCapabilities4 = c.extCaps4;
    device->Filter()->Script().fill = [&](SRawPacket*, SProcessedPacket* packet) {
        packet->ExtendedState = eESExtendedButton4;
        packet->FingerState = c.stateWord;
        return 1;
    };
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 1, 1)));
    EXPECT_EQ(c.keepsBit8,
              (device->GetPacketQueue().FindQPacket(1, 0)->ExtendedState & eESExtendedButton4) != 0);
}

INSTANTIATE_TEST_SUITE_P(Pads, KnapdeckPostingTest,
                         ::testing::Values(SKnapdeckCase{"KnapdeckWithout2000", 0x100000, 0, false},
                                           SKnapdeckCase{"OtherKnapdeckWithout2000", 0x100, 0, false},
                                           SKnapdeckCase{"KnapdeckWith2000", 0x100000, 0x2000, true},
                                           SKnapdeckCase{"BothBitsIsNoKnapdeck", 0x100100, 0, true}),
                         [](const ::testing::TestParamInfo<SKnapdeckCase>& info) { return std::string(info.param.name); });

// --- The controlling device ---

TEST(ControllingPointingDeviceTest, FollowsParentsMuxMastersAndThePS2Companion)
{
    CPacketPathDevice device, parent, grandparent, master, companion, companionMaster;
    auto reset = [&] {
        for (CPacketPathDevice* d : {&device, &parent, &grandparent, &master, &companion, &companionMaster})
        {
            d->SetParentLink(nullptr);
            d->SetMuxMasterLink(nullptr);
            d->SetPS2CompanionLink(nullptr);
            d->SetRMI(0);
        }
    };
    struct SCase
    {
        const char* name;
        std::function<void()> link;
        CPointingDevice* answer;
    };
    const SCase cases[] = {
        {"Alone", [] {}, &device},
        {"ParentsMuxMaster", [&] {
             device.SetParentLink(&parent);
             parent.SetMuxMasterLink(&master);
         }, &master},
        {"NonRMIParent", [&] { device.SetParentLink(&parent); }, &parent},
        {"RMIParentThenItsParent", [&] {
             device.SetParentLink(&parent);
             parent.SetRMI(1);
             parent.SetParentLink(&grandparent);
         }, &grandparent},
        {"RMIParentThenItsPS2Companion", [&] {
             device.SetParentLink(&parent);
             parent.SetRMI(1);
             parent.SetPS2CompanionLink(&companion);
         }, &companion},
        {"OwnMuxMaster", [&] { device.SetMuxMasterLink(&master); }, &master},
        {"PS2CompanionsMuxMaster", [&] {
             device.SetPS2CompanionLink(&companion);
             companion.SetMuxMasterLink(&companionMaster);
         }, &companionMaster},
        {"PS2Companion", [&] { device.SetPS2CompanionLink(&companion); }, &companion},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        reset();
        c.link();
        EXPECT_EQ(c.answer, device.GetControllingPointingDevice());
    }

    // The button bits act on the controlling device's OS side.
    reset();
    device.SetParentLink(&parent);
    device.SetDoNotSendButtonBitToOS(1);
    device.SetAddButtonBitsToOS(0x30);
    EXPECT_EQ(1, parent.CosPointingDevice::GetDoNotSendButtonBitToOS());
    EXPECT_EQ(0, device.CosPointingDevice::GetDoNotSendButtonBitToOS());
    EXPECT_EQ(1, device.GetDoNotSendButtonBitToOS());
    EXPECT_EQ(0x30, parent.AddButtonBits());
    reset();
}

// --- Interpolated packets ---

TEST_F(PacketPathTest, InterpolatedPacketsQueueBehindTheNewestAndPostInTheSlotsStead)
{
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(16);
    device->SetDelayedPacketTypes(DELAYED_PACKET_INTERPOLATED);
    device->Filter()->Script().interpolate = 1;
    CProcessedPacketQueue& interpolated = device->GetInterpolatedQueue();
    // What the queue held before its first use is gone with it.
    std::memset(interpolated.FindQPacket(5, 0), 0xAB, sizeof(SProcessedPacket));
    interpolated.SetNewestSequence(5);

    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 5, 5)));
    EXPECT_EQ(0u, interpolated.FindQPacket(5, 0)->Z2);
    EXPECT_EQ(0xFFFFFFFFu, interpolated.GetNewestSequence());
    const SProcessedPacket* first = interpolated.FindQPacket(0xFFFFFFFFu, 0);
    EXPECT_EQ(0xFFFFFFFFu, first->SequenceNumber);
    EXPECT_EQ(static_cast<uint32_t>(ePacketKindInterpolated), first->PacketKind);
    EXPECT_EQ(1005, first->X);
    EXPECT_EQ(1, device->Filter()->GetInterpolatedPacketQueued(0));

    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 7, 7)));
    EXPECT_EQ(0u, interpolated.GetNewestSequence());
    const SProcessedPacket* second = interpolated.FindQPacket(16, 0);
    EXPECT_EQ(0u, second->SequenceNumber);
    EXPECT_EQ(1007, second->X);
    // The packets themselves are queued as ever; what reaches the X server is the interpolated
    // packet queued before, one packet late.
    EXPECT_EQ(7, device->GetPacketQueue().FindQPacket(2, 0)->X);
    ASSERT_EQ(1u, Motions(device).size());
    EXPECT_EQ(1007, device->Filter()->GetDelayedPacket(0, 0)->X);
    EXPECT_EQ(2u, device->Filter()->GetDelayedPacket(0, 1)->SequenceNumber);

    // None while momentum runs.
    device->Filter()->Script().momentum = 1;
    EXPECT_EQ(1, Send(device, AbsolutePacket(0, 9, 9)));
    EXPECT_EQ(0u, interpolated.GetNewestSequence());
}

struct SOtherCase
{
    const char* name;
    int multiFinger;
    int32_t finger;
    uint32_t queuedFilter;
    uint32_t heldCount;
    uint32_t slotCount;
    bool stillQueued;
    bool marked;
};

void PrintTo(const SOtherCase& c, std::ostream* out) { *out << c.name; }

class OtherInterpolatedTest : public PacketPathTest, public ::testing::WithParamInterface<SOtherCase>
{
};

TEST_P(OtherInterpolatedTest, GoesOutWithTheOtherFiltersNextPacket)
{
    const SOtherCase& c = GetParam();
    CPacketPathDevice* device = MakeDevice();
    device->SetUpQueues(16);
    device->SetDelayedPacketTypes(DELAYED_PACKET_INTERPOLATED);
    CTestFilter* filter = device->Filter();
    filter->Script().multiFinger = c.multiFinger;
    filter->Script().filters = 2;
    SProcessedPacket* held = filter->GetDelayedPacket(c.queuedFilter, 1);
    held->FilterIndex = c.queuedFilter;
    held->ExtraFingerState = c.heldCount;
    filter->SetInterpolatedPacketQueued(c.queuedFilter, 1);

    EXPECT_EQ(1, Send(device, AbsolutePacket(c.finger, 5, 5, 0, c.slotCount)));
    EXPECT_EQ(c.stillQueued, filter->GetInterpolatedPacketQueued(c.queuedFilter) != 0);
    EXPECT_EQ(c.marked, (held->ExtendedState & eESMotionSuppressed) != 0);
    EXPECT_EQ(c.marked, (held->SuppressFlags & eSFMotion) != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OtherInterpolatedTest,
    ::testing::Values(SOtherCase{"CountsDiffer", 1, 0, 1, 2, 1, false, true},
                      SOtherCase{"CountsAgree", 1, 0, 1, 2, 2, false, false},
                      SOtherCase{"NoCountOnOneSide", 1, 0, 1, 2, 0, false, false},
                      SOtherCase{"SecondFingerOfASingleFingerFilter", 0, 1, 0, 2, 1, false, true},
                      SOtherCase{"FirstFingerOfASingleFingerFilter", 0, 0, 1, 2, 1, true, false}),
    [](const ::testing::TestParamInfo<SOtherCase>& info) { return std::string(info.param.name); });

// --- User presence ---

TEST_F(PacketPathTest, ThePresenceRequestsAreRefusedSoTheStickTickSendsNothing)
{
    CPacketPathDevice* stick = MakeDevice(edtNublet, 1);
    stick->SetUpQueues(8);
    EXPECT_EQ(1u, stick->CurrentWorkingState());

    EXPECT_EQ(1, Send(stick, AbsolutePacket(0, 3, 3, eRawLeftButton)));
    EXPECT_EQ(0, stick->IsUserPresent());
    EXPECT_EQ(1u, stick->IsActive());
    stick->OnTimerTick();
    EXPECT_EQ(1u, stick->GetPacketQueue().GetNewestSequence());

    // Were the user present, the tick would send the buttons held.
    stick->SetUserPresent(1);
    stick->OnTimerTick();
    EXPECT_EQ(2u, stick->GetPacketQueue().GetNewestSequence());
    EXPECT_EQ(eRawLeftButton, stick->GetPacketQueue().FindQPacket(2, 0)->FingerState);

    // Nothing held, nothing touched: the timer stops.
    stick->Filter()->SetLastButtons(0);
    stick->SetUserPresent(0);
    EXPECT_EQ(1, Send(stick, AbsolutePacket(0, 0, 0)));
    EXPECT_EQ(0u, stick->IsActive());
}
}  // namespace
