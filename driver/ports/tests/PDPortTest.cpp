// The device port base seen through the scripted test port: the port-state switch, detection with
// its multiplexing checks against a working driver object, the type decision, the command
// wrappers, the port items through the request decoder, the port information and the scan-code
// frame in a transaction log.
#include "TestPort.h"

#include "ForeignPDMonitor.h"
#include "KernelHiveFixture.h"
#include "PortItemsFixture.h"
#include "MillisecondClock.h"
#include "PointingDevice.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "TempRoot.h"
#include "XBridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{
// A pointing device whose multiplexing answers, port number and skip mask the test sets.
class CTestDevice : public CPointingDevice
{
public:
    int IsKBCinMuxMode() override { return m_bMux; }
    uint32_t GetPortNum() override { return m_ulPortNum; }
    uint32_t GetSkipDeviceDetectionMask() override { return m_ulSkipMask; }
    // A pass-through device: one with a master.
    void SetMaster(CPointingDevice* master) { m_pParent = master; }

    int m_bMux = 0;
    uint32_t m_ulPortNum = 0;
    uint32_t m_ulSkipMask = 0;
};

// What a pointing device does with the port's items: an item the port does not serve is reported
// unknown (attribute 16, size 4).
class CPortItems : public porttest::CPortItemInterface
{
public:
    using CItemForwarder::CItemForwarder;

    uint32_t APIValidateItem(CAPI* api, uint32_t item, uint32_t& flags, uint32_t requestCode) override
    {
        const uint32_t status = m_Owner.APIValidateItem(api, item, flags, requestCode);
        if (status != PORT_ITEM_NOT_SERVED)
            return status;
        flags = PORT_ITEM_NOT_SERVED;
        return api->PutValidate(flags, 4);
    }
};

_SosPortInfo PortInfo(EPortType type, uint32_t number, const char* name = "PS2")
{
    _SosPortInfo info{};
    info.PortType = type;
    info.PortNumber = number;
    std::strncpy(info.PortName, name, sizeof(info.PortName));
    return info;
}

uint32_t FixedClock() { return 1234; }

class PDPortTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        int ends[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends));
        m_iKernelSocket = ends[0];
        // The driver object's monitor listens here in place of netlink.
        CosForeignPDMonitor::SetEventSocketForTesting(ends[1]);
        m_MachineHive = Prepare("/opt/Qelvaro/HKLM_Kernel");
        const std::string userHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-Kernel-u.1");
        WriteWholeFile(m_MachineHive, "");
        WriteWholeFile(userHive, "");
        ASSERT_EQ(1, CRegistryHive::InitHive(nullptr, eRegistryKernel, userHive.c_str()));
        m_pDriver.reset(new CTPDriver);
        m_pPort.reset(new CTestPort(m_pDriver.get(), &m_Device));
    }

    void TearDown() override
    {
        SetMillisecondClockForTesting(nullptr);
        m_pPort.reset();
        porttest::ReleaseDriverAndHives(m_pDriver, m_iKernelSocket);
    }

    // The driver's parameters are exactly these DWORDs, loaded now.
    void LoadDriverParameters(const std::vector<std::pair<std::string, uint32_t>>& values)
    {
        std::string lines;
        for (const auto& value : values)
            lines += "HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Parameters," + value.first + ",0x00010001," +
                     std::to_string(value.second) + "\n";
        WriteWholeFile(m_MachineHive, lines);
        ASSERT_EQ(API_SUCCESS, m_pDriver->APILoadState(eCurrentState));
    }

    // One request through the real decoder to the port's items: the items, a 0 word, the values.
    uint32_t Request(uint32_t code, const std::vector<uint32_t>& items, const std::vector<uint32_t>& values = {},
                     size_t outWords = 8)
    {
        std::vector<uint32_t> input(items);
        if (!values.empty())
        {
            input.push_back(0);
            input.insert(input.end(), values.begin(), values.end());
        }
        m_Output.assign(outWords, 0xCDCDCDCD);
        CPortItems portItems(*m_pPort);
        CAPI api(&portItems);
        return api.ProcessApiRequest(1, code, input.data(), static_cast<uint32_t>(input.size() * 4),
                                     outWords ? m_Output.data() : nullptr, static_cast<uint32_t>(outWords * 4));
    }

    CTestPort& Port() { return *m_pPort; }

    CTestDevice m_Device;
    std::unique_ptr<CTPDriver> m_pDriver;
    std::unique_ptr<CTestPort> m_pPort;
    std::vector<uint32_t> m_Output;
    std::string m_MachineHive;
    int m_iKernelSocket = -1;
};

// --- Port states ---

