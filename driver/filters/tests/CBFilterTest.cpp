// The control-bar filter: one sensor's touch threshold, smoothing, speed and ring wrap, then the
// filter as the filter of a type-8 or type-9 device: the processed packets, the items through the
// real request dispatcher and the two settings in hive files of the test's root.
#include "StickFilterFixture.h"
#include "TPPipelineFixture.h"

#include "CBFilter.h"

namespace
{
const std::string kBarKey = "ControlBar";
const std::string kUserKey = "Software\\Qelvaro\\Ravlin\\" + kBarKey;
const std::string kDefaultsKey = "Software\\Qelvaro\\Ravlin\\Defaults";

typedef CPalmScriptable<CCBFilter> CCBProbe;

// The control-bar capability word the next bar is made with (its filter reads it at once).
uint32_t g_BarCapabilities = 0;
CPDFilter* MakeBarFilter(CTPDriver* driver, CPointingDevice* device)
{
    device->m_ulPortWords[kPortWordControlBarCapabilities] = g_BarCapabilities;
    return new CCBProbe(driver, device);
}

// A sensor in the middle of a touch.
CCBSensorInfo TouchingSensor(int32_t position, uint32_t z, bool circular = false)
{
    CCBSensorInfo sensor;
    sensor.m_uTouchCount = 3;
    sensor.m_iPosition = position;
    sensor.m_iLastRawPosition = position;
    sensor.m_uSmoothedZ = z;
    sensor.m_uLastZ = z;
    sensor.m_uSpeed = 32;
    sensor.m_uDirection = 1;
    sensor.m_bCircular = circular ? 1 : 0;
    return sensor;
}

// An absolute packet of the bar: the second sensor's Z is the byte after Z.
SRawPacket BarPacket(int32_t x, uint8_t z, int32_t y = 0, uint8_t z2 = 0, uint32_t time = 1000, uint32_t status = 0)
{
    SRawPacket raw = AbsoluteRaw(x, y, z, time, status, 0);
    raw.Absolute.ControlBarValue = z2;
    return raw;
}
}  // namespace

// --- One sensor ---

TEST(CBSensorInfoTest, TheTouchStartsAtTheThresholdPlusSixAndEndsBelowTheThresholdPlusOne)
{
    struct Step
    {
        uint8_t z;
        bool touching;
    };
    const Step steps[] = {{22, false}, {23, true}, {18, true}, {30, true}, {17, false}, {18, false}, {255, true}};
    CCBSensorInfo sensor;
    ASSERT_EQ(17, sensor.m_byTouchThreshold);
    uint32_t count = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(static_cast<int>(s.z));
        sensor.ProcessPacket(1000, s.z, 0);
        count = s.touching ? count + 1 : 0;
        EXPECT_EQ(count, sensor.m_uTouchCount);
    }
    // A threshold near the top of the byte never starts a touch.
    sensor.m_uTouchCount = 0;
    sensor.m_byTouchThreshold = 250;
    sensor.ProcessPacket(1000, 255, 0);
    EXPECT_EQ(0u, sensor.m_uTouchCount);
}

TEST(CBSensorInfoTest, TheFirstPacketLandsOnTheRawPositionAndLaterOnesStayWithinTheStep)
{
    CCBSensorInfo sensor = TouchingSensor(3000, 40);
    sensor.ProcessPacket(3000, 0, 0);
    ASSERT_EQ(0u, sensor.m_uTouchCount);
    sensor.ProcessPacket(1000, 40, 0);
    EXPECT_EQ(1000, sensor.m_iPosition);
    EXPECT_EQ(32u, sensor.m_uSpeed);
    EXPECT_EQ(40u, sensor.m_uSmoothedZ);
    // 100 counts at speed 32: the speed becomes 49 and the filtered position 1025 is held within
    // 100 - 49 of the raw one.
    sensor.ProcessPacket(1100, 40, 0);
    EXPECT_EQ(49u, sensor.m_uSpeed);
    EXPECT_EQ(1049, sensor.m_iPosition);
    // Fast enough, the filtered position is the raw one.
    sensor.ProcessPacket(2000, 40, 0);
    EXPECT_GT(sensor.m_uSpeed, 100u);
    EXPECT_EQ(2000, sensor.m_iPosition);
}

