#include "KernelZone.h"

#include <cstring>

namespace
{
// Every zone setting is readable, writable and passed on to clients.
const int32_t kZoneSettingFlags = 7;
}  // namespace

// --- CKernelZone ---

CKernelZone::CKernelZone() : m_eShape(eZoneShapeRect), m_eOperator(eZoneOperatorOr), m_eZoneType(eZoneTypePlain) {}

CKernelZone::~CKernelZone() {}

int CKernelZone::IsPointInZone(uint32_t /*x*/, uint32_t /*y*/) { return 0; }
void CKernelZone::SetZoneType(EZoneType type) { m_eZoneType = type; }
EZoneType CKernelZone::GetZoneType() const { return m_eZoneType; }

CKernelZone* CKernelZone::CreateInstance(EZoneShape shape, EZoneOperator zoneOperator, EZoneType type)
{
    CKernelZone* zone = nullptr;
    switch (type)
    {
    case eZoneTypeRestingFinger:
        if (shape != eZoneShapeRect)
            return nullptr;
        zone = new CRestingFingerZone;
        break;
    case eZoneTypeButton:
        if (shape != eZoneShapeRect)
            return nullptr;
        zone = new CButtonZone;
        break;
    case eZoneTypePlain:
        if (shape == eZoneShapeRect)
            zone = new CRectZone;
        else if (shape == eZoneShapeCircle)
        {
            CCircleZone* circle = new CCircleZone;
            circle->SetShapeCircle();
            zone = circle;
        }
        else
            return nullptr;
        break;
    default:
        return nullptr;
    }
    zone->m_eOperator = zoneOperator;
    zone->SetZoneType(type);
    return zone;
}

// --- CRectZone ---

CRectZone::CRectZone() : m_ulWords() {}

int CRectZone::IsPointInZone(uint32_t x, uint32_t y)
{
    const uint32_t left = m_ulWords[eLeft];
    const uint32_t top = m_ulWords[eTop];
    return left < x && x < left + m_ulWords[eWidth] && top - m_ulWords[eHeight] < y && y < top;
}

void CRectZone::Clone(const CKernelZone* source)
{
    if (!source || source->GetShape() != eZoneShapeRect)
        return;
    const CRectZone* rect = static_cast<const CRectZone*>(source);
    m_eOperator = rect->m_eOperator;
    m_eShape = eZoneShapeRect;
    std::memcpy(m_ulWords, rect->m_ulWords, sizeof m_ulWords);
}

void CRectZone::SetZoneSpec(const void* bytes, uint32_t size)
{
    if (!bytes || size != GetZoneSpecSize())
        return;
    std::memcpy(m_ulWords, bytes, kRectZoneSpecSize);
    m_ulWords[eBottom] = m_ulWords[eTop] - m_ulWords[eHeight];
    m_ulWords[eRight] = m_ulWords[eLeft] + m_ulWords[eWidth];
}

void CRectZone::SetBounds(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    m_ulWords[eLeft] = left;
    m_ulWords[eTop] = top;
    m_ulWords[eRight] = right;
    m_ulWords[eBottom] = bottom;
}

// --- CCircleZone ---

CCircleZone::CCircleZone() : m_ulWords() {}

int CCircleZone::IsPointInZone(uint32_t x, uint32_t y)
{
    const uint32_t dx = x - m_ulWords[eCenterX];
    const uint32_t dy = y - m_ulWords[eCenterY];
    const uint32_t radius = m_ulWords[eRadius];
    return dx * dx + dy * dy <= radius * radius;
}

void CCircleZone::Clone(const CKernelZone* source)
{
    if (!source || source->GetShape() != eZoneShapeCircle)
        return;
    const CCircleZone* circle = static_cast<const CCircleZone*>(source);
    m_eOperator = circle->m_eOperator;
    m_eShape = eZoneShapeCircle;
    std::memcpy(m_ulWords, circle->m_ulWords, sizeof m_ulWords);
}

