#include "PS2PDPortChannelFixture.h"

namespace
{
uint32_t Attributes(uint32_t flags, uint32_t size) { return flags | size << 16; }
}  // namespace

// --- The port's own items first, then the byte port's, then the base's ---

TEST_F(PS2PDPortChannelTest, OwnItemsThenTheByteportsThenTheBases)
{
    CTestPS2PDPort& port = MakeChannelPort();
    port.OnConfigurePortForData(1);

    struct SCase
    {
        const char* name;
        uint32_t code;
        std::vector<uint32_t> input;
        int mux;
        uint32_t status;
        std::vector<uint32_t> words;
    };
    const SCase cases[] = {
        {"port kind, multiplexed", API_REQUEST_GET, {ITEM_PS2_PORT_KIND}, 1, API_SUCCESS, {0x20001}},
        {"port kind from the base", API_REQUEST_GET, {ITEM_PS2_PORT_KIND}, 0, API_SUCCESS, {PORT_KIND_PS2}},
        {"controller type", API_REQUEST_GET, {ITEM_PS2_KBC_TYPE}, 0, API_SUCCESS, {255}},
        {"controller type is read-only", API_REQUEST_SET, {ITEM_PS2_KBC_TYPE, 0, 1}, 0, API_E_NOT_WRITABLE, {}},
        {"controller command read", API_REQUEST_GET, {ITEM_PS2_KBC_COMMAND}, 0, API_E_NOT_ON_PORT, {}},
        {"byte port's item", API_REQUEST_GET, {CChannelPS2Port::kLayerItem}, 0, API_SUCCESS, {77}},
        {"port status from the base", API_REQUEST_GET, {ITEM_PORT_STATUS}, 0, API_SUCCESS, {0}},
        {"restart with 0", API_REQUEST_SET, {ITEM_PS2_RMI_RESTART, 0, 0}, 0, API_E_OUT_OF_RANGE, {}},
        {"restart without a value", API_REQUEST_SET, {ITEM_PS2_RMI_RESTART}, 0, API_E_OUT_OF_RANGE, {}},
        {"setting without a value", API_REQUEST_SET, {ITEM_PS2_DISABLE_TP_IF_MOUSE}, 0, API_E_MISSING_VALUE, {}},
        {"diagnostic mode without a value", API_REQUEST_SET, {ITEM_PS2_DIAG_MODE}, 0, API_E_MISSING_VALUE, {}},
        {"attributes", API_REQUEST_ATTRIBUTES, {ITEM_PS2_KBC_TYPE, ITEM_DEVICE_REGISTER, ITEM_PS2_RMI_RESTART}, 0,
         API_SUCCESS, {Attributes(5, 4), Attributes(7, 4), Attributes(6, 4)}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pChannel->m_bMux = c.mux;
        const SItemAnswer answer = Request(c.code, c.input);
        EXPECT_EQ(c.status, answer.status);
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(c.words[i], answer.words[i]) << i;
    }
    // Not the port's item at all: the pointing device answers it.
    uint32_t attributes = 0;
    CPortItems items(&port);
    CAPI api(&items);
    EXPECT_EQ(PORT_ITEM_NOT_SERVED, port.APIValidateItem(&api, 0x01000123, attributes, API_REQUEST_GET));
}

// The port is PS/2 by construction: the X side starts its devices without port information, and
// an empty or stale record must not turn the port into an unknown one (all bits set, which names
// decode as a bus port).
TEST_F(PS2PDPortChannelTest, PortKindIsPS2WhateverThePortInformationHolds)
{
    CTestPS2PDPort& port = MakeChannelPort();
    port.OnConfigurePortForData(1);

    struct SCase
    {
        const char* name;
        EPortType type;
        uint32_t number;
        int mux;
        uint32_t kind;
    };
    const SCase cases[] = {
        {"PS/2 port information", ePortPS2, 0, 0, PORT_KIND_PS2},
        {"no port information", static_cast<EPortType>(0), 0, 0, PORT_KIND_PS2},
        {"no port information, multiplexed", static_cast<EPortType>(0), 0, 1, 0x20001},
        {"a numbered port's information", ePortNumbered, 3, 0, PORT_KIND_PS2},
        {"an SMBus port's information", ePortRMISMBus, 0, 0, PORT_KIND_PS2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        _SosPortInfo info{};
        info.PortType = c.type;
        info.PortNumber = c.number;
        port.SetPortInfo(&info);
        m_pChannel->m_bMux = c.mux;
        const SItemAnswer answer = Request(API_REQUEST_GET, {ITEM_PS2_PORT_KIND});
        EXPECT_EQ(API_SUCCESS, answer.status);
        EXPECT_EQ(c.kind, answer.words[0]);
    }
}

TEST_F(PS2PDPortChannelTest, StatusRequestItemReordersTheReplyAndRestartRunsRequestOne)
{
    CTestPS2PDPort& port = MakeChannelPort();
    port.OnConfigurePortForData(1);
    m_Pad.SetQueryReply(0x08, 0xABCDEF);
    m_Pad.ClearRecords();
    const SItemAnswer answer = Request(API_REQUEST_GET, {ITEM_DEVICE_QUERY, 0, 0x08});
    EXPECT_EQ(API_SUCCESS, answer.status);
    // First byte in bits 0-7, the second's high nibble in 8-11, the third in 16-23, the second's
    // low nibble in 24-27.
    EXPECT_EQ(0x0DEF0CABu, answer.words[0]);
    EXPECT_EQ(std::vector<uint8_t>{0x08}, m_Pad.Queries());
    // Back in data mode with Enable.
    EXPECT_EQ(0xF4, m_Pad.Received().back());
    EXPECT_EQ(CPDPort::ePortStateData, port.PortState());
    // A query the device does not answer.
    m_Pad.InjectFault(0xE9, Touchpad::eFaultSilence, Touchpad::kAlways);
    EXPECT_EQ(API_E_OPERATION_FAILED, Request(API_REQUEST_GET, {ITEM_DEVICE_QUERY, 0, 0x01}).status);
    EXPECT_EQ(API_E_MISSING_VALUE, Request(API_REQUEST_GET, {ITEM_DEVICE_QUERY}).status);
    m_Pad.ClearFaults();

    port.SetRMIStartFailed(1);
    port.PowerDownDevice();
    m_pChannel->m_Calls.clear();
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_SET, {ITEM_PS2_RMI_RESTART, 0, 1}).status);
    EXPECT_EQ(0, port.GetRMIStartFailed());
    EXPECT_EQ(1, port.IsStarted());
    EXPECT_EQ("redetect 1", m_pChannel->m_Calls.back());
}

