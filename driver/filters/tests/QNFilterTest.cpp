// The Nublet stick filter on a real pointing device of type 5: raw packets through the device's
// packet path into its queue and to the fake X server, items through the driver's request
// dispatcher, settings from and to hive files in the test's root, and one unroll on the driver's
// real timer thread.
#include "TPPipelineFixture.h"

#include "../../ports/tests/TestPort.h"
#include "PDWMSwitcher.h"
#include "QNFilter.h"

#include <climits>

namespace
{
const char* const kStickKey = "NubletPS2";
const std::string kStickUserKey = "Software\\Qelvaro\\Ravlin\\NubletPS2";

class CQNProbe : public CQNFilter
{
public:
    using CQNFilter::CQNFilter;
    using CPDFilter::m_lTrundixAccumulator;
    using CPDFilter::m_pPalmDetect;
    using CPDFilter::m_ulLastPhyButtonState;
    using CQNFilter::m_bTapAndDrag;
    using CQNFilter::m_Orvane;
    using CQNFilter::m_TapAndDrag;
    using CQNFilter::m_ulPressToSelectAction;
    using CQNFilter::m_ulSensitivityIdx;
    using CQNFilter::m_XAxis;
    using CQNFilter::m_YAxis;
};

// A pipeline device that can own a test port.
class CStickDevice : public CPipelineDevice
{
public:
    void TakePort(CPDPort* port) { m_pPort = port; }
    // The driver's settings load reaches present devices only.
    void MarkPresent() { m_bActive = 1; }
};

class CStickDriver : public CPipelineDriver
{
protected:
    CPointingDevice* NewPointingDevice() override { return new CStickDevice; }
};

SRawPacket Trundix(int32_t delta, uint32_t subType = eExtPacketTrundixData)
{
    SRawPacket raw;
    std::memset(&raw, 0, sizeof raw);
    raw.PacketType = ePacketExtendedWMode;
    raw.ExtendedW.SetExtPacketSubType(static_cast<EExtPacketSubType>(subType));
    raw.ExtendedW.Trundix.StripDelta = delta;
    *raw.ExtendedW.TimeStamp() = 1000;
    return raw;
}
}  // namespace

class QNFilterTest : public TPPipelineTest
{
protected:
    void SetUp() override
    {
        TPPipelineTest::SetUp();
        const int inputState = XBridgeBlockSIGIO();
        delete m_pDriver;
        XBridgeUnblockSIGIO(inputState);
        m_pPipelineDriver = new CStickDriver;
        m_pDriver = m_pPipelineDriver;
    }
    void TearDown() override
    {
        m_pDriver->GetPDWMSwitcher().SetEnabled(0);
        TPPipelineTest::TearDown();
    }

    // A stick of type 5 on a PS/2 test port, whose words the hook sets before its filter is made.
    CQNProbe& MakeStick(const std::function<void(CPipelineDevice&)>& words = nullptr)
    {
        if (m_pDevice)
            m_pDriver->DeletePointingDevice(m_pDevice);
        m_pDevice = static_cast<CPipelineDevice*>(m_pDriver->CreatePointingDevice(nullptr, nullptr, nullptr));
        EXPECT_NE(nullptr, m_pDevice);
        CStickDevice& device = static_cast<CStickDevice&>(*m_pDevice);
        device.m_eDeviceType = edtNublet;
        device.SetConfigKeyName(kStickKey);
        device.SetDisableState(0);
        m_pPort = new CTestPort(m_pDriver, &device);
        _SosPortInfo info{};
        info.PortType = ePortPS2;
        m_pPort->SetPortInfo(&info);
        device.TakePort(m_pPort);
        device.MarkPresent();
        if (words)
            words(device);
        device.SetUpQueues(64, 0);
        m_pStick = new CQNProbe(m_pDriver, &device);
        device.InstallFilter(m_pStick);
        device.m_Work.clear();
        return *m_pStick;
    }
    static void OrvaneStick(CPipelineDevice& device) { device.m_ulPortWords[kPortWordStickCapabilities] = 0x4; }

