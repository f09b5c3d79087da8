#include "DeviceQueries.h"

#include "ManagedPointingDevice.h"
#include "PacketValues.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "RegistryKey.h"
#include "Zone.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwctype>

namespace
{
// Units per inch of an axis as a divisor: 1 when there is no device or the value reads 0.
double Divisor(const CManagedPointingDevice* device, int property)
{
    const int32_t unitsPerInch = device ? device->GetProperty(property) : 0;
    return unitsPerInch != 0 ? unitsPerInch : 1.0;
}

double AxisInches(IQelPacket* a, IQelPacket* b, int id, const CManagedPointingDevice* device, int property)
{
    return std::abs(static_cast<double>(PacketValue(a, id)) - PacketValue(b, id)) / Divisor(device, property);
}

double Distance(IQelPacket* a, IQelPacket* b, int xId, int yId, const CManagedPointingDevice* device)
{
    const double dx = AxisInches(a, b, xId, device, CManagedPointingDevice::kUnitsPerInchXProperty);
    const double dy = AxisInches(a, b, yId, device, CManagedPointingDevice::kUnitsPerInchYProperty);
    return std::sqrt(dx * dx + dy * dy);
}

int MicronsToUnits(int microns, const CManagedPointingDevice* device, int property, double fixedFactor)
{
    double factor = fixedFactor;
    if (device)
    {
        const int32_t unitsPerInch = device->GetProperty(property);
        if (unitsPerInch == 0)
            return 0;
        factor = 25400.0 / unitsPerInch;
    }
    const double units = std::trunc(std::abs(static_cast<double>(microns)) / factor + 0.5);
    return microns < 0 ? -static_cast<int>(units) : static_cast<int>(units);
}

// strtol's reading of one token, without its errno and kept within 32 bits.
int32_t TokenNumber(const wchar_t* token, const wchar_t* end)
{
    while (token < end && std::iswspace(static_cast<wint_t>(*token)))
        ++token;
    bool negative = false;
    if (token < end && (*token == L'+' || *token == L'-'))
        negative = *token++ == L'-';
    int64_t value = 0;
    for (; token < end && *token >= L'0' && *token <= L'9'; ++token)
        if (value <= INT32_MAX)
            value = value * 10 + (*token - L'0');
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
}  // namespace

// ---- Packets ----

int IsFingerOnPad(IQelPacket* packet)
{
    const bool onPad = (PacketValue(packet, QEL_PACKET_FINGER_STATE) & 0x2000) ||
                       (PacketValue(packet, QEL_PACKET_EXTENDED_STATE) & 0x100);
    return onPad ? 1 : 0;
}

int IsButtonActive(IQelPacket* packet)
{
    return PacketValue(packet, QEL_PACKET_BUTTON_STATE) != 0 ||
                   (static_cast<uint32_t>(PacketValue(packet, QEL_PACKET_FINGER_STATE)) & 0xCF380000u) != 0
               ? 1
               : 0;
}

int32_t PacketFingerCount(IQelPacket* packet)
{
    return static_cast<int32_t>(CManagedPointingDevice::GetPacketBits(packet, QEL_PACKET_FINGERS) &
                                kExtraFingerCountMask);
}

int CompareFingerCount(IQelPacket* a, IQelPacket* b)
{
    return (PacketValue(a, QEL_PACKET_FINGERS) & 0xFF) - (PacketValue(b, QEL_PACKET_FINGERS) & 0xFF);
}

void ReleasePacket(IQelPacket*& packet)
{
    ReleasePacketRef(packet);
}

void ClearPacket(IQelPacket* packet)
{
    if (!packet)
        return;
    // One empty packet for every clear, never written: packets are cleared many times a stroke.
    static CQelPacket empty;
    packet->Copy(&empty);
}

void ResetPacket(IQelPacket* packet, int finger)
{
    if (!packet)
        return;
    ClearPacket(packet);
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, finger);
}

// ---- Measurements ----

double GetFingerDistance(IQelPacket* a, IQelPacket* b, const CManagedPointingDevice* device)
{
    return Distance(a, b, QEL_PACKET_X, QEL_PACKET_Y, device);
}

