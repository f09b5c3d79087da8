#include "DeviceStatesFixture.h"

#include "PDFilter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
const uint32_t kF1 = 0x3B;
const uint32_t kF2 = 0x3C;
const uint32_t kF3 = 0x3D;
const uint32_t kLeftCtrl = 0x1D;
const uint32_t kLeftShift = 0x2A;
const uint32_t kRightAlt = 0xE038;
const uint32_t kCtrlBits = 0x04u << 16;

bool Called(const CStatesPort& port, const std::string& call)
{
    return std::find(port.Calls().begin(), port.Calls().end(), call) != port.Calls().end();
}

// The position of a call in the port's record; -1 when absent.
long PositionOf(const CStatesPort& port, const std::string& call)
{
    auto found = std::find(port.Calls().begin(), port.Calls().end(), call);
    return found == port.Calls().end() ? -1 : found - port.Calls().begin();
}
}  // namespace

class DeviceHotkeysTest : public DeviceStatesTest
{
protected:
    // A PS/2 touchpad on port 0 with its keyboard hook and hot keys enabled for it, calls forgotten.
    CStatesDevice* Touchpad0()
    {
        Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(); };
        CStatesDevice* device = Create(Info(ePortPS2));
        if (!device)
            return nullptr;
        device->m_ulHotkeyEnableMask = 0x01;
        device->SetDisableState(0);
        device->Port()->ClearCalls();
        Driver().Notifications().clear();
        return device;
    }
    void Press(uint32_t scanCode) { m_pDriver->DispatchKeyboardHooks(scanCode, 0); }
    void Release(uint32_t scanCode) { m_pDriver->DispatchKeyboardHooks(scanCode, 1); }
};

// --- The disable word ---

struct SDisableCase
{
    const char* name;
    uint32_t start;
    uint32_t bits;
    int on;
    int ignoreExternal;
    int ignoreOptimization;
    uint32_t word;
    bool announced;
};

void PrintTo(const SDisableCase& c, std::ostream* out) { *out << c.name; }

class DisableDeviceTest : public DeviceHotkeysTest, public ::testing::WithParamInterface<SDisableCase>
{
};

