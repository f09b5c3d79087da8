// The RMI device port's device-information read against the simulated sensor: F01's identity and
// extended queries, F11's query positions, F12's control registers, the force sensors, the GPIO
// buttons and LEDs, the capability words, ranges and resolution, the prepare step, the control log
// and failed register accesses.
#include "RMIDeviceFixture.h"

#include <map>
#include <set>

namespace
{
using namespace rmitest;
using Block = CRMIRegisterSpace::EBlock;
using Sparse = std::map<int, uint8_t>;

// A bus port that records the descriptors its prepare hook is given.
class CPrepareRecordingPort : public CosI2CPort
{
public:
    CPrepareRecordingPort(uint8_t address, CPDPort* owner) : CosI2CPort(address, owner) {}
    int OnPrepareFunc(RMIFuncDesc* descriptor) override
    {
        m_Prepared.push_back(descriptor);
        return 1;
    }
    std::vector<RMIFuncDesc*> m_Prepared;
};

class RMIPDPortInfoTest : public RMIDeviceTest
{
protected:
    void Query(uint8_t number, const Sparse& bytes) { Write(number, CRMIRegisterSpace::eQuery, bytes); }
    void Control(uint8_t number, const Sparse& bytes) { Write(number, CRMIRegisterSpace::eControl, bytes); }
    void Write(uint8_t number, Block block, const Sparse& bytes)
    {
        for (const auto& entry : bytes)
            ASSERT_TRUE(Registers().SetBlock(number, block, {entry.second}, static_cast<uint32_t>(entry.first)));
    }
    uint8_t Reg(uint8_t number, Block block, uint32_t offset) { return Registers().Get(Address(number, block, offset)); }

    // F11 with a finger count code and the maxima; everything else as the sparse query says.
    void SetF11(Sparse query, uint16_t xMax = 5600, uint16_t yMax = 4000)
    {
        Query(kF11, query);
        Control(kF11, {{6, static_cast<uint8_t>(xMax)}, {7, static_cast<uint8_t>(xMax >> 8)},
                       {8, static_cast<uint8_t>(yMax)}, {9, static_cast<uint8_t>(yMax >> 8)}});
    }