TEST_F(PDPortTest, ConfigurePortCallsTheSwitchOfEachState)
{
    struct SCase
    {
        int state;
        const char* call;
        const char* op;
    };
    const SCase cases[] = {
        {1, "OnConfigurePortForIdle(0)", "OnConfigurePortForIdle"},
        {2, "OnConfigurePortForCommands", "OnConfigurePortForCommands"},
        {3, "OnConfigurePortForData(1)", "OnConfigurePortForData"},
        {4, "OnConfigurePortForData(0)", "OnConfigurePortForData"},
        {5, "OnConfigurePortForIdle(1)", "OnConfigurePortForIdle"},
        {6, "OnConfigurePortForDiag", "OnConfigurePortForDiag"},
        {7, "OnConfigurePortDisable(0)", "OnConfigurePortDisable"},
        {8, "OnConfigurePortDisable(1)", "OnConfigurePortDisable"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.state);
        // Any non-zero answer is success; 0 is failure.
        for (int64_t answer : {5, 1, 0})
        {
            Port().ClearCalls();
            Port().Script(c.op, answer);
            EXPECT_EQ(answer ? 1 : 0, Port().ConfigurePort(static_cast<CPDPort::EPortState>(c.state)));
            EXPECT_THAT(Port().Calls(), ElementsAre(c.call));
        }
        Port().Unscript(c.op);
    }
}

TEST_F(PDPortTest, ConfigurePortRefusesStatesOutsideOneToEight)
{
    for (int state : {0, 9, -1, 0x7FFFFFFF, static_cast<int>(0x80000000)})
    {
        SCOPED_TRACE(state);
        EXPECT_EQ(0, Port().ConfigurePort(static_cast<CPDPort::EPortState>(state)));
    }
    EXPECT_TRUE(Port().Calls().empty());
}

// --- Detection ---

TEST_F(PDPortTest, DetectionRunsInTheCommandsStateAndLeavesTheDeviceReporting)
{
    CTestDevice master;
    struct SCase
    {
        int commands;  // answer of the switch to the commands state
        int64_t found;
        bool passThrough;
        int result;
        std::vector<std::string> calls;
    };
    const std::vector<SCase> cases = {
        {1, 7, false, 7, {"OnConfigurePortForCommands", "OnDetectDevice(5,6)", "OnConfigurePortForData(0)"}},
        {1, 7, true, 7, {"OnConfigurePortForCommands", "OnDetectDevice(5,6)", "OnConfigurePortForData(0)"}},
        {1, 0, false, 0, {"OnConfigurePortForCommands", "OnDetectDevice(5,6)", "OnConfigurePortForData(0)"}},
        // The master shares the port and keeps reporting.
        {1, 0, true, 0, {"OnConfigurePortForCommands", "OnDetectDevice(5,6)", "OnConfigurePortForData(1)"}},
        // No commands state, no detection.
        {0, 7, false, 0, {"OnConfigurePortForCommands", "OnConfigurePortForData(0)"}},
        {0, 7, true, 0, {"OnConfigurePortForCommands", "OnConfigurePortForData(1)"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.commands) + " " + std::to_string(c.found) + " " + std::to_string(c.passThrough));
        m_Device.SetMaster(c.passThrough ? &master : nullptr);
        Port().ClearCalls();
        Port().Script("OnConfigurePortForCommands", c.commands);
        Port().Script("OnDetectDevice", c.found);
        EXPECT_EQ(c.result, Port().DetectDevice(&m_Device, 5, 6));
        EXPECT_THAT(Port().Calls(), ElementsAreArray(c.calls));
        if (c.commands)
        {
            EXPECT_EQ(&m_Device, Port().CallDevices()[1]);
        }
    }
    m_Device.SetMaster(nullptr);
}

