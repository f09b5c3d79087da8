// Click-motion rollback and playback of the touchpad filter. A finger that presses a clickable pad
// moves a little just before the button goes down, and the pointer has already followed it: the
// motion since the finger came to rest is sent back negated. Motion held back at touch-down is
// played back once it is clear that the finger strokes.
#include "TPFilter.h"

#include "PalmDetect.h"
#include "FilterDevice.h"

namespace
{
// The force capability word's count of force sensors.
const uint32_t kForceSensorCount = 0xF;
// The packets searched for the other finger's newest packet of a synthetic packet.
const uint32_t kSyntheticLookBack = 10;

bool HasMotion(const SProcessedPacket& packet) { return packet.DeltaX != 0 || packet.DeltaY != 0; }
}  // namespace

// --- Queue lookups ---

SProcessedPacket* CTPFilter::PacketBefore(SProcessedPacket* packet, uint32_t from, uint32_t k)
{
    CFilterDevice* device = m_pDevice;
    // Numbers start at 1; 0 would name the newest entry.
    if (!device || !packet || k >= from || device->GetPacketQueue().GetCapacity() == 0)
        return nullptr;
    const uint32_t number = from - k;
    if (device->IsPacketGroupMode())
    {
        SProcessedPacket* entry =
            device->GetPacketQueue().FindQGroupPacket(number, static_cast<int32_t>(packet->FilterIndex));
        return entry && entry->GroupSequenceNumber == number && entry->PacketKind != ePacketKindScratch ? entry
                                                                                                       : nullptr;
    }
    SProcessedPacket* entry = device->FindQPacket(number);
    // The slot may hold a newer packet already: the one asked for is gone.
    return entry && entry->SequenceNumber == number ? entry : nullptr;
}

uint32_t CTPFilter::GetLastDevicePacketSeq(SProcessedPacket* packet)
{
    if (!packet)
        return 0;
    CFilterDevice* device = m_pDevice;
    if (packet->PacketKind != ePacketKindSynthetic || !device)
        return packet->SequenceNumber;
    const uint32_t sequence = packet->SequenceNumber;
    for (uint32_t i = 1; i <= kSyntheticLookBack && i < sequence; ++i)
    {
        const SProcessedPacket* entry = device->FindQPacket(sequence - i);
        if (!entry || entry->SequenceNumber != sequence - i)
            break;
        if (entry->FingerIndex == static_cast<int32_t>(packet->FilterIndex))
            return entry->SequenceNumber;
    }
    return sequence;
}

void CTPFilter::SendCorrectionPacket(SProcessedPacket* correction)
{
    // Past the held-back packet: a correction goes out at once, in its order.
    if (m_pDevice)
        m_pDevice->SendOSPacket(correction, 1, 1, 0);
}

// --- Where the finger came to rest ---

uint32_t CTPFilter::CalculateKnapdeckNoMotionPacketSeqNo(SProcessedPacket* packet)
{
    CFilterDevice* device = m_pDevice;
    if (!packet || !device || packet->PacketKind == ePacketKindInterpolated)
        return 0;
    const bool groups = device->IsPacketGroupMode() != 0;
    CPDFilter* top = device->GetFilter();
    CPDFilter* keeper = top ? top : this;
    const uint32_t k = groups ? device->m_ulFingerCount : 1;
    uint32_t s = keeper->GetLastButtonChangeSeqNo() + m_ulKnapdeckButtonPacketSuppressLimit * k;
    if (m_ulTouchDownSeq > s)
        s = m_ulTouchDownSeq;
    const uint32_t e = GetLastDevicePacketSeq(packet);

    uint32_t from = e;
    uint32_t f = s >= e ? 0 : e - s;
    if (groups)
    {
        from = packet->GroupSequenceNumber;
        const SProcessedPacket* start = s ? device->FindQPacket(s) : nullptr;
        const uint32_t startGroup = start && start->SequenceNumber == s ? start->GroupSequenceNumber : from;
        f = from > startGroup ? from - startGroup : 0;
    }
    if (f < m_ulKnapdeckButtonNoMotionPacketCount)
        return from - f;

    uint32_t still = 0;
    for (uint32_t g = 1; g <= f; ++g)
    {
        const SProcessedPacket* entry = PacketBefore(packet, from, g);
        if (!entry)
            break;
        if (entry->PacketKind != ePacketKindFinger || entry->FingerIndex < 0 ||
            entry->FilterIndex != packet->FilterIndex)
            continue;
        if (HasMotion(*entry))
        {
            still = 0;
            continue;
        }
        if (++still == m_ulKnapdeckButtonNoMotionPacketCount)
            return from - g;
    }
    return from - f;
}

