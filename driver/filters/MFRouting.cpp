// The packet path of the multi-finger filter: every raw packet (or every packet of a group) goes to
// the finger filter of its finger, a PS/2 pad's swapped primary and secondary fingers are routed
// back to the filters that follow them, fingers no longer reported get lift packets, and the
// combination steps merge all fingers into the processed packet. Nothing here allocates.
#include "MFFilter.h"

#include "MillisecondClock.h"
#include "PDWMSwitcher.h"
#include "FilterDevice.h"
#include "TPFilter.h"

#include <cstring>

namespace
{
// The device's state bit that marks a Knapdeck with buttons at a non-standard place as not the
// working device, and the notification of its change.
const uint32_t kNotWorkingDeviceFlag = 0x20;
const uint32_t kNotifyWorkingDeviceChanged = 0x1000;
const uint32_t kSecondaryOwnW = 0x800;
}  // namespace

// --- Helpers ---

int CMFFilter::HasFingerCountPackets() const
{
    return m_pDevice && (m_pDevice->m_ulExtCapabilities1 & CTPFilter::kExtCaps1FingerCounts) ? 1 : 0;
}

int CMFFilter::ReportsEachFinger() const { return m_pDevice && m_pDevice->m_ulPacketGroups ? 1 : 0; }

uint32_t CMFFilter::FWFingerCountOf(CTPFilter* f, SRawPacket* raw) { return f ? f->GetFWFingerCount(raw) : 0; }

uint32_t CMFFilter::TappingFilterCount()
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i] && m_pFingerFilters[i]->m_bTapPending)
            ++count;
    return count;
}

// --- Raw packets ---

int CMFFilter::ProcessPacket(SRawPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    if (raw->PacketType == ePacketExtendedWMode)
    {
        const uint32_t subType = raw->ExtendedW.SubType;
        if (subType == eExtPacketFingerCount)
        {
            packet->PacketKind = ePacketKindFingerCount;
            int result = 1;
            for (uint32_t i = 0; i < GetNumFilters(); ++i)
                if (m_pFingerFilters[i] && !m_pFingerFilters[i]->ProcessPacket(raw, packet))
                    result = 0;
            return result;
        }
        if (subType == eExtPacketSecondaryFinger)
            return ProcessSecondaryPacket(raw, packet);
        if (subType != eExtPacketTrundixData)
            return 0;
    }
    if (raw->PacketType != ePacketAbsolute)
    {
        CTPFilter* first = GetFingerFilter(0);
        return first ? first->ProcessPacket(raw, packet) : 0;
    }
    return ProcessPrimaryPacket(raw, packet);
}

