// The managed device itself: construction over the machine hives of the shipped INF, acquisition,
// the stick configuration bit, zone look-up, packet notification and zone validation, against the
// scripted device object and the engine double.
#include "DeviceHiveTest.h"
#include "EngineDouble.h"
#include "GuiLocker.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "MachineHives.h"
#include "QelPacket.h"
#include "RecordingZone.h"
#include "RegistryEx.h"
#include "RegistryHive.h"
#include "ScriptedDevice.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
int PacketValue(IQelPacket* packet, int id)
{
    int value = -1;
    packet->GetProperty(id, &value);
    return value;
}

// A managed device over a scripted device object; the test keeps a pointer to the object.
struct SDevice
{
    SDevice() : scripted(CScriptedDevice::Create()), managed(new CManagedPointingDevice(scripted)) {}
    CScriptedDevice* scripted;
    std::unique_ptr<CManagedPointingDevice> managed;
};
}  // namespace

TEST_F(ManagedDeviceHiveTest, ConstructionGivesEveryHistoryPacketItsFingerAndTheFieldDefaults)
{
    SDevice device;
    CManagedPointingDevice& managed = *device.managed;
    for (int finger = 0; finger < CManagedPointingDevice::kFingers; ++finger)
    {
        for (IQelPacket* packet : {managed.LastPacket(finger), managed.TouchDownPacket(finger),
                                   managed.MotionReferencePacket(finger), managed.StateChangePacket(finger)})
        {
            ASSERT_NE(packet, nullptr);
            EXPECT_EQ(PacketValue(packet, QEL_PACKET_FINGER_INDEX), finger);
            EXPECT_EQ(PacketValue(packet, QEL_PACKET_SEQUENCE_NUMBER), 0);
        }
    }
    EXPECT_EQ(managed.m_lCursorX, 0x7FFFFFFF);
    EXPECT_EQ(managed.m_lCursorY, 0x7FFFFFFF);
    EXPECT_EQ(managed.m_lPegletMode, 0x1214);
    EXPECT_EQ(managed.m_lTwoFingerHistoryCount, -1);
    EXPECT_EQ(managed.m_lFingerMotionEpsilon, 10);
    EXPECT_EQ(managed.m_lFingersMovedTogetherAngle, 25);
    EXPECT_EQ(managed.m_lMagCustomWidth, -1);
    EXPECT_EQ(managed.m_lMagCustomHeight, -1);
    EXPECT_EQ(managed.GetMaxFingerCount(), 2);
    EXPECT_EQ(managed.GetPacketsPerGroup(), 1);
    EXPECT_EQ(managed.m_lReportRate, 80);
    EXPECT_EQ(managed.m_lCancelCoastingMotionThreshold, 5);
    EXPECT_EQ(managed.m_bTreatAsTheaterPad, 0);
    EXPECT_EQ(managed.m_bFWLEDControlPad, 0);
    EXPECT_EQ(managed.GetCount(), 0);
    // The device object stops its feed through the hook that gives up the GUI lock and the list's.
    EXPECT_EQ(device.scripted->TouchPad().m_pfnJoinHook, &CManagedPointingDeviceList::FeedJoinHook);
}

TEST_F(ManagedDeviceHiveTest, MachineFlagsReadAsZeroOrOne)
{
    SetMachineValue(L"TreatAsTheaterPad", 7);
    SetMachineValue(L"FWLEDControlPad", 0);
    SDevice device;
    EXPECT_EQ(device.managed->m_bTreatAsTheaterPad, 1);
    EXPECT_EQ(device.managed->m_bFWLEDControlPad, 0);
}

class ManagedDeviceTest : public TempRootTest
{
protected:
    CEngineDouble m_Engine;
    SDevice m_Device;
    CManagedPointingDevice& Managed() { return *m_Device.managed; }
    CScriptedDevice& Scripted() { return *m_Device.scripted; }
};