// --- Rollback ---

int CTPFilter::UnrollButtonClickPacketsIfRequired(SProcessedPacket* packet, uint32_t fingerCount)
{
    CFilterDevice* device = m_pDevice;
    if (!packet || !device || !IsClickPad() || packet->PacketKind == ePacketKindInterpolated)
        return 0;
    if ((device->m_ulForceCapabilities & kForceSensorCount) &&
        (packet->FingerState & (eFSDragButton | eFSLockButton)))
        return 0;

    const bool groups = device->IsPacketGroupMode() != 0;
    if (fingerCount >= 2)
    {
        // The pressing finger lies outside the areas while another rests in one: that one presses.
        auto inLeftOrRight = [&](SProcessedPacket* p) {
            return PointInArea(p, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT,
                               m_ulLeftButtonZoneB) ||
                   m_ButtonZoneManager.FindZoneUnderFinger(p, 1) ||
                   PointInArea(p, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                               m_ulRightButtonZoneB) ||
                   m_ButtonZoneManager.FindZoneUnderFinger(p, 2);
        };
        CPDFilter* top = device->GetFilter();
        if (m_bFingerFilter && top)
        {
            const uint32_t filters = top->GetNumFilters();
            bool otherRests = false;
            for (uint32_t i = 0; i < filters && !otherRests; ++i)
            {
                if (i == packet->FilterIndex)
                    continue;
                SProcessedPacket* other = top->GetLastProcessedPacket(i);
                if (!other || other == packet || other->PacketKind != ePacketKindFinger)
                    continue;
                if (other->GroupSequenceNumber != packet->GroupSequenceNumber &&
                    other->GroupSequenceNumber + 1 != packet->GroupSequenceNumber)
                    continue;
                otherRests = inLeftOrRight(other);
            }
            if (otherRests && !inLeftOrRight(packet))
                return 0;
        }
        else if (!groups && packet->SequenceNumber > 1)
        {
            SProcessedPacket* previous = device->FindQPacket(packet->SequenceNumber - 1);
            // Fingers take turns in the queue: the packet before is the other finger's.
            if (previous && previous->SequenceNumber == packet->SequenceNumber - 1 &&
                previous->PacketKind == ePacketKindFinger && previous->FingerIndex != packet->FingerIndex &&
                (PointInArea(previous, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT,
                             m_ulLeftButtonZoneB) ||
                 m_ButtonZoneManager.FindZoneUnderFinger(previous, 1) ||
                 PointInArea(previous, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                             m_ulRightButtonZoneB)))
                return 0;
        }
    }

    int rolled = 0;
    const uint32_t stop = CalculateKnapdeckNoMotionPacketSeqNo(packet);
    const uint32_t from = groups ? packet->GroupSequenceNumber : GetLastDevicePacketSeq(packet);
    const uint32_t count = stop && stop < from ? from - stop : 0;
    if (count > 0 && count < m_ulKnapdeckButtonUnrollPacketLimit)
    {
        int64_t sumX = 0;
        int64_t sumY = 0;
        for (uint32_t i = 1; i <= count; ++i)
        {
            const SProcessedPacket* entry = PacketBefore(packet, from, i);
            if (!entry)
                break;
            if (entry->FilterIndex != packet->FilterIndex || entry->PacketKind == ePacketKindScratch ||
                (entry->ExtendedState & eESMotionSuppressed))
                continue;
            sumX += entry->DeltaX;
            sumY += entry->DeltaY;
        }
        const uint64_t absX = sumX < 0 ? static_cast<uint64_t>(-sumX) : static_cast<uint64_t>(sumX);
        const uint64_t absY = sumY < 0 ? static_cast<uint64_t>(-sumY) : static_cast<uint64_t>(sumY);
        const uint64_t larger = absX > absY ? absX : absY;
        if (larger != 0 && larger <= m_ulKnapdeckButtonUnrollMoveLimit)
        {
            RollBackClickMotion(packet, packet->FilterIndex, count);
            rolled = 1;
        }
    }
    SuppressMotionOnCurrentPacket(packet);
    return rolled;
}

