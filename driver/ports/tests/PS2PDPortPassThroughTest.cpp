// The PS/2 device port past its one device, against the emulated touchpad: the guest's bytes by
// tunnel and glass pass with the escaped Reset, RMI registers over the PS/2 channel and the back
// doors, the re-zero command and the LED of function 0x30 in the touchpad's register space, the
// byte port's write blocks, the RMI companion made by a real driver object, and the OEM stick's RAM
// with its six settings.
#include "PS2PDPortFixture.h"

#include "TestPort.h"
#include "XBridge.h"

#include <algorithm>
#include <functional>

namespace
{
using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

// RMI register writes in a byte stream: 0xE7, 0xF3 with the register, 0xF3 with the value.
Writes RMIWrites(const Bytes& bytes)
{
    Writes writes;
    for (size_t i = 0; i + 4 < bytes.size(); ++i)
        if (bytes[i] == 0xE7 && bytes[i + 1] == 0xF3 && bytes[i + 3] == 0xF3)
            writes.push_back({bytes[i + 2], bytes[i + 4]});
    return writes;
}

// The byte port with the resend limit each command byte went out with, and its pauses recorded.
class CResendRecordingPS2Port : public CosPS2Port
{
public:
    int PutAuxDeviceByte(uint8_t byte, int passThrough, int unused, uint32_t delay, int resetMark) override
    {
        m_Sent.push_back({byte, GetMaxResends()});
        return CosPS2Port::PutAuxDeviceByte(byte, passThrough, unused, delay, resetMark);
    }
    std::vector<std::pair<uint8_t, uint32_t>> m_Sent;
    std::vector<uint32_t> m_Waits;

protected:
    void WaitMilliseconds(uint32_t milliseconds) override { m_Waits.push_back(milliseconds); }
};

// The devices the companion test's driver makes: a PS/2 device gets the real PS/2 device port, an
// RMI device a scripted test port until the RMI device port exists.
class CCompanionDevice : public CPointingDevice
{
protected:
    CPDPort* NewPort(EPortType type) override
    {
        if (type == ePortPS2)
            return CPointingDevice::NewPort(type);
        return new CTestPort(m_pDriver, this);
    }
};

class CCompanionDriver : public CTPDriver
{
protected:
    CPointingDevice* NewPointingDevice() override { return new CCompanionDevice; }
};

class PS2PassThroughTest : public PS2PDPortTest
{
protected:
    // The byte port that records the resend limit of each byte, made after the parameters.
    std::shared_ptr<CResendRecordingPS2Port> NewRecordingResendPort()
    {
        LoadParameters();
        return std::make_shared<CResendRecordingPS2Port>();
    }

    // A touchpad port with glass pass on, its guest attached.
    CTestPS2PDPort& GlassPassPort(std::shared_ptr<CosPS2Port> ps2Port = nullptr)
    {
        m_Pad.AttachGuest();
        CTestPS2PDPort& port = MakePort(nullptr, std::move(ps2Port));
        EXPECT_EQ(1, port.SetPS2GlassPassMode(1));
        m_Pad.ClearRecords();
        PortLog();
        return port;
    }

    // Page description entries of the emulated touchpad.
    void AddFunction(uint8_t page, uint8_t number, uint8_t queryBase, uint8_t commandBase, uint8_t controlBase)
    {
        CRMIRegisterSpace::SFunction function;
        function.number = number;
        function.queryBase = queryBase;
        function.commandBase = commandBase;
        function.controlBase = controlBase;
        m_Pad.EditRMIRegisters([&](CRMIRegisterSpace& space) { space.AddFunction(page, function); });
    }

    // A port whose device keeps its LED behind the back door, in the command state.
    CTestPS2PDPort& LEDPort()
    {
        SetParameter("", "TouchZoneEnableDisableLED", 1);
        CTestPS2PDPort& port = MakePort();
        port.SetRMIBackdoor(1);
        m_Pad.ClearRecords();
        return port;
    }

    int CountReads(uint8_t reg)
    {
        const Bytes bytes = m_Pad.Received();
        int count = 0;
        for (size_t i = 0; i + 3 < bytes.size(); ++i)
            count += bytes[i] == 0xE7 && bytes[i + 1] == 0xF3 && bytes[i + 2] == reg && bytes[i + 3] == 0xE9;
        return count;
    }

    // The emulated device as a touchpad that offers the RMI back door in extended word 4.
    void BackdoorTouchPad()
    {
        TouchPad(8, 1);
        m_Pad.SetQueryReply(ePS2QueryCapabilities, 0xC00000);
        m_Pad.SetQueryReply(ePS2QueryExtCapabilities1, 0x000000);
        m_Pad.SetQueryReply(ePS2QueryExtCapabilities4, 0x004000);
    }

