// The device description texts: one "label\tvalue\n" line per property of a pointing device, and
// the naming operations that turn property values into words.
#include "DiagReport.h"

#include "OsUtil.h"
#include "RegistryKey.h"
#include "SystemText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace
{
// Device types.
const int kMouse = 1;
const int kTouchpad = 2;
const int kMakersStick = 5;
const int kControlBar = 8;
const int kRGBControlBar = 9;

// Properties read by the details.
const int kCaps = 0x010000D5;
const int kType = 0x10000102;
const int kPortFlags = 0x010000CD;
const int kProductType = 0x10000107;
const int kIdentification = 0x010000E3;

// Port classes (the port flags without their low 16 bits).
const int kPortClassPS2 = 0x00020000;
const int kPortClassRMIHID = 0x00200000;

struct SCodeName
{
    int code;
    const wchar_t* name;
};

const wchar_t* FindName(const SCodeName* table, size_t count, int code)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code)
            return table[i].name;
    return nullptr;
}

template <size_t N>
const wchar_t* FindName(const SCodeName (&table)[N], int code)
{
    return FindName(table, N, code);
}

const SCodeName kKeyboardControllers[] = {
    {1, L"Generic Legacy"},   {2, L"AMI"},           {3, L"AMI/Aux"},         {4, L"Phoenix"},
    {5, L"MultiKey"},         {6, L"MultiKey38802"}, {7, L"MultiKey8051"},    {8, L"MultiKey8051M"},
    {9, L"MultiKeyH8"},       {10, L"MultiKeyH8M"},  {11, L"MultiKeyV144"},   {12, L"MultiKey8042"},
    {13, L"MultiKeyH8Sam"},   {14, L"Mux"},          {15, L"MultiKey80x86"},  {16, L"MultiKeyH8-3332"},
    {17, L"MultiKey38813"},   {18, L"MultiKeyPC87570"}, {19, L"MultiKeyV532"}, {21, L"NonMux"},
};

// Our sensor controller chips.
const SCodeName kAsics[] = {
    {1, L"Q1020"}, {2, L"Q1030A"}, {3, L"Q2040"}, {4, L"Q2041B"}, {5, L"R3100"},
    {6, L"R3105"}, {7, L"R4200C"}, {8, L"T5010"}, {9, L"T5020E"},
};

// Our touchpad modules; 21 and 22 are one model in two builds.
const SCodeName kTouchpadModules[] = {
    {1, L"QM-1A Standard"},   {2, L"QM-1B Slim"},       {3, L"QM-2A Wide"},       {4, L"QM-2B Wide Slim"},
    {5, L"QM-3A Compact"},    {6, L"QM-3B Compact Slim"}, {7, L"QM-4A Glass"},    {8, L"QM-4B Glass Slim"},
    {9, L"QM-5A Mylar"},      {10, L"QM-5B Mylar Slim"}, {11, L"QM-6A Round"},    {12, L"QM-6B Oval"},
    {13, L"QM-7A Keyboard"},  {14, L"QM-7B Keyboard Wide"}, {15, L"QM-8A Standalone"}, {16, L"QM-8B Standalone Wide"},
    {17, L"QM-9A Clickpad"},  {18, L"QM-9B Clickpad Wide"}, {19, L"QM-10A Hinged"}, {20, L"QM-10B Hinged Wide"},
    {21, L"QM-11 Forcepad"},  {22, L"QM-11 Forcepad"},  {23, L"QM-12A Textured"}, {24, L"QM-12B Textured Wide"},
    {25, L"QM-13A Backlit"},  {26, L"QM-13B Backlit Wide"}, {27, L"QM-14A Thin"}, {28, L"QM-14B Thin Wide"},
    {29, L"QM-15A Dual"},     {30, L"QM-15B Dual Wide"}, {32, L"QM-16A Mini"},    {33, L"QM-16B Mini Slim"},
    {34, L"QM-17A Large"},    {35, L"QM-17B Large Slim"}, {36, L"QM-18A Curved"}, {37, L"QM-18B Curved Wide"},
    {38, L"QM-19A Sealed"},   {39, L"QM-19B Sealed Wide"}, {40, L"QM-20A Rugged"}, {41, L"QM-20B Rugged Wide"},
    {44, L"QM-21A Imaging"},  {45, L"QM-21B Imaging Wide"}, {46, L"QM-21C Imaging Large"},
    {51, L"QM-30A Haptic"},   {52, L"QM-30B Haptic Wide"}, {53, L"QM-31A Pressure"}, {54, L"QM-31B Pressure Wide"},
    {55, L"QM-32A Edge"},     {56, L"QM-32B Edge Wide"}, {57, L"QM-33 Palmrest"},
    {62, L"QM-40A Module"},   {63, L"QM-40B Module"},   {102, L"QM-50 Reference"},
    {128, L"QM-90A Evaluation"}, {129, L"QM-90B Evaluation"},
};