void CTPFilter::RollBackClickMotion(SProcessedPacket* packet, uint32_t filterIndex, uint32_t count)
{
    CFilterDevice* device = m_pDevice;
    if (!packet || !device)
        return;
    // A disabled device, or one whose reports the OS does not take, has nothing to take back.
    if (device->IsDisabled() || device->OSReportsSuppressed())
        return;

    SProcessedPacket* delayed = device->GetDelayedPacketTypes() ? device->GetDelayedPacket(filterIndex, 0) : nullptr;
    if (delayed && delayed->SequenceNumber == 0)
        delayed = nullptr;
    if (delayed)
    {
        delayed->DeltaX = 0;
        delayed->DeltaY = 0;
    }

    const bool groups = device->IsPacketGroupMode() != 0;
    const uint32_t from = groups ? packet->GroupSequenceNumber : GetLastDevicePacketSeq(packet);
    // The lookups are by this packet's finger.
    SProcessedPacket finger = *packet;
    finger.FilterIndex = filterIndex;
    CProcessedPacketQueue& interpolated = device->GetInterpolatedQueue();
    for (uint32_t i = 1; i <= count; ++i)
    {
        SProcessedPacket* entry = PacketBefore(&finger, from, i);
        if (!entry)
            continue;
        if (entry->PacketKind == ePacketKindScratch ||
            (delayed && entry->SequenceNumber == delayed->SequenceNumber))
            continue;
        if (HasMotion(*entry) && entry->FilterIndex == filterIndex)
        {
            SProcessedPacket correction = *entry;
            correction.DeltaX = -correction.DeltaX;
            correction.DeltaY = -correction.DeltaY;
            correction.PacketKind = ePacketKindCorrection;
            SendCorrectionPacket(&correction);
        }
        if (!groups && FingerCountOf(*entry) >= 2 && entry->FingerIndex == static_cast<int32_t>(filterIndex) &&
            interpolated.GetCapacity() != 0)
        {
            const SProcessedPacket* twin = interpolated.FindQPacket(entry->SequenceNumber, 0);
            if (twin && twin->SequenceNumber == entry->SequenceNumber && twin->PacketKind != ePacketKindScratch &&
                HasMotion(*twin))
            {
                SProcessedPacket correction = *twin;
                correction.DeltaX = -correction.DeltaX;
                correction.DeltaY = -correction.DeltaY;
                correction.PacketKind = ePacketKindCorrection;
                SendCorrectionPacket(&correction);
            }
        }
        if (i == count)
        {
            // The pointer stands where the finger came to rest.
            SProcessedPacket rest = *entry;
            rest.DeltaX = 0;
            rest.DeltaY = 0;
            rest.PacketKind = ePacketKindCorrection;
            SendCorrectionPacket(&rest);
        }
    }
}

// --- Playback ---

int CTPFilter::CheckAndSetFingerStationaryInButtonZoneExtState(SProcessedPacket* packet, uint32_t x0, uint32_t y0,
                                                               uint32_t x1, uint32_t y1)
{
    if (!packet)
        return 0;
    const bool left =
        PointInBounds(x0, y0, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) &&
        PointInBounds(x1, y1, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB);
    const bool right = PointInBounds(x0, y0, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                                     m_ulRightButtonZoneB) &&
                       PointInBounds(x1, y1, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                                     m_ulRightButtonZoneB);
    if (left || right)
        packet->ExtendedState |= eESStayedInButtonArea;
    return left || right ? 1 : 0;
}

