// The RMI packetizer inside the RMI device port: F11 and F12 finger reports, the finger-count
// packet and bits, extended data, GPIO buttons and their resend, force values and the packet log.
// Every report goes through the port to a real pointing device, whose filter records what it gets.
#include "RMIDeviceFixture.h"

#include <random>

namespace
{
using namespace rmitest;

struct SFinger
{
    uint8_t state;  // F11: 0 absent, 1 or 2 present
    Bytes bytes;
};

// An F11 data block: two state bits per finger, then five bytes per finger.
Bytes F11Block(const std::vector<SFinger>& fingers)
{
    Bytes block((fingers.size() + 3) / 4, 0);
    for (size_t i = 0; i < fingers.size(); ++i)
        block[i / 4] = static_cast<uint8_t>(block[i / 4] | fingers[i].state << (2 * (i % 4)));
    for (const SFinger& finger : fingers)
    {
        Bytes bytes = finger.bytes;
        bytes.resize(ChwRMIPacketizer::kF11FingerBytes);
        block.insert(block.end(), bytes.begin(), bytes.end());
    }
    return block;
}

// An F12 data block of fingers 0 to n - 1, the present ones (object type 1) at X 100 + i.
Bytes F12Block(uint32_t slots, uint32_t present)
{
    Bytes block;
    for (uint32_t i = 0; i < slots; ++i)
    {
        const uint8_t type = i < present ? 1 : 0;
        const Bytes finger = {type, static_cast<uint8_t>(100 + i), 0, 50, 0, 30, 3, 4};
        block.insert(block.end(), finger.begin(), finger.end());
    }
    return block;
}

class RMIPacketizerTest : public RMIDeviceTest
{
protected:
    void SetUp() override
    {
        RMIDeviceTest::SetUp();
        Place({kF01, kF11, kF30});
    }

    CTestRMIPDPort& Port(uint32_t fingers, EPortType type = ePortRMII2C)
    {
        m_Device.m_ulFingerCount = fingers;
        CTestRMIPDPort& port = MakePort(type);
        m_Device.Forget();
        return port;
    }

    int F11(const Bytes& block) { return m_pPort->ProcessSensorData(0x11, block.data(), static_cast<uint32_t>(block.size())); }
    int F12(const Bytes& block) { return m_pPort->ProcessSensorData(0x12, block.data(), static_cast<uint32_t>(block.size())); }
    std::vector<SRawPacket>& Seen() { return m_Device.Seen(); }

