#include "DeviceStatesFixture.h"

#include "CBFilter.h"
#include "MFFilter.h"
#include "PSFilter.h"
#include "QNFilter.h"
#include "TPFilter.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
const uint32_t kTouchSensitivityAtStart[9] = {191, 179, 167, 155, 128, 117, 106, 96, 85};
const uint32_t kSelectSpeedAtStart[9] = {32, 38, 44, 50, 56, 64, 70, 76, 82};
const uint32_t kThirdTableAtStart[9] = {11, 11, 10, 10, 9, 8, 8, 7, 7};

std::vector<uint32_t> Table(const uint32_t (&table)[9]) { return std::vector<uint32_t>(table, table + 9); }

// The device of the port's last ConnectSlavePointingDevice.
CPointingDevice* ConnectedDevice(CStatesPort& port)
{
    for (size_t i = port.Calls().size(); i-- > 0;)
        if (port.Calls()[i] == "ConnectSlavePointingDevice")
            return dynamic_cast<CPointingDevice*>(port.CallDevices()[i]);
    return nullptr;
}

uint32_t ReadDriverDWORD(CTPDriver& driver, const char* name)
{
    SParameterValue value;
    value.number = 0xDEADBEEF;
    return driver.GetDriverParameter(nullptr, name, value, eDriverKeyParameters);
}
}  // namespace

// --- Construction ---

TEST_F(DeviceStatesTest, ANewDeviceIsNotLoadedWithItsStartTablesAndLoggersOfTheDebugSize)
{
    CStatesDevice fresh(nullptr);
    EXPECT_EQ(static_cast<uint32_t>(eDisableStateNotLoaded), fresh.GetDisableState());
    EXPECT_EQ(Table(kTouchSensitivityAtStart), Table(fresh.m_ulPSTouchSensitivity));
    EXPECT_EQ(Table(kSelectSpeedAtStart), Table(fresh.m_ulPSSelectSpeed));
    EXPECT_EQ(Table(kThirdTableAtStart), Table(fresh.m_ulPSThirdTable));
    EXPECT_EQ(4, fresh.m_ucPSTouchIndex);
    EXPECT_EQ(4, fresh.m_ucPSSelectIndex);
    EXPECT_EQ(0u, fresh.m_ulSentFlags | fresh.m_ulPSState);
    EXPECT_EQ(16000u, fresh.LoggerSize());
    EXPECT_EQ(16000u, fresh.ControlLoggerSize());
    EXPECT_STREQ("", fresh.GetConfigKeyName());

    SetMachineDWORD("Debug", "KbcTransactionBufferSize", 300);
    LoadState();
    CStatesDevice sized(nullptr);
    EXPECT_EQ(300u, sized.LoggerSize());
    EXPECT_EQ(300u, sized.ControlLoggerSize());
}

TEST_F(DeviceStatesTest, StickTablesComeFromTheRegistryWhenAStickFilterAsksAndTheThirdKeepsItsValues)
{
    CStatesDevice device(nullptr);
    // The last value read is "StickPTSI8".
    EXPECT_EQ(82u, device.ReadStickIndexValueFromReg());
    EXPECT_EQ((std::vector<uint32_t>{252, 225, 201, 179, 160, 143, 128, 115, 102}), Table(device.m_ulPSTouchSensitivity));
    EXPECT_EQ(Table(kSelectSpeedAtStart), Table(device.m_ulPSSelectSpeed));

    SetMachineDWORD("", "StickSI0", 7);
    SetMachineDWORD("", "StickPTSI8", 99);
    LoadState();
    EXPECT_EQ(99u, device.ReadStickIndexValueFromReg());
    EXPECT_EQ(7u, device.m_ulPSTouchSensitivity[0]);
    EXPECT_EQ(99u, device.m_ulPSSelectSpeed[8]);
    EXPECT_EQ(Table(kThirdTableAtStart), Table(device.m_ulPSThirdTable));
}

// --- Creation ---

struct SCreateCase
{
    const char* name;
    EPortType type;
    bool kept;       // the driver keeps the device
    bool port;       // it has a port, made for the type
    int rmi;
    size_t hooks;    // keyboard hooks registered
};

void PrintTo(const SCreateCase& c, std::ostream* out) { *out << c.name; }

class CreatePortTest : public DeviceStatesTest, public ::testing::WithParamInterface<SCreateCase>
{
};

TEST_P(CreatePortTest, MakesThePortOfTheTypeAndHooksTheKeyboardForPS2AndBusLessRMI)
{
    const SCreateCase& c = GetParam();
    CStatesDevice* device = Create(Info(c.type));
    ASSERT_EQ(c.kept, device != nullptr);
    // A kept device's filter also brings the hook that all palm detectors share.
    EXPECT_EQ(c.hooks + (c.kept ? 1 : 0), Driver().HookCount());
    if (!device)
        return;
    ASSERT_EQ(c.port, device->Port() != nullptr);
    if (c.port)
    {
        EXPECT_EQ(c.type, device->Port()->MadeFor());
    }
    EXPECT_EQ(c.rmi, device->IsRMI());
}

INSTANTIATE_TEST_SUITE_P(
    Types, CreatePortTest,
    ::testing::Values(SCreateCase{"PS2", ePortPS2, true, true, 0, 1}, SCreateCase{"SMBus", ePortRMISMBus, true, true, 1, 0},
                      SCreateCase{"I2C", ePortRMII2C, true, true, 1, 0}, SCreateCase{"NoBus", ePortRMINoBus, true, true, 1, 1},
                      SCreateCase{"NumberedPortHasNone", ePortNumbered, false, false, 0, 0},
                      SCreateCase{"ThirdKindHasNone", ePortThird, false, false, 0, 0},
                      SCreateCase{"UnknownKindHasNone", static_cast<EPortType>(77), false, false, 0, 0}),
    [](const ::testing::TestParamInfo<SCreateCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceStatesTest, CreationSendsTheOSControlThenStartsWithThePortInformationAndDetects)
{
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(); };
    CStatesDevice* device = Create(Info(ePortPS2, "PS2", 2));
    ASSERT_NE(nullptr, device);
    CStatesPort* port = device->Port();
    const std::vector<std::string> start(port->Calls().begin(), port->Calls().begin() + 5);
    EXPECT_EQ((std::vector<std::string>{"IsValid", "SendOSControl", "SetPortInfo", "StartDevice", "IsVirtual"}), start);
    EXPECT_EQ((std::vector<uint32_t>{CosControlInfo::eControlInitialized}), port->Controls());
    EXPECT_EQ(1, port->CountCalls("OnDetectDevice"));
    EXPECT_EQ(2u, device->GetPortNum());
    EXPECT_STREQ("PS2", device->GetPortName());
    EXPECT_EQ(1, device->Started());
    EXPECT_EQ(1, device->IsPresent());
    EXPECT_EQ(edtTouchPad, device->m_eDeviceType);
}