    // A driver object whose devices the test can make ports for.
    void UseCompanionDriver()
    {
        const int inputState = XBridgeBlockSIGIO();
        m_pDriver.reset();
        XBridgeUnblockSIGIO(inputState);
        m_pDriver.reset(new CCompanionDriver);
        Prepare("/tmp/RavlinPointingMemMap.0");
    }
};

// --- Pass-through and glass pass ---

TEST_F(PS2PassThroughTest, GuestBytesByTunnelAndGlassPass)
{
    struct Case
    {
        const char* name;
        bool glassPass;
        int tunnel;
        uint8_t byte;
        Bytes touchpad;  // what the touchpad received
        Bytes guest;     // what reached the guest
    };
    const Case cases[] = {
        {"tunnelled", false, 1, 0xF4, Join({CarryBytes(0xF4), {0xF3, 0x28}}), {0xF4}},
        {"direct", false, 0, 0xF4, {0xF4}, {}},
        {"glass pass forwards it", true, 1, 0xF4, {0xF4}, {0xF4}},
        {"glass pass escapes a reset", true, 1, 0xFF, {0xE7, 0xFF}, {0xFF}},
        {"glass pass escapes its own escape", true, 1, 0xE7, {0xE7, 0xE7}, {0xE7}},
        {"no escape for the touchpad's own byte", true, 0, 0xE6, {0xE6}, {0xE6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.AttachGuest();
        CTestPS2PDPort& port = c.glassPass ? GlassPassPort() : MakePort();
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.SendAuxDeviceByte(c.byte, c.tunnel, 1));
        EXPECT_EQ(c.touchpad, m_Pad.Received());
        EXPECT_EQ(c.guest, m_Pad.GuestReceived());
        if (c.byte == 0xFF)
        {
            // The guest's self-test comes back as it is.
            uint8_t first = 0;
            uint8_t second = 0xFF;
            EXPECT_EQ(1, port.ReceiveAuxDeviceByte(first, c.tunnel));
            EXPECT_EQ(1, port.ReceiveAuxDeviceByte(second, c.tunnel));
            EXPECT_EQ(0xAA, first);
            EXPECT_EQ(0x00, second);
        }
        if (c.glassPass)
        {
            EXPECT_EQ(1, port.SetPS2GlassPassMode(0));
        }
        EXPECT_EQ(0, m_Pad.GetResetCount());
    }
}

TEST_F(PS2PassThroughTest, EscapedResetTriesThreeTimesWithResetWrapModeBetween)
{
    struct Case
    {
        const char* name;
        std::function<void(Touchpad&)> fault;
        int result;
        Bytes touchpad;
    };
    const Case cases[] = {
        {"an unacknowledged escape once",
         [](Touchpad& pad) { pad.InjectFault(0xE7, Touchpad::eFaultSilence); },
         1,
         {0xE7, 0xEC, 0xE7, 0xFF}},
        {"an escape refused every time",
         [](Touchpad& pad) { pad.InjectFault(0xE7, Touchpad::eFaultError, Touchpad::kAlways); },
         0,
         {0xE7, 0xEC, 0xE7, 0xEC, 0xE7, 0xEC, 0xEC}},
        {"a guest that refuses the reset",
         [](Touchpad& pad) { pad.InjectGuestReply(0xFF, {0xFC}, Touchpad::kAlways); },
         0,
         {0xE7, 0xFF, 0xEC, 0xE7, 0xFF, 0xEC, 0xE7, 0xFF, 0xEC, 0xEC}},
        {"reset wrap mode refused",
         [](Touchpad& pad) {
             pad.InjectFault(0xE7, Touchpad::eFaultError, Touchpad::kAlways);
             pad.InjectGuestReply(0xEC, {0xFC}, Touchpad::kAlways);
         },
         0,
         {0xE7, 0xEC}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto ps2Port = NewRecordingResendPort();
        CTestPS2PDPort& port = GlassPassPort(ps2Port);
        ps2Port->m_Sent.clear();
        c.fault(m_Pad);
        EXPECT_EQ(c.result, port.SendAuxDeviceByte(0xFF, 1, 1));
        EXPECT_EQ(c.touchpad, m_Pad.Received());
        uint8_t selfTest[2] = {};
        if (c.result)
        {
            EXPECT_TRUE(port.ReceiveAuxDeviceByte(selfTest[0], 1) && port.ReceiveAuxDeviceByte(selfTest[1], 1));
            EXPECT_EQ(0xAA, selfTest[0]);
        }
        // The escape and its byte go with one resend; Reset Wrap Mode and later bytes with the limit
        // the byte port had.
        for (const auto& sent : ps2Port->m_Sent)
            EXPECT_EQ(sent.first == 0xEC ? 3u : 1u, sent.second) << std::hex << int(sent.first);
        EXPECT_EQ(3u, ps2Port->GetMaxResends());
        m_Pad.ClearFaults();
        EXPECT_EQ(1, port.SetPS2GlassPassMode(0));
    }
}

TEST_F(PS2PassThroughTest, GlassPassOnFromTheModesAndOffByTheEscapedScalingByte)
{
    m_Pad.AttachGuest();
    m_Pad.SetQueryReply(ePS2QueryModes, 0x1234C1);
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    PortLog();
    EXPECT_EQ(1, port.SetPS2GlassPassMode(1));
    EXPECT_EQ(1, port.GetGlassPass());
    EXPECT_TRUE(m_Pad.IsGlassPass());
    EXPECT_EQ(Join({QueryBytes(ePS2QueryModes), SettingBytes(0xE1, 0x14)}), m_Pad.Received());
    EXPECT_EQ(std::vector<std::string>({"S35"}), PortEvents(PortLog()));
    // A guest is no longer tunnelled.
    CTestPointingDevice* guest = NewDevice();
    guest->SetHost(m_pDevice);
    EXPECT_EQ(0, port.UsePassThroughTunnel(guest));

    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.SetPS2GlassPassMode(0));
    EXPECT_EQ(Bytes({0xE7, 0xE6}), m_Pad.Received());
    EXPECT_EQ(0, port.GetGlassPass());
    EXPECT_FALSE(m_Pad.IsGlassPass());
    EXPECT_EQ(std::vector<std::string>({"S85"}), PortEvents(PortLog()));
    EXPECT_EQ(1, port.UsePassThroughTunnel(guest));

    // The flag follows success either way.
    m_Pad.InjectFault(0xE9, Touchpad::eFaultError, Touchpad::kAlways);
    EXPECT_EQ(0, port.SetPS2GlassPassMode(1));
    EXPECT_EQ(0, port.GetGlassPass());
    m_Pad.ClearFaults();
    EXPECT_EQ(1, port.SetPS2GlassPassMode(1));
    m_Pad.InjectFault(0xE7, Touchpad::eFaultError, Touchpad::kAlways);
    EXPECT_EQ(0, port.SetPS2GlassPassMode(0));
    EXPECT_EQ(1, port.GetGlassPass());
    m_Pad.ClearFaults();
    EXPECT_EQ(1, port.SetPS2GlassPassMode(0));
}

TEST_F(PS2PassThroughTest, GuestDetectedInGlassPassGetsItsResetEscaped)
{
    m_Pad.AttachGuest();
    CTestPointingDevice* host = NewDevice();
    host->m_ulExtCapabilities1 = 0x100000;
    CTestPointingDevice* guest = NewDevice();
    guest->SetHost(host);
    CTestPS2PDPort& port = MakePort(guest);
    m_Pad.ClearRecords();
    port.OnDetectDevice(guest, 0, 0);
    EXPECT_EQ(1, port.GetGlassPass());
    EXPECT_EQ(0, m_Pad.GetResetCount()) << "the touchpad itself was not reset";
    const Bytes guestBytes = m_Pad.GuestReceived();
    ASSERT_FALSE(guestBytes.empty());
    EXPECT_EQ(0xFF, guestBytes[0]);
    const Bytes sent = m_Pad.Received();
    const Bytes escapedReset = {0xE7, 0xFF};
    EXPECT_NE(sent.end(), std::search(sent.begin(), sent.end(), escapedReset.begin(), escapedReset.end()));
}

// --- RMI registers over PS/2 and the back doors ---

TEST_F(PS2PassThroughTest, RMIRegistersInTheEscapeFormAndTheFastWrite)
{
    m_Pad.SetRMIRegister(0x00A5, 0x12);
    m_Pad.SetRMIRegister(0x00A6, 0x34);
    m_Pad.SetRMIRegister(0x00A7, 0x56);
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    PortLog();
    uint32_t value = 0;
    EXPECT_EQ(1, port.ReadRMIRegister(0x1A5, value, 0, -1));
    EXPECT_EQ(0x563412u, value);
    EXPECT_EQ(Bytes({0xE7, 0xF3, 0xA5, 0xE9}), m_Pad.Received());

    m_Pad.ClearRecords();
    port.WriteRMIRegister(0x2A5, 0x1277, 0);
    EXPECT_EQ(Bytes({0xE7, 0xF3, 0xA5, 0xF3, 0x77}), m_Pad.Received());
    EXPECT_EQ(0x77, m_Pad.GetRMIRegister(0x00A5));
    EXPECT_EQ(std::vector<std::string>({"S159", "S158"}), PortEvents(PortLog()));

    // A device that refuses the escape answers nothing, three times over.
    m_Pad.ClearRecords();
    m_Pad.InjectFault(0xE7, Touchpad::eFaultError, Touchpad::kAlways);
    EXPECT_EQ(0, port.ReadRMIRegister(0xA5, value, 0, -1));
    EXPECT_EQ(Bytes({0xE7, 0xE7, 0xE7}), m_Pad.Received());
}

TEST_F(PS2PassThroughTest, BackDoors)
{
    struct Case
    {
        const char* name;
        bool turbo;
        bool refuseDisable;
        int result;
        Bytes bytes;
        uint8_t state;
        std::string event;
    };
    const Case cases[] = {
        {"full", false, false, 1, Join({{0xF5}, SettingBytes(0x7F, 0x14, false)}), CPS2Port::ePS2PortCommand, "S156"},
        {"turbo", true, false, 1, {0xF5, 0x83}, CPS2Port::ePS2PortData, "S157"},
        {"full without Disable", false, true, 0, {0xF5}, CPS2Port::ePS2PortCommand, "S156"},
        {"turbo without Disable", true, true, 0, {0xF5}, CPS2Port::ePS2PortData, "S157"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPS2PDPort& port = MakePort();
        port.GetPS2Port()->SetPS2PortState(CPS2Port::ePS2PortData);
        port.GetPS2Port()->SetPS2PortAuxDevice(5);
        m_Pad.ClearRecords();
        PortLog();
        if (c.refuseDisable)
            m_Pad.InjectFault(0xF5, Touchpad::eFaultError);
        EXPECT_EQ(c.result, c.turbo ? port.TurboRMIBackdoor(m_pDevice) : port.FullRMIBackdoor(m_pDevice));
        EXPECT_EQ(c.bytes, m_Pad.Received());
        EXPECT_EQ(c.state, port.GetPS2Port()->GetPS2PortState());
        EXPECT_EQ(0, port.GetPS2Port()->GetPS2PortAuxDevice());
        EXPECT_EQ(std::vector<std::string>({c.event}), PortEvents(PortLog()));
        m_Pad.ClearFaults();
    }
}

TEST_F(PS2PassThroughTest, SlowWriteThenTheFullBackDoor)
{
    auto ps2Port = NewRecordingResendPort();
    CTestPS2PDPort& port = MakePort(nullptr, ps2Port);
    m_Pad.ClearRecords();
    PortLog();
    EXPECT_EQ(1, port.WriteRMIRegisterThenBackdoor(0x131, 0xBEEF, 0));
    EXPECT_EQ(0xEF, m_Pad.GetRMIRegister(0x0031));
    EXPECT_EQ(Join({{0xE7, 0xF3, 0x31, 0xF3, 0xEF, 0xF5}, SettingBytes(0x7F, 0x14, false)}), m_Pad.Received());
    // Each byte of the slow form waits before its answer and after it.
    EXPECT_EQ(std::vector<uint32_t>({800, 500, 800, 500, 800, 500, 800, 500, 800, 1200}), ps2Port->m_Waits);
    EXPECT_EQ(CPS2Port::ePS2PortCommand, port.GetPS2Port()->GetPS2PortState());
    EXPECT_EQ(std::vector<std::string>({"S164", "S156"}), PortEvents(PortLog()));

    // A write that does not go through opens no back door.
    m_Pad.ClearRecords();
    m_Pad.InjectFault(0xE7, Touchpad::eFaultError, Touchpad::kAlways);
    EXPECT_EQ(0, port.WriteRMIRegisterThenBackdoor(0x31, 1, 0));
    EXPECT_EQ(0, CountBytes(0xF5));
}

TEST_F(PS2PassThroughTest, ReZeroFindsFunction0x11OnPageZero)
{
    struct Case
    {
        const char* name;
        std::function<void()> functions;
        int result;
        Writes writes;
    };
    const Case cases[] = {
        {"second entry",
         [this] {
             AddFunction(0, 0x01, 0x10, 0x11, 0x12);
             AddFunction(0, 0x11, 0x20, 0x30, 0x31);
         },
         1,
         {{0xFF, 0x00}, {0x30, 0x01}}},
        {"a first entry that ends the page", [] {}, 0, {{0xFF, 0x00}}},
        {"no command base", [this] { AddFunction(0, 0x11, 0x20, 0x00, 0x31); }, 0, {{0xFF, 0x00}}},
        {"only on another page", [this] { AddFunction(1, 0x11, 0x20, 0x30, 0x31); }, 0, {{0xFF, 0x00}}},
        {"a full page without it",
         [this] {
             for (int i = 0; i < CRMIRegisterSpace::kEntriesPerPage; ++i)
                 AddFunction(0, 0x12, 0x20, 0x30, 0x31);
         },
         0,
         {{0xFF, 0x00}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.EditRMIRegisters([](CRMIRegisterSpace& space) { space.Clear(); });
        c.functions();
        CTestPS2PDPort& port = MakePort();
        m_Pad.ClearRecords();
        EXPECT_EQ(c.result, port.ReZeroDevice());
        const Bytes sent = m_Pad.Received();
        EXPECT_EQ(0xF5, sent.empty() ? 0 : sent[0]);
        EXPECT_EQ(c.writes, RMIWrites(sent));
        if (c.result)
        {
            EXPECT_EQ(1, m_Pad.GetRMIRegister(0x0030));
        }
        EXPECT_EQ(CPS2Port::ePS2PortCommand, port.GetPS2Port()->GetPS2PortState());
    }

    // A refused back door sends no register traffic at all; a silent escape ends the walk.
    m_Pad.EditRMIRegisters([](CRMIRegisterSpace& space) { space.Clear(); });
    AddFunction(0, 0x11, 0x20, 0x30, 0x31);
    CTestPS2PDPort& port = MakePort();
    m_Pad.ClearRecords();
    m_Pad.InjectFault(0xF5, Touchpad::eFaultError);
    EXPECT_EQ(0, port.ReZeroDevice());
    EXPECT_EQ(Bytes({0xF5}), m_Pad.Received());
    m_Pad.InjectFault(0xE9, Touchpad::eFaultError, Touchpad::kAlways);
    EXPECT_EQ(0, port.ReZeroDevice());
    EXPECT_EQ(0, m_Pad.GetRMIRegister(0x0030));
    m_Pad.ClearFaults();
}

// --- The LED of function 0x30 ---

TEST_F(PS2PassThroughTest, LEDRegistersFromFunction0x30AndTheLEDByte)
{
    struct Case
    {
        const char* name;
        uint8_t page;
        uint8_t query;       // the first query register
        uint8_t ledCount;    // the second
        uint8_t control;     // the first control register
        uint32_t led;
        uint32_t mask;
        uint32_t first;      // offsets from the control base
        uint32_t second;
        uint8_t firstAfter;  // the first LED register, from 0x01
        uint8_t brightness;  // the second LED register, from 0x77
    };
    const Case cases[] = {
        {"the control bits name the LED; the disabled power", 0, 0x0C, 4, 0x06, 0x48, 0x02, 4, 9, 0x03, 5},
        {"the enabled power", 0, 0x0C, 4, 0x06, 0x88, 0x02, 4, 9, 0x03, 11},
        {"its own brightness", 0, 0x0C, 4, 0x06, 0x9148, 0x02, 4, 9, 0x03, 9},
        {"on without a power", 0, 0x0C, 4, 0x06, 0x08, 0x02, 4, 9, 0x03, 0},
        {"off", 0, 0x0C, 4, 0x06, 0x10, 0x02, 4, 9, 0x01, 0x77},
        {"off, the LED's bit cleared", 0, 0x0C, 2, 0x01, 0x10, 0x01, 4, 8, 0x00, 0x77},
        {"one LED without control bits", 0, 0x04, 0, 0xFF, 0x48, 0x01, 1, 4, 0x01, 5},
        {"on page two", 2, 0x0C, 8, 0xF0, 0x88, 0x10, 4, 11, 0x11, 11},
    };
    const uint8_t queryBase = 0x10;
    const uint8_t controlBase = 0x40;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.EditRMIRegisters([](CRMIRegisterSpace& space) { space.Clear(); });
        AddFunction(c.page, 0x30, queryBase, 0x20, controlBase);
        const uint16_t page = static_cast<uint16_t>(c.page << 8);
        m_Pad.SetRMIRegister(page | queryBase, c.query);
        m_Pad.SetRMIRegister(page | (queryBase + 1), c.ledCount);
        m_Pad.SetRMIRegister(page | controlBase, c.control);
        const uint16_t first = static_cast<uint16_t>(page | (controlBase + c.first));
        const uint16_t second = static_cast<uint16_t>(page | (controlBase + c.second));
        m_Pad.SetRMIRegister(first, 0x01);
        m_Pad.SetRMIRegister(first + 1, 0x55);
        m_Pad.SetRMIRegister(second, 0x77);
        CTestPS2PDPort& port = LEDPort();
        EXPECT_EQ(1, port.SetLEDThruRMIBackdoor(c.led));
        EXPECT_EQ(c.mask, port.GetLEDMask());
        EXPECT_EQ(first, port.GetLEDRegister(0));
        EXPECT_EQ(second, port.GetLEDRegister(1));
        EXPECT_EQ(c.firstAfter, m_Pad.GetRMIRegister(first));
        EXPECT_EQ(c.brightness, m_Pad.GetRMIRegister(second));
        // The register after the first is cleared when the LED is found.
        EXPECT_EQ(0x00, m_Pad.GetRMIRegister(first + 1));
        const Bytes sent = m_Pad.Received();
        ASSERT_GE(sent.size(), 10u);
        EXPECT_EQ(SettingBytes(0x7F, 0x14, false), Bytes(sent.begin(), sent.begin() + 10));

        // Found once: the next LED byte goes straight to the registers.
        m_Pad.ClearRecords();
        EXPECT_EQ(1, port.SetLEDThruRMIBackdoor(0x10));
        EXPECT_EQ(0, CountReads(0xEE));
        EXPECT_EQ(c.firstAfter & ~c.mask, m_Pad.GetRMIRegister(first));
    }
}

TEST_F(PS2PassThroughTest, LEDThroughTheBackDoorOnlyWhenItCanBeFound)
{
    struct Case
    {
        const char* name;
        std::function<void(CTestPS2PDPort&)> set;
        bool anyBytes;
    };
    const Case cases[] = {
        {"no back door", [](CTestPS2PDPort& p) { p.SetRMIBackdoor(0); }, false},
        {"not in the command state",
         [](CTestPS2PDPort& p) { p.GetPS2Port()->SetPS2PortState(CPS2Port::ePS2PortData); },
         false},
        {"no LED in the query bits",
         [this](CTestPS2PDPort&) {
             AddFunction(0, 0x30, 0x10, 0x20, 0x40);
             m_Pad.SetRMIRegister(0x0010, 0x08);
         },
         true},
        {"the mode byte refused",
         [this](CTestPS2PDPort&) {
             AddFunction(0, 0x30, 0x10, 0x20, 0x40);
             m_Pad.InjectFault(0xF3, Touchpad::eFaultError, Touchpad::kAlways);
         },
         true},
        // Every page up to 255 walked, each ending at once.
        {"no function 0x30 on any page", [](CTestPS2PDPort&) {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.EditRMIRegisters([](CRMIRegisterSpace& space) { space.Clear(); });
        CTestPS2PDPort& port = LEDPort();
        c.set(port);
        EXPECT_EQ(0, port.SetLEDThruRMIBackdoor(0x48));
        EXPECT_EQ(c.anyBytes, !m_Pad.Received().empty());
        EXPECT_EQ(ChwPS2PDPort::kLEDUnknownRegister, port.GetLEDRegister(0));
        m_Pad.ClearFaults();
    }
    const Writes writes = RMIWrites(m_Pad.Received());
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(std::make_pair(uint8_t(0xFF), uint8_t(255)), writes.back());
    EXPECT_EQ(256u, writes.size());

    // Without the device's setting nothing goes out.
    ResetParameters();
    CTestPS2PDPort& port = MakePort();
    port.SetRMIBackdoor(1);
    m_Pad.ClearRecords();
    EXPECT_EQ(0, port.SetLEDThruRMIBackdoor(0x48));
    EXPECT_TRUE(m_Pad.Received().empty());
}

// --- The write block ---

TEST_F(PS2PassThroughTest, WriteBlockPerAuxiliaryPort)
{
    CTestPS2PDPort& port = MakePort();
    CosPS2Port& ps2 = *port.GetPS2Port();
    auto blocked = [&] {
        std::vector<int> flags;
        for (uint32_t aux = 0; aux < 5; ++aux)
            flags.push_back(ps2.IsWriteDisabled(aux));
        return flags;
    };
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0, 0}), blocked());
    port.SetRMIActive(1, 0);
    EXPECT_EQ(1, port.IsRMIActive());
    EXPECT_EQ(std::vector<int>({1, 0, 0, 0, 0}), blocked());
    port.SetRMIActive(1, 1);
    EXPECT_EQ(std::vector<int>({1, 1, 1, 1, 0}), blocked());
    port.SetRMIActive(0, 0);
    EXPECT_EQ(0, port.IsRMIActive());
    EXPECT_EQ(std::vector<int>({0, 1, 1, 1, 0}), blocked());
    ps2.DisableWrite(7, 1);
    EXPECT_EQ(0, ps2.IsWriteDisabled(7));

    // While the own port is blocked the PS/2 side keeps quiet.
    port.SetRMIActive(1, 0);
    m_pDevice->m_eDeviceType = edtTouchPad;
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnResetDevice(m_pDevice));
    EXPECT_EQ(1, port.OnSendDeviceState(m_pDevice));
    EXPECT_TRUE(m_Pad.Received().empty());

    // Starting lifts every block.
    CosHardwareInfo info{};
    info.PortType = ePortPS2;
    info.Fd = m_iFd;
    EXPECT_EQ(1, port.StartDevice(&info));
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0, 0}), blocked());
}