    static SRawPacket Blank(int32_t finger, uint32_t status = 0)
    {
        SRawPacket packet;
        std::memset(&packet, 0, sizeof packet);
        packet.PacketType = ePacketAbsolute;
        packet.Absolute.FingerIndex = finger;
        packet.Absolute.TimeStamp = g_Now;
        packet.Absolute.Status = status;
        return packet;
    }
    static void ExpectSame(const SRawPacket& expected, const SRawPacket& actual)
    {
        EXPECT_EQ(0, std::memcmp(&expected, &actual, sizeof expected))
            << "finger " << actual.Absolute.FingerIndex << " X " << actual.Absolute.X << " Y " << actual.Absolute.Y
            << " Z " << int(actual.Absolute.Z) << " W " << actual.Absolute.W << " status 0x" << std::hex
            << actual.Absolute.Status << " attributes " << std::dec << actual.Absolute.FingerAttribute1 << ","
            << int(actual.Absolute.FingerAttribute2);
    }
};

TEST_F(RMIPacketizerTest, FiveFingerSensorWithOnlyFingerZero)
{
    for (EPortType type : {ePortRMII2C, ePortRMISMBus})
    {
        SCOPED_TRACE(type);
        CTestRMIPDPort& port = Port(5, type);
        ++g_Now;
        const Bytes block = F11Block({{1, {0x12, 0x34, 0x56, 0x73, 0x40}}, {0, {}}, {0, {}}, {0, {}}, {0, {}}});
        ASSERT_EQ(27u, block.size());
        EXPECT_EQ(1, F11(block));

        // One call of the device's packet entry, which took all five.
        EXPECT_EQ(std::vector<uint32_t>({5}), m_Device.m_Counts);
        EXPECT_EQ(std::vector<int>({1}), m_Device.m_Results);
        ASSERT_EQ(5u, Seen().size());
        SRawPacket first = Blank(0, eRawOneFinger);
        first.Absolute.X = 0x12 * 16 + 6;
        first.Absolute.Y = 0x34 * 16 + 5;
        first.Absolute.W = type == ePortRMISMBus ? 8 : 7;
        first.Absolute.Z = 0x40;
        ExpectSame(first, Seen()[0]);
        for (int32_t i = 1; i < 5; ++i)
            ExpectSame(Blank(i), Seen()[i]);
        for (int32_t i = 0; i < 5; ++i)
            ExpectSame(Seen()[i], port.m_KeptPackets[i]);
        EXPECT_EQ(1, port.GetFingerCount());
    }
}

TEST_F(RMIPacketizerTest, FingerBlocks)
{
    const uint32_t smbus[16] = {4, 4, 4, 4, 4, 4, 6, 8, 12, 12, 15, 15, 15, 15, 15, 15};
    for (EPortType type : {ePortRMII2C, ePortRMISMBus})
    {
        CTestRMIPDPort& port = Port(1, type);
        for (uint8_t w = 0; w < 16; ++w)
            for (uint8_t b3 : {w, static_cast<uint8_t>(w << 4), static_cast<uint8_t>(w << 4 | (w / 2))})
            {
                SCOPED_TRACE(testing::Message() << "port " << type << " b3 0x" << std::hex << int(b3));
                const uint8_t bytes[5] = {0xFF, 0x01, 0x3C, b3, 0x99};
                const uint8_t* cursor = bytes;
                SRawPacket packet = Blank(0);
                ASSERT_EQ(1, port.FillRawPacketF11Data(&packet, cursor, bytes + 4));
                EXPECT_EQ(bytes + 5, cursor);
                EXPECT_EQ(0xFF * 16 + 0xC, packet.Absolute.X);
                EXPECT_EQ(0x01 * 16 + 0x3, packet.Absolute.Y);
                EXPECT_EQ(0x99, packet.Absolute.Z);
                EXPECT_EQ(type == ePortRMISMBus ? smbus[w] : w, packet.Absolute.W);
            }
    }

    CTestRMIPDPort& port = Port(1);
    const uint8_t f12[8] = {1, 0x34, 0x12, 0x78, 0x06, 0x50, 3, 4};
    const uint8_t* cursor = f12;
    SRawPacket packet = Blank(0);
    ASSERT_EQ(1, port.FillRawPacketF12Data(&packet, cursor, f12 + 7));
    EXPECT_EQ(f12 + 8, cursor);
    EXPECT_EQ(0x1234, packet.Absolute.X);
    EXPECT_EQ(0x0678, packet.Absolute.Y);
    EXPECT_EQ(0x50, packet.Absolute.Z);
    EXPECT_EQ(5u, packet.Absolute.W);

    // One byte short: nothing is touched.
    for (int f11 : {1, 0})
    {
        SRawPacket untouched;
        std::memset(&untouched, 0xAB, sizeof untouched);
        SRawPacket target = untouched;
        cursor = f12;
        const uint8_t* last = f12 + (f11 ? 3 : 6);
        EXPECT_EQ(0, f11 ? port.FillRawPacketF11Data(&target, cursor, last) : port.FillRawPacketF12Data(&target, cursor, last));
        EXPECT_EQ(f12, cursor);
        EXPECT_EQ(0, std::memcmp(&untouched, &target, sizeof target));
    }
}

TEST_F(RMIPacketizerTest, FingerCountPacketAndBits)
{
    struct Case
    {
        uint32_t from;
        uint32_t to;
        bool announced;
    };
    const Case cases[] = {
        {3, 4, true}, {4, 3, true}, {2, 3, false}, {0, 1, false}, {1, 0, false},
        {5, 0, true}, {4, 4, false}, {4, 5, true}, {1, 2, false},
    };
    const uint32_t bits[6] = {0, eRawOneFinger, eRawTwoFingers, eRawThreeFingers, eRawThreeFingers, eRawThreeFingers};
    CTestRMIPDPort& port = Port(5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        F12(F12Block(5, c.from));
        m_Device.Forget();
        ++g_Now;
        F12(F12Block(5, c.to));
        EXPECT_EQ(1, m_Device.m_iSendCalls);
        const size_t lead = c.announced ? 1 : 0;
        ASSERT_EQ(5 + lead, Seen().size());
        if (c.announced)
        {
            SRawPacket announce;
            std::memset(&announce, 0, sizeof announce);
            announce.PacketType = ePacketExtendedWMode;
            announce.ExtendedW.SubType = eExtPacketFingerCount;
            announce.ExtendedW.FingerCount.FingerCount = static_cast<uint8_t>(c.to);
            announce.ExtendedW.FingerCount.TimeStamp = g_Now;
            ExpectSame(announce, Seen()[0]);
        }
        for (uint32_t i = 0; i < 5; ++i)
        {
            const SRawPacket& packet = Seen()[lead + i];
            SRawPacket expected = Blank(static_cast<int32_t>(i));
            if (i < c.to)
            {
                expected.Absolute.X = 100 + i;
                expected.Absolute.Y = 50;
                expected.Absolute.Z = 30;
                expected.Absolute.W = 5;
                expected.Absolute.Status = bits[c.to];
            }
            ExpectSame(expected, packet);
        }
        EXPECT_EQ(static_cast<int32_t>(c.to), port.GetFingerCount());
    }
}

TEST_F(RMIPacketizerTest, StateTwoAndFingersWithoutWidthOrPressure)
{
    Port(3);
    // Finger 0 in state 2; finger 1 present with a position but W = Z = 0; finger 2 in state 3,
    // which is no finger.
    F11(F11Block({{2, {0x10, 0x20, 0x21, 0x05, 0x30}}, {1, {0x40, 0x50, 0x55, 0x00, 0x00}}, {3, {9, 9, 9, 9, 9}}}));
    ASSERT_EQ(3u, Seen().size());
    SRawPacket first = Blank(0, eRawTwoFingers | eRawRMIFingerState2);
    first.Absolute.X = 0x101;
    first.Absolute.Y = 0x202;
    first.Absolute.W = 5;
    first.Absolute.Z = 0x30;
    ExpectSame(first, Seen()[0]);
    ExpectSame(Blank(1), Seen()[1]);
    ExpectSame(Blank(2), Seen()[2]);
}

TEST_F(RMIPacketizerTest, MaxFingerReportLimitsTheSlots)
{
    SetParameter("", "RMIMaxFingerReport", 2);
    CTestRMIPDPort& port = Port(5);
    F12(F12Block(5, 1));
    ASSERT_EQ(2u, Seen().size());
    EXPECT_EQ(0, Seen()[0].Absolute.FingerIndex);
    EXPECT_EQ(1, Seen()[1].Absolute.FingerIndex);
    m_Device.Forget();
    port.SendPacketsWithButtonBit();
    EXPECT_EQ(std::vector<uint32_t>({2}), m_Device.m_Counts);
}

TEST_F(RMIPacketizerTest, ExtendedDataGivesTheFingerAttributes)
{
    struct Case
    {
        const char* name;
        uint32_t layout;     // RMI4 capability bits
        size_t skipped;      // bytes between the finger blocks and the extended data
        std::vector<uint8_t> states;
        Bytes pairs;
        std::vector<std::pair<uint32_t, uint8_t>> attributes;
    };
    const Case cases[] = {
        {"codes 0 to 4", 0, 0, {1, 1, 1, 1, 1}, {0, 9, 1, 9, 2, 9, 3, 9, 4, 9},
         {{12, 0xFF}, {4, 9}, {6, 9}, {2, 9}, {10, 9}}},
        {"codes 5 to 7, and codes the table lacks", 0, 0, {1, 1, 1, 1, 1}, {5, 1, 6, 2, 7, 3, 8, 4, 0xFF, 5},
         {{15, 1}, {15, 2}, {12, 3}, {0, 0}, {0, 0}}},
        {"an absent finger gets none", 0, 0, {1, 0, 2, 1, 1}, {1, 7, 1, 7, 0, 7, 1, 7, 1, 7},
         {{4, 7}, {0, 0}, {12, 0xFF}, {4, 7}, {4, 7}}},
        {"relative data comes first", 1, 10, {1, 1, 1, 1, 1}, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5},
         {{4, 1}, {6, 2}, {2, 3}, {10, 4}, {15, 5}}},
        {"then the gesture bytes", 7, 12, {1, 1, 1, 1, 1}, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5},
         {{4, 1}, {6, 2}, {2, 3}, {10, 4}, {15, 5}}},
        {"a short block fills what it holds", 0, 0, {1, 1, 1, 1, 1}, {1, 1, 2, 2, 3},
         {{4, 1}, {6, 2}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestRMIPDPort& port = Port(5);
        m_Device.m_ulExtCapabilities4 = 0x8000;
        m_Device.m_ulRMI4Capabilities = c.layout;
        std::vector<SFinger> fingers;
        for (uint8_t state : c.states)
            fingers.push_back({state, {0x10, 0x10, 0x00, 0x11, 0x20}});
        Bytes block = F11Block(fingers);
        block.insert(block.end(), c.skipped, 0xEE);
        block.insert(block.end(), c.pairs.begin(), c.pairs.end());
        F11(block);
        // The finger-count packet leads: the attributes go to the finger packets behind it.
        ASSERT_EQ(6u, Seen().size());
        EXPECT_EQ(ePacketExtendedWMode, Seen()[0].PacketType);
        for (size_t i = 0; i < 5; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.attributes[i].first, Seen()[1 + i].Absolute.FingerAttribute1);
            EXPECT_EQ(c.attributes[i].second, Seen()[1 + i].Absolute.FingerAttribute2);
            EXPECT_EQ(c.attributes[i].first, port.m_KeptPackets[i].Absolute.FingerAttribute1);
        }
    }