const SCodeName kTouchpadProducts[] = {
    {1, L"Generic Notebook Pad"},     {2, L"Generic Keyboard Pad"},   {3, L"Generic Standalone Pad"},
    {4, L"Qelvaro Notebook Pad"},     {6, L"Qelvaro Keyboard Pad"},   {7, L"Qelvaro Standalone Pad"},
    {8, L"Customer Notebook Pad"},    {9, L"Customer Keyboard Pad"},  {10, L"Customer Standalone Pad"},
    {11, L"Qelvaro Clickpad"},        {12, L"Customer Clickpad"},     {13, L"Qelvaro Dual Mode Pad"},
    {14, L"Qelvaro Wide Pad"},        {15, L"Customer Wide Pad"},
};

uint32_t Bits(int value) { return static_cast<uint32_t>(value); }
}  // namespace

wchar_t* FormatInteger(int value, wchar_t* buffer, int base)
{
    if (!buffer)
        return buffer;
    const size_t kChars = 34;
    switch (base)
    {
    case 16:
        swprintf(buffer, kChars, L"%x", Bits(value));
        break;
    case 8:
        swprintf(buffer, kChars, L"%o", Bits(value));
        break;
    default:
        swprintf(buffer, kChars, L"%d", value);
        break;
    }
    return buffer;
}

// ---- Reading ----

int CDiagReport::Property(int id)
{
    int value = 0;
    if (!m_Device || m_Device->GetProperty(id, &value) != 0)
        return 0;
    return value;
}

std::wstring CDiagReport::TextProperty(int id)
{
    char buffer[256] = "";
    int size = sizeof buffer;
    if (!m_Device || m_Device->GetStringProperty(id, buffer, &size) != 0)
        return std::wstring();
    buffer[sizeof buffer - 1] = '\0';
    return SystemToWide(buffer);
}

int CDiagReport::Query(int number)
{
    int value = number;
    if (!m_Device || m_Device->GetProperty(kIdentification, &value) != 0)
        return 0;
    return value;
}

bool CDiagReport::IsTouchpad() { return Property(kType) == kTouchpad; }

const wchar_t* CDiagReport::Scratch(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    _vstprintf(m_szScratchText, kScratchChars, format, arguments);
    va_end(arguments);
    return m_szScratchText;
}

// ---- The text ----

void CDiagReport::AppendLine(const wchar_t* label, const wchar_t* value)
{
    if (!label)
        label = L"";
    if (!value)
        value = L"";
    const size_t have = m_pDetailsText ? std::wcslen(m_pDetailsText) : 0;
    const size_t needed = have + std::wcslen(label) + std::wcslen(value) + 3;
    // The first line grows the buffer too, when it alone is longer than the capacity.
    if (!m_pDetailsText || needed > static_cast<size_t>(m_lDetailsCapacity))
    {
        while (needed > static_cast<size_t>(m_lDetailsCapacity))
            m_lDetailsCapacity += 512;
        wchar_t* grown = new wchar_t[m_lDetailsCapacity]();
        if (m_pDetailsText)
            std::wmemcpy(grown, m_pDetailsText, have);
        delete[] m_pDetailsText;
        m_pDetailsText = grown;
    }
    wchar_t* end = m_pDetailsText + have;
    for (const wchar_t* part : {label, value, L"\n"})
    {
        const size_t length = std::wcslen(part);
        std::wmemcpy(end, part, length);
        end += length;
    }
    *end = L'\0';
}