struct SStartCase
{
    const char* name;
    uint32_t flags[3];
    int found;
    bool created;  // the driver answers the device (a PS/2 device is kept in any case)
    int detections;
};

void PrintTo(const SStartCase& c, std::ostream* out) { *out << c.name; }

class StartFlagsTest : public DeviceStatesTest, public ::testing::WithParamInterface<SStartCase>
{
};

TEST_P(StartFlagsTest, DecideWhetherTheStartDetectsAndWhatItAnswers)
{
    const SStartCase& c = GetParam();
    const int found = c.found;
    Driver().Ports().prepare = [found](CStatesPort& port) { port.m_Identify = found ? Touchpad() : Nothing(); };
    CosHardwareInfo info = Info(ePortRMISMBus);
    std::memcpy(info.StartFlags, c.flags, sizeof c.flags);
    CStatesDevice* device = Create(info);
    ASSERT_EQ(c.created, device != nullptr);
    if (!device)
        return;
    EXPECT_EQ(c.detections, device->Port()->CountCalls("OnDetectDevice"));
    EXPECT_EQ(c.flags[0] ? 0 : 1, device->Port()->CountCalls("StartDevice"));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, StartFlagsTest,
    ::testing::Values(SStartCase{"FoundByDetection", {0, 0, 0}, 1, true, 1},
                      SStartCase{"NotFoundFails", {0, 0, 0}, 0, false, 1},
                      SStartCase{"StartedByTheOS", {1, 0, 0}, 0, true, 0},
                      SStartCase{"FoundWithoutDetection", {0, 1, 0}, 0, true, 0},
                      SStartCase{"GoodEvenWhenNotFound", {0, 0, 1}, 0, true, 1}),
    [](const ::testing::TestParamInfo<SStartCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceStatesTest, AnInvalidPortIsDeletedAndTheInitializationFails)
{
    Driver().Ports().invalid = true;
    const size_t alive = CStatesPort::Alive().size();
    // A PS/2 device stays with the driver even so, without a port.
    CStatesDevice* device = Create(Info(ePortPS2));
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(nullptr, device->GetPort());
    EXPECT_EQ(alive, CStatesPort::Alive().size());
    EXPECT_EQ(0, device->Started());
    // Any other is deleted.
    EXPECT_EQ(nullptr, Create(Info(ePortRMII2C)));
    EXPECT_EQ(alive, CStatesPort::Alive().size());
}

TEST_F(DeviceStatesTest, APassThroughDeviceSharesItsParentsPortUnlessTheParentIsRMI)
{
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(); };
    CStatesDevice* pad = Create(Info(ePortPS2));
    ASSERT_NE(nullptr, pad);
    pad->m_ulF13 = 1;
    CStatesDevice* stick = static_cast<CStatesDevice*>(m_pDriver->CreatePointingDevice(nullptr, pad, nullptr));
    ASSERT_NE(nullptr, stick);
    EXPECT_EQ(pad, stick->GetParent());
    EXPECT_EQ(stick, pad->GetPassThruDevice());
    EXPECT_EQ(pad->GetPort(), stick->GetPort());
    EXPECT_EQ(1, stick->SharesParentPort());
    ASSERT_EQ(1, pad->Port()->CountCalls("ConnectSlavePointingDevice"));
    EXPECT_EQ(stick, ConnectedDevice(*pad->Port()));
    // A pass-through device counts as started without detection of its own.
    EXPECT_EQ(1, stick->Started());

    CStatesDevice* rmi = Create(Info(ePortRMINoBus, "RMI"));
    ASSERT_NE(nullptr, rmi);
    rmi->m_ulF13 = 1;
    CStatesDevice* guest = static_cast<CStatesDevice*>(m_pDriver->CreatePointingDevice(nullptr, rmi, nullptr));
    ASSERT_NE(nullptr, guest);
    ASSERT_NE(nullptr, guest->Port());
    EXPECT_NE(rmi->GetPort(), guest->GetPort());
    EXPECT_EQ(0, guest->SharesParentPort());
    EXPECT_EQ(ePortPS2, guest->GetPortType());
    EXPECT_STREQ("PS2", guest->GetPortName());
    ASSERT_EQ(1, rmi->Port()->CountCalls("ConnectSlavePointingDevice"));
    EXPECT_EQ(guest, ConnectedDevice(*rmi->Port()));
}

// --- Detection ---

TEST_F(DeviceStatesTest, ASecondDetectionWhileOneRunsAnswersZero)
{
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    int inner = -1;
    device->Port()->m_Identify = [&](CPointingDevice* d) {
        inner = d->Detect(0, 0, nullptr);
        d->m_eDeviceType = edtStandard;
        return 1;
    };
    EXPECT_EQ(1, device->Detect(1, 1, nullptr));
    EXPECT_EQ(0, inner);
    EXPECT_EQ(1, device->Port()->CountCalls("OnDetectDevice"));
    // It runs again once the first has ended.
    EXPECT_EQ(1, device->Detect(1, 1, nullptr));
}

TEST_F(DeviceStatesTest, ADeviceToldToSkipIsReportedFoundButStaysInactiveAndUntouched)
{
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    device->SetSkipDetection(1);
    uint32_t bits = 0;
    EXPECT_EQ(1, device->Detect(1, 1, &bits));
    EXPECT_EQ(0, device->IsPresent());
    EXPECT_EQ(NOTIFY_DEVICE_REMOVED | NOTIFY_DEVICE_ARRIVED, bits);
    EXPECT_EQ(0, device->Port()->CountCalls("OnDetectDevice"));
    // Nothing of a found device: no state load beyond the one of its creation, no OS control 4.
    EXPECT_EQ(1, device->m_iStateLoads);
    EXPECT_EQ(edtUnknown, device->m_eDeviceType);
    EXPECT_EQ(1u, device->Port()->Controls().size());
}

