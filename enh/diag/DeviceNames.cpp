#include "DeviceNames.h"

#include "Localizer.h"
#include "QelDevice.h"
#include "RegistryKey.h"

namespace
{
// Device properties the names are made of.
const int kDeviceType = 0x10000102;
const int kPortFlags = 0x010000CD;
const int kCapabilities = 0x010000D5;
const int kFirmware = 0x10000104;
const int kCombination = 0x010000DC;
const int kForceSensing = 0x100001BD;
const int kBoardNumber = 0x01000374;
const int kStickAlgorithm = 0x01000325;

const wchar_t kCplKey[] = L"Software\\Qelvaro\\RavlinCpl";
const wchar_t kDeviceNameKey[] = L"Software\\Qelvaro\\RavlinCpl\\DeviceName";

// Texts of the port names.
const uint32_t kUnknownText = 103;

// A property as the names read it: 0 without a device object or when it cannot be read.
int Property(const SDeviceNameSlot& slot, int id)
{
    int value = 0;
    if (!slot.device || slot.device->GetProperty(id, &value) != 0)
        return 0;
    return value;
}

// Touchpad rows of the name formats 1 to 6: plain, Knapdeck and Strainslate texts.
struct SFormatRow
{
    uint32_t touchpad;
    uint32_t knapdeck;
    uint32_t strainslate;
};
const SFormatRow kFormatRows[6] = {
    {109, 1854, 2094}, {2071, 2070, 2096}, {100, 1996, 2095},
    {2229, 2229, 2229}, {2230, 2230, 2230}, {2370, 2370, 2370},
};

bool IsTableFormat(int format) { return format >= 1 && format <= 6; }

uint32_t TouchPadTemplate(const SDeviceNameSlot& slot, int format, int caps)
{
    const bool longForm = format == 0;
    const bool buddy = slot.buddy != 0;
    uint32_t id = IsTableFormat(format) ? kFormatRows[format - 1].touchpad : 100;
    if (buddy)
        id = longForm ? 1977 : 1978;
    if (caps & 0x02000000)
        id = longForm ? 100 : 1619;
    if (caps & 0x00400000)
    {
        id = longForm ? 1993 : 1651;
        if (buddy)
            id = longForm ? 1995 : 1994;
    }
    // Only a selected device has the sensor kinds behind these texts.
    if (slot.handle != -1 && Property(slot, kDeviceType) == 2 && (caps & 0x00000008))
    {
        id = IsTableFormat(format) ? kFormatRows[format - 1].knapdeck : 1996;
        if (buddy)
            id = longForm ? 2374 : 2372;
    }
    if (slot.handle != -1 && Property(slot, kDeviceType) == 2 && Property(slot, kForceSensing) != 0)
    {
        id = IsTableFormat(format) ? kFormatRows[format - 1].strainslate : 2095;
        if (buddy)
            id = longForm ? 2375 : 2373;
    }
    return id;
}

uint32_t StickTemplate(const SDeviceNameSlot& slot, int format, int caps)
{
    const bool longForm = format == 0;
    if ((caps & 0x10000000) && Property(slot, kStickAlgorithm) == 0)
        return longForm ? 225 : 226;
    if (slot.buddy)
        return longForm ? 1979 : 1980;
    return longForm ? 107 : 116;
}

// The text identifier of a control bar: the built-in one, or the one the machine's DeviceName key
// names for this board or for every board.
uint32_t ControlBarTemplate(const SDeviceNameSlot& slot, int format)
{
    uint32_t id = format == 0 ? 162 : 196;
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kDeviceNameKey, 0, 0, 0))
        return id;
    const wxString name = format == 0 ? L"ControlBar" : L"ControlBarNewUI";
    const wxString boardName = wxString::Format(L"%s%d", name, Property(slot, kBoardNumber));
    uint32_t named = 0;
    if (key.GetDWORD(boardName.wc_str(), &named) || key.GetDWORD(name.wc_str(), &named))
        id = named;
    return id;
}

// The combination prefix: "Combo " when both combination bits are set.
wxString Prefix(const SDeviceNameSlot& slot)
{
    return (Property(slot, kCombination) & 0x3) == 0x3 ? LoadResourceString(105) : wxString();
}

SNameArgument Text(const wxString& text) { return {true, text, 0}; }
SNameArgument Number(int number) { return {false, wxString(), number}; }

