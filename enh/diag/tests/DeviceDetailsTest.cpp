#include "DiagReport.h"
#include "FakeDiagDevices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
const int kType = 0x10000102;
const int kCaps = 0x010000D5;
const int kPortFlags = 0x010000CD;

// Owns a details text.
std::wstring Take(wchar_t* text)
{
    std::unique_ptr<wchar_t[]> owned(text);
    return owned ? std::wstring(owned.get()) : std::wstring();
}

std::vector<std::wstring> Labels(const std::wstring& text)
{
    std::vector<std::wstring> labels;
    for (const auto& line : DetailLines(text))
        labels.push_back(line.first);
    return labels;
}

std::wstring Value(const std::wstring& text, const std::wstring& label)
{
    for (const auto& line : DetailLines(text))
        if (line.first == label)
            return line.second;
    return L"<missing>";
}

class DeviceDetailsTest : public DiagHiveTest
{
protected:
    void SetUp() override
    {
        LoadMachineHive("HKLM,Software\\Qelvaro\\Ravlin\\Install,OEM,0x00000000,\"Example OEM\"\n");
        m_pDevice = CFakeDiagDevice::Create();
        m_pReport.reset(new CDiagReport(&m_Api, nullptr, m_pDevice));
    }
    void TearDown() override
    {
        m_pReport.reset();
        DiagHiveTest::TearDown();
    }

    // The details of one device, with what went to standard error.
    std::wstring Details(const SFakeDevice& device, std::string* errors = nullptr, int handle = 3)
    {
        m_pDevice->m_Devices[handle] = device;
        testing::internal::CaptureStderr();
        const std::wstring text = Take(m_pReport->StoreDeviceDetails(handle));
        const std::string written = testing::internal::GetCapturedStderr();
        if (errors)
            *errors = written;
        return text;
    }

    CFakeDiagAPI m_Api;
    CFakeDiagDevice* m_pDevice = nullptr;  // owned by the report
    std::unique_ptr<CDiagReport> m_pReport;
};

std::vector<std::wstring> Join(std::initializer_list<std::vector<std::wstring>> parts)
{
    std::vector<std::wstring> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<std::wstring> kButtons = {L"Left Button Action", L"Right Button Action", L"Middle Button Action",
                                            L"Fourth Button Action", L"Fifth Button Action"};
const std::vector<std::wstring> kTouchpadFirst = {
    L"MultiFinger Gestures",    L"MultiFinger Report",      L"Max Number Finger Report", L"MultiFinger PacketGroups",
    L"Cover Gesture",           L"Supports W",              L"Imaging Sensor",           L"Report V",
    L"1:1 FW Filter",           L"RMI Backdoor",            L"Taps Zones",               L"Top Left Corner Action",
    L"Top Right Corner Action", L"Bottom Left Corner Action", L"Bottom Right Corner Action", L"Edge Motion",
    L"Edge Motion Speed",       L"Pressure Edge Motion",    L"Slow Motion Key",          L"Constrained Motion Key",
    L"Slow Cursor Speed",       L"Tapping Speed"};
const std::vector<std::wstring> kSensor = {L"Touch Threshold", L"Veltrap", L"Maximum Z", L"Resolution (DPI)",
                                           L"Sensor Rectangle"};
const std::vector<std::wstring> kTouchpadSecond = {
    L"Sensor FW Coords",     L"Bezel Rectangle",       L"Edge Motion Rectangle",    L"Wide Border Rectangle",
    L"Top Left Corner Zone", L"Top Right Corner Zone", L"Bottom Left Corner Zone", L"Bottom Right Corner Zone",
    L"Bezel Geometry",       L"Sheerplane",            L"New Absolute Packet"};
const std::vector<std::wstring> kTail = {L"Buttons",         L"Stylus Input",    L"Secure Key",      L"Lock Type",
                                         L"ASIC Type",       L"Sensor Type",     L"Product Type",    L"PS2 Passthrough",
                                         L"PS2 Glasspass",   L"Capabilities",    L"RMI4 Capabilities", L"Peak Detect",
                                         L"Rotation Angle"};

std::vector<std::wstring> Head(bool rmiHid, bool ps2)
{
    std::vector<std::wstring> head = {L"Device Type", L"Device State", L"Plug and Play ID", L"Board Number"};
    if (rmiHid)
        head.push_back(L"ProductID-Version");
    for (const wchar_t* label : {L"Serial Number", L"OEM       ", L"Config Key", L"Port"})
        head.push_back(label);
    if (ps2)
        head.push_back(L"Keyboard controller");
    return Join({head, kButtons});
}
}  // namespace

