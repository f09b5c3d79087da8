// Extended-W packets of the touchpad filter: the secondary finger, finger counts and the scroll
// strip; the exchange of primary and secondary finger on a clickable pad; the interpolated packet
// between two fingers' alternating packets; and the distance of two fingers.
#include "TPFilter.h"

#include "IntegerHelpers.h"
#include "PalmDetect.h"
#include "FilterDevice.h"

#include <cstring>

namespace
{
// Z above this is a finger near the pad.
const uint8_t kProximityZ = 7;
// A strip delta beyond this, summed, is a wheel step; four units make one.
const int64_t kTrundixDeadBand = 3;
const int64_t kTrundixUnitsPerStep = 4;
// A finger-count packet above this count carries its values in the count word.
const uint32_t kPlainFingerCountLimit = 3;
// "KnapdeckButtonMode" bits under which fingers on the button areas are exchanged.
const uint32_t kSwapModes = 0xD;
// The packet's other finger while swapped carries these status bits and finger index.
const uint32_t kSwapStatus = eRawTwoFingers;
const int32_t kSecondaryFinger = 1;
// Extended capability word 4: the secondary finger reports its own W.
const uint32_t kExtCaps4SecondaryW = 0x800;
// The packets back that the secondary finger's touch-down looks at.
const uint32_t kSecondaryDownLookBack = 5;
// The threshold margins of a finger already down and of a new one.
const uint32_t kDownMargin = 1;
const uint32_t kNewMargin = 6;
// The interpolation words of the filter base.
const int kTermX = 0;
const int kTermY = 1;
const int kTermsValid = 2;
// The packets back that the interpolation looks at.
const uint32_t kInterpolationLookBack = 6;

bool IsSecondaryFingerPacket(const SRawPacket& raw)
{
    return raw.PacketType == ePacketExtendedWMode && raw.ExtendedW.SubType == eExtPacketSecondaryFinger;
}

// a - b as a signed 32-bit value, halved toward zero.
int32_t HalfDifference(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) / 2; }
}  // namespace

// --- Extended-W packets ---

int CTPFilter::ProcessExtendedWModePacket(SExtendedWModePacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    switch (raw->SubType)
    {
    case eExtPacketTrundixData:
        return ProcessTrundixPacket(&raw->Trundix, packet);
    case eExtPacketSecondaryFinger:
        return ProcessSecondaryFingerPacket(&raw->SecondaryFinger, packet);
    case eExtPacketFingerCount:
        return ProcessFingerCountPacket(&raw->FingerCount, packet);
    default:
        return 0;
    }
}

int CTPFilter::ProcessTrundixPacket(STrundixPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    // The accumulator stays within -3..3 between steps, so the sum cannot overflow in 64 bits.
    const int64_t sum = static_cast<int64_t>(m_lTrundixAccumulator) + raw->StripDelta;
    if (sum >= -kTrundixDeadBand && sum <= kTrundixDeadBand)
    {
        m_lTrundixAccumulator = static_cast<int32_t>(sum);
        return 0;
    }
    packet->WheelDelta = static_cast<int32_t>(sum / kTrundixUnitsPerStep);
    m_lTrundixAccumulator = static_cast<int32_t>(sum % kTrundixUnitsPerStep);
    packet->TimeStamp = raw->TimeStamp;
    ProcessPhysicalButtons(raw->Status, packet);
    SetButtonStateBits(packet);
    SetOSButtons(packet);
    return 1;
}

int CTPFilter::ProcessFingerCountPacket(SFingerCountPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    packet->FingerIndex = -1;
    packet->PacketKind = ePacketKindFingerCount;
    packet->TimeStamp = raw->TimeStamp;
    // Three fingers or fewer: the status bits of the following packets tell the count.
    uint32_t word = 0;
    if (raw->FingerCount > kPlainFingerCountLimit)
        word = (raw->ValueB << kExtraValueBShift) | ((raw->ValueA << kExtraValueAShift) & kExtraValueAMask) |
               raw->FingerCount;
    packet->ExtraFingerState = word;
    m_ulFingerCountWord = word;
    ProcessPhysicalButtons(raw->Status, packet);
    SetButtonStateBits(packet);
    SetOSButtons(packet);
    return 1;
}

