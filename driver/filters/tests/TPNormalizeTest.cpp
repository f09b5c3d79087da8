// The touchpad filter's coordinate normalisation: the older sensors' origin, rotation, half Z, the
// Y linearisation, clipping, scaling, inversion and the sub-type that keeps its low bits, and the
// radial angle of the filtered position.
#include "TPPipelineFixture.h"

namespace
{
// The linearisation as its coefficients define it, in native 64-bit arithmetic.
int32_t Linearised(int64_t y)
{
    const int64_t a = 1905215, b = -1665729, c = 549098, d = -36544;
    const int64_t t = a * y * y * y / 1000000000 / 1000 + b * y * y / 100000000 + c * y / 10000 + d;
    return t / 10 < 0 ? 0 : static_cast<int32_t>(t / 10);
}
}  // namespace

TEST_F(TPPipelineTest, AnOlderSensorsOriginMovesWhileTheBeliefInItIsPositive)
{
    CPipelineFilter& filter = MakePipeline();
    SRawPacket raw = AbsoluteRaw(600, 3000, 40);
    filter.NormalizeAbsolutePacket(&raw.Absolute);
    EXPECT_EQ(1, filter.GetASICBelief());
    EXPECT_EQ(856, raw.Absolute.X);
    EXPECT_EQ(3512, raw.Absolute.Y);
    // Forced there: the jump of the origin makes no motion.
    for (const CAxisInformation* axis : {&filter.GetXAxis(), &filter.GetYAxis()})
    {
        EXPECT_EQ(axis->Position, axis->PreviousPosition);
        EXPECT_EQ(axis->Position, axis->FilteredPosition);
        EXPECT_EQ(axis->Position, axis->PreviousFilteredPosition);
    }
    EXPECT_EQ(856u, filter.GetXAxis().Position);
    EXPECT_EQ(3512u, filter.GetYAxis().Position);

    raw = AbsoluteRaw(3000, 4500, 40);
    filter.NormalizeAbsolutePacket(&raw.Absolute);
    EXPECT_EQ(0, filter.GetASICBelief());
    EXPECT_EQ(3000, raw.Absolute.X);
    EXPECT_EQ(4500, raw.Absolute.Y);
    EXPECT_EQ(3000u, filter.GetXAxis().Position);

    // A known chip stops the belief.
    m_pDevice->m_eASICType = eASICFamily5;
    raw = AbsoluteRaw(600, 600, 40);
    filter.NormalizeAbsolutePacket(&raw.Absolute);
    EXPECT_EQ(0, filter.GetASICBelief());
    EXPECT_EQ(600, raw.Absolute.X);

    // The belief stops at its bounds.
    m_pDevice->m_eASICType = eASICUnknown;
    filter.m_lASICBelief = 32767;
    raw = AbsoluteRaw(600, 600, 40);
    filter.NormalizeAbsolutePacket(&raw.Absolute);
    EXPECT_EQ(32767, filter.GetASICBelief());
    filter.m_lASICBelief = -32766;
    raw = AbsoluteRaw(3000, 4500, 40);
    filter.NormalizeAbsolutePacket(&raw.Absolute);
    EXPECT_EQ(-32767, filter.GetASICBelief());
    filter.NormalizeAbsolutePacket(&raw.Absolute);
    EXPECT_EQ(-32767, filter.GetASICBelief());
}

