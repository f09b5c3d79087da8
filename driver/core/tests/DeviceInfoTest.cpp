#include "DeviceInfo.h"
#include "DriverParameterStore.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Every field set to a value that no clear or recalculation writes.
void Scramble(CDeviceInfo& info)
{
    info.m_eDeviceType = static_cast<EDeviceType>(77);
    info.m_ulPacketFormat = 77;
    info.m_ulRecalibrationMethod = 77;
    info.m_ulSensorGeometryClass = 77;
    info.m_ulCoordinateSystem = 77;
    info.m_ulPadStyle = 77;
    info.m_eASICType = static_cast<EASICType>(77);
    info.m_ulProductIndex = 77;
    info.m_ulFingerCount = 77;
    info.m_ulPacketGroups = 77;
    info.m_ulBoardNumber = 77;
    info.m_ucBoardSubNumber = 77;
    for (double& value : info.m_dForceValuesA)
        value = 7.5;
    info.m_dForceScale = 7.5;
    info.m_ulForceLimits[0] = info.m_ulForceLimits[1] = 77;
    info.m_dScaleFactor = 7.5;
    info.m_ulSupportedInterfaces = info.m_ulSupportedInterfaces2 = 77;
    for (uint32_t& value : info.m_ulRangeCopy)
        value = 77;
    info.m_ulXResolution = info.m_ulYResolution = 77;
    info.m_ulLowReportRate = info.m_ulHighReportRate = 77;
    info.m_ulF1 = info.m_ulF2 = info.m_ulF3 = info.m_ulF4 = info.m_ulF5 = info.m_ulF6 = info.m_ulF7 = 77;
    info.m_ulF8 = info.m_ulF9 = info.m_ulF10 = info.m_ulF11 = info.m_ulF12 = info.m_ulF13 = info.m_ulF14 = 77;
    info.m_ulFirmwareRevision = 77;
    info.m_ucModelCode = info.m_ucASICCode = info.m_ucGeometryCode = 77;
    info.m_ulPenFlag = info.m_ulSensorType = info.m_ulPortrait = info.m_ulRotated = 77;
    info.m_ulNewAbsoluteFormat = info.m_ulModelFlagBit5 = info.m_ulModelFlagBit4 = 77;
    info.m_ulCapabilities = info.m_ulExtCapabilities1 = info.m_ulExtCapabilities4 = 77;
    info.m_ulForceCapabilities = 77;
    for (int i = 0; i < 4; ++i)
    {
        info.m_ulForceValuesB[i] = info.m_ulForceValuesC[i] = 77;
        info.m_ulReportedRange[i] = info.m_ulScaledRange[i] = info.m_ulReserved[i] = 77;
    }
    info.m_ulRMI4Capabilities = 77;
    info.m_ulSerialNumberPrefix = info.m_ulSerialNumber = 77;
    info.m_lConfigKeyNumber = 77;
    info.m_ulConfigKeyWord = 77;
    info.m_ulModeFields[0] = info.m_ulModeFields[1] = info.m_ulModeFields[2] = 77;
    info.m_ulResolutionFlags = 77;
    info.m_ulPortWords[0] = info.m_ulPortWords[1] = info.m_ulPortWords[2] = 77;
    for (uint32_t& value : info.m_ulSensorValues)
        value = 77;
    info.m_lTwoWords[0] = info.m_lTwoWords[1] = 77;
    info.m_ulNonStandardKnapdeck = info.m_ulUntieStickButtons = 77;
}