wchar_t* CDiagReport::TakeDetails()
{
    wchar_t* details = m_pDetailsText;
    m_pDetailsText = nullptr;
    return details;
}

void CDiagReport::AppendInteger(const wchar_t* label, int value)
{
    wchar_t number[34];
    AppendLine(label, FormatInteger(value, number, 10));
}

void CDiagReport::AppendYesNo(const wchar_t* label, int value) { AppendLine(label, value ? L"Yes" : L"No"); }

wchar_t* CDiagReport::StoreDeviceDetails(int handle)
{
    // A new text; the previous one belongs to whoever received it.
    m_pDetailsText = nullptr;
    if (!m_Device || m_Device->Select(handle) != 0 || m_Device->SetSynchronousNotification(nullptr) != 0)
    {
        wchar_t label[64];
        _stprintf(label, L"Unable to open device %d\n", handle);
        AppendLine(label, L"");
        return TakeDetails();
    }
    m_lCurrentHandle = handle;
    const int caps = Property(kCaps);
    const int type = Property(kType);
    const int portFlags = Property(kPortFlags);
    const int portClass = static_cast<int>(Bits(portFlags) & 0xFFFF0000u);

    AppendLine(L"Device Type\t", GetDeviceTypeName(type, caps));
    AppendLine(L"Device State\t", Property(0x10000171) ? L"Disabled" : L"Enabled");
    std::wstring text = TextProperty(0x10000602);
    AppendLine(L"Plug and Play ID\t", text.empty() ? L"Unknown" : text.c_str());
    AppendLine(L"Board Number\t", GetBoardNumberText());
    if (portClass == kPortClassRMIHID)
        AppendLine(L"ProductID-Version\t", GetProductIdVersionText());
    int low = 0;
    int high = 0;
    GetSerialNumberParts(low, high);
    AppendLine(L"Serial Number\t", FormatSerialNumber(low, high));
    AppendLine(L"OEM       \t", GetOemName());
    text = TextProperty(0x10000603);
    AppendLine(L"Config Key\t", text.empty() ? L"Unknown" : text.c_str());
    AppendLine(L"Port\t", GetPortName(portFlags));
    if (portClass == kPortClassPS2)
        AppendLine(L"Keyboard controller\t", GetKeyboardControllerName(Property(0x010000D6)));
    AppendLine(L"Left Button Action\t", GetButtonActionText(Property(0x10000135)));
    AppendLine(L"Right Button Action\t", GetButtonActionText(Property(0x10000136)));
    AppendLine(L"Middle Button Action\t", GetButtonActionText(Property(0x10000138)));
    AppendLine(L"Fourth Button Action\t", GetButtonActionText(Property(0x1000015B)));
    AppendLine(L"Fifth Button Action\t", GetButtonActionText(Property(0x1000015C)));

    // Mice and other sticks end here.
    const int detailedType = Property(kType);
    if (detailedType != kTouchpad && detailedType != kMakersStick && detailedType != kControlBar &&
        detailedType != kRGBControlBar)
        return TakeDetails();

    AppendLine(L"Firmware Revision\t", FormatFirmwareRevision(Property(0x10000104)));
    AppendLine(L"Gestures Enabled\t",
               GetGesturesText(Property(0x1000010E), Property(0x1000014D), Property(0x1000014E), Property(0x1000014F)));
    if (IsTouchpad())
    {
        const uint32_t touchpadCaps = Bits(Property(kCaps));
        AppendYesNo(L"MultiFinger Gestures\t", Property(0x10000146));
        AppendYesNo(L"MultiFinger Report\t", Property(0x10000177));
        AppendInteger(L"Max Number Finger Report\t", Property(0x01000379));
        AppendYesNo(L"MultiFinger PacketGroups\t", Property(0x1000017A));
        AppendYesNo(L"Cover Gesture\t", Property(0x10000189));
        AppendYesNo(L"Supports W\t", touchpadCaps & 0x00020000u);
        AppendYesNo(L"Imaging Sensor\t", touchpadCaps & 0x00000800u);
        AppendYesNo(L"Report V\t", touchpadCaps & 0x00000200u);
        // The bit says the firmware filter is off.
        AppendLine(L"1:1 FW Filter\t", (touchpadCaps & 0x00002000u) ? L"No" : L"Yes");
        AppendYesNo(L"RMI Backdoor\t", touchpadCaps & 0x00001000u);
        AppendLine(L"Taps Zones\t", Property(0x10000150) ? L"On" : L"Off");
        AppendLine(L"Top Left Corner Action\t", GetButtonActionText(Property(0x10000131)));
        AppendLine(L"Top Right Corner Action\t", GetButtonActionText(Property(0x10000132)));
        AppendLine(L"Bottom Left Corner Action\t", GetButtonActionText(Property(0x10000134)));
        AppendLine(L"Bottom Right Corner Action\t", GetButtonActionText(Property(0x10000133)));
        AppendLine(L"Edge Motion\t",
                   Property(0x10000153) ? L"Always" : (Property(0x10000152) ? L"When Dragging" : L"None"));
        AppendInteger(L"Edge Motion Speed\t", Property(0x10000111));
        AppendYesNo(L"Pressure Edge Motion\t", Property(0x10000159));
        for (const auto& row : {std::make_pair(L"Slow Motion Key\t", 0x0100015E), std::make_pair(L"Constrained Motion Key\t", 0x0100015F)})
        {
            int keys = 0;
            const bool read = m_Device->GetProperty(row.second, &keys) == 0;
            AppendLine(row.first, read ? GetModifierKeysText(keys) : L"Unknown");
        }
        for (const auto& row : {std::make_pair(L"Slow Cursor Speed\t", 0x01000131), std::make_pair(L"Tapping Speed\t", 0x0100013B)})
        {
            const int value = Property(row.second);
            if (value)
                AppendInteger(row.first, value);
            else
                AppendLine(row.first, L"Unknown");
        }
    }
    AppendInteger(L"Touch Threshold\t", Property(0x10000128));
    const int veltrap = Property(0x01000132);
    if (veltrap)
        AppendInteger(L"Veltrap\t", veltrap);
    else
        AppendLine(L"Veltrap\t", L"Off");
    AppendInteger(L"Maximum Z\t", Property(0x10000127));
    AppendLine(L"Resolution (DPI)\t", FormatPoint(Property(0x10000113), Property(0x10000114)));
    AppendLine(L"Sensor Rectangle\t",
               FormatRectangle(Property(0x10000115), Property(0x10000116), Property(0x10000117), Property(0x10000118)));
    if (IsTouchpad())
    {
        struct SRectangleRow
        {
            const wchar_t* label;
            int first;
        };
        for (const SRectangleRow& row : {SRectangleRow{L"Sensor FW Coords\t", 0x01000203},
                                         SRectangleRow{L"Bezel Rectangle\t", 0x10000119},
                                         SRectangleRow{L"Edge Motion Rectangle\t", 0x1000011D},
                                         SRectangleRow{L"Wide Border Rectangle\t", 0x10000123}})
            AppendLine(row.label, FormatRectangle(Property(row.first), Property(row.first + 1), Property(row.first + 2),
                                                  Property(row.first + 3)));
        for (const SRectangleRow& row : {SRectangleRow{L"Top Left Corner Zone\t", 0x10000129},
                                         SRectangleRow{L"Top Right Corner Zone\t", 0x1000012B},
                                         SRectangleRow{L"Bottom Left Corner Zone\t", 0x1000012F},
                                         SRectangleRow{L"Bottom Right Corner Zone\t", 0x1000012D}})
            AppendLine(row.label, FormatPoint(Property(row.first), Property(row.first + 1)));
        AppendLine(L"Bezel Geometry\t", GetBezelGeometryText(Property(0x10000105)));
        AppendYesNo(L"Sheerplane\t", Property(0x10000179));
        AppendYesNo(L"New Absolute Packet\t", Bits(Property(0x10000170)) & 0x00800000u);
    }
    AppendLine(L"Buttons\t", GetButtonsText(caps, Property(0x10000145)));
    const int extendedButtons = Property(0x10000143);
    if (extendedButtons > 0)
        AppendInteger(L"Extended Buttons\t", extendedButtons);
    AppendYesNo(L"Stylus Input\t", Property(0x10000147));
    AppendLine(L"Secure Key\t", (Bits(caps) & 0x00100000u) ? L"Type 1" : L"None");
    AppendLine(L"Lock Type\t", GetLockTypeText(Property(0x010000D4)));
    AppendLine(L"ASIC Type\t", GetAsicName(Property(0x10000109)));
    AppendLine(L"Sensor Type\t", GetSensorTypeName(Property(0x10000106), type));
    AppendLine(L"Product Type\t", GetProductTypeName(Property(kProductType), type));
    AppendYesNo(L"PS2 Passthrough\t", Bits(caps) & 0x00000080u);
    AppendYesNo(L"PS2 Glasspass\t", Bits(caps) & 0x00000040u);
    wchar_t number[34];
    AppendLine(L"Capabilities\t", FormatInteger(caps, number, 16));
    AppendLine(L"RMI4 Capabilities\t", FormatInteger(Property(0x010000FD), number, 16));
    AppendLine(L"Peak Detect\t", (Bits(caps) & 0x00200000u) ? L"1" : L"0");
    AppendInteger(L"Rotation Angle\t", Property(0x01000134));
    if (type == kMakersStick)
        AppendInteger(L"Ballistics Algorithm\t", Property(0x01000325));
    if (portClass == kPortClassPS2)
        AppendInteger(L"Report Rate\t", Property(0x1000010D) ? Property(0x010000DB) : Property(0x010000DA));
    if (m_lShowHoardexID)
        AppendHoardexLine();

    std::fprintf(stderr, "StoreDeviceDetails buffer size is %d\n", m_lDetailsCapacity);
    return TakeDetails();
}