TEST(CBSensorInfoTest, SmoothingAtTheFastAndTheSlowRate)
{
    struct Case
    {
        int fast;
        uint32_t z;             // smoothed Z from 40 after a raw 80
        int32_t smallChange;    // FilterPosCalc (1100) from 1000 with a Z change of 7
        int32_t largeChange;    // the same with a Z change of 8
        int32_t negative;       // FilterPosCalc (-100) from 0, truncated toward zero
        uint32_t speed;         // smoothed speed from 32 after 40 counts
    };
    const Case cases[] = {
        {0, (80 + 3 * 40 + 2) / 4, (1100 + 3 * 1000 + 2) / 4, (1100 + 7 * 1000 + 4) / 8, -24, (40 + 3 * 32 + 2) / 4},
        {1, (80 + 7 * 40 + 4) / 8, (1100 + 7 * 1000 + 4) / 8, (1100 + 15 * 1000 + 8) / 16, -12, (40 + 7 * 32 + 4) / 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fast);
        CCBSensorInfo sensor = TouchingSensor(1000, 40);
        sensor.ProcessPacket(1040, 80, c.fast);
        EXPECT_EQ(c.z, sensor.m_uSmoothedZ);
        EXPECT_EQ(c.speed, sensor.m_uSpeed);

        sensor = TouchingSensor(1000, 50);
        EXPECT_EQ(c.smallChange, sensor.FilterPosCalc(1100, 57, c.fast));
        EXPECT_EQ(c.smallChange, sensor.FilterPosCalc(1100, 43, c.fast));
        EXPECT_EQ(c.largeChange, sensor.FilterPosCalc(1100, 58, c.fast));
        EXPECT_EQ(c.largeChange, sensor.FilterPosCalc(1100, 42, c.fast));
        sensor = TouchingSensor(0, 50);
        EXPECT_EQ(c.negative, sensor.FilterPosCalc(-100, 50, c.fast));
    }
}

TEST(CBSensorInfoTest, AReversalGivesOnePacketOfSpeedZero)
{
    CCBSensorInfo sensor = TouchingSensor(1000, 40);
    EXPECT_EQ(10u, sensor.SpeedCalc(1010));
    EXPECT_EQ(1u, sensor.m_uDirection);
    sensor.m_iLastRawPosition = 1010;
    EXPECT_EQ(0u, sensor.SpeedCalc(1000));
    EXPECT_EQ(2u, sensor.m_uDirection);
    sensor.m_iLastRawPosition = 1000;
    EXPECT_EQ(10u, sensor.SpeedCalc(990));
    EXPECT_EQ(0u, sensor.SpeedCalc(1000));
    EXPECT_EQ(0u, sensor.SpeedCalc(1000));
    // On a ring the difference is taken the short way round.
    sensor = TouchingSensor(4090, 40, true);
    EXPECT_EQ(11u, sensor.SpeedCalc(5));
    EXPECT_EQ(1u, sensor.m_uDirection);
}