// --- Items that reach the hardware directly ---

TEST_F(PS2PDPortChannelTest, HardwareItemsAreForPrivilegedCallersOnly)
{
    struct SCase
    {
        const char* name;
        uint32_t code;
        std::vector<uint32_t> input;
        std::vector<std::string> calls;  // of a privileged caller
    };
    const SCase cases[] = {
        {"device register write", API_REQUEST_SET, {ITEM_DEVICE_REGISTER, 0, 0x00421234}, {"write 42=1234"}},
        {"controller command", API_REQUEST_SET, {ITEM_PS2_KBC_COMMAND, 0, 0xD4}, {"kbc D4"}},
        {"controller data", API_REQUEST_SET, {ITEM_PS2_KBC_DATA, 0, 0xF4}, {"data F4"}},
        {"raw transaction", API_REQUEST_GET, {ITEM_DIAG_TRANSACTION, 0, 0x00020001, 0xF2}, {"transaction 1 2"}},
        {"port diagnostic data", API_REQUEST_SET, {ITEM_PS2_PORT_DIAG_DATA, 0, 0x55}, {}},
        {"RMI register", API_REQUEST_SET, {ITEM_RMI_REGISTER, 0, 0x00EE0011}, {}},
        {"RMI register, short", API_REQUEST_SET, {ITEM_RMI_REGISTER_SHORT, 0, 0x00EE0011}, {}},
        {"RMI write with the back door", API_REQUEST_SET, {ITEM_PS2_RMI_WRITE_THEN_BACKDOOR, 0, 0x00EE0011}, {}},
    };
    CTestPS2PDPort& port = MakeChannelPort();
    port.OnConfigurePortForData(1);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeXBridge::ClearPosts();
        m_pChannel->m_Calls.clear();
        m_Pad.ClearRecords();
        EXPECT_EQ(API_E_NOT_WRITABLE, Request(c.code, c.input, 4, false).status);
        EXPECT_TRUE(m_Pad.Received().empty());
        EXPECT_TRUE(m_pChannel->m_Calls.empty());
        ASSERT_EQ(1u, CFakeXBridge::ErrorLog().size());
        EXPECT_NE(std::string::npos, CFakeXBridge::ErrorLog()[0].find("refused to an unprivileged caller"));

        EXPECT_EQ(API_SUCCESS, Request(c.code, c.input, 4, true).status);
        for (const std::string& call : c.calls)
            EXPECT_TRUE(Contains(m_pChannel->m_Calls, call)) << call;
    }
    // Reading is no harm: the attribute query and the register read stay open to everyone.
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_ATTRIBUTES, {ITEM_DEVICE_REGISTER, ITEM_DIAG_TRANSACTION}).status);
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_GET, {ITEM_DEVICE_REGISTER, 0, 0x42}).status);
    EXPECT_TRUE(Contains(m_pChannel->m_Calls, "read 42"));
}