void CDiagReport::AppendHoardexLine()
{
    const int id = GetHoardexID();
    wchar_t number[34];
    AppendLine(L"Hoardex ID\t", id == kHoardexNotSupported ? L"Not Supported" : FormatInteger(id, number, 10));
}

// ---- Naming ----

const wchar_t* CDiagReport::GetDeviceTypeName(int type, int caps)
{
    switch (type)
    {
    case kMouse:
        return L"Mouse";
    case kTouchpad:
        break;
    case 3:
        return L"Wheel Mouse";
    case 4:
        return L"Stick";
    case kMakersStick:
        return L"Nublet";
    case 6:
        return L"5 Button Wheel Mouse";
    case kControlBar:
        return L"ControlBar";
    case kRGBControlBar:
        return L"RGBControlBar";
    case 11:
        return L"NGIPS2Legacy";
    default:
        return L"Unknown";
    }
    const uint32_t bits = Bits(caps);
    if (bits & 0x02000000u)
        return L"Trundix";
    const wchar_t* kind = nullptr;
    if (m_lCurrentHandle != -1 && IsTouchpad())
    {
        if (Property(0x100001BD))
            kind = L"Strainslate";
        else if (bits & 0x00000008u)
            kind = L"Knapdeck";
    }
    if (!kind && Property(kProductType) == 13)
        kind = L"DualMode";
    const bool corvatel = (bits & 0x00400000u) != 0;
    if (kind)
        return Scratch(L"%s%s", kind, corvatel ? L" Corvatel" : L"");
    return corvatel ? L"Corvatel" : L"TouchPad";
}

