// The PS/2 packetizer fed with the emulated touchpad's reports: a hook subclass records the packets
// it sends, the alerts it raises and, through a real PS/2 byte port's packet log, the event marks
// it logs. The driver's millisecond clock is injected.
#include "PS2Packetizer.h"

#include "EmulatedPS2Touchpad.h"
#include "MillisecondClock.h"
#include "OsPS2Port.h"
#include "PointingDevice.h"
#include "TempRoot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
using Bytes = std::vector<uint8_t>;
using Touchpad = CEmulatedPS2Touchpad;

uint32_t g_Now = 1000;
uint32_t TestClock() { return g_Now; }

// Controller status bits the hook below turns into error flags, and a status whose byte is dropped.
const uint8_t kParity = 0x80;
const uint8_t kTimeout = 0x40;
const uint8_t kDropped = 0xFF;

// A pointing device whose port number and PS/2 byte port the test chooses.
class CTestDevice : public CPointingDevice
{
public:
    CosPS2Port* GetPS2Port() override { return m_pPS2Port; }
    uint32_t GetPortNum() override { return m_ulPortNum; }
    void SetGuest(CPointingDevice* guest) { m_pPassThruDevice = guest; }

    CosPS2Port* m_pPS2Port = nullptr;
    uint32_t m_ulPortNum = 0;
};

struct SSent
{
    SRawPacket packet;
    int passThrough;
};

// The device port's hooks: packets and alerts are recorded; a byte's status flags errors as a port
// without multiplexing does, and 0x00 after 0xAA is a hot plug.
class CRecordingPacketizer : public ChwPS2Packetizer
{
public:
    explicit CRecordingPacketizer(CPointingDevice* device) : m_pDevice(device) {}

    CPointingDevice* GetPointingDevice() override { return m_pDevice; }
    void SynchronizeExecution() override {}
    void DeSynchronizeExecution() override {}
    int SendPacket(SRawPacket* packet, int passThrough) override
    {
        m_Sent.push_back({*packet, passThrough});
        return 1;
    }
    void SendAlert(EAlert alert) override { m_Alerts.push_back(alert); }
    int DataByteError(uint8_t, uint8_t status, int32_t& parityError, int32_t& timeoutError) override
    {
        if (status == kDropped)
            return 1;
        if (status & kParity)
            parityError = 1;
        if (status & kTimeout)
            timeoutError = 1;
        return 0;
    }
    int PotentialHotPlug(uint8_t data, uint8_t, uint8_t previous) override { return data == 0x00 && previous == 0xAA; }

    void ArmTimerTick() { m_bTimerPending = 1; }

    CPointingDevice* m_pDevice;
    std::vector<SSent> m_Sent;
    std::vector<EAlert> m_Alerts;
};

// What the device information says of the device; the flags are the derived feature flags.
struct SSetup
{
    EDeviceType kind = edtTouchPad;
    uint32_t format = PS2_PACKET_FORMAT_NEW_ABSOLUTE;
    uint32_t capabilities = 0;
    uint32_t ext1 = 0;
    uint32_t ext4 = 0;
    bool f8 = false;
    bool f9 = false;
    bool f10 = false;
    bool f11 = false;
    bool pen = false;
};

SSetup WMode()
{
    SSetup setup;
    setup.f9 = true;
    setup.f11 = true;
    return setup;
}

class PS2PacketizerTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        g_Now = 1000;
        SetMillisecondClockForTesting(TestClock);
        m_Device.m_pPS2Port = &m_PS2Port;
        m_Device.m_ulPortNum = 2;
    }
    void TearDown() override { SetMillisecondClockForTesting(nullptr); }

    void Setup(const SSetup& setup)
    {
        m_Device.m_eDeviceType = setup.kind;
        m_Device.m_ulPacketFormat = setup.format;
        m_Device.m_ulCapabilities = setup.capabilities;
        m_Device.m_ulExtCapabilities1 = setup.ext1;
        m_Device.m_ulExtCapabilities4 = setup.ext4;
        m_Device.m_ulF8 = setup.f8;
        m_Device.m_ulF9 = setup.f9;
        m_Device.m_ulF10 = setup.f10;
        m_Device.m_ulF11 = setup.f11;
        m_Device.m_ulPenFlag = setup.pen;
    }
    void Guest(EDeviceType kind)
    {
        m_Guest.m_eDeviceType = kind;
        m_Device.SetGuest(&m_Guest);
    }

    void Feed(const Bytes& bytes, uint8_t status = 0)
    {
        for (uint8_t byte : bytes)
            m_Packetizer.ProcessData(byte, status);
    }
    // The packets sent since the last call.
    std::vector<SSent> Sent()
    {
        std::vector<SSent> sent;
        sent.swap(m_Packetizer.m_Sent);
        return sent;
    }
    // The one packet sent since the last call.
    SRawPacket One()
    {
        const std::vector<SSent> sent = Sent();
        EXPECT_EQ(1u, sent.size());
        return sent.empty() ? SRawPacket{} : sent[0].packet;
    }
    // The event marks logged since the last call; every mark is a closing one.
    std::vector<int> Events()
    {
        std::vector<int> events;
        uint32_t word;
        while (m_PS2Port.GetPacketLogger()->GetKTLControlData(word))
        {
            EXPECT_EQ(static_cast<uint32_t>(CKbcTransactionInfo::ePortEvent), word >> 8 & 3);
            EXPECT_EQ(0u, word >> 10 & 1);
            events.push_back(static_cast<int>(word & 0xFF));
        }
        return events;
    }
    std::vector<EAlert> Alerts()
    {
        std::vector<EAlert> alerts;
        alerts.swap(m_Packetizer.m_Alerts);
        return alerts;
    }

    CosPS2Port m_PS2Port;
    // The guest outlives the touchpad, whose destructor unlinks the guest it carries.
    CTestDevice m_Guest;
    CTestDevice m_Device;
    CRecordingPacketizer m_Packetizer{&m_Device};
};

Touchpad::SAbsoluteReport Finger(uint32_t x, uint32_t y, uint8_t z, uint8_t w = 0)
{
    Touchpad::SAbsoluteReport report;
    report.x = x;
    report.y = y;
    report.z = z;
    report.w = w;
    return report;
}

const int kPortMark = 2;  // the port number the test device answers

// --- Sync, dropped bytes and the flush ---