// The after-clear column, apart from the words a clear may keep.
void ExpectCleared(const CDeviceInfo& info)
{
    EXPECT_EQ(edtUnknown, info.m_eDeviceType);
    EXPECT_EQ(0u, info.m_ulPacketFormat);
    EXPECT_EQ(1u, info.m_ulRecalibrationMethod);
    EXPECT_EQ(1u, info.m_ulSensorGeometryClass);
    EXPECT_EQ(0u, info.m_ulCoordinateSystem);
    EXPECT_EQ(0u, info.m_ulPadStyle);
    EXPECT_EQ(eASICUnknown, info.m_eASICType);
    EXPECT_EQ(0u, info.m_ulProductIndex);
    EXPECT_EQ(1u, info.m_ulFingerCount);
    EXPECT_EQ(0u, info.m_ulPacketGroups);
    EXPECT_EQ(0u, info.m_ulBoardNumber);
    EXPECT_EQ(0u, info.m_ucBoardSubNumber);
    for (double value : info.m_dForceValuesA)
        EXPECT_EQ(0.0, value);
    EXPECT_EQ(0.0, info.m_dForceScale);
    EXPECT_EQ(0u, info.m_ulForceLimits[0]);
    EXPECT_EQ(0u, info.m_ulForceLimits[1]);
    EXPECT_EQ(1.0, info.m_dScaleFactor);
    EXPECT_EQ(0u, info.m_ulSupportedInterfaces);
    EXPECT_EQ(0u, info.m_ulSupportedInterfaces2);
    for (uint32_t value : info.m_ulRangeCopy)
        EXPECT_EQ(0u, value);
    EXPECT_EQ(0u, info.m_ulXResolution);
    EXPECT_EQ(0u, info.m_ulYResolution);
    EXPECT_EQ(40u, info.m_ulLowReportRate);
    EXPECT_EQ(80u, info.m_ulHighReportRate);
    const uint32_t flags[] = {info.m_ulF1, info.m_ulF2,  info.m_ulF3,  info.m_ulF4,  info.m_ulF5,
                              info.m_ulF6, info.m_ulF7,  info.m_ulF8,  info.m_ulF9,  info.m_ulF10,
                              info.m_ulF11, info.m_ulF12, info.m_ulF13, info.m_ulF14};
    for (uint32_t flag : flags)
        EXPECT_EQ(0u, flag);
    EXPECT_EQ(0u, info.m_ucModelCode);
    EXPECT_EQ(0u, info.m_ucASICCode);
    EXPECT_EQ(0u, info.m_ucGeometryCode);
    EXPECT_EQ(0u, info.m_ulPenFlag);
    EXPECT_EQ(0u, info.m_ulSensorType);
    EXPECT_EQ(0u, info.m_ulPortrait);
    EXPECT_EQ(0u, info.m_ulRotated);
    EXPECT_EQ(0u, info.m_ulNewAbsoluteFormat);
    EXPECT_EQ(0u, info.m_ulModelFlagBit5);
    EXPECT_EQ(0u, info.m_ulModelFlagBit4);
    EXPECT_EQ(0u, info.m_ulCapabilities);
    EXPECT_EQ(0u, info.m_ulExtCapabilities1);
    EXPECT_EQ(0u, info.m_ulExtCapabilities4);
    EXPECT_EQ(0u, info.m_ulSerialNumberPrefix);
    EXPECT_EQ(0u, info.m_ulSerialNumber);
    const uint32_t range[4] = {1024, 4864, 1024, 5888};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(range[i], info.m_ulReportedRange[i]);
        EXPECT_EQ(range[i], info.m_ulScaledRange[i]);
        EXPECT_EQ(0u, info.m_ulReserved[i]);
    }
    EXPECT_EQ(0u, info.m_ulModeFields[0]);
    EXPECT_EQ(0xFFFFFFFFu, info.m_ulModeFields[1]);
    EXPECT_EQ(0xFFFFFFFFu, info.m_ulModeFields[2]);
    EXPECT_EQ(0u, info.m_ulResolutionFlags);
    const uint32_t sensorValues[5] = {240, 160, 0, 0, 4096};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sensorValues[i], info.m_ulSensorValues[i]);
    EXPECT_EQ(-1, info.m_lTwoWords[0]);
    EXPECT_EQ(8, info.m_lTwoWords[1]);
    EXPECT_EQ(0u, info.m_ulNonStandardKnapdeck);
    EXPECT_EQ(0u, info.m_ulUntieStickButtons);
}

void ExpectNeverCleared(const CDeviceInfo& info)
{
    EXPECT_EQ(77u, info.m_ulForceCapabilities);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(77u, info.m_ulForceValuesB[i]);
        EXPECT_EQ(77u, info.m_ulForceValuesC[i]);
    }
    EXPECT_EQ(77u, info.m_ulRMI4Capabilities);
    EXPECT_EQ(77, info.m_lConfigKeyNumber);
    EXPECT_EQ(77u, info.m_ulConfigKeyWord);
}

// Feature flags as a bit set, F1 in bit 0.
uint32_t FlagSet(const CDeviceInfo& info)
{
    const uint32_t flags[] = {info.m_ulF1, info.m_ulF2,  info.m_ulF3,  info.m_ulF4,  info.m_ulF5,
                              info.m_ulF6, info.m_ulF7,  info.m_ulF8,  info.m_ulF9,  info.m_ulF10,
                              info.m_ulF11, info.m_ulF12, info.m_ulF13, info.m_ulF14};
    uint32_t set = 0;
    for (int i = 0; i < 14; ++i)
        if (flags[i])
            set |= 1u << i;
    return set;
}

constexpr uint32_t F(int n) { return 1u << (n - 1); }

CDeviceInfo TouchPad(uint32_t firmware)
{
    CDeviceInfo info;
    info.m_eDeviceType = edtTouchPad;
    info.m_ulFirmwareRevision = firmware;
    return info;
}
}  // namespace

TEST(DeviceInfoTest, ConstructorClearsFullyAndSetsTheConfigurationKeyNumber)
{
    CDeviceInfo info;
    ExpectCleared(info);
    EXPECT_EQ(0u, info.m_ulFirmwareRevision);
    EXPECT_EQ(-1, info.m_lConfigKeyNumber);
    EXPECT_EQ(0u, info.m_ulConfigKeyWord);
    EXPECT_EQ(0u, info.m_ulPortWords[0]);
}