double GetRawFingerDistance(IQelPacket* a, IQelPacket* b, const CManagedPointingDevice* device)
{
    return Distance(a, b, QEL_PACKET_RAW_X, QEL_PACKET_RAW_Y, device);
}

double GetXDistance(IQelPacket* a, IQelPacket* b, const CManagedPointingDevice* device)
{
    return AxisInches(a, b, QEL_PACKET_X, device, CManagedPointingDevice::kUnitsPerInchXProperty);
}

double GetRawXDistance(IQelPacket* a, IQelPacket* b, const CManagedPointingDevice* device)
{
    return AxisInches(a, b, QEL_PACKET_RAW_X, device, CManagedPointingDevice::kUnitsPerInchXProperty);
}

double GetRawFingerAngle(IQelPacket* a, IQelPacket* b, const CManagedPointingDevice* device)
{
    const double dy = (static_cast<double>(PacketValue(a, QEL_PACKET_RAW_Y)) - PacketValue(b, QEL_PACKET_RAW_Y)) /
                      Divisor(device, CManagedPointingDevice::kUnitsPerInchYProperty);
    const double dx = (static_cast<double>(PacketValue(a, QEL_PACKET_RAW_X)) - PacketValue(b, QEL_PACKET_RAW_X)) /
                      Divisor(device, CManagedPointingDevice::kUnitsPerInchXProperty);
    return std::atan2(dy, dx);
}

int MicronsToUnitsX(int microns, const CManagedPointingDevice* device)
{
    return MicronsToUnits(microns, device, CManagedPointingDevice::kUnitsPerInchXProperty, 200.0 / 17.0);
}

int MicronsToUnitsY(int microns, const CManagedPointingDevice* device)
{
    return MicronsToUnits(microns, device, CManagedPointingDevice::kUnitsPerInchYProperty, 6350.0 / 597.0);
}

// ---- Settings ----

uint32_t GetDWORDWithDefault(CMultiLevelRegistryKey& key, const wchar_t* name, uint32_t defaultValue, const wchar_t* subkey)
{
    uint32_t value = defaultValue;
    key.GetDWORD(name, &value, &defaultValue, subkey);
    return value;
}

void ReadInto(CMultiLevelRegistryKey& chain, const wchar_t* name, int32_t& field)
{
    field = static_cast<int32_t>(GetDWORDWithDefault(chain, name, static_cast<uint32_t>(field)));
}

void ReadInto(CRegistryEx& key, const wchar_t* name, int32_t& field)
{
    const uint32_t current = static_cast<uint32_t>(field);
    uint32_t value = current;
    key.GetDWORD(name, &value, &current);
    field = static_cast<int32_t>(value);
}

int IsPairedZone(CZone* zone)
{
    return zone && (zone->QueryConfigFlagsEx() & kPairedZoneMark) != 0 ? 1 : 0;
}

int ParseNumberList(const wchar_t* text, wchar_t delimiter, int32_t (&numbers)[kMaxNumberListTokens])
{
    if (!text)
        return 0;
    int count = 0;
    const wchar_t* token = text;
    while (count < kMaxNumberListTokens)
    {
        const wchar_t* end = token;
        while (*end && *end != delimiter)
            ++end;
        if (end == token)
            break;
        numbers[count++] = TokenNumber(token, end);
        if (!*end)
            break;
        token = end + 1;
    }
    return count;
}

// ---- The device's queries ----

bool CManagedPointingDevice::IsDeviceDisabled() const
{
    for (int item : {0x10000171, 0x3000138, 0x1000139})
        if (GetProperty(item, 0) != 0)
            return true;
    return false;
}

int CManagedPointingDevice::IsDualMode() const
{
    return GetProperty(kSubKindProperty) == kDualModeKind ? 1 : 0;
}

namespace
{
uint32_t TicksApart(IQelPacket* a, IQelPacket* b, int stampId, int32_t reportRate)
{
    const int64_t difference = static_cast<int64_t>(PacketValue(a, stampId)) - PacketValue(b, stampId);
    const uint32_t d = static_cast<uint32_t>(difference < 0 ? -difference : difference);
    return d * 80u / static_cast<uint32_t>(reportRate);
}
}  // namespace

