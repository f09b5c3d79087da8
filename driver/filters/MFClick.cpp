// Clicks of a clickable pad on the multi-finger filter: the fingers that take part in a click, the
// decoding and debouncing of the pad's press into button bits, the motion held back around the
// click's edges, and the force clicks of force-sensing pads with their turn into a locked drag.
// Nothing here allocates.
#include "MFFilter.h"

#include "IntegerHelpers.h"
#include "FilterDevice.h"
#include "TPFilter.h"

namespace
{
// Press bits of the two kinds of clickable pad.
const uint32_t kOneButtonKnapdeck = 0x100000;
const uint32_t kOneButtonPress = eRawMiddleButton;
const uint32_t kTwoButtonPresses = eRawRightButton | eRawLeftButton;
// Button-mode bits.
const uint32_t kModeDecoderMask = 0x1F;
const uint32_t kModeTwoStage = 0x04 | 0x08;
const uint32_t kModeSkipPalmFingers = 0x20000;
const uint32_t kModeIgnorePalmPress = 0x40000;
const uint32_t kDecoderTapfield = 1;
const uint32_t kDecoderRozoVodoA = 4;
const uint32_t kDecoderRozoVodoB = 8;
const uint32_t kDecoderPresswise = 16;
// Decoded bits (raw button bits) a later packet of the same press may decide again, and those a
// release reports.
const uint32_t kDecodedButtonBits = eRawRightButton | eRawMiddleButton | eRawLeftButton | eRawExtendedButton1 |
                                    eRawExtendedButton2 | eRawExtendedButton3 | eRawExtendedButton4 |
                                    eRawExtendedButton5;
const uint32_t kRedecidedBits = kDecodedButtonBits;
// Edge-motion modes that decide a force pad's click.
const uint32_t kEdgeWhileMoving = 2;
const uint32_t kEdgeWhileDragging = 3;
const uint32_t kEdgeButtonHeld = 4;
// Raw Y from which a button press of the pad without buttons may count.
const int32_t kNoButtonPadZoneTop = 1024;
const uint32_t kLowestFilteredForce = 3;

uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }
}  // namespace

// --- The click step ---

void CMFFilter::ProcessPhysicalButtons(uint32_t status, SProcessedPacket* packet)
{
    if (!packet)
        return;
    CTPFilter* f0 = GetFingerFilter(0);
    if (!f0 || !m_pDevice)
    {
        CPDFilter::ProcessPhysicalButtons(status, packet, 1);
        return;
    }
    SClickStep step;
    step.packet = packet;
    step.index = packet->FilterIndex;
    step.finger = GetFingerFilter(step.index);
    const uint32_t mode = f0->m_ulKnapdeckButtonMode;
    step.twoStage = (mode & kModeTwoStage) != 0;
    uint32_t buttons = status;

    step.outside = !f0->IsInLeftButtonZone(packet, 1) && !f0->IsInRightButtonZone(packet, 1);
    const uint32_t violations = (mode & kModeSkipPalmFingers) ? GetPalmVioFingerCount(packet) : 0;
    ProcessFingerInfo(packet, violations);
    step.previousState = m_uKnapdeckState;

    if (!IsKnapdeckDevice())
    {
        if (status & eRawButtonMask)
            CancelAllLockingDrags();
        FinishPhysicalButtons(status, packet, step.twoStage);
        return;
    }

    uint32_t action = 0;
    switch (mode & kModeDecoderMask)
    {
    case kDecoderRozoVodoA:
    case kDecoderRozoVodoB:
        DecodeRozoVodoClicking(status, packet, action);
        break;
    case kDecoderTapfield:
        DecodeTapfieldClicking(status, packet, action);
        break;
    case kDecoderPresswise:
        DecodePresswiseClicking(status, packet, action);
        break;
    default:
        break;
    }
    const bool oneButton = (m_pDevice->m_ulExtCapabilities4 & CTPFilter::kExtCaps4ClickPadMask) == kOneButtonKnapdeck;
    bool pressed = CPDFilter::AreButtonActionsEnabled() && (status & (oneButton ? kOneButtonPress : kTwoButtonPresses));
    if (m_ulSettings[eMFIgnoreClickingIfTapDragInProgress] && AnyDragActive())
        pressed = false;
    if (violations && (mode & kModeIgnorePalmPress))
    {
        buttons = status & ~eRawButtonMask;
        pressed = false;
    }

    buttons &= ~kOneButtonPress;
    if (IsClickOfForcePad(pressed))
        ProcessClickPress(step, action, buttons);
    else
        ProcessClickRelease(step, buttons);

    if (buttons & eRawButtonMask)
        CancelAllLockingDrags();
    FinishPhysicalButtons(buttons, packet, step.twoStage);
}

