// The parts of a device's key name, run under the address sanitizer: each port rule, the marked
// parts, the kinds, and texts that fill or overflow the buffers, come from a device or are missing.
#include "DeviceKeyText.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <string>

TEST(DeviceKeyTextTest, PartsByRule)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* keyName;
        const wchar_t* family;
        const wchar_t* kind;
        const wchar_t* kindAndPort;
    } cases[] = {
        {L"TouchPadPS2_1", L"TouchPadPS2_1", L"TouchPad", L"TouchPad", L"TouchPadPS2"},
        {L"TouchPadPS2", L"TouchPadPS2", L"TouchPad", L"TouchPad", L"TouchPadPS2"},
        {L"TouchPadCOM1", L"TouchPadCOM1", L"TouchPad", L"TouchPad", L"TouchPadCOM"},
        {L"TouchPadSMB01", L"TouchPadSMB01", L"TouchPad", L"TouchPad", L"TouchPad"},
        // Five characters or fewer are never cut, whatever they end in.
        {L"Pad_P", L"Pad_P", L"Pad_P", L"Pad_P", L"Pad_P"},
        // "_" at the third character from the end.
        {L"StickPS2_01", L"StickPS2_01", L"Stick", L"Stick", L"StickPS2"},
        // The final "P".
        {L"NubletXYZP", L"NubletXYZP", L"Nublet", L"Nublet", L"NubletPS2"},
        {L"ControlBarRMIHID12", L"ControlBarRMIHID12", L"ControlBar", L"ControlBar", L"ControlBarRMIHID"},
        // "U" at the thirteenth character from the end.
        {L"TouchPadU0123456789ab", L"TouchPadU0123456789ab", L"TouchPad", L"TouchPad", L"TouchPadUSB"},
        // Twelve characters without a rule stay whole.
        {L"TouchPadabcd", L"TouchPadabcd", L"TouchPadabcd", L"TouchPad", L"TouchPad"},
        // A family of none of the four kinds is its own kind.
        {L"GlidePadPS2_1", L"GlidePadPS2_1", L"GlidePad", L"GlidePad", L"GlidePadPS2"},
        {L"", L"", L"", L"", L""},
    };
    CDeviceKeyText text;
    for (const auto& c : cases)
    {
        text.Set(c.text);
        EXPECT_STREQ(c.keyName, text.KeyName()) << c.text;
        EXPECT_STREQ(c.family, text.FamilyKey()) << c.text;
        EXPECT_STREQ(c.kind, text.Kind()) << c.text;
        EXPECT_STREQ(c.kindAndPort, text.KindAndPort()) << c.text;
    }
}

TEST(DeviceKeyTextTest, MarkedPartsComeOutOfTheName)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* dollar;
        const wchar_t* caret;
        const wchar_t* keyName;
    } cases[] = {
        {L"$x$Pad^y^", L"x", L"y", L"Pad"},
        // One marker alone removes nothing.
        {L"$Pad^y", L"", L"", L"$Pad^y"},
        // The caret pair is looked for after the dollar pair is gone.
        {L"A$x^y$B^z^C", L"x^y", L"z", L"ABC"},
        {L"$$^^Pad", L"", L"", L"Pad"},
    };
    CDeviceKeyText text;
    for (const auto& c : cases)
    {
        text.Split(c.text);
        EXPECT_STREQ(c.dollar, text.DollarPart()) << c.text;
        EXPECT_STREQ(c.caret, text.CaretPart()) << c.text;
        EXPECT_STREQ(c.keyName, text.KeyName()) << c.text;
        EXPECT_STREQ(c.keyName, text.FamilyKey()) << c.text;
    }
}

TEST(DeviceKeyTextTest, BuffersHoldAtMost255CharactersAndStartEmpty)
{
    CDeviceKeyText text;
    EXPECT_STREQ(L"", text.KeyName());
    text.Set(nullptr);
    EXPECT_STREQ(L"", text.FamilyKey());

    // 255 characters fill a buffer; more are cut; a marker pair reaching past the cut is unpaired.
    const std::wstring full = L"TouchPad" + std::wstring(247, L'x');
    text.Set(full.c_str());
    EXPECT_EQ(full, text.KeyName());
    const std::wstring longer = L"Stick$" + std::wstring(300, L'y') + L"$PS2_1";
    text.Set(longer.c_str());
    EXPECT_EQ(longer.substr(0, 255), text.KeyName());
    EXPECT_STREQ(L"", text.DollarPart());
    EXPECT_STREQ(L"Stick", text.Kind());

    text.Free();
    EXPECT_STREQ(L"", text.Kind());
    text.Free();
}

TEST(DeviceKeyTextTest, TheDevicesNameIsReadAfreshEachTime)
{
    CRecordingDevice& device = *CRecordingDevice::Create();
    device.m_Texts[CDeviceKeyText::kKeyNameProperty] = "QelStickPS2_1";
    CDeviceKeyText text;
    text.SetFromDevice(&device);
    EXPECT_STREQ(L"QelStick", text.FamilyKey());
    // A name of 255 bytes fits; one the 256-byte buffer cannot hold reads as none, as does a missing device.
    device.m_Texts[CDeviceKeyText::kKeyNameProperty] = std::string(255, 'k');
    text.SetFromDevice(&device);
    EXPECT_EQ(std::wstring(255, L'k'), text.KeyName());
    device.m_Texts[CDeviceKeyText::kKeyNameProperty] = std::string(256, 'k');
    text.SetFromDevice(&device);
    EXPECT_STREQ(L"", text.KeyName());
    text.SetFromDevice(nullptr);
    EXPECT_STREQ(L"", text.KeyName());
    // Bytes above 127 become the characters of the same number.
    device.m_Texts[CDeviceKeyText::kKeyNameProperty] = "Pad\xe9";
    text.SetFromDevice(&device);
    EXPECT_EQ(std::wstring(L"Pad\u00e9"), text.KeyName());
    device.Release();
}