TEST_F(PDPortTest, MultiplexingSkipsDetectionOfMaskedAndEmptyPorts)
{
    struct SCase
    {
        const char* name;
        int mux;
        uint32_t skipMask;
        uint32_t portNumber;
        uint32_t skipEmptyPorts;  // "SkipDeviceDetectionIfNoDeviceOnPort"
        uint32_t presentFlag;     // "DevicePresentFlag"
        int option1;
        bool skipped;
    };
    const SCase cases[] = {
        {"masked port", 1, 0x4, 2, 0, 0xFFFFFFFF, 0, true},
        {"other port masked", 1, 0x2, 2, 0, 0xFFFFFFFF, 0, false},
        {"mask without multiplexing", 0, 0xFFFFFFFF, 2, 0, 0xFFFFFFFF, 0, false},
        {"port beyond the mask", 1, 0xFFFFFFFF, 32, 0, 0xFFFFFFFF, 0, false},
        {"empty port", 1, 0, 2, 1, 0xFFFFFFFB, 0, true},
        {"empty port, option1 set", 1, 0, 2, 1, 0xFFFFFFFB, 1, false},
        {"empty port, masked, option1 set", 1, 0x4, 2, 1, 0xFFFFFFFB, 1, true},
        {"empty port without multiplexing", 0, 0, 2, 1, 0xFFFFFFFB, 0, false},
        {"occupied port", 1, 0, 2, 1, 0x4, 0, false},
        {"empty ports not skipped", 1, 0, 2, 0, 0, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadDriverParameters({{"SkipDeviceDetectionIfNoDeviceOnPort", c.skipEmptyPorts}, {"DevicePresentFlag", c.presentFlag}});
        m_Device.m_bMux = c.mux;
        m_Device.m_ulSkipMask = c.skipMask;
        m_Device.m_ulPortNum = c.portNumber;
        Port().ClearCalls();
        Port().Script("OnDetectDevice", 1);
        const std::string detect = "OnDetectDevice(" + std::to_string(c.option1) + ",0)";
        if (c.skipped)
        {
            EXPECT_EQ(0, Port().DetectDevice(&m_Device, c.option1, 0));
            EXPECT_THAT(Port().Calls(), ElementsAre("OnConfigurePortForCommands", "OnConfigurePortForData(0)"));
        }
        else
        {
            EXPECT_EQ(1, Port().DetectDevice(&m_Device, c.option1, 0));
            EXPECT_THAT(Port().Calls(), ElementsAre("OnConfigurePortForCommands", detect, "OnConfigurePortForData(0)"));
        }
    }
}

TEST_F(PDPortTest, SkippedDetectionAfterAFailedSwitchIsAFailure)
{
    // A skipped pass-through device whose commands switch failed goes to the failure's state.
    CTestDevice master;
    m_Device.SetMaster(&master);
    m_Device.m_bMux = 1;
    m_Device.m_ulSkipMask = 0x1;
    Port().Script("OnConfigurePortForCommands", 0);
    EXPECT_EQ(0, Port().DetectDevice(&m_Device, 0, 0));
    EXPECT_THAT(Port().Calls(), ElementsAre("OnConfigurePortForCommands", "OnConfigurePortForData(1)"));
    m_Device.SetMaster(nullptr);
}

TEST_F(PDPortTest, RetriesRepeatAFailedDetection)
{
    struct SCase
    {
        uint32_t retries;
        std::vector<int64_t> answers;
        int result;
        int attempts;
    };
    const SCase cases[] = {
        {2, {0, 0, 3}, 3, 3},     // found on the third attempt
        {2, {0, 0, 0, 3}, 0, 3},  // the fourth is never made
        {0, {0, 3}, 0, 1},
        {0, {3}, 3, 1},
        {5, {0, 4}, 4, 2},  // no attempt after success
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.retries) + " retries, attempts " + std::to_string(c.attempts));
        Port().SetDetectionRetries(c.retries);
        Port().ClearCalls();
        Port().Script("OnDetectDevice", c.answers);
        EXPECT_EQ(c.result, Port().DetectDevice(&m_Device, 0, 0));
        EXPECT_EQ(c.attempts, Port().CountCalls("OnDetectDevice"));
        EXPECT_EQ(Port().Calls().back(), "OnConfigurePortForData(0)");
    }
}

// --- Type decision ---