// On a force pad whose edge motion follows the pressure, the edge modes tell a press from a push.
bool CMFFilter::IsClickOfForcePad(bool pressed)
{
    if (!(m_pDevice->m_ulForceCapabilities & 0xF))
        return pressed;
    bool qualifies = false, held = false, off = false;
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
    {
        CTPFilter* finger = m_pFingerFilters[i];
        if (!finger)
            continue;
        if (finger->m_ulEdgeState > 1 && finger->m_bRimdriftPressureSpeed)
            qualifies = true;
        if (finger->m_ulEdgeState == kEdgeButtonHeld)
            held = true;
        else if (finger->m_ulEdgeState == kEdgeWhileMoving || finger->m_ulEdgeState == kEdgeWhileDragging)
            off = true;
    }
    if (qualifies)
        return held || (!off && pressed);
    return pressed;
}

void CMFFilter::ProcessClickPress(const SClickStep& step, uint32_t action, uint32_t& buttons)
{
    SProcessedPacket* packet = step.packet;
    CTPFilter* f = step.finger;
    bool noFingerClick = false;
    if (m_uClickFingerCount == 0 && m_bKnapdeckLeftClickWithNoFinger && !(packet->FingerState & eFSProximity) &&
        packet->PacketKind != ePacketKindSynthetic)
    {
        action = 1;
        noFingerClick = true;
    }
    if (step.twoStage)
    {
        if (m_uFingerInitDownTime == 0)
            SetFingerInitDownTime(packet->TimeStamp);
        if (m_uMultiFingerDebounceStartTime == 0)
        {
            m_uMultiFingerDebounceStartTime = packet->TimeStamp;
            m_uMaxFingerCountInButtonClicking = 1;
        }
    }
    const bool within = packet->TimeStamp - m_uMultiFingerDebounceStartTime < m_ulKnapdeckDebounceTime;

    if (step.twoStage && !within && m_uKnapdeckState != eKnapdeckPressedUndecided && !noFingerClick)
    {
        // The decision was taken when the debounce ended: it holds until the release.
        buttons = m_uDecodedButtons;
    }
    else
    {
        if (action)
        {
            if (f && f->m_bUnrollArmed)
            {
                if (packet->PacketKind != ePacketKindInterpolated)
                {
                    f->UnrollButtonClickPacketsIfRequired(packet, m_uClickFingerCount);
                    f->m_bUnrollArmed = 0;
                    f->SetLastButtonChangeSeqNo(packet->SequenceNumber);
                    SetKnapdeckButtonPacketSuppressCount(step.index, m_ulKnapdeckButtonPacketSuppressLimit,
                                                         (action & 1) && m_uClickFingerCount == 2 && step.outside);
                }
                f->SuppressMotionOnCurrentPacket(packet);
            }
            if (within && (m_uKnapdeckState == eKnapdeckDecoded || m_uKnapdeckState == eKnapdeckOneFingerHeld))
                m_uDecodedButtons &= ~kRedecidedBits;
            if (m_uKnapdeckState != eKnapdeckOneFingerHeld)
                m_uKnapdeckState = eKnapdeckDecoded;
            MapClickingToButtons(action, step.index);
        }
        else if (packet->FingerState & eFSProximity)
            m_uKnapdeckState = m_uKnapdeckState == eKnapdeckIdle ? eKnapdeckPressedUndecided : eKnapdeckPressedAgain;
        // No button before the two-stage decision.
        if (!(step.twoStage && within))
            buttons = m_uDecodedButtons;
    }

    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i])
            m_pFingerFilters[i]->m_bTapCandidate = 0;
    if ((m_uKnapdeckState == eKnapdeckDecoded || m_uKnapdeckState == eKnapdeckOneFingerHeld) && f &&
        f->m_ulClickSuppressPackets)
    {
        f->SuppressMotionOnCurrentPacket(packet);
        --f->m_ulClickSuppressPackets;
    }
}