TEST_F(DeviceDetailsTest, EachKindOfDeviceGetsItsLinesInOrder)
{
    struct SCase
    {
        const char* name;
        int type;
        int portFlags;
        std::vector<std::wstring> labels;
        bool long_form;
    } cases[] = {
        {"mouse", 1, 0x00040000, Head(false, false), false},
        {"OEM stick on PS/2", 4, 0x00020001, Head(false, true), false},
        {"wheel mouse", 3, 0x00040000, Head(false, false), false},
        {"maker's stick", 5, 0x00040000,
         Join({Head(false, false), {L"Firmware Revision", L"Gestures Enabled"}, kSensor, kTail, {L"Ballistics Algorithm"}}),
         true},
        {"PS/2 touchpad", 2, 0x00020002,
         Join({Head(false, true), {L"Firmware Revision", L"Gestures Enabled"}, kTouchpadFirst, kSensor, kTouchpadSecond,
               kTail, {L"Report Rate"}}),
         true},
        {"RMI-HID touchpad", 2, 0x00200000,
         Join({Head(true, false), {L"Firmware Revision", L"Gestures Enabled"}, kTouchpadFirst, kSensor, kTouchpadSecond,
               kTail}),
         true},
        {"control bar", 8, 0x00080000,
         Join({Head(false, false), {L"Firmware Revision", L"Gestures Enabled"}, kSensor, kTail}), true},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        SFakeDevice device;
        device.values = {{kType, item.type}, {kPortFlags, item.portFlags}};
        std::string errors;
        const std::wstring text = Details(device, &errors);
        EXPECT_EQ(item.labels, Labels(text));
        // Only the long form tells its buffer size.
        EXPECT_EQ(item.long_form ? "StoreDeviceDetails buffer size is 2048\n" : "", errors);
    }

    // A device that cannot be selected: one line and an empty one, nothing on standard error.
    testing::internal::CaptureStderr();
    EXPECT_EQ(L"Unable to open device 9\n\n", Take(m_pReport->StoreDeviceDetails(9)));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST_F(DeviceDetailsTest, TheValuesOfATouchpad)
{
    SFakeDevice pad;
    pad.values = {{kType, 2},
                  {kCaps, 0x00602088},  // Knapdeck, Corvatel, peak detect, no firmware filter, pass-through
                  {kPortFlags, 0x00020002},
                  {0x10000171, 1},
                  {0x01000374, 12},
                  {0x01000381, 7},
                  {0x010000D6, 14},
                  {0x10000135, 3},
                  {0x10000136, 0},
                  {0x10000138, 200},
                  {0x10000104, 0x07050300},
                  {0x1000010E, 1},
                  {0x1000014D, 1},
                  {0x1000014F, 1},
                  {0x01000379, 5},
                  {0x10000152, 1},
                  {0x0100015E, static_cast<int>(0x80000001u)},
                  {0x0100013B, 250},
                  {0x10000113, 1200},
                  {0x10000114, 800},
                  {0x10000115, 1},
                  {0x10000116, 2},
                  {0x10000117, 3},
                  {0x10000118, 4},
                  {0x10000105, 0x0C},
                  {0x10000170, 0x00800000},
                  {0x10000145, 1},
                  {0x10000143, 2},
                  {0x010000D4, 2},
                  {0x10000109, 3},
                  {0x10000106, 21},
                  {0x10000107, 11},
                  {0x010000FD, 255},
                  {0x1000010D, 1},
                  {0x010000DB, 80},
                  {0x010000DA, 40}};
    // The device's own texts come in UTF-8.
    pad.texts = {{0x10000602, "QEL\xC3\x9C" "0042"}};
    pad.queries = {{6, 0xABC}, {7, 0x00345612}, {2, 0x20}, {10, 0x00010203}};
    m_pReport->m_lShowHoardexID = 1;
    const std::wstring text = Details(pad);

    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"Device Type", L"Knapdeck Corvatel"},
        {L"Device State", L"Disabled"},
        {L"Plug and Play ID", L"QEL\u00DC0042"},
        {L"Board Number", L"12-007"},
        {L"Serial Number", L"0xABC126034"},
        {L"OEM       ", L"Example OEM"},
        {L"Config Key", L"Unknown"},
        {L"Port", L"PS2 port 1"},
        {L"Keyboard controller", L"Mux"},
        {L"Left Button Action", L"Primary Secondary "},
        {L"Right Button Action", L"Plug-In"},
        {L"Middle Button Action", L"Unknown"},
        {L"Firmware Revision", L"7.5 "},
        {L"Gestures Enabled", L"Tap DragLock"},
        {L"Max Number Finger Report", L"5"},
        {L"Supports W", L"No"},
        {L"Report V", L"No"},
        // The capability bit means the firmware filter is off.
        {L"1:1 FW Filter", L"No"},
        {L"Edge Motion", L"When Dragging"},
        {L"Slow Motion Key", L"LShift Stuck "},
        // Unreadable: "Unknown"; 0: "Unknown".
        {L"Constrained Motion Key", L"Unknown"},
        {L"Slow Cursor Speed", L"Unknown"},
        {L"Tapping Speed", L"250"},
        {L"Veltrap", L"Off"},
        {L"Resolution (DPI)", L"(1200, 800)"},
        {L"Sensor Rectangle", L"(1, 2) (3, 4)"},
        {L"Bezel Geometry", L"Rounded Rect, Portrait"},
        {L"New Absolute Packet", L"Yes"},
        {L"Buttons", L"Up Down "},
        {L"Extended Buttons", L"2"},
        {L"Secure Key", L"None"},
        {L"Lock Type", L"2"},
        {L"ASIC Type", L"Q2040"},
        {L"Sensor Type", L"QM-11 Forcepad"},
        {L"Product Type", L"Qelvaro Clickpad"},
        {L"PS2 Passthrough", L"Yes"},
        {L"Capabilities", L"602088"},
        {L"RMI4 Capabilities", L"ff"},
        {L"Peak Detect", L"1"},
        {L"Report Rate", L"80"},
        {L"Hoardex ID", L"204801"},
    };
    for (const auto& row : expected)
        EXPECT_EQ(std::wstring(row.second), Value(text, row.first)) << Narrow(row.first);
    EXPECT_EQ(L"Hoardex ID", Labels(text).back());

    // Extended buttons of 0 or below leave their line out; the slower report rate without the flag.
    for (int extended : {0, -1})
    {
        pad.values[0x10000143] = extended;
        pad.values[0x1000010D] = 0;
        const std::wstring other = Details(pad);
        EXPECT_EQ(L"<missing>", Value(other, L"Extended Buttons")) << extended;
        EXPECT_EQ(L"40", Value(other, L"Report Rate"));
    }
}