TEST_F(PS2PDPortChannelTest, RawTransactionTakesItsBytesFromTheRequestAndNeverOverrunsTheOutput)
{
    CTestPS2PDPort& port = MakeChannelPort();
    port.OnConfigurePortForData(1);
    // Three send bytes, five reply bytes.
    SItemAnswer answer = Request(API_REQUEST_GET, {ITEM_DIAG_TRANSACTION, 0, 0x00050003, 0x00E9E8E6}, 4, true);
    EXPECT_EQ(API_SUCCESS, answer.status);
    EXPECT_EQ((std::vector<uint8_t>{0xE6, 0xE8, 0xE9}), m_pChannel->m_Sent);
    EXPECT_EQ(0xA3A2A1A0u, answer.words[0]);
    EXPECT_EQ(0xCCCCCCA4u, answer.words[1]);

    struct SCase
    {
        const char* name;
        std::vector<uint32_t> input;
        uint32_t outputWords;
        uint32_t status;
    };
    const SCase cases[] = {
        {"no value", {ITEM_DIAG_TRANSACTION}, 4, API_E_OUT_OF_RANGE},
        {"send bytes missing", {ITEM_DIAG_TRANSACTION, 0, 0x00010005, 0x11}, 4, API_E_OUT_OF_RANGE},
        {"reply longer than the output", {ITEM_DIAG_TRANSACTION, 0, 0x00110001, 0xF2}, 4, API_E_OUT_OF_RANGE},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pChannel->m_Calls.clear();
        answer = Request(API_REQUEST_GET, c.input, c.outputWords, true);
        EXPECT_EQ(c.status, answer.status);
        EXPECT_TRUE(m_pChannel->m_Calls.empty());
        // Only the validation's attribute word, if any, was written.
        for (size_t i = 1; i < answer.words.size(); ++i)
            EXPECT_EQ(0xCCCCCCCCu, answer.words[i]);
    }
    // The port refuses a null buffer with a count.
    EXPECT_EQ(0, port.DiagTransaction(2, nullptr, 0, nullptr, 0, -1));
    uint8_t send[1] = {0xF2};
    EXPECT_EQ(0, port.DiagTransaction(1, send, 4, nullptr, 0, -1));
}