void CMFFilter::ProcessClickRelease(const SClickStep& step, uint32_t& buttons)
{
    SProcessedPacket* packet = step.packet;
    CTPFilter* f = step.finger;
    const uint32_t filters = GetNumFilters();
    const bool withinDebounce = packet->TimeStamp - m_uMultiFingerDebounceStartTime < m_ulKnapdeckDebounceTime;
    // In a group, a button on another packet of the same moment keeps the press.
    const bool release = !(m_pDevice->IsPacketGroupMode() && m_bGroupHasButtons);
    if (release && (m_uKnapdeckState == eKnapdeckDecoded || m_uKnapdeckState == eKnapdeckOneFingerHeld))
    {
        if (withinDebounce || (m_uDecodedButtons & kDecodedButtonBits))
            buttons = m_uDecodedButtons;
        if (m_ulSettings[eMFRecheck1FClickAfterButtonRelease] && m_uKnapdeckState == eKnapdeckOneFingerHeld &&
            m_uClickFingerCount == 1)
        {
            m_uKnapdeckState = eKnapdeckOneFingerCounted;
            SetFingerInitDownTime(0);
        }
    }
    if (f && !f->m_bUnrollArmed)
    {
        if (packet->PacketKind != ePacketKindInterpolated)
        {
            f->UnrollButtonClickPacketsIfRequired(packet, m_uClickFingerCount);
            f->m_bUnrollArmed = 1;
            SetKnapdeckButtonPacketSuppressCount(
                step.index, m_ulKnapdeckButtonPacketSuppressLimit,
                step.previousState == eKnapdeckOneFingerHeld && m_uClickFingerCount == 2 && step.outside);
            f->SetLastButtonChangeSeqNo(packet->SequenceNumber);
            // A packet the device did not report has no place in the queue: the change lies
            // past everything queued.
            if (packet->PacketKind != ePacketKindFinger)
                f->SetLastButtonChangeSeqNo(m_pDevice->GetNewestSequenceNumber() + 1);
        }
        f->SuppressMotionOnCurrentPacket(packet);
    }
    if (f && f->m_ulClickSuppressPackets)
    {
        f->SuppressMotionOnCurrentPacket(packet);
        --f->m_ulClickSuppressPackets;
    }

    const bool fingerDown = IsFingerDown() != 0;
    if (step.twoStage)
    {
        if (!fingerDown && !m_bFingerInButtonZone && m_uKnapdeckState != eKnapdeckIdle)
        {
            SetFingerInitDownTime(0);
            m_uKnapdeckState = eKnapdeckIdle;
            m_uClickFingerCount = 0;
            for (uint32_t i = 0; i < 2 && i < filters; ++i)
                if (m_pFingerFilters[i])
                    m_pFingerFilters[i]->m_bUnrollArmed = 1;
        }
    }
    else
    {
        m_uKnapdeckState = eKnapdeckIdle;
        if (!fingerDown)
        {
            SetFingerInitDownTime(0);
            m_bSimultaneous2F = 0;
        }
    }

    if (release)
    {
        m_uMultiFingerDebounceStartTime = 0;
        m_uMaxFingerCountInButtonClicking = 0;
        m_b2FClickAs1F = 0;
        m_bOtherFingersUp = 0;
        if (m_uDecodedButtons && ReleaseClearsDecodedButtons(packet))
            m_uDecodedButtons = 0;
    }
}