const wchar_t* CDiagReport::GetPortName(int portFlags)
{
    const uint32_t bits = Bits(portFlags);
    if (bits & 0x00080000u)
        return L"SMB";
    if (bits & 0x00200000u)
        return L"RMIHID";
    if (bits & 0x00100000u)
        return L"I2C";
    static const SCodeName kPorts[] = {
        {0x00010001, L"COM1"},       {0x00010002, L"COM2"},       {0x00010003, L"COM3"},
        {0x00010004, L"COM4"},       {0x00020000, L"PS2"},        {0x00020001, L"PS2 port 0"},
        {0x00020002, L"PS2 port 1"}, {0x00020003, L"PS2 port 2"}, {0x00020004, L"PS2 port 3"},
        {0x00040000, L"USB"},
    };
    const wchar_t* name = FindName(kPorts, portFlags);
    return name ? name : L"Unknown";
}

const wchar_t* CDiagReport::GetKeyboardControllerName(int code)
{
    const wchar_t* name = FindName(kKeyboardControllers, code);
    return name ? name : L"Unknown";
}

const wchar_t* CDiagReport::GetButtonActionText(int actionBits)
{
    m_szScratchText[0] = L'\0';
    if (Bits(actionBits) & ~0x7Fu)
        return L"Unknown";
    AppendButtonActionWords(actionBits);
    return m_szScratchText;
}