TEST(DeviceInfoTest, PartialClearKeepsFirmwareAndPortWords)
{
    CDeviceInfo info;
    Scramble(info);
    info.ClearDeviceInfo(0);
    ExpectCleared(info);
    ExpectNeverCleared(info);
    EXPECT_EQ(77u, info.m_ulFirmwareRevision);
    for (uint32_t word : info.m_ulPortWords)
        EXPECT_EQ(77u, word);
}

TEST(DeviceInfoTest, FullClearAlsoClearsFirmwareAndPortWords)
{
    CDeviceInfo info;
    Scramble(info);
    info.ClearDeviceInfo(1);
    ExpectCleared(info);
    ExpectNeverCleared(info);
    EXPECT_EQ(0u, info.m_ulFirmwareRevision);
    for (uint32_t word : info.m_ulPortWords)
        EXPECT_EQ(0u, word);
}

TEST(DeviceInfoTest, FirmwareTwoFiveOnPS2StopsAfterThePacketFormat)
{
    CDeviceInfo info = TouchPad(0x02050000);
    // Inputs of the later steps, which must not be looked at.
    info.m_ucGeometryCode = 2;
    info.m_ulSensorType = 62;
    info.m_ulCapabilities = 0xFFFF;
    info.m_ulRotated = 1;
    info.m_ulNewAbsoluteFormat = 1;

    info.RecalculateDeviceInfo(ePortPS2);

    EXPECT_EQ(1u, info.m_ulPacketFormat);
    EXPECT_EQ(F(1) | F(2) | F(3) | F(6), FlagSet(info));
    EXPECT_EQ(eASICFamily1, info.m_eASICType);
    EXPECT_EQ(1u, info.m_ulSensorGeometryClass);
    EXPECT_EQ(0u, info.m_ulPadStyle);
}

TEST(DeviceInfoTest, ResolutionComesFromTheChipAndSensorAndFollowsPortrait)
{
    for (uint32_t portrait : {0u, 1u})
    {
        CDeviceInfo info = TouchPad(0x07020000);
        info.m_ucModelCode = 1;
        info.m_ucASICCode = 2;
        info.m_ulSensorType = 1;
        info.m_ulPortrait = portrait;

        info.RecalculateDeviceInfo(ePortPS2);

        EXPECT_EQ(eASICFamily4, info.m_eASICType);
        EXPECT_EQ(1u, info.m_ulSupportedInterfaces);
        EXPECT_EQ(portrait ? 95167u : 86195u, info.m_ulXResolution);
        EXPECT_EQ(portrait ? 86195u : 95167u, info.m_ulYResolution);
    }
}

TEST(DeviceInfoTest, ResolutionsAlreadyKnownAreKept)
{
    CDeviceInfo info = TouchPad(0x07020000);
    info.m_ulXResolution = 1000;
    info.m_ulYResolution = 2000;
    info.RecalculateDeviceInfo(ePortPS2);
    EXPECT_EQ(1000u, info.m_ulXResolution);
    EXPECT_EQ(2000u, info.m_ulYResolution);
}

TEST(DeviceInfoTest, NoFirmwareChecksBitMakesEveryComparisonFalse)
{
    CDeviceInfo info = TouchPad(0x01000000);
    info.m_ulExtCapabilities1 = 1u << 9;
    for (uint32_t operation : {0u, 1u, 2u, 3u})
        for (uint32_t value : {0u, 0x01000000u, 0xFFFFFFFFu})
            EXPECT_FALSE(info.FWRevisionCheck(static_cast<EFWRevisionOperations>(operation), value));
    info.m_ucASICCode = 3;

    info.RecalculateDeviceInfo(ePortPS2);

    EXPECT_EQ(eASICFamily5, info.m_eASICType);
    EXPECT_TRUE(info.m_ulF1);
    EXPECT_FALSE(info.m_ulF2);
    EXPECT_FALSE(info.m_ulF4);
    EXPECT_FALSE(info.m_ulF6);
}

TEST(DeviceInfoTest, FirmwareComparisons)
{
    struct Case
    {
        uint32_t operation, value, mask;
        bool expected;
    };
    // Revision 0x03020105.
    const Case cases[] = {
        {0, 0x03020105, 0xFFFFFFFF, true},  {0, 0x03020000, 0xFFFFFFFF, false}, {0, 0x03020000, 0xFFFF0000, true},
        {0, 0x03000000, 0xFF800000, true},  {1, 0x03020106, 0xFFFFFFFF, true},  {1, 0x03020105, 0xFFFFFFFF, false},
        {1, 0x03020100, 0xFFFF0000, true},  {1, 0x02000000, 0xFFFFFFFF, false}, {2, 0x03020105, 0xFFFFFFFF, true},
        {2, 0x03020104, 0xFFFFFFFF, false}, {2, 0xFFFFFFFF, 0xFFFFFFFF, true},  {3, 0x03020105, 0xFFFFFFFF, false},
        {7, 0, 0, false},
    };
    CDeviceInfo info;
    info.m_ulFirmwareRevision = 0x03020105;
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, info.FWRevisionCheck(static_cast<EFWRevisionOperations>(c.operation), c.value, c.mask))
            << c.operation << " " << std::hex << c.value << " " << c.mask;
}