TEST_F(DeviceStatesTest, AFoundDeviceGetsQueuesOfTheFeedLengthPerFingerAndItsStateDefaults)
{
    SetMachineDWORD("", "FeedPacketQueueLength", 10);
    LoadState();
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(); };
    CStatesDevice* pad = Create(Info(ePortPS2));
    ASSERT_NE(nullptr, pad);
    EXPECT_EQ(64u, pad->GetPacketQueue().GetCapacity());
    EXPECT_TRUE(pad->GetPacketQueue().IsShared());
    EXPECT_EQ(1, pad->GetCursorSuppress().IsInitialized());
    EXPECT_EQ(1, pad->m_iStateLoads);
    // Touchpad defaults, then mode bits 4-6 at 2 without model flag bit 5, absolute mode with F3.
    EXPECT_EQ(3, pad->m_ucModeBits01);
    EXPECT_EQ(2, pad->m_ucModeBits46);
    EXPECT_EQ(1u, pad->m_ulAbsoluteMode);
    EXPECT_EQ(0, pad->m_lSleep);

    // Five fingers in packet groups on a multi-finger pad: 64 per finger, groups of 64.
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(0x20, 0, 1, 5); };
    CStatesDevice* grouped = Create(Info(ePortPS2, "PS2", 1));
    ASSERT_NE(nullptr, grouped);
    EXPECT_EQ(320u, grouped->GetPacketQueue().GetCapacity());
    EXPECT_EQ(1, grouped->IsPacketGroupMode());
    EXPECT_EQ(64u, grouped->GetGroupQueue().GetCapacity());
    EXPECT_EQ(6u, grouped->GetGroupSlotCount());

    // A standard mouse keeps the cleared state.
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Kind(edtStandard); };
    CStatesDevice* mouse = Create(Info(ePortPS2, "PS2", 2));
    ASSERT_NE(nullptr, mouse);
    EXPECT_EQ(0, mouse->m_ucModeBits01);
    EXPECT_EQ(0u, mouse->m_ulAbsoluteMode);
}

TEST_F(DeviceStatesTest, ModelFlagFiveKeepsTheDefaultModeBits)
{
    Driver().Ports().prepare = [](CStatesPort& port) {
        port.m_Identify = [](CPointingDevice* device) {
            Touchpad()(device);
            device->m_ulModelFlagBit5 = 1;
            return 1;
        };
    };
    CStatesDevice* pad = Create(Info(ePortPS2));
    ASSERT_NE(nullptr, pad);
    EXPECT_EQ(3, pad->m_ucModeBits46);
}

TEST_F(DeviceStatesTest, ArrivalAndRemovalGoToTheOutWordOrToTheDriverAndTheTimeIsStored)
{
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    device->Port()->m_Identify = [](CPointingDevice* d) {
        TestMilliseconds() += 37;
        d->m_eDeviceType = edtStandard;
        return 1;
    };
    uint32_t bits = 0;
    EXPECT_EQ(1, device->Detect(1, 1, &bits));
    EXPECT_EQ(NOTIFY_DEVICE_REMOVED | NOTIFY_DEVICE_ARRIVED, bits);
    EXPECT_EQ(37u, ReadDriverDWORD(*m_pDriver, "DetectTimeMS"));

    Driver().Notifications().clear();
    device->Port()->m_Identify = Nothing();
    EXPECT_EQ(0, device->Detect(1, 1, nullptr));
    // Lost: the removal only.
    EXPECT_EQ((std::vector<uint32_t>{NOTIFY_DEVICE_REMOVED}), Driver().Notifications());
    EXPECT_EQ(CosControlInfo::eControlNotDetected, device->Port()->Controls().back());
    EXPECT_EQ(0, device->IsPresent());
    // Absent before and now: nothing.
    Driver().Notifications().clear();
    EXPECT_EQ(0, device->Detect(1, 1, nullptr));
    EXPECT_TRUE(Driver().Notifications().empty());

    // A port that asks for no removal message.
    device->Port()->Script("SendDeviceRemovalMsgDuringDetect", 0);
    device->Port()->m_Identify = Kind(edtStandard);
    bits = 0;
    EXPECT_EQ(1, device->Detect(1, 1, &bits));
    EXPECT_EQ(NOTIFY_DEVICE_ARRIVED, bits);
}

TEST_F(DeviceStatesTest, DetectionStoresTheMachineHiveOnlyWhenTheRegistryChanged)
{
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    const std::string before = ReadWholeFile(m_MachineHive);
    const std::string userBefore = ReadWholeFile(m_UserHive);
    device->Detect(1, 1, nullptr);
    EXPECT_EQ(before, ReadWholeFile(m_MachineHive));

    m_pDriver->SetRegistryChangedFlag(1);
    device->Detect(1, 1, nullptr);
    EXPECT_NE(std::string::npos, ReadWholeFile(m_MachineHive).find("DETECTTIMEMS"));
    EXPECT_EQ(userBefore, ReadWholeFile(m_UserHive));
}

TEST_F(DeviceStatesTest, DetectionClearsTheQueuesAndTheInformationOfTheLastDetection)
{
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(0, 4); };
    CStatesDevice* pad = Create(Info(ePortPS2));
    ASSERT_NE(nullptr, pad);
    pad->GetPacketQueue().SetNewestSequence(9);
    pad->m_ulSentFlags = 0x33;
    pad->Port()->m_Identify = [](CPointingDevice* device) {
        // What the last detection read is gone before the port reads anew.
        EXPECT_EQ(0u, device->m_ulExtCapabilities1);
        EXPECT_EQ(0u, device->m_ulSentFlags);
        device->m_eDeviceType = edtStandard;
        return 1;
    };
    EXPECT_EQ(1, pad->Detect(1, 1, nullptr));
    EXPECT_EQ(0u, pad->GetPacketQueue().GetNewestSequence());
    EXPECT_EQ(0u, pad->GetNewestSequenceNumber());
}