// --- The RMI companion ---

TEST_F(PS2PassThroughTest, CompanionPortNames)
{
    const char* const names[] = {"Unknown", "PS2", "COM", "USB", "PS2Keyboard", "HIDHook", "SMB", "I2C", "RMIHID", "Unknown"};
    for (uint32_t type = 0; type < 10; ++type)
        EXPECT_STREQ(names[type], ChwPS2PDPort::RMIAuxPortName(type)) << type;
    EXPECT_STREQ("Unknown", ChwPS2PDPort::RMIAuxPortName(0xFFFFFFFF));
}

TEST_F(PS2PassThroughTest, CompanionMadeByTheDriverThenStartedOnEachDetection)
{
    UseCompanionDriver();
    BackdoorTouchPad();

    // None asked for: the touchpad stays a PS/2 touchpad.
    CTestPS2PDPort& plain = MakePort();
    EXPECT_NE(0, plain.OnDetectDevice(m_pDevice, 0, 0));
    EXPECT_EQ(edtTouchPad, m_pDevice->m_eDeviceType);
    EXPECT_EQ(0x4000u, m_pDevice->m_ulExtCapabilities4 & 0x4000);
    EXPECT_EQ(nullptr, plain.GetRMICompanion());

    // An SMBus companion: made once by the driver, its creator the touchpad.
    ResetParameters();
    SetParameter("", "PS2RMIAuxPortType", 6);
    CTestPS2PDPort& port = MakePort();
    CTestPointingDevice* owner = m_pDevice;
    EXPECT_NE(0, port.OnDetectDevice(owner, 0, 0));
    CPointingDevice* companion = dynamic_cast<CPointingDevice*>(port.GetRMICompanion());
    ASSERT_NE(nullptr, companion);
    EXPECT_LE(0, m_pDriver->GetDeviceHandle(companion));
    EXPECT_EQ(companion, owner->GetRMICompanion());
    EXPECT_EQ(owner, companion->GetPS2Companion());
    EXPECT_EQ(ePortRMISMBus, companion->GetPortType());
    EXPECT_STREQ("SMB", companion->GetPort()->GetPortName());
    EXPECT_EQ(edtTouchPad, owner->m_eDeviceType);
    CTestPort* companionPort = dynamic_cast<CTestPort*>(companion->GetPort());
    ASSERT_NE(nullptr, companionPort);

    // The next detection hands the touchpad over to it.
    companionPort->ClearCalls();
    EXPECT_NE(0, port.OnDetectDevice(owner, 1, 0));
    EXPECT_EQ(edtNGIPS2Legacy, owner->m_eDeviceType);
    EXPECT_EQ(companion, port.GetRMICompanion());
    EXPECT_EQ(1, companionPort->CountCalls("StartDevice"));
    EXPECT_EQ(1, companionPort->CountCalls("OnDetectDevice"));
    EXPECT_EQ(0, port.GetRMIStartFailed());

    // A companion that will not start: the touchpad stays PS/2, its own block lifted, and the back
    // door hidden from its capabilities until the flag is cleared.
    port.SetRMIActive(1, 1);
    companionPort->Script("StartDevice", 0);
    companionPort->ClearCalls();
    EXPECT_NE(0, port.OnDetectDevice(owner, 1, 0));
    EXPECT_EQ(edtTouchPad, owner->m_eDeviceType);
    EXPECT_EQ(0, companionPort->CountCalls("OnDetectDevice"));
    EXPECT_EQ(1, port.GetRMIStartFailed());
    EXPECT_EQ(0, port.IsRMIActive());
    EXPECT_EQ(1, port.GetPS2Port()->IsWriteDisabled(1));
    EXPECT_EQ(1, port.ReadCapabilities(owner));
    EXPECT_EQ(0u, owner->m_ulExtCapabilities4 & 0x4000);
    EXPECT_EQ(1, port.GetRMIBackdoor());
    port.SetRMIStartFailed(0);
    EXPECT_EQ(1, port.ReadCapabilities(owner));
    EXPECT_EQ(0x4000u, owner->m_ulExtCapabilities4 & 0x4000);

    // A companion the driver destroyed is made anew.
    companionPort->Unscript("StartDevice");
    static_cast<CTPDriver*>(m_pDriver.get())->DeletePointingDevice(companion);
    EXPECT_EQ(nullptr, owner->GetRMICompanion());
    EXPECT_NE(0, port.OnDetectDevice(owner, 1, 0));
    EXPECT_EQ(edtTouchPad, owner->m_eDeviceType);
    ASSERT_NE(nullptr, port.GetRMICompanion());
    EXPECT_EQ(owner->GetRMICompanion(), port.GetRMICompanion());
}