TEST(DeviceInfoTest, SupportedInterfacesByModelCode)
{
    const uint32_t expected[10] = {0, 1, 1, 3, 4, 0, 2, 0, 8, 0};
    for (uint8_t code = 0; code < 10; ++code)
    {
        CDeviceInfo info = TouchPad(0x07020000);
        info.m_ucModelCode = code;
        info.RecalculateDeviceInfo(ePortPS2);
        EXPECT_EQ(expected[code], info.m_ulSupportedInterfaces) << int(code);
        EXPECT_EQ(expected[code], info.m_ulSupportedInterfaces2) << int(code);
    }
}

TEST(DeviceInfoTest, ChipFamilyByFirmwareAndCode)
{
    struct Case
    {
        uint32_t firmware;
        EPortType port;
        uint8_t code;
        uint32_t before, expected;
    };
    const Case cases[] = {
        {0x01000000, ePortPS2, 1, 0, 3},      {0x01000000, ePortPS2, 2, 0, 2},      {0x02050000, ePortPS2, 5, 0, 1},
        {0x03010000, ePortPS2, 5, 9, 9},      {0x030100FF, ePortPS2, 5, 9, 9},      {0x03010000, ePortRMII2C, 5, 9, 2},
        {0x07020000, ePortPS2, 1, 0, 3},      {0x07020000, ePortPS2, 8, 0, 10},     {0x07020000, ePortPS2, 9, 0, 11},
        {0x07020000, ePortPS2, 0, 0, 11},     {0x03020000, ePortPS2, 6, 0, 8},
    };
    for (const Case& c : cases)
    {
        CDeviceInfo info = TouchPad(c.firmware);
        info.m_ucASICCode = c.code;
        info.m_eASICType = static_cast<EASICType>(c.before);
        info.RecalculateDeviceInfo(c.port);
        EXPECT_EQ(c.expected, static_cast<uint32_t>(info.m_eASICType))
            << std::hex << c.firmware << " port " << c.port << " code " << int(c.code);
    }
}