int CTPFilter::ProcessSecondaryFingerPacket(SSecondaryFingerPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    CFilterDevice* device = m_pDevice;

    // Normalised already; the second finger gets no filtering and moves no pointer.
    packet->FingerIndex = raw->FingerIndex;
    packet->FilterIndex = static_cast<uint32_t>(raw->FingerIndex);
    packet->RawX = static_cast<uint32_t>(raw->X);
    packet->RawY = static_cast<uint32_t>(raw->Y);
    packet->RawZ = raw->Z;
    packet->TimeStamp = raw->TimeStamp;
    packet->FingerAttribute1 = raw->FingerAttribute1;
    packet->FingerAttribute2 = raw->FingerAttribute2;
    packet->X = raw->X;
    packet->Y = raw->Y;
    packet->Z = raw->Z;

    if (raw->Z > kProximityZ)
        packet->FingerState |= eFSProximity;

    // A secondary finger that was down lately stays down on the lower threshold.
    uint32_t margin = kNewMargin;
    const uint32_t sequence = packet->SequenceNumber;
    if (device)
    {
        for (uint32_t i = 1; i <= kSecondaryDownLookBack && i < sequence; ++i)
        {
            const SProcessedPacket* entry = device->FindQPacket(sequence - i);
            if (!entry || entry->SequenceNumber != sequence - i)
                continue;
            if (entry->FingerIndex == kSecondaryFinger && (entry->FingerState & eFSFingerDown))
            {
                margin = kDownMargin;
                break;
            }
        }
    }
    if (packet->RawZ >= static_cast<uint32_t>(m_ucTouchThreshold) + margin)
        packet->FingerState |= eFSFingerDown | eFSTouching;

    // The integrated button of a one-button pad comes with the primary finger's packets only.
    if (IsClickPad())
        raw->Status |= m_ulLastPhyButtonState & eRawMiddleButton;
    if (m_bSwapped)
        packet->ExtendedState |= eESFiltersSwapped;

    SetPacketFingerInfo(GetFWFingerCount(raw->Status, raw->Z), packet);

    if (m_pPalmDetect)
    {
        if (m_pPalmDetect->IsPalmDetectTapAndStrokeaEnabled())
            m_pPalmDetect->UpdateFromProcessedPacket(packet, raw->Status);
        if (m_pPalmDetect->IsNearAKeypressViolation(packet->TimeStamp, eKeyTimeOutGesture))
            packet->ExtendedState |= eESNearKeyPress;
    }

    if (packet->FingerState & eFSProximity)
        SetAreaMarks(packet);

    ProcessPhysicalButtons(raw->Status, packet);
    SetButtonStateBits(packet);
    SetOSButtons(packet);
    return 1;
}

// --- Finger swap ---

SProcessedPacket* CTPFilter::LatestFingerPacket(uint32_t newest, int32_t finger)
{
    CFilterDevice* device = m_pDevice;
    if (!device || newest <= 3)
        return nullptr;
    SProcessedPacket* entry = nullptr;
    for (uint32_t i = 1; i <= 3; ++i)
    {
        entry = device->FindQPacket(newest - i);
        if (!entry || entry->SequenceNumber != newest - i)
            return nullptr;
        if (entry->FingerIndex == finger)
            return entry;
    }
    return entry;
}

int CTPFilter::IsInSwapArea(SProcessedPacket* packet)
{
    return packet && (IsInLeftButtonZone(packet, 1) || IsInRightButtonZone(packet, 1)) ? 1 : 0;
}