TEST_F(ManagedDeviceTest, AcquisitionIsCountedAndModesReacquireOnlyWhereThatMatters)
{
    struct SStep
    {
        int acquire, mode, kind;
        int result;
        std::vector<std::string> calls;  // calls this step makes of the device object
    };
    const struct
    {
        const char* name;
        std::vector<SStep> steps;
    } cases[] = {
        {"three holds, three releases, a fourth",
         {{1, 0, 0, 1, {"Acquire 0"}}, {1, 0, 0, 1, {}}, {1, 0, 0, 1, {}},
          {0, 0, 0, 1, {}}, {0, 0, 0, 1, {}}, {0, 0, 0, 1, {"Unacquire"}}, {0, 0, 0, 0, {}}}},
        {"kind 2 does not count",
         {{1, 0, 2, 1, {"Acquire 0"}}, {0, 0, 0, 0, {}}}},
        {"kind 1 only counts",
         {{1, 0, 1, 1, {}}, {0, 0, 0, 1, {"Unacquire"}}}},
        {"mode 1 to 2 only records",
         {{1, 1, 0, 1, {"Acquire 1"}}, {1, 2, 0, 1, {}}}},
        {"mode 1 to 3 acquires again",
         {{1, 1, 0, 1, {"Acquire 1"}}, {1, 3, 0, 1, {"Acquire 3"}}, {1, 0, 0, 1, {"Acquire 0"}}}},
        {"the same mode calls nothing",
         {{1, 3, 0, 1, {"Acquire 3"}}, {1, 3, 0, 1, {}}, {1, 1, 0, 1, {}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SDevice device;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const SStep& step = c.steps[i];
            device.scripted->m_Calls.clear();
            EXPECT_EQ(device.managed->AcquireDevice(step.acquire, step.mode, step.kind), step.result) << "step " << i;
            EXPECT_EQ(device.scripted->m_Calls, step.calls) << "step " << i;
        }
    }
    // The kind-2 hold leaves the device acquired after the refused release.
    SDevice device;
    device.managed->AcquireDevice(1, 0, 2);
    device.managed->AcquireDevice(0, 0, 0);
    EXPECT_EQ(device.managed->m_bAcquired, 1);
}

TEST_F(ManagedDeviceTest, FailedAcquireChangesNothing)
{
    Scripted().m_bFailAcquire = true;
    EXPECT_EQ(Managed().AcquireDevice(1, 0, 0), 0);
    EXPECT_EQ(Managed().m_bAcquired, 0);
    EXPECT_EQ(Managed().m_lAcquireCount, 0);
    EXPECT_EQ(Managed().AcquireForButtonMode(), 0);
    Scripted().m_bFailAcquire = false;
    EXPECT_EQ(Managed().AcquireForButtonMode(), 1);
    EXPECT_EQ(Managed().m_lAcquireCount, 1);
    EXPECT_EQ(Managed().m_lAcquireMode, 1);
}

TEST_F(ManagedDeviceTest, ConfigBitIsWrittenAndPersistedOnlyWhenItChanges)
{
    const int kBits = CManagedPointingDevice::kConfigBitsProperty;
    const struct
    {
        int before, on;
        int written;  // -1: nothing written
        int persists;
    } cases[] = {
        {0x01, 1, 0x81, 1},
        {0x81, 0, 0x01, 1},
        {0x81, 1, -1, 0},
        {0x01, 0, -1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.before * 10 + c.on);
        SDevice device;
        device.scripted->m_Values[kBits] = c.before;
        m_Engine.Api().m_lPersists = 0;
        const int result = device.managed->SetConfigBit(c.on);
        EXPECT_EQ(m_Engine.Api().m_lPersists, c.persists);
        if (c.written < 0)
        {
            EXPECT_TRUE(device.scripted->m_Writes.empty());
            EXPECT_EQ(result, c.before);
        }
        else
        {
            ASSERT_EQ(device.scripted->m_Writes.size(), 1u);
            EXPECT_EQ(device.scripted->m_Writes[0], std::make_pair(kBits, c.written));
            EXPECT_EQ(result, 0);
        }
    }
    // A refused write is reported and nothing is persisted.
    SDevice device;
    device.scripted->m_FailingWrites.insert(kBits);
    m_Engine.Api().m_lPersists = 0;
    EXPECT_NE(device.managed->SetConfigBit(1), 0);
    EXPECT_EQ(m_Engine.Api().m_lPersists, 0);
}

TEST_F(ManagedDeviceTest, StickModeBitOnlyOnSticks)
{
    const int kBits = CManagedPointingDevice::kConfigBitsProperty;
    const struct
    {
        int type;
        uint32_t flags;
        int held;
        int expected;  // the bits after, -1 when nothing is written
    } cases[] = {
        {4, 0x2, 0, 0x80}, {5, 0x4, 0, 0x80}, {4, 0x4, 1, -1}, {4, 0x2004, 0, -1}, {2, 0x2, 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        SDevice device;
        device.scripted->m_Values[CManagedPointingDevice::kTypeProperty] = c.type;
        device.scripted->m_Values[kBits] = 0;
        device.managed->ApplyStickModeConfigBit(c.flags, c.held);
        if (c.expected < 0)
            EXPECT_TRUE(device.scripted->m_Writes.empty());
        else
            EXPECT_EQ(device.scripted->m_Values[kBits], c.expected);
    }
}

TEST_F(ManagedDeviceTest, FindZoneGivesTheFirstOfTheName)
{
    EXPECT_EQ(Managed().FindZone(L"Pinch"), nullptr);
    CZone* first = Managed().Add(new CRecordingZone(&Managed(), L"Pinch"));
    Managed().Add(new CRecordingZone(&Managed(), L"Pinch"));
    Managed().Add(new CRecordingZone(&Managed(), L"Twist"));
    EXPECT_EQ(Managed().FindZone(L"Pinch"), first);
    EXPECT_EQ(Managed().FindZone(L"Twist"), Managed().GetTailNode()->m_pElement);
    EXPECT_EQ(Managed().FindZone(L"Slider0 Zone"), nullptr);
    // Add without a zone appends a plain idle zone.
    CZone* plain = Managed().Add();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Managed().GetTailNode()->m_pElement, plain);
    EXPECT_EQ(plain->IsActive(), 0);
}

TEST_F(ManagedDeviceTest, NotificationsFollowTheActiveZonesAndTheMultiFingerFeatures)
{
    const int kSecondary = CManagedPointingDevice::kSecondaryFingerFeedProperty;
    const int kNoFinger = CManagedPointingDevice::kNoFingerFeedProperty;
    const int kGroups = CManagedPointingDevice::kGroupFeedProperty;
    const std::string s = CScriptedDevice::Hex(kSecondary), n = CScriptedDevice::Hex(kNoFinger),
                      g = CScriptedDevice::Hex(kGroups);
    const struct
    {
        const char* name;
        int active, multiFinger, needFingerState, groupMode;
        int failing;  // a property whose write fails, 0 for none
        int result;
        std::vector<std::string> calls;
    } cases[] = {
        {"no active zone", 0, 1, 1, 1, 0, 1, {"Unregister"}},
        {"no multi-finger report", 1, 0, 1, 1, 0, 1, {"Register"}},
        {"secondary fingers only", 1, 1, 0, 0, 0, 1, {"Register", "SetProperty " + s + " 1"}},
        {"every feature", 1, 1, 1, 1, 0, 1,
         {"Register", "SetProperty " + s + " 1", "SetProperty " + n + " 1", "SetProperty " + g + " 1"}},
        {"stops at the first failure", 1, 1, 1, 1, kNoFinger, 0,
         {"Register", "SetProperty " + s + " 1", "SetProperty " + n + " 1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SDevice device;
        device.managed->Add(new CRecordingZone(device.managed.get(), L"Off", 0));
        device.managed->Add(new CRecordingZone(device.managed.get(), L"Maybe", c.active));
        device.managed->m_bMultiFingerReport = c.multiFinger;
        device.managed->m_bNeedFingerStatePacket = c.needFingerState;
        device.managed->m_bGroupMode = c.groupMode;
        if (c.failing)
            device.scripted->m_FailingWrites.insert(c.failing);
        EXPECT_EQ(device.managed->StartNotifications(), c.result);
        EXPECT_EQ(device.scripted->m_Calls, c.calls);
    }
    // A refused registration fails and writes no feature.
    SDevice device;
    device.managed->Add(new CRecordingZone(device.managed.get()));
    device.managed->m_bMultiFingerReport = 1;
    device.scripted->m_bFailRegister = true;
    EXPECT_EQ(device.managed->StartNotifications(), 0);
    EXPECT_EQ(device.scripted->m_Calls, std::vector<std::string>{"Register"});
}

TEST_F(ManagedDeviceTest, ValidateZonesAndsTheZonesWithNotificationThenMarksTheDevice)
{
    const std::string validated = "SetProperty " + CScriptedDevice::Hex(CManagedPointingDevice::kZonesValidatedItem) + " 1";
    const struct
    {
        const char* name;
        int firstValid, secondValid;
        bool failRegister, suspended;
        int result;
        std::vector<std::string> calls;
    } cases[] = {
        {"all well", 1, 1, false, false, 1, {"Register", validated}},
        {"a zone invalid", 1, 0, false, false, 0, {"Register", validated}},
        {"registration refused", 1, 1, true, false, 0, {"Register", validated}},
        {"suspended: no notification", 1, 1, true, true, 1, {validated}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SDevice device;
        auto* first = static_cast<CRecordingZone*>(device.managed->Add(new CRecordingZone(device.managed.get())));
        auto* second = static_cast<CRecordingZone*>(device.managed->Add(new CRecordingZone(device.managed.get())));
        first->m_bValid = c.firstValid;
        second->m_bValid = c.secondValid;
        device.scripted->m_bFailRegister = c.failRegister;
        device.managed->SetSuspended(c.suspended);
        EXPECT_EQ(device.managed->ValidateZones(), c.result);
        EXPECT_EQ(device.scripted->m_Calls, c.calls);
    }
}

TEST_F(ManagedDeviceTest, DisplayEventsSwitchTheSink)
{
    Managed().OnDisplayEvent(1);
    Managed().OnDisplayEvent(2);
    Managed().OnDisplayEvent(3);
    EXPECT_EQ(Scripted().m_Calls, (std::vector<std::string>{"Unregister", "Register"}));
    EXPECT_EQ(Scripted().m_pSink, static_cast<_IQelDeviceEvents*>(&Managed()));
}

TEST_F(ManagedDeviceTest, WithoutDeviceObjectEveryReadIsZero)
{
    CManagedPointingDevice bare;
    EXPECT_EQ(bare.GetProperty(CManagedPointingDevice::kTypeProperty), 0);
    EXPECT_EQ(bare.GetHandle(), -1);
    EXPECT_EQ(bare.IsHandle(-1), 1);
    bare.ReadCapabilities();
    EXPECT_EQ(bare.GetMaxFingerCount(), 0);
    EXPECT_EQ(bare.m_lReportRate, 80);
    EXPECT_EQ(bare.AcquireDevice(1, 0, 0), 0);
    EXPECT_EQ(bare.SetConfigBit(1), 0);
    EXPECT_EQ(bare.OnQelDevicePacket(0), 0);
    EXPECT_EQ(bare.SuspendProcessing(), 1);
}

TEST_F(ManagedDeviceTest, CapabilitiesComeFromTheDevice)
{
    Scripted().m_Values = {
        {CManagedPointingDevice::kMultiFingerReportProperty, 5}, {CManagedPointingDevice::kGroupModeProperty, 1},
        {CManagedPointingDevice::kMaxFingerCountProperty, 5},    {CManagedPointingDevice::kPacketsPerGroupProperty, 5},
        {CManagedPointingDevice::kReportRateSwitchProperty, 1}, {CManagedPointingDevice::kAlternateReportRateProperty, 125},
        {CManagedPointingDevice::kReportRateProperty, 40},
    };
    Managed().ReadCapabilities();
    EXPECT_EQ(Managed().m_bMultiFingerReport, 1);
    EXPECT_EQ(Managed().m_bGroupMode, 1);
    EXPECT_EQ(Managed().GetMaxFingerCount(), 5);
    EXPECT_EQ(Managed().GetPacketsPerGroup(), 5);
    EXPECT_EQ(Managed().m_lReportRate, 125);
}

TEST_F(ManagedDeviceTest, TimersRunOnTheManualClock)
{
    // The engine double's clock drives what a device starts through the application's timers.
    int fired = 0;
    static int* s_pFired;
    s_pFired = &fired;
    const HWND window = m_Engine.GetEngineWindow();
    const uint64_t id = reinterpret_cast<uint64_t>(&Managed()) + 2;
    ASSERT_EQ(SetTimer(window, id, 100, [](HWND, uint32_t, uint64_t, uint32_t) { ++*s_pFired; }), 1);
    m_Engine.Timers().Advance(250);
    EXPECT_EQ(fired, 2);
    // A device that ends its LED timer state kills its timer, and its LED-zone tick (the timer
    // above) with it; a timer it does not name runs on.
    Managed().m_lLEDTimerState = 2;
    const uint64_t own = reinterpret_cast<uint64_t>(&Managed());
    ASSERT_EQ(SetTimer(window, own, 500, [](HWND, uint32_t, uint64_t, uint32_t) {}), 2);
    const uint64_t other = own + 3;
    ASSERT_EQ(SetTimer(window, other, 500, [](HWND, uint32_t, uint64_t, uint32_t) {}), 3);
    m_Device.managed.reset();
    EXPECT_FALSE(m_Engine.Timers().IsRunning(window, own));
    EXPECT_FALSE(m_Engine.Timers().IsRunning(window, id));
    EXPECT_TRUE(m_Engine.Timers().IsRunning(window, other));
}
