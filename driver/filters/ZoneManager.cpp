#include "ZoneManager.h"

#include "PDFilter.h"
#include "Parameter.h"
#include "FilterDevice.h"

namespace
{
const char* const kZoneManagerKey = "ZoneManager";
const char* const kZoneSpecName = "ZoneSpec";
}  // namespace

// --- CZoneManager ---

CZoneManager::CZoneManager() {}

CZoneManager::~CZoneManager() { Reset(); }

void CZoneManager::Reset() { Clear(); }

void CZoneManager::SetConfigKey(std::string key) { m_ConfigKey = std::move(key); }

std::string CZoneManager::GetConfigKey() const { return m_ConfigKey; }

CKernelZone* CZoneManager::AddZone(EZoneShape shape, EZoneOperator zoneOperator, const void* bytes, uint32_t size,
                                   EZoneType type)
{
    if ((shape == eZoneShapeRect && size != kRectZoneSpecSize) || (shape == eZoneShapeCircle && size != kCircleZoneSpecSize))
        return nullptr;
    CKernelZone* zone = CKernelZone::CreateInstance(shape, zoneOperator, type);
    if (!zone)
        return nullptr;
    zone->SetZoneSpec(bytes, size);
    Add(zone);
    return zone;
}

void CZoneManager::Clone(const CZoneManager& other)
{
    Node* position = nullptr;
    for (CKernelZone* zone = other.GetFirst(&position); position; zone = other.GetNext(&position))
    {
        if (!zone)
            continue;
        CKernelZone* copy = CKernelZone::CreateInstance(zone->GetShape(), zone->GetOperator(), eZoneTypePlain);
        if (!copy)
            continue;
        Add(copy);
        copy->Clone(zone);
    }
}

// --- CRestingFingerZoneManager ---

CRestingFingerZoneManager::CRestingFingerZoneManager() : m_bLoaded(0) {}

void CRestingFingerZoneManager::APILoadState(const char* key, _EDefaultState state)
{
    Reset();
    m_bLoaded = 0;
    if (!key)
    {
        SetConfigKey(std::string());
        return;
    }
    const std::string base = std::string(key) + "\\" + kZoneManagerKey + "\\" + GetZoneTypeName() + "\\";
    SetConfigKey(base);
    if (state != eCurrentState && state != eDefaultState)
        return;

    for (uint32_t n = 0;; ++n)
    {
        const std::string entry = base + std::to_string(n);
        CParameter zoneSpec(kZoneSpecName, 0, 0);
        CBinaryValue bytes;
        SParameterValue value = BinaryParameterValue(bytes);
        const char* name = entry.c_str();
        const uint32_t found = state == eCurrentState ? zoneSpec.GetUserParameter(name, value, eDriverKeySoftware)
                                                      : zoneSpec.GetDriverParameter(name, value, eDriverKeySoftware);
        if (found == 0)
            break;
        m_bLoaded = 1;
        CKernelZone* zone = AddZone(eZoneShapeRect, eZoneOperatorAnd, bytes.GetData(), bytes.GetSize(), GetZoneType());
        if (zone && zone->AsRestingFingerZone())
            zone->AsRestingFingerZone()->Init(entry.c_str(), state, n);
    }
}

CRestingFingerZone* CRestingFingerZoneManager::FindZoneUnderFinger(const SProcessedPacket* packet, uint32_t id)
{
    for (Node* node = m_pHead; node; node = node->m_pNext)
    {
        CRestingFingerZone* zone = node->m_pElement ? node->m_pElement->AsRestingFingerZone() : nullptr;
        if (!zone)
            continue;
        if ((id == kAnyZoneID || zone->GetZoneID() == id) && zone->HitTest(packet))
            return zone;
    }
    return nullptr;
}

int CRestingFingerZoneManager::IsInZones(CFilterDevice* device, const SProcessedPacket* packet, uint32_t id)
{
    // Without a zone no packet, this one's or another finger's, lies in one: none is looked up.
    if (!packet || !m_pHead)
        return 0;
    if (FindZoneUnderFinger(packet, id))
        return 1;
    if (!device)
        return 0;

    if (device->m_ulPacketGroups || device->IsPacketGroupMode())
    {
        CPDFilter* filter = device->GetFilter();
        if (!filter)
            return 0;
        const uint32_t count = filter->GetNumFilters();
        for (uint32_t i = 0; i < count; ++i)
        {
            if (i == packet->FilterIndex)
                continue;
            const SProcessedPacket* other = filter->GetLastProcessedPacket(i);
            if (!other || other->PacketKind != ePacketKindFinger || other->FingerIndex < 0)
                continue;
            if (other->GroupSequenceNumber != packet->GroupSequenceNumber &&
                other->GroupSequenceNumber != packet->GroupSequenceNumber - 1)
                continue;
            if (FindZoneUnderFinger(other, id))
                return 1;
        }
        return 0;
    }

    // One stream: the packet before is another finger's only when this packet is the newest.
    const uint32_t newest = device->GetPacketQueue().GetCapacity() ? device->GetNewestSequenceNumber() : 0;
    // Sequence numbers start at 1, and the queue's lookup takes 0 for the newest: packet 1 has no
    // packet before it.
    if (newest <= 1 || packet->SequenceNumber != newest)
        return 0;
    const SProcessedPacket* previous = device->FindQPacket(newest - 1);
    if (!previous || previous->FingerIndex == packet->FingerIndex || previous->FingerIndex == -1)
        return 0;
    return FindZoneUnderFinger(previous, id) ? 1 : 0;
}

int CRestingFingerZoneManager::HasMotionSuppressInZone(const SProcessedPacket* packet, uint32_t id)
{
    const CRestingFingerZone* zone = FindZoneUnderFinger(packet, id);
    return zone && (zone->GetConfigFlags() & CRestingFingerZone::eZoneSuppressMotion) ? 1 : 0;
}

// --- CButtonZoneManager ---

void CButtonZoneManager::CalculateButtonZoneSize(const CButtonZone& reference1, const CButtonZone& reference2,
                                                 const CButtonZone& reference3)
{
    for (Node* node = m_pHead; node; node = node->m_pNext)
    {
        CButtonZone* zone = dynamic_cast<CButtonZone*>(node->m_pElement);
        if (!zone)
            continue;
        switch (zone->GetBaseZoneID())
        {
        case 1:
            zone->CalculateZoneSize(&reference1);
            break;
        case 2:
            zone->CalculateZoneSize(&reference2);
            break;
        case 3:
            zone->CalculateZoneSize(&reference3);
            break;
        default:
            break;
        }
    }
}