TEST_P(DisableDeviceTest, ChangesTheWordAndAnnouncesOnlyAChange)
{
    const SDisableCase& c = GetParam();
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    device->SetDisableState(c.start);
    device->SetIgnoreExternalDisable(c.ignoreExternal);
    device->SetIgnoreOptimization(c.ignoreOptimization);
    device->SetButtonsFollowDevice(1);
    device->GetFilter()->EnableButtonActions(!c.on);

    device->DisableDevice(c.bits, c.on, 1, 0);
    EXPECT_EQ(c.word, device->GetDisableState());
    // Button actions follow even when nothing else happens.
    EXPECT_EQ(c.on ? 0 : 1, device->AreButtonActionsEnabled());
    EXPECT_EQ(c.announced ? 1 : 0, device->Port()->CountCalls("OnSendDeviceState"));
    EXPECT_EQ(c.announced ? 1u : 0u, Driver().CountNotifications(NOTIFY_DEVICE_STATE));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisableDeviceTest,
    ::testing::Values(SDisableCase{"NotLoadedIsClearedFirst", 0x08, 0x01, 1, 0, 0, 0x01, true},
                      SDisableCase{"LoadingEnabledIsAChange", 0x08, 0x01, 0, 0, 0, 0x00, true},
                      SDisableCase{"OffRemovesOnlyItsBits", 0x03, 0x02, 0, 0, 0, 0x01, true},
                      SDisableCase{"ExternalAddsItsBit", 0x01, 0x04, 1, 0, 0, 0x05, true},
                      SDisableCase{"ExternalWithIgnoreLeavesOnlyItsBit", 0x01, 0x04, 1, 1, 0, 0x04, true},
                      SDisableCase{"UnchangedStops", 0x01, 0x01, 1, 0, 0, 0x01, false},
                      SDisableCase{"UnchangedGoesOnWithoutTheOptimization", 0x01, 0x01, 1, 0, 1, 0x01, true},
                      SDisableCase{"LidClosedStops", 0x00, 0x20, 1, 0, 1, 0x20, false},
                      SDisableCase{"LidOpenStops", 0x20, 0x20, 0, 0, 1, 0x00, false}),
    [](const ::testing::TestParamInfo<SDisableCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceHotkeysTest, TheControllerHearsOfADisablingFirstAndOfAnEnablingLast)
{
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    CStatesPort& port = *device->Port();
    device->DisableDevice(eDisabledBySetting, 1, 1, 1);
    ASSERT_NE(-1, PositionOf(port, "NotifyKBCOfDeviceStateChange(1)"));
    EXPECT_LT(PositionOf(port, "NotifyKBCOfDeviceStateChange(1)"), PositionOf(port, "OnSendDeviceState"));

    port.ClearCalls();
    device->SetUserPresent(1);
    device->DisableDevice(eDisabledBySetting, 0, 1, 1);
    ASSERT_NE(-1, PositionOf(port, "NotifyKBCOfDeviceStateChange(0)"));
    EXPECT_LT(PositionOf(port, "OnSendDeviceState"), PositionOf(port, "NotifyKBCOfDeviceStateChange(0)"));
    // An enabled device's user counts as gone until its next packet.
    EXPECT_LT(PositionOf(port, "NotifyKBCOfDeviceStateChange(0)"), PositionOf(port, "NotifyKBCOfDeviceStateChange(3)"));
    EXPECT_EQ(0, device->IsUserPresent());

    // Not asked: not told.
    port.ClearCalls();
    device->DisableDevice(eDisabledBySetting, 1, 1, 0);
    EXPECT_EQ(0, port.CountCalls("NotifyKBCOfDeviceStateChange"));
}

TEST_F(DeviceHotkeysTest, ATouchZoneTogglesTheSettingBitUnlessTheLidIsClosed)
{
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(1, device->ToggleEnableDisableDeviceByTouchZone());
    EXPECT_EQ(static_cast<uint32_t>(eDisabledBySetting), device->GetDisableState());
    EXPECT_EQ(1, device->ToggleEnableDisableDeviceByTouchZone());
    EXPECT_EQ(0u, device->GetDisableState());
    device->SetDisableState(eDisabledByLid);
    device->m_WorkItems.clear();
    EXPECT_EQ(1, device->ToggleEnableDisableDeviceByTouchZone());
    EXPECT_TRUE(device->m_WorkItems.empty());
}

// --- Work items ---

struct SWorkCase
{
    const char* name;
    uint32_t item;
    uint32_t start;
    uint32_t config;
    int kbcAnswer;  // of NotifyKBCOfDisableStateAfterHotkeyReceived
    uint32_t word;
    std::vector<uint32_t> notifications;
    const char* mustCall;     // a port call the item makes, or none
    const char* mustNotCall;  // one it does not make, or none
};

void PrintTo(const SWorkCase& c, std::ostream* out) { *out << c.name; }

class WorkItemTest : public DeviceHotkeysTest, public ::testing::WithParamInterface<SWorkCase>
{
};

TEST_P(WorkItemTest, RunsItsAction)
{
    const SWorkCase& c = GetParam();
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    device->SetDisableState(c.start);
    device->SetConfigFlagsForKBCDisable(c.config);
    device->Port()->Script("NotifyKBCOfDisableStateAfterHotkeyReceived", c.kbcAnswer);
    EXPECT_EQ(1, device->ScheduleThread(0, eThreadFlagsNone, c.item));
    EXPECT_EQ(c.word, device->GetDisableState());
    EXPECT_EQ(c.notifications, Driver().Notifications());
    if (c.mustCall)
    {
        EXPECT_TRUE(Called(*device->Port(), c.mustCall)) << c.mustCall;
    }
    if (c.mustNotCall)
    {
        EXPECT_FALSE(Called(*device->Port(), c.mustNotCall)) << c.mustNotCall;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Items, WorkItemTest,
    ::testing::Values(
        SWorkCase{"Recalibrate", 0, 0, 1, 0, 0, {}, "OnRecalibrateDevice", nullptr},
        SWorkCase{"UserPresent", 1, 0, 1, 0, 0, {}, "NotifyKBCOfDeviceStateChange(2)", nullptr},
        SWorkCase{"UserGone", 2, 0, 1, 0, 0, {}, "NotifyKBCOfDeviceStateChange(3)", nullptr},
        SWorkCase{"HotkeyDisableAsSetting", 3, 0, 1, 1, 0x01, {1, 512}, "NotifyKBCOfDeviceStateChange(1)", nullptr},
        SWorkCase{"HotkeyDisableAsHotkey", 3, 0, 0, 0, 0x02, {1}, "NotifyKBCOfDisableStateAfterHotkeyReceived",
                  "NotifyKBCOfDeviceStateChange(1)"},
        SWorkCase{"HotkeyEnableAsSetting", 4, 0x01, 1, 1, 0, {1, 512}, "NotifyKBCOfDeviceStateChange(0)", nullptr},
        SWorkCase{"HotkeyEnableClearsEverything", 4, 0x57, 3, 1, 0, {1, 512}, "NotifyKBCOfDeviceStateChange(0)", nullptr},
        SWorkCase{"HotkeyEnableWhileOutsideDisabled", 4, 0x06, 0, 0, 0x04, {1}, "NotifyKBCOfDeviceStateChange(1)",
                  "NotifyKBCOfDisableStateAfterHotkeyReceived"},
        SWorkCase{"TouchZoneDisable", 5, 0, 0, 0, 0x01, {1, 512}, "NotifyKBCOfDeviceStateChange(1)", nullptr},
        SWorkCase{"TouchZoneEnable", 6, 0x01, 0, 0, 0, {1, 512}, "NotifyKBCOfDeviceStateChange(0)", nullptr},
        SWorkCase{"Recalculate", 7, 0, 1, 0, 0, {}, "EditConfigKey(256)", nullptr},
        SWorkCase{"CustomizedScancode", 8, 0, 1, 0, 0, {2048}, nullptr, nullptr},
        SWorkCase{"LidClosed", 11, 0, 1, 0, 0x20, {}, nullptr, "OnSendDeviceState"},
        SWorkCase{"LidOpen", 12, 0x21, 1, 0, 0x01, {}, nullptr, "OnSendDeviceState"},
        SWorkCase{"DumpLogs", 14, 0, 1, 0, 0, {}, "APIDumpLogs", nullptr}),
    [](const ::testing::TestParamInfo<SWorkCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceHotkeysTest, PseudoSuspendItemsStoreTheFlagAndItsSetting)
{
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    SParameterValue value;
    device->ScheduleThread(0, eThreadFlagsNone, eWorkPseudoSuspendOn);
    EXPECT_EQ(1, device->IsPseudoSuspended());
    EXPECT_EQ(1u, m_pDriver->GetDriverParameter(nullptr, "DeviceDisabledByPseudoSuspend", value, eDriverKeyParameters));
    device->ScheduleThread(0, eThreadFlagsNone, eWorkPseudoSuspendOff);
    EXPECT_EQ(0, device->IsPseudoSuspended());
    value.number = 7;
    EXPECT_EQ(0u, m_pDriver->GetDriverParameter(nullptr, "DeviceDisabledByPseudoSuspend", value, eDriverKeyParameters));
}

TEST_F(DeviceHotkeysTest, TheStartItemKeepsTheStartsResultAsTheStartedFlag)
{
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    device->SetDisableState(eDisabledByLid | eDisabledBySetting);
    device->Port()->Script("StartDevice", 0);
    EXPECT_EQ(1, device->RequestStartDevice());
    EXPECT_EQ(0, device->Started());
    // The start opened the lid all the same.
    EXPECT_EQ(static_cast<uint32_t>(eDisabledBySetting), device->GetDisableState());
    device->Port()->Unscript("StartDevice");
    device->Port()->ClearCalls();
    const std::string portName = device->GetPortName();
    device->RequestStartDevice();
    EXPECT_EQ(1, device->Started());
    EXPECT_EQ(1, device->Port()->CountCalls("StartDevice"));
    EXPECT_EQ(1, device->Port()->CountCalls("OnDetectDevice"));
    // The port hears of an empty record: no port type, no descriptor, no flags; the device's own
    // port information stays.
    ASSERT_TRUE(device->Port()->m_bStartedWithInfo);
    const CosHardwareInfo& info = device->Port()->m_LastStartInfo;
    EXPECT_EQ(0u, static_cast<uint32_t>(info.PortType));
    EXPECT_EQ(-1, info.Fd);
    EXPECT_EQ(0u, static_cast<uint32_t>(info.PortInfo.PortType));
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0}), std::vector<uint32_t>(info.StartFlags, info.StartFlags + 3));
    EXPECT_EQ(0, device->Port()->CountCalls("SetPortInfo"));
    EXPECT_EQ(portName, device->GetPortName());
}