    SRawPacket Stick(int32_t x, int32_t y, uint8_t z = 0, uint32_t status = 0)
    {
        m_ulTime += 12;
        return AbsoluteRaw(x, y, z, m_ulTime, status, 0);
    }
    // A stick packet through the device; the queue entry it made, or a zeroed packet when dropped.
    SProcessedPacket Push(int32_t x, int32_t y, uint8_t z = 0, uint32_t status = 0)
    {
        const uint32_t before = Newest();
        Send(Stick(x, y, z, status));
        return Newest() != before ? Last() : SProcessedPacket();
    }
    std::vector<SProcessedPacket>& OSPackets() { return m_pDevice->m_OSPackets; }

    CQNProbe* m_pStick = nullptr;
    CTestPort* m_pPort = nullptr;
    uint32_t m_ulTime = 10000;
};

// --- Dispatch ---

TEST_F(QNFilterTest, PacketKindsGoTheirWaysAndTheWheelCarriesItsRemainder)
{
    CQNProbe& stick = MakeStick();
    SProcessedPacket packet{};
    SRawPacket raw = Trundix(5);
    raw.PacketType = ePacketTrundix;
    EXPECT_EQ(0, stick.ProcessPacket(&raw, &packet));
    raw = Trundix(5, eExtPacketSecondaryFinger);
    EXPECT_EQ(0, stick.ProcessPacket(&raw, &packet));
    EXPECT_EQ(0, stick.m_lTrundixAccumulator);

    struct Step
    {
        int32_t delta;
        int result;
        int32_t wheel;
        int32_t carried;
    };
    const Step steps[] = {{3, 0, 0, 3}, {3, 1, 1, 2}, {-2, 0, 0, 0}, {-9, 1, -2, -1}, {INT_MAX, 1, INT_MAX / 4 - 0, 2}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.delta);
        packet = SProcessedPacket();
        raw = Trundix(s.delta);
        EXPECT_EQ(s.result, stick.ProcessPacket(&raw, &packet));
        if (s.result)
        {
            EXPECT_EQ(s.wheel, packet.WheelDelta);
        }
        EXPECT_EQ(s.carried, stick.m_lTrundixAccumulator);
    }

    // A relative packet goes to the filter base.
    raw = SRawPacket();
    raw.PacketType = ePacketRelative;
    raw.Relative.DeltaX = 5;
    packet = SProcessedPacket();
    EXPECT_EQ(1, stick.ProcessPacket(&raw, &packet));
    EXPECT_EQ(5, packet.DeltaX);
}

TEST_F(QNFilterTest, StickMotionReachesTheSwitcherAndAKind5PacketDoesNot)
{
    MakeStick();
    CPDWMSwitcher& switcher = m_pDriver->GetPDWMSwitcher();
    switcher.SetEnabled(1);
    switcher.SetWorkingState(eWorkingTouchPad);
    SRawPacket raw = Trundix(100);
    raw.PacketType = ePacketTrundix;
    const uint32_t before = Newest();
    Send(raw);
    EXPECT_EQ(before, Newest());
    EXPECT_EQ(1u, switcher.CurrentWorkingState());
    for (int i = 0; i < 10 && switcher.CurrentWorkingState() != 0; ++i)
        Push(400, 0);
    EXPECT_EQ(0u, switcher.CurrentWorkingState());
}

// --- Axes ---