TEST_F(DeviceDetailsTest, TheBufferGrowsUntilTheLineFits)
{
    // Longer than the whole starting capacity, as the very first line.
    const std::wstring longValue(5000, L'x');
    m_pReport->AppendLine(L"Long\t", longValue.c_str());
    m_pReport->AppendLine(L"Short\t", L"y");
    EXPECT_EQ(L"Long\t" + longValue + L"\nShort\ty\n", Take(m_pReport->TakeDetails()));

    // Growth by 512 until 5000 + 5 + 3 fits: 5120, carried over to the next device.
    SFakeDevice pad;
    pad.values = {{kType, 2}};
    std::string errors;
    Details(pad, &errors);
    EXPECT_EQ("StoreDeviceDetails buffer size is 5120\n", errors);

    // Many lines on top of a full buffer.
    std::wstring expected;
    for (int i = 0; i < 400; ++i)
    {
        m_pReport->AppendLine(L"Line\t", longValue.substr(0, static_cast<size_t>(i)).c_str());
        expected += L"Line\t" + longValue.substr(0, static_cast<size_t>(i)) + L"\n";
    }
    EXPECT_EQ(expected, Take(m_pReport->TakeDetails()));
}

TEST_F(DeviceDetailsTest, NamingOperations)
{
    CDiagReport& r = *m_pReport;
    struct SCase
    {
        const char* name;
        std::function<std::wstring()> text;
        const wchar_t* expected;
    } cases[] = {
        {"action 0", [&] { return r.GetButtonActionText(0); }, L"Plug-In"},
        {"action 3", [&] { return r.GetButtonActionText(3); }, L"Primary Secondary "},
        {"action 0x7F", [&] { return r.GetButtonActionText(0x7F); },
         L"Primary Secondary Auxiliary Button Four Button Five Enable/Disable "},
        {"action 0x40", [&] { return r.GetButtonActionText(0x40); }, L""},
        {"action 200", [&] { return r.GetButtonActionText(200); }, L"Unknown"},
        {"action -1", [&] { return r.GetButtonActionText(-1); }, L"Unknown"},
        {"modifiers 0", [&] { return r.GetModifierKeysText(0); }, L"None"},
        {"modifiers 0x80000001", [&] { return r.GetModifierKeysText(static_cast<int>(0x80000001u)); }, L"LShift Stuck "},
        {"modifiers 0x3E", [&] { return r.GetModifierKeysText(0x3E); }, L"RShift LControl RControl LAlt RAlt "},
        {"modifiers 0x40", [&] { return r.GetModifierKeysText(0x40); }, L""},
        {"firmware", [&] { return r.FormatFirmwareRevision(0x07050300); }, L"7.5 "},
        {"firmware, full", [&] { r.m_lFullDiagnostics = 1; std::wstring t = r.FormatFirmwareRevision(0x07050300); r.m_lFullDiagnostics = 0; return t; }, L"7.5.3"},
        {"firmware, high bit", [&] { return r.FormatFirmwareRevision(static_cast<int>(0xFF010000u)); }, L"255.1 "},
        {"serial 0/0", [&] { return r.FormatSerialNumber(0, 0); }, L"Unserialized"},
        {"serial", [&] { return r.FormatSerialNumber(0xABC, 0x126034); }, L"0xABC126034"},
        {"serial, low only", [&] { return r.FormatSerialNumber(1, 0); }, L"0x001000000"},
        {"port SMB wins", [&] { return r.GetPortName(0x00280000); }, L"SMB"},
        {"port RMIHID", [&] { return r.GetPortName(0x00300000); }, L"RMIHID"},
        {"port I2C", [&] { return r.GetPortName(0x00100005); }, L"I2C"},
        {"port COM4", [&] { return r.GetPortName(0x00010004); }, L"COM4"},
        {"port PS2", [&] { return r.GetPortName(0x00020000); }, L"PS2"},
        {"port PS2 port 3", [&] { return r.GetPortName(0x00020004); }, L"PS2 port 3"},
        {"port USB", [&] { return r.GetPortName(0x00040000); }, L"USB"},
        {"port other", [&] { return r.GetPortName(0x00020005); }, L"Unknown"},
        {"controller 1", [&] { return r.GetKeyboardControllerName(1); }, L"Generic Legacy"},
        {"controller 16", [&] { return r.GetKeyboardControllerName(16); }, L"MultiKeyH8-3332"},
        {"controller 21", [&] { return r.GetKeyboardControllerName(21); }, L"NonMux"},
        {"controller 20", [&] { return r.GetKeyboardControllerName(20); }, L"Unknown"},
        {"controller 0", [&] { return r.GetKeyboardControllerName(0); }, L"Unknown"},
        {"bezel rectangular", [&] { return r.GetBezelGeometryText(0x01); }, L"Rectangular, Landscape"},
        {"bezel rounded wins", [&] { return r.GetBezelGeometryText(0x0B); }, L"Rounded Rect, Landscape"},
        {"bezel round", [&] { return r.GetBezelGeometryText(0x12); }, L"Round"},
        {"bezel oval", [&] { return r.GetBezelGeometryText(0x10); }, L"Racetrack Oval"},
        {"bezel none", [&] { return r.GetBezelGeometryText(0x04); }, L"Unknown"},
        {"buttons none", [&] { return r.GetButtonsText(0, 0); }, L"None"},
        {"buttons all", [&] { return r.GetButtonsText(7, 1); }, L"Left Right Middle Up Down "},
        {"gestures off", [&] { return r.GetGesturesText(0, 1, 1, 1); }, L"None"},
        {"gestures drag only", [&] { return r.GetGesturesText(1, 0, 1, 0); }, L" Drag"},
        {"gestures none on", [&] { return r.GetGesturesText(1, 0, 0, 0); }, L""},
        {"lock 3", [&] { return r.GetLockTypeText(3); }, L"3"},
        {"lock 4", [&] { return r.GetLockTypeText(4); }, L"None"},
        {"asic 9", [&] { return r.GetAsicName(9); }, L"T5020E"},
        {"asic 10", [&] { return r.GetAsicName(10); }, L"Unknown"},
        {"sensor 21 and 22 alike", [&] { return std::wstring(r.GetSensorTypeName(21, 2)) + L"|" + r.GetSensorTypeName(22, 2); },
         L"QM-11 Forcepad|QM-11 Forcepad"},
        {"sensor 129", [&] { return r.GetSensorTypeName(129, 2); }, L"QM-90B Evaluation"},
        {"sensor 31", [&] { return r.GetSensorTypeName(31, 2); }, L"Unknown (31)"},
        {"stick sensor 2", [&] { return r.GetSensorTypeName(2, 5); }, L"QM-1B Slim"},
        {"stick sensor 3", [&] { return r.GetSensorTypeName(3, 5); }, L"Unknown (3)"},
        {"sensor of a mouse", [&] { return r.GetSensorTypeName(1, 1); }, L"Invalid Device Type"},
        {"product 5", [&] { return r.GetProductTypeName(5, 2); }, L"Unknown (5)"},
        {"product 15", [&] { return r.GetProductTypeName(15, 2); }, L"Customer Wide Pad"},
        {"stick product", [&] { return r.GetProductTypeName(1, 5); }, L"Unknown (1)"},
        {"product of a mouse", [&] { return r.GetProductTypeName(1, 1); }, L"Unknown Device Type"},
        {"rectangle", [&] { return r.FormatRectangle(-1, 2, 3, -4); }, L"(-1, 2) (3, -4)"},
        {"device types", [&] {
             std::wstring all;
             for (int type : {0, 1, 3, 4, 5, 6, 7, 8, 9, 11, 12})
                 all += std::wstring(r.GetDeviceTypeName(type, 0)) + L",";
             return all;
         }, L"Unknown,Mouse,Wheel Mouse,Stick,Nublet,5 Button Wheel Mouse,Unknown,ControlBar,RGBControlBar,NGIPS2Legacy,Unknown,"},
    };
    for (const SCase& item : cases)
        EXPECT_EQ(std::wstring(item.expected), item.text()) << item.name;

    wchar_t buffer[34];
    EXPECT_EQ(std::wstring(L"-42"), FormatInteger(-42, buffer, 10));
    EXPECT_EQ(std::wstring(L"ffffffff"), FormatInteger(-1, buffer, 16));
    EXPECT_EQ(std::wstring(L"17"), FormatInteger(15, buffer, 8));
}

