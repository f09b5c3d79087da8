// The PS/2 device port and the keyboard controller: notifications written to the controller's
// command file in the test's root, the two-byte queries, the hot-key questions, the multi-key
// commands against an emulated multi-key controller, what each controller type can do, and the
// controller's share of detection, the wheel-mouse probe and polling.
#include "PS2PDPortFixture.h"

#include <algorithm>
#include <map>

namespace
{
const char* const kCommandFile = "/sys/kernel/kbccmnd/command";

// The byte port of a multi-key controller: its type, its auxiliary port, and the controller itself
// (an index register, variables and memory, the answers to notification data bytes) behind the
// controller bytes, which still go to the command file as the real byte port writes them. Every
// controller byte and every interrupt and detection-method change is recorded.
class CEmulatedControllerPS2Port : public CRecordingRegistersPS2Port
{
public:
    explicit CEmulatedControllerPS2Port(uint32_t controller, int auxPort = 0) : m_iAuxPort(auxPort)
    {
        m_ulKBC = controller;
    }
    int ConnectPDPort(ChwPS2PDPort* port) override
    {
        CosPS2Port::ConnectPDPort(port);
        return m_iAuxPort;
    }
    int PutControllerBytePolled(uint32_t portType, uint8_t byte, int unused) override
    {
        m_Controller.push_back((portType == 0 ? "C " : "D ") + Hex(byte));
        if (portType == 0)
        {
            m_iPending = byte;
            if (byte == 0xB9)
                m_Answers.push_back(m_ucIndex);
            else if (byte == 0xBA)
                m_Answers.push_back(m_Memory[m_ucIndex]);
            else if (byte == 0xBC)
                m_Answers.push_back(m_Variables[m_ucIndex]);
        }
        else if (m_iPending == 0xB8)
            m_ucIndex = byte;
        else if (m_iPending == 0xBF)
        {
            const uint8_t mask = static_cast<uint8_t>(1u << (byte >> 1));
            m_Memory[m_ucIndex] = static_cast<uint8_t>(byte & 1 ? m_Memory[m_ucIndex] | mask : m_Memory[m_ucIndex] & ~mask);
        }
        else if (m_NotificationAnswers.count(byte))
            m_Answers.push_back(m_NotificationAnswers[byte]);
        return CosPS2Port::PutControllerBytePolled(portType, byte, unused);
    }
    int GetBytePolled(uint8_t& byte, int) override
    {
        if (m_bSilent || m_Answers.empty())
            return 0;
        byte = m_Answers.front();
        m_Answers.erase(m_Answers.begin());
        return 1;
    }
    int InterruptsEnabled() override { return m_bInterrupts; }
    int DisableInterrupts() override
    {
        m_Interrupts.push_back("off");
        if (m_bDisableFails)
            return 0;
        m_bInterrupts = 0;
        return 1;
    }
    int EnableInterrupts() override
    {
        m_Interrupts.push_back("on");
        m_bInterrupts = 1;
        return 1;
    }
    void SetIsrState(EIsrState state) override
    {
        m_Interrupts.push_back("isr " + Hex(state));
        CosPS2Port::SetIsrState(state);
    }
    uint32_t SetDetectionMethod(uint32_t method) override
    {
        m_Interrupts.push_back("method " + Hex(method));
        return CosPS2Port::SetDetectionMethod(method);
    }

