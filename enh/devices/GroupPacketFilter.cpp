#include "GroupPacketFilter.h"

#include "DeviceQueries.h"
#include "ManagedPointingDevice.h"
#include "PacketValues.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"

#include <utility>

namespace
{
constexpr uint32_t kTouching = 0x2000;
constexpr uint32_t kHeldMark = 0x200000;
constexpr uint32_t kButtonArea = 0x7F000000;
constexpr uint32_t kRestingMark = 0x800000;
constexpr int32_t kNoSimultaneousThreshold = 100000;

bool Touches(IQelPacket* packet)
{
    return (PacketBits(packet, QEL_PACKET_FINGER_STATE) & kTouching) != 0;
}

IQelPacket* NewSlotPacket(int slot)
{
    IQelPacket* packet = new CQelPacket;
    packet->AddRef();
    packet->SetProperty(QEL_PACKET_FINGER_INDEX, slot);
    return packet;
}

void ClearBits(IQelPacket* packet, int id, uint32_t bits)
{
    packet->SetProperty(id, static_cast<int>(PacketBits(packet, id) & ~bits));
}
}  // namespace

CGroupPacketFilter::CGroupPacketFilter(CManagedPointingDevice* device) : m_pDevice(device)
{
    for (int i = 0; i < kSlots; ++i)
    {
        for (int b = 0; b < 2; ++b)
        {
            m_InputBuffers[b][i] = NewSlotPacket(i);
            m_OutputBuffers[b][i] = NewSlotPacket(i);
        }
        m_pTouchDown[i] = NewSlotPacket(i);
        m_OutputMap[i] = m_InputMap[i] = -1;
    }
}

CGroupPacketFilter::~CGroupPacketFilter()
{
    for (int i = 0; i < kSlots; ++i)
    {
        for (int b = 0; b < 2; ++b)
        {
            ReleasePacket(m_InputBuffers[b][i]);
            ReleasePacket(m_OutputBuffers[b][i]);
        }
        ReleasePacket(m_pTouchDown[i]);
    }
}

void CGroupPacketFilter::Fill(IQelPacket* const* slots, int count)
{
    m_ulInputCount = 0;
    std::swap(m_pInput, m_pPreviousInput);
    std::swap(m_pOutput, m_pPreviousOutput);
    for (int i = 0; i < count; ++i)
    {
        if (i >= kGroupSlots || !slots[i])
            continue;
        const int32_t finger = CManagedPointingDevice::GetPacketValue(slots[i], QEL_PACKET_FINGER_INDEX);
        if (CManagedPointingDevice::GetPacketValue(slots[i], QEL_PACKET_KIND) != 1 || finger < 0 || finger >= kSlots)
            continue;
        if (m_ulInputCount < static_cast<unsigned>(finger) + 1)
            m_ulInputCount = finger + 1;
        m_pInput[finger]->Copy(slots[i]);
    }
}

bool CGroupPacketFilter::TouchedBefore(int slot) const
{
    return Touches(m_bPreviousOutputValid ? m_pPreviousOutput[slot] : m_pPreviousInput[slot]);
}

int CGroupPacketFilter::ShouldHold(IQelPacket* packet)
{
    const int r =
        (m_ulConfiguration & kHideHeld) && (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kHeldMark) ? 1 : 0;
    int32_t slot = CManagedPointingDevice::GetPacketValue(packet, QEL_PACKET_FINGER_INDEX);
    if (slot < 0 || slot >= kSlots)
        slot = 0;
    const bool resting = (PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kButtonArea) &&
                         !(PacketBits(packet, QEL_PACKET_FINGER_STATE) & kRestingMark) && m_InButtonArea[slot];
    if (!(m_ulConfiguration & kHideButtonArea) || !resting)
        return r;
    // Two fingers that touched down together are a gesture, not a thumb resting on the buttons.
    const int32_t threshold = m_pDevice->m_lKnapdeckSimultaneousTouchThreshold;
    if ((m_pDevice->m_lKnapdeckButtonZoneGestureDecoding & 0x100) && threshold != kNoSimultaneousThreshold &&
        PacketFingerCount(packet) == 2)
        for (unsigned other = 0; other < m_ulInputCount; ++other)
        {
            if (static_cast<int>(other) == slot || !Touches(m_pInput[other]))
                continue;
            const uint32_t ticks = m_pDevice->GetElapsedTime(m_pTouchDown[other], m_pTouchDown[slot]);
            if (ticks <= static_cast<uint32_t>(threshold))
                return 0;
        }
    return 1;
}

void CGroupPacketFilter::MapSlot(int out, int in)
{
    m_bMappingActive = 1;
    m_OutputMap[out] = in;
    m_InputMap[in] = out;
    m_pOutput[out]->Copy(m_pInput[in]);
    if (out != in)
    {
        m_pOutput[out]->SetProperty(QEL_PACKET_FINGER_INDEX, out);
        m_pOutput[out]->SetProperty(QEL_PACKET_WORD_23, out);
    }
}

