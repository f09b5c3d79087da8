// The RMI device port's driver items through the request decoder, against the simulated sensor:
// port identity, the device query, register and block access, device control, interrupt masking,
// the way back to PS/2, refused values and callers; the board number, the configuration key name
// and the log dump into the temporary root.
#include "FakeXBridge.h"
#include "PortItemsFixture.h"
#include "RMIPDPortRunFixture.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace
{
using namespace rmitest;

// The decoder's view of the port: its items only.
class CPortItems : public porttest::CPortItemInterface
{
public:
    using CItemForwarder::CItemForwarder;
    uint32_t APIDumpLogs() override { return m_Owner.APIDumpLogs(); }
};

struct SReply
{
    uint32_t status = 0;
    std::vector<uint8_t> output;
    uint32_t Word(size_t index = 0) const
    {
        uint32_t word = 0;
        if (output.size() >= (index + 1) * 4)
            std::memcpy(&word, &output[index * 4], 4);
        return word;
    }
};

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class RMIApiTest : public RMIRunTest
{
protected:
    // One request of an item with its values; bytes follow the words.
    SReply Request(uint32_t code, uint32_t item, std::vector<uint32_t> values = {}, const Bytes& bytes = {},
                   uint32_t outputSize = 16, bool privileged = true)
    {
        std::vector<uint8_t> input;
        auto put = [&](uint32_t word) {
            const uint8_t* at = reinterpret_cast<const uint8_t*>(&word);
            input.insert(input.end(), at, at + 4);
        };
        put(item);
        put(0);
        for (uint32_t value : values)
            put(value);
        input.insert(input.end(), bytes.begin(), bytes.end());
        input.resize((input.size() + 3) / 4 * 4, 0);
        CPortItems items(*m_pRun);
        CAPI api(&items);
        api.SetCallerPrivileged(privileged ? 1 : 0);
        SReply reply;
        reply.output.assign(outputSize, 0);
        reply.status = api.ProcessApiRequest(1, code, input.data(), static_cast<uint32_t>(input.size()),
                                             outputSize ? reply.output.data() : nullptr, outputSize);
        return reply;
    }
    SReply Get(uint32_t item, std::vector<uint32_t> values = {}, uint32_t outputSize = 16)
    {
        return Request(API_REQUEST_GET, item, std::move(values), {}, outputSize);
    }
    SReply Set(uint32_t item, std::vector<uint32_t> values = {}, const Bytes& bytes = {}, bool privileged = true)
    {
        return Request(API_REQUEST_SET, item, std::move(values), bytes, 0, privileged);
    }
};

TEST_F(RMIApiTest, ThePortIdentityNamesTheBusAndItsAddress)
{
    struct Case
    {
        EPortType type;
        uint32_t kind;
    };
    const Case cases[] = {
        {ePortRMII2C, 0x10002C}, {ePortRMISMBus, 0x8002C}, {ePortRMINoBus, 0x200000}, {ePortNumbered, 0xFFFFFFFF}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        NewPort(c.type);
        const SReply reply = Get(ITEM_PORT_KIND);
        EXPECT_EQ(API_SUCCESS, reply.status);
        EXPECT_EQ(c.kind, reply.Word());
    }
}

TEST_F(RMIApiTest, ReadItems)
{
    m_Device.m_ulCapabilities = 0xF033;
    m_Device.m_ulBuildId = 0x654321;
    CRunRMIPDPort& port = Running();
    (void)port;
    Registers().Set(0x0049, 0x5A);
    Registers().Set(0x004A, 0x77);
    struct Case
    {
        const char* name;
        uint32_t item;
        std::vector<uint32_t> values;
        uint32_t word;
    };
    const Case cases[] = {
        {"the capabilities", ITEM_DEVICE_QUERY, {2}, 0xF033},
        {"the build rearranged", ITEM_DEVICE_QUERY, {10}, 0x03210465},
        {"another input comes back", ITEM_DEVICE_QUERY, {7}, 7},
        {"a register by its 16-bit address", ITEM_RMI_REGISTER, {0x0049}, 0x5A},
        {"a register by the low 8 bits", ITEM_RMI_REGISTER_SHORT, {0x124A}, 0x77},
        {"present", ITEM_RMI_PRESENT, {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SReply reply = Get(c.item, c.values);
        EXPECT_EQ(API_SUCCESS, reply.status);
        EXPECT_EQ(c.word, reply.Word());
    }

    // The page description entry at the top of page 0, six bytes.
    const SReply block = Get(ITEM_RMI_READ_BLOCK, {0x00E9 << 16 | 6}, 6);
    EXPECT_EQ(API_SUCCESS, block.status);
    Bytes expected;
    for (uint16_t address = 0x00E9; address <= 0x00EE; ++address)
        expected.push_back(Registers().Get(address));
    EXPECT_EQ(expected, block.output);
    EXPECT_EQ(kF01, block.output[5]);

    // With a partner, its words are the ones asked for.
    CPartnerDevice& partner = Partner();
    partner.m_ulCapabilities = 0xC0FFEE;
    partner.m_ulBuildId = 0x00F001;
    EXPECT_EQ(0xC0FFEEu, Get(ITEM_DEVICE_QUERY, {2}).Word());
    EXPECT_EQ(0x00010F00u, Get(ITEM_DEVICE_QUERY, {10}).Word());
}

TEST_F(RMIApiTest, WriteItems)
{
    CRunRMIPDPort& port = Running();
    EXPECT_EQ(API_SUCCESS, Set(ITEM_RMI_REGISTER, {0x0140 << 16 | 0x5A}).status);
    EXPECT_EQ(API_SUCCESS, Set(ITEM_RMI_REGISTER_SHORT, {0x0141 << 16 | 0x1A5}).status);
    EXPECT_EQ((std::vector<std::string>{"140=5A", "141=A5"}), Writes());
    m_Bus.ClearTransfers();
    EXPECT_EQ(API_SUCCESS, Set(ITEM_RMI_DEVICE_CONTROL, {6}).status);
    EXPECT_EQ((std::vector<std::string>{"41=2"}), Writes()) << "the value AND 3";
    m_Bus.ClearTransfers();
    EXPECT_EQ(API_SUCCESS, Set(ITEM_RMI_WRITE_BLOCK, {0x0150 << 16 | 3}, {1, 2, 3}).status);
    EXPECT_EQ((std::vector<std::string>{"150=1 2 3"}), Writes());
    m_Bus.ClearTransfers();
    EXPECT_EQ(API_SUCCESS, Set(ITEM_RMI_ACCEPTED, {9}).status);
    EXPECT_TRUE(m_Bus.Transfers().empty());

    ASSERT_EQ(1, port.InterruptsEnabled());
    EXPECT_EQ(API_SUCCESS, Set(ITEM_RMI_MASK_INTERRUPTS, {1}).status);
    EXPECT_EQ(0, port.InterruptsEnabled());
    EXPECT_TRUE(m_Bus.Transfers().empty()) << "the enable registers stay";

    // Back to PS/2: only with 0, and as the device manages it.
    EXPECT_EQ(API_E_OUT_OF_RANGE, Set(ITEM_RMI_REVERT_TO_PS2, {1}).status);
    EXPECT_EQ(0, m_Device.m_iReverts);
    EXPECT_EQ(API_SUCCESS, Set(ITEM_RMI_REVERT_TO_PS2, {0}).status);
    m_Device.m_iRevertAnswer = 0;
    EXPECT_EQ(API_E_OPERATION_FAILED, Set(ITEM_RMI_REVERT_TO_PS2, {0}).status);
    EXPECT_EQ(2, m_Device.m_iReverts);
}

TEST_F(RMIApiTest, RefusedValuesAndFailedRegisters)
{
    Running();
    struct Case
    {
        const char* name;
        uint32_t code;
        uint32_t item;
        std::vector<uint32_t> values;
        Bytes bytes;
        int failRead;
        int failWrite;
        uint32_t status;
    };
    const Case cases[] = {
        {"query without input", API_REQUEST_GET, ITEM_DEVICE_QUERY, {}, {}, 0, 0, API_E_MISSING_VALUE},
        {"register read without address", API_REQUEST_GET, ITEM_RMI_REGISTER, {}, {}, 0, 0, API_E_MISSING_VALUE},
        {"register write without value", API_REQUEST_SET, ITEM_RMI_REGISTER, {}, {}, 0, 0, API_E_MISSING_VALUE},
        {"device control without value", API_REQUEST_SET, ITEM_RMI_DEVICE_CONTROL, {}, {}, 0, 0, API_E_MISSING_VALUE},
        {"revert without value", API_REQUEST_SET, ITEM_RMI_REVERT_TO_PS2, {}, {}, 0, 0, API_E_MISSING_VALUE},
        {"block read without input", API_REQUEST_GET, ITEM_RMI_READ_BLOCK, {}, {}, 0, 0, API_E_OUT_OF_RANGE},
        {"block write without its bytes", API_REQUEST_SET, ITEM_RMI_WRITE_BLOCK, {0x0150 << 16 | 8}, {1, 2, 3, 4}, 0, 0,
         API_E_OUT_OF_RANGE},
        {"block carrier without input", API_REQUEST_SET, ITEM_RMI_BLOCK, {}, {}, 0, 0, API_E_OUT_OF_RANGE},
        {"a block read past one transfer", API_REQUEST_GET, ITEM_RMI_READ_BLOCK, {0x0100 << 16 | 257}, {}, 0, 0,
         API_E_OUT_OF_RANGE},
        {"a block write past one transfer", API_REQUEST_SET, ITEM_RMI_WRITE_BLOCK, {0x0100 << 16 | 0xFFFF},
         Bytes(0xFFFF, 0xAA), 0, 0, API_E_OUT_OF_RANGE},
        {"a failed register read", API_REQUEST_GET, ITEM_RMI_REGISTER, {0x0049}, {}, 1, 0, API_E_OPERATION_FAILED},
        {"a failed register write", API_REQUEST_SET, ITEM_RMI_REGISTER, {0x0140 << 16 | 1}, {}, 0, 1,
         API_E_OPERATION_FAILED},
        {"a failed block read", API_REQUEST_GET, ITEM_RMI_READ_BLOCK, {0x0100 << 16 | 4}, {}, 1, 0,
         API_E_OPERATION_FAILED},
        {"a failed block write", API_REQUEST_SET, ITEM_RMI_WRITE_BLOCK, {0x0100 << 16 | 2}, {1, 2}, 0, 1,
         API_E_OPERATION_FAILED},
        {"a failed device control write", API_REQUEST_SET, ITEM_RMI_DEVICE_CONTROL, {1}, {}, 0, 1,
         API_E_OPERATION_FAILED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Bus.ClearTransfers();
        m_Bus.ClearFailures();
        if (c.failRead)
            m_Bus.InjectFailure(eRMIBusI2CRead, 1);
        if (c.failWrite)
            m_Bus.InjectFailure(eRMIBusI2CWrite, 1);
        const SReply reply = Request(c.code, c.item, c.values, c.bytes, c.code == API_REQUEST_SET ? 0 : 16);
        EXPECT_EQ(c.status, reply.status);
        if (!c.failRead && !c.failWrite)
        {
            EXPECT_TRUE(m_Bus.Transfers().empty()) << "refused before any transfer";
        }
    }
    // A reply too short for the block is refused before the read.
    m_Bus.ClearTransfers();
    EXPECT_EQ(API_E_OUT_OF_RANGE, Get(ITEM_RMI_READ_BLOCK, {0x0100 << 16 | 8}, 4).status);
    EXPECT_TRUE(m_Bus.Transfers().empty());
}

TEST_F(RMIApiTest, OnlyPrivilegedCallersWriteRegisters)
{
    Running();
    CFakeXBridge::ClearPosts();
    struct Case
    {
        uint32_t item;
        std::vector<uint32_t> values;
        Bytes bytes;
    };
    const Case cases[] = {
        {ITEM_RMI_REGISTER, {0x0140 << 16 | 1}, {}},
        {ITEM_RMI_REGISTER_SHORT, {0x0140 << 16 | 1}, {}},
        {ITEM_RMI_WRITE_BLOCK, {0x0140 << 16 | 2}, {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        m_Bus.ClearTransfers();
        EXPECT_EQ(API_E_NOT_WRITABLE, Set(c.item, c.values, c.bytes, false).status);
        EXPECT_TRUE(m_Bus.Transfers().empty());
        EXPECT_EQ(API_SUCCESS, Set(c.item, c.values, c.bytes, true).status);
    }
    ASSERT_EQ(3u, CFakeXBridge::ErrorLog().size());
    EXPECT_NE(std::string::npos, CFakeXBridge::ErrorLog()[0].find("refused to an unprivileged caller"));
    // Reading stays open to every caller.
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_GET, ITEM_RMI_REGISTER, {0x0049}, {}, 16, false).status);
}

TEST_F(RMIApiTest, OtherItemsGoToThePortBase)
{
    Running();
    EXPECT_EQ(API_SUCCESS, Request(API_REQUEST_ATTRIBUTES, ITEM_PORT_STATUS, {}, {}, 4).status);
    EXPECT_EQ(API_E_NOT_WRITABLE, Set(ITEM_PORT_KIND, {1}).status);
    // An item no one serves answers the base's "not served".
    uint32_t flags = 0;
    CPortItems items(*m_pRun);
    CAPI api(&items);
    EXPECT_EQ(PORT_ITEM_NOT_SERVED, m_pRun->APIValidateItem(&api, 0x1000999, flags, API_REQUEST_GET));
}

// --- Board number, key name and logs ---

TEST_F(RMIApiTest, TheBoardNumberComesFromTheProductIdentifier)
{
    struct Case
    {
        const char* id;
        uint32_t board;
        uint8_t second;  // 0x77: left as it was
    };
    const Case cases[] = {
        {"AB2334-001", 2334, 1}, {"ABCDEFGHIJ", 0, 0x77}, {"X12-300", 12, 44},
        {"P-7", 7, 7},           {"TM3-", 3, 0},          {"1234567890", 1234567890, 0x77},
    };
    CRunRMIPDPort& port = NewPort();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        std::memset(port.m_szProductId, 0, sizeof(port.m_szProductId));
        std::strncpy(port.m_szProductId, c.id, sizeof(port.m_szProductId) - 1);
        m_Device.m_ulBoardNumber = 99;
        m_Device.m_ucBoardSubNumber = 0x77;
        EXPECT_EQ(1, port.ReadTouchPadBoardNumber(&m_Device));
        EXPECT_EQ(c.board, m_Device.m_ulBoardNumber);
        EXPECT_EQ(c.second, m_Device.m_ucBoardSubNumber);
    }
}

TEST_F(RMIApiTest, TheKeyNameCarriesThePortNameAndTheBusAddress)
{
    _SosPortInfo info{};
    std::strcpy(info.PortName, "I2C");
    CRunRMIPDPort& port = NewPort();
    port.SetPortInfo(&info);
    char key[16] = "TP";
    port.EditConfigKey(key, sizeof key);
    EXPECT_STREQ("TPI2C2c", key);
    // No room for the address: only the name.
    char small[8] = "TP";
    port.EditConfigKey(small, 7);
    EXPECT_STREQ("TPI2C", small);

    SetParameter("", "RMIBusAddress", 5);
    CRunRMIPDPort& low = NewPort();
    low.SetPortInfo(&info);
    char padded[16] = "";
    low.EditConfigKey(padded, sizeof padded);
    EXPECT_STREQ("I2C 5", padded);

    CRunRMIPDPort& noBus = NewPort(ePortRMINoBus);
    noBus.SetPortInfo(&info);
    char plain[16] = "";
    noBus.EditConfigKey(plain, sizeof plain);
    EXPECT_STREQ("I2C", plain);
}

TEST_F(RMIApiTest, TheTwoLogsAreDumpedIntoTheTemporaryRoot)
{
    m_Device.m_ulFingerCount = 1;
    CRunRMIPDPort& port = Running();
    const Bytes block = {0x01, 0x10, 0x10, 0x00, 0x11, 0x20};
    port.ProcessSensorData(0x11, block.data(), static_cast<uint32_t>(block.size()));
    port.ClearInterruptStatus();
    Prepare("/tmp/x");
    ASSERT_EQ(API_SUCCESS, port.APIDumpLogs());
    const std::string control = ReadFile(Root() + "/tmp/NGIControl.KTL");
    const std::string packets = ReadFile(Root() + "/tmp/NGIPacket.KTL");
    EXPECT_NE(std::string::npos, control.find("Control")) << control;
    EXPECT_NE(std::string::npos, packets.find("Packets")) << packets;

    // Either file that cannot be written fails the dump.
    port.ProcessSensorData(0x11, block.data(), static_cast<uint32_t>(block.size()));
    port.ClearInterruptStatus();
    ASSERT_EQ(0, unlink((Root() + "/tmp/NGIPacket.KTL").c_str()));
    ASSERT_EQ(0, mkdir((Root() + "/tmp/NGIPacket.KTL").c_str(), 0700));
    EXPECT_EQ(API_E_FAILED, port.APIDumpLogs());
}

TEST_F(RMIApiTest, WithoutABusPortTheControlLogIsNotWrittenAndTheDumpSaysSo)
{
    CRunRMIPDPort& port = NewPort(ePortRMINoBus);
    ASSERT_EQ(nullptr, port.GetControlLogger());
    Prepare("/tmp/x");
    EXPECT_EQ(API_E_FAILED, port.APIDumpLogs());
    EXPECT_FALSE(FileExists(Root() + "/tmp/NGIControl.KTL"));
}
}  // namespace