TEST(CBSensorInfoTest, ARingSensorMeasuresAcrossTheSeamAndStaysOnTheRing)
{
    CCBSensorInfo sensor;
    sensor.m_bCircular = 1;
    sensor.ProcessPacket(4090, 40, 0);
    const int32_t before = sensor.m_iPosition;
    sensor.ProcessPacket(5, 40, 0);
    EXPECT_EQ(3, sensor.RingDifference(int64_t{sensor.m_iPosition} - before));
    EXPECT_EQ(5, sensor.m_iLastRawPosition);
    // Whatever comes, positions stay on the ring.
    for (uint32_t position : {4095u, 0u, 2047u, 2049u, 70000u, static_cast<uint32_t>(-5), 0x7FFFFFFFu, 0x80000000u})
    {
        SCOPED_TRACE(position);
        sensor.ProcessPacket(position, 40, position & 1);
        EXPECT_GE(sensor.m_iPosition, 0);
        EXPECT_LT(sensor.m_iPosition, 4096);
        EXPECT_GE(sensor.m_iLastRawPosition, 0);
        EXPECT_LT(sensor.m_iLastRawPosition, 4096);
    }
}

// --- The filter on a control bar ---

class CBFilterTest : public StickFilterTest
{
protected:
    void TearDown() override
    {
        g_BarCapabilities = 0;
        StickFilterTest::TearDown();
    }

    CCBProbe& MakeBar(EDeviceType type = edtControlBar, uint32_t capabilities = 0)
    {
        g_BarCapabilities = capabilities;
        m_pBar = &AddFilteredDevice(type, MakeBarFilter, kBarKey);
        m_ulSlot = static_cast<uint32_t>(m_pDriver->GetDeviceHandle(m_pBar));
        return static_cast<CCBProbe&>(m_pBar->Filter());
    }
    CCBProbe& Bar() { return static_cast<CCBProbe&>(m_pBar->Filter()); }

    SProcessedPacket Process(SRawPacket raw)
    {
        SProcessedPacket packet{};
        m_iLastResult = Bar().ProcessPacket(&raw, &packet);
        return packet;
    }

    CRecordingDevice* m_pBar = nullptr;
};

TEST_F(CBFilterTest, EachSensorFillsItsOwnFields)
{
    MakeBar();
    // The second sensor starts its touch one packet later.
    SProcessedPacket packet = Process(BarPacket(1000, 40, 3000, 10, 1234));
    EXPECT_EQ(1, m_iLastResult);
    EXPECT_EQ(1234u, packet.TimeStamp);
    EXPECT_EQ(eFSFingerDown, packet.FingerState);
    EXPECT_EQ(1000u, packet.X);
    EXPECT_EQ(40u, packet.Z);
    EXPECT_EQ(0u, packet.Y);
    EXPECT_EQ(1u, packet.ExtraFingerState);
    EXPECT_EQ(1000u, packet.RawX);
    EXPECT_EQ(3000u, packet.RawY);
    EXPECT_EQ(40u, packet.RawZ);
    EXPECT_EQ(10u, packet.RawW);
    EXPECT_TRUE(Bar().IsFingerDown());

    packet = Process(BarPacket(1004, 44, 3000, 30, 1246));
    EXPECT_EQ(eFSTouching | eFSFingerDown, packet.FingerState);
    EXPECT_EQ(1001u, packet.X);
    EXPECT_EQ(1, packet.MotionX);
    EXPECT_EQ((44 + 3 * 40 + 2) / 4, static_cast<int32_t>(packet.Z));
    EXPECT_EQ(static_cast<int32_t>(packet.Z) - 40, packet.MotionZ);
    EXPECT_EQ(3000u, packet.Y);
    EXPECT_EQ(30u, packet.Z2);
    EXPECT_EQ(3000 - Bar().Sensor(1).m_iPrevPosition, packet.MotionY);
    EXPECT_EQ(30 - static_cast<int32_t>(Bar().Sensor(1).m_uPrevSmoothedZ), packet.MotionZ2);

    // Both lift: no finger.
    packet = Process(BarPacket(1004, 5, 3000, 5));
    EXPECT_EQ(0u, packet.FingerState);
    EXPECT_EQ(0u, packet.ExtraFingerState);
    EXPECT_FALSE(Bar().IsFingerDown());
}