// --- Hot keys ---

TEST_F(DeviceHotkeysTest, OneKeyDisablesOnceWhileHeldAndEnablesAfterItsRelease)
{
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    device->m_ulDisableKey = kF1;
    device->m_ulEnableKey = kF1;
    Press(kF1);
    Press(kF1);
    EXPECT_EQ((std::vector<uint32_t>{eWorkHotkeyDisable}), device->m_WorkItems);
    EXPECT_EQ(static_cast<uint32_t>(eDisabledBySetting), device->GetDisableState());
    Release(kF1);
    EXPECT_EQ(0u, device->GetLastKey());
    Press(kF1);
    EXPECT_EQ((std::vector<uint32_t>{eWorkHotkeyDisable, eWorkHotkeyEnable}), device->m_WorkItems);
    EXPECT_EQ(0u, device->GetDisableState());

    // Without the controller's flag a hot key uses the hot-key bit.
    Release(kF1);
    device->SetConfigFlagsForKBCDisable(0);
    Press(kF1);
    EXPECT_EQ(static_cast<uint32_t>(eDisabledByHotkey), device->GetDisableState());
    Release(kF1);
    Press(kF1);
    EXPECT_EQ(0u, device->GetDisableState());
}

TEST_F(DeviceHotkeysTest, DistinctKeysMatchWithTheDisableKeysModifiers)
{
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    device->m_ulDisableKey = kCtrlBits | kF1;
    device->m_ulEnableKey = kF2;
    Press(kF1);
    EXPECT_TRUE(device->m_WorkItems.empty());
    Release(kF1);
    Press(kLeftCtrl);
    EXPECT_EQ(static_cast<uint32_t>(eModifierCtrl), device->GetModifiers());
    Press(kF1);
    EXPECT_EQ(static_cast<uint32_t>(eDisabledBySetting), device->GetDisableState());
    Release(kF1);
    // The enable key takes the disable key's Ctrl: F2 alone does nothing.
    Release(kLeftCtrl);
    Press(kF2);
    EXPECT_EQ(static_cast<uint32_t>(eDisabledBySetting), device->GetDisableState());
    Release(kF2);
    Press(kLeftCtrl);
    Press(kF2);
    EXPECT_EQ(0u, device->GetDisableState());
    EXPECT_EQ((std::vector<uint32_t>{eWorkHotkeyDisable, eWorkHotkeyEnable}), device->m_WorkItems);

    // A port that ignores modifiers lets F1 alone disable.
    Release(kF2);
    Release(kLeftCtrl);
    device->Port()->Script("IgnoreModifierFromHotkey", 1);
    Press(kF1);
    EXPECT_EQ(static_cast<uint32_t>(eDisabledBySetting), device->GetDisableState());
}