TEST_F(PS2PassThroughTest, PS2CompanionSharesItsCreatorsBytePort)
{
    UseCompanionDriver();
    BackdoorTouchPad();
    SetParameter("", "PS2RMIAuxPortType", 1);
    CTestPS2PDPort& port = MakePort();
    EXPECT_NE(0, port.OnDetectDevice(m_pDevice, 0, 0));
    CPointingDevice* companion = dynamic_cast<CPointingDevice*>(port.GetRMICompanion());
    ASSERT_NE(nullptr, companion);
    EXPECT_EQ(ePortPS2, companion->GetPortType());
    EXPECT_STREQ("PS2", companion->GetPort()->GetPortName());
    ChwPS2PDPort* companionPort = dynamic_cast<ChwPS2PDPort*>(companion->GetPort());
    ASSERT_NE(nullptr, companionPort);
    EXPECT_EQ(port.GetPS2Port(), companionPort->GetPS2Port());
    // The companion saw the same touchpad, but makes no companion of its own.
    EXPECT_EQ(nullptr, companion->GetRMICompanion());
    EXPECT_EQ(nullptr, companionPort->GetRMICompanion());
}

// --- The OEM stick ---

TEST_F(PS2PassThroughTest, StickRAMPrimitives)
{
    m_Pad.SetStickIdentity(0x01, 0x00);
    m_Pad.SetStickRAM(0x3F, 0x5A);
    m_Pad.SetStickRAM(0x40, 0xA5);
    m_Pad.SetStickRAM(0x2C, 0x21);
    CTestPS2PDPort& port = MakePort();
    struct Case
    {
        const char* name;
        std::function<int()> run;
        Bytes bytes;
    };
    uint8_t byte = 0;
    const Case cases[] = {
        {"read below 0x40", [&] { return port.ReadOrvanePSRAMByte(0x3F, byte, 0) && byte == 0x5A; }, {0xE2, 0x3F}},
        {"read from 0x40", [&] { return port.ReadOrvanePSRAMByte(0x40, byte, 0) && byte == 0xA5; }, {0xE2, 0x80, 0x40}},
        {"write", [&] { return port.WriteOrvanePSRAMByte(0x58, 0xFE, 0); }, {0xE2, 0x81, 0x58, 0xFE}},
        {"toggle", [&] { return port.ToggleOrvanePSRAMBits(0x58, 0x03, 0); }, {0xE2, 0x47, 0x58, 0x03}},
        {"a bit already set", [&] { return port.SetOrvanePSRAMBit(0x2C, 0, 1, 0); }, {0xE2, 0x2C}},
        {"a bit that differs", [&] { return port.SetOrvanePSRAMBit(0x2C, 5, 0, 0); }, {0xE2, 0x2C, 0xE2, 0x47, 0x2C, 0x20}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.ClearRecords();
        EXPECT_EQ(1, c.run());
        EXPECT_EQ(c.bytes, m_Pad.Received());
    }
    EXPECT_EQ(0xFD, m_Pad.GetStickRAM(0x58));
    EXPECT_EQ(0x01, m_Pad.GetStickRAM(0x2C));

    // A stick that refuses its RAM is asked three times before the bit is given up.
    m_Pad.ClearRecords();
    m_Pad.InjectFault(0xE2, Touchpad::eFaultError, Touchpad::kAlways);
    EXPECT_EQ(0, port.SetOrvanePSRAMBit(0x2C, 1, 1, 0));
    EXPECT_EQ(Bytes({0xE2, 0xE2, 0xE2}), m_Pad.Received());
    m_Pad.ClearFaults();

    // Behind the touchpad the same bytes go through the tunnel.
    m_Pad.AttachGuest();
    m_Pad.SetGuestStick(0x01, 0x00);
    m_Pad.SetGuestRAM(0x40, 0x77);
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.ReadOrvanePSRAMByte(0x40, byte, 1));
    EXPECT_EQ(0x77, byte);
    EXPECT_EQ(Bytes({0xE2, 0x80, 0x40}), m_Pad.GuestReceived());
}

