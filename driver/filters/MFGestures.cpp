// The gesture step of the multi-finger filter: every finger filter decodes the taps and drags of its
// own finger; here all fingers are looked at together. A drag stays only while the dragging fingers
// agree, simultaneous taps of two or three fingers become the two- or three-finger tap, and a
// single finger's tap is dropped (or turned into the tap-with-other-finger action) when other
// fingers rest on the pad or the taps lie too far apart in time.
#include "MFFilter.h"

#include "MillisecondClock.h"
#include "FilterDevice.h"
#include "TPFilter.h"

namespace
{
// SuppressTapWithOtherFingerPresent: keep the tap only with a palm beside it; drop it in a button zone.
const uint32_t kSuppressUnlessPalm = 0x1;
const uint32_t kSuppressInButtonZone = 0x2;
// MultifingerTapsTimeCriteria: compare the first-down times; compare the tap times.
const uint32_t kCompareDownTimes = 0x1;
const uint32_t kCompareTapTimes = 0x2;
const int32_t kUnbounded = -1;

// Times wrap every 2^32 ms: the distance is the shorter way round.
uint32_t TimeDistance(uint32_t a, uint32_t b)
{
    const uint32_t d = a - b;
    return d > 0x80000000u ? b - a : d;
}

// A button zone's bounds, -1 leaving a bound open; Y grows upwards.
bool InZone(int32_t x, int32_t y, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom)
{
    const int32_t l = static_cast<int32_t>(left);
    const int32_t r = static_cast<int32_t>(right);
    const int32_t t = static_cast<int32_t>(top);
    const int32_t b = static_cast<int32_t>(bottom);
    return (l == kUnbounded || l <= x) && (r == kUnbounded || r >= x) && (t == kUnbounded || t >= y) &&
           (b == kUnbounded || b <= y);
}
}  // namespace