TEST_F(DeviceHotkeysTest, PseudoSuspendKeysEnterAndLeaveAndSilenceTheHotKeysMeanwhile)
{
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    device->m_ulDisableKey = kF1;
    device->m_ulEnableKey = kF1;
    // Distinct keys: enter with Shift+F2, leave with F3 under the enter key's Shift.
    device->m_ulPseudoSuspendEnableKey = (0x01u << 16) | kF2;
    device->m_ulPseudoSuspendDisableKey = kF3;
    Press(kLeftShift);
    Press(kF2);
    EXPECT_EQ(1, device->IsPseudoSuspended());
    Release(kF2);
    Release(kLeftShift);
    // Hot keys do nothing while pseudo-suspended; F3 without Shift does not leave.
    Press(kF1);
    Release(kF1);
    Press(kF3);
    Release(kF3);
    EXPECT_EQ(1, device->IsPseudoSuspended());
    EXPECT_EQ(0u, device->GetDisableState());
    Press(kLeftShift);
    Press(kF3);
    EXPECT_EQ(0, device->IsPseudoSuspended());
    Release(kF3);
    Release(kLeftShift);

    // One key toggles.
    device->m_ulPseudoSuspendEnableKey = kF2;
    device->m_ulPseudoSuspendDisableKey = 0;
    Press(kF2);
    EXPECT_EQ(1, device->IsPseudoSuspended());
    Release(kF2);
    Press(kF2);
    EXPECT_EQ(0, device->IsPseudoSuspended());
}