TEST(QNAxisInformationTest, WholeCountsWithTheRemainderCarried)
{
    struct Case
    {
        const char* what;
        int reset;
        int32_t remainder;
        int32_t value;
        int32_t delivered;
        int32_t kept;
    };
    const Case cases[] = {
        {"300 delivers 1", 0, 0, 300, 1, 44},
        {"-300 delivers -1", 0, 0, -300, -1, -44},
        {"a large push is capped", 0, 0, 1 << 20, 255, 0},
        {"a large pull is capped", 0, 0, -(1 << 20), -256, 0},
        {"the extremes are capped", 0, 100, INT_MAX, 255, (INT_MAX + 100LL) & 0xFF},
        {"without reset a reversal keeps the remainder", 0, 200, -300, 0, -100},
        {"with reset a reversal starts from the value", 1, 200, -300, -1, -44},
        {"with reset the same direction keeps it", 1, 200, 100, 1, 44},
        {"with reset -10 after 200 is -10 alone", 1, 200, -10, 0, -10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CQNAxisInformation axis;
        // The first packet delivers nothing and keeps its value.
        EXPECT_EQ(0, axis.Delta(c.remainder));
        EXPECT_EQ(c.remainder, axis.m_lRemainder);
        axis.m_bResetOnReversal = c.reset;
        EXPECT_EQ(c.delivered, axis.Delta(c.value));
        EXPECT_EQ(c.kept, axis.m_lRemainder);
    }
    CQNAxisInformation axis;
    EXPECT_EQ(0, axis.Delta(INT_MIN));
    EXPECT_EQ(-256, axis.Delta(INT_MIN));
}

// --- Ballistics kind ---

TEST_F(QNFilterTest, TheBallisticsKindFollowsTheSettingAndTheStick)
{
    struct Case
    {
        const char* what;
        bool orvaneStick;
        bool loaded;
        uint32_t value;
        int kind;
    };
    const Case cases[] = {
        {"16 set asks for Orvane anywhere", false, false, 16, 0},
        {"3 set gives the fixed gain", true, false, 3, 2},
        {"0 set on a plain stick", false, false, 0, 1},
        {"0 set on an Orvane stick", true, false, 0, 0},
        {"16 loaded gives the fixed gain", true, true, 16, 2},
        {"0 loaded on a plain stick", false, true, 0, 1},
        {"0 loaded on an Orvane stick", true, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_UserLines.clear();
        m_MachineLines.clear();
        AddMachineDWORD("System\\CurrentControlSet\\Services\\Ravlin\\Parameters", "StickSI0", 7);
        AddUserDWORD(kStickUserKey, "NubletBallisticsAlgorithm", c.value);
        CQNProbe& stick = MakeStick(c.orvaneStick ? &OrvaneStick : nullptr);
        const uint32_t tableBefore = m_pDevice->m_ulPSTouchSensitivity[0];
        ASSERT_NE(7u, tableBefore);
        if (c.loaded)
            ASSERT_EQ(API_SUCCESS, LoadState());
        else
            ASSERT_EQ(API_SUCCESS, Set(ITEM_QN_BALLISTICS_ALGORITHM, c.value));
        EXPECT_EQ(c.kind, stick.GetBallisticsKind());
        EXPECT_EQ(c.value, Read(ITEM_QN_BALLISTICS_ALGORITHM));
        if (c.kind == 0)
        {
            EXPECT_EQ(1, stick.m_XAxis.m_bResetOnReversal);
            EXPECT_EQ(1, stick.m_YAxis.m_bResetOnReversal);
        }
        else if (!c.loaded)
        {
            EXPECT_EQ(0, stick.m_XAxis.m_bResetOnReversal);
        }
        // Only a load on an Orvane stick reads the stick tables.
        EXPECT_EQ(c.loaded && c.kind == 0 ? 7u : tableBefore, m_pDevice->m_ulPSTouchSensitivity[0]);
    }
}

// --- Packet fields ---

TEST_F(QNFilterTest, TheFieldsOfAStickPacket)
{
    CQNProbe& stick = MakeStick();
    ASSERT_EQ(API_SUCCESS, Set(ITEM_QN_BALLISTICS_ALGORITHM, 3));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_GESTURES, 0));

    SProcessedPacket packet = Push(0, 0, 0, 0xFFFFFFFF);
    EXPECT_EQ(0x6FF0307u, stick.m_ulLastPhyButtonState);
    EXPECT_EQ(eESRepeatedPacket, packet.ExtendedState & eESRepeatedPacket);
    EXPECT_EQ(0u, packet.FingerState & eFSFingerDown);

    // Fixed gain 30 at sensitivity 4, smoothed, in 1/256 counts: 9 gives one count a packet.
    Push(9, 0);
    packet = Push(9, 0);
    EXPECT_EQ(1, packet.DeltaX);
    EXPECT_EQ(eFSFingerDown | eFSMotion, packet.FingerState & (eFSFingerDown | eFSMotion | eFSLargeMotion));
    packet = Push(40, 0);
    EXPECT_GT(packet.DeltaX, 2);
    EXPECT_EQ(eFSFingerDown | eFSMotion | eFSLargeMotion,
              packet.FingerState & (eFSFingerDown | eFSMotion | eFSLargeMotion));

    // Z counts as a signed byte.
    struct ZCase
    {
        uint8_t z;
        uint32_t finger;
    };
    for (const ZCase& c : {ZCase{5, 0x2000}, ZCase{200, 0}, ZCase{0, 0}})
    {
        Push(0, 0);
        packet = Push(0, 0, c.z);
        EXPECT_EQ(c.finger, packet.FingerState & eFSFingerDown) << int(c.z);
        EXPECT_EQ(c.finger != 0, stick.IsFingerDown() != 0);
        EXPECT_EQ(c.z, packet.RawZ);
    }

    // A palm on the keys: motion marked suppressed and the button taken back.
    stick.m_pPalmDetect->SetDetectionFlags(3);
    stick.m_pPalmDetect->SetPalmRejectAlways(1);
    packet = Push(9, 0, 0, eRawLeftButton);
    EXPECT_EQ(eESMotionSuppressed, packet.ExtendedState & eESMotionSuppressed);
    EXPECT_EQ(eSFMotion, packet.SuppressFlags & eSFMotion);
    EXPECT_EQ(0u, packet.OSButtons & (eOSButton2 | eOSButton3 | eOSButton1));
    EXPECT_EQ(1u, Read(ITEM_QN_TAP_VIOLATION));
    EXPECT_EQ(0u, Read(ITEM_QN_TAP_VIOLATION, API_REQUEST_GET_DEFAULTS));
    stick.m_pPalmDetect->SetPalmRejectAlways(0);
    packet = Push(9, 0, 0, eRawLeftButton);
    EXPECT_EQ(eOSButton1, packet.OSButtons & (eOSButton2 | eOSButton3 | eOSButton1));
    EXPECT_EQ(0u, packet.ExtendedState & eESMotionSuppressed);
}

