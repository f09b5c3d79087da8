// The touchpad filter's device-held items on the real pointing device that the driver makes for the
// emulated PS/2 touchpad: a changed value makes the device send its state, which the emulated
// touchpad sees byte for byte; an unchanged one sends nothing; a device that cannot take the
// value refuses it.
#include "../../core/tests/PointingDeviceApiFixture.h"

#include "TPFilter.h"

#include <algorithm>

namespace
{
constexpr uint32_t kBtnSensitivity = 0x1000236;
constexpr uint32_t kIlluminationState = 0x1000292;
constexpr uint32_t kIlluminationTimeOnTouch = 0x100029A;
// The rate that carries the mode byte, and the mode byte's high-report-rate bit.
constexpr uint8_t kModeByteRate = 0x14;
constexpr int kModeByteHighRate = 0x40;
// Capability bits that let the device take a button sensitivity and an illumination.
constexpr uint32_t kExtCaps4ButtonSensitivity = 0x10000;
constexpr uint32_t kExtCaps1Illumination = 0x400000;

class TPFilterDeviceHeldItemsTest : public PointingDeviceApiTest
{
protected:
    // The mode bytes the touchpad was sent since the records were last cleared.
    size_t ModeBytesSent()
    {
        const auto rates = m_Pad.SampleRates();
        return static_cast<size_t>(std::count_if(rates.begin(), rates.end(), [](const auto& rate) {
            return rate.rate == kModeByteRate && rate.encodedArgument >= 0;
        }));
    }
};

TEST_F(TPFilterDeviceHeldItemsTest, AChangedReportRateMakesTheDeviceSendItsStateOnce)
{
    ASSERT_NE(nullptr, dynamic_cast<CTPFilter*>(Device().GetFilter()));
    // Detection left the touchpad at the high rate; the same value sends nothing.
    ASSERT_EQ(1u, Read(ITEM_REPORT_RATE));
    ASSERT_EQ(API_SUCCESS, Set({ITEM_REPORT_RATE}, {1}));
    EXPECT_TRUE(m_Pad.Received().empty());
    ASSERT_EQ(API_SUCCESS, Set({ITEM_REPORT_RATE}, {0}));
    EXPECT_EQ(1u, ModeBytesSent());
    EXPECT_EQ(0, m_Pad.LastSettingByte(kModeByteRate) & kModeByteHighRate);
    EXPECT_EQ(0u, Read(ITEM_REPORT_RATE));

    m_Pad.ClearRecords();
    ASSERT_EQ(API_SUCCESS, Set({ITEM_REPORT_RATE}, {1}));
    EXPECT_EQ(1u, ModeBytesSent());
    EXPECT_EQ(kModeByteHighRate, m_Pad.LastSettingByte(kModeByteRate) & kModeByteHighRate);
    EXPECT_EQ(1u, Read(ITEM_REPORT_RATE));
}

TEST_F(TPFilterDeviceHeldItemsTest, ALockedOrFixedReportRateIsRefusedAndNothingIsSent)
{
    Device().m_bReportRateLocked = 1;
    EXPECT_EQ(API_E_NOT_WRITABLE, Set({ITEM_REPORT_RATE}, {0}));
    Device().m_bReportRateLocked = 0;
    Device().m_bCanSwitchReportRate = 0;
    EXPECT_EQ(API_E_UNKNOWN_REQUEST, Set({ITEM_REPORT_RATE}, {0}));
    EXPECT_EQ(1u, Read(ITEM_REPORT_RATE));
    EXPECT_TRUE(m_Pad.Received().empty());
}

TEST_F(TPFilterDeviceHeldItemsTest, SensitivityAndIlluminationGoToADeviceThatTakesThem)
{
    struct SCase
    {
        const char* name;
        uint32_t item;
        uint32_t value;
    };
    const SCase cases[] = {
        {"button sensitivity", kBtnSensitivity, 9},
        {"illumination state", kIlluminationState, 0x22},
        {"illumination time on touch", kIlluminationTimeOnTouch, 5},
    };
    // Without the capabilities the device refuses them and nothing is sent.
    Device().m_ulExtCapabilities1 &= ~kExtCaps1Illumination;
    Device().m_ulExtCapabilities4 &= ~kExtCaps4ButtonSensitivity;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t before = Read(c.item);
        EXPECT_EQ(API_E_UNKNOWN_REQUEST, Set({c.item}, {c.value}));
        EXPECT_EQ(before, Read(c.item));
        EXPECT_TRUE(m_Pad.Received().empty());
    }

    Device().m_ulExtCapabilities1 |= kExtCaps1Illumination;
    Device().m_ulExtCapabilities4 |= kExtCaps4ButtonSensitivity;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Pad.ClearRecords();
        ASSERT_EQ(API_SUCCESS, Set({c.item}, {c.value}));
        EXPECT_EQ(c.value, Read(c.item));
        EXPECT_FALSE(m_Pad.Received().empty());
        // The same value again sends nothing.
        m_Pad.ClearRecords();
        ASSERT_EQ(API_SUCCESS, Set({c.item}, {c.value}));
        EXPECT_TRUE(m_Pad.Received().empty());
    }
}
}  // namespace