struct SHotkeyEnableCase
{
    const char* name;
    EDeviceType type;
    uint32_t port;
    uint32_t mask;
    uint32_t state;
    int ignoreExternal;
    int enabled;
};

void PrintTo(const SHotkeyEnableCase& c, std::ostream* out) { *out << c.name; }

class HotkeyEnableTest : public DeviceHotkeysTest, public ::testing::WithParamInterface<SHotkeyEnableCase>
{
};

TEST_P(HotkeyEnableTest, TakesTheBitOfTheTypeInTheByteOfThePort)
{
    const SHotkeyEnableCase& c = GetParam();
    CStatesDevice* device = Plain("PS2", c.port);
    ASSERT_NE(nullptr, device);
    device->m_eDeviceType = c.type;
    device->m_ulHotkeyEnableMask = c.mask;
    device->SetDisableState(c.state);
    device->SetIgnoreExternalDisable(c.ignoreExternal);
    EXPECT_EQ(c.enabled, device->IsHotkeyEnabledForDevice());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotkeyEnableTest,
    ::testing::Values(SHotkeyEnableCase{"TouchPad", edtTouchPad, 0, 0x01, 0, 0, 1},
                      SHotkeyEnableCase{"TouchPadOtherBits", edtTouchPad, 0, 0xFE, 0, 0, 0},
                      SHotkeyEnableCase{"OrvaneStick", edtOrvaneStick, 0, 0x04, 0, 0, 1},
                      SHotkeyEnableCase{"Nublet", edtNublet, 0, 0x02, 0, 0, 1},
                      SHotkeyEnableCase{"ControlBar", edtControlBar, 0, 0x08, 0, 0, 1},
                      SHotkeyEnableCase{"RGBControlBar", edtRGBControlBar, 0, 0x10, 0, 0, 1},
                      SHotkeyEnableCase{"Standard", edtStandard, 0, 0xFF, 0, 0, 0},
                      SHotkeyEnableCase{"Legacy", edtNGIPS2Legacy, 0, 0xFF, 0, 0, 0},
                      SHotkeyEnableCase{"PortTwoByte", edtTouchPad, 2, 0x00010000, 0, 0, 1},
                      SHotkeyEnableCase{"PortTwoNotPortZero", edtTouchPad, 2, 0x00000001, 0, 0, 0},
                      SHotkeyEnableCase{"PortBeyondTheMask", edtTouchPad, 4, 0xFFFFFFFF, 0, 0, 0},
                      SHotkeyEnableCase{"OutsideDisabledAndIgnored", edtTouchPad, 0, 0x01, 0x04, 1, 0},
                      SHotkeyEnableCase{"OutsideDisabledNotIgnored", edtTouchPad, 0, 0x01, 0x04, 0, 1}),
    [](const ::testing::TestParamInfo<SHotkeyEnableCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceHotkeysTest, LidKeysOpenRecalibrateOrCloseByTheirActions)
{
    struct SCase
    {
        uint32_t state;
        uint32_t closeAction;
        uint32_t openAction;
        std::vector<uint32_t> items;
    };
    const SCase cases[] = {
        {eDisabledByLid, 0, 3, {eWorkLidOpen}}, {eDisabledByLid, 0, 1, {eWorkRecalibrate}}, {eDisabledByLid, 2, 2, {}},
        {0, 2, 0, {eWorkLidClosed}},            {0, 1, 3, {}},
    };
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " close " << c.closeAction << " open " << c.openAction);
        device->SetDisableState(c.state);
        device->SetLidKeys(kCtrlBits | kF2, c.closeAction, kCtrlBits | kF3, c.openAction);
        device->m_WorkItems.clear();
        Press(kLeftCtrl);
        Press(c.state ? kF3 : kF2);
        EXPECT_EQ(c.items, device->m_WorkItems);
        Release(c.state ? kF3 : kF2);
        Release(kLeftCtrl);
    }
    // The key must come with its modifiers.
    device->SetDisableState(eDisabledByLid);
    device->SetLidKeys(0, 0, kCtrlBits | kF3, 3);
    device->m_WorkItems.clear();
    Press(kF3);
    EXPECT_TRUE(device->m_WorkItems.empty());
}