int CMFFilter::ProcessPrimaryPacket(SRawPacket* raw, SProcessedPacket* packet)
{
    const int32_t rawIndex = raw->Absolute.FingerIndex;
    const bool encoded = rawIndex < -2;
    const bool buttonsOnly = rawIndex == -2;
    int32_t index = rawIndex;
    if (encoded)
    {
        // -3 - index never overflows for a negative index.
        index = -3 - rawIndex;
        raw->Absolute.FingerIndex = index;
        packet->PacketKind = ePacketKindEncodedFinger;
    }
    else if (buttonsOnly)
        index = 0;
    // A finger the table has no filter for (or a negative index other than those above).
    CTPFilter* finger = index >= 0 ? GetFingerFilter(static_cast<uint32_t>(index)) : nullptr;
    if (!finger)
        return 0;
    const uint32_t idx = static_cast<uint32_t>(index);
    const uint32_t status = *raw->Status();

    uint32_t w = 0;
    if (finger->IsFingerProximity(raw->Absolute.Z))
    {
        w = FWFingerCountOf(finger, raw);
        if (!encoded && IsFingerIndexSwapped(raw, &m_LastSecondaryPacket))
        {
            // A second swap while one finger is down undoes the first.
            if (m_bFilterIndexSwapped && !HasFingerCountPackets() && w == 1)
                m_bFilterIndexSwapped = 0;
            else
                m_bFilterIndexSwapped = 1;
        }
        if (IsKnapdeckDevice() && !HasFingerCountPackets() && w == 1 && m_uLastFingerCount == 1)
            m_bFilterIndexSwapped = 0;
        if (!m_bTouchInProgress)
        {
            m_bTouchInProgress = 1;
            m_uMaxFingerCount = 0;
            m_bFilterIndexSwapped = 0;
            m_uMultiFingerTapCount = 0;
            for (uint32_t i = 0; i < GetNumFilters(); ++i)
                if (m_pFingerFilters[i])
                    m_pFingerFilters[i]->m_ulTapTime = 0;
            const uint32_t tapping = TappingFilterCount();
            if (tapping != w && tapping > 1)
                for (uint32_t i = 0; i < GetNumFilters(); ++i)
                    if (CTPFilter* f = m_pFingerFilters[i])
                    {
                        f->m_ulTapDelayPackets = 0;
                        f->m_ulTapClickPackets = 0;
                        f->m_bDeferredTap = 0;
                    }
        }
    }

    const uint32_t routedIndex = m_bFilterIndexSwapped && GetFingerFilter(1) ? 1 : idx;
    CTPFilter* routed = GetFingerFilter(routedIndex);
    packet->FilterIndex = routedIndex;
    const int result = routed->ProcessPacket(raw, packet);
    if (!result)
        return 0;

    m_ulLastPhyButtonState = status & eRawButtonMask;
    UpdateWorkingDeviceFlag();
    m_LastPrimaryPacket = *raw;

    if (!IsFingerDown())
    {
        if (TappingFilterCount() > m_uMaxFingerCount)
            for (uint32_t i = 0; i < GetNumFilters(); ++i)
                if (CTPFilter* f = m_pFingerFilters[i])
                {
                    f->m_ulTapTime = 0;
                    if (f->m_ulUpPackets != 1)
                        f->m_bTapPending = 0;
                }
        m_bTouchInProgress = 0;
        if (m_pDevice)
            m_pDevice->RestartInterpolation();
    }

    RecordMaxFingerCount(routed, w, packet);

    if (m_bFingerDropPending && !IsMomentumActive())
        LiftDroppedFingers(routedIndex, raw, m_ulLastPhyButtonState);

    if (!ReportsEachFinger())
    {
        if (w < m_uLastFingerCount && m_uMaxFingerCount > 1 && w < GetNumFilters())
            m_bFingerDropPending = 1;
        else if (w > m_uLastFingerCount || IsMomentumActive())
        {
            m_bFingerDropPending = 0;
            m_uMaxFingerCount = w;
        }
    }

    m_uLastFingerCount = w;
    if (Is1Palm1Finger(static_cast<EHighWDelayTimeOut>(0), routedIndex))
        packet->SuppressFlags |= eSFOnePalmOneFinger;
    if (!m_pDevice || !m_pDevice->IsPacketGroupMode())
        CombinationSteps(status, packet, 0, 0, 1);

    if (buttonsOnly)
        for (uint32_t i = 0; i < GetNumFilters(); ++i)
        {
            SProcessedPacket* delayed = m_pFingerFilters[i] ? m_pFingerFilters[i]->GetDelayedPacket(i, 0) : nullptr;
            if (delayed)
                delayed->OSButtons = packet->OSButtons;
        }
    return result;
}

int CMFFilter::ProcessSecondaryPacket(SRawPacket* raw, SProcessedPacket* packet)
{
    // Rewritten in place as a plain absolute packet of its finger.
    const SSecondaryFingerPacket secondary = raw->ExtendedW.SecondaryFinger;
    const bool ownW = m_pDevice && (m_pDevice->m_ulExtCapabilities4 & kSecondaryOwnW);
    const uint32_t primaryStatus = m_LastPrimaryPacket.PacketType == ePacketAbsolute ? m_LastPrimaryPacket.Absolute.Status : 0;
    SAbsolutePacket absolute;
    std::memset(&absolute, 0, sizeof absolute);
    absolute.W = ownW ? secondary.W : m_LastPrimaryPacket.Absolute.W;
    absolute.X = secondary.X;
    absolute.Y = secondary.Y;
    absolute.Z = secondary.Z;
    absolute.FingerIndex = secondary.FingerIndex;
    absolute.FingerAttribute1 = secondary.FingerAttribute1;
    absolute.FingerAttribute2 = static_cast<uint8_t>(secondary.FingerAttribute2);
    absolute.TimeStamp = secondary.TimeStamp;
    absolute.Status = secondary.Status | m_ulLastPhyButtonState | primaryStatus;
    raw->PacketType = ePacketAbsolute;
    raw->Absolute = absolute;

    if (HasFingerCountPackets())
        m_bFilterIndexSwapped = 0;

    CTPFilter* finger =
        absolute.FingerIndex >= 0 ? GetFingerFilter(static_cast<uint32_t>(absolute.FingerIndex)) : nullptr;
    if (!finger)
        return 0;
    const uint32_t idx = static_cast<uint32_t>(absolute.FingerIndex);
    uint32_t w = 0;
    if (finger->IsFingerProximity(absolute.Z))
    {
        w = FWFingerCountOf(finger, raw);
        if (!HasFingerCountPackets() && IsFingerIndexSwapped(raw, &m_LastPrimaryPacket))
            m_bFilterIndexSwapped = 1;
    }

    const uint32_t routedIndex = m_bFilterIndexSwapped ? 0 : idx;
    CTPFilter* routed = GetFingerFilter(routedIndex);
    packet->FilterIndex = routedIndex;
    // A rejection still lets the combination steps run.
    const int result = routed->ProcessPacket(raw, packet);

    RecordMaxFingerCount(routed, w, packet);
    m_bFingerDropPending = 0;
    m_uLastFingerCount = w ? w : 2;
    if (routed->IsFingerProximity(absolute.Z))
        m_LastSecondaryPacket = *raw;
    else
        packet->PacketKind = ePacketKindSynthetic;

    if (Is1Palm1Finger(static_cast<EHighWDelayTimeOut>(0), routedIndex))
        packet->SuppressFlags |= eSFOnePalmOneFinger;
    if (!m_pDevice || !m_pDevice->IsPacketGroupMode())
        CombinationSteps(absolute.Status, packet, 0, 0, 1);
    return result;
}