    int Read() { return m_pPort->ReadDeviceInfoTouchPad(&m_Device); }
};

TEST_F(RMIPDPortInfoTest, F01IdentityAndExtendedQueries)
{
    struct Case
    {
        const char* name;
        EPortType deviceType;
        Sparse query;
        uint32_t firmware;
        uint32_t build;
        uint32_t rates;
    };
    const Case cases[] = {
        {"the firmware word from q[2] and q[3]", ePortRMII2C, {{2, 0x07}, {3, 0x02}}, 0x07020000, 0, 40},
        {"port type 8 keeps the firmware word", ePortRMINoBus, {{2, 0x07}, {3, 0x02}}, 0xABCD0000, 0, 40},
        {"e0 bit 4 alone: e1 is the rate", ePortRMII2C, {{1, 0x80}, {21, 0x10}, {22, 100}}, 0, 0, 100},
        {"the extended queries behind 20 + 1 optional bytes", ePortRMII2C, {{1, 0x8C}, {42, 0x10}, {43, 90}}, 0, 0, 90},
        {"e0 bit 0 without bit 4: rates stay", ePortRMII2C, {{1, 0x80}, {21, 0x01}, {22, 90}, {24, 0x02}, {18, 0x21}, {19, 0x43}, {20, 0x65}},
         0, 0x654321, 40},
        // v lies at e + 4 plus one for each of f0 bit 2, f2 bit 0 and f2 bit 1.
        {"v with every step", ePortRMII2C,
         {{1, 0x80}, {21, 0x11}, {22, 90}, {23, 0x04}, {24, 0x02}, {25, 0x03}, {28, 120}, {18, 1}, {19, 2}, {20, 3}},
         0, 0x030201, 120},
        {"v at e + 4 is f2 itself", ePortRMII2C, {{1, 0x80}, {21, 0x11}, {22, 90}, {25, 0x00}}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Place({kF01});
        const std::string id = "TM2334-001";
        Sparse query = c.query;
        for (size_t i = 0; i < id.size(); ++i)
            if (!query.count(11 + static_cast<int>(i)))
                query[11 + static_cast<int>(i)] = static_cast<uint8_t>(id[i]);
        Query(kF01, query);
        m_Device.ClearDeviceInfo(1);
        m_Device.m_ulFirmwareRevision = 0xABCD0000;
        MakePort(ePortRMII2C);
        m_Device.m_ePort = c.deviceType;
        ASSERT_EQ(1, Read());
        EXPECT_EQ(c.firmware, m_Device.m_ulFirmwareRevision);
        EXPECT_EQ(8, m_Device.m_ucASICCode);
        EXPECT_EQ(c.build, m_Device.m_ulBuildId);
        EXPECT_EQ(c.rates, m_Device.m_ulLowReportRate);
        EXPECT_EQ(c.rates == 40 ? 80u : c.rates, m_Device.m_ulHighReportRate);
        std::string expectedId = id;
        for (int i = 18; i <= 20; ++i)
            if (c.query.count(i))
                expectedId[i - 11] = static_cast<char>(c.query.at(i));
        EXPECT_EQ(expectedId, std::string(m_pPort->m_szProductId));
    }
}

TEST_F(RMIPDPortInfoTest, F11QueryBytes)
{
    struct Case
    {
        const char* name;
        Sparse query;
        uint32_t fingers;
        uint32_t rmi4;
        bool extendedData;
        uint32_t xResolution;  // X maximum 5600
        uint32_t yResolution;  // Y maximum 4000
        bool clears10;         // control + 10 and + 11 written with 0
        bool clears11;
        bool control0Bit6;
        int ignoreQuery27 = 0;
    };
    const Case cases[] = {
        {"five fingers, nothing else", {{1, 0x04}}, 5, 0, false, 20000, 20000, false, false, false},
        {"ten fingers, relative data, gestures from q[7] and q[8]", {{1, 0x2D}, {7, 0x01}, {8, 0x01}}, 10, 7, false, 20000,
         20000, true, true, false},
        {"gesture bytes 0", {{1, 0x2D}}, 10, 1, false, 20000, 20000, false, false, false},
        {"only the second gesture byte", {{1, 0x28}, {8, 0x05}}, 1, 5, false, 20000, 20000, false, true, false},
        {"without relative data the gesture bytes are q[6] and q[7]", {{1, 0x20}, {6, 0x01}}, 1, 6, false, 20000, 20000,
         true, false, false},
        {"code 6 gives no fingers", {{1, 0x06}}, 0, 0, false, 20000, 20000, false, false, false},
        {"code 7 gives no fingers", {{1, 0x07}}, 0, 0, false, 20000, 20000, false, false, false},
        {"q[5] bit 4 sets bit 6 of c[0]", {{1, 0x01}, {5, 0x10}}, 2, 0, false, 20000, 20000, false, false, true},
        // Sensor size: p = 8, d = q[8] with bits 5 and 4, s = 10.
        {"sizes from q[10] to q[13]", {{0, 0x38}, {8, 0x30}, {10, 0xE8}, {11, 0x03}, {12, 0xD0}, {13, 0x07}}, 1, 0, false,
         56000, 20000, false, false, false},
        // p = 6 without q[0] bits 3 and 4; d bit 4 clear takes one off s.
        {"sizes behind fewer query bytes", {{0, 0x20}, {6, 0x20}, {7, 0xE8}, {8, 0x03}, {9, 0xE8}, {10, 0x03}}, 1, 0, false,
         56000, 40000, false, false, false},
        {"q[5] bit 7 moves the sizes one on", {{0, 0x38}, {5, 0x80}, {8, 0x30}, {11, 0xE8}, {12, 0x03}}, 1, 0, false, 56000,
         20000, false, false, false},
        {"d bit 5 clear: no sizes", {{0, 0x38}, {8, 0x10}, {10, 0xE8}, {11, 0x03}}, 1, 0, false, 20000, 20000, false, false,
         false},
        // Extended data: t = 21, u = 7, position 6, g = q[6], e = 11.
        {"extended data from q[11]", {{0, 0x80}, {6, 0x5B}, {11, 0x20}}, 1, 0, true, 20000, 20000, false, false, false},
        {"g bit 6 clear: no extended data", {{0, 0x80}, {6, 0x1B}, {11, 0x20}}, 1, 0, false, 20000, 20000, false, false,
         false},
        {"q[0] bit 6 moves the position and e", {{0, 0xC0}, {7, 0x5B}, {13, 0x20}}, 1, 0, true, 20000, 20000, false, false,
         false},
        {"RMIIgnoreQuery27 keeps the position", {{0, 0xC0}, {6, 0x5B}, {12, 0x20}}, 1, 0, true, 20000, 20000, false, false,
         false, 1},
        // Every feature bit: d = q[12], position 20, e = 28, beyond the 27 bytes read.
        {"a position beyond what was read is 0",
         {{0, 0xF8}, {1, 0x38}, {5, 0x80}, {7, 0}, {8, 0x04}, {12, 0x33}, {20, 0x5F}, {26, 0x20}}, 1, 5, false, 20000, 20000,
         false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Lines.clear();
        if (c.ignoreQuery27)
            SetParameter("", "RMIIgnoreQuery27", 1);
        Place({kF01, kF11});
        SetF11(c.query);
        // Behind the 27 query bytes: only a read past them would see it.
        Registers().Set(Address(kF11, CRMIRegisterSpace::eQuery, 27), 0x20);
        Registers().Set(Address(kF11, CRMIRegisterSpace::eQuery, 28), 0x20);
        Control(kF11, {{0, 0x01}, {10, 0x55}, {11, 0x66}});
        m_Device.ClearDeviceInfo(1);
        MakePort();
        ASSERT_EQ(1, Read());
        EXPECT_EQ(c.fingers, m_Device.m_ulFingerCount);
        EXPECT_EQ(c.rmi4, m_Device.m_ulRMI4Capabilities);
        EXPECT_EQ(c.extendedData, (m_Device.m_ulExtCapabilities4 & 0x8000) != 0);
        EXPECT_EQ(c.xResolution, m_Device.m_ulXResolution);
        EXPECT_EQ(c.yResolution, m_Device.m_ulYResolution);
        EXPECT_EQ(c.clears10 ? 0 : 0x55, Reg(kF11, CRMIRegisterSpace::eControl, 10));
        EXPECT_EQ(c.clears11 ? 0 : 0x66, Reg(kF11, CRMIRegisterSpace::eControl, 11));
        EXPECT_EQ(c.control0Bit6 ? 0x41 : 0x01, Reg(kF11, CRMIRegisterSpace::eControl, 0));
        EXPECT_EQ(4000u, m_Device.m_ulReportedRange[1]);
        EXPECT_EQ(5600u, m_Device.m_ulReportedRange[3]);
        EXPECT_EQ(1u, m_Device.m_ulPacketGroups);
    }
}

TEST_F(RMIPDPortInfoTest, F12ControlRegisters)
{
    // Control 8: maxima 3000 and 2000, pitches 1.0 and 2.0; receive width 30 - 64/128 = 29,
    // transmit width 25 * 2 = 50.
    const Bytes control8 = {0xB8, 0x0B, 0xD0, 0x07, 0x00, 0x10, 0x00, 0x20, 32, 32, 0, 0, 30, 25};
    struct Case
    {
        const char* name;
        bool f55;
        uint8_t f55Control;
        Bytes k;
        uint32_t xResolution;
        uint32_t yResolution;
    };
    const Case cases[] = {
        {"F55 bit 0 set: receive width is X", true, 0x01, control8, 103448, 40000},
        {"F55 bit 0 clear: transmit width is X", true, 0x00, control8, 60000, 68966},
        {"without F55 no sizes", false, 0x00, control8, 20000, 20000},
        {"a receive width of 0: F55 is not read", true, 0x01,
         {0xB8, 0x0B, 0xD0, 0x07, 0x00, 0x10, 0x00, 0x20, 0, 0, 0, 0, 0, 25}, 20000, 20000},
        // More electrodes taken off than there are: a width below 0 is no size.
        {"a negative width is no size", true, 0x01,
         {0xB8, 0x0B, 0xD0, 0x07, 0x00, 0x10, 0x00, 0x20, 32, 32, 200, 200, 30, 1}, 103448, 20000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.f55)
            Place({kF01, kF12, kF55});
        else
            Place({kF01, kF12});
        ASSERT_TRUE(Registers().SetF12ControlPresence({8}));
        ASSERT_TRUE(Registers().SetF12Control(8, c.k));
        if (c.f55)
            Control(kF55, {{0, c.f55Control}});
        m_Device.ClearDeviceInfo(1);
        MakePort();
        m_Bus.ClearTransfers();
        ASSERT_EQ(1, Read());
        EXPECT_EQ(3000u, m_Device.m_ulReportedRange[3]);
        EXPECT_EQ(2000u, m_Device.m_ulReportedRange[1]);
        EXPECT_EQ(c.xResolution, m_Device.m_ulXResolution);
        EXPECT_EQ(c.yResolution, m_Device.m_ulYResolution);
        const std::vector<uint16_t> reads = ReadAddresses();
        const bool readF55 = std::find(reads.begin(), reads.end(), 0x01A8) != reads.end();
        EXPECT_EQ(c.f55 && c.k[12] != 0, readF55);
    }
}

TEST_F(RMIPDPortInfoTest, F12PresenceRegisterAssignsConsecutiveAddresses)
{
    struct Case
    {
        const char* name;
        std::vector<int> present;
        uint8_t firstByte;
        uint8_t size;
        uint8_t fingers;  // control 23's second byte
        uint32_t expectedFingers;
    };
    const Case cases[] = {
        {"from byte 1", {0, 5, 20, 23, 28}, 1, 5, 3, 3},
        {"from byte 3 when byte 0 is 0", {20, 23, 28}, 0, 7, 5, 5},
        {"more than ten fingers are ten", {20, 23, 28}, 1, 5, 12, 10},
        {"a byte count of 255", {20, 23, 28}, 1, 5, 255, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Place({kF01, kF12});
        ASSERT_TRUE(Registers().SetF12ControlPresence(c.present, c.firstByte, c.size));
        for (int reg : c.present)
        {
            const uint8_t mark = static_cast<uint8_t>(0x80 + reg);
            ASSERT_TRUE(Registers().SetF12Control(reg, reg == 23 ? Bytes{mark, c.fingers} : Bytes{mark, mark, 0x01}));
        }
        const uint16_t base = Address(kF12, CRMIRegisterSpace::eControl);
        for (size_t i = 0; i < c.present.size(); ++i)
            EXPECT_EQ(static_cast<int>(base + i), Registers().F12ControlAddress(c.present[i]));
        m_Device.ClearDeviceInfo(1);
        MakePort();
        ASSERT_EQ(1, Read());
        EXPECT_EQ(c.expectedFingers, m_Device.m_ulFingerCount);
        EXPECT_EQ(0xF033u, m_Device.m_ulCapabilities);
        auto packet = [&](int reg) { return Registers().PacketRegister(static_cast<uint16_t>(Registers().F12ControlAddress(reg))); };
        EXPECT_EQ(Bytes({0x94, 0x94, 0x05}), packet(20));
        EXPECT_EQ(Bytes({0xFF, 0x9C, 0x01}), packet(28));
        for (int reg : {0, 5})
            if (Registers().F12ControlAddress(reg) >= 0)
            {
                EXPECT_EQ(Bytes({static_cast<uint8_t>(0x80 + reg), static_cast<uint8_t>(0x80 + reg), 0x01}), packet(reg));
            }
        // The prepare step sizes F12's data by the count, never past ten fingers.
        EXPECT_EQ(8 * c.expectedFingers, m_pPort->Desc(ChwRMIPDPort::eSlotF12).DataLength);
    }

    // Presence bits in a byte beyond the register's size are not walked.
    Place({kF01, kF12});
    ASSERT_TRUE(Registers().SetF12ControlPresence({23}, 1, 4));
    ASSERT_TRUE(Registers().SetF12Control(23, {0, 4}));
    Registers().Set(Address(kF12, CRMIRegisterSpace::eQuery, 4), 3);
    m_Device.ClearDeviceInfo(1);
    MakePort();
    ASSERT_EQ(1, Read());
    EXPECT_EQ(0u, m_Device.m_ulFingerCount);
}

TEST_F(RMIPDPortInfoTest, F12AfterF11TakesOverTheMaximaAndFingers)
{
    Place({kF01, kF11, kF12});
    SetF11({{1, 0x04}});
    ASSERT_TRUE(Registers().SetF12ControlPresence({23}));
    ASSERT_TRUE(Registers().SetF12Control(23, {0, 2}));
    m_Device.ClearDeviceInfo(1);
    MakePort();
    ASSERT_EQ(1, Read());
    EXPECT_EQ(2u, m_Device.m_ulFingerCount);
    EXPECT_EQ(5600u, m_Device.m_ulReportedRange[3]);

    ASSERT_TRUE(Registers().SetF12ControlPresence({8}));
    ASSERT_TRUE(Registers().SetF12Control(8, {0x10, 0x00, 0x20, 0x00}));
    m_Device.ClearDeviceInfo(1);
    MakePort();
    ASSERT_EQ(1, Read());
    EXPECT_EQ(5u, m_Device.m_ulFingerCount);
    EXPECT_EQ(16u, m_Device.m_ulReportedRange[3]);
    EXPECT_EQ(32u, m_Device.m_ulReportedRange[1]);
}

TEST_F(RMIPDPortInfoTest, F21ForceSensors)
{
    struct Case
    {
        const char* name;
        uint8_t query;
        uint32_t sensors;
        uint32_t controlBytes;
    };
    const Case cases[] = {
        {"three sensors", 0x03, 3, 32},
        {"four sensors fill the block", 0x0C, 4, 40},
        {"a count above four reads four", 0x07, 4, 40},
        {"no sensors", 0x08, 0, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Place({kF01, kF21});
        Query(kF21, {{0, c.query}});
        Bytes control(48);
        for (size_t i = 0; i < control.size(); ++i)
            control[i] = static_cast<uint8_t>(0x80 + i);
        control[36] = 0x35;
        control[37] = 0x12;
        control[38] = 0x34;
        control[39] = 0x5A;
        ASSERT_TRUE(Registers().SetBlock(kF21, CRMIRegisterSpace::eControl, control));
        m_Device.m_ulForceLimits[0] = 111;
        m_Device.m_ulForceLimits[1] = 222;
        for (int i = 0; i < 4; ++i)
            m_Device.m_ulForceValuesB[i] = 7;
        MakePort();
        m_Bus.ClearTransfers();
        ASSERT_EQ(1, Read());
        EXPECT_EQ(c.sensors, m_Device.m_ulForceCapabilities);
        // The control block is read whole, never more than it holds.
        const uint16_t controlBase = Address(kF21, CRMIRegisterSpace::eControl);
        for (const CSimulatedRMIBus::STransfer& transfer : m_Bus.Transfers())
            if (transfer.address == controlBase)
            {
                EXPECT_EQ(c.controlBytes, transfer.data.size());
            }
        const uint32_t w = c.sensors;
        for (uint32_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            if (i < w)
            {
                EXPECT_EQ((0x80u + 4 + i) & 0x7F, m_Device.m_ulForceValuesB[i]);
                EXPECT_EQ((0x80u + 4 + w + i) * 10, m_Device.m_ulForceValuesC[i]);
                // Bytes past the block read are 0.
                const uint32_t low = 32 + i < c.controlBytes ? 0x80 + 32 + i : 0;
                EXPECT_DOUBLE_EQ((0x80 + 28 + i) * 256.0 + low, m_Device.m_dForceValuesA[i]);
            }
            else
                EXPECT_EQ(7u, m_Device.m_ulForceValuesB[i]);
        }
        if (c.controlBytes == 40)
        {
            EXPECT_DOUBLE_EQ(3 * 101.972, m_Device.m_dForceScale);
            EXPECT_EQ(0x12u * 16 + 0x0A, m_Device.m_ulForceLimits[0]);
            EXPECT_EQ(0x50u + 0x34 * 16, m_Device.m_ulForceLimits[1]);
        }
        else
        {
            // The limits come out 0 and stay as they were.
            EXPECT_DOUBLE_EQ(0.0, m_Device.m_dForceScale);
            EXPECT_EQ(111u, m_Device.m_ulForceLimits[0]);
            EXPECT_EQ(222u, m_Device.m_ulForceLimits[1]);
        }
        EXPECT_EQ(2 * w + 1, m_pPort->Desc(ChwRMIPDPort::eSlotF21).DataLength);
    }
}

TEST_F(RMIPDPortInfoTest, F30ButtonsAndLEDs)
{
    struct Case
    {
        const char* name;
        uint8_t features;  // q[0]: bit 2 LEDs, bit 3 GPIO
        uint8_t lines;
        uint8_t control0;
        int configuredMask;  // "RMIGpioMask", -1 unset
        Bytes leds;
        uint32_t gpioCount;
        uint8_t gpioMask;
        int ledRegister;  // offset from the control base, -1 none
        int patternRegister;
        bool keepsProcess;
    };
    const Case cases[] = {
        {"three lines, LEDs and GPIO", 0x0C, 3, 0x04, -1, {0x04}, 2, 0x03, 4, 9, true},
        {"a configured mask stays", 0x0C, 3, 0x04, 0x01, {0x04}, 2, 0x01, 4, 9, true},
        {"LEDs only", 0x04, 3, 0x00, -1, {0x01, 0x02, 0x04}, 0, 0, 1, 4, false},
        {"LEDs only, never more than eight", 0x04, 12, 0x00, -1, {1, 2, 4, 8, 16, 32, 64, 128}, 0, 0, 1, 4, false},
        {"GPIO only leaves the mask", 0x08, 2, 0x00, -1, {}, 2, 0, -1, -1, true},
        {"every line an LED", 0x0C, 2, 0x03, -1, {0x01, 0x02}, 0, 0, 4, 7, false},
        {"no lines", 0x0C, 0, 0x04, -1, {}, 0, 0, -1, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Lines.clear();
        if (c.configuredMask >= 0)
            SetParameter("", "RMIGpioMask", static_cast<uint32_t>(c.configuredMask));
        Place({kF01, kF30});
        Query(kF30, {{0, c.features}, {1, c.lines}});
        Control(kF30, {{0, c.control0}, {1, 0x11}, {2, 0x22}, {3, 0x33}, {4, 0x44}, {5, 0x55}, {6, 0x66}, {7, 0x77}});
        m_Device.ClearDeviceInfo(1);
        CTestRMIPDPort& port = MakePort();
        const uint32_t f30Bit = port.Desc(ChwRMIPDPort::eSlotF30).InterruptMask;
        ASSERT_NE(0u, f30Bit);
        ASSERT_EQ(1, Read());
        EXPECT_EQ(c.leds, Bytes(port.m_ucLEDEntries, port.m_ucLEDEntries + port.m_ulLEDEntryCount));
        EXPECT_EQ(c.gpioCount, port.GetGpioCount());
        EXPECT_EQ(c.gpioMask, port.GetGpioMask());
        const uint16_t base = Address(kF30, CRMIRegisterSpace::eControl);
        if (c.ledRegister >= 0)
        {
            EXPECT_EQ(base + c.ledRegister, port.m_usLEDRegister);
            EXPECT_EQ(base + c.patternRegister, port.m_usLEDPatternRegister);
            EXPECT_EQ(0, Registers().Get(static_cast<uint16_t>(base + c.ledRegister + 1)));
        }
        else
            for (uint16_t offset = 1; offset < 8; ++offset)
                EXPECT_EQ(offset * 0x11, Registers().Get(static_cast<uint16_t>(base + offset)));
        EXPECT_EQ((c.features & 0x04) ? 0x400200u : 0x200u, m_Device.m_ulExtCapabilities1);
        EXPECT_EQ(c.keepsProcess, port.Desc(ChwRMIPDPort::eSlotF30).Process != nullptr);
        EXPECT_EQ(c.keepsProcess, (port.m_ulInterruptEnableMask & f30Bit) != 0);
    }
}

TEST_F(RMIPDPortInfoTest, CapabilityWords)
{
    struct Case
    {
        const char* name;
        uint8_t fingerCode;  // F11 q[1]
        uint32_t fifo;
        bool f03;
        uint8_t f03q1;
        uint8_t f03q2;
        bool extendedData;
        uint32_t capabilities;
        uint32_t extended4;
        uint8_t gpioMask;
    };
    const Case cases[] = {
        {"one finger", 0x00, 0, false, 0, 0, false, 0xF011, 0xA0000, 0},
        {"no fingers", 0x06, 0, false, 0, 0, false, 0xF011, 0xA0000, 0},
        {"two fingers", 0x01, 0, false, 0, 0, false, 0xF033, 0xA0000, 0},
        {"a PS/2 FIFO, one finger", 0x00, 16, false, 0, 0, false, 0xF091, 0xA0000, 0},
        {"a PS/2 FIFO, five fingers", 0x04, 16, false, 0, 0, false, 0xF0B3, 0xA0000, 0},
        {"extended data", 0x04, 0, false, 0, 0, true, 0xF033, 0xA8000, 0},
        {"pass-through with q[1] bit 6", 0x04, 0, true, 0x40, 0x13, false, 0xF033, 0x1E0000, 0x03},
        {"pass-through without it", 0x04, 0, true, 0x00, 0x16, false, 0xF033, 0x1A0000, 0x06},
        {"pass-through of the second kind", 0x04, 0, true, 0x40, 0x20, false, 0xF033, 0x1E1000, 0},
        {"no pass-through, q[1] bit 6", 0x04, 0, true, 0x40, 0x30, false, 0xF033, 0xE0000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Lines.clear();
        if (c.fifo)
            SetParameter("", "RMIPS2FIFOSize", c.fifo);
        if (c.f03)
            Place({kF01, kF03, kF11});
        else
            Place({kF01, kF11});
        Sparse query = {{1, c.fingerCode}};
        if (c.extendedData)
            query.insert({{0, 0x80}, {6, 0x5B}, {11, 0x20}});
        SetF11(query);
        if (c.f03)
            Query(kF03, {{1, c.f03q1}, {2, c.f03q2}});
        m_Device.ClearDeviceInfo(1);
        CTestRMIPDPort& port = MakePort();
        ASSERT_EQ(1, Read());
        EXPECT_EQ(c.capabilities, m_Device.m_ulCapabilities);
        EXPECT_EQ(0x200u, m_Device.m_ulExtCapabilities1);
        EXPECT_EQ(c.extended4, m_Device.m_ulExtCapabilities4);
        EXPECT_EQ(c.gpioMask, port.GetGpioMask());
        if (c.f03)
        {
            EXPECT_EQ(2 * c.fifo, port.Desc(ChwRMIPDPort::eSlotF03).DataLength);
        }
    }

    // The configured add and mask values combine with what the device reports.
    m_Lines.clear();
    SetParameter("", "CapabilitiesAdd", 0x4);
    SetParameter("", "ExtraCapabilities4Mask", 0xFFFF0000);
    SetParameter("", "ExtraRMI4CapabilitiesAdd", 0x10);
    Place({kF01, kF11});
    SetF11({{1, 0x04}, {0, 0x80}, {6, 0x5B}, {11, 0x20}});
    m_Device.ClearDeviceInfo(1);
    MakePort();
    ASSERT_EQ(1, Read());
    EXPECT_EQ(0xF037u, m_Device.m_ulCapabilities);
    EXPECT_EQ(0xA0000u, m_Device.m_ulExtCapabilities4);
    EXPECT_EQ(0x10u, m_Device.m_ulRMI4Capabilities);
    // The F11 data length follows the stored word: the mask took the extended-data flag away.
    EXPECT_EQ(27u, m_pPort->Desc(ChwRMIPDPort::eSlotF11).DataLength);
}

TEST_F(RMIPDPortInfoTest, RangesAndResolution)
{
    struct Case
    {
        const char* name;
        bool portrait;
        uint16_t xSize;
        uint16_t ySize;
        uint32_t range[4];
        uint32_t xResolution;
        uint32_t yResolution;
    };
    const Case cases[] = {
        {"landscape", false, 1000, 800, {0, 4000, 0, 5600}, 56000, 50000},
        {"an X size of 0", false, 0, 800, {0, 4000, 0, 5600}, 20000, 50000},
        {"portrait exchanges the ranges only", true, 1000, 800, {0, 5600, 0, 4000}, 56000, 50000},
        {"rounded to the nearest", false, 3, 7, {0, 4000, 0, 5600}, 18666667, 5714286},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Place({kF01, kF11});
        SetF11({{1, 0x04}, {0, 0x38}, {8, 0x30}, {10, static_cast<uint8_t>(c.xSize)}, {11, static_cast<uint8_t>(c.xSize >> 8)},
                {12, static_cast<uint8_t>(c.ySize)}, {13, static_cast<uint8_t>(c.ySize >> 8)}});
        m_Device.ClearDeviceInfo(1);
        m_Device.m_ulPortrait = c.portrait;
        MakePort();
        ASSERT_EQ(1, Read());
        EXPECT_EQ(std::vector<uint32_t>(c.range, c.range + 4),
                  std::vector<uint32_t>(m_Device.m_ulReportedRange, m_Device.m_ulReportedRange + 4));
        EXPECT_EQ(c.xResolution, m_Device.m_ulXResolution);
        EXPECT_EQ(c.yResolution, m_Device.m_ulYResolution);
    }
}

TEST_F(RMIPDPortInfoTest, EndsWithThePrepareStepInTableOrder)
{
    m_Lines.clear();
    SetParameter("", "RMIPS2FIFOSize", 16);
    Place({kF01, kF11, kF34, kF03, kF30, kF21, kF55});
    SetF11({{1, 0x04}});
    Query(kF30, {{0, 0x08}, {1, 2}});
    Query(kF21, {{0, 2}});
    Query(kF34, {{3, 0x10}, {4, 0x00}});
    CTestRMIPDPort& port = MakePort();
    // A bus port that records the prepare hook takes the place of the one the port made.
    CPrepareRecordingPort* bus = new CPrepareRecordingPort(0x2C, &port);
    delete port.m_pRMIPort;
    port.m_pRMIPort = bus;
    Attach(*bus);
    ASSERT_EQ(1, port.LoadRMIRegisterMap(0));
    ASSERT_EQ(1, Read());
    const std::vector<RMIFuncDesc*> expected = {nullptr,
                                                &port.Desc(ChwRMIPDPort::eSlotF01),
                                                &port.Desc(ChwRMIPDPort::eSlotF03),
                                                &port.Desc(ChwRMIPDPort::eSlotF30),
                                                &port.Desc(ChwRMIPDPort::eSlotF21),
                                                &port.Desc(ChwRMIPDPort::eSlotF11),
                                                &port.Desc(ChwRMIPDPort::eSlotF34)};
    EXPECT_EQ(expected, bus->m_Prepared);
    EXPECT_EQ(32u, port.Desc(ChwRMIPDPort::eSlotF03).DataLength);
    EXPECT_EQ(27u, port.Desc(ChwRMIPDPort::eSlotF11).DataLength);
    EXPECT_EQ(5u, port.Desc(ChwRMIPDPort::eSlotF21).DataLength);
    EXPECT_EQ(16u, port.m_ulF34BlockSize);
    EXPECT_EQ(Address(kF34, CRMIRegisterSpace::eData, 0x12), port.Desc(ChwRMIPDPort::eSlotF34).DataAddress);
    EXPECT_EQ(0u, port.Desc(ChwRMIPDPort::eSlotF55).DataLength);
}

TEST_F(RMIPDPortInfoTest, PollModeClearsTheInterruptEnableRegisters)
{
    m_Lines.clear();
    SetParameter("", "RMIPollInterrupts", 1);
    Place({kF01, kF11, kF30});
    SetF11({{1, 0x04}});
    Control(kF01, {{1, 0xFF}, {2, 0xFF}});
    MakePort();
    ASSERT_EQ(1, Read());
    EXPECT_EQ(0, Reg(kF01, CRMIRegisterSpace::eControl, 1));
    // Three sources fit one enable byte.
    EXPECT_EQ(0xFF, Reg(kF01, CRMIRegisterSpace::eControl, 2));

    m_Lines.clear();
    SetParameter("", "RMIPollInterrupts", 0);
    Control(kF01, {{1, 0xFF}});
    MakePort();
    ASSERT_EQ(1, Read());
    EXPECT_EQ(0xFF, Reg(kF01, CRMIRegisterSpace::eControl, 1));
}

TEST_F(RMIPDPortInfoTest, QueryAndControlReadsAreLoggedWithTheFunctionNumber)
{
    Place({kF01, kF11});
    SetF11({{1, 0x04}, {26, 0x99}});
    CTestRMIPDPort& port = MakePort();
    BusLogEntries(port.GetControlLogger());
    ASSERT_EQ(1, Read());
    const std::vector<std::string> log = BusLogEntries(port.GetControlLogger());

    std::vector<std::string> f11Query = {"S207", "R 11"};
    for (uint32_t i = 0; i < 27; ++i)
    {
        char text[8];
        snprintf(text, sizeof text, "R %02X", Registers().Get(Address(kF11, CRMIRegisterSpace::eQuery, i)));
        f11Query.push_back(text);
    }
    f11Query.push_back("E207");
    auto contains = [&](const std::vector<std::string>& run) {
        return std::search(log.begin(), log.end(), run.begin(), run.end()) != log.end();
    };
    EXPECT_TRUE(contains(f11Query));
    EXPECT_TRUE(contains({"S208", "R 11", "R 00"}));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ("S207", log[0]);
    EXPECT_EQ("R 01", log[1]);
}

TEST_F(RMIPDPortInfoTest, AnyFailedAccessEndsTheReadKeepingWhatWasStored)
{
    m_Lines.clear();
    SetParameter("", "RMIPollInterrupts", 1);
    Place({kF01, kF03, kF11, kF12, kF21, kF30, kF34, kF55});
    Query(kF01, {{1, 0x80}, {2, 0x07}, {21, 0x11}, {24, 0x02}});
    SetF11({{1, 0x2D}, {5, 0x10}, {7, 1}, {8, 1}});
    ASSERT_TRUE(Registers().SetF12ControlPresence({8, 20, 23, 28}));
    ASSERT_TRUE(Registers().SetF12Control(8, {0x10, 0, 0x10, 0, 0, 0x10, 0, 0x10, 0, 0, 0, 0, 30, 20}));
    ASSERT_TRUE(Registers().SetF12Control(23, {0, 3}));
    Query(kF21, {{0, 2}});
    Query(kF30, {{0, 0x0C}, {1, 3}});
    Control(kF30, {{0, 0x04}});

    // A clean run, and the register accesses it made.
    CTestRMIPDPort& port = MakePort();
    m_Bus.ClearTransfers();
    ASSERT_EQ(1, Read());
    std::set<std::pair<uint32_t, uint16_t>> accesses;
    for (const CSimulatedRMIBus::STransfer& transfer : m_Bus.Transfers())
        accesses.insert({transfer.request, transfer.record.Address});
    EXPECT_GT(accesses.size(), 20u);

    for (const auto& access : accesses)
    {
        SCOPED_TRACE(access.second);
        m_Device.ClearDeviceInfo(1);
        m_Device.m_ulCapabilities = 0x1234;
        m_Device.m_ulFirmwareRevision = 0xABCD0000;
        port.LoadRMIRegisterMap(0);
        m_Bus.ClearFailures();
        m_Bus.InjectFailure(access.first, 1, access.second);
        EXPECT_EQ(0, Read());
        // The prepare step is never reached; capabilities come late, the firmware word first.
        EXPECT_EQ(0u, port.Desc(ChwRMIPDPort::eSlotF11).DataLength);
        const bool capabilitiesStored = m_Device.m_ulCapabilities != 0x1234;
        if (capabilitiesStored)
        {
            EXPECT_EQ(0xF033u, m_Device.m_ulCapabilities);
        }
        if (m_Device.m_ulFirmwareRevision != 0xABCD0000)
            EXPECT_EQ(0x07000000u, m_Device.m_ulFirmwareRevision);
        else
            EXPECT_FALSE(capabilitiesStored);
    }

    // Without a bus port nothing is read.
    m_Lines.clear();
    SetParameter("", "RMIBusAddress", 0);
    m_pPort.reset(new CTestRMIPDPort(m_pDriver.get(), &m_Device, ePortRMISMBus));
    m_Device.m_ulCapabilities = 0x1234;
    EXPECT_EQ(0, m_pPort->ReadDeviceInfoTouchPad(&m_Device));
    EXPECT_EQ(0x1234u, m_Device.m_ulCapabilities);
    EXPECT_EQ(0, m_pPort->ReadDeviceInfoTouchPad(nullptr));
}
}  // namespace