TEST_F(DeviceStatesTest, APassThroughPortMakesAChildOnceAndDetectsItAgainWhenItWasFound)
{
    int childDetections = 0;
    Driver().Ports().prepare = [&](CStatesPort& port) {
        port.m_Identify = [&](CPointingDevice* device) {
            if (device->GetParent())
            {
                ++childDetections;
                device->m_eDeviceType = edtNublet;
                return 1;
            }
            Touchpad()(device);
            device->m_ulCapabilities = 0x8080;  // pass-through present
            return 1;
        };
    };
    CStatesDevice* pad = Create(Info(ePortPS2));
    ASSERT_NE(nullptr, pad);
    CPointingDevice* stick = pad->GetPassThruDevice();
    ASSERT_NE(nullptr, stick);
    EXPECT_EQ(1, childDetections);
    EXPECT_EQ(1, pad->PassThruFound());
    EXPECT_EQ(1, stick->IsPresent());
    EXPECT_EQ(edtNublet, stick->m_eDeviceType);

    // Detected again: the same child is parked meanwhile, put back and detected again.
    pad->Port()->m_Identify = [&](CPointingDevice* device) {
        if (device->GetParent())
        {
            ++childDetections;
            device->m_eDeviceType = edtNublet;
            return 1;
        }
        EXPECT_EQ(nullptr, pad->GetPassThruDevice());
        EXPECT_EQ(stick, pad->GetParkedPassThruDevice());
        EXPECT_EQ(1, stick->IsParked());
        Touchpad()(device);
        device->m_ulCapabilities = 0x8080;
        return 1;
    };
    EXPECT_EQ(1, pad->Detect(1, 1, nullptr));
    EXPECT_EQ(stick, pad->GetPassThruDevice());
    EXPECT_EQ(0, stick->IsParked());
    EXPECT_EQ(2, childDetections);

    // Without the redetect flag a stick is only marked present and loads its settings.
    pad->Port()->SetRedetectPassThru(0);
    static_cast<CStatesDevice*>(stick)->SetActive(0);
    const int loads = static_cast<CStatesDevice*>(stick)->m_iStateLoads;
    EXPECT_EQ(1, pad->Detect(1, 1, nullptr));
    EXPECT_EQ(2, childDetections);
    EXPECT_EQ(1, stick->IsPresent());
    EXPECT_EQ(loads + 1, static_cast<CStatesDevice*>(stick)->m_iStateLoads);

    // A child that was not found is put back but not detected.
    pad->SetPassThruFound(0);
    pad->Port()->SetRedetectPassThru(1);
    EXPECT_EQ(1, pad->Detect(1, 1, nullptr));
    EXPECT_EQ(2, childDetections);
    EXPECT_EQ(stick, pad->GetPassThruDevice());
}

// --- Configuration key, name and filter ---

struct SKeyCase
{
    const char* name;
    EDeviceType type;
    uint32_t extCaps1;
    uint32_t extCaps4;
    int32_t keyNumber;
    uint32_t board;
    const char* key;
    const char* deviceName;
    uint32_t productIndex;
};

void PrintTo(const SKeyCase& c, std::ostream* out) { *out << c.name; }

class ConfigKeyTest : public DeviceStatesTest, public ::testing::WithParamInterface<SKeyCase>
{
};