TEST_F(QNFilterTest, RotationsTurnTheForcesAndThePostedMotion)
{
    AddDriverParameter("RotationAngle", 1);
    CQNProbe& stick = MakeStick();
    ASSERT_EQ(API_SUCCESS, LoadState());
    ASSERT_EQ(90u, stick.GetRotationAngle());
    SProcessedPacket packet = Push(5, 7);
    EXPECT_EQ(-7, packet.X);
    EXPECT_EQ(5, packet.Y);
    EXPECT_EQ(static_cast<uint32_t>(-7), packet.RawX);

    MakeStick();
    ASSERT_EQ(API_SUCCESS, Set(ITEM_QN_BALLISTICS_ALGORITHM, 3));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_GESTURES, 0));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_MOTION_ROTATION_ANGLE, 180));
    // 35 at gain 30 is 1050 a packet: 4 counts once the smoothing has settled.
    Push(35, 0);
    Push(35, 0);
    CFakeXBridge::ClearPosts();
    OSPackets().clear();
    packet = Push(35, 0);
    ASSERT_EQ(-4, packet.DeltaX);
    ASSERT_EQ(1u, OSPackets().size());
    EXPECT_EQ(-4, OSPackets()[0].DeltaX);
    const std::vector<SFakeMotionEvent> events = CFakeXBridge::MotionEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_LT(events.back().x, 0);
}