TEST(DeviceInfoTest, LaterTouchPadSteps)
{
    struct Case
    {
        const char* name;
        uint32_t firmware;
        EPortType port;
        uint32_t capabilities;
        uint8_t geometry;
        uint32_t sensor;
        uint32_t newAbsolute, modelBit4, rotated;
        uint32_t format, geometryClass, padStyle, flags;
    };
    const uint32_t base = F(1) | F(3);
    const Case cases[] = {
        {"F5 on 3.2", 0x03020000, ePortPS2, 0, 0, 0, 0, 0, 0, 1, 1, 0, base | F(5)},
        {"no F5 on port 2", 0x03020000, ePortNumbered, 0, 0, 0, 0, 0, 0, 4, 1, 0, base},
        {"F5 on an RMI port", 0x030200AB, ePortRMISMBus, 0, 0, 0, 0, 0, 0, 0, 1, 0, base | F(5)},
        {"F7 on 3.5 PS/2", 0x03050000, ePortPS2, 0, 0, 0, 0, 0, 0, 1, 1, 0, base | F(7)},
        {"no F7 off PS/2", 0x03050000, ePortRMII2C, 0, 0, 0, 0, 0, 0, 0, 1, 0, base},
        {"format 2", 0x03020000, ePortPS2, 0, 0, 0, 1, 0, 0, 2, 1, 0, base | F(5)},
        {"format 5", 0x03020000, ePortNumbered, 0, 0, 0, 1, 0, 0, 5, 1, 0, base},
        {"format 6", 0x03020000, ePortNumbered, 0x8000, 0, 0, 1, 0, 0, 6, 1, 0, base | F(9)},
        {"format 6 without new format", 0x03020000, ePortNumbered, 0x8000, 0, 0, 0, 0, 0, 6, 1, 0, base | F(9)},
        {"format unchanged on RMI", 0x03020000, ePortRMISMBus, 0, 0, 0, 1, 0, 0, 0, 1, 0, base | F(5)},
        {"geometry 2", 0x07020000, ePortPS2, 0, 2, 0, 0, 0, 0, 1, 2, 0, base},
        {"geometry 3", 0x07020000, ePortPS2, 0, 3, 0, 0, 0, 0, 1, 5, 0, base},
        {"geometry 4", 0x07020000, ePortPS2, 0, 4, 0, 0, 0, 0, 1, 6, 0, base},
        {"geometry kept", 0x07020000, ePortPS2, 0, 7, 0, 0, 0, 0, 1, 1, 0, base},
        {"sensor 4", 0x07020000, ePortPS2, 0, 3, 4, 0, 0, 0, 1, 3, 0, base},
        {"pad style 3", 0x07020000, ePortPS2, 0x100, 0, 62, 0, 1, 0, 1, 1, 3, base},
        {"pad style 1", 0x07020000, ePortPS2, 0, 0, 62, 0, 1, 0, 1, 1, 1, base},
        {"pad style 2", 0x07020000, ePortPS2, 0, 0, 0, 0, 1, 0, 1, 1, 2, base},
        {"F8 F11 on 4.2", 0x04020000, ePortPS2, 0, 0, 0, 0, 0, 0, 1, 1, 0, base | F(8) | F(11)},
        {"F8 F11 from 4.0.2", 0x04000200, ePortPS2, 0, 0, 0, 0, 0, 0, 1, 1, 0, base | F(8) | F(11)},
        {"not before 4.0.2", 0x040001FF, ePortPS2, 0, 0, 0, 0, 0, 0, 1, 1, 0, base},
        {"not from 4.5", 0x04050000, ePortPS2, 0, 0, 0, 0, 0, 0, 1, 1, 0, base},
        {"not with a pad style", 0x04020000, ePortPS2, 0, 0, 0, 0, 1, 0, 1, 1, 2, base},
        {"not off PS/2", 0x04020000, ePortRMII2C, 0, 0, 0, 0, 0, 0, 0, 1, 0, base},
        {"bit 15 swaps F8 for F9", 0x04020000, ePortPS2, 0x8000, 0, 0, 0, 0, 0, 1, 1, 0, base | F(9) | F(11)},
        {"F13", 0x04020000, ePortPS2, 0x8080, 0, 0, 0, 0, 0, 1, 1, 0, base | F(9) | F(11) | F(13)},
        {"F14 from 5.8", 0x05080000, ePortPS2, 0x8080, 0, 0, 0, 0, 0, 1, 1, 0, base | F(9) | F(13) | F(14)},
        {"no F14 on 5.7", 0x05070000, ePortPS2, 0x8080, 0, 0, 0, 0, 0, 1, 1, 0, base | F(9) | F(13)},
        {"F10", 0x07020000, ePortPS2, 0x8, 0, 0, 0, 0, 0, 1, 1, 0, base | F(10)},
        {"F11 from bit 0", 0x07020000, ePortPS2, 0x1, 0, 0, 0, 0, 0, 1, 1, 0, base | F(11)},
        {"F12 4.0.10", 0x04000A00, ePortRMII2C, 0, 0, 0, 0, 0, 1, 0, 1, 0, base | F(12)},
        {"no F12 4.0.11", 0x04000B00, ePortRMII2C, 0, 0, 0, 0, 0, 1, 0, 1, 0, base},
        {"F12 4.1.3", 0x04010300, ePortRMII2C, 0, 0, 0, 0, 0, 1, 0, 1, 0, base | F(12)},
        {"F12 4.2.1", 0x04020100, ePortRMII2C, 0, 0, 0, 0, 0, 1, 0, 1, 0, base | F(12)},
        {"no F12 4.2.2", 0x04020200, ePortRMII2C, 0, 0, 0, 0, 0, 1, 0, 1, 0, base},
        {"no F12 unrotated", 0x04010300, ePortRMII2C, 0, 0, 0, 0, 0, 0, 0, 1, 0, base},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDeviceInfo info = TouchPad(c.firmware);
        info.m_ulCapabilities = c.capabilities;
        info.m_ucGeometryCode = c.geometry;
        info.m_ulSensorType = c.sensor;
        info.m_ulNewAbsoluteFormat = c.newAbsolute;
        info.m_ulModelFlagBit4 = c.modelBit4;
        info.m_ulRotated = c.rotated;

        info.RecalculateDeviceInfo(c.port);

        EXPECT_EQ(c.format, info.m_ulPacketFormat);
        EXPECT_EQ(c.geometryClass, info.m_ulSensorGeometryClass);
        EXPECT_EQ(c.padStyle, info.m_ulPadStyle);
        EXPECT_EQ(c.flags, FlagSet(info)) << std::hex << FlagSet(info);
    }
}

TEST(DeviceInfoTest, FlagsSetEarlierStayExceptTheWModeSwap)
{
    CDeviceInfo preset = TouchPad(0x07020000);
    preset.m_ulF8 = 1;
    preset.RecalculateDeviceInfo(ePortRMII2C);
    EXPECT_EQ(F(1) | F(3) | F(8) | F(11), FlagSet(preset));

    CDeviceInfo all = TouchPad(0x07020000);
    all.m_ulF1 = all.m_ulF2 = all.m_ulF3 = all.m_ulF4 = all.m_ulF5 = all.m_ulF6 = all.m_ulF7 = 1;
    all.m_ulF8 = all.m_ulF9 = all.m_ulF10 = all.m_ulF11 = all.m_ulF12 = all.m_ulF13 = all.m_ulF14 = 1;
    all.m_ulCapabilities = 0x8000;
    all.RecalculateDeviceInfo(ePortPS2);
    EXPECT_EQ(0x3FFFu & ~F(8), FlagSet(all));
}