TEST_P(ConfigKeyTest, IsBuiltByTypeWithThePortNameAppended)
{
    const SKeyCase& c = GetParam();
    CStatesDevice* device = Plain("PS2");
    ASSERT_NE(nullptr, device);
    device->m_eDeviceType = c.type;
    device->m_ulFirmwareRevision = 0x08020000;
    device->m_ulExtCapabilities1 = c.extCaps1;
    device->m_ulExtCapabilities4 = c.extCaps4;
    device->m_lConfigKeyNumber = c.keyNumber;
    device->m_ulBoardNumber = c.board;
    device->m_ulProductIndex = 0;
    device->RecalculateDeviceInfo(ePortPS2);
    EXPECT_STREQ(c.key, device->GetConfigKeyName());
    EXPECT_STREQ(c.deviceName, device->GetName());
    EXPECT_EQ(c.productIndex, device->m_ulProductIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ConfigKeyTest,
    ::testing::Values(
        SKeyCase{"TouchPad", edtTouchPad, 0, 0, -1, 0, "TouchPadPS2", "Qelvaro TouchPad V8.2 on PS2 Port", 0},
        SKeyCase{"TouchPadNumberedKnapdeckCompact", edtTouchPad, 4, 0x100000, 12, 0, "TouchPad$12$^Knapdeck^CompactPS2",
                 "Qelvaro TouchPad V8.2 on PS2 Port", 4},
        SKeyCase{"TouchPadOtherKnapdeckBit", edtTouchPad, 14, 0x100, -1, 0, "TouchPad^Knapdeck^GlassPS2",
                 "Qelvaro TouchPad V8.2 on PS2 Port", 14},
        SKeyCase{"TouchPadBothKnapdeckBitsIsNone", edtTouchPad, 0, 0x100100, -1, 0, "TouchPadPS2",
                 "Qelvaro TouchPad V8.2 on PS2 Port", 0},
        SKeyCase{"TouchPadProductBeyondTheTable", edtTouchPad, 20, 0, -1, 0, "TouchPadPS2", "Qelvaro TouchPad V8.2 on PS2 Port",
                 0},
        SKeyCase{"Nublet", edtNublet, 0, 0, -1, 0, "NubletPS2", "Qelvaro Nublet V8.2 on PS2 Port", 0},
        SKeyCase{"NubletNumbered", edtNublet, 0, 0, 7, 0, "Nublet$7$PS2", "Qelvaro Nublet V8.2 on PS2 Port", 0},
        SKeyCase{"ControlBar", edtControlBar, 0, 0, -1, 3, "ControlBar3PS2", "Qelvaro ControlBar V8.2 on PS2 Port", 0},
        SKeyCase{"RGBControlBarNumbered", edtRGBControlBar, 0, 0, 9, 3, "ControlBar3$9$PS2",
                 "Qelvaro ControlBar V8.2 on PS2 Port", 0},
        SKeyCase{"Standard", edtStandard, 0, 0, 5, 0, "StandardPS2", "Standard Pointing Device on PS2 Port", 0},
        SKeyCase{"Wheelmouse", edtWheelmouse, 0, 0, -1, 0, "StandardPS2", "Wheel mouse Pointing Device on PS2 Port", 0},
        SKeyCase{"FiveButtons", edt5BtnWheelmouse, 0, 0, -1, 0, "StandardPS2",
                 "5 Button Wheel mouse Pointing Device on PS2 Port", 0},
        SKeyCase{"OrvaneStick", edtOrvaneStick, 0, 0, -1, 0, "StickPS2", "Pointing Stick Device on PS2 Port", 0},
        SKeyCase{"Legacy", edtNGIPS2Legacy, 0, 0, -1, 0, "NGIPS2LegacyPS2", "PS2 Legacy Pointing Device on PS2 Port", 0},
        SKeyCase{"None", edtNone, 0, 0, -1, 0, "UnknownPS2", "Unknown Pointing Device on PS2 Port", 0},
        SKeyCase{"Seven", static_cast<EDeviceType>(7), 0, 0, -1, 0, "UnknownPS2", "Unknown Pointing Device on PS2 Port", 0},
        SKeyCase{"NotDetected", edtUnknown, 0, 0, -1, 0, "UnknownPS2", "Unknown Pointing Device on PS2 Port", 0}),
    [](const ::testing::TestParamInfo<SKeyCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceStatesTest, AControlBarWithoutBoardNumberReadsItFromThePortForItsKey)
{
    Driver().Ports().prepare = [](CStatesPort& port) {
        port.m_ulBoardNumber = 6;
        port.m_Identify = [](CPointingDevice* device) {
            device->m_eDeviceType = edtControlBar;
            device->m_ulFirmwareRevision = 0x07050000;
            return 1;
        };
    };
    CStatesDevice* bar = Create(Info(ePortPS2, "PS2_1"));
    ASSERT_NE(nullptr, bar);
    EXPECT_STREQ("ControlBar6PS2_1", bar->GetConfigKeyName());
    EXPECT_TRUE(typeid(*bar->GetFilter()) == typeid(CCBFilter));
}

struct SFilterCase
{
    const char* name;
    EDeviceType type;
    uint32_t caps;
    uint32_t extCaps1;
    uint32_t packetGroups;
    const char* setting;  // a machine value set first, or none
    uint32_t value;
    const std::type_info* filter;  // none: no filter
    int groupMode;
};

void PrintTo(const SFilterCase& c, std::ostream* out) { *out << c.name; }

class FilterChoiceTest : public DeviceStatesTest, public ::testing::WithParamInterface<SFilterCase>
{
};

TEST_P(FilterChoiceTest, FollowsTheDeviceTypeAndTheMultiFingerSettings)
{
    const SFilterCase& c = GetParam();
    if (c.setting)
    {
        SetMachineDWORD("", c.setting, c.value);
        LoadState();
    }
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    device->m_eDeviceType = c.type;
    device->m_ulCapabilities = c.caps;
    device->m_ulExtCapabilities1 = c.extCaps1;
    device->m_ulPacketGroups = c.packetGroups;
    device->m_ulFingerCount = 3;
    device->RecalculateDeviceInfo(ePortPS2);
    CPDFilter* filter = device->GetFilter();
    if (!c.filter)
        EXPECT_EQ(nullptr, filter);
    else
    {
        ASSERT_NE(nullptr, filter);
        EXPECT_TRUE(typeid(*filter) == *c.filter) << typeid(*filter).name();
        EXPECT_EQ(filter, Driver().GetPDWMSwitcher().GetFilter());
    }
    EXPECT_EQ(c.groupMode, device->IsPacketGroupMode());
    EXPECT_EQ(c.groupMode ? 4u : 0u, device->GetGroupSlotCount());
}

INSTANTIATE_TEST_SUITE_P(
    Types, FilterChoiceTest,
    ::testing::Values(
        SFilterCase{"Standard", edtStandard, 0, 0, 0, nullptr, 0, &typeid(CPDFilter), 0},
        SFilterCase{"Wheelmouse", edtWheelmouse, 0, 0, 0, nullptr, 0, &typeid(CPDFilter), 0},
        SFilterCase{"FiveButtons", edt5BtnWheelmouse, 0, 0, 0, nullptr, 0, &typeid(CPDFilter), 0},
        SFilterCase{"TouchPad", edtTouchPad, 0, 0, 0, nullptr, 0, &typeid(CTPFilter), 0},
        SFilterCase{"MultiFingerCapableButOff", edtTouchPad, 0x20, 0, 0, nullptr, 0, &typeid(CTPFilter), 0},
        SFilterCase{"MultiFingerByExtendedCapability", edtTouchPad, 0x20, 0x200, 0, nullptr, 0, &typeid(CMFFilter), 0},
        SFilterCase{"MultiFingerWithGroups", edtTouchPad, 0x20, 0, 1, nullptr, 0, &typeid(CMFFilter), 1},
        SFilterCase{"GroupsWithoutCapability", edtTouchPad, 0, 0, 1, nullptr, 0, &typeid(CTPFilter), 0},
        SFilterCase{"MultiFingerTurnedOff", edtTouchPad, 0x20, 0, 1, "UseMultiFingerFilter", 0, &typeid(CTPFilter), 0},
        SFilterCase{"MultiFingerTurnedOn", edtTouchPad, 0x20, 0, 0, "UseMultiFingerFilter", 1, &typeid(CMFFilter), 0},
        SFilterCase{"GroupProcessingOff", edtTouchPad, 0x20, 0, 1, "PacketGroupProcessing", 0, &typeid(CMFFilter), 0},
        SFilterCase{"OrvaneStick", edtOrvaneStick, 0, 0, 0, nullptr, 0, &typeid(CPSFilter), 0},
        SFilterCase{"Nublet", edtNublet, 0, 0, 0, nullptr, 0, &typeid(CQNFilter), 0},
        SFilterCase{"ControlBar", edtControlBar, 0, 0, 0, nullptr, 0, &typeid(CCBFilter), 0},
        SFilterCase{"RGBControlBar", edtRGBControlBar, 0, 0, 0, nullptr, 0, &typeid(CCBFilter), 0},
        SFilterCase{"Legacy", edtNGIPS2Legacy, 0, 0, 0, nullptr, 0, nullptr, 0},
        SFilterCase{"None", edtNone, 0, 0, 0, nullptr, 0, nullptr, 0}),
    [](const ::testing::TestParamInfo<SFilterCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceStatesTest, TheSwitcherKeepsAnotherDevicesFilterButForgetsAFilterThatIsGone)
{
    CStatesDevice* other = Plain("PS2", 1);
    ASSERT_NE(nullptr, other);
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(); };
    CStatesDevice* pad = Create(Info(ePortPS2));
    ASSERT_NE(nullptr, pad);
    CPDFilter* padFilter = pad->GetFilter();
    ASSERT_EQ(padFilter, Driver().GetPDWMSwitcher().GetFilter());

    // A device that gets no filter leaves the switcher with the touchpad's.
    other->m_eDeviceType = edtNGIPS2Legacy;
    other->RecalculateDeviceInfo(ePortPS2);
    EXPECT_EQ(padFilter, Driver().GetPDWMSwitcher().GetFilter());

    // The touchpad becoming a legacy device drops its filter: the switcher must not keep it.
    pad->m_eDeviceType = edtNGIPS2Legacy;
    pad->RecalculateDeviceInfo(ePortPS2);
    EXPECT_EQ(nullptr, pad->GetFilter());
    EXPECT_EQ(nullptr, Driver().GetPDWMSwitcher().GetFilter());
}

// --- Ranges and scaling ---

TEST_F(DeviceStatesTest, RangesFromTheRegistryUnder8192AreTakenAndTheCopyFollowsThePortrait)
{
    SetMachineDWORD("", "LoNarrowReported", 1500);
    SetMachineDWORD("", "HiNarrowReported", 8192);
    SetMachineDWORD("", "HiWideScaled", 6000);
    SetMachineDWORD("", "LoWideScaled", 9000);
    LoadState();
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    device->m_eDeviceType = edtTouchPad;
    device->RecalculateDeviceInfo(ePortPS2);
    EXPECT_EQ((std::vector<uint32_t>{1500, 4864, 1024, 5888}),
              std::vector<uint32_t>(device->m_ulReportedRange, device->m_ulReportedRange + 4));
    EXPECT_EQ((std::vector<uint32_t>{1024, 4864, 1024, 6000}),
              std::vector<uint32_t>(device->m_ulScaledRange, device->m_ulScaledRange + 4));
    EXPECT_EQ((std::vector<uint32_t>{5888, 1024, 4864, 1500}), std::vector<uint32_t>(device->m_ulRangeCopy, device->m_ulRangeCopy + 4));
    EXPECT_EQ(0u, device->m_ulScaleCoordinates);

    device->m_ulPortrait = 1;
    device->RecalculateDeviceInfo(ePortPS2);
    EXPECT_EQ((std::vector<uint32_t>{4864, 1500, 5888, 1024}), std::vector<uint32_t>(device->m_ulRangeCopy, device->m_ulRangeCopy + 4));
}

TEST_F(DeviceStatesTest, ProductFourHasItsOwnRangesAndScales)
{
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    device->m_eDeviceType = edtTouchPad;
    device->m_ulExtCapabilities1 = 4;
    device->RecalculateDeviceInfo(ePortPS2);
    EXPECT_EQ((std::vector<uint32_t>{600, 5440, 928, 6100}),
              std::vector<uint32_t>(device->m_ulReportedRange, device->m_ulReportedRange + 4));
    EXPECT_EQ((std::vector<uint32_t>{700, 5000, 930, 6049}),
              std::vector<uint32_t>(device->m_ulScaledRange, device->m_ulScaledRange + 4));
    EXPECT_EQ(1u, device->m_ulScaleCoordinates);
}

struct SDPMCase
{
    const char* name;
    uint32_t extCaps4;
    int rmi;
    int portrait;
    uint32_t narrow;  // "DPMNarrow" set when not 0
    uint32_t wide;
    uint32_t scaleDPM;  // "ScaleDPM" set when not 2
    uint32_t expectScale;
    uint32_t expectNarrow;
    uint32_t expectWide;
    uint32_t expectX;
    uint32_t expectY;
};

void PrintTo(const SDPMCase& c, std::ostream* out) { *out << c.name; }

class DPMTest : public DeviceStatesTest, public ::testing::WithParamInterface<SDPMCase>
{
};

TEST_P(DPMTest, DefaultsAndScalingFollowTheResolutionCapability)
{
    const SDPMCase& c = GetParam();
    if (c.narrow)
        SetMachineDWORD("", "DPMNarrow", c.narrow);
    if (c.wide)
        SetMachineDWORD("", "DPMWide", c.wide);
    if (c.scaleDPM != 2)
        SetMachineDWORD("", "ScaleDPM", c.scaleDPM);
    if (!m_Lines.empty())
        LoadState();
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    device->m_eDeviceType = edtStandard;
    device->SetRMIFlag(c.rmi);
    device->m_ulExtCapabilities4 = c.extCaps4;
    device->m_ulPortrait = c.portrait;
    device->m_ulXResolution = 70000;
    device->m_ulYResolution = 60000;
    device->RecalculateDeviceInfo(ePortPS2);
    EXPECT_EQ(c.expectScale, device->m_ulScaleDPM);
    EXPECT_EQ(c.expectNarrow, device->m_ulDPMNarrow);
    EXPECT_EQ(c.expectWide, device->m_ulDPMWide);
    EXPECT_EQ(c.expectX, device->m_ulXResolution);
    EXPECT_EQ(c.expectY, device->m_ulYResolution);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DPMTest,
    ::testing::Values(SDPMCase{"StandardDefaults", 0, 0, 0, 0, 0, 2, 0, 94000, 85000, 70000, 60000},
                      SDPMCase{"RMIDefaults", 0, 1, 0, 0, 0, 2, 0, 20000, 20000, 70000, 60000},
                      SDPMCase{"ResolutionOfTheDevice", 0x20000, 0, 0, 0, 0, 2, 1, 60000, 70000, 70000, 60000},
                      SDPMCase{"ResolutionOfAPortraitDevice", 0x20000, 0, 1, 0, 0, 2, 1, 70000, 60000, 70000, 60000},
                      SDPMCase{"ScaledToTheValuesSet", 0x20000, 0, 0, 50000, 40000, 2, 1, 50000, 40000, 40000, 50000},
                      SDPMCase{"PortraitScaledToTheValuesSet", 0x20000, 0, 1, 50000, 40000, 2, 1, 50000, 40000, 50000, 40000},
                      SDPMCase{"StandardPairTurnsScalingOff", 0, 0, 0, 94000, 85000, 1, 0, 94000, 85000, 70000, 60000},
                      SDPMCase{"OutOfRangeFallsBack", 0x20000, 0, 0, 300000, 0xFFFFFFFF, 2, 1, 60000, 70000, 70000, 60000},
                      SDPMCase{"ScalingTurnedOff", 0x20000, 0, 0, 50000, 40000, 0, 0, 50000, 40000, 70000, 60000}),
    [](const ::testing::TestParamInfo<SDPMCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceStatesTest, RecalculationReadsItsSettingsAndGivesRMIDevicesTheNewestChipFamily)
{
    SetMachineDWORD("", "OutOfBezelOffset", 3);
    SetMachineDWORD("", "HighReportRate", 120);
    LoadState();
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(); };
    CStatesDevice* device = Create(Info(ePortRMISMBus, "SMB2C"));
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(3, device->m_lOutOfBezelOffset);
    EXPECT_EQ(5u, device->m_ulRecalibrationMethod);
    EXPECT_EQ(120u, device->m_ulHighReportRate);
    EXPECT_EQ(eASICFamily11, device->m_eASICType);
    EXPECT_STREQ("TouchPadSMB2C", device->GetConfigKeyName());
    EXPECT_STREQ("Qelvaro TouchPad V8.1 on SMB2C Port", device->GetName());
}

// --- Idling, destruction and small operations ---

TEST_F(DeviceStatesTest, DestructionDeletesAnOwnPortOnlyAndUntiesChildAndParent)
{
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(); };
    CStatesDevice* pad = Create(Info(ePortPS2));
    ASSERT_NE(nullptr, pad);
    pad->m_ulF13 = 1;
    CStatesDevice* stick = static_cast<CStatesDevice*>(m_pDriver->CreatePointingDevice(nullptr, pad, nullptr));
    ASSERT_NE(nullptr, stick);
    CStatesPort* shared = pad->Port();
    const size_t hooks = Driver().HookCount();

    // The child goes first: the parent's port stays and hears that its guest left.
    shared->ClearCalls();
    ASSERT_EQ(1, m_pDriver->DeletePointingDevice(stick));
    EXPECT_EQ(1u, CStatesPort::Alive().count(shared));
    EXPECT_EQ(nullptr, pad->GetPassThruDevice());
    ASSERT_EQ(1, shared->CountCalls("ConnectSlavePointingDevice"));
    EXPECT_EQ(nullptr, shared->CallDevices().back());
    EXPECT_EQ(hooks, Driver().HookCount());

    // The parent goes first: its child keeps no port and no parent.
    stick = static_cast<CStatesDevice*>(m_pDriver->CreatePointingDevice(nullptr, pad, nullptr));
    ASSERT_NE(nullptr, stick);
    ASSERT_EQ(1, m_pDriver->DeletePointingDevice(pad));
    EXPECT_EQ(0u, CStatesPort::Alive().count(shared));
    EXPECT_EQ(nullptr, stick->GetPort());
    EXPECT_EQ(nullptr, stick->GetParent());
    // The pad's own hook goes, and with the pad's touchpad filter, the last one, the hook that all
    // touchpad filters share, and with its palm detector, the last one, the palm detectors' hook.
    EXPECT_EQ(hooks - 3, Driver().HookCount());
    // A key stroke after that reaches no device that is gone.
    m_pDriver->DispatchKeyboardHooks(0x3B, 0);
    ASSERT_EQ(1, m_pDriver->DeletePointingDevice(stick));
}

TEST_F(DeviceStatesTest, BoardNumbersAreReadFromAPS2TouchpadOnlyFromFirmware75)
{
    struct SCase
    {
        EDeviceType type;
        EPortType port;
        uint32_t firmware;
        uint32_t stored;
        uint32_t expected;
    };
    const SCase cases[] = {
        {edtTouchPad, ePortPS2, 0x07040000, 0, 0},      {edtTouchPad, ePortPS2, 0x07050000, 0, 9},
        {edtTouchPad, ePortPS2, 0x08000000, 0, 9},      {edtControlBar, ePortPS2, 0x07050000, 0, 9},
        {edtTouchPad, ePortRMISMBus, 0x01000000, 0, 9}, {edtTouchPad, ePortPS2, 0x07050000, 4, 4},
        {edtNublet, ePortPS2, 0x08000000, 0, 0},
    };
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_ulBoardNumber = 9; };
    uint32_t portNumber = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " firmware " << std::hex << c.firmware);
        CStatesDevice* device = Create(Info(c.port, "PS2", portNumber++));
        ASSERT_NE(nullptr, device);
        device->m_eDeviceType = c.type;
        device->m_ulFirmwareRevision = c.firmware;
        device->m_ulExtCapabilities1 = 0;
        device->m_ulBoardNumber = c.stored;
        device->m_ucBoardSubNumber = 2;
        EXPECT_EQ(c.expected, device->GetBoardNumber());
        EXPECT_EQ(2, device->GetBoardSubNumber());
    }
}