    int m_iAuxPort;
    uint8_t m_ucIndex = 0x07;
    uint8_t m_Memory[256] = {};
    uint8_t m_Variables[256] = {};
    std::map<uint8_t, uint8_t> m_NotificationAnswers;
    int m_bSilent = 0;
    int m_bInterrupts = 0;
    int m_bDisableFails = 0;
    std::vector<std::string> m_Controller;
    std::vector<std::string> m_Interrupts;

private:
    int m_iPending = -1;
    std::vector<uint8_t> m_Answers;
};

using Strings = std::vector<std::string>;

class PS2PDPortKBCTest : public PS2PDPortTest
{
protected:
    void SetUp() override
    {
        PS2PDPortTest::SetUp();
        m_CommandFile = Prepare(kCommandFile);
        WriteWholeFile(m_CommandFile, "");
    }
    // What the controller found in its command file, the terminating zero dropped.
    std::string CommandFileText()
    {
        const std::string text = ReadWholeFile(m_CommandFile);
        return text.substr(0, text.find('\0'));
    }
    // A port on the emulated controller, made with the parameters set so far.
    CTestPS2PDPort& ControllerPort(uint32_t controller, int auxPort = 0, CTestPointingDevice* device = nullptr)
    {
        LoadParameters();
        m_pController = std::make_shared<CEmulatedControllerPS2Port>(controller, auxPort);
        CTestPS2PDPort& port = MakePort(device, m_pController);
        m_pController->m_Controller.clear();
        m_pController->m_Interrupts.clear();
        PortLog();
        return port;
    }
    // The controller bytes of a set-index with the old index read, a command and the restore.
    static Strings IndexedCommand(uint8_t index, const Strings& command, uint8_t old = 0x07)
    {
        Strings bytes = {"C B9", "C B8", "D " + CRecordingRegistersPS2Port::Hex(index)};
        bytes.insert(bytes.end(), command.begin(), command.end());
        bytes.insert(bytes.end(), {"C B8", "D " + CRecordingRegistersPS2Port::Hex(old)});
        return bytes;
    }