// --- "DisableTouchPadIfMousePresent" ---

TEST_F(PS2PDPortChannelTest, DisableTouchPadIfMousePresentLoadSaveAndItem)
{
    SetMachineValue(kSoftwareKey, "DisableTouchPadIfMousePresent", 1);
    SetUserValue(kSoftwareKey, "DisableTouchPadIfMousePresent", 0);
    CTestPS2PDPort& port = MakeChannelPort();
    ReloadHives();
    m_pChannel->m_ulKBC = 6;

    // Kind 0 the user's value, kind 1 the driver default, other kinds nothing.
    EXPECT_EQ(API_SUCCESS, port.APILoadState(eCurrentState));
    EXPECT_EQ(0u, port.GetDisableTPIfMousePresent());
    EXPECT_EQ(1, port.GetDisableTPIfMousePresentChangeable());
    EXPECT_EQ(1u, Request(API_REQUEST_GET_DEFAULTS, {ITEM_PS2_DISABLE_TP_IF_MOUSE}).words[0]);
    EXPECT_EQ(API_SUCCESS, port.APILoadState(eDefaultState));
    EXPECT_EQ(1u, port.GetDisableTPIfMousePresent());
    EXPECT_EQ(1u, port.GetDisableTPIfMousePresentRequested());
    EXPECT_EQ(API_SUCCESS, port.APILoadState(static_cast<_EDefaultState>(2)));
    EXPECT_EQ(0u, port.GetDisableTPIfMousePresent());

    // Settable: attributes 7; a value above 1 is out of range; the save stores the request.
    EXPECT_EQ(Attributes(7, 4), Request(API_REQUEST_ATTRIBUTES, {ITEM_PS2_DISABLE_TP_IF_MOUSE}).words[0]);
    EXPECT_EQ(Attributes(0x8007, 4), Request(API_REQUEST_ATTRIBUTES, {ITEM_PS2_DISABLE_TP_IF_MOUSE, 0, 2}).words[0]);
    EXPECT_EQ(API_E_OUT_OF_RANGE, Request(API_REQUEST_SET, {ITEM_PS2_DISABLE_TP_IF_MOUSE, 0, 2}).status);
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_SET, {ITEM_PS2_DISABLE_TP_IF_MOUSE, 0, 1}).status);
    EXPECT_EQ(1u, Request(API_REQUEST_GET, {ITEM_PS2_DISABLE_TP_IF_MOUSE}).words[0]);
    EXPECT_EQ(0u, port.GetDisableTPIfMousePresent());
    EXPECT_EQ(API_SUCCESS, port.APISaveState());
    EXPECT_EQ(1u, port.GetDisableTPIfMousePresent());
    EXPECT_EQ(API_SUCCESS, port.APILoadState(eCurrentState));
    EXPECT_EQ(1u, port.GetDisableTPIfMousePresent());

    // A controller that cannot switch the touchpad off makes the item read-only.
    m_pChannel->m_ulKBC = 0xFF;
    EXPECT_EQ(Attributes(5, 4), Request(API_REQUEST_ATTRIBUTES, {ITEM_PS2_DISABLE_TP_IF_MOUSE}).words[0]);
    EXPECT_EQ(API_E_NOT_WRITABLE, Request(API_REQUEST_SET, {ITEM_PS2_DISABLE_TP_IF_MOUSE, 0, 0}).status);

    // The machine makes it not changeable: read-only, and the save leaves the user's value alone.
    m_pChannel->m_ulKBC = 6;
    SetMachineValue(std::string(kSoftwareKey) + "\\Configurable", "DisableTouchPadIfMousePresent", 0);
    ReloadHives();
    EXPECT_EQ(API_SUCCESS, port.APILoadState(eCurrentState));
    EXPECT_EQ(0, port.GetDisableTPIfMousePresentChangeable());
    EXPECT_EQ(API_E_NOT_WRITABLE, Request(API_REQUEST_SET, {ITEM_PS2_DISABLE_TP_IF_MOUSE, 0, 0}).status);
    const uint32_t stored = port.GetDisableTPIfMousePresent();
    EXPECT_EQ(API_SUCCESS, port.APISaveState());
    EXPECT_EQ(stored, port.GetDisableTPIfMousePresent());
}