bool CMFFilter::ReleaseClearsDecodedButtons(SProcessedPacket* packet)
{
    if (ReportsEachFinger())
    {
        // The decision stays until the packet of the device's last finger.
        const uint32_t reported = m_pDevice ? m_pDevice->m_ulFingerCount : 0;
        return packet->FilterIndex == (reported ? reported - 1 : 0);
    }
    if (m_uClickFingerCount < 2)
        return true;
    // Two fingers share the packets: the other finger's release must come right before or after.
    CTPFilter* other = GetFingerFilter(packet->FilterIndex == 0 ? 1 : 0);
    if (!other)
        return false;
    const uint32_t change = other->GetLastButtonChangeSeqNo();
    return change == packet->SequenceNumber - 1 || change == packet->SequenceNumber + 1;
}

void CMFFilter::FinishPhysicalButtons(uint32_t buttons, SProcessedPacket* packet, bool twoStage)
{
    // A force click turned drag keeps its buttons as long as a finger holds the drag.
    bool forcedLock = false;
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i] && m_pFingerFilters[i]->m_bForcedDragLock)
            forcedLock = true;
    if (!forcedLock)
        m_uForceDragButtons = 0;
    else if (!(buttons & eRawButtonMask))
        buttons = m_uForceDragButtons;
    CPDFilter::ProcessPhysicalButtons(buttons, packet, twoStage ? 0 : 1);
}

void CMFFilter::CancelAllLockingDrags()
{
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i])
            m_pFingerFilters[i]->CancelLockingDrag(0);
}

bool CMFFilter::AnyDragActive()
{
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
        if (m_pFingerFilters[i] && m_pFingerFilters[i]->m_bDragActive)
            return true;
    return false;
}

void CMFFilter::ProcessFingerInfo(SProcessedPacket* packet, uint32_t palmViolations)
{
    if (!packet)
        return;
    if (packet->FingerState & eFSFingerDown)
        m_uClickFingerCount = FingerCountOf(*packet);
    else
    {
        CTPFilter* f0 = GetFingerFilter(0);
        m_bFingerInButtonZone = f0 && f0->IsInAnyButtonZone(packet) ? 1 : 0;
    }
    if (palmViolations)
    {
        m_uClickFingerCount = m_uClickFingerCount > palmViolations ? m_uClickFingerCount - palmViolations : 0;
        m_bFingerInButtonZone = 0;
    }
    if ((m_uClickFingerCount || m_bFingerInButtonZone) && m_uFingerInitDownTime == 0)
    {
        SetFingerInitDownTime(packet->TimeStamp);
        m_bSimultaneous2F = 0;
    }
    if (m_uClickFingerCount == 2)
    {
        if (!m_bSimultaneous2F &&
            packet->TimeStamp < m_uFingerInitDownTime + m_ulSettings[eMFSimultaneousTimeThreshold])
            m_bSimultaneous2F = 1;
    }
    else
        m_bSimultaneous2F = 0;
}

void CMFFilter::MapClickingToButtons(uint32_t action, uint32_t fingerIndex)
{
    CTPFilter* finger = GetFingerFilter(fingerIndex);
    if (action & 0x01)
        m_uDecodedButtons |= 0x4;
    if ((action & 0x02) && finger)
        m_uDecodedButtons |= finger->m_ulPhysButtonForRightClick;
    if (action & 0x04)
        m_uDecodedButtons |= 0x2;
    if ((action & 0x08) && finger)
        m_uDecodedButtons |= finger->m_ulPhysButtonForCornerClick;
    if (action & 0x10)
        m_uDecodedButtons |= 0x10000;
    if (action & 0x20)
        m_uDecodedButtons |= 0x20000;
    if (action & 0x40)
        m_uDecodedButtons |= 0x40000;
    if (action & 0x80)
        m_uDecodedButtons |= 0x100000;
}

void CMFFilter::SetKnapdeckButtonPacketSuppressCount(uint32_t fingerIndex, uint32_t count, int noSuppress)
{
    if (CTPFilter* finger = GetFingerFilter(fingerIndex))
        finger->m_ulClickSuppressPackets = noSuppress ? 0 : count;
}