int CTPFilter::ShouldPlaybackMotion(SAbsolutePacket* raw, SProcessedPacket* packet, uint32_t fingerCount,
                                    int fingerDown, uint32_t& count)
{
    count = 0;
    CFilterDevice* device = m_pDevice;
    if (!packet || !device)
        return 0;
    if ((raw && (raw->Status & eRawButtonMask)) || m_bPlaybackLatch || device->IsMotionSuppressed() ||
        m_ulUpPackets > 1 || m_ulDownPackets > fingerCount * (m_ulFingerDownPacketSuppressLimit + 1))
        return 0;

    const bool groups = device->IsPacketGroupMode() != 0;
    if (fingerCount >= 2)
    {
        const uint32_t downX = m_XAxis.TouchDownPosition;
        const uint32_t downY = m_YAxis.TouchDownPosition;
        if (fingerDown)
        {
            const uint32_t x = m_XAxis.FilteredPosition;
            const uint32_t y = m_YAxis.FilteredPosition;
            CheckAndSetFingerStationaryInButtonZoneExtState(packet, downX, downY, x, y);
        }
        else if (m_ulLastTouchPackets < MsToPackets(m_ulTappingSpeed))
            CheckAndSetFingerStationaryInButtonZoneExtState(packet, downX, downY, m_ulLiftX, m_ulLiftY);

        bool otherResting = false;
        if (!(packet->ExtendedState & eESStayedInButtonArea))
        {
            const SProcessedPacket* previous = nullptr;
            if (groups)
                previous = PacketBefore(packet, packet->GroupSequenceNumber, 1);
            else if (packet->SequenceNumber > 1)
            {
                previous = device->FindQPacket(packet->SequenceNumber - 1);
                if (previous && previous->SequenceNumber != packet->SequenceNumber - 1)
                    previous = nullptr;
            }
            otherResting = previous && (previous->ExtendedState & eESStayedInButtonArea);
            CPDFilter* top = device->GetFilter();
            if (!otherResting && groups && top)
            {
                const uint32_t filters = top->GetNumFilters();
                for (uint32_t i = 0; i < filters && !otherResting; ++i)
                {
                    if (i == packet->FilterIndex)
                        continue;
                    const SProcessedPacket* other = top->GetLastProcessedPacket(i);
                    if (!other || other == packet)
                        continue;
                    if (other->GroupSequenceNumber != packet->GroupSequenceNumber &&
                        other->GroupSequenceNumber + 1 != packet->GroupSequenceNumber)
                        continue;
                    otherResting = (other->ExtendedState & eESStayedInButtonArea) != 0;
                }
            }
        }
        if (!otherResting)
            return 0;
    }

    const bool strokeViolation = m_pPalmDetect && m_pPalmDetect->IsStrokeViolation();
    if (fingerDown)
    {
        int answer;
        if (fingerCount <= 1)
            answer = !strokeViolation && !m_bTapCandidate && m_ulFingerDownSuppressCount == 0 &&
                             m_ulDownPackets <= m_ulFingerDownPacketSuppressLimit + 1
                         ? 1
                         : 0;
        else
            answer = m_bMotionSuppressedLatch ? 1 : 0;
        if (answer)
            count = m_ulDownPackets;
        return answer;
    }
    if (fingerCount <= 1)
    {
        if (strokeViolation || m_bTapPending)
            return 0;
    }
    else if (!m_bMotionSuppressedLatch)
        return 0;
    if (m_ulUpPackets != 1)
        return 0;
    count = m_ulLastTouchPackets;
    return 1;
}

void CTPFilter::PlayBackClickMotion(SProcessedPacket* packet, uint32_t count)
{
    CFilterDevice* device = m_pDevice;
    if (!packet || !device)
        return;
    SProcessedPacket* delayed =
        device->GetDelayedPacketTypes() ? device->GetDelayedPacket(packet->FilterIndex, 0) : nullptr;
    if (delayed && delayed->SequenceNumber == 0)
        delayed = nullptr;
    SProcessedPacket snapshot = {};
    if (delayed)
        snapshot = *delayed;

    uint32_t bound = m_ulFingerDownPacketSuppressLimit;
    if (m_ulMaxFingers > 1 && m_ulMotionSuppressedSeq > count)
        bound = m_ulMotionSuppressedSeq - count;

    const bool groups = device->IsPacketGroupMode() != 0;
    const uint32_t from = groups ? packet->GroupSequenceNumber : GetLastDevicePacketSeq(packet);
    bool sent = false;
    uint32_t walked = 0;
    for (uint32_t k = count; k > 0 && walked < bound; --k, ++walked)
    {
        SProcessedPacket* entry = PacketBefore(packet, from, k);
        if (!entry || entry->FilterIndex != packet->FilterIndex ||
            !(entry->SuppressFlags & kSuppressFlagsHeldBackAtTouchDown) || !HasMotion(*entry) ||
            (delayed && entry->SequenceNumber == delayed->SequenceNumber))
            continue;
        if (!sent && delayed)
        {
            // The held-back packet goes out after the played-back motion, with its own.
            delayed->DeltaX = 0;
            delayed->DeltaY = 0;
            delayed->WheelDelta = 0;
            delayed->OSButtons = entry->OSButtons;
            delayed->ExtendedState = entry->ExtendedState;
            delayed->SuppressFlags = entry->SuppressFlags;
            if (delayed->SuppressFlags & kSuppressFlagsHeldBackAtTouchDown)
                delayed->ExtendedState &= ~static_cast<uint32_t>(eESMotionSuppressed);
        }
        SProcessedPacket copy = *entry;
        copy.PacketKind = ePacketKindCorrection;
        copy.ExtendedState &= ~static_cast<uint32_t>(eESMotionSuppressed);
        SendCorrectionPacket(&copy);
        sent = true;
    }
    if (sent && delayed)
    {
        if (snapshot.SuppressFlags & kSuppressFlagsHeldBackAtTouchDown)
            snapshot.ExtendedState &= ~static_cast<uint32_t>(eESMotionSuppressed);
        SendCorrectionPacket(&snapshot);
    }
    packet->ExtendedState &= ~static_cast<uint32_t>(eESMotionSuppressed);
}