void CDiagReport::AppendButtonActionWords(int actionBits)
{
    if (actionBits == 0)
    {
        wcscat_s(m_szScratchText, kScratchChars, L"Plug-In");
        return;
    }
    static const SCodeName kWords[] = {
        {0x01, L"Primary "},     {0x02, L"Secondary "},      {0x04, L"Auxiliary "},
        {0x08, L"Button Four "}, {0x10, L"Button Five "},    {0x20, L"Enable/Disable "},
    };
    for (const SCodeName& word : kWords)
        if (actionBits & word.code)
            wcscat_s(m_szScratchText, kScratchChars, word.name);
}

const wchar_t* CDiagReport::GetModifierKeysText(int keyBits)
{
    m_szScratchText[0] = L'\0';
    if (keyBits == 0)
        return L"None";
    static const struct
    {
        uint32_t bit;
        const wchar_t* name;
    } kWords[] = {{0x01, L"LShift "},   {0x02, L"RShift "}, {0x04, L"LControl "},       {0x08, L"RControl "},
                  {0x10, L"LAlt "},     {0x20, L"RAlt "},   {0x80000000u, L"Stuck "}};
    for (const auto& word : kWords)
        if (Bits(keyBits) & word.bit)
            wcscat_s(m_szScratchText, kScratchChars, word.name);
    return m_szScratchText;
}

const wchar_t* CDiagReport::GetLockTypeText(int code)
{
    switch (code)
    {
    case 1:
        return L"1";
    case 2:
        return L"2";
    case 3:
        return L"3";
    default:
        return L"None";
    }
}

const wchar_t* CDiagReport::GetBezelGeometryText(int shapeBits)
{
    m_szScratchText[0] = L'\0';
    const wchar_t* orientation = (shapeBits & 0x04) ? L"Portrait" : L"Landscape";
    if (shapeBits & 0x08)
        return Scratch(L"%s%s", L"Rounded Rect, ", orientation);
    if (shapeBits & 0x01)
        return Scratch(L"%s%s", L"Rectangular, ", orientation);
    if (shapeBits & 0x02)
        return Scratch(L"%s", L"Round");
    if (shapeBits & 0x10)
        return Scratch(L"%s", L"Racetrack Oval");
    return Scratch(L"%s", L"Unknown");
}

const wchar_t* CDiagReport::GetButtonsText(int buttonBits, int upDown)
{
    m_szScratchText[0] = L'\0';
    if (buttonBits & 0x1)
        wcscat_s(m_szScratchText, kScratchChars, L"Left ");
    if (buttonBits & 0x2)
        wcscat_s(m_szScratchText, kScratchChars, L"Right ");
    if (buttonBits & 0x4)
        wcscat_s(m_szScratchText, kScratchChars, L"Middle ");
    if (upDown)
        wcscat_s(m_szScratchText, kScratchChars, L"Up Down ");
    if (!m_szScratchText[0])
        wcscat_s(m_szScratchText, kScratchChars, L"None");
    return m_szScratchText;
}