void CTPFilter::SwapPrimaryAndSecondaryFingerPacket(SRawPacket* raw)
{
    if (!raw)
        return;
    const bool absolute = raw->PacketType == ePacketAbsolute;
    const bool secondary = IsSecondaryFingerPacket(*raw);
    if (raw->PacketType == ePacketExtendedWMode && raw->ExtendedW.SubType == eExtPacketFingerCount)
        return;
    if (secondary && !IsFinger(raw->ExtendedW.SecondaryFinger.Z))
    {
        m_bSwapped = 0;
        return;
    }
    CFilterDevice* device = m_pDevice;
    if (!device || !IsClickPad() || !(m_ulKnapdeckButtonMode & kSwapModes))
        return;

    const uint32_t count = GetFWFingerCount(raw);
    if (!m_bSwapArmed && count != 2)
        m_bSwapArmed = 1;

    // The packet's own position, as a finger with a position that the area tests accept.
    const uint32_t newest = device->GetNewestSequenceNumber();
    SProcessedPacket record;
    std::memset(&record, 0, sizeof record);
    record.SequenceNumber = newest;
    record.FingerState = eFSProximity | eFSFingerDown;
    if (absolute)
    {
        record.X = raw->Absolute.X;
        record.Y = raw->Absolute.Y;
        record.Z = raw->Absolute.Z;
    }
    else if (secondary)
    {
        record.X = raw->ExtendedW.SecondaryFinger.X;
        record.Y = raw->ExtendedW.SecondaryFinger.Y;
        record.Z = raw->ExtendedW.SecondaryFinger.Z;
    }
    record.RawX = static_cast<uint32_t>(record.X);
    record.RawY = static_cast<uint32_t>(record.Y);

    SProcessedPacket* primary = nullptr;
    SProcessedPacket* other = nullptr;
    if (absolute && count == 2 && m_bFingerDown)
    {
        primary = &record;
        other = LatestFingerPacket(newest, m_bSwapped ? 0 : 1);
    }
    else if (secondary && m_bFingerDown && count == 2)
    {
        primary = LatestFingerPacket(newest, m_bSwapped ? 1 : 0);
        other = &record;
    }

    if (absolute)
    {
        // Both fingers coming to rest on the areas together leaves the choice to neither.
        if (m_bSwapArmed && m_SavedPrimaryPacket.PacketType == ePacketAbsolute)
        {
            SProcessedPacket* lastPrimary = LatestFingerPacket(newest, 0);
            if (!IsInSwapArea(lastPrimary) && IsInSwapArea(primary) && IsInSwapArea(other))
                m_bSwapArmed = 0;
        }
        m_SavedPrimaryPacket = *raw;
    }

    if (primary && other)
    {
        const int primaryInArea = IsInSwapArea(primary);
        const int otherInArea = IsInSwapArea(other);
        if (primaryInArea && !otherInArea)
        {
            m_bSwapped = 1;
            ExchangeFingerPacket(raw);
            return;
        }
        if (primaryInArea && otherInArea && m_ulPrevFingerCount == 2 && count == 2 && m_bSwapArmed)
        {
            // Both rest on the areas: the hand's side tells which finger steers.
            const uint32_t primaryX = static_cast<uint32_t>(primary->X);
            const uint32_t otherX = static_cast<uint32_t>(other->X);
            if (m_ulRightHanded ? primaryX < otherX : primaryX > otherX)
                m_bSwapped = 1;
            if (m_bSwapped)
                ExchangeFingerPacket(raw);
            return;
        }
    }

    if (!m_bSwapped)
        return;
    // Without finger-count packets the fingers' order cannot be followed past this packet.
    if (!(device->m_ulExtCapabilities1 & kExtCaps1FingerCounts) || (absolute && count != 2))
    {
        m_bSwapped = 0;
        return;
    }
    ExchangeFingerPacket(raw);
}

void CTPFilter::ExchangeFingerPacket(SRawPacket* raw)
{
    const bool absolute = raw->PacketType == ePacketAbsolute;
    // Only the two finger kinds have a finger to exchange; the others pass as they are.
    if (!absolute && !IsSecondaryFingerPacket(*raw))
        return;
    const SRawPacket copy = *raw;
    std::memset(raw, 0, sizeof *raw);
    if (absolute)
    {
        raw->PacketType = ePacketExtendedWMode;
        raw->ExtendedW.SubType = eExtPacketSecondaryFinger;
        SSecondaryFingerPacket& finger = raw->ExtendedW.SecondaryFinger;
        finger.TimeStamp = copy.Absolute.TimeStamp;
        finger.FingerIndex = kSecondaryFinger;
        finger.X = copy.Absolute.X;
        finger.Y = copy.Absolute.Y;
        finger.Z = copy.Absolute.Z;
        finger.Status = kSwapStatus;
        return;
    }
    const SSecondaryFingerPacket& finger = copy.ExtendedW.SecondaryFinger;
    raw->PacketType = ePacketAbsolute;
    SAbsolutePacket& a = raw->Absolute;
    a.TimeStamp = finger.TimeStamp;
    a.X = finger.X;
    a.Y = finger.Y;
    a.Z = finger.Z;
    a.W = (m_pDevice && (m_pDevice->m_ulExtCapabilities4 & kExtCaps4SecondaryW)) ? finger.W
                                                                               : m_SavedPrimaryPacket.Absolute.W;
    a.Status = m_SavedPrimaryPacket.Absolute.Status | kSwapStatus;
}

// --- Interpolated packets ---