TEST_F(CBFilterTest, FingerCountKeyPressAndButtons)
{
    MakeBar();
    struct Case
    {
        const char* what;
        uint8_t z, z2;
        uint32_t fingers;
    };
    const Case cases[] = {
        {"no touch", 0, 0, 0},       {"first sensor", 40, 0, 1}, {"second sensor", 0, 40, 1},
        {"both", 40, 40, 1},         {"raw Z 56", 56, 0, 2},     {"second raw Z 56", 0, 56, 2},
        {"both raw Z 56", 56, 56, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.fingers, Process(BarPacket(500, c.z, 600, c.z2)).ExtraFingerState);
    }

    CScriptedPalmDetect& palm = Bar().ScriptPalm();
    EXPECT_EQ(0u, Process(BarPacket(500, 40, 0, 0, 2000)).ExtendedState & eESNearKeyPress);
    palm.m_bNearKey = 1;
    const SProcessedPacket packet = Process(BarPacket(500, 40, 0, 0, 2100, eRawLeftButton));
    EXPECT_EQ(eESNearKeyPress, packet.ExtendedState & eESNearKeyPress);
    EXPECT_EQ(2100u, palm.m_ulNearKeyTime);
    EXPECT_EQ(2, palm.m_iNearKeyKind);
    EXPECT_EQ(eFSLeftButton, packet.FingerState & eFSLeftButton);
}

TEST_F(CBFilterTest, OnlyAbsolutePacketsAreTaken)
{
    MakeBar();
    for (EPacketType type : {ePacketRelative, ePacketExtendedWMode, ePacketUninterpreted, ePacketTrundix,
                             static_cast<EPacketType>(77)})
    {
        SCOPED_TRACE(type);
        SRawPacket raw = BarPacket(500, 40);
        raw.PacketType = type;
        Process(raw);
        EXPECT_EQ(0, m_iLastResult);
        EXPECT_FALSE(Bar().IsFingerDown());
    }
    EXPECT_EQ(0, Bar().ProcessPacket(static_cast<SRawPacket*>(nullptr), nullptr));
}