TEST_F(PS2PacketizerTest, ASyncErrorSlidesTheWindowByOneByte)
{
    Setup(SSetup());
    Bytes bytes = Touchpad::AbsoluteReport(Finger(100, 200, 30));
    bytes.insert(bytes.begin(), 0x00);
    Feed(Bytes(bytes.begin(), bytes.begin() + 6));
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(Events(), ElementsAre(eEventSyncError));
    EXPECT_EQ(6, m_Packetizer.GetByteCount());

    Feed({bytes[6]});
    const SRawPacket packet = One();
    EXPECT_EQ(100, packet.Absolute.X);
    EXPECT_EQ(200, packet.Absolute.Y);
    EXPECT_THAT(Events(), ElementsAre(eEventPacketAbsolute + kPortMark));

    // The older layout slides the same way but logs nothing for it.
    SSetup old;
    old.format = 1;
    Setup(old);
    Touchpad::SOldAbsoluteReport report;
    report.x = 300;
    bytes = Touchpad::OldAbsoluteReport(report);
    bytes.insert(bytes.begin(), 0x00);
    Feed(bytes);
    EXPECT_EQ(300, One().Absolute.X);
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(PS2PacketizerTest, AByteTheDevicePortRefusesNeverEntersTheWindow)
{
    Setup(SSetup());
    const Bytes bytes = Touchpad::AbsoluteReport(Finger(100, 200, 30));
    Feed(Bytes(bytes.begin(), bytes.begin() + 3));
    m_Packetizer.ProcessData(0x42, kDropped);
    Feed(Bytes(bytes.begin() + 3, bytes.end()));
    EXPECT_EQ(100, One().Absolute.X);
}

TEST_F(PS2PacketizerTest, FlushForgetsTheWindowTheCountAndTheErrorFlags)
{
    Setup(SSetup());
    m_Packetizer.SetIgnoreParity(0);
    const Bytes bytes = Touchpad::AbsoluteReport(Finger(100, 200, 30));
    Feed(Bytes(bytes.begin(), bytes.begin() + 3), kParity | kTimeout);
    m_Packetizer.FlushPacketizer();
    EXPECT_EQ(0, m_Packetizer.GetByteCount());
    EXPECT_EQ(0u, m_Packetizer.GetNewerWord());
    EXPECT_EQ(0u, m_Packetizer.GetOlderWord());
    // The flagged bytes are gone with their flags: the next packet goes through whole.
    m_Packetizer.SetIgnoreTimeout(0);
    Feed(bytes);
    EXPECT_EQ(100, One().Absolute.X);
}

// --- The new absolute layout ---

struct SAbsoluteCase
{
    const char* name;
    SSetup setup;
    Touchpad::SAbsoluteReport report;
    int32_t x, y;
    uint8_t z;
    uint32_t w;
    uint32_t status;
};

TEST_F(PS2PacketizerTest, NewAbsoluteLayoutByDeviceFlags)
{
    SSetup plain;
    SSetup lowBits;
    lowBits.f8 = true;
    lowBits.f11 = true;
    SSetup multi = WMode();
    multi.capabilities = 0x2;
    SSetup pen = WMode();
    pen.pen = true;
    SSetup noReport = WMode();
    noReport.f11 = false;
    Touchpad::SAbsoluteReport inLowBits = Finger(0x101, 0x200, 0x30, 0x9);
    inLowBits.wInPositionBits = true;
    Touchpad::SAbsoluteReport lowBitsNoZ = inLowBits;
    lowBitsNoZ.z = 0;

    const SAbsoluteCase cases[] = {
        {"plain", plain, Finger(0x1234, 0x0ABC, 0x50), 0x1234, 0x0ABC, 0x50, 0, 0},
        {"flags without W mode", plain, Finger(8191, 8191, 1, 0xD), 8191, 8191, 1, 0, 0x58},
        {"W in the position bits", lowBits, inLowBits, 0x100, 0x200, 0x30, 9, 0},
        {"W in the position bits, no pressure", lowBits, lowBitsNoZ, 0x100, 0x200, 0, 0, 0},
        {"W 0 on a multi-finger pad", multi, Finger(10, 20, 40, 0), 10, 20, 40, 4, 0x400},
        {"W 1 on a multi-finger pad", multi, Finger(10, 20, 40, 1), 10, 20, 40, 4, 0x800},
        {"W 0 without pressure", multi, Finger(10, 20, 0, 0), 10, 20, 0, 4, 0},
        {"W 1 on a single-finger pad", WMode(), Finger(10, 20, 40, 1), 10, 20, 40, 4, 0},
        {"W 2 with a pen", pen, Finger(10, 20, 40, 2), 10, 20, 40, 2, 0x80},
        {"W 2 without a pen", WMode(), Finger(10, 20, 40, 2), 10, 20, 40, 2, 0},
        {"W 3 without a guest", WMode(), Finger(10, 20, 40, 3), 10, 20, 40, 4, 0},
        {"W 5", WMode(), Finger(10, 20, 40, 5), 10, 20, 40, 5, 0},
        {"W 15", WMode(), Finger(4095, 4096, 255, 15), 4095, 4096, 255, 15, 0},
        {"W without W reporting", noReport, Finger(10, 20, 40, 6), 10, 20, 40, 0, 0},
    };
    for (const SAbsoluteCase& c : cases)
    {
        Setup(c.setup);
        g_Now += 7;
        Feed(Touchpad::AbsoluteReport(c.report));
        const SRawPacket packet = One();
        EXPECT_EQ(ePacketAbsolute, packet.PacketType) << c.name;
        EXPECT_EQ(c.x, packet.Absolute.X) << c.name;
        EXPECT_EQ(c.y, packet.Absolute.Y) << c.name;
        EXPECT_EQ(c.z, packet.Absolute.Z) << c.name;
        EXPECT_EQ(c.w, packet.Absolute.W) << c.name;
        EXPECT_EQ(c.status, packet.Absolute.Status) << c.name;
        EXPECT_EQ(g_Now, packet.Absolute.TimeStamp) << c.name;
        EXPECT_THAT(Events(), ElementsAre(eEventPacketAbsolute + kPortMark)) << c.name;
    }
}

struct SButtonCase
{
    const char* name;
    SSetup setup;
    bool swap;
    bool left, right, differ0, differ1;
    uint32_t extendedCount, extended;
    bool sent;
    uint32_t status;
    int32_t x, y;  // of the report 0xFF, 0xFF
};

TEST_F(PS2PacketizerTest, ButtonsOfTheNewAbsoluteLayout)
{
    SSetup plain;
    SSetup four;
    four.f10 = true;
    SSetup middle;
    middle.capabilities = 1u << 10;
    SSetup middleByExt4;
    middleByExt4.ext4 = 1u << 20;
    SSetup noMiddleByExt4;
    noMiddleByExt4.ext4 = 1u << 20 | 1u << 8;
    SSetup extended;
    extended.ext1 = 4u << 12;

    const SButtonCase cases[] = {
        {"left", plain, false, true, false, false, false, 0, 0, true, 0x04, 0xFF, 0xFF},
        {"right", plain, false, false, true, false, false, 0, 0, true, 0x01, 0xFF, 0xFF},
        {"left swapped", plain, true, true, false, false, false, 0, 0, true, 0x01, 0xFF, 0xFF},
        {"right swapped", plain, true, false, true, false, false, 0, 0, true, 0x04, 0xFF, 0xFF},
        {"up", four, false, false, false, true, false, 0, 0, true, 0x100, 0xFF, 0xFF},
        {"down with left", four, false, true, false, false, true, 0, 0, true, 0x204, 0xFF, 0xFF},
        {"middle", middle, false, false, false, true, false, 0, 0, true, 0x02, 0xFF, 0xFF},
        {"middle by ext. capabilities 4", middleByExt4, false, false, false, true, false, 0, 0, true, 0x02, 0xFF, 0xFF},
        {"no middle with bit 8", noMiddleByExt4, false, false, false, true, false, 0, 0, false, 0, 0, 0},
        {"unexpected difference 0", plain, false, true, false, true, false, 0, 0, false, 0, 0, 0},
        {"unexpected difference 1", plain, false, false, false, false, true, 0, 0, false, 0, 0, 0},
        {"extended buttons 1 and 3", extended, false, false, false, false, false, 4, 0xA, true, 0xA0000, 0xFC, 0xFC},
        {"extended buttons 0 and 2", extended, false, true, false, false, false, 4, 0x5, true, 0x50004, 0xFC, 0xFC},
        {"extended buttons none pressed", extended, false, false, false, false, false, 4, 0, true, 0, 0xFC, 0xFC},
        {"difference 0 beside extended buttons", extended, false, false, false, true, false, 0, 0, true, 0, 0xFF, 0xFF},
    };
    for (const SButtonCase& c : cases)
    {
        Setup(c.setup);
        m_Packetizer.SetLRButtonsSwap(c.swap);
        Touchpad::SAbsoluteReport report = Finger(0xFF, 0xFF, 30);
        report.left = c.left;
        report.right = c.right;
        report.differ0 = c.differ0;
        report.differ1 = c.differ1;
        report.extendedButtonCount = c.extendedCount;
        report.extendedButtons = c.extended;
        Feed(Touchpad::AbsoluteReport(report));
        const std::vector<SSent> sent = Sent();
        EXPECT_EQ(0, m_Packetizer.GetByteCount()) << c.name;
        if (!c.sent)
        {
            EXPECT_THAT(sent, IsEmpty()) << c.name;
            EXPECT_THAT(Events(), ElementsAre(eEventUnexpectedButtons)) << c.name;
            continue;
        }
        ASSERT_EQ(1u, sent.size()) << c.name;
        EXPECT_EQ(c.status, sent[0].packet.Absolute.Status) << c.name;
        EXPECT_EQ(c.x, sent[0].packet.Absolute.X) << c.name;
        EXPECT_EQ(c.y, sent[0].packet.Absolute.Y) << c.name;
        Events();
    }
}

// --- Extended W: secondary fingers, finger counts and Trundix data ---

TEST_F(PS2PacketizerTest, ExtendedWPacketsBySubKind)
{
    SSetup setup = WMode();
    setup.capabilities = 0x2;
    setup.ext1 = 1u << 18;
    setup.f10 = true;
    Setup(setup);

    Touchpad::SSecondaryFingerReport secondary;
    secondary.x = 0x1A46;
    secondary.y = 0x0102;
    secondary.z = 0x56;
    secondary.left = true;
    g_Now = 5000;
    Feed(Touchpad::SecondaryFingerReport(secondary));
    SRawPacket packet = One();
    ASSERT_EQ(ePacketExtendedWMode, packet.PacketType);
    ASSERT_EQ(eExtPacketSecondaryFinger, packet.ExtendedW.SubType);
    const SSecondaryFingerPacket& finger = packet.ExtendedW.SecondaryFinger;
    EXPECT_EQ(0x1A46, finger.X);
    EXPECT_EQ(0x0102, finger.Y);
    EXPECT_EQ(0x56, finger.Z);
    EXPECT_EQ(1, finger.FingerIndex);
    EXPECT_EQ(0u, finger.W);
    EXPECT_EQ(0u, finger.FingerAttribute1);
    EXPECT_EQ(0u, finger.FingerAttribute2);
    EXPECT_EQ(5000u, finger.TimeStamp);
    // No packet before it carried three fingers.
    EXPECT_EQ(eRawLeftButton | eRawTwoFingers, finger.Status);
    EXPECT_THAT(Events(), ElementsAre(eEventPacketAbsolute + kPortMark));

    // After three fingers, or a count of three, the second finger stands for three or more.
    Feed(Touchpad::AbsoluteReport(Finger(10, 20, 40, 1)));
    EXPECT_EQ(eRawThreeFingers, One().Absolute.Status);
    Feed(Touchpad::SecondaryFingerReport(secondary));
    EXPECT_EQ(eRawLeftButton | eRawThreeFingers, One().ExtendedW.SecondaryFinger.Status);

    Touchpad::SFingerCountReport count;
    count.count = 3;
    count.valueA = 0x11;
    count.valueB = 0x22;
    count.left = true;
    g_Now = 6000;
    Bytes bytes = Touchpad::FingerCountReport(count);
    bytes[3] ^= 1;  // an up button beside the left one: only the low byte of the status stays
    Feed(bytes);
    packet = One();
    ASSERT_EQ(eExtPacketFingerCount, packet.ExtendedW.SubType);
    EXPECT_EQ(3, packet.ExtendedW.FingerCount.FingerCount);
    EXPECT_EQ(0x11u, packet.ExtendedW.FingerCount.ValueA);
    EXPECT_EQ(0x22u, packet.ExtendedW.FingerCount.ValueB);
    EXPECT_EQ(eRawLeftButton, packet.ExtendedW.FingerCount.Status);
    EXPECT_EQ(6000u, packet.ExtendedW.FingerCount.TimeStamp);
    Feed(Touchpad::AbsoluteReport(Finger(10, 20, 40, 0)));
    EXPECT_EQ(eRawTwoFingers, One().Absolute.Status);
    Feed(Touchpad::FingerCountReport(count));
    One();
    Feed(Touchpad::SecondaryFingerReport(secondary));
    EXPECT_EQ(eRawLeftButton | eRawThreeFingers, One().ExtendedW.SecondaryFinger.Status);

    Touchpad::STrundixReport trundix;
    trundix.value = -3;
    trundix.data = 5;
    trundix.right = true;
    g_Now = 7000;
    Feed(Touchpad::TrundixReport(trundix));
    packet = One();
    ASSERT_EQ(eExtPacketTrundixData, packet.ExtendedW.SubType);
    EXPECT_EQ(-3, packet.ExtendedW.Trundix.StripDelta);
    EXPECT_EQ(0u, packet.ExtendedW.Trundix.Data[0] | packet.ExtendedW.Trundix.Data[1] | packet.ExtendedW.Trundix.Data[2]);
    EXPECT_EQ(eRawRightButton, packet.ExtendedW.Trundix.Status);
    EXPECT_EQ(7000u, packet.ExtendedW.Trundix.TimeStamp);
    Events();

    // Kinds other than 0, 1 and 2, and b6.7, are refused.
    for (uint8_t b6 : {0x30, 0x70, 0x90, 0x80})
    {
        Feed(Touchpad::ExtendedWReport(1, 2, 3, b6));
        EXPECT_THAT(Sent(), IsEmpty()) << int(b6);
        EXPECT_THAT(Events(), ElementsAre(eEventExtendedWRejected)) << int(b6);
        EXPECT_EQ(0, m_Packetizer.GetByteCount());
    }
    // Without extended W mode, W 2 is an ordinary finger.
    setup.ext1 = 0;
    Setup(setup);
    Feed(Touchpad::SecondaryFingerReport(secondary));
    EXPECT_EQ(ePacketAbsolute, One().PacketType);
}

TEST_F(PS2PacketizerTest, SecondaryWAndClassificationWords)
{
    SSetup setup = WMode();
    setup.ext1 = 1u << 18;
    setup.ext4 = 1u << 11;
    Setup(setup);
    // W below 2 is rebuilt from b5.1, b6.1 and b3.0.
    Feed(Touchpad::AbsoluteReport(Finger(0x02, 0x02, 0x41, 0)));
    EXPECT_EQ(0xFu, One().Absolute.W);
    Feed(Touchpad::AbsoluteReport(Finger(0x00, 0x00, 0x40, 1)));
    EXPECT_EQ(4u, One().Absolute.W);
    Feed(Touchpad::AbsoluteReport(Finger(0x02, 0x00, 0x40, 5)));
    EXPECT_EQ(5u, One().Absolute.W);
    // A secondary finger's W from b2.0, b3.0 and b6.0: bit 1 of x, y and z.
    Touchpad::SSecondaryFingerReport secondary;
    secondary.x = 0x2;
    secondary.z = 0x2;
    Feed(Touchpad::SecondaryFingerReport(secondary));
    EXPECT_EQ(0xDu, One().ExtendedW.SecondaryFinger.W);
    secondary.x = 0;
    secondary.z = 0;
    Feed(Touchpad::SecondaryFingerReport(secondary));
    EXPECT_EQ(4u, One().ExtendedW.SecondaryFinger.W);

    // The classification word from Z and W.
    setup.ext4 = 1u << 15;
    Setup(setup);
    struct
    {
        uint8_t z;
        uint8_t w;
        uint32_t word;
    } const words[] = {{6, 10, 10}, {6, 4, 0},   {20, 4, 4},   {20, 6, 6},   {20, 12, 12}, {20, 13, 13},
                       {20, 14, 14}, {20, 15, 15}, {20, 5, 0}, {20, 10, 0}, {20, 0, 4},   {0, 1, 4}};
    for (const auto& c : words)
    {
        Feed(Touchpad::AbsoluteReport(Finger(10, 20, c.z, c.w)));
        const SRawPacket packet = One();
        EXPECT_EQ(c.word, packet.Absolute.FingerAttribute1) << int(c.z) << " " << int(c.w);
        EXPECT_EQ(0, packet.Absolute.FingerAttribute2);
    }
    setup.ext4 = 1u << 15 | 1u << 11;
    Setup(setup);
    secondary.x = 0x2;
    secondary.y = 0x2;
    secondary.z = 0x2;  // W 15
    Feed(Touchpad::SecondaryFingerReport(secondary));
    SRawPacket packet = One();
    EXPECT_EQ(15u, packet.ExtendedW.SecondaryFinger.FingerAttribute1);
    EXPECT_EQ(0u, packet.ExtendedW.SecondaryFinger.FingerAttribute2);
    secondary.z = 0x0C;  // Z 12 and W 11
    Feed(Touchpad::SecondaryFingerReport(secondary));
    packet = One();
    EXPECT_EQ(0xBu, packet.ExtendedW.SecondaryFinger.W);
    EXPECT_EQ(0u, packet.ExtendedW.SecondaryFinger.FingerAttribute1);
}

// --- Pass-through: the guest's packets inside the touchpad's ---

TEST_F(PS2PacketizerTest, GuestPacketsByGuestKind)
{
    struct
    {
        EDeviceType kind;
        int event;
        EPacketType type;
        int32_t x, y, wheel;
        uint32_t status;
    } const cases[] = {
        {edtStandard, eEventPacketGuestRelative, ePacketRelative, -2, 5, 0, 0x06},
        {edtOrvaneStick, eEventPacketGuestRelative, ePacketRelative, -2, 5, 0, 0x06},
        {edtWheelmouse, eEventPacketGuestWheel, ePacketRelative, -2, 5, -3, 0x06},
        {edt5BtnWheelmouse, eEventPacketGuest5BtnWheel, ePacketRelative, -2, 5, -3, 0x04000006},
        {edtNublet, eEventPacketGuestStick, ePacketAbsolute, -3, 10, 0, 0x01},
    };
    for (const auto& c : cases)
    {
        Setup(WMode());
        Guest(c.kind);
        Bytes bytes;
        if (c.kind == edtNublet)
        {
            Touchpad::SGuestStickReport report;
            report.x = -3;
            report.y = 10;
            report.z = 0x30;
            report.right = true;
            bytes = Touchpad::GuestStickReport(report);
        }
        else
        {
            Touchpad::SGuestReport report;
            report.dx = -2;
            report.dy = 5;
            report.left = true;
            report.middle = true;
            report.fiveButtons = c.kind == edt5BtnWheelmouse;
            report.wheel = -3;
            report.button5 = true;
            bytes = Touchpad::GuestReport(report);
        }
        g_Now += 3;
        Feed(bytes);
        const std::vector<SSent> sent = Sent();
        ASSERT_EQ(1u, sent.size()) << c.kind;
        const SRawPacket& packet = sent[0].packet;
        EXPECT_EQ(1, sent[0].passThrough) << c.kind;
        EXPECT_EQ(c.type, packet.PacketType) << c.kind;
        if (c.type == ePacketRelative)
        {
            EXPECT_EQ(c.x, packet.Relative.DeltaX) << c.kind;
            EXPECT_EQ(c.y, packet.Relative.DeltaY) << c.kind;
            EXPECT_EQ(c.wheel, packet.Relative.Wheel) << c.kind;
        }
        else
        {
            EXPECT_EQ(c.x, packet.Absolute.X);
            EXPECT_EQ(c.y, packet.Absolute.Y);
            EXPECT_EQ(0x30, packet.Absolute.Z);
        }
        EXPECT_EQ(c.status, *packet.Status()) << c.kind;
        EXPECT_EQ(g_Now, *packet.TimeStamp()) << c.kind;
        EXPECT_THAT(Events(), ElementsAre(c.event + kPortMark)) << c.kind;
        EXPECT_EQ(0, m_Packetizer.GetByteCount());
    }
    // A guest of another kind sends nothing.
    Guest(edtControlBar);
    Feed(Touchpad::GuestReport(Touchpad::SGuestReport()));
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(PS2PacketizerTest, TheLastTouchpadPacketIsResentWhenItsButtonsChanged)
{
    Setup(WMode());
    Guest(edtNublet);
    Touchpad::SGuestStickReport stick;
    stick.x = 7;
    // Nothing of the touchpad sent yet: only the guest's packet.
    Feed(Touchpad::GuestStickReport(stick));
    ASSERT_EQ(1u, Sent().size());

    Touchpad::SAbsoluteReport pressed = Finger(300, 400, 50, 4);
    pressed.left = true;
    Feed(Touchpad::AbsoluteReport(pressed));
    EXPECT_EQ(eRawLeftButton, One().Absolute.Status);
    // The same buttons: no resend.
    stick.padLeft = true;
    Feed(Touchpad::GuestStickReport(stick));
    EXPECT_EQ(1u, Sent().size());
    // Released with the guest's packet: the touchpad's last packet again, with its left released.
    stick.padLeft = false;
    stick.padRight = true;
    g_Now += 9;
    Feed(Touchpad::GuestStickReport(stick));
    const std::vector<SSent> sent = Sent();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(0, sent[0].passThrough);
    EXPECT_EQ(300, sent[0].packet.Absolute.X);
    EXPECT_EQ(eRawRightButton, sent[0].packet.Absolute.Status);
    EXPECT_EQ(1000u, sent[0].packet.Absolute.TimeStamp);
    EXPECT_EQ(1, sent[1].passThrough);
    EXPECT_EQ(7, sent[1].packet.Absolute.X);
    // The kept packet has the new buttons: the next guest packet with them sends nothing more.
    Feed(Touchpad::GuestStickReport(stick));
    EXPECT_EQ(1u, Sent().size());
}

// --- Other layouts ---

TEST_F(PS2PacketizerTest, OldAbsoluteLayout)
{
    SSetup setup;
    setup.format = 1;
    Setup(setup);
    Touchpad::SOldAbsoluteReport report;
    report.x = 0x1ABC;
    report.y = 0x0123;
    report.z = 0xC5;
    report.left = true;
    report.byte5Bit7 = true;
    Feed(Touchpad::OldAbsoluteReport(report));
    SRawPacket packet = One();
    EXPECT_EQ(0x1ABC, packet.Absolute.X);
    EXPECT_EQ(0x0123, packet.Absolute.Y);
    EXPECT_EQ(0xC5, packet.Absolute.Z);
    EXPECT_EQ(eRawLeftButton | eRawGesture, packet.Absolute.Status);

    struct
    {
        bool right, b12, b13, b27, b57;
        uint32_t status;
    } const flags[] = {{true, false, false, false, false, 0x01}, {false, true, false, false, false, 0x10},
                       {false, false, true, false, false, 0x20}, {false, false, false, true, false, 0x08},
                       {true, true, true, true, true, 0x79}};
    for (const auto& f : flags)
    {
        Touchpad::SOldAbsoluteReport r;
        r.right = f.right;
        r.byte1Bit2 = f.b12;
        r.byte1Bit3 = f.b13;
        r.byte2Bit7 = f.b27;
        r.byte5Bit7 = f.b57;
        Feed(Touchpad::OldAbsoluteReport(r));
        EXPECT_EQ(f.status, One().Absolute.Status);
    }
    // Bits 6 and 5 of b2 or b5 drop the bytes without a packet or an event.
    for (const auto& mark : std::vector<std::pair<int, uint8_t>>{{1, 0x40}, {1, 0x20}, {4, 0x40}, {4, 0x20}})
    {
        Bytes bytes = Touchpad::OldAbsoluteReport(report);
        bytes[mark.first] |= mark.second;
        Feed(bytes);
        EXPECT_THAT(Sent(), IsEmpty());
        EXPECT_EQ(0, m_Packetizer.GetByteCount());
    }
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(PS2PacketizerTest, RelativePackets)
{
    SSetup setup;
    setup.kind = edtStandard;
    Setup(setup);
    struct
    {
        int32_t dx, dy;
        bool left, right, middle, xOverflow, yOverflow;
        bool sent;
        uint32_t status;
    } const cases[] = {
        {5, -7, true, false, false, false, false, true, 0x04},
        {-256, 255, false, true, true, true, true, true, 0x03},
        {255, -256, false, false, false, true, true, true, 0},
        {0, 0, false, false, false, false, false, true, 0},
        {5, 0, false, false, false, true, false, false, 0},
        {0, -3, false, false, false, false, true, false, 0},
    };
    for (const auto& c : cases)
    {
        m_Packetizer.FlushPacketizer();
        Touchpad::SRelativeReport report;
        report.dx = c.dx;
        report.dy = c.dy;
        report.left = c.left;
        report.right = c.right;
        report.middle = c.middle;
        report.xOverflow = c.xOverflow;
        report.yOverflow = c.yOverflow;
        Feed(Touchpad::RelativeReport(report));
        if (!c.sent)
        {
            // An overflow flag beside ordinary motion: two bytes kept, nothing sent or logged.
            EXPECT_THAT(Sent(), IsEmpty()) << c.dx << "," << c.dy;
            EXPECT_EQ(2, m_Packetizer.GetByteCount());
            EXPECT_THAT(Events(), IsEmpty());
            continue;
        }
        const SRawPacket packet = One();
        EXPECT_EQ(ePacketRelative, packet.PacketType);
        EXPECT_EQ(c.dx, packet.Relative.DeltaX);
        EXPECT_EQ(c.dy, packet.Relative.DeltaY);
        EXPECT_EQ(0, packet.Relative.Wheel);
        EXPECT_EQ(c.status, packet.Relative.Status);
        EXPECT_THAT(Events(), ElementsAre(eEventPacketRelative + kPortMark));
    }
}

TEST_F(PS2PacketizerTest, WheelMousePackets)
{
    struct
    {
        EDeviceType kind;
        int32_t wheel;
        bool button4, button5;
        bool sent;
        uint32_t status;
    } const cases[] = {
        {edtWheelmouse, -7, false, false, true, 0},  {edtWheelmouse, 7, false, false, true, 0},
        {edtWheelmouse, 9, false, false, false, 0},  {edtWheelmouse, -8, false, false, false, 0},
        {edt5BtnWheelmouse, -8, true, false, true, 0x2000000},
        {edt5BtnWheelmouse, 7, false, true, true, 0x4000000},
        {edt5BtnWheelmouse, -1, true, true, true, 0x6000000},
    };
    for (const auto& c : cases)
    {
        SSetup setup;
        setup.kind = c.kind;
        Setup(setup);
        m_Packetizer.FlushPacketizer();
        Touchpad::SRelativeReport report;
        report.dx = -9;
        report.dy = 4;
        report.right = true;
        report.wheel = c.wheel;
        report.fiveButtons = c.kind == edt5BtnWheelmouse;
        report.button4 = c.button4;
        report.button5 = c.button5;
        Feed(Touchpad::WheelReport(report));
        if (!c.sent)
        {
            EXPECT_THAT(Sent(), IsEmpty()) << c.wheel;
            EXPECT_THAT(Alerts(), ElementsAre(eAlertRelativePackets)) << c.wheel;
            EXPECT_THAT(Events(), ElementsAre(eEventWheelmouseResync, eEventPacketWheelmouse + kPortMark));
            continue;
        }
        const SRawPacket packet = One();
        EXPECT_EQ(-9, packet.Relative.DeltaX);
        EXPECT_EQ(4, packet.Relative.DeltaY);
        EXPECT_EQ(c.wheel, packet.Relative.Wheel);
        EXPECT_EQ(c.status | eRawRightButton, packet.Relative.Status);
        EXPECT_THAT(Events(), ElementsAre(eEventPacketWheelmouse + kPortMark));
    }

    // An invalid packet waits for the next byte, without a word, when redetection is off or the
    // window starts with an answer byte.
    SSetup setup;
    setup.kind = edtWheelmouse;
    Setup(setup);
    Touchpad::SRelativeReport report;
    report.wheel = 9;
    m_Packetizer.SetWheelmouseRedetectToResync(0);
    m_Packetizer.FlushPacketizer();
    Feed(Touchpad::WheelReport(report));
    EXPECT_EQ(3, m_Packetizer.GetByteCount());
    m_Packetizer.SetWheelmouseRedetectToResync(1);
    m_Packetizer.FlushPacketizer();
    report.wheel = 1;
    const Bytes bytes = Touchpad::WheelReport(report);
    Feed({0xFA, bytes[0], bytes[1], bytes[2]});
    EXPECT_EQ(3, m_Packetizer.GetByteCount());
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(Alerts(), IsEmpty());
    EXPECT_THAT(Events(), IsEmpty());
    // The answer byte slides out: the report that followed it is the next packet.
    Feed({bytes[3]});
    EXPECT_EQ(1, One().Relative.Wheel);
}

TEST_F(PS2PacketizerTest, StickPackets)
{
    SSetup setup;
    setup.kind = edtNublet;
    setup.capabilities = 1u << 10;
    Setup(setup);
    m_Packetizer.SetLRButtonsSwap(1);  // not for sticks
    Touchpad::SStickReport report;
    report.x = -4096;
    report.y = 4095;
    report.z = 0x33;
    report.w = 0xD;
    report.left = true;
    report.differ0 = true;
    Feed(Touchpad::StickReport(report));
    SRawPacket packet = One();
    EXPECT_EQ(-4096, packet.Absolute.X);
    EXPECT_EQ(4095, packet.Absolute.Y);
    EXPECT_EQ(0x33, packet.Absolute.Z);
    EXPECT_EQ(eRawMiddleButton | eRawLeftButton | eRawOneFinger | eRawClientButton19 | eRawGesture,
              packet.Absolute.Status);
    EXPECT_THAT(Events(), ElementsAre(eEventPacketStick + kPortMark));

    report = Touchpad::SStickReport();
    report.x = -1;
    report.y = -300;
    Feed(Touchpad::StickReport(report));
    packet = One();
    EXPECT_EQ(-1, packet.Absolute.X);
    EXPECT_EQ(-300, packet.Absolute.Y);
    EXPECT_THAT(Events(), ElementsAre(eEventPacketStick + kPortMark));

    // The middle rule of extended capabilities 4 is the touchpad's only.
    setup.capabilities = 0;
    setup.ext4 = 1u << 20;
    Setup(setup);
    report.differ0 = true;
    Feed(Touchpad::StickReport(report));
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(Events(), ElementsAre(eEventUnexpectedButtons));
    // A sync error as for the touchpad.
    Feed({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_THAT(Events(), ElementsAre(eEventSyncError));
}

TEST_F(PS2PacketizerTest, FourByteStickPacketsBecomeTheSixByteImage)
{
    SSetup setup;
    setup.kind = edtNublet;
    setup.format = PS2_PACKET_FORMAT_STICK_4BYTE;
    Setup(setup);
    struct
    {
        int32_t x, y;
        uint8_t z;
        bool left, right, middle;
        uint32_t capabilities;
        uint32_t status;
    } const cases[] = {
        {-200, 100, 0x40, false, false, false, 0, 0},
        {511, -512, 0xFF, true, false, false, 0, 0x04},
        {-1, 1, 1, false, true, false, 0, 0x01},
        {3, -3, 2, true, true, true, 1u << 10, 0x07},
    };
    for (const auto& c : cases)
    {
        m_Device.m_ulCapabilities = c.capabilities;
        Touchpad::SStick4ByteReport report;
        report.x = c.x;
        report.y = c.y;
        report.z = c.z;
        report.left = c.left;
        report.right = c.right;
        report.middle = c.middle;
        Feed(Touchpad::Stick4ByteReport(report));
        const SRawPacket packet = One();
        EXPECT_EQ(c.x, packet.Absolute.X);
        EXPECT_EQ(c.y, packet.Absolute.Y);
        EXPECT_EQ(c.z, packet.Absolute.Z);
        EXPECT_EQ(c.status, packet.Absolute.Status) << c.x;
        EXPECT_THAT(Events(), ElementsAre(eEventPacketStick + kPortMark));
        EXPECT_EQ(0, m_Packetizer.GetByteCount());
    }
    // Without the middle capability b1.2 is a difference nothing explains.
    m_Device.m_ulCapabilities = 0;
    Touchpad::SStick4ByteReport middle;
    middle.middle = true;
    Feed(Touchpad::Stick4ByteReport(middle));
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(Events(), ElementsAre(eEventUnexpectedButtons));
}

TEST_F(PS2PacketizerTest, ControlBarPackets)
{
    for (EDeviceType kind : {edtControlBar, edtRGBControlBar})
    {
        SSetup setup;
        setup.kind = kind;
        Setup(setup);
        Touchpad::SControlBarReport report;
        report.x = 0xABC;
        report.y = 0x123;
        report.z = 0x3F;
        report.value = 0x15;
        report.buttons = 0x9;
        report.byte2Bit4 = true;
        Feed(Touchpad::ControlBarReport(report));
        SRawPacket packet = One();
        EXPECT_EQ(0xABC, packet.Absolute.X);
        EXPECT_EQ(0x123, packet.Absolute.Y);
        EXPECT_EQ(0x3F, packet.Absolute.Z);
        EXPECT_EQ(0x15, packet.Absolute.ControlBarValue);
        EXPECT_EQ(eRawExtendedButton1 | eRawExtendedButton4 | eRawExtendedButton5, packet.Absolute.Status);
        EXPECT_THAT(Events(), ElementsAre(eEventPacketControlBar + kPortMark));
        report.buttons = 0x6;
        report.byte2Bit4 = false;
        Feed(Touchpad::ControlBarReport(report));
        EXPECT_EQ(eRawExtendedButton2 | eRawExtendedButton3, One().Absolute.Status);
        Events();

        report.byte2Bit7 = true;
        Feed(Touchpad::ControlBarReport(report));
        EXPECT_THAT(Sent(), IsEmpty());
        EXPECT_THAT(Events(), ElementsAre(eEventControlBarDrop));
        EXPECT_EQ(0, m_Packetizer.GetByteCount());
        Feed({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
        EXPECT_THAT(Events(), ElementsAre(eEventSyncError));
        m_Packetizer.FlushPacketizer();
    }
}

TEST_F(PS2PacketizerTest, UninterpretedPacketsCarryTheWindowWords)
{
    Setup(SSetup());
    m_Packetizer.SetUninterpretedLength(6);
    g_Now = 4321;
    Feed({0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    SRawPacket packet = One();
    EXPECT_EQ(ePacketUninterpreted, packet.PacketType);
    EXPECT_EQ(0x33445566u, packet.Uninterpreted.NewerWord);
    EXPECT_EQ(0x00112233u, packet.Uninterpreted.OlderWord);
    EXPECT_EQ(4321u, packet.Uninterpreted.TimeStamp);
    EXPECT_EQ(0u, packet.Uninterpreted.Status);
    m_Packetizer.SetUninterpretedLength(2);
    Feed({0x77, 0x88, 0x99});
    EXPECT_EQ(0x55667788u, One().Uninterpreted.NewerWord);
    EXPECT_EQ(1, m_Packetizer.GetByteCount());
    // Errors drop the bytes without a word in the log.
    m_Packetizer.SetIgnoreParity(0);
    Feed({0xAA}, kParity);
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_EQ(0, m_Packetizer.GetByteCount());
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_THAT(Alerts(), IsEmpty());
}

// --- Errors, stale data and the relative-window check ---

TEST_F(PS2PacketizerTest, ErrorThresholdsRaiseAnAlertAndStartAgain)
{
    struct
    {
        const char* name;
        uint8_t status;
        int event;
    } const kinds[] = {{"parity", kParity, eEventParityDrop}, {"timeout", kTimeout, eEventTimeoutDrop}};
    const Bytes good = Touchpad::AbsoluteReport(Finger(10, 20, 30));
    for (const auto& kind : kinds)
    {
        Setup(SSetup());
        m_Packetizer.SetIgnoreParity(0);
        m_Packetizer.SetIgnoreTimeout(0);
        m_Packetizer.SetIgnoreParityThreshold(3);
        m_Packetizer.SetIgnoreTimeoutThreshold(3);
        std::vector<size_t> alertsAt;
        for (size_t i = 1; i <= 6; ++i)
        {
            Feed(good, kind.status);
            EXPECT_THAT(Sent(), IsEmpty()) << kind.name;
            EXPECT_THAT(Events(), ElementsAre(kind.event)) << kind.name;
            if (!Alerts().empty())
                alertsAt.push_back(i);
        }
        EXPECT_THAT(alertsAt, ElementsAre(3u, 6u)) << kind.name;
        // A good sync starts the count again.
        Feed(good, kind.status);
        Feed(good, kind.status);
        Feed(good);
        EXPECT_EQ(1u, Sent().size());
        Feed(good, kind.status);
        Feed(good, kind.status);
        EXPECT_THAT(Alerts(), IsEmpty()) << kind.name;
        Events();
    }
    // Ignored errors keep the packets; the other layouts drop without counting.
    Setup(SSetup());
    m_Packetizer.SetIgnoreParity(1);
    Feed(good, kParity);
    EXPECT_EQ(1u, Sent().size());
    SSetup bar;
    bar.kind = edtControlBar;
    Setup(bar);
    m_Packetizer.SetIgnoreParity(0);
    m_Packetizer.SetIgnoreParityThreshold(1);
    Events();
    Feed(Touchpad::ControlBarReport(Touchpad::SControlBarReport()), kParity);
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(Events(), ElementsAre(eEventParityDrop));
    EXPECT_THAT(Alerts(), IsEmpty());
    SSetup mouse;
    mouse.kind = edtStandard;
    Setup(mouse);
    m_Packetizer.SetIgnoreTimeout(1);
    Feed(Touchpad::RelativeReport(Touchpad::SRelativeReport()), kTimeout);
    m_Packetizer.SetIgnoreTimeout(0);
    Feed(Touchpad::RelativeReport(Touchpad::SRelativeReport()), kTimeout);
    EXPECT_EQ(1u, Sent().size());
    EXPECT_THAT(Events(), ElementsAre(eEventPacketRelative + kPortMark, eEventTimeoutDrop, eEventPacketRelative + kPortMark));
}

TEST_F(PS2PacketizerTest, APauseInsideAPacketDiscardsItsBytes)
{
    Setup(SSetup());
    m_Packetizer.SetResyncInterval(50);
    const Bytes first = Touchpad::AbsoluteReport(Finger(1, 2, 3));
    const Bytes second = Touchpad::AbsoluteReport(Finger(40, 50, 60));
    for (uint32_t pause : {51u, 50u})
    {
        m_Packetizer.FlushPacketizer();
        Feed(Bytes(first.begin(), first.begin() + 3));
        g_Now += pause;
        Feed(second);
        const std::vector<SSent> sent = Sent();
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(40, sent[0].packet.Absolute.X);
        if (pause > 50)
            EXPECT_THAT(Events(), ElementsAre(eEventPacketAbsolute + kPortMark));
        else  // the three old bytes were kept, so the window slid over them
            EXPECT_THAT(Events(), ElementsAre(eEventSyncError, eEventSyncError, eEventSyncError,
                                              eEventPacketAbsolute + kPortMark));
    }
    // Without an interval any pause keeps the bytes.
    m_Packetizer.SetResyncInterval(0);
    m_Packetizer.FlushPacketizer();
    Feed(Bytes(first.begin(), first.begin() + 3));
    g_Now += 100000;
    Feed(Bytes(first.begin() + 3, first.end()));
    EXPECT_EQ(1, One().Absolute.X);
}

TEST_F(PS2PacketizerTest, RelativeLookingWindowsOnAWatchedTouchpad)
{
    Setup(SSetup());
    m_Packetizer.SetRelativePacketWatch(1);
    Touchpad::SRelativeReport motion;
    motion.dx = 0x77;
    motion.dy = 0x55;
    const Bytes relative = Touchpad::RelativeReport(motion);
    Feed(relative);
    Feed(relative);
    // b4 keeps bits 7, 6 and 3 only and starts the next packet, three bytes in.
    EXPECT_EQ(3, m_Packetizer.GetByteCount());
    EXPECT_EQ(0x08u, m_Packetizer.GetNewerWord() >> 16 & 0xFF);
    EXPECT_EQ(0x77u, m_Packetizer.GetNewerWord() >> 8 & 0xFF);
    // Forty in a row are skipped; the forty-first tells the device port.
    for (int i = 2; i < 41; ++i)
    {
        Feed(relative);
        ASSERT_THAT(Alerts(), IsEmpty()) << i;
    }
    Events();
    Feed(relative);
    EXPECT_THAT(Alerts(), ElementsAre(eAlertRelativePackets));
    EXPECT_THAT(Events(), ElementsAre(eEventSyncError, eEventRelativePackets));
    EXPECT_THAT(Sent(), IsEmpty());

    // A window of another shape starts the count again.
    for (int i = 0; i < 30; ++i)
        Feed(relative);
    Feed(Touchpad::AbsoluteReport(Finger(5, 6, 7)));
    EXPECT_EQ(1u, Sent().size());
    for (int i = 0; i < 30; ++i)
        Feed(relative);
    EXPECT_THAT(Alerts(), IsEmpty());

    // Unwatched, the windows are skipped the same way but never reported.
    m_Packetizer.SetRelativePacketWatch(0);
    for (int i = 0; i < 200; ++i)
        Feed(relative);
    EXPECT_THAT(Alerts(), IsEmpty());
    EXPECT_EQ(3, m_Packetizer.GetByteCount());
}

// --- Alerts of the byte stream ---

TEST_F(PS2PacketizerTest, HotPlugAlertsAndItsEnd)
{
    for (EDeviceType kind : {edtTouchPad, edtStandard, edtNone})
    {
        SSetup setup;
        setup.kind = kind;
        Setup(setup);
        Feed({0xAA, 0x00});
        EXPECT_THAT(Alerts(), ElementsAre(eAlertHotPlug)) << kind;
        Feed({0x08});
        EXPECT_THAT(Alerts(), ElementsAre(eAlertHotPlugOver)) << kind;
        Feed({0x08});
        EXPECT_THAT(Alerts(), IsEmpty()) << kind;
        Sent();
        m_Packetizer.FlushPacketizer();
    }
    // A legacy touchpad: no hot plug, but a first byte other than 0xAA.
    SSetup legacy;
    legacy.kind = edtNGIPS2Legacy;
    Setup(legacy);
    Feed({0xAA, 0x00, 0x12});
    EXPECT_THAT(Alerts(), IsEmpty());
    m_Packetizer.FlushPacketizer();
    Feed({0x55, 0xAA});
    EXPECT_THAT(Alerts(), ElementsAre(eAlertUnexpectedLegacyByte));
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(PS2PacketizerTest, RepeatedStatusBytesOfUncheckedKindsAreBogusData)
{
    for (int kind : {0, 7, 10, 12, -1})
    {
        SSetup setup;
        setup.kind = static_cast<EDeviceType>(kind);
        Setup(setup);
        m_Packetizer.SetDoRedetectForBogusData(1);
        Feed({0x01}, 0x3D);
        Feed(Bytes(10, 0x01), 0x3D);
        EXPECT_THAT(Alerts(), IsEmpty()) << kind;
        Feed({0x01}, 0x3D);
        EXPECT_THAT(Alerts(), ElementsAre(eAlertHotPlug)) << kind;
        // The count starts again, and a different status byte starts it too.
        Feed(Bytes(10, 0x01), 0x3D);
        Feed({0x01}, 0x3E);
        Feed(Bytes(10, 0x01), 0x3E);
        EXPECT_THAT(Alerts(), IsEmpty()) << kind;
        m_Packetizer.SetDoRedetectForBogusData(0);
        Feed(Bytes(30, 0x01), 0x3E);
        EXPECT_THAT(Alerts(), IsEmpty()) << kind;
        EXPECT_THAT(Sent(), IsEmpty()) << kind;
    }
}

// --- Tail of the new absolute layout and the timer tick ---

TEST_F(PS2PacketizerTest, SuspiciousPacketsAreCountedInARow)
{
    Setup(SSetup());
    m_Packetizer.SetVerifyKBCSync(1);
    struct
    {
        uint32_t x, y, count;
    } const steps[] = {{0x808, 3, 1}, {0x80B, 0, 2}, {0x809, 2, 3}, {0x1808, 0, 0}, {0x80A, 1, 1}, {0x808, 4, 0}, {0x80C, 0, 0}};
    for (const auto& step : steps)
    {
        Feed(Touchpad::AbsoluteReport(Finger(step.x, step.y, 10)));
        ASSERT_EQ(1u, Sent().size());
        EXPECT_EQ(step.count, m_Packetizer.GetSuspiciousPacketCount()) << step.x << "," << step.y;
    }
    // The stick counts too; off, nothing is counted.
    SSetup stick;
    stick.kind = edtNublet;
    Setup(stick);
    Touchpad::SStickReport report;
    report.x = 0x808;
    Feed(Touchpad::StickReport(report));
    EXPECT_EQ(1u, m_Packetizer.GetSuspiciousPacketCount());
    m_Packetizer.SetVerifyKBCSync(0);
    Feed(Touchpad::StickReport(report));
    EXPECT_EQ(1u, m_Packetizer.GetSuspiciousPacketCount());
    m_Packetizer.ResetSuspiciousPacketCount();
    EXPECT_EQ(0u, m_Packetizer.GetSuspiciousPacketCount());
}

TEST_F(PS2PacketizerTest, ATimerTickSendsOnlyWhenOneIsPending)
{
    m_Packetizer.OnTimerTick();
    EXPECT_THAT(Sent(), IsEmpty());
    m_Packetizer.ArmTimerTick();
    m_Packetizer.OnTimerTick();
    SRawPacket packet = One();
    EXPECT_EQ(ePacketAbsolute, packet.PacketType);
    EXPECT_EQ(1u, packet.Absolute.TimeStamp);
    SRawPacket zero;
    std::memset(&zero, 0, sizeof(zero));
    zero.PacketType = ePacketAbsolute;
    zero.Absolute.TimeStamp = 1;
    EXPECT_EQ(0, std::memcmp(&zero, &packet, sizeof(packet)));
    m_Packetizer.OnTimerTick();
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(PS2PacketizerTest, WithoutADeviceBytesAreOnlyCollected)
{
    CRecordingPacketizer orphan(nullptr);
    for (int i = 0; i < 64; ++i)
        orphan.ProcessData(static_cast<uint8_t>(i * 37), 0);
    EXPECT_THAT(orphan.m_Sent, IsEmpty());
    EXPECT_EQ(nullptr, orphan.GetPacketLogger());
    EXPECT_EQ(0u, orphan.GetPortNumber());
}

// --- Garbage ---

// Checks one packet against what its layout can carry.
void ExpectWellFormed(const SSent& sent, const SSetup& setup, EDeviceType guest, uint32_t uninterpreted, const std::string& name)
{
    const SRawPacket& p = sent.packet;
    if (uninterpreted)
    {
        EXPECT_EQ(ePacketUninterpreted, p.PacketType) << name;
        EXPECT_EQ(0u, p.Uninterpreted.Status) << name;
        return;
    }
    if (sent.passThrough)
    {
        ASSERT_NE(edtNone, guest) << name;
        if (guest == edtNublet)
        {
            ASSERT_EQ(ePacketAbsolute, p.PacketType) << name;
            EXPECT_TRUE(p.Absolute.X >= -512 && p.Absolute.X <= 511 && p.Absolute.Y >= -512 && p.Absolute.Y <= 511) << name;
            EXPECT_EQ(0u, p.Absolute.Status & ~7u) << name;
        }
        else
        {
            ASSERT_EQ(ePacketRelative, p.PacketType) << name;
            EXPECT_TRUE(p.Relative.DeltaX >= -256 && p.Relative.DeltaX <= 255) << name;
            EXPECT_TRUE(p.Relative.DeltaY >= -256 && p.Relative.DeltaY <= 255) << name;
            EXPECT_TRUE(p.Relative.Wheel >= -128 && p.Relative.Wheel <= 127) << name;
            EXPECT_EQ(0u, p.Relative.Status &
                              ~(eRawRightButton | eRawMiddleButton | eRawLeftButton | eRawButton4 | eRawButton5))
                << name;
        }
        return;
    }
    switch (setup.kind)
    {
    case edtStandard:
    case edtOrvaneStick:
    case edtWheelmouse:
    case edt5BtnWheelmouse:
        ASSERT_EQ(ePacketRelative, p.PacketType) << name;
        EXPECT_TRUE(p.Relative.DeltaX >= -256 && p.Relative.DeltaX <= 255) << name;
        EXPECT_TRUE(p.Relative.DeltaY >= -256 && p.Relative.DeltaY <= 255) << name;
        if (setup.kind == edtWheelmouse)
            EXPECT_TRUE(p.Relative.Wheel >= -7 && p.Relative.Wheel <= 7) << name;
        else
            EXPECT_TRUE(p.Relative.Wheel >= -8 && p.Relative.Wheel <= 7) << name;
        EXPECT_EQ(0u, p.Relative.Status &
                          ~(eRawRightButton | eRawMiddleButton | eRawLeftButton | eRawButton4 | eRawButton5))
            << name;
        break;
    case edtNublet:
        ASSERT_EQ(ePacketAbsolute, p.PacketType) << name;
        EXPECT_TRUE(p.Absolute.X >= -4096 && p.Absolute.X <= 4095 && p.Absolute.Y >= -4096 && p.Absolute.Y <= 4095) << name;
        EXPECT_EQ(0u, p.Absolute.Status & ~(eRawExtendedButtons | eRawRightButton | eRawMiddleButton | eRawLeftButton |
                                            eRawOneFinger | eRawClientButton19 | eRawGesture | eRawUpButton |
                                            eRawDownButton))
            << name;
        break;
    case edtControlBar:
    case edtRGBControlBar:
        ASSERT_EQ(ePacketAbsolute, p.PacketType) << name;
        EXPECT_TRUE(p.Absolute.X >= 0 && p.Absolute.X <= 0xFFF && p.Absolute.Y >= 0 && p.Absolute.Y <= 0xFFF) << name;
        EXPECT_LE(p.Absolute.Z, 0x3F) << name;
        EXPECT_LE(p.Absolute.ControlBarValue, 0x3F) << name;
        EXPECT_EQ(0u, p.Absolute.Status & ~(eRawExtendedButton1 | eRawExtendedButton2 | eRawExtendedButton3 |
                                            eRawExtendedButton4 | eRawExtendedButton5))
            << name;
        break;
    case edtTouchPad:
        if (p.PacketType == ePacketExtendedWMode)
        {
            ASSERT_TRUE(setup.f9 && (setup.ext1 & 1u << 18)) << name;
            const uint32_t sub = p.ExtendedW.SubType;
            ASSERT_LE(sub, 2u) << name;
            if (sub == eExtPacketSecondaryFinger)
            {
                const SSecondaryFingerPacket& f = p.ExtendedW.SecondaryFinger;
                EXPECT_TRUE(f.X >= 0 && f.X < 8192 && f.Y >= 0 && f.Y < 8192) << name;
                EXPECT_EQ(1, f.FingerIndex) << name;
                const uint32_t count = f.Status & (eRawTwoFingers | eRawThreeFingers);
                EXPECT_TRUE(count == eRawTwoFingers || count == eRawThreeFingers) << name;
            }
            else if (sub == eExtPacketFingerCount)
            {
                EXPECT_LE(p.ExtendedW.FingerCount.FingerCount, 15) << name;
                EXPECT_EQ(0u, p.ExtendedW.FingerCount.Status & ~eRawLowBits) << name;
            }
            else
                EXPECT_EQ(0u, p.ExtendedW.Trundix.Status & ~eRawLowBits) << name;
            break;
        }
        ASSERT_EQ(ePacketAbsolute, p.PacketType) << name;
        EXPECT_TRUE(p.Absolute.X >= 0 && p.Absolute.X < 8192 && p.Absolute.Y >= 0 && p.Absolute.Y < 8192) << name;
        EXPECT_LE(p.Absolute.W, 15u) << name;
        EXPECT_EQ(0u, p.Absolute.Status & ~(eRawExtendedButtons | eRawLowBits | eRawUpButton | eRawDownButton |
                                            eRawTwoFingers | eRawThreeFingers))
            << name;
        break;
    default:
        ADD_FAILURE() << name << ": a packet from a device without layout";
    }
}

TEST_F(PS2PacketizerTest, RandomBytesGiveOnlyWellFormedPackets)
{
    struct SConfig
    {
        const char* name;
        SSetup setup;
        EDeviceType guest;
        uint32_t uninterpreted;
    };
    SSetup full = WMode();
    full.capabilities = 0x2 | 1u << 10;
    full.ext1 = 1u << 18 | 3u << 12;
    full.ext4 = 1u << 11 | 1u << 15 | 1u << 20;
    full.f10 = true;
    full.pen = true;
    SSetup old;
    old.format = 1;
    SSetup lowBits;
    lowBits.f8 = true;
    lowBits.f11 = true;
    std::vector<SConfig> configs = {
        {"touchpad", SSetup(), edtNone, 0},
        {"touchpad in W mode", full, edtNone, 0},
        {"touchpad with W in the position bits", lowBits, edtNone, 0},
        {"touchpad, old layout", old, edtNone, 0},
        {"touchpad, uninterpreted", SSetup(), edtNone, 5},
    };
    for (EDeviceType guest : {edtStandard, edtOrvaneStick, edtWheelmouse, edt5BtnWheelmouse, edtNublet, edtControlBar})
        configs.push_back({"touchpad with a guest", full, guest, 0});
    for (int kind : {1, 3, 4, 5, 6, 8, 9, 11, 0, 7, 12})
    {
        SSetup setup;
        setup.kind = static_cast<EDeviceType>(kind);
        setup.capabilities = kind == 5 ? 1u << 10 : 0;
        configs.push_back({"kind", setup, edtNone, 0});
        if (kind == 5)
        {
            setup.format = PS2_PACKET_FORMAT_STICK_4BYTE;
            configs.push_back({"four-byte stick", setup, edtNone, 0});
        }
    }
    std::mt19937 random(20240611);
    for (const SConfig& config : configs)
    {
        const std::string name = std::string(config.name) + " " + std::to_string(config.setup.kind) + "/" +
                                 std::to_string(config.guest);
        Setup(config.setup);
        if (config.guest != edtNone)
            Guest(config.guest);
        else
            m_Device.SetGuest(nullptr);
        m_Packetizer.SetUninterpretedLength(config.uninterpreted);
        m_Packetizer.SetIgnoreParity(0);
        m_Packetizer.SetIgnoreTimeout(0);
        m_Packetizer.SetIgnoreParityThreshold(4);
        m_Packetizer.SetResyncInterval(20);
        m_Packetizer.SetRelativePacketWatch(1);
        m_Packetizer.SetDoRedetectForBogusData(1);
        m_Packetizer.SetVerifyKBCSync(1);
        for (int i = 0; i < 20000; ++i)
        {
            const uint32_t r = random();
            // Mostly clean bytes, some with errors; now and then a pause.
            const uint8_t status = (r >> 8 & 0x3F) == 0 ? static_cast<uint8_t>(r >> 16 & 0xC0) : 0;
            g_Now += (r >> 24 & 0x3F) == 0 ? 25 : 1;
            m_Packetizer.ProcessData(static_cast<uint8_t>(r), status);
        }
        const std::vector<SSent> sent = Sent();
        // Every layout finds packets in random bytes now and then; the unchecked kinds never do.
        const int kind = config.setup.kind;
        const bool decoding = kind != 11 && kind != 0 && kind != 7 && kind != 12;
        EXPECT_EQ(decoding, !sent.empty()) << name << ": " << sent.size();
        for (const SSent& s : sent)
        {
            ExpectWellFormed(s, config.setup, config.guest, config.uninterpreted, name);
            if (HasFailure())
                return;
        }
        Alerts();
        Events();
        m_Packetizer.FlushPacketizer();
        m_Packetizer.SetUninterpretedLength(0);
    }
}
}  // namespace