TEST_F(DeviceStatesTest, FirmwareLEDControlNeedsPermissionAndThePortsConsent)
{
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(API_E_UNKNOWN_REQUEST, device->EnableFWLEDControl(1));
    EXPECT_EQ(0, device->Port()->CountCalls("EnableFWLEDControl"));
    device->SetAllowFWLEDEnable(3);
    EXPECT_EQ(API_E_OPERATION_FAILED, device->EnableFWLEDControl(1));
    device->Port()->Script("EnableFWLEDControl", 1);
    EXPECT_EQ(API_SUCCESS, device->EnableFWLEDControl(0));
    EXPECT_EQ((std::vector<std::string>{"EnableFWLEDControl(1,3)", "EnableFWLEDControl(0,3)"}), device->Port()->Calls());
}

TEST_F(DeviceStatesTest, SmallControlOperationsForwardByCapabilityAndType)
{
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    CStatesPort* port = device->Port();

    EXPECT_EQ(0, device->SetIlluminationState(5));
    EXPECT_EQ(0, device->SetIlluminationTimeOnTouch(5));
    EXPECT_EQ(0, device->SetButtonSensitivity(5));
    device->m_ulExtCapabilities1 = 0x400000;
    device->m_ulExtCapabilities4 = 0x10000;
    EXPECT_EQ(1, device->SetIlluminationState(5));
    EXPECT_EQ(1, device->SetIlluminationTimeOnTouch(6));
    EXPECT_EQ(1, device->SetButtonSensitivity(7));
    EXPECT_EQ(5u, device->m_ulIlluminationState);
    EXPECT_EQ(6, device->m_ucIlluminationTimeOnTouch);
    EXPECT_EQ(7, device->m_ucButtonSensitivity);

    EXPECT_EQ(1, device->SetReportRateHigh(1, 0));
    EXPECT_EQ(0, port->CountCalls("OnSendDeviceState"));
    EXPECT_EQ(1, device->SetReportRateHigh(1, 1));
    EXPECT_EQ(1, port->CountCalls("OnSendDeviceState"));
    EXPECT_EQ(1u, device->m_ulReportRateHigh);

    // No state goes to a device of no known type.
    for (EDeviceType type : {edtNone, edtUnknown})
    {
        device->m_eDeviceType = type;
        EXPECT_EQ(0, device->SendDeviceState());
    }
    EXPECT_EQ(1, port->CountCalls("OnSendDeviceState"));

    device->PowerDownDevice();
    EXPECT_EQ(0, device->Started());
    device->m_eDeviceType = edtTouchPad;
    device->RemoveDevice();
    EXPECT_EQ(edtUnknown, device->m_eDeviceType);
    device->OnSurpriseRemoval();
    device->OnPollDevice(1);
    EXPECT_EQ(1, port->CountCalls("PowerDownDevice"));
    EXPECT_EQ(1, port->CountCalls("RemoveDevice"));
    EXPECT_EQ(1, port->CountCalls("OnSupriseRemoval"));
    EXPECT_EQ(1, port->CountCalls("OnPollDevice"));
    EXPECT_EQ(0, device->RevertDeviceToPS2Mode());
}