TEST_F(QNFilterTest, AClickOfTheFiltersOwnIsThePressToSelectAction)
{
    CQNProbe& stick = MakeStick();
    for (uint32_t means : {0u, 1u})
    {
        ASSERT_EQ(API_SUCCESS, Set(ITEM_QN_PTS_MEANS_SEC_VIRT, means));
        EXPECT_EQ(means, Read(ITEM_QN_PTS_MEANS_SEC_VIRT));
        SProcessedPacket packet{};
        packet.FingerState = eFSLeftDecoded;
        stick.SetButtonStateBits(&packet);
        stick.SetOSButtons(&packet);
        EXPECT_EQ(means ? eOSButton3 : eOSButton1, packet.OSButtons);
        EXPECT_EQ(means ? 0u : eFSLeftDecoded, packet.FingerState & eFSLeftDecoded);
    }
}

// --- Unroll ---

// Moving packets with the stick top at rest, then a press: the request is 7, as the press makes
// the newest turn the largest of the last five.
TEST_F(QNFilterTest, AClickTakesBackTheMotionBeforeItOnTheDriversTimer)
{
    CosTimer::SetClockForTesting(nullptr);
    CosTimer::Initialize();
    CQNProbe* stick = nullptr;
    std::vector<SProcessedPacket> moving;
    uint32_t clickSequence = 0;
    UnderServerLocks([&] {
        stick = &MakeStick(&OrvaneStick);
        ASSERT_EQ(API_SUCCESS, LoadState());
        ASSERT_EQ(0, stick->GetBallisticsKind());
        for (int i = 0; i < 9; ++i)
            moving.push_back(Push(100, 0, 0, i == 8 ? uint32_t(eRawLeftButton) : 0u));
        for (size_t i = 2; i < moving.size(); ++i)
            ASSERT_NE(0, moving[i].DeltaX) << i;
        OSPackets().clear();
        const uint32_t before = Newest();
        clickSequence = before + 1;
        Send(Stick(100, 0, 120));
        // The click packet went to the X server at once, not the normal way.
        EXPECT_EQ(before, Newest());
        ASSERT_EQ(7, stick->GetUnrollCount());
        ASSERT_EQ(1u, OSPackets().size());
        EXPECT_EQ(moving.back().OSButtons, OSPackets()[0].OSButtons);
        EXPECT_EQ(eOSButton1, OSPackets()[0].OSButtons);
        EXPECT_EQ(6u, OSPackets()[0].PacketFlags);
        EXPECT_EQ(clickSequence, OSPackets()[0].SequenceNumber);
        // A packet meanwhile is dropped, and takes the click's queue slot.
        Send(Stick(100, 0, 120));
        EXPECT_EQ(before, Newest());
    });
    ASSERT_TRUE(AwaitUnderServerLocks([&] { return stick->GetUnrollCount() == 0; }, std::chrono::seconds(20)));
    UnderServerLocks([&] {
        const std::vector<SProcessedPacket>& sent = OSPackets();
        ASSERT_EQ(9u, sent.size());
        const SProcessedPacket& click = sent[0];
        // The click packet, then the six before it, with their motion negated.
        EXPECT_EQ(clickSequence, sent[1].SequenceNumber);
        EXPECT_EQ(-click.DeltaX, sent[1].DeltaX);
        for (size_t i = 2; i <= 7; ++i)
        {
            const SProcessedPacket& original = moving[moving.size() - (i - 1)];
            EXPECT_EQ(original.SequenceNumber, sent[i].SequenceNumber) << i;
            EXPECT_EQ(-original.DeltaX, sent[i].DeltaX) << i;
            EXPECT_EQ(6u, sent[i].PacketFlags);
        }
        // Then the click, without motion and with its own buttons.
        EXPECT_EQ(clickSequence, sent[8].SequenceNumber);
        EXPECT_EQ(0, sent[8].DeltaX);
        EXPECT_EQ(6u, sent[8].PacketFlags);
        EXPECT_EQ(eOSButton1, sent[8].OSButtons);
        EXPECT_TRUE(sent[8].FingerState & eFSLeftDecoded);
        // The queue keeps the packets as the clients saw them.
        EXPECT_EQ(moving.back().DeltaX, m_pDevice->FindQPacket(moving.back().SequenceNumber)->DeltaX);
    });
}