const wchar_t* CDiagReport::GetGesturesText(int enabled, int tap, int drag, int dragLock)
{
    if (!enabled)
        return L"None";
    m_szScratchText[0] = L'\0';
    if (tap)
        wcscat_s(m_szScratchText, kScratchChars, L"Tap");
    if (drag)
        wcscat_s(m_szScratchText, kScratchChars, L" Drag");
    if (dragLock)
        wcscat_s(m_szScratchText, kScratchChars, L" DragLock");
    return m_szScratchText;
}

const wchar_t* CDiagReport::GetAsicName(int code)
{
    const wchar_t* name = FindName(kAsics, code);
    return name ? name : L"Unknown";
}

const wchar_t* CDiagReport::GetSensorTypeName(int moduleCode, int type)
{
    if (type != kTouchpad && type != kMakersStick)
        return L"Invalid Device Type";
    // The maker's stick uses the first two touchpad modules' sensors.
    const wchar_t* name = (type == kTouchpad || moduleCode == 1 || moduleCode == 2) ? FindName(kTouchpadModules, moduleCode) : nullptr;
    return name ? name : Scratch(L"Unknown (%d)", moduleCode);
}

const wchar_t* CDiagReport::GetProductTypeName(int productCode, int type)
{
    if (type != kTouchpad && type != kMakersStick)
        return L"Unknown Device Type";
    const wchar_t* name = type == kTouchpad ? FindName(kTouchpadProducts, productCode) : nullptr;
    return name ? name : Scratch(L"Unknown (%d)", productCode);
}

const wchar_t* CDiagReport::FormatFirmwareRevision(int value)
{
    const uint32_t bits = Bits(value);
    if (m_lFullDiagnostics)
        return Scratch(L"%d.%d.%d", bits >> 24, (bits >> 16) & 0xFF, (bits >> 8) & 0xFF);
    return Scratch(L"%d.%d ", bits >> 24, (bits >> 16) & 0xFF);
}

void CDiagReport::GetSerialNumberParts(int& low, int& high)
{
    low = static_cast<int>(Bits(Query(6)) & 0xFFF);
    const uint32_t answer = Bits(Query(7));
    high = static_cast<int>(((answer & 0xFF) << 16) | ((answer & 0xF00) << 4) | ((answer >> 16) & 0xFFF));
}

const wchar_t* CDiagReport::FormatSerialNumber(int low, int high)
{
    if (low == 0 && high == 0)
        return L"Unserialized";
    return Scratch(L"0x%03X%06X", Bits(low), Bits(high));
}

int CDiagReport::GetHoardexID()
{
    const int type = Property(kType);
    if (type != kControlBar && type != kRGBControlBar && ((Bits(Query(2)) >> 4) & 7) < 2)
        return kHoardexNotSupported;
    const uint32_t answer = Bits(Query(10));
    return static_cast<int>(((answer & 0xFF) << 16) | ((answer & 0xF00) << 4) | ((answer >> 16) & 0xFFF));
}

const wchar_t* CDiagReport::FormatRectangle(int left, int top, int right, int bottom)
{
    return Scratch(L"(%d, %d) (%d, %d)", left, top, right, bottom);
}

const wchar_t* CDiagReport::FormatPoint(int x, int y) { return Scratch(L"(%d, %d)", x, y); }

const wchar_t* CDiagReport::GetBoardNumberText()
{
    const int board = Property(0x01000374);
    if (!board)
        return L"N/A";
    return Scratch(L"%d-%03d", board, Property(0x01000381));
}

const wchar_t* CDiagReport::GetProductIdVersionText()
{
    const int product = Property(0x01000297);
    if (!product)
        return L"N/A";
    return Scratch(L"%X-%X", Bits(product), Bits(Property(0x010002B2)));
}

const wchar_t* CDiagReport::GetOemName()
{
    CRegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Ravlin\\Install", 0))
    {
        wchar_t name[512 / sizeof(wchar_t)] = L"";
        uint32_t size = sizeof name;
        if (key.GetString(L"OEM", name, &size))
            return Scratch(L"%s", name);
    }
    return L"Unknown";
}