TEST_F(CBFilterTest, RingSensorsOfATypeNineBar)
{
    struct Case
    {
        const char* what;
        EDeviceType type;
        uint32_t capabilities;
        bool firstRing, secondRing;
    };
    const Case cases[] = {
        {"type 9 with both rings", edtRGBControlBar, 0x88, true, true},
        {"type 9 with the first ring", edtRGBControlBar, 0x08, true, false},
        {"type 9 with the second ring", edtRGBControlBar, 0x80, false, true},
        {"type 8 has none", edtControlBar, 0x88, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (m_pBar)
        {
            m_pDriver->DeletePointingDevice(m_pBar);
            m_Devices.clear();
        }
        MakeBar(c.type, c.capabilities);
        EXPECT_EQ(c.firstRing, Bar().Sensor(0).m_bCircular != 0);
        EXPECT_EQ(c.secondRing, Bar().Sensor(1).m_bCircular != 0);
        Process(BarPacket(4090, 40, 10, 40));
        const SProcessedPacket packet = Process(BarPacket(5, 40, 4085, 40));
        if (c.firstRing)
        {
            EXPECT_EQ(3, packet.MotionX);
            EXPECT_LT(packet.X, 4096u);
        }
        else
            EXPECT_LT(packet.MotionX, -2000);
        if (c.secondRing)
        {
            EXPECT_EQ(-5, packet.MotionY);
            EXPECT_LT(packet.Y, 4096u);
        }
        else
            EXPECT_GT(packet.MotionY, 2000);
    }
}

TEST_F(CBFilterTest, ItemsAnswerTheBarsWordsAndCheckTheSettings)
{
    MakeBar(edtRGBControlBar, 0x01);
    CRecordingDevice& d = *m_pBar;
    d.m_ucASICCode = 0x0D;            // low three bits 5
    d.m_ulFirmwareRevision = 0x7A0036; // low four bits 6
    d.m_eASICType = eASICFamily4;
    d.m_ulSerialNumberPrefix = 0x123;
    d.m_ulSerialNumber = 0x456789;
    d.m_ulXResolution = 40000;
    d.m_ulYResolution = 85000;
    ASSERT_EQ(API_SUCCESS, LoadState());

    struct Case
    {
        uint32_t item;
        uint32_t value;
    };
    const Case readOnly[] = {
        {0x10000CA, 5u << 13 | 6u << 9 | 0x200000}, {0x10000CB, 0x7A0036}, {0x10000CF, eASICFamily4},
        {0x10000D5, 0x200017}, {0x10000D7, 0x123}, {0x10000D8, 0x456789}, {0x10001F4, 0}, {0x10001FB, 0},
        {0x1000204, 0}, {0x100020D, 0}, {0x10001F6, 4095}, {0x10001FD, 4095}, {0x1000206, 4095},
        {0x100020E, 4095}, {0x10001F8, 1016}, {0x10001F9, 2159}, {0x10001FE, 127},
    };
    for (const Case& c : readOnly)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.item);
        EXPECT_EQ(c.value, Read(c.item));
        EXPECT_EQ(c.value, Read(c.item, API_REQUEST_GET_DEFAULTS));
        EXPECT_EQ(5u | 4u << 16, Read(c.item, API_REQUEST_ATTRIBUTES));
        EXPECT_EQ(API_E_NOT_WRITABLE, Set(c.item, 1));
    }

    // The capability word by kind and bits.
    d.m_ulPortWords[kPortWordControlBarCapabilities] = 0x10;
    EXPECT_EQ(0x200017u, Read(0x10000D5));
    d.m_ulPortWords[kPortWordControlBarCapabilities] = 0x88;
    EXPECT_EQ(0x200007u, Read(0x10000D5));
    d.m_eDeviceType = edtTouchPad;
    d.m_ulCapabilities = 0x2;
    EXPECT_EQ(0x200017u, Read(0x10000D5));
    d.m_eDeviceType = edtControlBar;
    EXPECT_EQ(0x200007u, Read(0x10000D5));

    const Case settable[] = {{0x10000D2, 2}, {0x1000132, 8}, {0x1000200, 128}};
    for (const Case& c : settable)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.item);
        EXPECT_EQ(7u | 4u << 16, Read(c.item, API_REQUEST_ATTRIBUTES));
        const uint32_t before = Read(c.item);
        EXPECT_EQ(API_E_OUT_OF_RANGE, Set(c.item, c.value));
        EXPECT_EQ(API_E_MISSING_VALUE, Request(API_REQUEST_SET, {c.item}, {}, 0));
        EXPECT_EQ(before, Read(c.item));
        ASSERT_EQ(API_SUCCESS, Set(c.item, c.value - 1));
        EXPECT_EQ(c.value - 1, Read(c.item));
    }
    EXPECT_EQ(127, Bar().Sensor(0).m_byTouchThreshold);
    EXPECT_EQ(127, Bar().Sensor(1).m_byTouchThreshold);
    EXPECT_EQ(7u, Bar().GetPalmDetect()->GetPalmRejectThreshold());

    // An item the bar does not serve: success with the answer in the value.
    uint32_t value = 0;
    EXPECT_EQ(API_SUCCESS, Bar().GetAttributes(0x1000131, &value));
    EXPECT_EQ(API_E_NOT_SUPPORTED, value);
    EXPECT_EQ(API_E_FAILED, Bar().SetAttributes(0x1000131, 1));
}