TEST_F(PDPortTest, TypeDecision)
{
    CTestDevice master;
    struct SCase
    {
        const char* name;
        bool passThrough;
        int64_t standard;
        int64_t kind;
        int64_t readInfo;  // answer of the ReadDeviceInfo operation of the kind
        int64_t stick;
        int64_t wheel;
        int64_t fiveButtons;
        EDeviceType type;
        const char* read;  // the ReadDeviceInfo operation called, if any
    };
    const SCase cases[] = {
        {"touchpad", false, 1, 2, 1, 0, 0, 0, edtTouchPad, "ReadDeviceInfoTouchPad"},
        {"touchpad without information", false, 1, 2, 0, 0, 0, 0, edtNone, "ReadDeviceInfoTouchPad"},
        {"touchpad behind a master", true, 1, 2, 1, 0, 0, 0, edtNone, nullptr},
        {"nublet", false, 1, 5, 1, 0, 0, 0, edtNublet, "ReadDeviceInfoNublet"},
        {"nublet behind a master", true, 1, 5, 1, 0, 0, 0, edtNublet, "ReadDeviceInfoNublet"},
        {"nublet without information", true, 1, 5, 0, 0, 0, 0, edtNone, "ReadDeviceInfoNublet"},
        {"control bar", false, 1, 8, 1, 0, 0, 0, edtControlBar, "ReadDeviceInfoControlBar"},
        {"colour control bar", false, 1, 9, 1, 0, 0, 0, edtRGBControlBar, "ReadDeviceInfoControlBar"},
        {"control bar without information", false, 1, 9, 0, 0, 0, 0, edtNone, "ReadDeviceInfoControlBar"},
        {"control bar behind a master", true, 1, 8, 1, 0, 0, 0, edtNone, nullptr},
        {"stick", false, 1, 0, 1, 1, 1, 1, edtOrvaneStick, nullptr},
        {"stick behind a master", true, 1, 4, 1, 1, 0, 0, edtOrvaneStick, nullptr},
        {"standard", false, 1, 0, 1, 0, 0, 1, edtStandard, nullptr},
        {"wheel mouse", false, 1, 3, 1, 0, 1, 0, edtWheelmouse, nullptr},
        {"five-button wheel mouse", true, 1, -1, 1, 0, 1, 1, edt5BtnWheelmouse, nullptr},
        {"unknown kind", false, 1, 11, 1, 0, 0, 0, edtStandard, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Device.SetMaster(c.passThrough ? &master : nullptr);
        m_Device.m_eDeviceType = edtUnknown;
        Port().ClearCalls();
        Port().Script("OnDetectDeviceStandard", c.standard);
        Port().Script("OnDetectDeviceQelvaro", c.kind);
        for (const char* read : {"ReadDeviceInfoTouchPad", "ReadDeviceInfoNublet", "ReadDeviceInfoControlBar"})
            Port().Script(read, c.readInfo);
        Port().Script("OnDetectDeviceStick", c.stick);
        Port().Script("OnDetectDeviceWheelmouse", c.wheel);
        Port().Script("OnDetectDevice5BtnWheelmouse", c.fiveButtons);

        EXPECT_EQ(c.type == edtNone ? 0 : 1, Port().OnDetectDevice(&m_Device, 0, 0));
        EXPECT_EQ(c.type, m_Device.m_eDeviceType);
        const int reads = Port().CountCalls("ReadDeviceInfoTouchPad") + Port().CountCalls("ReadDeviceInfoNublet") +
                          Port().CountCalls("ReadDeviceInfoControlBar");
        EXPECT_EQ(c.read ? 1 : 0, reads);
        if (c.read)
        {
            EXPECT_EQ(1, Port().CountCalls(c.read));
        }
        // The probes of the kinds that are not the maker's run only for those.
        const bool makers = c.kind == 2 || c.kind == 5 || c.kind == 8 || c.kind == 9;
        EXPECT_EQ(makers ? 0 : 1, Port().CountCalls("OnDetectDeviceStick"));
        EXPECT_EQ(Port().Calls().back(), "SetDefaultsRaw");
        EXPECT_EQ(&m_Device, Port().CallDevices().back());
    }
    m_Device.SetMaster(nullptr);
}

TEST_F(PDPortTest, AFailedStandardTestGivesNoneWithoutDefaults)
{
    m_Device.m_eDeviceType = edtTouchPad;
    Port().Script("OnDetectDeviceStandard", 0);
    EXPECT_EQ(0, Port().OnDetectDevice(&m_Device, 0, 0));
    EXPECT_EQ(edtNone, m_Device.m_eDeviceType);
    EXPECT_THAT(Port().Calls(), ElementsAre("OnDetectDevice(0,0)", "OnDetectDeviceStandard"));
}

TEST_F(PDPortTest, DetectionThroughTheTypeDecisionStoresTheType)
{
    // The unscripted test port passes the standard test and nothing more: a standard device.
    m_Device.m_eDeviceType = edtUnknown;
    EXPECT_EQ(1, Port().DetectDevice(&m_Device, 0, 0));
    EXPECT_EQ(edtStandard, m_Device.m_eDeviceType);
    EXPECT_EQ(CPDPort::ePortStateDataNoReporting, Port().PortState());
}

// --- Command wrappers ---

TEST_F(PDPortTest, ResetAndRecalibrationEndInTheDataState)
{
    struct SCase
    {
        const char* name;
        std::function<int(CPDPort&, CPointingDevice*)> wrapper;
        int64_t commands;
        int64_t first;   // OnResetDevice or OnRecalibrateDevice
        int64_t second;  // OnSendDeviceState after a reset
        int result;
        std::vector<std::string> calls;
    };
    auto reset = [](CPDPort& port, CPointingDevice* device) { return port.ResetDevice(device); };
    auto recalibrate = [](CPDPort& port, CPointingDevice* device) { return port.RecalibrateDevice(device); };
    const std::string commands = "OnConfigurePortForCommands";
    const std::string data = "OnConfigurePortForData(1)";
    const std::vector<SCase> cases = {
        {"reset", reset, 1, 1, 1, 1, {commands, "OnResetDevice", "OnSendDeviceState", data}},
        {"reset, state not sent", reset, 1, 1, 0, 0, {commands, "OnResetDevice", "OnSendDeviceState", data}},
        {"reset failed", reset, 1, 0, 1, 0, {commands, "OnResetDevice", data}},
        {"reset without commands state", reset, 0, 1, 1, 0, {commands, data}},
        {"recalibration", recalibrate, 1, 9, 0, 9, {commands, "OnRecalibrateDevice", data}},
        {"recalibration failed", recalibrate, 1, 0, 0, 0, {commands, "OnRecalibrateDevice", data}},
        {"recalibration without commands state", recalibrate, 0, 9, 0, 0, {commands, data}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Port().ClearCalls();
        Port().Script("OnConfigurePortForCommands", c.commands);
        Port().Script("OnResetDevice", c.first);
        Port().Script("OnRecalibrateDevice", c.first);
        Port().Script("OnSendDeviceState", c.second);
        EXPECT_EQ(c.result, c.wrapper(Port(), &m_Device));
        EXPECT_THAT(Port().Calls(), ElementsAreArray(c.calls));
        EXPECT_EQ(CPDPort::ePortStateData, Port().PortState());
    }
}

TEST_F(PDPortTest, SendDeviceStateNeedsTheCommandsStateOnlyOnAnInactivePort)
{
    struct SCase
    {
        const char* name;
        int64_t commands;
        bool active;
        int result;
        std::vector<std::string> calls;
        int state;  // the state the port ends in
    };
    const std::vector<SCase> cases = {
        {"active", 1, true, 6, {"OnConfigurePortForCommands", "OnSendDeviceState", "OnConfigurePortForData(1)"}, 3},
        {"inactive", 1, false, 6, {"OnConfigurePortForCommands", "OnSendDeviceState", "OnConfigurePortForData(1)"}, 3},
        {"active, switch failed", 0, true, 6, {"OnConfigurePortForCommands", "OnSendDeviceState", "OnConfigurePortForData(1)"}, 3},
        // The state is left alone.
        {"inactive, switch failed", 0, false, 0, {"OnConfigurePortForCommands"}, 8},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.active)
            Port().StartDevice(nullptr);
        else
            Port().PowerDownDevice();
        Port().SetState(CPDPort::ePortStateDisableOn);
        Port().ClearCalls();
        Port().Script("OnConfigurePortForCommands", c.commands);
        Port().Script("OnSendDeviceState", 6);
        EXPECT_EQ(c.result, Port().SendDeviceState(&m_Device));
        EXPECT_THAT(Port().Calls(), ElementsAreArray(c.calls));
        EXPECT_EQ(c.state, Port().PortState());
    }
}

// --- Port items ---

TEST_F(PDPortTest, SwitchItemsPutThePortIntoTheirState)
{
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_SET, {ITEM_PORT_COMMANDS}, {ITEM_PORT_COMMANDS}, 0));
    EXPECT_EQ(CPDPort::ePortStateCommands, Port().PortState());
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_SET, {ITEM_PORT_DATA}, {ITEM_PORT_DATA}, 0));
    EXPECT_EQ(CPDPort::ePortStateData, Port().PortState());
    EXPECT_THAT(Port().Calls(), testing::Contains("OnConfigurePortForData(1)"));

    Port().Script("OnConfigurePortForCommands", 0);
    EXPECT_EQ(API_E_OPERATION_FAILED, Request(API_REQUEST_SET, {ITEM_PORT_COMMANDS}, {ITEM_PORT_COMMANDS}, 0));
    Port().Script("OnConfigurePortForData", 0);
    EXPECT_EQ(API_E_OPERATION_FAILED, Request(API_REQUEST_SET, {ITEM_PORT_DATA}, {ITEM_PORT_DATA}, 0));
}

