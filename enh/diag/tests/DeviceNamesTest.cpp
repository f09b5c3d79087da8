// The device and port names over a device object that answers from its property table, with the
// panel's US English texts loaded from the build and the machine keys in the test's own hive.
#include "DeviceNames.h"

#include "PanelTextRoot.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
const int kType = 0x10000102;
const int kPort = 0x010000CD;
const int kCaps = 0x010000D5;
const int kFirmware = 0x10000104;
const int kCombo = 0x010000DC;
const int kForce = 0x100001BD;
const int kBoard = 0x01000374;
const int kStickAlgorithm = 0x01000325;

const std::wstring kCplKey = L"Software\\Qelvaro\\RavlinCpl";
const std::wstring kDeviceNameKey = L"Software\\Qelvaro\\RavlinCpl\\DeviceName";

// A touchpad with firmware 7.5 on the first PS/2 port, and what a case changes of it.
std::map<int, int> Pad(std::map<int, int> changes = {})
{
    std::map<int, int> values = {{kType, 2}, {kPort, 0x00020002}, {kFirmware, 0x07050000}};
    for (const auto& change : changes)
        values[change.first] = change.second;
    return values;
}

class DeviceNamesTest : public PanelTextRootTest
{
protected:
    void TearDown() override
    {
        if (m_pDevice)
            m_pDevice->Release();
        PanelTextRootTest::TearDown();
    }

    SDeviceNameSlot Slot(const std::map<int, int>& values, int32_t handle = 0, int32_t buddy = 0)
    {
        if (m_pDevice)
            m_pDevice->Release();
        m_pDevice = CRecordingDevice::Create();
        m_pDevice->m_Values = values;
        return {m_pDevice, handle, buddy};
    }
    std::wstring Name(const std::map<int, int>& values, int format, int32_t handle = 0, int32_t buddy = 0)
    {
        return GetPointingDeviceDisplayName(Slot(values, handle, buddy), format).ToStdWstring();
    }

    CRecordingDevice* m_pDevice = nullptr;
};