void CMFFilter::ProcessMultiFingerGesture(SProcessedPacket* packet, uint32_t tapCount, uint32_t lockCount,
                                          int keepBits)
{
    if (!packet)
        return;
    CTPFilter* f = GetFingerFilter(packet->FilterIndex);
    if (!f)
        return;
    const uint32_t own = packet->FilterIndex;
    const uint32_t filters = GetNumFilters();
    const bool groupMode = m_pDevice && m_pDevice->IsPacketGroupMode();

    auto cancelLockingDrags = [&]() {
        for (uint32_t i = 0; i < filters; ++i)
            if (m_pFingerFilters[i])
                m_pFingerFilters[i]->CancelLockingDrag(0);
    };
    auto setMultiFingerTap = [&](uint32_t bit) {
        packet->FingerState |= bit;
        f->SetMultipleFingerTapAction(packet);
    };
    // A second finger landing during a one-finger drag ends the drag unless the pad allows it.
    auto dragWithSecondFinger = [&]() {
        if (!m_ulSettings[eMFAllowDragWith2ndFinger] && f->m_ulDragFingerCount &&
            (packet->FingerState & eFSFingerDown) && m_uMaxFingerCount > f->m_ulDragFingerCount)
            cancelLockingDrags();
    };

    uint32_t drags = tapCount;
    uint32_t locks = lockCount;
    int apply = keepBits;
    if (!groupMode)
    {
        apply = 1;
        drags = (packet->FingerState & eFSDragButton) ? 1 : 0;
        locks = (packet->FingerState & eFSLockButton) ? 1 : 0;
        for (uint32_t i = 0; i < own && i < filters; ++i)
            if (SProcessedPacket* last = m_pFingerFilters[i] ? m_pFingerFilters[i]->GetLastProcessedPacket(i) : nullptr)
            {
                drags += (last->FingerState & eFSDragButton) ? 1 : 0;
                locks += (last->FingerState & eFSLockButton) ? 1 : 0;
            }
    }

    if (drags)
    {
        bool stands = groupMode;
        if (!groupMode)
        {
            const uint32_t tapping = TappingFilterCount();
            stands = (tapping && locks < 2 && tapping == drags) || (!tapping && drags == 1 && locks == 1);
            if (!stands)
            {
                if (tapping && locks >= 2)
                    cancelLockingDrags();
                // The fingers disagree: no drag and no tap click, in this packet, the lower
                // fingers' last packets and the packets held back for them.
                const uint32_t cleared = ~(eFSDragButton | eFSLeftDecoded);
                packet->FingerState &= cleared;
                const bool delayed = m_pDevice && m_pDevice->GetDelayedPacketTypes();
                for (uint32_t i = 0; i <= own && i < filters; ++i)
                {
                    CTPFilter* finger = m_pFingerFilters[i];
                    if (!finger)
                        continue;
                    if (i < own)
                        if (SProcessedPacket* last = finger->GetLastProcessedPacket(i))
                            last->FingerState &= cleared;
                    if (delayed)
                        if (SProcessedPacket* held = finger->GetDelayedPacket(i, 0))
                            held->FingerState &= cleared;
                }
            }
        }
        if (stands && apply)
        {
            if (drags == 2 || drags == 3)
            {
                packet->FingerState &= ~eFSLeftDecoded;
                setMultiFingerTap(drags == 2 ? eFSTwoFingerTap : eFSThreeFingerTap);
            }
            else if (drags > 3)
                packet->FingerState &= ~eFSLeftDecoded;
            dragWithSecondFinger();
        }
        f->SetButtonStateBits(packet);
        return;
    }

    const uint32_t fingers = m_uMaxFingerCount;
    if (fingers == 0)
    {
        if (apply)
            dragWithSecondFinger();
        f->SetButtonStateBits(packet);
        return;
    }
    if (fingers == 1)
    {
        if ((packet->FingerState & eFSLeftDecoded) && f->m_bEdgeTapViolated)
            packet->FingerState &= ~eFSLeftDecoded;
        f->SetButtonStateBits(packet);
        return;
    }

    // Count the tapping, resting and edge-violating fingers over every finger's last packet.
    const uint32_t debounce = f->m_ulMultifingerTapsDebounceTime;
    const uint32_t criteria = m_ulSettings[eMFMultifingerTapsTimeCriteria];
    uint32_t tapping = 0;
    uint32_t resting = 0;
    uint32_t edges = 0;
    bool buttonArea = false;
    bool countdownsCut = false;
    CTPFilter* lastTapping = nullptr;
    for (uint32_t i = 0; i < filters; ++i)
    {
        CTPFilter* finger = m_pFingerFilters[i];
        SProcessedPacket* q = finger ? finger->GetLastProcessedPacket(i) : nullptr;
        if (!q)
            continue;
        if (!(q->FingerState & eFSLeftDecoded))
        {
            if (q->FingerState & eFSFingerDown)
                ++resting;
            if (q->ExtendedState & kExtendedStateAreaMarks)
                buttonArea = true;
            continue;
        }
        if (!countdownsCut)
        {
            // The first tap found: the other fingers' clicks are due at once, so that one gesture
            // and not several single clicks comes out.
            countdownsCut = true;
            for (uint32_t j = 0; j < filters; ++j)
                if (j != i && m_pFingerFilters[j] && m_pFingerFilters[j]->m_ulTapClickPackets > 1)
                    m_pFingerFilters[j]->m_ulTapClickPackets = 1;
        }
        bool apart = false;
        for (uint32_t k = 0; k < i && !apart; ++k)
        {
            CTPFilter* lower = m_pFingerFilters[k];
            SProcessedPacket* lowerLast = lower ? lower->GetLastProcessedPacket(k) : nullptr;
            if (!lowerLast || !(lowerLast->FingerState & eFSLeftDecoded))
                continue;
            if ((criteria & kCompareDownTimes) &&
                TimeDistance(finger->GetFingerInitDownTime(), lower->GetFingerInitDownTime()) > debounce)
                apart = true;
            if ((criteria & kCompareTapTimes) && TimeDistance(finger->m_ulTapTime, lower->m_ulTapTime) > debounce)
                apart = true;
        }
        if (!apart)
        {
            ++tapping;
            lastTapping = finger;
        }
        if (finger->m_bEdgeTapViolated)
            ++edges;
    }

    uint32_t taps = tapping;
    // Not every finger of the touch has tapped yet: the taps wait for the others' chance to tap.
    if (taps && !resting && fingers > taps)
    {
        const uint32_t k = ReportsEachFinger() ? fingers : 2;
        const uint32_t tapTime = f->m_ulTapTime;
        const bool waited = tapTime && GetMillisecondTimeStamp() - tapTime >= debounce * k;
        if (!waited || m_uMultiFingerTapCount > taps)
            taps = 0;
    }
    bool raiseCount = true;
    if (edges)
    {
        const bool otherTapsAllowed =
            (m_pPalmDetect && m_pPalmDetect->IsPalmDetect1EdgeTapViolatedOtherTapsAllowed() && edges == 1 && taps > 1) ||
            (m_ulSettings[eMFMultiFingerTapWithoutCheckViolated] && fingers > 1);
        if (!otherTapsAllowed)
        {
            if (edges >= taps)
            {
                taps = 0;
                raiseCount = false;
            }
            else
                taps -= edges;
        }
    }
    if (raiseCount && m_uMultiFingerTapCount < taps)
        m_uMultiFingerTapCount = taps;

    packet->FingerState &= ~eFSLeftDecoded;
    const uint32_t suppress = m_ulSettings[eMFSuppressTapWithOtherFingerPresent];
    if (fingers == 2 && taps == 1 && resting <= 1)
    {
        bool inButtonZone = false;
        if (lastTapping)
        {
            const int32_t x = static_cast<int32_t>(lastTapping->m_XAxis.TouchDownPosition);
            const int32_t y = static_cast<int32_t>(lastTapping->m_YAxis.TouchDownPosition);
            inButtonZone = InZone(x, y, lastTapping->m_ulLeftButtonZoneL, lastTapping->m_ulLeftButtonZoneR,
                                  lastTapping->m_ulLeftButtonZoneT, lastTapping->m_ulLeftButtonZoneB) ||
                           InZone(x, y, lastTapping->m_ulRightButtonZoneL, lastTapping->m_ulRightButtonZoneR,
                                  lastTapping->m_ulRightButtonZoneT, lastTapping->m_ulRightButtonZoneB);
        }
        if (buttonArea && (suppress & kSuppressInButtonZone) && inButtonZone)
            f->AddActionToState(0, packet, 1);
        else if (buttonArea || !(suppress & kSuppressUnlessPalm) || Is1Palm1Finger(static_cast<EHighWDelayTimeOut>(1), own))
            f->AddActionToState(m_ulSettings[eMFTapWithOtherFingerPresentAction], packet, 1);
    }
    else if (fingers == 2 && taps == 1)
    {
        if (filters == 1)
            setMultiFingerTap(eFSTwoFingerTap);
    }
    else if (fingers == 2 && taps == 2)
        setMultiFingerTap(eFSTwoFingerTap);
    else if (fingers == 3 && taps == 1)
    {
        if (!m_ulSettings[eMFAllow2FTapWithRestingFinger])
        {
            if (filters == 1)
                setMultiFingerTap(eFSThreeFingerTap);
        }
        else if (resting <= 1 && buttonArea && filters == 2)
            setMultiFingerTap(eFSTwoFingerTap);
    }
    else if (fingers == 3 && taps == 2)
    {
        if (filters < 3)
            setMultiFingerTap(eFSThreeFingerTap);
        else if (buttonArea)
            setMultiFingerTap(eFSTwoFingerTap);
    }
    else if (fingers == 3 && taps == 3)
        setMultiFingerTap(eFSThreeFingerTap);
    else if (fingers == 4 && taps == 3)
    {
        if (buttonArea)
            setMultiFingerTap(eFSThreeFingerTap);
    }
    else if (fingers == 4 && taps == 4)
        packet->SuppressFlags |= eSFFourFingerTap;

    dragWithSecondFinger();
    f->SetButtonStateBits(packet);
}