TEST_F(PDPortTest, SwitchItemsNeedTheirOwnNumberAsValue)
{
    Port().SetState(CPDPort::ePortStateIdle);
    struct SCase
    {
        uint32_t item;
        std::vector<uint32_t> values;
    };
    const SCase cases[] = {
        {ITEM_PORT_DATA, {ITEM_PORT_COMMANDS}},
        {ITEM_PORT_COMMANDS, {ITEM_PORT_DATA}},
        {ITEM_PORT_DATA, {1}},
        {ITEM_PORT_COMMANDS, {}},  // no value at all
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(API_E_MISSING_VALUE, Request(API_REQUEST_SET, {c.item}, c.values, 0));
    }
    EXPECT_EQ(0, Port().CountCalls("OnConfigurePortForCommands") + Port().CountCalls("OnConfigurePortForData"));
    EXPECT_EQ(CPDPort::ePortStateIdle, Port().PortState());
}

TEST_F(PDPortTest, AttributeWordsOfThePortItems)
{
    EXPECT_EQ(API_SUCCESS,
              Request(API_REQUEST_ATTRIBUTES, {ITEM_PORT_COMMANDS, ITEM_PORT_DATA, ITEM_PORT_KIND, ITEM_PORT_STATUS, 0x1000123}));
    EXPECT_THAT(std::vector<uint32_t>(m_Output.begin(), m_Output.begin() + 5),
                ElementsAre(0x6u, 0x6u, 0x40005u, 0x40005u, 0x40010u));
}

TEST_F(PDPortTest, PortKindByTypeAndNumber)
{
    struct SCase
    {
        EPortType type;
        uint32_t number;
        uint32_t kind;
    };
    const SCase cases[] = {
        {ePortPS2, 0, 0x20000},          {ePortPS2, 3, 0x20000},       {ePortNumbered, 1, 0x10001},
        {ePortNumbered, 3, 0x10003},     {ePortNumbered, 4, 0x10004},  {ePortNumbered, 0, 0xFFFFFFFF},
        {ePortNumbered, 5, 0xFFFFFFFF},  {ePortThird, 1, 0xFFFFFFFF},  {ePortRMII2C, 3, 0xFFFFFFFF},
        {ePortRMISMBus, 1, 0xFFFFFFFF},  {static_cast<EPortType>(0), 1, 0xFFFFFFFF},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.number));
        _SosPortInfo info = PortInfo(c.type, c.number);
        Port().SetPortInfo(&info);
        ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_GET, {ITEM_PORT_KIND}));
        EXPECT_EQ(c.kind, m_Output[0]);
        // Defaults read the same.
        ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_GET_DEFAULTS, {ITEM_PORT_KIND}));
        EXPECT_EQ(c.kind, m_Output[0]);
    }
}