int CGroupPacketFilter::CompactInto(int slot)
{
    for (int k = slot + 1; k + 1 <= static_cast<int>(m_ulInputCount); ++k)
    {
        IQelPacket* in = m_pInput[k];
        if (!Touches(in) || ShouldHold(in) || m_InputMap[k] != -1)
            continue;
        const bool before = Touches(m_pPreviousInput[k]);
        if (k > 1 || !before ||
            (m_InButtonArea[k] && PacketFingerCount(in) == 2 &&
             (PacketBits(in, QEL_PACKET_FINGER_STATE) & kRestingMark)))
        {
            MapSlot(slot, k);
            if (TouchedBefore(slot))
                m_LiftCountdown[slot] = 1;
            return 1;
        }
    }
    return 0;
}

int CGroupPacketFilter::BuildOutputSlot(int slot)
{
    int result = 1;
    if (m_OutputMap[slot] != -1)
        MapSlot(slot, m_OutputMap[slot]);
    else if (m_InputMap[slot] != -1 || (Touches(m_pInput[slot]) && ShouldHold(m_pInput[slot])))
    {
        if (!CompactInto(slot))
        {
            // The finger disappears from the output.
            m_pOutput[slot]->Copy(m_pInput[slot]);
            ClearBits(m_pOutput[slot], QEL_PACKET_FINGER_STATE, kTouching);
            ClearBits(m_pOutput[slot], QEL_PACKET_EXTENDED_STATE, kHeldMark);
        }
    }
    else
    {
        m_pOutput[slot]->Copy(m_pInput[slot]);
        result = 0;
    }
    if (m_ulOutputCount < static_cast<unsigned>(slot) + 1)
        m_ulOutputCount = slot + 1;
    return result;
}

int CGroupPacketFilter::PlaceDisplacedFinger(int in)
{
    for (unsigned k = 0; k < m_ulOutputCount; ++k)
    {
        if (m_OutputMap[k] != -1 || Touches(m_pOutput[k]))
            continue;
        MapSlot(static_cast<int>(k), in);
        if (TouchedBefore(static_cast<int>(k)))
            m_LiftCountdown[k] = 1;
        return 1;
    }
    return 0;
}

int CGroupPacketFilter::Update()
{
    m_bPreviousOutputValid = m_bOutputValid;
    m_bOutputValid = 0;
    if (m_ulConfiguration == 0)
        return 0;
    const int wasMapped = m_bMappingActive;
    m_ulOutputCount = 0;
    m_lFreeSlotCount = m_lFreeTouchingCount = 0;

    for (unsigned i = 0; i < m_ulInputCount; ++i)
    {
        IQelPacket* in = m_pInput[i];
        const bool before = Touches(m_pPreviousInput[i]);
        if (!Touches(in))
        {
            if (before)
                ResetPacket(m_pTouchDown[i], static_cast<int>(i));
            m_InButtonArea[i] = 0;
        }
        else
        {
            if (!before)
                m_pTouchDown[i]->Copy(in);
            if (PacketBits(in, QEL_PACKET_EXTENDED_STATE) & kButtonArea)
            {
                if (!before)
                    m_InButtonArea[i] = 1;
            }
            else
                m_InButtonArea[i] = 0;
        }
        if (Touches(in) && ShouldHold(in))
            continue;
        ++m_lFreeSlotCount;
        if (Touches(in))
            ++m_lFreeTouchingCount;
    }
    if (!wasMapped && (m_lFreeSlotCount == static_cast<int>(m_ulInputCount) || m_lFreeTouchingCount == 0))
        return 0;

    for (unsigned i = 0; i < m_ulInputCount; ++i)
        if (BuildOutputSlot(static_cast<int>(i)))
            m_bOutputValid = 1;
    if (!m_bOutputValid)
        return 0;

    if (m_ulConfiguration & kHideButtonArea)
        for (unsigned j = 0; j < m_ulInputCount; ++j)
            if (m_OutputMap[j] != -1 && m_InputMap[j] == -1 && (!Touches(m_pInput[j]) || !ShouldHold(m_pInput[j])))
                PlaceDisplacedFinger(static_cast<int>(j));

    for (unsigned k = 0; k < m_ulOutputCount; ++k)
    {
        if (m_OutputMap[k] != -1 && !Touches(m_pOutput[k]))
        {
            m_InputMap[m_OutputMap[k]] = -1;
            m_OutputMap[k] = -1;
            m_bMappingActive = 0;
            for (int entry : m_OutputMap)
                if (entry != -1)
                    m_bMappingActive = 1;
        }
        if (m_LiftCountdown[k])
        {
            --m_LiftCountdown[k];
            ClearBits(m_pOutput[k], QEL_PACKET_FINGER_STATE, kTouching);
        }
    }

    const int32_t t0 = CManagedPointingDevice::GetPacketValue(m_pInput[0], QEL_PACKET_SEQUENCE_NUMBER);
    const bool ended = !m_bMappingActive && wasMapped;
    int touching = 0;
    for (unsigned k = 0; k < m_ulOutputCount; ++k)
        touching += Touches(m_pOutput[k]) ? 1 : 0;
    for (unsigned k = 0; k < m_ulOutputCount; ++k)
    {
        IQelPacket* out = m_pOutput[k];
        out->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, t0 + static_cast<int32_t>(k));
        const uint32_t extra = PacketBits(out, QEL_PACKET_FINGERS) & ~kExtraFingerCountMask;
        if (ended)
            ClearBits(out, QEL_PACKET_FINGER_STATE, kTouching);
        out->SetProperty(QEL_PACKET_FINGERS, static_cast<int>(extra | (ended ? 0 : touching)));
    }
    return 1;
}