TEST_F(DeviceDetailsTest, TheTouchpadRuleLooksAtTheSelectedDevice)
{
    CDiagReport& r = *m_pReport;
    // Before any device was selected only the capability bits and the product type count.
    EXPECT_STREQ(L"Trundix", r.GetDeviceTypeName(2, 0x02400008));
    EXPECT_STREQ(L"TouchPad", r.GetDeviceTypeName(2, 0x8));
    EXPECT_STREQ(L"Corvatel", r.GetDeviceTypeName(2, 0x00400008));

    struct SCase
    {
        std::map<int, int> values;
        int caps;
        const wchar_t* expected;
    } cases[] = {
        {{{kType, 2}, {0x100001BD, 1}}, 0x8, L"Strainslate"},
        {{{kType, 2}, {0x100001BD, 1}}, 0x00400000, L"Strainslate Corvatel"},
        {{{kType, 2}}, 0x00400008, L"Knapdeck Corvatel"},
        {{{kType, 2}, {0x10000107, 13}}, 0, L"DualMode"},
        {{{kType, 2}, {0x10000107, 13}}, 0x00400000, L"DualMode Corvatel"},
        // The selected device is no touchpad: its own tests do not apply.
        {{{kType, 5}, {0x100001BD, 1}}, 0x8, L"TouchPad"},
        {{{kType, 2}}, 0, L"TouchPad"},
    };
    int handle = 0;
    for (const SCase& item : cases)
    {
        SFakeDevice device;
        device.values = item.values;
        Details(device, nullptr, ++handle);
        EXPECT_EQ(std::wstring(item.expected), std::wstring(r.GetDeviceTypeName(2, item.caps))) << handle;
    }
}

TEST_F(DeviceDetailsTest, TheHoardexIdentifier)
{
    struct SCase
    {
        int type;
        std::map<int, int> queries;
        int expected;
    } cases[] = {
        {2, {{2, 0x10}, {10, 0x00345612}}, CDiagReport::kHoardexNotSupported},
        {2, {}, CDiagReport::kHoardexNotSupported},
        {2, {{2, 0x20}, {10, 0x00345612}}, 0x126034},
        // Control bars are not asked query 2.
        {8, {{10, 0x00345612}}, 0x126034},
        {9, {{2, 0x00}, {10, 0x0}}, 0},
    };
    int handle = 0;
    for (const SCase& item : cases)
    {
        SFakeDevice device;
        device.values = {{kType, item.type}};
        device.queries = item.queries;
        Details(device, nullptr, ++handle);
        EXPECT_EQ(item.expected, m_pReport->GetHoardexID()) << handle;
    }
    m_pReport->AppendHoardexLine();
    EXPECT_EQ(L"Hoardex ID\t0\n", Take(m_pReport->TakeDetails()));
}