TEST_F(PDPortTest, PortStatusItemReadsGetPortStatus)
{
    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_GET, {ITEM_PORT_STATUS}));
    EXPECT_EQ(0u, m_Output[0]);
    Port().Script("GetPortStatus", 2);
    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_GET, {ITEM_PORT_STATUS}));
    EXPECT_EQ(2u, m_Output[0]);
}

TEST_F(PDPortTest, ReadOnlyItemsRefuseWrites)
{
    for (uint32_t item : {ITEM_PORT_KIND, ITEM_PORT_STATUS})
    {
        SCOPED_TRACE(item);
        EXPECT_EQ(API_E_NOT_WRITABLE, Request(API_REQUEST_SET, {item}, {1}, 0));
        CAPI api(nullptr);
        EXPECT_EQ(API_E_NOT_WRITABLE, Port().CPDPort::APISetItem(&api, item));
    }
}

TEST_F(PDPortTest, OtherItemsAreLeftToTheDevice)
{
    uint32_t output[4] = {0xCDCDCDCD, 0xCDCDCDCD, 0xCDCDCDCD, 0xCDCDCDCD};
    const uint32_t input[] = {0x1000123};
    CPortItems items(Port());
    CAPI api(&items);
    // An attribute query leaves the decoder on the next output word, where a validation would write.
    ASSERT_EQ(API_SUCCESS, api.ProcessApiRequest(1, API_REQUEST_ATTRIBUTES, input, sizeof(input), output, sizeof(output)));
    EXPECT_EQ(0x40010u, output[0]);

    for (uint32_t item : {0x1000123u, 0u, 0xE7u, 0xEAu, 0x10000CCu, 0x20000CDu})
    {
        SCOPED_TRACE(item);
        uint32_t attributes = 0xFFFF;
        for (uint32_t code : {API_REQUEST_ATTRIBUTES, API_REQUEST_GET, API_REQUEST_SET})
            EXPECT_EQ(PORT_ITEM_NOT_SERVED, Port().CPDPort::APIValidateItem(&api, item, attributes, code));
        EXPECT_EQ(API_ATTRIBUTE_DEVICE, attributes);
        EXPECT_EQ(API_E_NOT_SUPPORTED, Port().CPDPort::APIGetItem(&api, item, eCurrentState));
        EXPECT_EQ(API_E_NOT_SUPPORTED, Port().CPDPort::APISetItem(&api, item));
    }
    // The switch items have nothing to read.
    for (uint32_t item : {ITEM_PORT_COMMANDS, ITEM_PORT_DATA})
        EXPECT_EQ(API_E_NOT_SUPPORTED, Port().CPDPort::APIGetItem(&api, item, eCurrentState));
    EXPECT_THAT(std::vector<uint32_t>(output + 1, output + 4), ElementsAre(0xCDCDCDCDu, 0xCDCDCDCDu, 0xCDCDCDCDu));
    EXPECT_EQ(0, Port().CountCalls("OnConfigurePortForCommands") + Port().CountCalls("OnConfigurePortForData"));
}

// --- The base's own slots ---