int CTPFilter::CalculateInterpolatedPacket(SRawPacket* raw, SRawPacket* interpolated)
{
    CFilterDevice* device = m_pDevice;
    if (!raw || !interpolated || !device || device->m_ulPacketGroups || device->m_eDeviceType != edtTouchPad)
        return 0;
    const bool absolute = raw->PacketType == ePacketAbsolute;
    if (!absolute && !IsSecondaryFingerPacket(*raw))
        return 0;
    const uint32_t newest = device->GetNewestSequenceNumber();
    if (newest == 0 || device->GetPacketQueue().GetCapacity() == 0)
        return 0;

    // Any refusal from here on restarts the terms at the next run.
    auto refuse = [this]() {
        m_ulInterpolationWords[kTermsValid] = 0;
        return 0;
    };
    const uint32_t status = *raw->Status();
    uint32_t count;
    if ((device->m_ulExtCapabilities1 & kExtCaps1FingerCounts) && m_ulFingerCountWord)
    {
        count = m_ulFingerCountWord & kExtraFingerCountMask;
        if (count > 2)
            return refuse();
    }
    else
    {
        if (status & eRawThreeFingers)
            return refuse();
        count = GetFWFingerCount(raw);
    }
    if (count != m_ulPrevFingerCount)
        return refuse();

    // The packets newest first, with the finger filter (or finger) that made each; none where
    // the queue does not hold it.
    CPDFilter* top = device->GetFilter();
    const bool byFilter = top && top->IsMultiFingerFilter();
    const SProcessedPacket* packets[kInterpolationLookBack] = {};
    for (uint32_t k = 0; k < kInterpolationLookBack && k < newest; ++k)
    {
        const SProcessedPacket* entry = device->FindQPacket(newest - k);
        if (entry && entry->SequenceNumber == newest - k)
            packets[k] = entry;
    }
    const uint32_t mine = m_ulFingerFilterIndex;
    auto isMine = [&](uint32_t k) {
        const SProcessedPacket* entry = packets[k];
        if (!entry)
            return false;
        return (byFilter ? entry->FilterIndex : static_cast<uint32_t>(entry->FingerIndex)) == mine;
    };
    auto isOther = [&](uint32_t k) { return packets[k] && !isMine(k); };
    auto isDownAndFree = [&](uint32_t k) {
        return (packets[k]->FingerState & eFSFingerDown) && !(packets[k]->ExtendedState & eESMotionSuppressed);
    };
    if (!isOther(0) || !isMine(1) || !isDownAndFree(1) || !isOther(2) || !isMine(3) || !isDownAndFree(3))
        return refuse();

    int32_t* target[2];
    uint32_t current[2];
    if (absolute)
    {
        target[0] = &interpolated->Absolute.X;
        target[1] = &interpolated->Absolute.Y;
        current[0] = static_cast<uint32_t>(raw->Absolute.X);
        current[1] = static_cast<uint32_t>(raw->Absolute.Y);
    }
    else
    {
        target[0] = &interpolated->ExtendedW.SecondaryFinger.X;
        target[1] = &interpolated->ExtendedW.SecondaryFinger.Y;
        current[0] = static_cast<uint32_t>(raw->ExtendedW.SecondaryFinger.X);
        current[1] = static_cast<uint32_t>(raw->ExtendedW.SecondaryFinger.Y);
    }
    const uint32_t last[2] = {packets[1]->RawX, packets[1]->RawY};
    const uint32_t before[2] = {packets[3]->RawX, packets[3]->RawY};
    // A run that continues (the finger's packet before its last two was the other finger's)
    // keeps its terms.
    const bool fresh = isMine(4) || !isMine(5) || !m_ulInterpolationWords[kTermsValid];

    *interpolated = *raw;
    const int terms[2] = {kTermX, kTermY};
    for (int axis = 0; axis < 2; ++axis)
    {
        uint32_t& word = m_ulInterpolationWords[terms[axis]];
        int32_t term = fresh ? HalfDifference(current[axis], before[axis]) : static_cast<int32_t>(word);
        const uint32_t position =
            (3u * static_cast<uint32_t>(term) + 11u * last[axis] + 5u * current[axis]) >> 4;
        *target[axis] = static_cast<int32_t>(position);
        term = HalfDifference(3u * (current[axis] - last[axis]), static_cast<uint32_t>(term));
        word = static_cast<uint32_t>(term);
    }
    m_ulInterpolationWords[kTermsValid] = 1;
    return 1;
}

// --- Two fingers ---

int CTPFilter::DistanceTwoFingers(SRawPacket* a, SRawPacket* b)
{
    if (!a || !b)
        return 0;
    const int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(a->Absolute.X) - static_cast<uint32_t>(b->Absolute.X));
    const int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(a->Absolute.Y) - static_cast<uint32_t>(b->Absolute.Y));
    // iHypot squares in 64 bits: the sign does not matter, and the most negative value stays whole.
    return iHypot(dx, dy);
}