// Reads one conversion at text[at] (a '%'): its end (one past the conversion character) and the
// character itself, or false when it is not one a name template may use (no '*' widths, no
// positions, no length modifiers).
bool ReadConversion(const wxString& text, size_t at, size_t& end, wxUniChar& conversion)
{
    size_t i = at + 1;
    while (i < text.length() && wxString(L"-+ #0").Find(text[i]) != wxNOT_FOUND)
        ++i;
    while (i < text.length() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i < text.length() && text[i] == '.')
    {
        ++i;
        while (i < text.length() && text[i] >= '0' && text[i] <= '9')
            ++i;
    }
    if (i >= text.length())
        return false;
    conversion = text[i];
    end = i + 1;
    return true;
}
}  // namespace

wxString FillNameTemplate(const wxString& text, const std::vector<SNameArgument>& arguments)
{
    wxString filled;
    size_t next = 0;
    size_t i = 0;
    while (i < text.length())
    {
        if (text[i] != '%')
        {
            filled += text[i++];
            continue;
        }
        if (i + 1 < text.length() && text[i + 1] == '%')
        {
            filled += '%';
            i += 2;
            continue;
        }
        size_t end = 0;
        wxUniChar conversion;
        if (!ReadConversion(text, i, end, conversion) || next >= arguments.size())
            return text;
        const SNameArgument& argument = arguments[next++];
        const wxString directive = text.Mid(i, end - i);
        if (argument.isText && conversion == 's')
            filled += wxString::Format(directive, argument.text);
        else if (!argument.isText && conversion == 'd')
            filled += wxString::Format(directive, argument.number);
        else
            return text;
        i = end;
    }
    return filled;
}

wxString GetPointingDevicePortName(const SDeviceNameSlot& slot)
{
    if (!slot.device)
        return LoadResourceString(kUnknownText);
    const uint32_t flags = static_cast<uint32_t>(Property(slot, kPortFlags));
    uint32_t id = kUnknownText;
    if (flags & 0x00080000)
        id = 2011;
    else if (flags & 0x00100000)
        id = 2012;
    else if (flags & 0x00200000)
        id = 2336;
    else if (flags >= 0x00010001 && flags <= 0x00010004)
        id = 1196 + (flags - 0x00010001);
    else if (flags >= 0x00020000 && flags <= 0x00020004)
        id = 1200;
    else if (flags == 0x00040000)
        id = 1311;
    return LoadResourceString(id);
}

wxString GetPointingDeviceDisplayName(const SDeviceNameSlot& slot, int format)
{
    const wxString port = GetPointingDevicePortName(slot);
    const uint32_t flags = static_cast<uint32_t>(Property(slot, kPortFlags));
    wxString portNumber;
    if (flags >= 0x00020001 && flags <= 0x00020004)
        portNumber = wxString::Format(L" %1d", static_cast<int>(flags - 0x00020001));
    const int type = slot.device ? Property(slot, kDeviceType) : 0;
    const bool longForm = format == 0;
    const int caps = Property(slot, kCapabilities);
    const uint32_t firmware = static_cast<uint32_t>(Property(slot, kFirmware));
    const int major = static_cast<int>((firmware >> 24) & 0xFF);
    const int minor = static_cast<int>((firmware >> 16) & 0xFF);

    // Devices named without a version: port and port number only.
    uint32_t plain = 0;
    switch (type)
    {
    case 1:
        plain = longForm ? 101 : 110;
        break;
    case 3:
    case 6:
        plain = longForm ? 104 : 112;
        break;
    case 4:
        plain = longForm ? 106 : 113;
        break;
    case 2:
    case 5:
    case 8:
    case 9:
        break;
    default:
        plain = longForm ? 102 : 111;
        break;
    }
    if (plain)
        return FillNameTemplate(LoadResourceString(plain), {Text(port), Text(portNumber)});

    wxString prefix;
    uint32_t id = 0;
    if (type == 2)
    {
        id = TouchPadTemplate(slot, format, caps);
        prefix = Prefix(slot);
        CRegistryKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, kCplKey, 0, 0, 0))
        {
            const uint32_t noStyle = 0;
            uint32_t style = 0;
            key.GetDWORD(L"UIStyle", &style, &noStyle);
            // Style 4 names the device by a description of the installation's; none is stored
            // anywhere yet, so the prefix stays as chosen.
            if (style == 4)
                id = 120;
            else if (style == 10)
                id = slot.handle != -1 && Property(slot, kDeviceType) == 2 && (caps & 0x00000008) ? 2075 : 2074;
        }
    }
    else if (type == 5)
    {
        id = StickTemplate(slot, format, caps);
        prefix = Prefix(slot);
    }
    else
        id = ControlBarTemplate(slot, format);
    return FillNameTemplate(LoadResourceString(id),
                            {Text(prefix), Number(major), Number(minor), Text(port), Text(portNumber)});
}
