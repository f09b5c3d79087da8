#include "DeviceState.h"
#include "DriverParameterStore.h"

#include <gtest/gtest.h>

namespace
{
void Scramble(CDeviceState& state)
{
    for (int i = 0; i < 9; ++i)
        state.m_ulPSTouchSensitivity[i] = state.m_ulPSSelectSpeed[i] = state.m_ulPSThirdTable[i] = 77;
    state.m_ucModeBits01 = state.m_ucModeBits23 = state.m_ucModeBits46 = 77;
    state.m_ulModeBit7 = state.m_ulModeByteBit1 = state.m_ulModeByteBit2 = 77;
    state.m_ulReportRateHigh = state.m_ulAbsoluteMode = 77;
    state.m_lSleep = 77;
    for (uint8_t& nibble : state.m_ucSensitivity)
        nibble = 77;
    state.m_ucButtonSensitivity = 77;
    state.m_ulIlluminationState = 77;
    state.m_ucIlluminationTimeOnTouch = 77;
    state.m_ulDisabledIlluminationPower = state.m_ulEnabledIlluminationPower = 77;
    state.m_ulControlBarWord = 77;
    state.m_ucPSTouchIndex = state.m_ucPSSelectIndex = 7;
    state.m_ulSentFlags = 77;
    state.m_ulPSState = 77;
}

// The words that neither a clear nor a default setter touches.
void ExpectKept(const CDeviceState& state)
{
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(77u, state.m_ulPSTouchSensitivity[i]);
        EXPECT_EQ(77u, state.m_ulPSSelectSpeed[i]);
        EXPECT_EQ(77u, state.m_ulPSThirdTable[i]);
    }
    EXPECT_EQ(77u, state.m_ulDisabledIlluminationPower);
    EXPECT_EQ(77u, state.m_ulEnabledIlluminationPower);
    EXPECT_EQ(7u, state.m_ucPSTouchIndex);
    EXPECT_EQ(7u, state.m_ucPSSelectIndex);
    EXPECT_EQ(77u, state.m_ulSentFlags);
    EXPECT_EQ(77u, state.m_ulPSState);
}

// The device-state byte as the PS/2 port composes it.
uint8_t DeviceStateByte(const CDeviceState& state)
{
    return static_cast<uint8_t>((state.m_ucModeBits01 & 0x3) | (state.m_ucModeBits23 & 0x3) << 2 |
                                (state.m_ucModeBits46 & 0x7) << 4 | (state.m_ulModeBit7 ? 0x80 : 0));
}
}  // namespace

class DeviceStateParameterTest : public CDriverParameterStoreTest
{
};

TEST_F(DeviceStateParameterTest, ConstructorReadsTheIlluminationPowersAndClears)
{
    {
        CDeviceState state;
        EXPECT_EQ(72u, state.m_ulDisabledIlluminationPower);
        EXPECT_EQ(136u, state.m_ulEnabledIlluminationPower);
        EXPECT_EQ(0u, state.m_ucModeBits01);
        EXPECT_EQ(0u, state.m_ulSentFlags);
    }
    // Read from the driver's own key; a device's configuration key does not count.
    SetParameter("", "TPDisabledIlluminationPower", 0x10);
    SetParameter("", "TPEnabledIlluminationPower", 0xF0);
    SetParameter("TouchPad", "TPEnabledIlluminationPower", 0x33);
    CDeviceState state;
    EXPECT_EQ(0x10u, state.m_ulDisabledIlluminationPower);
    EXPECT_EQ(0xF0u, state.m_ulEnabledIlluminationPower);
}

TEST(DeviceStateTest, WithoutADriverTheIlluminationPowersAreTheDefaults)
{
    CDeviceState state;
    EXPECT_EQ(72u, state.m_ulDisabledIlluminationPower);
    EXPECT_EQ(136u, state.m_ulEnabledIlluminationPower);
}

TEST(DeviceStateTest, ClearZeroesTheSentStateAndKeepsTablesPowersAndPressToSelect)
{
    CDeviceState state;
    Scramble(state);
    state.ClearDeviceState();
    ExpectKept(state);
    EXPECT_EQ(0u, DeviceStateByte(state));
    EXPECT_EQ(0u, state.m_ulModeByteBit1);
    EXPECT_EQ(0u, state.m_ulModeByteBit2);
    EXPECT_EQ(0u, state.m_ulReportRateHigh);
    EXPECT_EQ(0u, state.m_ulAbsoluteMode);
    EXPECT_EQ(0, state.m_lSleep);
    for (uint8_t nibble : state.m_ucSensitivity)
        EXPECT_EQ(0u, nibble);
    EXPECT_EQ(0u, state.m_ucButtonSensitivity);
    EXPECT_EQ(0u, state.m_ulIlluminationState);
    EXPECT_EQ(0u, state.m_ucIlluminationTimeOnTouch);
    EXPECT_EQ(0u, state.m_ulControlBarWord);
}