    std::string m_CommandFile;
    std::shared_ptr<CEmulatedControllerPS2Port> m_pController;
};

TEST_F(PS2PDPortKBCTest, DeviceStateNotificationsCarryThePortAndTheState)
{
    struct Case
    {
        const char* name;
        uint32_t config;
        uint32_t command;  // "KBCNotificationCommand", 0 for the default
        int auxPort;
        bool host;
        uint32_t state;
        const char* file;  // what the command file holds afterwards
    };
    const Case cases[] = {
        {"enabled", 0x01, 0, 0, false, 0, "97 2"},
        {"disabled", 0x01, 0, 0, false, 1, "97 1"},
        {"user present without bit 5", 0x01, 0, 0, false, 2, ""},
        {"user gone on port 1", 0x20, 0, 1, false, 3, "97 15"},
        {"user present", 0x20, 0, 0, false, 2, "97 4"},
        {"behind a host", 0x21, 0, 0, true, 2, "97 44"},
        {"port 1 behind a host", 0x01, 0, 1, true, 1, "97 51"},
        {"disabled without bit 0", 0x20, 0, 0, false, 1, ""},
        {"no state beyond 3", 0x21, 0, 0, false, 4, ""},
        {"another command", 0x01, 0x99, 0, false, 1, "99 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetParameters();
        SetParameter("", "KBCNotifyConfig", c.config);
        if (c.command)
            SetParameter("", "KBCNotificationCommand", c.command);
        CTestPointingDevice* device = NewDevice();
        CTestPointingDevice* host = NewDevice();
        if (c.host)
            device->SetHost(host);
        CTestPS2PDPort& port = ControllerPort(0xFF, c.auxPort, device);
        WriteWholeFile(m_CommandFile, "");
        port.NotifyKBCOfDeviceStateChange(c.state);
        EXPECT_EQ(c.file, CommandFileText());
        const Strings log = PortLog();
        if (c.file[0])
        {
            const std::string command = CRecordingRegistersPS2Port::Hex(c.command ? c.command : 0x97);
            const std::string data = std::string(c.file).substr(3);
            EXPECT_EQ(Strings({"S150", "S153", "CW " + command, "E153", "S153", std::string("W ") +
                                   (data.size() == 1 ? "0" : "") + data, "E153", "E150"}),
                      log);
        }
        else
        {
            EXPECT_EQ(Strings({"S150", "E150"}), log);
            EXPECT_TRUE(m_pController->m_Controller.empty());
        }
    }
}

TEST_F(PS2PDPortKBCTest, NotificationPairIsLoggedWithItsTime)
{
    CTestPS2PDPort& port = MakePort();
    FakeNow() = 0x1234;
    port.WriteKBCNotificationCmdToLogBuf(0x97, 0x15);
    const std::string dump = Prepare("/tmp/kbc.KTL");
    ASSERT_TRUE(port.GetControlLogger()->WriteLog(dump.c_str(), nullptr, -1));
    EXPECT_NE(std::string::npos, ReadWholeFile(dump).find("001234[00] 99 ES\r\n"
                                                          "001234[01] 97 CW\r\n"
                                                          "001234[02] 99 EE\r\n"
                                                          "001234[03] 99 ES\r\n"
                                                          "001234[04] 15 DW\r\n"
                                                          "001234[05] 99 EE\r\n"));
}

TEST_F(PS2PDPortKBCTest, DeviceStateSendNotifiesTheControllerWithQueryZero)
{
    struct Case
    {
        const char* name;
        uint32_t config;
        bool host;
        Strings controller;
        const char* file;
    };
    const Case cases[] = {
        {"not configured", 0x00, false, {}, ""},
        {"with its data byte", 0x02, false, {"C 97", "D 0"}, "97 0"},
        {"behind a host", 0x02, true, {"C 97", "D 40"}, "97 40"},
        // A lone command never reaches the file.
        {"without its data byte", 0x06, false, {"C 97"}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetParameters();
        SetParameter("", "KBCNotifyConfig", c.config);
        CTestPointingDevice* device = NewDevice();
        if (c.host)
            device->SetHost(NewDevice());
        CTestPS2PDPort& port = ControllerPort(0xFF, 0, device);
        WriteWholeFile(m_CommandFile, "");
        uint32_t value = 0x55;
        EXPECT_EQ(0, port.QueryKBCForDeviceState(value, 0));
        EXPECT_EQ(0x55u, value);
        EXPECT_EQ(c.controller, m_pController->m_Controller);
        EXPECT_EQ(c.file, CommandFileText());
    }

    // The device-state send of a device without host asks it first.
    ResetParameters();
    SetParameter("", "KBCNotifyConfig", 0x02);
    CTestPS2PDPort& port = ControllerPort(0xFF);
    WriteWholeFile(m_CommandFile, "");
    EXPECT_EQ(1, port.OnSendDeviceState(m_pDevice));
    EXPECT_EQ("97 0", CommandFileText());
}

TEST_F(PS2PDPortKBCTest, HotKeyQueriesReadTwoBytesWithInterruptsOff)
{
    SetParameter("", "KBCNotifyConfig", 0x40);
    CTestPS2PDPort& port = ControllerPort(0xFF);
    CEmulatedControllerPS2Port& controller = *m_pController;
    controller.m_NotificationAnswers = {{0xE0, 0x1D}, {0xE1, 0x04}, {0xE4, 0x2A}, {0xE5, 0x10}};
    controller.m_bInterrupts = 1;

    uint32_t value = 0xFFFFFFFF;
    EXPECT_EQ(1, port.QueryKBCForDeviceState(value, 0xE0));
    EXPECT_EQ(0x041Du, value);
    EXPECT_EQ(Strings({"C 97", "D E0", "C 97", "D E1"}), controller.m_Controller);
    EXPECT_EQ(Strings({"method 1", "off", "on", "method 0"}), controller.m_Interrupts);
    EXPECT_EQ("97 e1", CommandFileText());
    EXPECT_EQ(0u, controller.GetDetectionMethod());
    EXPECT_EQ(1, port.QueryKBCForDeviceState(value, 0xE4));
    EXPECT_EQ(0x102Au, value);

    // A controller that answers the first byte only: the answer is false, with the first byte kept.
    controller.m_NotificationAnswers = {{0xE0, 0x1D}};
    controller.m_Controller.clear();
    EXPECT_EQ(0, port.QueryKBCForDeviceState(value, 0xE0));
    EXPECT_EQ(0x1Du, value);
    EXPECT_EQ(Strings({"C 97", "D E0", "C 97", "D E1"}), controller.m_Controller);

    // Interrupts that will not go off: nothing is sent and the method is back.
    controller.m_bDisableFails = 1;
    controller.m_Controller.clear();
    controller.m_Interrupts.clear();
    EXPECT_EQ(0, port.QueryKBCForDeviceState(value, 0xE0));
    EXPECT_TRUE(controller.m_Controller.empty());
    EXPECT_EQ(Strings({"method 1", "off", "method 0"}), controller.m_Interrupts);
    controller.m_bDisableFails = 0;

    // Other queries, and these two without bit 6, ask nothing.
    controller.m_Controller.clear();
    EXPECT_EQ(0, port.QueryKBCForDeviceState(value, 0xE2));
    ResetParameters();
    SetParameter("", "KBCNotifyConfig", 0x3F);
    CTestPS2PDPort& without = ControllerPort(0xFF);
    EXPECT_EQ(0, without.QueryKBCForDeviceState(value, 0xE0));
    EXPECT_EQ(0, without.QueryKBCForDeviceState(value, 0xE4));
    EXPECT_TRUE(m_pController->m_Controller.empty());
}

TEST_F(PS2PDPortKBCTest, HotKeyQuestionsFollowTheirBits)
{
    const struct
    {
        uint32_t config;
        int ignoreModifier;
        int notifyAfterHotkey;
    } cases[] = {{0x00, 0, 0}, {0x08, 1, 0}, {0x10, 0, 1}, {0x18, 1, 1}, {0x67, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.config);
        ResetParameters();
        SetParameter("", "KBCNotifyConfig", c.config);
        CTestPS2PDPort& port = MakePort();
        EXPECT_EQ(c.ignoreModifier, port.IgnoreModifierFromHotkey());
        EXPECT_EQ(c.notifyAfterHotkey, port.NotifyKBCOfDisableStateAfterHotkeyReceived());
    }
}

TEST_F(PS2PDPortKBCTest, MultiKeyCommandsByControllerType)
{
    struct Case
    {
        uint32_t controller;
        uint8_t writeIndex;  // where the internal device is switched
        uint8_t readIndex;   // where it is read back
    };
    const Case cases[] = {{6, 0x66, 0x66}, {18, 0x1F, 0x1F}, {20, 0x1F, 0x66}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.controller);
        CTestPS2PDPort& port = ControllerPort(c.controller);
        CEmulatedControllerPS2Port& controller = *m_pController;

        EXPECT_EQ(1, port.MultiKeyEnableInternalAux(1));
        EXPECT_EQ(IndexedCommand(c.writeIndex, {"C BF", "D B"}), controller.m_Controller);
        EXPECT_EQ(0x20, controller.m_Memory[c.writeIndex]);
        EXPECT_EQ(0x07, controller.m_ucIndex);
        // The restore of the index is what the command file holds last.
        EXPECT_EQ("b8 7", CommandFileText());
        controller.m_Controller.clear();
        EXPECT_EQ(1, port.MultiKeyEnableInternalAux(0));
        EXPECT_EQ(IndexedCommand(c.writeIndex, {"C BF", "D A"}), controller.m_Controller);
        EXPECT_EQ(0x00, controller.m_Memory[c.writeIndex]);

        controller.m_Controller.clear();
        controller.m_Memory[c.readIndex] = 0xDF;
        EXPECT_EQ(0, port.MultiKeyIsInternalDeviceEnabled());
        controller.m_Memory[c.readIndex] = 0x20;
        EXPECT_EQ(1, port.MultiKeyIsInternalDeviceEnabled());
        EXPECT_EQ(IndexedCommand(c.readIndex, {"C BA"}), Strings(controller.m_Controller.begin() + 6,
                                                                  controller.m_Controller.end()));

        controller.m_Controller.clear();
        controller.m_Variables[2] = 0xF7;
        EXPECT_EQ(0, port.MultiKeyIsExternalDevicePresent());
        controller.m_Variables[2] = 0x08;
        EXPECT_EQ(1, port.MultiKeyIsExternalDevicePresent());
        EXPECT_EQ(IndexedCommand(0x02, {"C BC"}), Strings(controller.m_Controller.begin() + 6,
                                                           controller.m_Controller.end()));
        EXPECT_EQ(0x07, controller.m_ucIndex);
    }
}

TEST_F(PS2PDPortKBCTest, MultiKeyPrimitivesAndSilentControllers)
{
    CTestPS2PDPort& port = ControllerPort(20);
    CEmulatedControllerPS2Port& controller = *m_pController;

    // Setting the index without keeping the old one reads nothing.
    EXPECT_EQ(1, port.MultiKeySetIndex(0x30, nullptr));
    EXPECT_EQ(Strings({"C B8", "D 30"}), controller.m_Controller);
    EXPECT_EQ("b8 30", CommandFileText());
    controller.m_ucIndex = 0x07;

    controller.m_Controller.clear();
    controller.m_Variables[0x22] = 0x5A;
    uint8_t value = 0;
    EXPECT_EQ(1, port.MultiKeyReadVariable(0x22, value));
    EXPECT_EQ(0x5A, value);
    controller.m_Controller.clear();
    EXPECT_EQ(0, port.MultiKeyReadVariable(0x23, value));
    EXPECT_TRUE(controller.m_Controller.empty());
    controller.m_Memory[0x80] = 0xA5;
    EXPECT_EQ(1, port.MultiKeyReadMemory(0x80, value));
    EXPECT_EQ(0xA5, value);
    EXPECT_EQ(1, port.MultiKeyWriteBit(0x80, 1, 0));
    EXPECT_EQ(0xA5 & ~0x02, controller.m_Memory[0x80]);

    // A silent controller: no old index, so nothing is written; the internal device counts as on.
    controller.m_bSilent = 1;
    controller.m_Controller.clear();
    EXPECT_EQ(0, port.MultiKeyReadMemory(0x80, value));
    EXPECT_EQ(0, port.MultiKeyWriteBit(0x80, 5, 1));
    EXPECT_EQ(0, port.MultiKeyEnableInternalAux(0));
    EXPECT_EQ(0, port.MultiKeyIsExternalDevicePresent());
    EXPECT_EQ(1, port.MultiKeyIsInternalDeviceEnabled());
    for (const std::string& byte : controller.m_Controller)
        EXPECT_EQ("C B9", byte);

    // The event of each primitive, inside the polled form's.
    PortLog();
    controller.m_bSilent = 0;
    port.MultiKeyIsExternalDevicePresent();
    EXPECT_EQ(Strings({"S41", "S44", "S46", "S46"}), PortEvents(PortLog()));
}

TEST_F(PS2PDPortKBCTest, PolledFormRestoresTheMethodAndInterrupts)
{
    struct Case
    {
        const char* name;
        uint32_t method;
        int interrupts;
        Strings calls;
    };
    const Case cases[] = {
        {"interrupt-driven with method 0", 0, 1, {"method 1", "off", "on", "isr 5", "method 0"}},
        {"polled already with method 1", 1, 0, {"method 1"}},
        {"method 0 with interrupts off", 0, 0, {"method 1", "method 0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPS2PDPort& port = ControllerPort(6);
        CEmulatedControllerPS2Port& controller = *m_pController;
        controller.CosPS2Port::SetDetectionMethod(c.method);
        controller.CosPS2Port::SetIsrState(static_cast<CPS2Port::EIsrState>(5));
        controller.m_bInterrupts = c.interrupts;
        for (int operation = 0; operation < 3; ++operation)
        {
            controller.m_Interrupts.clear();
            if (operation == 0)
                port.MultiKeyEnableInternalAux(1);
            else if (operation == 1)
                port.MultiKeyIsExternalDevicePresent();
            else
                port.MultiKeyIsInternalDeviceEnabled();
            EXPECT_EQ(c.calls, controller.m_Interrupts) << operation;
            EXPECT_EQ(c.method, controller.GetDetectionMethod());
            EXPECT_EQ(c.interrupts, controller.m_bInterrupts);
        }
    }
}

TEST_F(PS2PDPortKBCTest, ControllerAbilitiesAsOneTable)
{
    struct Case
    {
        uint32_t controller;
        int canDisable;        // "OEMVendorNameENum" 0
        int canDisableVendor;  // "OEMVendorNameENum" 1
        int feature2;
        int feature3;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},  {6, 1, 1, 1, 1},  {9, 0, 0, 0, 1},   {18, 0, 1, 1, 1},
        {20, 1, 1, 1, 1}, {19, 0, 0, 0, 0}, {255, 0, 0, 0, 0},
    };
    for (uint32_t vendor : {0u, 1u})
        for (uint32_t poll : {1u, 0u})
        {
            ResetParameters();
            SetParameter("", "OEMVendorNameENum", vendor);
            SetParameter("", "PollForDeviceRemoval", poll);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.controller);
                CTestPS2PDPort& port = ControllerPort(c.controller);
                EXPECT_EQ(vendor ? c.canDisableVendor : c.canDisable,
                          port.KBCCanDisableInternalTPIfMousePresent(c.controller));
                EXPECT_EQ(c.feature2, port.AssertKBCinValidSet(c.controller, 2));
                EXPECT_EQ(c.feature3, port.AssertKBCinValidSet(c.controller, 3));
                for (uint32_t feature : {0u, 1u, 4u, 0xFFFFFFFFu})
                    EXPECT_EQ(0, port.AssertKBCinValidSet(c.controller, feature));
                EXPECT_EQ(poll ? c.feature3 : 0, port.ShouldPollForExternalDeviceRemoval());
            }
        }

    // The byte port of this system knows no controller: nothing applies.
    ResetParameters();
    CTestPS2PDPort& real = MakePort();
    EXPECT_EQ(255u, real.GetKBCType());
    EXPECT_EQ(0, real.ShouldPollForExternalDeviceRemoval());
}

TEST_F(PS2PDPortKBCTest, DetectionSwitchesTheInternalDeviceForAnExternalMouse)
{
    struct Case
    {
        const char* name;
        uint32_t controller;
        bool external;
        uint32_t status;  // before detection
        uint32_t after;   // the status detection leaves
        Strings switches;  // the internal device's switches in order, "on" or "off"
        bool stateSent;
    };
    const Case cases[] = {
        {"no external mouse", 20, false, ChwPS2PDPort::ePortStatusMousePresent, ChwPS2PDPort::ePortStatusNormal,
         {"on"}, false},
        {"gone while the touchpad was off", 6, false, ChwPS2PDPort::ePortStatusTouchPadDisabled,
         ChwPS2PDPort::ePortStatusNormal, {"on"}, false},
        {"mouse present", 20, true, ChwPS2PDPort::ePortStatusMousePresent, ChwPS2PDPort::ePortStatusMousePresent,
         {"on"}, false},
        {"touchpad off on controller 20", 20, true, ChwPS2PDPort::ePortStatusTouchPadDisabled,
         ChwPS2PDPort::ePortStatusTouchPadDisabled, {"on", "off"}, true},
        {"touchpad off on controller 6", 6, true, ChwPS2PDPort::ePortStatusTouchPadDisabled,
         ChwPS2PDPort::ePortStatusTouchPadDisabled, {"off"}, true},
        {"controller 18 of another maker", 18, true, ChwPS2PDPort::ePortStatusTouchPadDisabled,
         ChwPS2PDPort::ePortStatusTouchPadDisabled, {}, false},
    };
    TouchPad(8, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPS2PDPort& port = ControllerPort(c.controller);
        CEmulatedControllerPS2Port& controller = *m_pController;
        controller.m_Variables[2] = c.external ? 0x08 : 0x00;
        port.SetPortStatus(c.status);
        m_pDevice->m_eDeviceType = edtTouchPad;
        m_Pad.ClearRecords();
        port.OnDetectDevice(m_pDevice, 0, 0);
        EXPECT_EQ(c.after, port.GetPortStatus());
        Strings switches;
        for (const std::string& byte : controller.m_Controller)
            if (byte == "D B" || byte == "D A")
                switches.push_back(byte == "D B" ? "on" : "off");
        EXPECT_EQ(c.switches, switches);
        // The touchpad hears its mode byte before detection resets it.
        const Bytes received = m_Pad.Received();
        const auto reset = std::find(received.begin(), received.end(), 0xFF);
        const bool modeByte = DecodeSettings(Bytes(received.begin(), reset)).size() > 0;
        EXPECT_EQ(c.stateSent, modeByte);
    }
}

TEST_F(PS2PDPortKBCTest, WheelMouseProbeResetsOnceMoreWithTheTouchPadOff)
{
    struct Case
    {
        const char* name;
        uint32_t controller;
        bool external;
        bool internalOn;
        int resets;
        Strings switches;
    };
    const Case cases[] = {
        {"external mouse", 20, true, true, 2, {"off", "on"}},
        {"touchpad already off", 20, true, false, 1, {}},
        {"no external mouse", 6, false, true, 1, {}},
        {"controller of this system", 0xFF, true, true, 1, {}},
    };
    m_Pad.SetMouseKind(Touchpad::eMousePlain);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPS2PDPort& port = ControllerPort(c.controller);
        CEmulatedControllerPS2Port& controller = *m_pController;
        controller.m_Variables[2] = c.external ? 0x08 : 0x00;
        controller.m_Memory[0x66] = c.internalOn ? 0x20 : 0x00;
        m_Pad.ClearRecords();
        EXPECT_EQ(0, port.OnDetectDeviceWheelmouse(m_pDevice));
        EXPECT_EQ(c.resets, CountBytes(0xFF));
        Strings switches;
        for (const std::string& byte : controller.m_Controller)
            if (byte == "D B" || byte == "D A")
                switches.push_back(byte == "D B" ? "on" : "off");
        EXPECT_EQ(c.switches, switches);
        if (c.controller == 0xFF)
        {
            EXPECT_TRUE(controller.m_Controller.empty());
        }
    }
}