TEST_F(DeviceNamesTest, PortNamesFollowThePortFlags)
{
    const struct
    {
        int flags;
        const wchar_t* name;
    } cases[] = {
        {0x00080000, L"SMB"},     {0x00180000, L"SMB"},     {0x00100000, L"I2C"},     {0x00300000, L"I2C"},
        {0x00200000, L"RMIHID"},  {0x00010001, L"COM1"},    {0x00010004, L"COM4"},    {0x00010000, L"Unknown"},
        {0x00010005, L"Unknown"}, {0x00020000, L"PS/2"},    {0x00020004, L"PS/2"},    {0x00020005, L"Unknown"},
        {0x00040000, L"USB"},     {0x00040001, L"Unknown"}, {0, L"Unknown"},          {-1, L"SMB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, GetPointingDevicePortName(Slot({{kPort, c.flags}})).ToStdWstring()) << std::hex << c.flags;
    EXPECT_EQ(L"Unknown", GetPointingDevicePortName({nullptr, -1, 0}).ToStdWstring());
}

TEST_F(DeviceNamesTest, NamesByKindFormatAndSensor)
{
    const struct
    {
        const char* what;
        std::map<int, int> values;
        int format;
        int32_t handle;
        int32_t buddy;
        const wchar_t* name;
    } cases[] = {
        {"pad on PS/2 port 1", Pad(), 0, 0, 0, L"Qelvaro TouchPad V7.5 on PS/2 Port 1"},
        {"pad on USB", Pad({{kPort, 0x00040000}}), 0, 0, 0, L"Qelvaro TouchPad V7.5 on USB Port"},
        {"PS/2 without a number", Pad({{kPort, 0x00020000}}), 0, 0, 0, L"Qelvaro TouchPad V7.5 on PS/2 Port"},
        {"PS/2 port 3", Pad({{kPort, 0x00020004}}), 0, 0, 0, L"Qelvaro TouchPad V7.5 on PS/2 Port 3"},
        {"combo pad", Pad({{kCombo, 0x3}}), 0, 0, 0, L"Qelvaro Combo TouchPad V7.5 on PS/2 Port 1"},
        {"one combination bit", Pad({{kCombo, 0x1}}), 0, 0, 0, L"Qelvaro TouchPad V7.5 on PS/2 Port 1"},
        {"format 1", Pad(), 1, 0, 0, L"Qelvaro TouchPad V7.5"},
        {"format 2", Pad(), 2, 0, 0, L"Qelvaro TouchPad"},
        {"format 3", Pad(), 3, 0, 0, L"Qelvaro TouchPad V7.5 on PS/2 Port 1"},
        {"format 4", Pad(), 4, 0, 0, L"Qelvaro Trackpad V7.5 on PS/2 Port 1"},
        {"format 5", Pad(), 5, 0, 0, L"Qelvaro Trackpad V7.5"},
        {"format 6", Pad(), 6, 0, 0, L"Vexor Trackpad V7.5 on PS/2 Port 1"},
        {"format 7", Pad(), 7, 0, 0, L"Qelvaro TouchPad V7.5 on PS/2 Port 1"},
        {"buttons", Pad(), 0, 0, 1, L"Qelvaro TouchPad Buttons V7.5 on PS/2 Port 1"},
        {"buttons short", Pad(), 3, 0, 1, L"Qelvaro TouchPad Buttons V7.5"},
        {"trundix long", Pad({{kCaps, 0x02000000}}), 0, 0, 0, L"Qelvaro TouchPad V7.5 on PS/2 Port 1"},
        {"trundix short", Pad({{kCaps, 0x02000000}}), 1, 0, 0, L"Qelvaro Trundix V7.5"},
        {"corvatel", Pad({{kCaps, 0x00400000}}), 0, 0, 0, L"Qelvaro Corvatel V7.5 on PS/2 Port 1"},
        {"corvatel short", Pad({{kCaps, 0x00400000}}), 2, 0, 0, L"Qelvaro Corvatel V7.5"},
        {"corvatel buttons", Pad({{kCaps, 0x00400000}}), 0, 0, 1, L"Qelvaro Corvatel Buttons V7.5 on PS/2 Port 1"},
        {"corvatel buttons short", Pad({{kCaps, 0x00400000}}), 1, 0, 1, L"Qelvaro Corvatel Buttons V7.5"},
        {"knapdeck", Pad({{kCaps, 0x8}}), 0, 0, 0, L"Qelvaro Knapdeck V7.5 on PS/2 Port 1"},
        {"knapdeck format 1", Pad({{kCaps, 0x8}}), 1, 0, 0, L"Qelvaro Knapdeck V7.5"},
        {"knapdeck format 2", Pad({{kCaps, 0x8}}), 2, 0, 0, L"Qelvaro Knapdeck"},
        {"knapdeck format 9", Pad({{kCaps, 0x8}}), 9, 0, 0, L"Qelvaro Knapdeck V7.5 on PS/2 Port 1"},
        {"knapdeck buttons", Pad({{kCaps, 0x8}}), 0, 0, 1, L"Qelvaro Knapdeck Buttons V7.5 on PS/2 Port 1"},
        {"knapdeck buttons short", Pad({{kCaps, 0x8}}), 5, 0, 1, L"Qelvaro Knapdeck Buttons V7.5"},
        {"knapdeck unselected", Pad({{kCaps, 0x8}}), 0, -1, 0, L"Qelvaro TouchPad V7.5 on PS/2 Port 1"},
        {"strainslate", Pad({{kForce, 1}}), 0, 0, 0, L"Qelvaro Strainslate V7.5 on PS/2 Port 1"},
        {"strainslate format 1", Pad({{kForce, 1}}), 1, 0, 0, L"Qelvaro Strainslate V7.5"},
        {"strainslate format 2", Pad({{kForce, 1}}), 2, 0, 0, L"Qelvaro Strainslate"},
        {"strainslate over knapdeck", Pad({{kForce, 1}, {kCaps, 0x8}}), 0, 0, 0, L"Qelvaro Strainslate V7.5 on PS/2 Port 1"},
        {"strainslate buttons", Pad({{kForce, 1}}), 0, 0, 1, L"Qelvaro Strainslate Buttons V7.5 on PS/2 Port 1"},
        {"strainslate buttons short", Pad({{kForce, 1}}), 1, 0, 1, L"Qelvaro Strainslate Buttons V7.5"},
        {"strainslate unselected", Pad({{kForce, 1}}), 1, -1, 0, L"Qelvaro TouchPad V7.5"},
        {"stick", {{kType, 5}, {kPort, 0x00020003}, {kFirmware, 0x02010000}}, 0, 0, 0,
         L"Qelvaro TouchNublet V2.1 on PS/2 Port 2"},
        {"stick short", {{kType, 5}, {kFirmware, 0x02010000}}, 1, 0, 0, L"Qelvaro TouchNublet V2.1"},
        {"stick buttons", {{kType, 5}, {kPort, 0x00040000}, {kFirmware, 0x02010000}}, 0, 0, 1,
         L"Qelvaro TouchNublet Buttons V2.1 on USB Port"},
        {"stick buttons short", {{kType, 5}, {kFirmware, 0x02010000}}, 2, 0, 1, L"Qelvaro TouchNublet Buttons V2.1"},
        {"oem stick", {{kType, 5}, {kPort, 0x00040000}, {kCaps, 0x10000000}, {kFirmware, 0x02010000}}, 0, 0, 0,
         L"TouchNublet V2.1 on USB Port"},
        {"oem stick short", {{kType, 5}, {kCaps, 0x10000000}, {kFirmware, 0x02010000}}, 1, 0, 1, L"TouchNublet V2.1"},
        {"oem stick, other algorithm", {{kType, 5}, {kCaps, 0x10000000}, {kStickAlgorithm, 1}, {kFirmware, 0x02010000}},
         1, 0, 0, L"Qelvaro TouchNublet V2.1"},
        {"combo stick", {{kType, 5}, {kCombo, 3}, {kFirmware, 0x02010000}}, 1, 0, 0, L"Qelvaro Combo TouchNublet V2.1"},
        {"mouse", {{kType, 1}, {kPort, 0x00020001}}, 0, 0, 0, L"Standard Pointing Device on PS/2 Port 0"},
        {"mouse short", {{kType, 1}, {kPort, 0x00020001}}, 2, 0, 0, L"Standard Pointing Device"},
        {"wheel mouse", {{kType, 3}, {kPort, 0x00040000}}, 0, 0, 0, L"Wheel Mouse on USB Port"},
        {"five-button mouse", {{kType, 6}}, 1, 0, 0, L"Wheel Mouse"},
        {"oem stick type", {{kType, 4}, {kPort, 0x00020003}}, 0, 0, 0, L"Pointing Stick on PS/2 Port 2"},
        {"oem stick type short", {{kType, 4}}, 1, 0, 0, L"Pointing Stick"},
        {"control bar", {{kType, 8}, {kPort, 0x00040000}, {kFirmware, 0x01020000}}, 0, 0, 0,
         L"Qelvaro ControlBar V1.2 on USB Port"},
        {"RGB control bar short", {{kType, 9}, {kFirmware, 0x01020000}}, 1, 0, 0, L"Qelvaro ControlBar V1.2"},
        {"legacy PS/2 device", {{kType, 11}, {kPort, 0x00020002}}, 0, 0, 0, L"Unknown Pointing Device on PS/2 Port 1"},
        {"type 7", {{kType, 7}}, 1, 0, 0, L"Unknown Pointing Device"},
        {"nothing readable", {}, 0, 0, 0, L"Unknown Pointing Device on Unknown Port"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, Name(c.values, c.format, c.handle, c.buddy)) << c.what;
}

TEST_F(DeviceNamesTest, AMissingDeviceObjectIsAnUnknownDevice)
{
    EXPECT_EQ(L"Unknown Pointing Device on Unknown Port",
              GetPointingDeviceDisplayName({nullptr, -1, 0}, 0).ToStdWstring());
    EXPECT_EQ(L"Unknown Pointing Device", GetPointingDeviceDisplayName({nullptr, 3, 1}, 1).ToStdWstring());
}

TEST_F(DeviceNamesTest, TheInterfaceStyleRenamesTouchpadsOnly)
{
    SetMachineValue(kCplKey, L"UIStyle", 10);
    // The title texts as the panel's text table has them.
    EXPECT_EQ(L"Vexor Larkhaven TouchPad Properties", Name(Pad(), 0));
    EXPECT_EQ(L"Vexor Larkhaven Knapdeck Properties", Name(Pad({{kCaps, 0x8}}), 1));
    EXPECT_EQ(L"Vexor Larkhaven TouchPad Properties", Name(Pad({{kCaps, 0x8}}), 1, -1));
    EXPECT_EQ(L"Qelvaro TouchNublet V2.1", Name({{kType, 5}, {kFirmware, 0x02010000}}, 1));

    // Style 4: the description template; no description is stored, so the prefix stays.
    SetMachineValue(kCplKey, L"UIStyle", 4);
    EXPECT_EQ(L" V7.5 on PS/2 Port 1", Name(Pad(), 1));
    EXPECT_EQ(L"Combo  V7.5 on USB Port", Name(Pad({{kCombo, 3}, {kPort, 0x00040000}}), 0));

    SetMachineValue(kCplKey, L"UIStyle", 9084);
    EXPECT_EQ(L"Qelvaro TouchPad V7.5", Name(Pad(), 1));
}

TEST_F(DeviceNamesTest, AControlBarTakesItsTextFromTheMachineKeys)
{
    const std::map<int, int> bar = {{kType, 8}, {kPort, 0x00040000}, {kFirmware, 0x01020000}, {kBoard, 12}};
    // A key without the values changes nothing.
    SetMachineValue(kDeviceNameKey, L"Other", 1);
    EXPECT_EQ(L"Qelvaro ControlBar V1.2 on USB Port", Name(bar, 0));

    SetMachineValue(kDeviceNameKey, L"ControlBar", 100);
    SetMachineValue(kDeviceNameKey, L"ControlBar12", 2229);
    SetMachineValue(kDeviceNameKey, L"ControlBarNewUI", 1978);
    EXPECT_EQ(L"Qelvaro Trackpad V1.2 on USB Port", Name(bar, 0)) << "the board's own value first";
    EXPECT_EQ(L"Qelvaro TouchPad Buttons V1.2", Name(bar, 1)) << "then the bare name";
    std::map<int, int> otherBoard = bar;
    otherBoard[kBoard] = 3;
    EXPECT_EQ(L"Qelvaro TouchPad V1.2 on USB Port", Name(otherBoard, 0));
}

TEST_F(DeviceNamesTest, AControlBarTextWithOtherPlaceholdersIsShownUnfilled)
{
    const std::map<int, int> bar = {{kType, 9}, {kPort, 0x00040000}, {kFirmware, 0x01020000}};
    // Text 101 would read the version number as its second text; texts without conversions are
    // shown as they stand; an identifier without a text names nothing.
    const struct
    {
        uint32_t id;
        const wchar_t* name;
    } cases[] = {
        {101, L"Standard Pointing Device on %s Port%s"},
        {1200, L"PS/2"},
        {2074, L"Vexor Larkhaven TouchPad Properties"},
        {2071, L"Qelvaro TouchPad"},
        {999999, L""},
    };
    for (const auto& c : cases)
    {
        SetMachineValue(kDeviceNameKey, L"ControlBar", c.id);
        EXPECT_EQ(c.name, Name(bar, 0)) << c.id;
    }
}

TEST(NameTemplateTest, FillsOnlyTemplatesWhoseConversionsMatchTheArguments)
{
    const std::vector<SNameArgument> arguments = {
        {true, L"Combo ", 0}, {false, wxString(), 7}, {false, wxString(), 5}, {true, L"USB", 0}, {true, L"", 0}};
    const struct
    {
        const wchar_t* text;
        const wchar_t* filled;
    } cases[] = {
        {L"%sPad V%d.%d on %s Port%s", L"Combo Pad V7.5 on USB Port"},
        {L"%s", L"Combo "},
        {L"plain 100%% text", L"plain 100% text"},
        {L"[%-8s|%03d|%2d]", L"[Combo   |007| 5]"},
        {L"%.3s", L"Com"},
        {L"%d", L"%d"},
        {L"%s %s", L"%s %s"},
        {L"%s%x", L"%s%x"},
        {L"%s%ld", L"%s%ld"},
        {L"%s%*d", L"%s%*d"},
        {L"%1$s", L"%1$s"},
        {L"%n%s", L"%n%s"},
        {L"trailing %", L"trailing %"},
        {L"%s%d%d%s%s%s", L"%s%d%d%s%s%s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.filled, FillNameTemplate(c.text, arguments).ToStdWstring()) << wxString(c.text);
}
}  // namespace