TEST_F(CBFilterTest, TheReportRateGoesToTheDeviceOnlyWhenItChanges)
{
    MakeBar();
    ASSERT_EQ(API_SUCCESS, LoadState());
    ASSERT_EQ(1u, Read(0x10000D2));
    m_pPort->ClearCalls();
    ASSERT_EQ(API_SUCCESS, Set(0x10000D2, 1));
    EXPECT_EQ(0, DeviceStatesSent());
    ASSERT_EQ(API_SUCCESS, Set(0x10000D2, 0));
    EXPECT_EQ(1, DeviceStatesSent());
    EXPECT_EQ(0u, m_pBar->m_ulReportRateHigh);
    // The threshold and the palm level send nothing.
    ASSERT_EQ(API_SUCCESS, Set(0x1000200, 30));
    ASSERT_EQ(API_SUCCESS, Set(0x1000132, 2));
    EXPECT_EQ(1, DeviceStatesSent());

    m_pBar->m_bCanSwitchReportRate = 0;
    EXPECT_EQ(API_E_UNKNOWN_REQUEST, Set(0x10000D2, 1));
    EXPECT_EQ(0u, Read(0x10000D2));
    EXPECT_EQ(1, DeviceStatesSent());

    CCBFilter alone(m_pDriver, nullptr);
    EXPECT_EQ(API_E_FAILED, alone.SetAttributes(0x10000D2, 1));
}

TEST_F(CBFilterTest, LoadAndSaveTheThresholdAndTheReportRate)
{
    MakeBar();
    AddUserDWORD(kUserKey, "TouchThreshold", 30);
    AddUserDWORD(kUserKey, "ReportRate", 0);
    AddMachineDWORD(kDefaultsKey, "TouchThreshold", 20);
    AddMachineDWORD(kDefaultsKey, "PalmRT", 6);
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ(30, Bar().Sensor(0).m_byTouchThreshold);
    EXPECT_EQ(30, Bar().Sensor(1).m_byTouchThreshold);
    EXPECT_EQ(0u, m_pBar->m_ulReportRateHigh);
    EXPECT_EQ(30u, Read(0x1000200));
    EXPECT_EQ(20u, Read(0x1000200, API_REQUEST_GET_DEFAULTS));
    EXPECT_EQ(6u, Read(0x1000132, API_REQUEST_GET_DEFAULTS));
    // The report rate's default read is its current value.
    EXPECT_EQ(0u, Read(0x10000D2, API_REQUEST_GET_DEFAULTS));

    ASSERT_EQ(API_SUCCESS, LoadState(eDefaultState));
    EXPECT_EQ(20, Bar().Sensor(0).m_byTouchThreshold);
    EXPECT_EQ(1u, m_pBar->m_ulReportRateHigh);
    EXPECT_EQ(6u, Read(0x1000132));

    ASSERT_EQ(API_SUCCESS, Set(0x1000200, 25));
    ASSERT_EQ(API_SUCCESS, Set(0x10000D2, 0));
    m_pDriver->Writes().clear();
    ASSERT_EQ(API_SUCCESS, Request(API_REQUEST_SAVE_STATE, {}, {}, 0));
    const std::vector<std::string> writes = m_pDriver->Writes();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"TouchThreshold", "ReportRate", "LeftButtonAction"}),
              std::vector<std::string>(writes.begin(), writes.begin() + 3));
    ASSERT_EQ(API_SUCCESS, Set(0x1000200, 40));
    ASSERT_EQ(API_SUCCESS, Set(0x10000D2, 1));
    ASSERT_EQ(API_SUCCESS, LoadState());
    EXPECT_EQ(25u, Read(0x1000200));
    EXPECT_EQ(0u, Read(0x10000D2));

    // A value that is not stored fails the save; the base is saved all the same.
    for (const char* failing : {"TouchThreshold", "ReportRate", "PalmRT"})
    {
        SCOPED_TRACE(failing);
        m_pDriver->FailWritesOf(failing);
        m_pDriver->Writes().clear();
        EXPECT_EQ(API_E_SAVE_FAILED, Bar().APISaveState());
        EXPECT_EQ(writes.size(), m_pDriver->Writes().size());
    }
}