TEST(DeviceStateTest, DefaultSetters)
{
    struct Setter
    {
        const char* name;
        void (CDeviceState::*set)(int);
        uint32_t controlBarWord;
    };
    const Setter setters[] = {
        {"touchpad", &CDeviceState::SetDefaultTouchPadState, 77},
        {"stick", &CDeviceState::SetDefaultNubletState, 77},
        {"control bar", &CDeviceState::SetDefaultControlBarState, 0},
    };
    for (const Setter& setter : setters)
        for (int sleep : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << setter.name << " sleep " << sleep);
            CDeviceState state;
            Scramble(state);
            (state.*setter.set)(sleep);
            ExpectKept(state);
            EXPECT_EQ(3u, state.m_ucModeBits01);
            EXPECT_EQ(2u, state.m_ucModeBits23);
            EXPECT_EQ(3u, state.m_ucModeBits46);
            EXPECT_EQ(0x3Bu, DeviceStateByte(state));
            EXPECT_EQ(0u, state.m_ulModeByteBit1);
            EXPECT_EQ(0u, state.m_ulModeByteBit2);
            EXPECT_EQ(0u, state.m_ulReportRateHigh);
            EXPECT_EQ(0u, state.m_ulAbsoluteMode);
            EXPECT_EQ(sleep, state.m_lSleep);
            for (uint8_t nibble : state.m_ucSensitivity)
                EXPECT_EQ(5u, nibble);
            EXPECT_EQ(7u, state.m_ucButtonSensitivity);
            EXPECT_EQ(0u, state.m_ulIlluminationState);
            EXPECT_EQ(2u, state.m_ucIlluminationTimeOnTouch);
            EXPECT_EQ(setter.controlBarWord, state.m_ulControlBarWord);
        }
}

TEST(DeviceStateTest, PressToSelectIndexes)
{
    struct Index
    {
        const char* name;
        int (CDeviceState::*set)(uint8_t);
        uint8_t CDeviceState::*stored;
        uint32_t sentBit;
    };
    const Index indexes[] = {
        {"touch", &CDeviceState::SetPSTouchIndex, &CDeviceState::m_ucPSTouchIndex, 0x10},
        {"select", &CDeviceState::SetPSSelectIndex, &CDeviceState::m_ucPSSelectIndex, 0x20},
    };
    for (const Index& index : indexes)
    {
        SCOPED_TRACE(index.name);
        CDeviceState state;
        state.*index.stored = 2;
        state.m_ulSentFlags = 0xFF;

        EXPECT_EQ(0, (state.*index.set)(9));
        EXPECT_EQ(0, (state.*index.set)(255));
        EXPECT_EQ(2u, state.*index.stored);
        EXPECT_EQ(0xFFu, state.m_ulSentFlags);

        EXPECT_EQ(1, (state.*index.set)(8));
        EXPECT_EQ(8u, state.*index.stored);
        EXPECT_EQ(0xFFu & ~index.sentBit, state.m_ulSentFlags);

        // Sent again, then set to the same index: nothing to resend.
        state.m_ulSentFlags = 0xFF;
        EXPECT_EQ(1, (state.*index.set)(8));
        EXPECT_EQ(0xFFu, state.m_ulSentFlags);

        EXPECT_EQ(1, (state.*index.set)(0));
        EXPECT_EQ(0u, state.*index.stored);
        EXPECT_EQ(0xFFu & ~index.sentBit, state.m_ulSentFlags);
    }
}

TEST(DeviceStateTest, PressToSelectStateBitsMarkOnlyChangesAsUnsent)
{
    const CDeviceState::EPSStateBit bits[] = {CDeviceState::ePSRightClick, CDeviceState::ePSPressToSelect,
                                              CDeviceState::ePSPressToDrag, CDeviceState::ePSGestureFlag};
    for (CDeviceState::EPSStateBit bit : bits)
    {
        CDeviceState state;
        state.m_ulPSState = 0;
        state.m_ulSentFlags = 0xFF;

        state.SetPSState(bit, 0);
        EXPECT_EQ(0u, state.m_ulPSState);
        EXPECT_EQ(0xFFu, state.m_ulSentFlags);

        state.SetPSState(bit, 5);
        EXPECT_EQ(static_cast<uint32_t>(bit), state.m_ulPSState);
        EXPECT_EQ(0xFFu & ~bit, state.m_ulSentFlags);

        state.m_ulSentFlags = 0xFF;
        state.SetPSState(bit, 1);
        EXPECT_EQ(0xFFu, state.m_ulSentFlags);

        state.SetPSState(bit, 0);
        EXPECT_EQ(0u, state.m_ulPSState);
        EXPECT_EQ(0xFFu & ~bit, state.m_ulSentFlags);
    }
}