TEST(DeviceInfoTest, StickControlBarAndStandardRecalculations)
{
    CDeviceInfo stick;
    stick.m_eDeviceType = edtNublet;
    stick.m_ulF2 = 1;
    stick.m_ulCapabilities = 0x108;
    stick.RecalculateDeviceInfo(ePortPS2);
    EXPECT_EQ(1u, stick.m_ulSupportedInterfaces);
    EXPECT_EQ(1u, stick.m_ulSupportedInterfaces2);
    EXPECT_EQ(eASICFamily4, stick.m_eASICType);
    EXPECT_EQ(2u, stick.m_ulPacketFormat);
    EXPECT_EQ(3u, stick.m_ulPadStyle);
    EXPECT_EQ(F(1) | F(3) | F(10), FlagSet(stick));

    CDeviceInfo plainStick;
    plainStick.m_eDeviceType = edtNublet;
    plainStick.m_ulModelFlagBit4 = 1;
    plainStick.RecalculateDeviceInfo(ePortRMII2C);
    EXPECT_EQ(2u, plainStick.m_ulPadStyle);
    EXPECT_EQ(F(1) | F(3), FlagSet(plainStick));

    const uint32_t barFamilies[10] = {11, 11, 11, 11, 6, 7, 8, 9, 11, 11};
    for (EDeviceType type : {edtControlBar, edtRGBControlBar})
        for (uint8_t code = 0; code < 10; ++code)
        {
            CDeviceInfo bar;
            bar.m_eDeviceType = type;
            bar.m_ucASICCode = code;
            bar.m_ulF2 = 1;
            bar.m_ulPadStyle = 3;
            bar.RecalculateDeviceInfo(ePortPS2);
            EXPECT_EQ(barFamilies[code], static_cast<uint32_t>(bar.m_eASICType)) << int(code);
            EXPECT_EQ(1u, bar.m_ulSupportedInterfaces);
            EXPECT_EQ(1u, bar.m_ulSupportedInterfaces2);
            EXPECT_EQ(3u, bar.m_ulPacketFormat);
            EXPECT_EQ(0u, bar.m_ulPadStyle);
            EXPECT_EQ(F(1) | F(3), FlagSet(bar));
        }

    const struct
    {
        EPortType port;
        uint32_t interfaces;
    } standardCases[] = {{ePortPS2, 1}, {ePortNumbered, 2}, {ePortThird, 8}, {ePortRMISMBus, 0}, {ePortRMINoBus, 0}};
    for (const auto& c : standardCases)
    {
        CDeviceInfo mouse;
        mouse.m_eDeviceType = edtWheelmouse;
        mouse.m_ulFirmwareRevision = 0x07020000;
        mouse.RecalculateDeviceInfo(c.port);
        EXPECT_EQ(c.interfaces, mouse.m_ulSupportedInterfaces);
        EXPECT_EQ(c.interfaces, mouse.m_ulSupportedInterfaces2);
        EXPECT_EQ(0u, mouse.m_ulPacketFormat);
        EXPECT_EQ(eASICUnknown, mouse.m_eASICType);
        EXPECT_EQ(0u, FlagSet(mouse));
    }
}

namespace
{
class CRecordingDeviceInfo : public CDeviceInfo
{
public:
    void RecalculateDeviceInfoTouchPad(EPortType port) override { Record("touchpad", port); }
    void RecalculateDeviceInfoNublet(EPortType port) override { Record("nublet", port); }
    void RecalculateDeviceInfoControlBar(EPortType port) override { Record("controlbar", port); }
    void RecalculateDeviceInfoStandard(EPortType port) override { Record("standard", port); }

    std::vector<std::string> calls;

private:
    void Record(const char* which, EPortType port) { calls.push_back(std::string(which) + std::to_string(port)); }
};
}  // namespace

TEST(DeviceInfoTest, RecalculationDispatchesByDeviceType)
{
    const struct
    {
        int32_t type;
        const char* expected;
    } cases[] = {{2, "touchpad7"},  {5, "nublet7"},   {8, "controlbar7"}, {9, "controlbar7"}, {0, "standard7"},
                 {1, "standard7"},  {3, "standard7"}, {4, "standard7"},   {6, "standard7"},   {7, "standard7"},
                 {11, "standard7"}, {-1, "standard7"}};
    for (const auto& c : cases)
    {
        CRecordingDeviceInfo info;
        info.m_eDeviceType = static_cast<EDeviceType>(c.type);
        info.RecalculateDeviceInfo(ePortRMII2C);
        ASSERT_EQ(1u, info.calls.size());
        EXPECT_EQ(c.expected, info.calls[0]) << c.type;
    }
}