    // Without the extended-data flag nothing follows the finger blocks.
    Port(1);
    m_Device.m_ulExtCapabilities4 = 0;
    F11({0x01, 0x10, 0x10, 0x00, 0x11, 0x20, 1, 9});
    ASSERT_EQ(1u, Seen().size());
    EXPECT_EQ(0u, Seen()[0].Absolute.FingerAttribute1);
}

TEST_F(RMIPacketizerTest, ABlockThatDoesNotFitIsSentWithoutCoordinates)
{
    // F11: finger 0 present, three of its five bytes there; the cursor stays after the state byte,
    // so the extended data is read from there.
    Port(1);
    m_Device.m_ulExtCapabilities4 = 0x8000;
    F11({0x01, 0x03, 0x44, 0xCC});
    ASSERT_EQ(1u, Seen().size());
    SRawPacket expected = Blank(0);
    expected.Absolute.FingerAttribute1 = 2;
    expected.Absolute.FingerAttribute2 = 0x44;
    ExpectSame(expected, Seen()[0]);

    // F12: the second finger's block is cut short.
    Port(2);
    Bytes block = F12Block(2, 2);
    block.resize(12);
    F12(block);
    ASSERT_EQ(2u, Seen().size());
    EXPECT_EQ(100, Seen()[0].Absolute.X);
    EXPECT_EQ(eRawTwoFingers, Seen()[0].Absolute.Status);
    ExpectSame(Blank(1), Seen()[1]);

    // Nothing at all.
    Port(2);
    EXPECT_EQ(1, m_pPort->ProcessSensorData(0x11, nullptr, 0));
    ASSERT_EQ(2u, Seen().size());
    ExpectSame(Blank(1), Seen()[1]);
}

