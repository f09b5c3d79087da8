#include "DeviceQueries.h"

#include "ZoneDevice.h"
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
double Divisor(const CZoneDevice* device, int property)
{
    const int32_t unitsPerInch = device ? device->GetProperty(property) : 0;
    return unitsPerInch != 0 ? unitsPerInch : 1.0;
}

double AxisInches(IQelPacket* a, IQelPacket* b, int id, const CZoneDevice* device, int property)
{
    return std::abs(static_cast<double>(PacketValue(a, id)) - PacketValue(b, id)) / Divisor(device, property);
}

double Distance(IQelPacket* a, IQelPacket* b, int xId, int yId, const CZoneDevice* device)
{
    const double dx = AxisInches(a, b, xId, device, CZoneDevice::kUnitsPerInchXProperty);
    const double dy = AxisInches(a, b, yId, device, CZoneDevice::kUnitsPerInchYProperty);
    return std::sqrt(dx * dx + dy * dy);
}

int MicronsToUnits(int microns, const CZoneDevice* device, int property, double fixedFactor)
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
    return static_cast<int32_t>(CZoneDevice::GetPacketBits(packet, QEL_PACKET_FINGERS) &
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

double GetFingerDistance(IQelPacket* a, IQelPacket* b, const CZoneDevice* device)
{
    return Distance(a, b, QEL_PACKET_X, QEL_PACKET_Y, device);
}

double GetRawFingerDistance(IQelPacket* a, IQelPacket* b, const CZoneDevice* device)
{
    return Distance(a, b, QEL_PACKET_RAW_X, QEL_PACKET_RAW_Y, device);
}

double GetXDistance(IQelPacket* a, IQelPacket* b, const CZoneDevice* device)
{
    return AxisInches(a, b, QEL_PACKET_X, device, CZoneDevice::kUnitsPerInchXProperty);
}

double GetRawXDistance(IQelPacket* a, IQelPacket* b, const CZoneDevice* device)
{
    return AxisInches(a, b, QEL_PACKET_RAW_X, device, CZoneDevice::kUnitsPerInchXProperty);
}

double GetRawFingerAngle(IQelPacket* a, IQelPacket* b, const CZoneDevice* device)
{
    const double dy = (static_cast<double>(PacketValue(a, QEL_PACKET_RAW_Y)) - PacketValue(b, QEL_PACKET_RAW_Y)) /
                      Divisor(device, CZoneDevice::kUnitsPerInchYProperty);
    const double dx = (static_cast<double>(PacketValue(a, QEL_PACKET_RAW_X)) - PacketValue(b, QEL_PACKET_RAW_X)) /
                      Divisor(device, CZoneDevice::kUnitsPerInchXProperty);
    return std::atan2(dy, dx);
}

int MicronsToUnitsX(int microns, const CZoneDevice* device)
{
    return MicronsToUnits(microns, device, CZoneDevice::kUnitsPerInchXProperty, 200.0 / 17.0);
}

int MicronsToUnitsY(int microns, const CZoneDevice* device)
{
    return MicronsToUnits(microns, device, CZoneDevice::kUnitsPerInchYProperty, 6350.0 / 597.0);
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


// ---- The device as the zones see it ----

const wchar_t CZoneDevice::kZoneConfigKey[] = L"Software\\Qelvaro\\RavlinEnh\\ZoneConfig";
uint32_t CZoneDevice::s_ulGuardTimeStamp = 0;
CSliderZone* CZoneDevice::s_pCoastingZone = nullptr;
void (*CZoneDevice::s_pfnStopCoasting)(CSliderZone* zone, int flag) = nullptr;

IQelPacket* CZoneDevice::NewPacket()
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    return packet;
}

int32_t CZoneDevice::GetProperty(int property, int32_t fallback) const
{
    int value = fallback;
    if (!GetDevice() || GetDevice()->GetProperty(property, &value) != 0)
        return fallback;
    return value;
}

CZone* CZoneDevice::FindZone(Node* node, const wchar_t* name)
{
    for (; node; node = node->m_pNext)
        if (node->m_pElement && node->m_pElement->Matches(const_cast<wchar_t*>(name)))
            return node->m_pElement;
    return nullptr;
}

void CZoneDevice::GetGestureGroupKeyName(uint32_t zoneFlags, std::wstring& name)
{
    switch (zoneFlags & 0x700000)
    {
    case 0x100000:
        name = L"2FingerGestures";
        return;
    case 0x200000:
        name = L"3FingerGestures";
        return;
    case 0x400000:
        name = L"4FingerGestures";
        return;
    default:
        name = (zoneFlags & 0x10) ? L"CustomZones" : L"";
    }
}

// ---- The device's queries ----

bool CZoneDevice::IsDeviceDisabled() const
{
    for (int item : {0x10000171, 0x3000138, 0x1000139})
        if (GetProperty(item, 0) != 0)
            return true;
    return false;
}

int CZoneDevice::IsDualMode() const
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

uint32_t CZoneDevice::GetElapsedTime(IQelPacket* a, IQelPacket* b)
{
    if (m_lReportRate == 0)
        m_lReportRate = 80;
    const int stampId = m_bFingerPacketGroups ? QEL_PACKET_GROUP_SEQUENCE_NUMBER : QEL_PACKET_SEQUENCE_NUMBER;
    const uint32_t ticks = TicksApart(a, b, stampId, m_lReportRate);
    if (ticks == 0 && PacketValue(a, stampId) != PacketValue(b, stampId))
        return 1;
    return ticks;
}

void CZoneDevice::CheckSnapshotProximity(IQelPacket* packet)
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

void CZoneDevice::SetSuppressedZoneGroups(uint32_t bits, int op)
{
    if (op == 0)
    {
        m_ulSuppressedZoneGroupMask |= bits;
        m_bSuppressedGroupChangeMark = 1;
    }
    else if (op == 1)
        m_ulSuppressedZoneGroupMask &= ~bits;
}

int CZoneDevice::IsZoneSuppressed(CZone* zone)
{
    if (!zone || zone->IsVeltrapZone())
        return 0;
    const uint32_t groups = zone->GetVeltrapFlags();
    return groups != 0 && (groups & m_ulSuppressedZoneGroupMask) != 0 ? 1 : 0;
}

HRESULT CZoneDevice::NotifyZone(const wchar_t*, uint32_t, int64_t, int64_t, int64_t*)
{
    return QEL_E_NOTIMPL;
}

int CZoneDevice::OpenDeviceUserKey(CRegistryEx& key, int baseKind, int create)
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

int32_t CZoneDevice::GetPacketValue(IQelPacket* packet, int id)
{
    int value = 0;
    if (packet && packet->GetProperty(id, &value) != 0)
        value = 0;
    return value;
}

bool CZoneDevice::IsKnapdeck() const
{
    return (static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kKnapdeckCapability) &&
           GetDeviceType() == kTouchPadType;
}

bool CZoneDevice::HasImagingSensor() const
{
    return (static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kImagingSensorCapability) != 0;
}

bool CZoneDevice::HasItem2AE() const { return GetProperty(kItem2AE) != 0; }

bool CZoneDevice::IsImagingButtonZoneDecoding() const
{
    return HasImagingSensor() && HasItem2AE() && (m_lKnapdeckButtonZoneGestureDecoding & 0x60);
}