TEST_F(PDPortTest, BaseBehaviourOfTheSlots)
{
    CPDPort& port = Port();
    CPointingDevice* device = &m_Device;
    uint32_t word = 0xAAAA;
    int flag = 7;
    uint8_t bytes[4] = {};
    struct SCase
    {
        const char* name;
        std::function<int64_t()> call;
        int64_t expected;
    };
    const std::vector<SCase> cases = {
        {"IsValid", [&] { return port.IsValid(); }, 1},
        {"QueryRemoveDevice", [&] { return port.QueryRemoveDevice(); }, 1},
        {"SendDeviceRemovalMsgDuringDetect", [&] { return port.SendDeviceRemovalMsgDuringDetect(); }, 1},
        {"OnDeviceReset", [&] { return port.OnDeviceReset(); }, 1},
        {"DeviceReset", [&] { return port.DeviceReset(); }, 1},
        {"SetDefaultsRaw", [&] { return port.SetDefaultsRaw(device); }, 1},
        {"APISaveState", [&] { return port.APISaveState(); }, API_SUCCESS},
        {"APILoadState(0)", [&] { return port.APILoadState(eCurrentState); }, API_SUCCESS},
        {"APILoadState(1)", [&] { return port.APILoadState(eDefaultState); }, API_SUCCESS},
        {"APIDumpLogs", [&] { return port.APIDumpLogs(); }, API_SUCCESS},
        {"GetTargetGUID", [&] { return port.GetTargetGUID(); }, 0},
        {"IsVirtual", [&] { return port.IsVirtual(); }, 0},
        {"IdleDevice", [&] { return port.IdleDevice(device, 1); }, 0},
        {"GetPortStatus", [&] { return port.GetPortStatus(); }, 0},
        {"ReadPortDiagData", [&] { return port.ReadPortDiagData(word, 1, 1); }, 0},
        {"DiagTransaction", [&] { return port.DiagTransaction(2, bytes, 2, bytes, 0, 0); }, 0},
        {"StatusRequest", [&] { return port.StatusRequest(0, word, 0); }, 0},
        {"ReadDeviceRegister", [&] { return port.ReadDeviceRegister(1, word, 0, 0); }, 0},
        {"ReadRMIRegister", [&] { return port.ReadRMIRegister(1, word, 0, 0); }, 0},
        {"BulkTransaction", [&] { return port.BulkTransaction(2, bytes, 2, bytes); }, 0},
        {"IsKBCinMuxMode", [&] { return port.IsKBCinMuxMode(); }, 0},
        {"IsRMIActive", [&] { return port.IsRMIActive(); }, 0},
        {"QueryKBCForDeviceState", [&] { return port.QueryKBCForDeviceState(word, 0xE0); }, 0},
        {"IgnoreModifierFromHotkey", [&] { return port.IgnoreModifierFromHotkey(); }, 0},
        {"NotifyKBCOfDisableStateAfterHotkeyReceived", [&] { return port.NotifyKBCOfDisableStateAfterHotkeyReceived(); }, 0},
        {"QuickSendDeluxeModeBytes", [&] { return port.QuickSendDeluxeModeBytes(device, 1); }, 0},
        {"CacheManufacturerCommand", [&] { return port.CacheManufacturerCommand(device, 1); }, 0},
        {"CommitManufacturerCommands", [&] { return port.CommitManufacturerCommands(device); }, 0},
        {"FullRMIBackdoor", [&] { return port.FullRMIBackdoor(device); }, 0},
        {"TurboRMIBackdoor", [&] { return port.TurboRMIBackdoor(device); }, 0},
        {"EnableFWLEDControl", [&] { return port.EnableFWLEDControl(1); }, 0},
        {"ReadModeByte", [&] { return port.ReadModeByte(device); }, 0},
        {"ReadTouchPadBoardNumber", [&] { return port.ReadTouchPadBoardNumber(device); }, 0},
        {"CheckDeviceDisabledByGpio", [&] { return port.CheckDeviceDisabledByGpio(flag, 0); }, 0},
        {"OnConfigurePortDisable", [&] { return port.OnConfigurePortDisable(1); }, 0},
        {"GetControlLogger", [&] { return port.CPDPort::GetControlLogger() != nullptr; }, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.call());
    }
    // The slots that do nothing leave the state, the port information and the out values alone.
    _SosPortInfo info = PortInfo(ePortPS2, 1);
    port.SetPortInfo(&info);
    port.SynchronizeExecution();
    port.DeSynchronizeExecution();
    port.ConnectSlavePointingDevice(device);
    port.StandbyDevice();
    port.RemoveDevice();
    port.ReconnectDevice(nullptr);
    port.OnPollDevice(1);
    port.OnSupriseRemoval();
    port.WritePortDiagData(0x80000001, 0);
    port.WriteDeviceRegister(1, 2, 0);
    port.WriteRMIRegister(1, 2, 0);
    port.SetRMIActive(1, 0);
    port.NotifyKBCOfDeviceStateChange(3);
    port.OnApiClose(1);
    port.OnThreadStart();
    port.ThreadFunction();
    EXPECT_EQ(0xAAAAu, word);
    EXPECT_EQ(7, flag);
    EXPECT_EQ(0, std::memcmp(&info, &port.GetPortInfo(), sizeof(info)));
    EXPECT_EQ(0, Port().PortState());
    EXPECT_EQ(0, Port().CountCalls("OnConfigurePortForData") + Port().CountCalls("OnConfigurePortForDiag"));
}

TEST_F(PDPortTest, DiagModeSwitchesToDiagnosticsOrBackToData)
{
    EXPECT_EQ(1, Port().SetDiagMode(1, 0));
    EXPECT_EQ(CPDPort::ePortStateDiag, Port().PortState());
    EXPECT_EQ(1, Port().SetDiagMode(0, 1));
    EXPECT_EQ(CPDPort::ePortStateData, Port().PortState());
    Port().Script("OnConfigurePortForDiag", 0);
    EXPECT_EQ(0, Port().SetDiagMode(2, 0));
    EXPECT_THAT(Port().Calls(), ElementsAre("SetDiagMode(1,0)", "OnConfigurePortForDiag", "SetDiagMode(0,1)",
                                            "OnConfigurePortForData(1)", "SetDiagMode(2,0)", "OnConfigurePortForDiag"));
}

// --- Port information ---

TEST_F(PDPortTest, ANewPortHoldsOnlyItsDriverAndDevice)
{
    const _SosPortInfo zero{};
    EXPECT_EQ(0, std::memcmp(&zero, &Port().GetPortInfo(), sizeof(zero)));
    EXPECT_EQ(m_pDriver.get(), Port().Driver());
    EXPECT_EQ(&m_Device, Port().Device());
    EXPECT_EQ(0u, Port().Reserved());
    EXPECT_EQ(1, Port().GetRedetectPassThru());
    EXPECT_EQ(0u, Port().GetDetectionRetries());
    EXPECT_STREQ("", Port().GetPortName());
    EXPECT_EQ(0u, static_cast<uint32_t>(Port().GetPortType()));
    EXPECT_EQ(0u, Port().GetPortNum());
}