TEST_F(PS2PDPortKBCTest, PollingEndsTheMouseStatusWhenTheMouseIsGone)
{
    struct Case
    {
        const char* name;
        bool external;
        EDeviceType type;
        bool parked;
        bool asked;
        uint32_t after;
    };
    const Case cases[] = {
        {"mouse still there", true, edtStandard, false, true, ChwPS2PDPort::ePortStatusMousePresent},
        {"mouse gone", false, edtStandard, false, true, ChwPS2PDPort::ePortStatusNormal},
        {"type unknown", false, edtUnknown, false, false, ChwPS2PDPort::ePortStatusMousePresent},
        {"parked", false, edtStandard, true, false, ChwPS2PDPort::ePortStatusMousePresent},
    };
    m_Pad.SetMouseKind(Touchpad::eMousePlain);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPS2PDPort& port = ControllerPort(20);
        CEmulatedControllerPS2Port& controller = *m_pController;
        controller.m_Variables[2] = c.external ? 0x08 : 0x00;
        port.SetPortStatus(ChwPS2PDPort::ePortStatusMousePresent);
        m_pDevice->m_eDeviceType = c.type;
        m_pDevice->SetDetecting(c.parked ? 1 : 0);
        m_Pad.ClearRecords();
        port.OnPollDevice(1);
        m_pDevice->SetDetecting(0);
        EXPECT_EQ(c.asked, !controller.m_Controller.empty());
        EXPECT_EQ(c.after, port.GetPortStatus());
        // A mouse that is gone brings a new detection, which resets what is on the channel.
        EXPECT_EQ(c.after == ChwPS2PDPort::ePortStatusNormal, CountBytes(0xFF) > 0);
    }

    // Without a byte port nothing is asked.
    CTestPointingDevice* guest = NewDevice();
    CTestPointingDevice* rmiHost = NewDevice();
    rmiHost->SetRMI(1);
    guest->SetHost(rmiHost);
    guest->m_eDeviceType = edtStandard;
    CTestPS2PDPort none(m_pDriver.get(), guest);
    ASSERT_EQ(0, none.IsValid());
    none.OnPollDevice(1);
    EXPECT_EQ(0, none.MultiKeyIsExternalDevicePresent());
    EXPECT_EQ(1, none.MultiKeyIsInternalDeviceEnabled());
}