TEST_F(QNFilterTest, AStillQueuedPacketCostsACountAndIsSkipped)
{
    CQNProbe& stick = MakeStick(&OrvaneStick);
    ASSERT_EQ(API_SUCCESS, LoadState());
    std::vector<SProcessedPacket> queued;
    for (int i = 0; i < 9; ++i)
        queued.push_back(Push(i == 6 ? 0 : 100, 0));
    ASSERT_EQ(0, queued[6].DeltaX);
    OSPackets().clear();
    Send(Stick(100, 0, 120));
    ASSERT_EQ(7, stick.GetUnrollCount());
    // The frozen timer clock never fires: the test ticks.
    for (int tick = 0; tick < 20 && stick.GetUnrollCount() != 0; ++tick)
        stick.OnUnrollTimerTick();
    EXPECT_EQ(0, stick.GetUnrollCount());
    std::vector<uint32_t> numbers;
    for (const SProcessedPacket& p : OSPackets())
        numbers.push_back(p.SequenceNumber);
    const uint32_t click = queued.back().SequenceNumber + 1;
    // The click, the click negated, five moving packets before it (the still one skipped), the click.
    EXPECT_EQ((std::vector<uint32_t>{click, click, click - 1, click - 2, click - 4, click - 5, click - 6, click}), numbers);
}

// --- Items ---

TEST_F(QNFilterTest, SettingsItemsCheckTheirBoundsAndAnswerCurrentAndDriverValues)
{
    struct Case
    {
        uint32_t item;
        const char* name;
        uint32_t bound;  // 0: none
    };
    const Case cases[] = {
        {ITEM_REPORT_RATE, "ReportRate", 2},
        {ITEM_GESTURES, "Gestures", 1024},
        {ITEM_QN_PALM_LEVEL, "PalmRT", 8},
        {ITEM_QN_SENSITIVITY_INDEX, "NubletSensitivityIdx", 9},
        {ITEM_QN_PTS_TIME_CONSTANT_INDEX, "NubletPTSTimeConstantIdx", 9},
        {ITEM_QN_PTS_MEANS_SEC_VIRT, "PTSMeansSecVirt", 2},
        {ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX, "UpperPlateauFactorIdx", 5},
        {ITEM_MOTION_ROTATION_ANGLE, "MotionRotationAngle", 0},
        {ITEM_QN_BALLISTICS_ALGORITHM, "NubletBallisticsAlgorithm", 0},
    };
    for (const Case& c : cases)
        AddMachineDWORD(kStickUserKey, c.name, 1);
    MakeStick();
    ASSERT_EQ(API_SUCCESS, LoadState());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0x40007u, Read(c.item, API_REQUEST_ATTRIBUTES));
        EXPECT_EQ(1u, Read(c.item, API_REQUEST_GET_DEFAULTS));
        EXPECT_EQ(API_E_MISSING_VALUE, Request(API_REQUEST_SET, {c.item}, {}, 0));
        const uint32_t before = Read(c.item);
        if (c.bound)
        {
            EXPECT_EQ(API_E_OUT_OF_RANGE, Set(c.item, c.bound));
            EXPECT_EQ(before, Read(c.item));
            EXPECT_EQ(API_SUCCESS, Set(c.item, c.bound - 1));
            // "Gestures" keeps its six bits.
            EXPECT_EQ(c.item == ITEM_GESTURES ? 0xF3u : c.bound - 1, Read(c.item));
        }
        else
        {
            EXPECT_EQ(API_SUCCESS, Set(c.item, 0xFFFFFFF0));
            EXPECT_EQ(0xFFFFFFF0u, Read(c.item));
        }
    }
}