uint32_t CManagedPointingDevice::GetElapsedTime(IQelPacket* a, IQelPacket* b)
{
    if (m_lReportRate == 0)
        m_lReportRate = 80;
    const int stampId = m_bFingerPacketGroups ? QEL_PACKET_GROUP_SEQUENCE_NUMBER : QEL_PACKET_SEQUENCE_NUMBER;
    const uint32_t ticks = TicksApart(a, b, stampId, m_lReportRate);
    if (ticks == 0 && PacketValue(a, stampId) != PacketValue(b, stampId))
        return 1;
    return ticks;
}

void CManagedPointingDevice::CheckSnapshotProximity(IQelPacket* packet)
{
    IQelPacket* snapshot = NewPacket();
    if (packet)
        snapshot->Copy(packet);
    if (PacketValue(snapshot, QEL_PACKET_GROUP_SEQUENCE_NUMBER) == 0)
        snapshot->Copy(m_pLastPacket[0]);
    if (m_lReportRate == 0)
        m_lReportRate = 80;
    const int stampId = m_bFingerPacketGroups ? QEL_PACKET_GROUP_SEQUENCE_NUMBER : QEL_PACKET_SEQUENCE_NUMBER;
    if (TicksApart(snapshot, m_pTwoFingerDecisionPacket, stampId, m_lReportRate) <= 3)
        m_bQuickReTouch = 1;
    ReleasePacket(snapshot);
}

void CManagedPointingDevice::SetSuppressedZoneGroups(uint32_t bits, int op)
{
    if (op == 0)
    {
        m_ulSuppressedZoneGroupMask |= bits;
        m_bSuppressedGroupChangeMark = 1;
    }
    else if (op == 1)
        m_ulSuppressedZoneGroupMask &= ~bits;
}

int CManagedPointingDevice::IsZoneSuppressed(CZone* zone)
{
    if (!zone || zone->IsVeltrapZone())
        return 0;
    const uint32_t groups = zone->GetVeltrapFlags();
    return groups != 0 && (groups & m_ulSuppressedZoneGroupMask) != 0 ? 1 : 0;
}

HRESULT CManagedPointingDevice::NotifyZone(const wchar_t*, uint32_t, int64_t, int64_t, int64_t*)
{
    return QEL_E_NOTIMPL;
}

int CManagedPointingDevice::OpenDeviceUserKey(CRegistryEx& key, int baseKind, int create)
{
    const wchar_t* base = baseKind == 1   ? L"Software\\Qelvaro\\RavlinEnh\\PlugInConfig"
                          : baseKind == 2 ? kZoneConfigKey
                          : baseKind == 0 ? L"Software\\Qelvaro\\Ravlin"
                                          : L"";
    m_WideKeyName.clear();
    for (const char c : m_KeyName)
        m_WideKeyName += static_cast<wchar_t>(static_cast<unsigned char>(c));
    std::wstring path = base;
    if (!path.empty())
        path += L"\\" + m_WideKeyName;
    return key.Open(HKEY_CURRENT_USER, path.c_str(), create);
}

// ---- The button area ----

int32_t CManagedPointingDevice::GetPacketValue(IQelPacket* packet, int id)
{
    int value = 0;
    if (packet && packet->GetProperty(id, &value) != 0)
        value = 0;
    return value;
}

bool CManagedPointingDevice::IsKnapdeck() const
{
    return (static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kKnapdeckCapability) &&
           GetDeviceType() == kTouchPadType;
}

bool CManagedPointingDevice::HasImagingSensor() const
{
    return (static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kImagingSensorCapability) != 0;
}

bool CManagedPointingDevice::HasItem2AE() const { return GetProperty(kItem2AE) != 0; }

bool CManagedPointingDevice::IsImagingButtonZoneDecoding() const
{
    return HasImagingSensor() && HasItem2AE() && (m_lKnapdeckButtonZoneGestureDecoding & 0x60);
}