TEST_F(DeviceHotkeysTest, CustomizedScancodesNotifyUnlessAModifierIsHeld)
{
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    // Two codes and a stray byte that is no code.
    device->SetCustomizedScancodes({0x3D, 0x00, 0x4B, 0xE0, 0x3E});
    Press(kF3);
    EXPECT_EQ(kF3, device->GetMatchedScancode());
    Release(kF3);
    Press(0xE04B);
    EXPECT_EQ(0xE04Bu, device->GetMatchedScancode());
    Release(0xE04B);
    Press(0x3E);
    Release(0x3E);
    Press(kRightAlt);
    Press(kF3);
    EXPECT_EQ((std::vector<uint32_t>{NOTIFY_CUSTOMIZED_SCANCODE, NOTIFY_CUSTOMIZED_SCANCODE}), Driver().Notifications());
    EXPECT_EQ(0xE04Bu, device->GetMatchedScancode());
}

TEST_F(DeviceHotkeysTest, DumpKernelDumpsTheLogsOnShiftOrAltWithI)
{
    CStatesDevice* device = Touchpad0();
    ASSERT_NE(nullptr, device);
    Press(kLeftShift);
    Press(0x17);
    Release(0x17);
    EXPECT_EQ(0, device->Port()->CountCalls("APIDumpLogs"));
    device->SetDumpKernel(1);
    Press(0x17);
    Release(0x17);
    Release(kLeftShift);
    Press(0x17);
    Release(0x17);
    Press(kRightAlt);
    Press(0x17);
    EXPECT_EQ(2, device->Port()->CountCalls("APIDumpLogs"));
    EXPECT_EQ((std::vector<uint32_t>{eWorkDumpLogs, eWorkDumpLogs}), device->m_WorkItems);
}

// --- The keyboard hook ---

TEST_F(DeviceHotkeysTest, TheHookReachesEveryLinkedDeviceAndLogsPressesWhenAsked)
{
    CStatesDevice* pad = Touchpad0();
    ASSERT_NE(nullptr, pad);
    pad->m_ulF13 = 1;
    CStatesDevice* stick = static_cast<CStatesDevice*>(m_pDriver->CreatePointingDevice(nullptr, pad, nullptr));
    CStatesDevice* companion = Create(Info(ePortRMISMBus, "SMB2C", 1));
    ASSERT_NE(nullptr, stick);
    ASSERT_NE(nullptr, companion);
    pad->LinkRMICompanion(companion);
    CStatesDevice companionChild(nullptr);
    companionChild.LinkParent(companion);
    companion->LinkPassThru(&companionChild);
    CStatesDevice slave(nullptr);
    CStatesDevice slaveChild(nullptr);
    slave.TakePort(new CStatesPort(m_pDriver.get(), &slave, ePortPS2));
    slave.LinkMuxMaster(pad);
    pad->LinkMuxSlave(1, &slave);
    slaveChild.LinkParent(&slave);
    slave.LinkPassThru(&slaveChild);
    const std::vector<CPointingDevice*> reached = {pad, stick, companion, &companionChild, &slave, &slaveChild};

    CKbcTransactionLogger padLog(64);
    CKbcTransactionLogger slaveLog(64);
    pad->Port()->SetControlLogger(&padLog);
    slave.Port()->SetControlLogger(&slaveLog);

    Press(kF2);
    for (CPointingDevice* device : reached)
        EXPECT_EQ(kF2, device->GetLastKey());
    // Nothing is logged unless asked.
    EXPECT_EQ(0u, padLog.GetTransactionCount() + slaveLog.GetTransactionCount());
    Release(kF2);
    for (CPointingDevice* device : reached)
        EXPECT_EQ(0u, device->GetLastKey());

    pad->SetKeyStrokeLog(1);
    Press(kF3);
    const unsigned long padCount = padLog.GetTransactionCount();
    const unsigned long slaveCount = slaveLog.GetTransactionCount();
    EXPECT_GT(padCount, 0u);
    EXPECT_EQ(padCount, slaveCount);
    // Releases are not logged.
    Release(kF3);
    EXPECT_EQ(padCount, padLog.GetTransactionCount());
    EXPECT_EQ(1, CPointingDevice::KeyboardHookCallback(kF3, 1, 0, nullptr));
    EXPECT_EQ(1, CPointingDevice::KeyboardHookCallback(kF3, 1, 0, pad));

    pad->LinkMuxSlave(1, nullptr);
    pad->Port()->SetControlLogger(nullptr);
    slave.Port()->SetControlLogger(nullptr);
}

// --- Idling ---