TEST_F(PS2PassThroughTest, StickSettingsInTheirOrderEachOnceAfterItChanged)
{
    m_Pad.SetStickIdentity(0x01, 0x00);
    CTestPS2PDPort& port = MakePort();
    CTestPointingDevice& stick = *m_pDevice;
    stick.m_eDeviceType = edtOrvaneStick;
    for (int i = 0; i <= 8; ++i)
    {
        stick.m_ulPSTouchSensitivity[i] = 0x10 + i;
        stick.m_ulPSSelectSpeed[i] = 0x20 + i;
        stick.m_ulPSThirdTable[i] = 0x30 + i;
    }
    stick.m_ulSentFlags = 0;
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.OnSendDeviceState(&stick));
    const Bytes everything = {
        0xE2, 0x81, 0x41, 0xE7, 0xE2, 0x81, 0x42, 0x00, 0xE2, 0x81, 0x43, 0x00,  // right click off
        0xE2, 0x2C,                                                              // press to select: already off
        0xEA, 0xE2, 0x81, 0x58, 0xFE,                                            // press to drag off
        0xEA, 0xE2, 0x81, 0x4A, 0x14,                                            // touch sensitivity [4]
        0xEA, 0xE2, 0x81, 0x5E, 0x24,                                            // press-to-select speed [4]
        0xEA, 0xE2, 0x81, 0x5A, 0xFF,                                            // release to select off
    };
    EXPECT_EQ(everything, m_Pad.Received());
    EXPECT_EQ(0x3Fu, stick.m_ulSentFlags);

    // Nothing changed, nothing sent.
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.SendStickRAMSettings(&stick));
    EXPECT_TRUE(m_Pad.Received().empty());

    // Only what changed goes out again, still in the fixed order.
    EXPECT_EQ(1, stick.SetPSTouchIndex(6));
    stick.SetPSState(CDeviceState::ePSGestureFlag, 1);
    stick.SetPSState(CDeviceState::ePSRightClick, 1);
    stick.SetPSState(CDeviceState::ePSPressToDrag, 1);
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.SendStickRAMSettings(&stick));
    EXPECT_EQ(Bytes({0xE2, 0x81, 0x41, 0x00, 0xE2, 0x81, 0x42, 0xE7, 0xE2, 0x81, 0x43, 0x00,  //
                     0xEA, 0xE2, 0x81, 0x58, 0xFF,                                            //
                     0xEA, 0xE2, 0x81, 0x4A, 0x16,                                            //
                     0xEA, 0xE2, 0x81, 0x5A, 0x34}),
              m_Pad.Received());
    EXPECT_EQ(0x3Fu, stick.m_ulSentFlags);
    EXPECT_EQ(0xE7, m_Pad.GetStickRAM(0x42));
    EXPECT_EQ(0x34, m_Pad.GetStickRAM(0x5A));

    // Press to select with the inverted Z clears bit 5 as well.
    m_Pad.SetStickRAM(0x2C, 0x20);
    port.SetInvertZOnStick(1);
    stick.SetPSState(CDeviceState::ePSPressToSelect, 1);
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.SendStickRAMSettings(&stick));
    EXPECT_EQ(Bytes({0xE2, 0x2C, 0xE2, 0x47, 0x2C, 0x01, 0xE2, 0x2C, 0xE2, 0x47, 0x2C, 0x20}), m_Pad.Received());
    EXPECT_EQ(0x01, m_Pad.GetStickRAM(0x2C));

    // A stick that refuses keeps the setting unsent, and the send still succeeds.
    stick.SetPSState(CDeviceState::ePSRightClick, 0);
    EXPECT_EQ(1, stick.SetPSSelectIndex(2));
    m_Pad.InjectFault(0xE2, Touchpad::eFaultError, Touchpad::kAlways);
    EXPECT_EQ(1, port.SendStickRAMSettings(&stick));
    EXPECT_EQ(0x3Fu & ~0x01u & ~0x20u, stick.m_ulSentFlags);
    m_Pad.ClearFaults();
    m_Pad.ClearRecords();
    EXPECT_EQ(1, port.SendStickRAMSettings(&stick));
    EXPECT_EQ(0x3Fu, stick.m_ulSentFlags);
    EXPECT_EQ(0x22, m_Pad.GetStickRAM(0x5E));
    EXPECT_EQ(0xE7, m_Pad.GetStickRAM(0x41));
}
}  // namespace