// --- Force clicks ---

bool CMFFilter::IsTotalForceClick(int32_t force, uint32_t fingerCount)
{
    const bool forceSensors = m_pDevice && (m_pDevice->m_ulForceCapabilities & 0xF);
    if (!forceSensors && !m_ulSettings[eMFMorishenKelporButton])
        return false;
    if (m_ulSettings[eMFUseInitialClickFingerCountForThreshold] && m_uForceClickFingerCount)
        fingerCount = m_uForceClickFingerCount;
    const uint32_t one = m_ulSettings[eMFTotalForceClickThreshold] +
                         m_ulSettings[m_bForceClickActive ? eMFTotalForceClickNegativeHysteresis
                                                          : eMFTotalForceClickPositiveHysteresis];
    const uint32_t two = m_ulSettings[eMFTotalForce2FClickThreshold] +
                         m_ulSettings[m_bForceClickActive ? eMFTotalForce2FClickNegativeHysteresis
                                                          : eMFTotalForce2FClickPositiveHysteresis];
    uint32_t threshold = one;
    if (fingerCount >= 2)
    {
        // A finger that came down on the left or right button area and rests there clicks as one
        // finger.
        bool resting = false;
        for (uint32_t i = 0; i < GetNumFilters() && !resting; ++i)
        {
            CTPFilter* finger = m_pFingerFilters[i];
            if (!finger || !finger->IsFingerDown() || !finger->TouchBeganInLeftOrRightArea())
                continue;
            const SProcessedPacket* last = finger->GetLastProcessedPacket(i);
            resting = last && (last->ExtendedState & (eESInLeftButtonArea | eESInRightButtonArea));
        }
        if (!resting)
            threshold = two;
    }
    return static_cast<int32_t>(threshold) <= force;
}

uint32_t CMFFilter::GroupFingerCount(SRawPacket* raw, uint32_t count)
{
    if (!raw || count == 0)
        return 0;
    if (raw[0].PacketType == ePacketAbsolute)
        return FWFingerCountOf(GetFingerFilter(0), &raw[0]);
    if (raw[0].PacketType == ePacketExtendedWMode && raw[0].ExtendedW.SubType == eExtPacketFingerCount)
        return raw[0].ExtendedW.FingerCount.FingerCount;
    return 0;
}