TEST_F(DeviceStatesTest, OnlyAnRMIDeviceWithAPS2CompanionOnAPS2PortCanGoBackToPS2)
{
    CStatesDevice* ps2 = Create(Info(ePortPS2));
    CStatesDevice* rmi = Create(Info(ePortRMII2C, "I2C2C", 1));
    CStatesDevice* other = Create(Info(ePortRMISMBus, "SMB", 2));
    ASSERT_NE(nullptr, ps2);
    ASSERT_NE(nullptr, rmi);
    ASSERT_NE(nullptr, other);
    // Without a companion, and with a companion that is not on a PS/2 port, nothing goes back.
    EXPECT_EQ(0, rmi->RevertDeviceToPS2Mode());
    EXPECT_EQ(0, rmi->IsRevertedToPS2());
    CPointingDevice::LinkCompanions(other, rmi);
    EXPECT_EQ(0, rmi->RevertDeviceToPS2Mode());
    // A PS/2 device has no RMI side to leave.
    CPointingDevice::LinkCompanions(ps2, rmi);
    EXPECT_EQ(0, ps2->RevertDeviceToPS2Mode());
    EXPECT_EQ(0, ps2->IsRevertedToPS2());
    // The former companion lets go of the device, which may be gone before it.
    EXPECT_EQ(nullptr, other->GetRMICompanion());
    EXPECT_EQ(ps2, rmi->GetPS2Companion());
    EXPECT_EQ(rmi, ps2->GetRMICompanion());
}