TEST_F(QNFilterTest, TheReportRateGoesToTheDeviceOnlyWhenItChangesAndOnlyWhereItCan)
{
    MakeStick();
    m_pPort->ClearCalls();
    ASSERT_EQ(API_SUCCESS, Set(ITEM_REPORT_RATE, 1));
    EXPECT_EQ(1, m_pPort->CountCalls("OnSendDeviceState"));
    EXPECT_EQ(1u, Read(ITEM_REPORT_RATE));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_REPORT_RATE, 1));
    EXPECT_EQ(1, m_pPort->CountCalls("OnSendDeviceState"));
    ASSERT_EQ(API_SUCCESS, Set(ITEM_REPORT_RATE, 0));
    EXPECT_EQ(2, m_pPort->CountCalls("OnSendDeviceState"));

    m_pDevice->m_bCanSwitchReportRate = 0;
    EXPECT_EQ(API_E_UNKNOWN_REQUEST, Set(ITEM_REPORT_RATE, 1));
    EXPECT_EQ(0u, Read(ITEM_REPORT_RATE));
    EXPECT_EQ(2, m_pPort->CountCalls("OnSendDeviceState"));
}

TEST_F(QNFilterTest, ReadOnlyDeviceItemsAnswerTheSticksInformation)
{
    MakeStick([](CPipelineDevice& d) {
        d.m_ulPenFlag = 1;
        d.m_ulSensorType = 0x25;
        d.m_ulFirmwareRevision = 0x07020003;
        d.m_ulPortrait = 1;
        d.m_ulCapabilities = 0x400;
        d.m_ulExtCapabilities1 = 0x100;
        d.m_bUpDownButtons = 1;
        d.m_ulPortWords[kPortWordStickCapabilities] = 0x4;
        d.m_ulSerialNumber = 0x12345678;
        d.m_ulReserved[2] = 77;
        d.m_ulHalfZ = 1;
    });
    struct Case
    {
        uint32_t item;
        uint32_t value;
    };
    const Case cases[] = {
        {0x10001F4, 0xFFFFF000}, {0x10001F5, 0xFFFFF000}, {0x10001F6, 4095}, {0x10001F7, 4095},
        {0x10001FE, 127},        {0x10000CE, 261},        {0x10000D9, 0},    {0x10000D0, 0x25},
        {0x10000CB, 0x07020003}, {0x10000D8, 0x345678},   {0x1000297, 77},
        {0x10000D5, 0x3 | 0x4 | 0x1000 | 0x1000000 | 0x10000000},
        {0x10000CA, 0x25 | 0x40 | (3 << 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(c.value, Read(c.item));
        EXPECT_EQ(0x40005u, Read(c.item, API_REQUEST_ATTRIBUTES));
        EXPECT_EQ(API_E_NOT_WRITABLE, Set(c.item, 1));
    }

    MakeStick();
    EXPECT_EQ(3u, Read(0x10000D5));
    EXPECT_EQ(257u, Read(0x10000CE));
    EXPECT_EQ(255u, Read(0x10001FE));
    _SosPortInfo info{};
    info.PortType = ePortRMISMBus;
    m_pPort->SetPortInfo(&info);
    EXPECT_EQ(API_E_FAILED, Read(0x10000CE));
}

// --- Load and save ---

TEST_F(QNFilterTest, DefaultsLoadAndSaveInTheirOrder)
{
    CQNProbe& stick = MakeStick();
    EXPECT_EQ(0x23u, Read(ITEM_GESTURES));
    EXPECT_EQ(0u, stick.m_pPalmDetect->GetDetectionFlags());
    EXPECT_EQ(0u, stick.m_pPalmDetect->GetPalmDetectConfigParameter().GetDefault());
    EXPECT_EQ(14, stick.m_TapAndDrag.m_lCounterLimit);
    EXPECT_EQ(4u, Read(ITEM_QN_SENSITIVITY_INDEX));
    EXPECT_EQ(3u, Read(ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX));
    EXPECT_EQ(4u, Read(ITEM_QN_PTS_TIME_CONSTANT_INDEX));

    struct Stored
    {
        const char* name;
        uint32_t item;
        uint32_t value;
    };
    const Stored stored[] = {
        {"Gestures", ITEM_GESTURES, 0xD2},
        {"NubletSensitivityIdx", ITEM_QN_SENSITIVITY_INDEX, 7},
        {"NubletPTSTimeConstantIdx", ITEM_QN_PTS_TIME_CONSTANT_INDEX, 1},
        {"PTSMeansSecVirt", ITEM_QN_PTS_MEANS_SEC_VIRT, 1},
        {"UpperPlateauFactorIdx", ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX, 0},
        {"PalmRT", ITEM_QN_PALM_LEVEL, 6},
        {"ReportRate", ITEM_REPORT_RATE, 1},
    };
    for (const Stored& s : stored)
        AddUserDWORD(kStickUserKey, s.name, s.value);
    ASSERT_EQ(API_SUCCESS, LoadState());
    for (const Stored& s : stored)
        EXPECT_EQ(s.value, Read(s.item)) << s.name;

    m_pPipelineDriver->Writes().clear();
    EXPECT_EQ(API_SUCCESS, m_pDevice->GetFilter()->APISaveState());
    const std::vector<std::string> own = {"ReportRate",           "Gestures",        "PalmRT",
                                          "NubletSensitivityIdx", "NubletPTSTimeConstantIdx",
                                          "UpperPlateauFactorIdx", "PTSMeansSecVirt", "NubletBallisticsAlgorithm"};
    const std::vector<std::string> writes = m_pPipelineDriver->Writes();
    ASSERT_GT(writes.size(), own.size());
    EXPECT_EQ(own, std::vector<std::string>(writes.begin(), writes.begin() + own.size()));
    EXPECT_EQ("LeftButtonAction", writes[own.size()]);

    m_pPipelineDriver->FailWritesOf("PTSMeansSecVirt");
    m_pPipelineDriver->Writes().clear();
    EXPECT_EQ(API_E_SAVE_FAILED, m_pDevice->GetFilter()->APISaveState());
    // Every write is still attempted.
    EXPECT_EQ(writes, m_pPipelineDriver->Writes());
}

TEST_F(QNFilterTest, IndexesBeyondTheirTablesInTheHiveAreRefusedAndAZeroMiddleSensitivityScalesNothing)
{
    AddUserDWORD(kStickUserKey, "NubletSensitivityIdx", 40);
    AddUserDWORD(kStickUserKey, "NubletPTSTimeConstantIdx", 0xFFFFFFFF);
    AddUserDWORD(kStickUserKey, "UpperPlateauFactorIdx", 5);
    AddDriverParameter("StickSI4", 0);
    CQNProbe& stick = MakeStick(&OrvaneStick);
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ(0, stick.GetBallisticsKind());
    EXPECT_EQ(4u, Read(ITEM_QN_SENSITIVITY_INDEX));
    EXPECT_EQ(4u, Read(ITEM_QN_PTS_TIME_CONSTANT_INDEX));
    EXPECT_EQ(3u, Read(ITEM_QN_UPPER_PLATEAU_FACTOR_INDEX));
    EXPECT_EQ(0u, m_pDevice->m_ulPSTouchSensitivity[4]);
    EXPECT_EQ(API_E_OUT_OF_RANGE, stick.SetAttributes(ITEM_QN_SENSITIVITY_INDEX, 9));

    // Forces of every size, presses and releases: nothing traps and the motion stays bounded.
    const int32_t forces[] = {0, 36, -36, 4095, -4096, INT_MAX, INT_MIN, 1 << 20};
    for (int32_t x : forces)
        for (uint8_t z : {uint8_t(0), uint8_t(60), uint8_t(200), uint8_t(127), uint8_t(128)})
        {
            SProcessedPacket packet{};
            SRawPacket raw = Stick(x, x == INT_MIN ? INT_MAX : -x, z);
            stick.ProcessPacket(&raw, &packet);
            EXPECT_LE(packet.DeltaX, 256);
            EXPECT_GE(packet.DeltaX, -256);
            if (stick.GetUnrollCount() != 0)
                while (stick.GetUnrollCount() != 0)
                    stick.OnUnrollTimerTick();
        }
}