void CMFFilter::ProcessGroupForce(SRawPacket* raw, SProcessedPacket* packets, uint32_t count, int32_t* first,
                                  int32_t* second, uint32_t sensors, uint32_t fingerCount)
{
    if (!raw || !packets)
        return;
    const bool forceData = first && second && sensors;
    const bool morishen = m_ulSettings[eMFMorishenKelporButton] != 0;
    if (!forceData && !morishen)
        return;

    bool clickTest = false;
    bool inZone = true;
    if (!morishen)
    {
        uint32_t highest = 0;
        for (uint32_t k = 0; k < count; ++k)
            if (packets[k].PacketKind == ePacketKindFinger && packets[k].FingerForce > highest)
                highest = packets[k].FingerForce;
        const uint32_t smoothing = m_ulSettings[eMFForceFilterSmoothing] < 100 ? m_ulSettings[eMFForceFilterSmoothing] : 100;
        if (Distance(highest, m_uTotalForce) >= m_ulSettings[eMFForceFilterBoxSize] || highest < kLowestFilteredForce)
            m_uTotalForce = highest;
        else
            m_uTotalForce = static_cast<uint32_t>(
                ((100ull - smoothing) * m_uTotalForce + 50 + static_cast<uint64_t>(highest) * smoothing) / 100);
        clickTest = IsTotalForceClick(static_cast<int32_t>(m_uTotalForce), fingerCount);
    }
    else
    {
        // A pad without force sensors: the pressure is the force, and only a press on the button
        // strip counts.
        uint32_t highest = 0;
        inZone = false;
        const int32_t zoneBottom = static_cast<int32_t>(m_ulSettings[eMFNoBtnTouchpadBtnZoneY]);
        for (uint32_t k = 0; k < count; ++k)
        {
            int32_t y = 0;
            uint32_t z = 0;
            bool finger = true;
            if (raw[k].PacketType == ePacketAbsolute)
            {
                y = raw[k].Absolute.Y;
                z = raw[k].Absolute.Z;
            }
            else if (raw[k].PacketType == ePacketExtendedWMode && raw[k].ExtendedW.SubType == eExtPacketSecondaryFinger)
            {
                y = raw[k].ExtendedW.SecondaryFinger.Y;
                z = raw[k].ExtendedW.SecondaryFinger.Z;
            }
            else
                finger = false;
            if (!finger)
                continue;
            if (packets[k].PacketKind == ePacketKindFinger && z > highest)
                highest = z;
            if (y >= kNoButtonPadZoneTop && y < zoneBottom)
                inZone = true;
        }
        m_uTotalForce = highest;
        clickTest = IsTotalForceClick(static_cast<int32_t>(m_uTotalForce), fingerCount);
    }

    const bool wasActive = m_bForceClickActive != 0;
    if (clickTest && inZone)
    {
        m_bForceClickActive = 1;
        for (uint32_t k = 0; k < count; ++k)
            if (uint32_t* status = raw[k].Status())
                *status |= kOneButtonPress;
    }
    else
        m_bForceClickActive = 0;

    if (!wasActive && m_bForceClickActive)
    {
        m_uForceClickFingerCount = fingerCount;
        m_bForceDragTracking = 1;
        // The j-th finger packet belongs to finger filter j; a group may hold more packets than
        // the table has filters.
        uint32_t j = 0;
        for (uint32_t k = 0; k < count; ++k)
        {
            if (raw[k].PacketType != ePacketAbsolute)
                continue;
            if (CTPFilter* finger = GetFingerFilter(j))
            {
                SAbsolutePacket copy = raw[k].Absolute;
                finger->NormalizeAbsolutePacket(&copy);
                finger->m_XAxis.ForceClickStartPosition = static_cast<uint32_t>(copy.X);
                finger->m_YAxis.ForceClickStartPosition = static_cast<uint32_t>(copy.Y);
            }
            ++j;
        }
    }

    if (!IsFingerDown())
    {
        m_bForceDragTracking = 0;
        m_uForceClickFingerCount = 0;
    }

    if (!AnyDragActive() && !m_bForceClickActive && m_bForceDragTracking)
    {
        uint32_t largest = 0;
        for (uint32_t i = 0; i < GetNumFilters(); ++i)
        {
            CTPFilter* finger = m_pFingerFilters[i];
            if (!finger || !finger->IsFingerDown())
                continue;
            const uint32_t dx = finger->m_XAxis.CountsToMicrons(
                Distance(finger->m_XAxis.Position, finger->m_XAxis.ForceClickStartPosition));
            const uint32_t dy = finger->m_YAxis.CountsToMicrons(
                Distance(finger->m_YAxis.Position, finger->m_YAxis.ForceClickStartPosition));
            const uint32_t distance = static_cast<uint32_t>(iHypot(static_cast<int32_t>(dx), static_cast<int32_t>(dy)));
            if (distance > largest)
                largest = distance;
        }
        m_bForceDragTracking = 0;
        if (largest > m_ulSettings[eMFTotalForceClickDragDistThreshold] && fingerCount == 1)
        {
            // The press has become a drag: it keeps its buttons while the finger moves on.
            m_uForceDragButtons = m_uDecodedButtons;
            m_uDecodedButtons = 0;
            for (uint32_t i = 0; i < GetNumFilters(); ++i)
            {
                CTPFilter* finger = m_pFingerFilters[i];
                if (!finger)
                    continue;
                finger->m_ulTapActionBits = 0;
                finger->m_ulTapExtraBits = 0;
                if (finger->IsFingerDown())
                {
                    finger->m_ulDragFingerCount = m_uClickFingerCount;
                    finger->m_bForcedDragLock = 1;
                    finger->m_bDragActive = 1;
                }
            }
        }
    }
}