TEST_F(DeviceStatesTest, CommitSuicideDeletesOnlyDevicesThatAreNotOnPS2)
{
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(); };
    CStatesDevice* ps2 = Create(Info(ePortPS2));
    CStatesDevice* rmi = Create(Info(ePortRMII2C, "I2C2C", 1));
    ASSERT_NE(nullptr, ps2);
    ASSERT_NE(nullptr, rmi);
    ps2->CommitSuicide();
    EXPECT_EQ(ps2, m_pDriver->GetPointingDevice(0));
    rmi->CommitSuicide();
    EXPECT_EQ(nullptr, m_pDriver->GetPointingDevice(1));
}

TEST_F(DeviceStatesTest, ClosingAConnectionReleasesItsSuppressionAndFeedAndTellsPortAndFilter)
{
    Driver().Ports().prepare = [](CStatesPort& port) { port.m_Identify = Touchpad(); };
    CStatesDevice* device = Create(Info(ePortPS2));
    ASSERT_NE(nullptr, device);
    m_pDriver->SetConnectionPid(3, 4242);
    m_pDriver->SetConnectionPid(4, 5151);
    device->GetCursorSuppress().SetSuppressingConnection(4242);
    device->GetFeedList().FindOrCreateFeed(3);
    device->GetFeedList().FindOrCreateFeed(4);

    device->OnApiClose(4);
    EXPECT_EQ(4242u, device->GetCursorSuppress().GetSuppressingConnection());
    device->OnApiClose(3);
    EXPECT_EQ(0u, device->GetCursorSuppress().GetSuppressingConnection());
    EXPECT_EQ(nullptr, device->GetFeedList().FindFeed(3));
    EXPECT_EQ(nullptr, device->GetFeedList().FindFeed(4));
    EXPECT_EQ(2, device->Port()->CountCalls("OnApiClose"));
}

TEST_F(DeviceStatesTest, ALegacyPlaceholderTurnsRMIOffOnItsPortBeforeDetection)
{
    CStatesDevice* device = Plain();
    ASSERT_NE(nullptr, device);
    device->m_eDeviceType = edtNGIPS2Legacy;
    device->Port()->Script("IsRMIActive", 1);
    device->Detect(1, 1, nullptr);
    ASSERT_GE(device->Port()->Calls().size(), 2u);
    EXPECT_EQ("SetRMIActive(0,0)", device->Port()->Calls()[1]);

    // Only a legacy placeholder does.
    device->Port()->ClearCalls();
    device->Detect(1, 1, nullptr);
    EXPECT_EQ(0, device->Port()->CountCalls("SetRMIActive"));
}