TEST_F(RMIPacketizerTest, GpioButtons)
{
    struct Case
    {
        const char* name;
        uint32_t lines;
        uint8_t mask;
        uint8_t pressedValue;
        uint8_t data;
        uint32_t before;
        uint32_t after;
    };
    const Case cases[] = {
        {"line 0 pressed at 0, line 1 released", 2, 0x03, 0, 0xFE, 0, eRawLeftButton},
        {"a release takes the line's bit away", 2, 0x03, 0, 0xFE, eRawRightButton | eRawLeftButton, eRawLeftButton},
        {"pressed at 1", 3, 0x07, 1, 0x05, 0, eRawLeftButton | eRawMiddleButton},
        {"a line outside the mask", 2, 0x01, 0, 0xFC, 0, eRawLeftButton},
        {"a line beyond the count", 1, 0x03, 0, 0xFC, eRawRightButton, eRawLeftButton | eRawRightButton},
        {"lines 3 to 7 carry no button", 8, 0xFF, 0, 0x00, 0, eRawLeftButton | eRawRightButton | eRawMiddleButton},
        {"more than eight lines read eight", 12, 0xFF, 0, 0x00, 0, eRawLeftButton | eRawRightButton | eRawMiddleButton},
        {"a level no bit has", 3, 0x07, 2, 0x05, eRawLeftButton, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestRMIPDPort& port = Port(2);
        port.m_ulGpioCount = c.lines;
        port.m_ucGpioMask = c.mask;
        port.m_ucButtonPressedValue = c.pressedValue;
        port.m_ulButtonState = c.before;
        EXPECT_EQ(1, port.ProcessF30Data(&c.data, 1, 0));
        EXPECT_EQ(c.after, port.GetButtonState());
        EXPECT_EQ(0, m_Device.m_iSendCalls);
    }

    // Sent: a buttons-only packet; pressing holds the buttons, releasing starts the resends.
    CTestRMIPDPort& port = Port(2);
    port.m_ulGpioCount = 2;
    port.m_ucGpioMask = 0x03;
    const uint8_t press = 0xFE;
    EXPECT_EQ(1, port.ProcessF30Data(&press, 1, 1));
    ASSERT_EQ(1u, Seen().size());
    ExpectSame(Blank(ChwRMIPacketizer::kButtonsOnlyFinger, eRawLeftButton), Seen()[0]);
    EXPECT_EQ(1, port.GetButtonsHeld());
    EXPECT_EQ(0, port.GetButtonResendCountdown());

    // The buttons ride on every finger packet.
    m_Device.Forget();
    F12(F12Block(2, 1));
    ASSERT_EQ(2u, Seen().size());
    EXPECT_EQ(eRawLeftButton | eRawOneFinger, Seen()[0].Absolute.Status);
    EXPECT_EQ(eRawLeftButton, Seen()[1].Absolute.Status);
    EXPECT_EQ(0, port.GetButtonsHeld());
    // Without fingers they are held.
    F12(F12Block(2, 0));
    EXPECT_EQ(1, port.GetButtonsHeld());

    m_Device.Forget();
    const uint8_t release = 0xFF;
    EXPECT_EQ(1, port.ProcessF30Data(&release, 1, 1));
    ExpectSame(Blank(ChwRMIPacketizer::kButtonsOnlyFinger), Seen()[0]);
    EXPECT_EQ(80, port.GetButtonResendCountdown());
    EXPECT_EQ(1, port.GetButtonsHeld());

    // An empty block changes nothing but still sends.
    m_Device.Forget();
    port.m_ulButtonState = eRawRightButton;
    EXPECT_EQ(1, port.ProcessF30Data(nullptr, 0, 1));
    EXPECT_EQ(eRawRightButton, port.GetButtonState());
    ASSERT_EQ(1u, Seen().size());
}

TEST_F(RMIPacketizerTest, ButtonResend)
{
    CTestRMIPDPort& port = Port(2);
    port.m_ulGpioCount = 2;
    port.m_ucGpioMask = 0x03;
    // A report made while the right button was down.
    port.m_ulButtonState = eRawRightButton;
    F12(F12Block(2, 1));
    const uint8_t press = 0xFE;
    port.ProcessF30Data(&press, 1, 0);
    ASSERT_EQ(eRawLeftButton, port.GetButtonState());

    m_Device.Forget();
    g_Now += 10;
    EXPECT_EQ(1, port.SendPacketsWithButtonBit());
    EXPECT_EQ(std::vector<uint32_t>({2}), m_Device.m_Counts);
    ASSERT_EQ(2u, Seen().size());
    SRawPacket first = Blank(0, eRawOneFinger | eRawLeftButton);
    first.Absolute.X = 100;
    first.Absolute.Y = 50;
    first.Absolute.Z = 30;
    first.Absolute.W = 5;
    ExpectSame(first, Seen()[0]);
    ExpectSame(Blank(1, eRawLeftButton), Seen()[1]);

    // Released: 80 resends, the last one answering that no more is wanted.
    const uint8_t release = 0xFF;
    port.ProcessF30Data(&release, 1, 1);
    std::vector<int> results;
    for (int i = 0; i < 82; ++i)
        results.push_back(port.SendPacketsWithButtonBit());
    std::vector<int> expected(79, 1);
    expected.insert(expected.end(), {0, 0, 0});
    EXPECT_EQ(expected, results);
    EXPECT_EQ(0, port.GetButtonResendCountdown());

    // A countdown running while a button is down again does not count.
    port.ProcessF30Data(&release, 1, 1);
    port.ProcessF30Data(&press, 1, 0);
    EXPECT_EQ(1, port.SendPacketsWithButtonBit());
    EXPECT_EQ(80, port.GetButtonResendCountdown());
    // A report ends the countdown.
    F12(F12Block(2, 1));
    EXPECT_EQ(0, port.GetButtonResendCountdown());

    // More slots than the kept packets: nothing is sent.
    m_Device.Forget();
    m_Device.m_ulFingerCount = 11;
    EXPECT_EQ(0, port.SendPacketsWithButtonBit());
    EXPECT_EQ(0, m_Device.m_iSendCalls);
}

TEST_F(RMIPacketizerTest, ReInitializeAfterAReset)
{
    SetParameter("", "RMIButtonPressedValue", 1);
    CTestRMIPDPort& port = Port(5);
    port.m_ulGpioCount = 1;
    port.m_ucGpioMask = 1;
    const uint8_t pressed = 0x01;
    port.ProcessF30Data(&pressed, 1, 1);
    F12(F12Block(5, 4));
    port.ProcessF30Data(&pressed, 1, 0);
    const uint8_t released = 0x00;
    port.ProcessF30Data(&released, 1, 1);
    ASSERT_EQ(1, port.GetButtonPressedValue());
    ASSERT_EQ(80, port.GetButtonResendCountdown());

    port.ReInitialize();
    EXPECT_EQ(0, port.GetFingerCount());
    EXPECT_EQ(0, port.GetButtonPressedValue());
    EXPECT_EQ(0u, port.GetButtonState());
    EXPECT_EQ(0, port.GetButtonsHeld());
    EXPECT_EQ(0, port.GetButtonResendCountdown());
    // A line level of 0 now means pressed; four fingers are news again.
    port.ProcessF30Data(&released, 1, 0);
    EXPECT_EQ(eRawLeftButton, port.GetButtonState());
    m_Device.Forget();
    F12(F12Block(5, 4));
    EXPECT_EQ(ePacketExtendedWMode, Seen()[0].PacketType);
}

TEST_F(RMIPacketizerTest, ForceValues)
{
    struct Case
    {
        const char* name;
        uint32_t arraySize;  // 0: no array
        uint32_t capabilities;
        Bytes data;
        std::vector<int32_t> forces;
    };
    const Case cases[] = {
        {"three sensors", 3, 3, {0x01, 0x02, 0x03, 0x10, 0x20, 0x30, 0x00}, {0x0110, 0x0220, 0x0330}},
        {"the low four bits count", 3, 0x13, {0x01, 0x02, 0x03, 0x10, 0x20, 0x30}, {0x0110, 0x0220, 0x0330}},
        {"no more than the array holds", 2, 3, {0x01, 0x02, 0x03, 0x10, 0x20, 0x30}, {0x0110, 0x0220}},
        {"no more than the block holds", 3, 3, {0x01, 0x02, 0x03, 0x10}, {0x0110, -1, -1}},
        {"no array", 0, 3, {0x01, 0x02, 0x03, 0x10, 0x20, 0x30}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestRMIPDPort& port = Port(2);
        m_Device.FreeGroupBuffers();
        if (c.arraySize)
            m_Device.MakeGroupBuffers(3, c.arraySize);
        m_Device.m_ulForceCapabilities = c.capabilities;
        for (uint32_t i = 0; i < m_Device.GetForceValueCount(); ++i)
            m_Device.GetForceValues()[i] = -1;
        EXPECT_EQ(1, port.ProcessF21Data(c.data.data(), static_cast<uint32_t>(c.data.size())));
        const int32_t* forces = m_Device.GetForceValues();
        EXPECT_EQ(c.forces, std::vector<int32_t>(forces, forces + m_Device.GetForceValueCount()));
        EXPECT_EQ(0, m_Device.m_iSendCalls);
    }
}

TEST_F(RMIPacketizerTest, PacketLogIsMadeOnFirstUseAndMarksEachBlock)
{
    CTestRMIPDPort& port = Port(5);
    CKbcTransactionLogger* log = port.GetPacketLogger();
    ASSERT_NE(nullptr, log);
    EXPECT_EQ(80000u, log->Size());
    EXPECT_EQ(log, port.GetPacketLogger());

    const Bytes f11 = {0x00, 0x00, 0xA1};
    const uint8_t f30 = 0x5A;
    const Bytes f21 = {0x07, 0x08};
    port.ProcessSensorData(0x11, f11.data(), 3);
    port.ProcessSensorData(0x12, f21.data(), 2);
    port.ProcessF30Data(&f30, 1, 0);
    port.ProcessF21Data(f21.data(), 2);
    EXPECT_EQ(std::vector<std::string>({"S202", "R 00", "R 00", "R A1", "E202", "S214", "R 07", "R 08", "E214", "S204",
                                        "R 5A", "E204", "S211", "R 07", "R 08", "E211"}),
              BusLogEntries(log));
}

TEST_F(RMIPacketizerTest, RandomBlocksNeverBreakThePacketizer)
{
    std::mt19937 random(20261217);
    auto pick = [&](uint32_t below) { return static_cast<uint32_t>(random() % below); };
    CTestRMIPDPort& port = Port(5);
    m_Device.MakeGroupBuffers(3, 2);
    Bytes block(300);
    for (int round = 0; round < 3000; ++round)
    {
        SCOPED_TRACE(round);
        const uint32_t choice = pick(8);
        if (choice == 0)
        {
            // The device information changes under the packetizer, as a re-detection does.
            const uint32_t fingers[] = {0, 1, 2, 5, 10, 11, 255, 0xFFFFFFFF};
            m_Device.m_ulFingerCount = fingers[pick(8)];
            m_Device.m_ulExtCapabilities4 = pick(2) ? 0x8000 : 0;
            m_Device.m_ulRMI4Capabilities = pick(8);
            m_Device.m_ulForceCapabilities = pick(16);
            m_Device.m_ePort = pick(2) ? ePortRMISMBus : ePortRMII2C;
            port.m_lMaxFingerReport = pick(3) ? -1 : static_cast<int32_t>(pick(12));
            port.m_ulGpioCount = pick(12);
            port.m_ucGpioMask = static_cast<uint8_t>(random());
            continue;
        }
        for (uint8_t& byte : block)
            byte = static_cast<uint8_t>(random());
        const uint32_t length = pick(pick(2) ? 40 : 300);
        m_Device.Forget();
        switch (choice)
        {
        case 1:
        case 2:
            port.ProcessSensorData(0x11, block.data(), length);
            break;
        case 3:
        case 4:
            port.ProcessSensorData(0x12, block.data(), length);
            break;
        case 5:
            port.ProcessF30Data(block.data(), length, static_cast<int>(pick(2)));
            break;
        case 6:
            port.ProcessF21Data(block.data(), length);
            break;
        default:
            port.SendPacketsWithButtonBit();
            break;
        }
        EXPECT_LE(m_Device.m_iSendCalls, 1);
        for (uint32_t count : m_Device.m_Counts)
            EXPECT_LE(count, ChwRMIPacketizer::kMaxReportPackets);
        // The device took every packet: no finger index beyond its slots.
        for (int result : m_Device.m_Results)
            EXPECT_EQ(1, result);
        for (const SRawPacket& packet : Seen())
            if (packet.PacketType == ePacketAbsolute)
            {
                EXPECT_LT(packet.Absolute.FingerIndex, 10);
            }
    }
}
}  // namespace