TEST(DeviceInfoTest, ResolutionTable)
{
    struct Case
    {
        uint32_t asic, sensor, x, y;
        int result;
    };
    const Case cases[] = {
        {1, 1, 90780, 89199, 1},  {1, 2, 100787, 12472, 1}, {1, 3, 90780, 89199, 0},  {1, 0, 90780, 89199, 0},
        {2, 1, 86195, 95167, 1},  {9, 1, 86195, 95167, 1},  {5, 2, 91756, 124272, 1}, {5, 3, 57143, 57919, 1},
        {5, 6, 82581, 92754, 1},  {5, 7, 85906, 95880, 1},  {5, 4, 86195, 95167, 0},  {5, 0xC1, 86195, 95167, 0},
        {10, 1, 86195, 95167, 0}, {0, 2, 86195, 95167, 0},  {11, 3, 86195, 95167, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t x = 1, y = 1;
        EXPECT_EQ(c.result, CDeviceInfo::ASICSensorToDPM(static_cast<EASICType>(c.asic),
                                                         static_cast<ESensorType>(c.sensor), &x, &y))
            << c.asic << "/" << c.sensor;
        EXPECT_EQ(c.x, x) << c.asic << "/" << c.sensor;
        EXPECT_EQ(c.y, y) << c.asic << "/" << c.sensor;
    }
}

TEST(DeviceInfoTest, DeviceTypeNamesAndFixedAnswers)
{
    const struct
    {
        int32_t type;
        const char* name;
    } names[] = {{0, "None"},          {1, "Standard"},       {2, "TouchPad"},     {3, "Wheelmouse"},
                 {4, "OrvaneStick"},   {5, "Nublet"},         {6, "5BtnWheelmouse"}, {8, "ControlBar"},
                 {9, "RGBControlBar"}, {11, "NGIPS2Legacy"},  {-1, "Unknown"}};
    for (const auto& n : names)
    {
        EXPECT_STREQ(n.name, CDeviceInfo::szEDeviceType(static_cast<EDeviceType>(n.type), 0));
        EXPECT_EQ(std::string("edt") + n.name, CDeviceInfo::szEDeviceType(static_cast<EDeviceType>(n.type), 1));
    }
    for (int32_t invalid : {7, 10, 12, -2, 1000})
        for (int prefix : {0, 1})
            EXPECT_STREQ("Invalid", CDeviceInfo::szEDeviceType(static_cast<EDeviceType>(invalid), prefix));

    EXPECT_EQ(0u, CDeviceInfo::GetBoardSubNumberFromHoardexID(0x12345678));
}

TEST(DeviceInfoTest, ProductVariantNamesFitIntoConfigurationKeys)
{
    for (int i = 0; i < 16; ++i)
    {
        const std::string name = CDeviceInfo::s_pszProductStrings[i];
        const bool variant = i == 4 || i == 6 || i == 8 || i == 14 || i == 15;
        EXPECT_EQ(variant, !name.empty()) << i;
        for (char c : name)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << i;
    }
}

// Capability and flag parameters come from the driver's "Parameters" key of the machine hive.
class DeviceInfoParameterTest : public CDriverParameterStoreTest
{
};

TEST_F(DeviceInfoParameterTest, CapabilityWordsCombineReportedAddAndMask)
{
    struct Setter
    {
        const char* word;
        int (CDeviceInfo::*set)(uint32_t, const char*);
        uint32_t CDeviceInfo::*stored;
    };
    const Setter setters[] = {
        {"Capabilities", &CDeviceInfo::SetCapabilities, &CDeviceInfo::m_ulCapabilities},
        {"ExtraCapabilities1", &CDeviceInfo::SetExtraCapabilities1, &CDeviceInfo::m_ulExtCapabilities1},
        {"ExtraCapabilities4", &CDeviceInfo::SetExtraCapabilities4, &CDeviceInfo::m_ulExtCapabilities4},
        {"ExtraRMI4Capabilities", &CDeviceInfo::SetExtraRMI4Capabilities, &CDeviceInfo::m_ulRMI4Capabilities},
    };
    for (const Setter& setter : setters)
    {
        SCOPED_TRACE(setter.word);
        const std::string add = std::string(setter.word) + "Add";
        const std::string mask = std::string(setter.word) + "Mask";
        CDeviceInfo info;
        EXPECT_EQ(1, (info.*setter.set)(0x80000001, "TouchPadPS2"));
        EXPECT_EQ(0x80000001u, info.*setter.stored);

        // The add is read with the configuration name, the mask without it.
        SetParameter("TouchPad", add.c_str(), 0x30);
        SetParameter("TouchPad", mask.c_str(), 0x0);
        SetParameter("", mask.c_str(), 0x80000021);
        (info.*setter.set)(0x80000001, "TouchPadPS2");
        EXPECT_EQ(0x80000021u, info.*setter.stored);
        (info.*setter.set)(0x80000001, nullptr);
        EXPECT_EQ(0x80000001u, info.*setter.stored);

        SetParameter("", mask.c_str(), 0);
        (info.*setter.set)(0xFFFFFFFF, "TouchPadPS2");
        EXPECT_EQ(0u, info.*setter.stored);
    }
}

TEST_F(DeviceInfoParameterTest, ExtendedButtonCountAboveEightIsDroppedAndSensorBitsComeFromTheReport)
{
    CDeviceInfo info;
    info.SetExtraCapabilities1(0x9123, "TouchPadPS2");
    EXPECT_EQ(0x0123u, info.m_ulExtCapabilities1);
    info.SetExtraCapabilities1(0x8123, "TouchPadPS2");
    EXPECT_EQ(0x8123u, info.m_ulExtCapabilities1);
    EXPECT_EQ(0u, info.m_ulSensorType);

    // An added count above eight is dropped just the same.
    SetParameter("TouchPad", "ExtraCapabilities1Add", 0xF000);
    info.SetExtraCapabilities1(0x0001, "TouchPadPS2");
    EXPECT_EQ(0x0001u, info.m_ulExtCapabilities1);

    // Sensor bits follow the reported word even when the mask removes them from the stored one.
    SetParameter("", "ExtraCapabilities1Mask", 0);
    info.m_ulSensorType = 0x5;
    info.SetExtraCapabilities1(0x800, "TouchPadPS2");
    EXPECT_EQ(0u, info.m_ulExtCapabilities1);
    EXPECT_EQ(0x85u, info.m_ulSensorType);
    info.SetExtraCapabilities1(0x400, "TouchPadPS2");
    EXPECT_EQ(0xC5u, info.m_ulSensorType);
}

TEST_F(DeviceInfoParameterTest, ForceCapabilitiesDefaultToTheReportedWord)
{
    CDeviceInfo info;
    EXPECT_EQ(1, info.SetForceCapabilities(0x3, "TouchPad$12$PS2"));
    EXPECT_EQ(0x3u, info.m_ulForceCapabilities);
    SetParameter("12", "StrainslateCapabilities", 0x14);
    EXPECT_EQ(1, info.SetForceCapabilities(0x3, "TouchPad$12$PS2"));
    EXPECT_EQ(0x14u, info.m_ulForceCapabilities);
    info.SetForceCapabilities(0x3, "TouchPadPS2");
    EXPECT_EQ(0x3u, info.m_ulForceCapabilities);
}

TEST_F(DeviceInfoParameterTest, LoadStateReadsTheDeviceFlagsAsZeroOrOne)
{
    CDeviceInfo info;
    info.m_ulNonStandardKnapdeck = 1;
    info.m_ulUntieStickButtons = 1;
    EXPECT_EQ(0x20040000u, info.APILoadState(1, "TouchPad^Knapdeck^PS2"));
    EXPECT_EQ(0u, info.m_ulNonStandardKnapdeck);
    EXPECT_EQ(0u, info.m_ulUntieStickButtons);

    SetParameter("Knapdeck", "NonStandardKnapdeck", 5);
    SetParameter("TouchPad", "UntieStickButtonsWithTPButtons", 0xFFFFFFFF);
    EXPECT_EQ(0x20040000u, info.APILoadState(0, "TouchPad^Knapdeck^PS2"));
    EXPECT_EQ(1u, info.m_ulNonStandardKnapdeck);
    EXPECT_EQ(1u, info.m_ulUntieStickButtons);

    // Another device's configuration does not see them.
    info.APILoadState(0, "NubletPS2");
    EXPECT_EQ(0u, info.m_ulNonStandardKnapdeck);
    EXPECT_EQ(0u, info.m_ulUntieStickButtons);
}

TEST(DeviceInfoTest, MultiFingerGesturesByKindAndCapability)
{
    struct
    {
        EDeviceType type;
        uint32_t capabilities;
        uint32_t controlBarCapabilities;
        bool expected;
    } const cases[] = {
        {edtTouchPad, 0x2, 0, true},          {edtTouchPad, 0xFFFFFFFD, 0x11, false},
        {edtRGBControlBar, 0, 0x01, true},    {edtRGBControlBar, 0, 0x10, true},
        {edtRGBControlBar, 0x2, 0xEE, false}, {edtControlBar, 0x2, 0x11, false},
        {edtNublet, 0x2, 0x11, false},        {edtUnknown, 0x2, 0x11, false},
    };
    for (const auto& c : cases)
    {
        CDeviceInfo info;
        info.m_eDeviceType = c.type;
        info.m_ulCapabilities = c.capabilities;
        info.m_ulPortWords[kPortWordControlBarCapabilities] = c.controlBarCapabilities;
        EXPECT_EQ(c.expected, info.HasMultiFingerGestures()) << c.type << " " << c.capabilities;
    }
}