TEST_F(PS2PDPortChannelTest, ASettingLoadedWithAMouseOnTheChannelSwitchesTheStatus)
{
    // The re-detection that a status change makes loads the state again under the configuration key
    // the detection gives the mouse: the user's value lives there, as it does after the first detection.
    SetUserValue(std::string(kSoftwareKey) + "\\StandardPS2", "DisableTouchPadIfMousePresent", 1);
    CTestPS2PDPort& port = MakeChannelPort(edtStandard);
    m_pOwner->SetConfigKeyName("StandardPS2");
    m_pChannel->m_ulKBC = 6;
    ReloadHives();
    port.OnConfigurePortForData(1);
    port.SetPortStatus(ChwPS2PDPort::ePortStatusMousePresent);
    EXPECT_EQ(API_SUCCESS, port.APILoadState(eCurrentState));
    EXPECT_EQ(ChwPS2PDPort::ePortStatusTouchPadDisabled, port.GetPortStatus());
    // Requested off and saved: the mouse stays, the touchpad comes back.
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_SET, {ITEM_PS2_DISABLE_TP_IF_MOUSE, 0, 0}).status);
    EXPECT_EQ(API_SUCCESS, port.APISaveState());
    EXPECT_EQ(ChwPS2PDPort::ePortStatusMousePresent, port.GetPortStatus());
    EXPECT_EQ(0u, port.GetDisableTPIfMousePresent());
    // The stored value keeps it so at the next load.
    EXPECT_EQ(API_SUCCESS, port.APILoadState(eCurrentState));
    EXPECT_EQ(ChwPS2PDPort::ePortStatusMousePresent, port.GetPortStatus());
}

// --- Diagnostics ---

TEST_F(PS2PDPortChannelTest, DiagnosticsGoBackToDataOnlyWhenTheyCameFromThere)
{
    CTestPS2PDPort& port = MakeChannelPort();
    uint32_t value = 0;
    // From commands: the channel stays in diagnostic mode.
    EXPECT_EQ(1, port.StatusRequest(0x01, value, 0));
    EXPECT_EQ(CPDPort::ePortStateDiag, port.PortState());
    // From data: back to data.
    port.OnConfigurePortForData(1);
    m_pChannel->m_Calls.clear();
    PortLog();
    EXPECT_EQ(1, port.ReadDeviceRegister(0x18, value, 0, -1));
    EXPECT_EQ(CPDPort::ePortStateData, port.PortState());
    port.WriteDeviceRegister(0x18, 0x20, 0);
    EXPECT_EQ(CPDPort::ePortStateData, port.PortState());
    EXPECT_EQ((std::vector<std::string>{"kbc A8", "read 18", "kbc AD", "kbc A7", "kbc A8", "write 18=20", "kbc AD",
                                        "kbc A7"}),
              m_pChannel->m_Calls);
    const std::vector<std::string> log = PortLog();
    EXPECT_TRUE(Contains(log, "S75") && Contains(log, "S74") && Contains(log, "S30") && Contains(log, "S22"));

    // The port diagnostic data switches the channel for its two values.
    port.WritePortDiagData(0x80000001, 0);
    EXPECT_EQ(CPDPort::ePortStateDiag, port.PortState());
    port.WritePortDiagData(0x80000002, 0);
    EXPECT_EQ(CPDPort::ePortStateData, port.PortState());
}