TEST_F(PS2PDPortKBCTest, PortStatusSetsItsFlagsAndDetectsWhenAsked)
{
    struct Case
    {
        uint32_t status;
        int redetect;
        uint32_t after;
        const char* event;  // the notification's mark, when one is due
    };
    const Case cases[] = {
        {ChwPS2PDPort::ePortStatusMousePresent, 0, ChwPS2PDPort::ePortStatusMousePresent, ""},
        {ChwPS2PDPort::ePortStatusMousePresent, 1, ChwPS2PDPort::ePortStatusMousePresent, "S122"},
        {ChwPS2PDPort::ePortStatusTouchPadDisabled, 1, ChwPS2PDPort::ePortStatusTouchPadDisabled, "S121"},
        {ChwPS2PDPort::ePortStatusNormal, 1, ChwPS2PDPort::ePortStatusNormal, ""},
        {7, 1, ChwPS2PDPort::ePortStatusMousePresent, ""},
    };
    m_Pad.SetMouseKind(Touchpad::eMousePlain);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status * 10 + c.redetect);
        CTestPS2PDPort& port = MakePort();
        port.SetPortStatus(ChwPS2PDPort::ePortStatusMousePresent);
        m_pDevice->m_eDeviceType = edtStandard;
        m_Pad.ClearRecords();
        PortLog();
        EXPECT_EQ(c.after, port.SetPortStatus(c.status, 1, c.redetect));
        EXPECT_EQ(c.after, port.GetPortStatus());
        const bool detected = c.redetect && c.status <= 2;
        EXPECT_EQ(detected, !m_Pad.Received().empty());
        const Strings events = PortEvents(PortLog());
        EXPECT_EQ(c.event[0] != 0, Contains(events, c.event));
    }
}
}  // namespace