void CMFFilter::RecordMaxFingerCount(CTPFilter* routed, uint32_t count, SProcessedPacket* packet)
{
    if (count > routed->m_ulPrevFingerCount || count > m_uMaxFingerCount)
    {
        routed->SetMaxFingerCountDownProcessedPacket(packet);
        if (m_uMaxFingerCount < count)
            m_uMaxFingerCount = count;
    }
}

void CMFFilter::LiftDroppedFingers(uint32_t routed, SRawPacket* raw, uint32_t buttons)
{
    for (uint32_t j = 0; j < GetNumFilters(); ++j)
    {
        CTPFilter* finger = m_pFingerFilters[j];
        if (j == routed || !finger)
            continue;
        SRawPacket lift;
        std::memset(&lift, 0, sizeof lift);
        lift.PacketType = ePacketAbsolute;
        lift.Absolute.FingerIndex = static_cast<int32_t>(j);
        lift.Absolute.TimeStamp = *raw->TimeStamp();
        lift.Absolute.Status = buttons;
        SProcessedPacket packet;
        std::memset(&packet, 0, sizeof packet);
        packet.TimeStamp = GetMillisecondTimeStamp();
        packet.FilterIndex = j;
        packet.PacketKind = ePacketKindSynthetic;
        finger->ProcessPacket(&lift, &packet);
        ProcessPhysicalButtons(buttons, &packet);
        if (m_pDevice)
            m_pDevice->SetDelayedPacket(&packet, 0);
    }
}

void CMFFilter::UpdateWorkingDeviceFlag()
{
    CFilterDevice* device = m_pDevice;
    if (!device || !device->IsNonStdLocKnapdeck())
        return;
    const uint32_t before = device->GetStateFlags();
    uint32_t flags = before;
    const uint32_t state = m_pDevice->GetPDWMSwitcher().CurrentWorkingState();
    if (device->IsDisabled() || state == eWorkingStick || state == eWorkingInterim)
        flags |= kNotWorkingDeviceFlag;
    else if (state == eWorkingTouchPad)
        flags &= ~kNotWorkingDeviceFlag;
    if (flags == before)
        return;
    device->SetStateFlags(flags);
    device->Notify(kNotifyWorkingDeviceChanged);
}

int CMFFilter::IsFingerIndexSwapped(SRawPacket* current, SRawPacket* previous)
{
    // One finger filter has nothing to swap with.
    if (!current || !previous || ReportsEachFinger() || previous->PacketType == 0 || GetNumFilters() < 2)
        return 0;
    CTPFilter* first = m_pFingerFilters[0];
    if (HasFingerCountPackets() && (first->m_ulFingerCountWord & kExtraFingerCountMask))
        return 0;
    const uint32_t before = FWFingerCountOf(first, previous);
    const uint32_t now = FWFingerCountOf(first, current);
    bool candidate = false;
    if (now == 2)
        candidate = before == 1 && IsKnapdeckDevice() && !HasFingerCountPackets();
    else if (now == 1)
        candidate = m_uLastFingerCount != 1 && before == 2;
    if (!candidate || !m_pDevice || m_pDevice->GetPortType() != ePortPS2)
        return 0;
    return static_cast<uint32_t>(first->DistanceTwoFingers(current, previous)) <
                   m_ulSettings[eMFFingerIndexSwapThreshold]
               ? 1
               : 0;
}

// --- Packet groups ---