TEST_F(TPPipelineTest, NormalisationTurnsClipsScalesAndMirrorsInItsOrder)
{
    struct SCase
    {
        const char* name;
        uint32_t rotation;
        uint32_t halfZ, sensorType, clip, scale, extCaps1, invertX;
        int32_t x, y;
        uint8_t z;
        int32_t outX, outY;
        uint8_t outZ;
    } cases[] = {
        {"nothing to do", 0, 0, 0, 0, 0, 0, 0, 1000, 2000, 40, 1000, 2000, 40},
        {"rotation 90", 90, 0, 0, 0, 0, 0, 0, 1000, 2000, 40, 5000, 1000, 40},
        {"rotation 180", 180, 0, 0, 0, 0, 0, 0, 1000, 2000, 40, 6000, 3800, 40},
        {"rotation 270", 270, 0, 0, 0, 0, 0, 0, 1000, 2000, 40, 2000, 4800, 40},
        {"half Z", 0, 1, 0, 0, 0, 0, 0, 1000, 2000, 81, 1000, 2000, 40},
        {"Y linearised on sensor type 26", 0, 0, 26, 0, 0, 0, 0, 1000, 3000, 40, 1000, Linearised(3000), 40},
        {"Y 0 is left alone", 0, 0, 26, 0, 0, 0, 0, 1000, 0, 40, 1000, 0, 40},
        {"other sensors are left alone", 0, 0, 25, 0, 0, 0, 0, 1000, 3000, 40, 1000, 3000, 40},
        {"clipped to the reported range", 0, 0, 0, 1, 0, 0, 0, 900, 5000, 40, 1024, 4864, 40},
        {"clipped at the high X and low Y", 0, 0, 0, 1, 0, 0, 0, 6000, 100, 40, 5888, 1024, 40},
        {"no upper X clip, then scaled to the low end", 0, 0, 0, 1, 1, 0x10000, 0, 6000, 2048, 40, 100, 100, 40},
        {"scaled", 0, 0, 0, 0, 1, 0, 0, 2048, 2048, 40, 2148, 2148, 40},
        {"X 0 scales to the low end", 0, 0, 0, 0, 1, 0, 0, 0, 2048, 40, 100, 2148, 40},
        {"inverted X", 0, 0, 0, 0, 0, 0, 1, 1024, 2000, 40, 5888, 2000, 40},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) {
            device.m_ulHalfZ = c.halfZ;
            device.m_ulSensorType = c.sensorType;
            device.m_ulClipCoordinates = c.clip;
            device.m_ulScaleCoordinates = c.scale;
            device.m_ulExtCapabilities1 = c.extCaps1;
            // Scaled ranges twice the reported ones, from 100.
            for (uint32_t* range : {&device.m_ulScaledRange[0], &device.m_ulScaledRange[2]})
            {
                range[0] = 100;
                range[1] = 100 + 2 * (range == &device.m_ulScaledRange[0] ? 4864 - 1024 : 5888 - 1024);
            }
            if (!c.scale)
                std::copy(std::begin(device.m_ulReportedRange), std::end(device.m_ulReportedRange),
                          std::begin(device.m_ulScaledRange));
        });
        filter.m_ulInvertX = c.invertX;
        filter.m_ulRotationAngle = c.rotation;
        // The mirror sums: 7000 on X and 5800 on Y, whatever the rotation did to the axes.
        filter.m_XAxis.DeviceHigh = 6000;
        filter.m_XAxis.DeviceLow = 1000;
        filter.m_YAxis.DeviceHigh = 5000;
        filter.m_YAxis.DeviceLow = 800;
        int32_t x = c.x;
        int32_t y = c.y;
        uint8_t z = c.z;
        filter.NormalizePacketData(x, y, z);
        EXPECT_EQ(c.outX, x);
        EXPECT_EQ(c.outY, y);
        EXPECT_EQ(c.outZ, z);
    }
}

TEST_F(TPPipelineTest, SubTypeFourKeepsTheTwoLowBitsOfTheScaledCoordinates)
{
    for (uint32_t subType : {4u, 3u})
    {
        SCOPED_TRACE(subType);
        CPipelineFilter& filter = MakePipeline([&](CPipelineDevice& device) {
            device.m_ulScaleCoordinates = 1;
            device.m_ulExtCapabilities1 = subType;
            device.m_ulScaledRange[2] = 100;
            device.m_ulScaledRange[3] = 100 + 2 * (5888 - 1024);
        });
        SRawPacket raw = AbsoluteRaw(2049, 2000, 40);
        filter.NormalizeAbsolutePacket(&raw.Absolute);
        // 2049 scales to 2150.
        EXPECT_EQ(subType == 4 ? 2149 : 2150, raw.Absolute.X);
    }
}

TEST_F(TPPipelineTest, TheRadialAngleRunsClockwiseFromTheUpperLeft)
{
    CPipelineFilter& filter = MakePipeline();
    const uint32_t cx = filter.GetXAxis().Center;
    const uint32_t cy = filter.GetYAxis().Center;
    struct SCase
    {
        int32_t dx, dy;
        uint32_t angle;
    } cases[] = {
        {0, 0, 4320},      // the centre
        {0, 500, 1440},    // straight above
        {500, 0, 4320},    // right
        {0, -500, 7200},   // below
        {-500, 0, 10080},  // left
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        filter.m_XAxis.FilteredPosition = cx + c.dx;
        filter.m_YAxis.FilteredPosition = cy + c.dy;
        filter.CalcRadialCoords();
        EXPECT_EQ(c.angle, filter.GetRadialAngle());
        EXPECT_LT(filter.GetRadialAngle(), 11520u);
    }
}