TEST_F(DeviceHotkeysTest, IdlingCascadesAndResetsTheWordTellingTheControllerOnlyWhenTheSettingDisabled)
{
    CStatesDevice* pad = Touchpad0();
    ASSERT_NE(nullptr, pad);
    pad->m_ulF13 = 1;
    CStatesDevice* stick = static_cast<CStatesDevice*>(m_pDriver->CreatePointingDevice(nullptr, pad, nullptr));
    CStatesDevice* companion = Create(Info(ePortRMISMBus, "SMB2C", 1));
    ASSERT_NE(nullptr, stick);
    ASSERT_NE(nullptr, companion);
    pad->LinkRMICompanion(companion);
    CStatesDevice slave(nullptr);
    slave.TakePort(new CStatesPort(m_pDriver.get(), &slave, ePortPS2));
    slave.SetStarted(1);
    slave.LinkMuxMaster(pad);
    pad->LinkMuxSlave(0, &slave);
    for (CStatesDevice* device : {pad, stick, companion, &slave})
        device->SetDisableState(eDisabledBySetting);
    companion->Port()->ClearCalls();

    // Without mux mode the slaves are left alone.
    pad->IdleDevice(5);
    EXPECT_EQ(static_cast<uint32_t>(eDisableStateNotLoaded), pad->GetDisableState());
    EXPECT_EQ(0, pad->IsPresent());
    EXPECT_EQ(static_cast<uint32_t>(eDisableStateNotLoaded), stick->GetDisableState());
    EXPECT_EQ(static_cast<uint32_t>(eDisableStateNotLoaded), companion->GetDisableState());
    EXPECT_EQ(static_cast<uint32_t>(eDisabledBySetting), slave.GetDisableState());
    // The pad and its stick share the port: both are idled there, the stick without telling the
    // controller; the SMBus companion tells it through the touchpad's port.
    EXPECT_EQ(2, pad->Port()->CountCalls("NotifyKBCOfDeviceStateChange(0)"));
    EXPECT_EQ(2, pad->Port()->CountCalls("IdleDevice(5,1)"));
    EXPECT_TRUE(Called(*companion->Port(), "IdleDevice(5,1)"));

    pad->Port()->Script("IsKBCinMuxMode", 1);
    pad->IdleDevice(6);
    EXPECT_EQ(static_cast<uint32_t>(eDisableStateNotLoaded), slave.GetDisableState());
    EXPECT_TRUE(Called(*slave.Port(), "IdleDevice(6,1)"));
    // Enabled by its setting now: nothing to tell.
    EXPECT_EQ(2, pad->Port()->CountCalls("NotifyKBCOfDeviceStateChange(0)"));
    EXPECT_TRUE(Called(*slave.Port(), "NotifyKBCOfDeviceStateChange(0)"));

    // A port whose bit is in the skip mask, or a device not started.
    pad->Port()->ClearCalls();
    pad->SetDisableState(eDisabledBySetting);
    pad->SetSkipNotifyAtIdleMask(0x1);
    pad->SetStarted(0);
    pad->LinkMuxSlave(0, nullptr);
    pad->IdleDevice(7);
    EXPECT_EQ(0, pad->Port()->CountCalls("NotifyKBCOfDeviceStateChange"));
    EXPECT_EQ(1, pad->Port()->CountCalls("IdleDevice(7,1)"));  // the stick's
}

TEST_F(DeviceHotkeysTest, AnSMBusDeviceMadeForAPS2TouchpadTellsTheControllerThroughTheTouchpadsPort)
{
    CStatesDevice* pad = Touchpad0();
    CStatesDevice* rmi = Create(Info(ePortRMISMBus, "SMB2C", 1));
    ASSERT_NE(nullptr, pad);
    ASSERT_NE(nullptr, rmi);
    rmi->Port()->ClearCalls();
    rmi->NotifyKBCDeviceStateChange(2);
    EXPECT_TRUE(Called(*rmi->Port(), "NotifyKBCOfDeviceStateChange(2)"));
    rmi->LinkPS2Companion(pad);
    rmi->NotifyKBCDeviceStateChange(3);
    EXPECT_TRUE(Called(*pad->Port(), "NotifyKBCOfDeviceStateChange(3)"));
    EXPECT_FALSE(Called(*rmi->Port(), "NotifyKBCOfDeviceStateChange(3)"));
}