int CMFFilter::ProcessGroup(SRawPacket* raw, SProcessedPacket* packets, uint32_t count, int32_t* first,
                            int32_t* second, uint32_t sensors)
{
    if (!raw || !packets)
        return 0;
    ProcessGroupForce(raw, packets, count, first, second, sensors, GroupFingerCount(raw, count));

    bool accepted = true;
    uint32_t taps = 0;
    uint32_t locks = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        if (packets[k].PacketKind == ePacketKindNone)
            continue;
        if (accepted && !ProcessPacket(&raw[k], &packets[k]))
            accepted = false;
        if (packets[k].FingerState & eFSDragButton)
            ++taps;
        if (packets[k].FingerState & eFSLockButton)
            ++locks;
    }

    int keepBits = 1;
    const bool forceSensors = m_pDevice && (m_pDevice->m_ulForceCapabilities & 0xF);
    if (!forceSensors && taps != 0)
    {
        const uint32_t tapping = TappingFilterCount();
        const bool stay = (tapping == 0 && taps == 1 && locks == 1) || (tapping != 0 && locks < 2 && tapping == taps);
        if (tapping != 0 && locks >= 2)
            for (uint32_t i = 0; i < GetNumFilters(); ++i)
                if (m_pFingerFilters[i])
                    m_pFingerFilters[i]->CancelLockingDrag(0);
        if (!stay)
        {
            for (uint32_t k = 0; k < count; ++k)
                packets[k].FingerState &= ~(eFSDragButton | eFSLeftDecoded);
            if (m_pDevice && m_pDevice->GetDelayedPacketTypes())
                for (uint32_t i = 0; i < count && i < GetNumFilters(); ++i)
                    if (SProcessedPacket* delayed = m_pFingerFilters[i] ? m_pFingerFilters[i]->GetDelayedPacket(i, 0)
                                                                        : nullptr)
                        delayed->FingerState &= ~(eFSDragButton | eFSLeftDecoded);
            keepBits = 0;
        }
    }

    m_bGroupHasButtons = 0;
    for (uint32_t k = 0; k < count && k < GetNumFilters(); ++k)
    {
        const uint32_t kind = packets[k].PacketKind;
        if (kind == ePacketKindNone || kind == ePacketKindFingerCount)
            continue;
        const uint32_t* status = raw[k].Status();
        if (status && (*status & eRawButtonMask))
            m_bGroupHasButtons = 1;
    }

    for (uint32_t k = 0; k < count; ++k)
    {
        const uint32_t kind = packets[k].PacketKind;
        if (kind == ePacketKindNone || kind == ePacketKindFingerCount)
            continue;
        const uint32_t* status = raw[k].Status();
        CombinationSteps(status ? *status : 0, &packets[k], taps, locks, keepBits);
    }
    return accepted ? 1 : 0;
}

// --- Combination steps ---

void CMFFilter::CombinationSteps(uint32_t status, SProcessedPacket* packet, uint32_t tapCount, uint32_t lockCount,
                                 int keepBits)
{
    ProcessPhysicalButtons(status, packet);
    ProcessMultiFingerGesture(packet, tapCount, lockCount, keepBits);
    SetOSButtons(packet);
    SetDriverFingerDownCount(packet);
}

void CMFFilter::SetOSButtons(SProcessedPacket* packet)
{
    if (!packet)
        return;
    const uint32_t routed = packet->FilterIndex;
    CTPFilter* finger = GetFingerFilter(routed);
    if (!finger)
    {
        CPDFilter::SetOSButtons(packet);
        return;
    }
    finger->CPDFilter::SetOSButtons(packet);
    if (SProcessedPacket* last = finger->GetLastProcessedPacket(routed))
        last->OSButtons = packet->OSButtons;
    // The X server sees a button as long as any finger holds it.
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
    {
        if (i == routed || !m_pFingerFilters[i])
            continue;
        if (SProcessedPacket* last = m_pFingerFilters[i]->GetLastProcessedPacket(i))
            packet->OSButtons |= last->OSButtons;
    }
}

void CMFFilter::SetDriverFingerDownCount(SProcessedPacket* packet)
{
    if (!packet)
        return;
    uint32_t down = 0;
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i] && m_pFingerFilters[i]->IsFingerDown())
            ++down;
    const uint32_t reported = FingerCountOf(*packet);
    if (reported > 1 && reported > GetNumFilters())
        down += reported - GetNumFilters();
    packet->ExtraFingerState = (packet->ExtraFingerState & ~kExtraFingerCountMask) | (down & kExtraFingerCountMask);
}
