// The key names of a device's configuration levels: every port-suffix rule, the marked parts and
// the kind word, and the joining of key paths.
#include "DeviceKeyNames.h"

#include <gtest/gtest.h>

TEST(DeviceKeyNamesTest, NamesByCutRule)
{
    struct
    {
        const wchar_t* device;
        const wchar_t* className;
        const wchar_t* shortName;
        const wchar_t* kindWord;
        const wchar_t* kindAndPort;
    } cases[] = {
        {L"QelTouchPadPS2_01", L"TouchPad", L"QelTouchPad", L"TouchPad", L"TouchPadPS2"},
        {L"Pad_1", L"Pad_1", L"Pad_1", L"Pad_1", L"Pad_1"},
        {L"AB_CD", L"AB_CD", L"AB_CD", L"AB_CD", L"AB_CD"},
        {L"QelStickPS2_1", L"Stick", L"QelStick", L"Stick", L"StickPS2"},
        {L"NubletUSBP", L"Nublet", L"Nublet", L"Nublet", L"NubletPS2"},
        {L"ControlBarPxy", L"ControlBar", L"ControlBar", L"ControlBar", L"ControlBarPS2"},
        {L"TouchPadCxyz", L"TouchPad", L"TouchPad", L"TouchPad", L"TouchPadCOM"},
        // Without a kind word the plug-in library's class is the token-free name, the kind word
        // the base name.
        {L"PadRMIHIDxyzw", L"PadRMIHIDxyzw", L"Pad", L"Pad", L"PadRMIHID"},
        {L"PadQSMBxy", L"PadQSMBxy", L"PadQ", L"PadQ", L"PadQ"},
        {L"PadQI2Cxy", L"PadQI2Cxy", L"PadQ", L"PadQ", L"PadQ"},
        {L"TouchPadUabcdefghijkl", L"TouchPad", L"TouchPad", L"TouchPad", L"TouchPadUSB"},
        {L"TouchPadxabcdefghijkl", L"TouchPad", L"TouchPadxabcdefghijkl", L"TouchPad", L"TouchPad"},
        {L"Touch$OEM$Pad^v2^PS2_01", L"TouchPad", L"TouchPad", L"TouchPad", L"TouchPadPS2"},
        // The dollar pair goes first, then the caret pair of what is left.
        {L"A$x^y$B^z^C", L"ABC", L"ABC", L"ABC", L"ABC"},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases)
    {
        const SDeviceKeyNames names = GetDeviceKeyNames(c.device);
        EXPECT_EQ(c.className, names.className) << c.device;
        EXPECT_EQ(c.shortName, names.shortName) << c.device;
        EXPECT_EQ(c.kindWord, names.kindWord) << c.device;
        EXPECT_EQ(c.kindAndPort, names.kindAndPort) << c.device;
    }
    EXPECT_EQ(L"", GetDeviceKeyNames(nullptr).kindAndPort);
}

TEST(DeviceKeyNamesTest, JoinLeavesEmptyPartsOut)
{
    EXPECT_EQ(L"A\\B\\C", JoinKeyPath({L"A", L"B", L"C"}));
    EXPECT_EQ(L"B\\C", JoinKeyPath({L"", L"B", L"C"}));
    EXPECT_EQ(L"A\\C", JoinKeyPath({L"A", L"", L"C"}));
    EXPECT_EQ(L"", JoinKeyPath({L"", L"", L""}));
}