void CCircleZone::SetZoneSpec(const void* bytes, uint32_t size)
{
    if (!bytes || size != GetZoneSpecSize())
        return;
    std::memcpy(m_ulWords, bytes, kCircleZoneSpecSize);
}

// --- CRestingFingerZone ---

CRestingFingerZone::CRestingFingerZone()
    : m_ulConfigFlags(0),
      m_ulZoneID(0),
      m_ConfigFlagsParameter("ConfigFlags", 0, kZoneSettingFlags),
      m_ZoneIDParameter("ZoneID", 0, kZoneSettingFlags)
{
    SetBounds(kOpenZoneBound, kOpenZoneBound, kOpenZoneBound, kOpenZoneBound);
}

int CRestingFingerZone::HitTest(const SProcessedPacket* packet) const
{
    if (!packet || !(packet->FingerState & eFSFingerDown) || !(m_ulConfigFlags & eZoneEnabled))
        return 0;
    const uint32_t x = packet->X ? packet->X : packet->RawX;
    const uint32_t y = packet->Y ? packet->Y : packet->RawY;
    const uint32_t left = m_ulWords[eLeft];
    const uint32_t right = m_ulWords[eRight];
    const uint32_t top = m_ulWords[eTop];
    const uint32_t bottom = m_ulWords[eBottom];
    return (left == kOpenZoneBound || left <= x) && (right == kOpenZoneBound || x <= right) &&
           (top == kOpenZoneBound || y <= top) && (bottom == kOpenZoneBound || bottom <= y);
}

uint32_t CRestingFingerZone::ReadSetting(CParameter& parameter, const char* key, _EDefaultState state)
{
    SParameterValue value;
    switch (state)
    {
    case eCurrentState:
        return parameter.GetUserParameter(key, value, eDriverKeySoftware);
    case eDefaultState:
        return parameter.GetDriverParameter(key, value, eDriverKeySoftware);
    default:
        return 0;
    }
}

void CRestingFingerZone::Init(const char* key, _EDefaultState state, uint32_t index)
{
    m_ulZoneID = index;
    m_ulConfigFlags = ReadSetting(m_ConfigFlagsParameter, key, state);
}

// --- CButtonZone ---

CButtonZone::CButtonZone()
    : m_ulBaseZoneID(0),
      m_ulAction(0),
      m_ulRelativePos(0),
      m_BaseZoneIDParameter("BaseZoneID", 0, kZoneSettingFlags),
      m_ActionParameter("Action", 0, kZoneSettingFlags),
      m_RelativePosParameter("RelativePos", 0, kZoneSettingFlags)
{
}

void CButtonZone::Init(const char* key, _EDefaultState state, uint32_t index)
{
    CRestingFingerZone::Init(key, state, index);
    m_ulBaseZoneID = ReadSetting(m_BaseZoneIDParameter, key, state);
    m_ulAction = ReadSetting(m_ActionParameter, key, state);
    m_ulRelativePos = ReadSetting(m_RelativePosParameter, key, state);
}

void CButtonZone::CalculateZoneSize(const CButtonZone* base)
{
    if (!base || base->GetZoneID() != m_ulBaseZoneID)
        return;
    const uint32_t width = m_ulWords[eWidth];
    const uint32_t height = m_ulWords[eHeight];
    switch (m_ulRelativePos)
    {
    case eAbove:
        SetBounds(base->GetLeft(), base->GetTop() + height, base->GetRight(), base->GetTop());
        break;
    case eBelow:
        SetBounds(base->GetLeft(), base->GetBottom(), base->GetRight(), base->GetBottom() - height);
        break;
    case eLeftOf:
        SetBounds(base->GetLeft() - width, base->GetTop(), base->GetLeft(), base->GetBottom());
        break;
    case eRightOf:
        SetBounds(base->GetRight(), base->GetTop(), base->GetRight() + width, base->GetBottom());
        break;
    default:
        m_ulWords[eBottom] = m_ulWords[eTop] - height;
        m_ulWords[eRight] = m_ulWords[eLeft] + width;
        break;
    }
}