TEST_F(PDPortTest, PortInformationIsCopiedWhole)
{
    _SosPortInfo info = PortInfo(ePortNumbered, 3, "Aux");
    info.PortWord = 0x12345678;
    // Bytes after the terminator come along too.
    info.PortName[10] = 'x';
    info.Active = 5;
    const _SosPortInfo given = info;
    Port().SetPortInfo(&info);
    std::memset(&info, 0, sizeof(info));  // the port keeps its own copy
    EXPECT_EQ(0, std::memcmp(&given, &Port().GetPortInfo(), sizeof(given)));
    EXPECT_EQ(ePortNumbered, Port().GetPortType());
    EXPECT_EQ(3u, Port().GetPortNum());
    EXPECT_STREQ("Aux", Port().GetPortName());

    Port().PowerDownDevice();
    EXPECT_EQ(0, Port().GetPortInfo().Active);
    EXPECT_EQ(1, Port().StartDevice(nullptr));
    EXPECT_EQ(1, Port().GetPortInfo().Active);

    Port().SetPortInfo(nullptr);
    EXPECT_EQ(3u, Port().GetPortNum());
}

TEST_F(PDPortTest, ANameFillingItsBytesIsReadTerminated)
{
    _SosPortInfo info = PortInfo(ePortPS2, 0);
    std::memset(info.PortName, 'N', sizeof(info.PortName));
    info.Active = 0x41414141;  // would read as more name characters
    Port().SetPortInfo(&info);
    EXPECT_EQ(std::string(32, 'N'), Port().GetPortName());
}

TEST_F(PDPortTest, EditConfigKeyAppendsThePortNameWithinTheSize)
{
    const std::string fullName(32, 'N');
    struct SCase
    {
        const char* name;
        std::string key;  // the buffer's first bytes; the rest of it, and past it, is '#'
        uint32_t size;
        std::string portName;
        std::string expected;  // the buffer's first size bytes up to the first NUL
        int result;
    };
    const std::vector<SCase> cases = {
        {"room", std::string("TouchPad\0", 9), 256, "PS2", "TouchPadPS2", 1},
        {"exact fit", std::string("Key\0", 4), 7, "PS2", "KeyPS2", 1},
        {"cut", std::string("Key\0", 4), 6, "PS2", "KeyPS", 0},
        {"already full", std::string("Keys\0", 5), 5, "PS2", "Keys", 0},
        {"empty key", std::string("\0", 1), 4, "PS2", "PS2", 1},
        {"no terminator", "Keys####", 4, "PS2", "Keys", 0},
        {"size 0", std::string("\0", 1), 0, "PS2", "", 0},
        {"unterminated name", std::string("K\0", 2), 64, fullName, "K" + fullName, 1},
        {"no name", std::string("K\0", 2), 8, "", "K", 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        _SosPortInfo info = PortInfo(ePortPS2, 0, "");
        std::memcpy(info.PortName, c.portName.data(), c.portName.size());
        Port().SetPortInfo(&info);
        std::vector<char> buffer(300, '#');
        std::memcpy(buffer.data(), c.key.data(), c.key.size());
        const std::vector<char> before = buffer;
        EXPECT_EQ(c.result, Port().EditConfigKey(buffer.data(), c.size));
        EXPECT_EQ(c.expected, std::string(buffer.data(), strnlen(buffer.data(), c.size)));
        // Nothing at or past the size changes.
        EXPECT_TRUE(std::equal(buffer.begin() + c.size, buffer.end(), before.begin() + c.size));
    }
    EXPECT_EQ(0, Port().EditConfigKey(nullptr, 16));
}

TEST_F(PDPortTest, ConfigKeyIsTheOwningDevicesKeyName)
{
    EXPECT_STREQ("", Port().GetConfigKey());
    m_Device.SetConfigKeyName("TouchPad$12$");
    EXPECT_STREQ("TouchPad$12$", Port().GetConfigKey());
    CTestPort orphan;
    EXPECT_STREQ("", orphan.GetConfigKey());
}

// --- Scan codes in the control log ---

TEST_F(PDPortTest, ScanCodeGoesToTheControlLogAsTwoReadBytesInAnEventScope)
{
    SetMillisecondClockForTesting(&FixedClock);
    // Without a logger there is nowhere to log: nothing happens.
    Port().WriteScanCodeToLogBuf(0x1D);
    CKbcTransactionLogger logger(64);
    Port().SetControlLogger(&logger);
    Port().WriteScanCodeToLogBuf(0x1234E01D);

    const std::string path = Root() + "/scan.KTL";
    ASSERT_TRUE(logger.WriteLog(path.c_str(), nullptr, -1));
    // 1234 ms is 0x4D2; the event mark is 152 (0x98).
    EXPECT_EQ("4:4\r\n\r\n"
              "0004D2[00] 98 ES\r\n"
              "0004D2[01] 1D DR\r\n"
              "0004D2[02] E0 DR\r\n"
              "0004D2[03] 98 EE\r\n"
              "End KTL Section\r\n",
              ReadWholeFile(path));
}

}  // namespace
