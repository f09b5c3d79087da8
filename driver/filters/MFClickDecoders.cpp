// The decoders of a clickable pad's press, one per button mode: RozoVodo by the number of fingers
// (with the right corner, a resting finger's two-finger press and the stick's buttons on the pad),
// Tapfield by the button zone under the finger, Presswise by the landed fingers and their areas
// over the first packets of the press; and the two-finger click actions by area. Each returns
// click action bits that the click step maps to buttons. Nothing here allocates.
#include "MFFilter.h"

#include "IntegerHelpers.h"
#include "FilterDevice.h"
#include "TPFilter.h"

namespace
{
// Button-mode bits.
const uint32_t kModeZoneCheck = 0x20;
const uint32_t kModePalmNoCorner = 0x20000;
const uint32_t kModeKeepCorner = 0x80000;
const uint32_t kModeRestingTwoAsOne = 0x10004;
// Raw status: the press of a one-button pad and the presses of a two-button pad.
const uint32_t kOneButtonPress = eRawMiddleButton;
const uint32_t kTwoButtonLeftPress = eRawLeftButton;
const uint32_t kTwoButtonRightPress = eRawRightButton;
// Extended capability word 4 of the one-button clickable kind.
const uint32_t kOneButtonKnapdeck = 0x100000;
// Click actions.
const uint32_t kActionLeft = 0x01;
const uint32_t kActionRight = 0x02;
const uint32_t kActionMiddle = 0x04;
const uint32_t kActionCorner = 0x08;
const uint32_t kActionSlaveLeft = 0x10;
const uint32_t kActionSlaveRight = 0x20;
const uint32_t kActionSlaveMiddle = 0x40;
const uint32_t kActionFourFingers = 0x80;
const uint32_t kActionSlaveBits = 0x70;
const uint32_t kActionMainBits = 0x07;
const uint32_t kStepDownMask = 0xF900FCF8;
// Decoded buttons the step-down looks at.
const uint32_t kDecodedMiddle = 0x2;
const uint32_t kDecodedFourFingers = 0x100000;
// The stick middle click the pad lends the stick while it is held.
const uint32_t kLentStickMiddle = 0x2;
// Presswise decides over this many packets of the primary finger.
const uint32_t kPresswisePackets = 5;
// Raw coordinate differences beyond this are no real pad's: clamped so the distance cannot wrap.
const uint32_t kLargestRawDifference = 0x50000000;
// Zone-flag copies.
enum
{
    eZoneLeft,
    eZoneRight,
    eZoneMiddle,
    eZoneSlaveLeft,
    eZoneSlaveRight,
    eZoneSlaveMiddle,
};

uint32_t RawDifference(uint32_t a, uint32_t b)
{
    const uint32_t d = a > b ? a - b : b - a;
    return d < kLargestRawDifference ? d : kLargestRawDifference;
}

bool Excluded(const SProcessedPacket* q)
{
    return (q->SuppressFlags & eSFPalmViolation) || (q->ExtendedState & eESPalmDelay);
}
}  // namespace

CFilterDevice* CMFFilter::StickBehindPad() const
{
    CFilterDevice* stick = m_pDevice ? m_pDevice->GetPassThruDevice() : nullptr;
    if (stick && (stick->m_eDeviceType == edtOrvaneStick || stick->m_eDeviceType == edtNublet))
        return stick;
    return nullptr;
}

// --- RozoVodo ---

void CMFFilter::DecodeRozoVodoClicking(uint32_t status, SProcessedPacket* packet, uint32_t& action)
{
    CTPFilter* f0 = GetFingerFilter(0);
    if (!packet || !f0 || !m_pDevice)
        return;
    CFilterDevice* device = m_pDevice;
    CPDWMSwitcher& switcher = m_pDevice->GetPDWMSwitcher();
    const uint32_t mode = f0->m_ulKnapdeckButtonMode;
    const uint32_t count = m_uClickFingerCount;
    const uint32_t debounce = m_ulKnapdeckDebounceTime;
    const uint32_t now = packet->TimeStamp;
    const bool nonStandard = device->IsNonStdLocKnapdeck() != 0;
    const bool padDisabled = device->IsDisabled() != 0;
    uint32_t& state = m_uKnapdeckState;

    bool inArea = true;
    if (mode & kModeZoneCheck)
        inArea = f0->IsInLeftButtonZone(packet, 0) || f0->IsInRightButtonZone(packet, 0) ||
                 f0->IsInButtonZone(packet, f0->m_ulMiddleButtonZoneL, f0->m_ulMiddleButtonZoneR,
                                    f0->m_ulMiddleButtonZoneT, f0->m_ulMiddleButtonZoneB) ||
                 f0->IsInSlaveLeftButtonZone(packet) || f0->IsInSlaveRightButtonZone(packet) ||
                 f0->IsInSlaveMiddleButtonZone(packet);
    const bool palm = (mode & kModePalmNoCorner) && (packet->SuppressFlags & eSFPalmViolation);

    // A second finger resting in the left area (or the others lifted) clicks as one finger.
    if (!m_b2FClickAs1F || m_bOtherFingersUp)
        UpdateTwoFingerClickAsOne(packet, f0, count, mode == kModeRestingTwoAsOne && (!nonStandard || !padDisabled));
    if (m_b2FClickAs1F)
    {
        if (count < 3)
            inArea = false;
        else
            m_b2FClickAs1F = m_bOtherFingersUp = 0;
    }

    if ((count || m_bFingerInButtonZone) && m_uFingerInitDownTime == 0)
        SetFingerInitDownTime(now);

    // The state before the press: how many fingers came down.
    if (state == eKnapdeckOneFingerCounted || state == eKnapdeckOneFingerHeld)
    {
        if (inArea && count == 2 && now - m_uFingerInitDownTime < debounce)
            state = state == eKnapdeckOneFingerCounted ? eKnapdeckTwoFingersCounted : eKnapdeckDecoded;
    }
    else if (state == eKnapdeckTwoFingersCounted)
    {
        if (count == 1)
            state = eKnapdeckOneFingerCounted;
    }
    else if (state == eKnapdeckIdle)
    {
        if (count == 1)
            state = eKnapdeckOneFingerCounted;
        else if (count == 2)
            state = eKnapdeckTwoFingersCounted;
        else if (m_bFingerInButtonZone)
            state = eKnapdeckOneFingerCounted;
    }

    if (!CPDFilter::AreButtonActionsEnabled() || !(status & kOneButtonPress))
    {
        switcher.RemoveNubletButtons(kLentStickMiddle);
        if (!(device->IsPacketGroupMode() && m_bGroupHasButtons))
            m_uLastClickAction = 0;
        return;
    }

    if (!(packet->FingerState & eFSProximity))
    {
        // The finger is lifting off the pressed pad: the press keeps what it was.
        if (IsFingerDown())
            action = m_uLastClickAction;
    }
    else
    {
        int forceOne = 0;
        switch (count)
        {
        case 0:
        case 1:
            action = (mode & kModeKeepCorner) && (m_uLastClickAction & kActionCorner) && count == 1 ? m_uLastClickAction
                                                                                                     : kActionLeft;
            break;
        case 2:
            if (m_b2FClickAs1F)
            {
                action = kActionLeft;
                forceOne = 1;
                state = eKnapdeckOneFingerHeld;
            }
            else
                action = kActionRight;
            break;
        case 3:
            action = m_ulSettings[eMF3FClickAction];
            break;
        case 4:
            action = kActionFourFingers;
            break;
        default:
            break;
        }

        // Fingers lifted within the debounce window step the action down to what was decoded.
        if (m_uMultiFingerDebounceStartTime == 0)
        {
            m_uMultiFingerDebounceStartTime = now;
            m_uMaxFingerCountInButtonClicking = count;
        }
        const bool withinDebounce = now - m_uMultiFingerDebounceStartTime <= debounce;
        const bool steppedToMiddle = withinDebounce && StepDownRozoVodoAction(packet, count, action);

        // Two fingers reported: far apart, or one of them resting in an area, they click as one.
        if (!steppedToMiddle && (action & kActionRight) && (status & eRawTwoFingers) && !(status & eRawThreeFingers))
            ForceRozoVodoTwoFingerClick(packet, inArea, withinDebounce, forceOne, action);

        // The buttons of a stick behind the pad are areas of the pad.
        if ((action & kActionLeft) && !(forceOne && state == eKnapdeckOneFingerHeld) && device->GetPassThruDevice())
            MapRozoVodoStickButtons(packet, f0, switcher, action);
        // While the stick works, the pad's right button of a non-standard pad is its left.
        if (nonStandard && (action & kActionRight) && (switcher.CurrentWorkingState() == eWorkingStick || padDisabled))
            action = (action & ~kActionRight) | kActionLeft;

        // The right corner.
        if ((action & kActionLeft) && !(action & kActionCorner) && (m_ulZoneFlags[eZoneRight] & 1) &&
            state != eKnapdeckOneFingerHeld && f0->IsInRightButtonZone(packet, 1))
        {
            if ((!nonStandard || (switcher.CurrentWorkingState() != eWorkingStick && !padDisabled)) && !palm)
                action = (action & ~kActionLeft) | kActionCorner;
        }
        if (action & kActionLeft)
            state = eKnapdeckOneFingerHeld;
        m_uLastClickAction = action;
    }

    // A decided press is no wish to move.
    if (action)
        switcher.ClearMotionAccumulations();
}

// Whether two fingers click as one: the second rests in the left area or the others are lifted.
void CMFFilter::UpdateTwoFingerClickAsOne(SProcessedPacket* packet, CTPFilter* f0, uint32_t count, bool restingTwoAsOne)
{
    bool inLeft = f0->IsInLeftButtonZone(packet, 1) != 0;
    bool inRight = f0->IsInRightButtonZone(packet, 1) != 0;
    bool othersUp = (packet->FingerState & eFSProximity) != 0;
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
    {
        if (i == packet->FilterIndex || !m_pFingerFilters[i])
            continue;
        SProcessedPacket* other = m_pFingerFilters[i]->GetLastProcessedPacket(i);
        if (!other || other == packet)
            continue;
        inLeft = inLeft || f0->IsInLeftButtonZone(other, 1);
        inRight = inRight || f0->IsInRightButtonZone(other, 1);
        if (other->FingerState & eFSProximity)
            othersUp = false;
    }
    bool asOne = false;
    if (restingTwoAsOne)
    {
        if (!inLeft)
            m_bOtherFingersUp = othersUp ? 1 : 0;
        asOne = count == 2 && (inLeft || m_bOtherFingersUp) && !inRight &&
                (m_uDecodedButtons == 4 || m_uDecodedButtons == 0);
    }
    m_b2FClickAs1F = asOne ? 1 : 0;
}

// Within the debounce window: a press that lost fingers keeps what its larger count decoded; true
// when a two-finger press became a middle one.
bool CMFFilter::StepDownRozoVodoAction(SProcessedPacket* packet, uint32_t count, uint32_t& action)
{
    if (m_uMaxFingerCountInButtonClicking <= count)
        m_uMaxFingerCountInButtonClicking = count;
    else if (count == 2 && (action & kActionRight))
    {
        if (m_uDecodedButtons & kDecodedMiddle)
        {
            action = (action & ~kActionRight) | kActionMiddle;
            return true;
        }
        if (m_uDecodedButtons & kDecodedFourFingers)
            action = (action & kStepDownMask) | kActionFourFingers;
    }
    else if (count == 3)
    {
        const uint32_t three = m_ulSettings[eMF3FClickAction];
        if ((action & three) && (m_uDecodedButtons & kDecodedFourFingers))
            action = (action & ~three) | kActionFourFingers;
    }
    else if (count == 1 && (action & kActionLeft))
    {
        CTPFilter* finger = GetFingerFilter(packet->FilterIndex);
        const uint32_t right = finger ? finger->m_ulPhysButtonForRightClick : 0;
        if (m_uDecodedButtons & right)
            action = (action & ~kActionLeft) | kActionRight;
        else if (m_uDecodedButtons & kDecodedMiddle)
            action = (action & ~kActionLeft) | kActionMiddle;
        else if (m_uDecodedButtons & kDecodedFourFingers)
            action = (action & ~kActionLeft) | kActionFourFingers;
    }
    return false;
}

// A two-finger press whose fingers lie far apart, or with one resting in an area, clicks as one.
void CMFFilter::ForceRozoVodoTwoFingerClick(SProcessedPacket* packet, bool inArea, bool withinDebounce,
                                            int& forceOne, uint32_t& action)
{
    uint32_t& state = m_uKnapdeckState;
    const uint32_t now = packet->TimeStamp;
    bool distanceCheck = false;
    if (state == eKnapdeckOneFingerCounted || state == eKnapdeckOneFingerHeld)
    {
        if (inArea && now - m_uFingerInitDownTime > m_ulKnapdeckDebounceTime)
        {
            forceOne = 1;
            Process2FClick(packet, forceOne, action);
        }
        else
            distanceCheck = true;
    }
    else if (state == eKnapdeckTwoFingersCounted)
        distanceCheck = true;
    else if (state == eKnapdeckDecoded && withinDebounce)
        Process2FClick(packet, forceOne, action);

    const uint32_t limit = m_ulMaxValidDistanceOfTwoFingersFor2FClicking;
    if (distanceCheck && !(limit && packet->PacketKind == ePacketKindInterpolated))
    {
        if (limit)
        {
            const SProcessedPacket* other = OtherClickingFinger(packet);
            if (other)
            {
                const int distance = iHypot(static_cast<int32_t>(RawDifference(packet->RawX, other->RawX)),
                                            static_cast<int32_t>(RawDifference(packet->RawY, other->RawY)));
                if (static_cast<uint32_t>(distance) > limit)
                    forceOne = 1;
            }
        }
        Process2FClick(packet, forceOne, action);
    }
    if (forceOne)
    {
        action = (action & ~kActionRight) | kActionLeft;
        state = eKnapdeckOneFingerHeld;
    }
}

// A left press on a pad with a stick behind it: the stick's button areas, and the middle button
// the pad lends the stick.
void CMFFilter::MapRozoVodoStickButtons(SProcessedPacket* packet, CTPFilter* f0, CPDWMSwitcher& switcher,
                                        uint32_t& action)
{
    CFilterDevice* passThru = m_pDevice->GetPassThruDevice();
    const bool nonStandard = m_pDevice->IsNonStdLocKnapdeck() != 0;
    CFilterDevice* stick = StickBehindPad();
    const uint32_t working = switcher.CurrentWorkingState();
    const bool lend = !(m_uLastClickAction & kActionSlaveMiddle);
    if (stick && (working == eWorkingStick || working == eWorkingInterim))
    {
        const bool stickEnabled = !stick->IsDisabled();
        if (stickEnabled && (m_ulZoneFlags[eZoneSlaveRight] & 1) && f0->IsInSlaveRightButtonZone(packet))
            action |= kActionSlaveRight;
        if (action & kActionSlaveRight)
            action &= ~kActionLeft;
        if (!nonStandard)
        {
            if ((action & kActionSlaveMiddle) && lend)
                switcher.AddNubletButtons(kLentStickMiddle);
        }
        else
        {
            if (stickEnabled && (m_ulZoneFlags[eZoneSlaveLeft] & 1) && f0->IsInSlaveLeftButtonZone(packet))
                action |= kActionSlaveLeft;
            if (action & kActionSlaveLeft)
                action &= ~kActionLeft;
            if ((m_ulZoneFlags[eZoneSlaveMiddle] & 1) && f0->IsInSlaveMiddleButtonZone(packet))
                action |= kActionSlaveMiddle;
            if (action & kActionSlaveMiddle)
            {
                action &= ~(kActionLeft | kActionSlaveLeft | kActionSlaveRight);
                if (lend)
                    switcher.AddNubletButtons(kLentStickMiddle);
            }
        }
    }
    if (nonStandard && working == eWorkingTouchPad && !passThru->IsDisabled() && !passThru->IsParked() &&
        passThru->IsPresent())
    {
        if ((m_ulZoneFlags[eZoneSlaveMiddle] & 1) && f0->IsInSlaveMiddleButtonZone(packet))
            action |= kActionSlaveMiddle;
        if (action & kActionSlaveMiddle)
        {
            action &= ~kActionLeft;
            if (lend)
                switcher.AddNubletButtons(kLentStickMiddle);
        }
    }
}

SProcessedPacket* CMFFilter::OtherFingerOfMoment(uint32_t finger, SProcessedPacket* packet)
{
    if (finger == packet->FilterIndex || !GetFingerFilter(finger))
        return nullptr;
    SProcessedPacket* q = m_pFingerFilters[finger]->GetLastProcessedPacket(finger);
    if (!q || q == packet)
        return nullptr;
    if (q->GroupSequenceNumber != packet->GroupSequenceNumber &&
        q->GroupSequenceNumber != packet->GroupSequenceNumber - 1)
        return nullptr;
    return q;
}

SProcessedPacket* CMFFilter::OtherClickingFinger(SProcessedPacket* packet)
{
    if (!m_pDevice || !packet)
        return nullptr;
    if (!ReportsEachFinger())
    {
        // Shared packets: one of the few packets before this one is the other finger's.
        const int32_t other = packet->FingerIndex == 0 ? 1 : 0;
        const uint32_t sequence = packet->SequenceNumber;
        for (uint32_t back = 1; back <= 4; ++back)
        {
            if (sequence <= back)
                return nullptr;
            SProcessedPacket* q = m_pDevice->FindQPacket(sequence - back);
            if (q && q != packet && q->SequenceNumber == sequence - back && q->FingerIndex == other)
                return q;
        }
        if (sequence <= 5)
            return nullptr;
        SProcessedPacket* q = m_pDevice->FindQPacket(sequence - 5);
        return q && q != packet && q->SequenceNumber == sequence - 5 ? q : nullptr;
    }
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
    {
        SProcessedPacket* q = OtherFingerOfMoment(i, packet);
        if (q && ((q->FingerState & eFSFingerDown) || (q->ExtendedState & kExtendedStateAreaMarks)))
            return q;
    }
    return nullptr;
}

void CMFFilter::Process2FClick(SProcessedPacket* packet, int& forceOne, uint32_t& action)
{
    if (!packet)
        return;
    if (Is1Palm1Finger(static_cast<EHighWDelayTimeOut>(0), 0xFFFFFFFF))
        forceOne = 1;
    if (!(m_ulForce2FClickTo1FClickOrNoClick & 0x1) || !m_pDevice)
        return;

    uint32_t left = (packet->ExtendedState & eESInLeftButtonArea) ? 1 : 0;
    uint32_t right = (packet->ExtendedState & eESInRightButtonArea) ? 1 : 0;
    bool otherDown = false;
    if (!ReportsEachFinger() && !m_pDevice->IsPacketGroupMode())
    {
        const uint32_t sequence =
            packet->SequenceNumber ? packet->SequenceNumber : m_pDevice->GetNewestSequenceNumber() + 1;
        const int32_t other = packet->FingerIndex == 0 ? 1 : 0;
        SProcessedPacket* q = nullptr;
        if (sequence > 1)
        {
            q = m_pDevice->FindQPacket(sequence - 1);
            if (q && (q == packet || q->SequenceNumber != sequence - 1 || q->FingerIndex != other))
                q = nullptr;
        }
        if (!q && sequence > 2)
        {
            q = m_pDevice->FindQPacket(sequence - 2);
            if (q && (q == packet || q->SequenceNumber != sequence - 2))
                q = nullptr;
        }
        if (!q)
        {
            forceOne = 0;
            return;
        }
        left += (q->ExtendedState & eESInLeftButtonArea) ? 1 : 0;
        right += (q->ExtendedState & eESInRightButtonArea) ? 1 : 0;
        otherDown = (q->FingerState & eFSProximity) != 0;
    }
    else
    {
        for (uint32_t i = 0; i < GetNumFilters(); ++i)
        {
            SProcessedPacket* q = OtherFingerOfMoment(i, packet);
            if (!q)
                continue;
            left += (q->ExtendedState & eESInLeftButtonArea) ? 1 : 0;
            right += (q->ExtendedState & eESInRightButtonArea) ? 1 : 0;
            if (q->FingerState & eFSProximity)
                otherDown = true;
        }
    }

    forceOne = 0;
    if (!otherDown)
        return;
    if (left == 1 && right == 1)
        action = m_bSimultaneous2F ? m_ulSettings[eMF2FClickActionSimu1FInLeftButtonAnd1FInRightButtonZone]
                                   : m_ulSettings[eMF2FClickAction1FInLeftButtonAnd1FInRightButtonZone];
    else if (left == 2)
        action = m_ulSettings[eMF2FClickAction2FInLeftButtonZone];
    else if (right == 2)
        action = m_ulSettings[eMF2FClickAction2FInRightButtonZone];
    else if (left == 1 && right == 0)
        action = m_ulSettings[eMF2FClickAction1FInLeftButtonZone1FActiveArea];
    else if (left == 0 && right == 1)
        action = m_ulSettings[eMF2FClickAction1FInRightButtonZone1FActiveArea];
    else if (left == 0 && right == 0)
        action = m_ulSettings[eMF2FClickAction2FInActiveArea];
}

// --- Tapfield ---

void CMFFilter::DecodeTapfieldClicking(uint32_t status, SProcessedPacket* packet, uint32_t& action)
{
    CTPFilter* f0 = GetFingerFilter(0);
    if (!packet || !f0 || !m_pDevice)
        return;
    CFilterDevice* device = m_pDevice;
    const bool oneButton = (device->m_ulExtCapabilities4 & CTPFilter::kExtCaps4ClickPadMask) == kOneButtonKnapdeck;
    const uint32_t pressBits = oneButton ? kOneButtonPress : (kTwoButtonLeftPress | kTwoButtonRightPress);
    if (!CPDFilter::AreButtonActionsEnabled() || !(status & pressBits))
    {
        m_uLastClickAction = 0;
        return;
    }
    if (!(packet->FingerState & eFSProximity))
    {
        if (IsFingerDown())
            action = m_uLastClickAction;
        return;
    }

    if (!oneButton)
    {
        // The two buttons under the pad, each only under its own zone when the pad can tell.
        const bool zoneCheck = device->m_eDeviceType == edtTouchPad && (device->m_ulCapabilities & 0x20) &&
                               m_bEnable2BtnKnapdeckFingerInBtnZoneCheck;
        if ((status & kTwoButtonLeftPress) && (!zoneCheck || f0->IsInLeftButtonZone(packet, 0)))
            action |= kActionLeft;
        if ((status & kTwoButtonRightPress) && (!zoneCheck || f0->IsInRightButtonZone(packet, 0)))
            action |= kActionRight;
    }
    else
    {
        if ((m_ulZoneFlags[eZoneLeft] & 1) && f0->IsInLeftButtonZone(packet, 0))
            action |= kActionLeft;
        if ((m_ulZoneFlags[eZoneRight] & 1) && f0->IsInRightButtonZone(packet, 0))
            action |= kActionRight;
        if (device->IsNonStdLocKnapdeck())
        {
            if ((m_ulZoneFlags[eZoneMiddle] & 1) &&
                f0->IsInButtonZone(packet, f0->m_ulMiddleButtonZoneL, f0->m_ulMiddleButtonZoneR,
                                   f0->m_ulMiddleButtonZoneT, f0->m_ulMiddleButtonZoneB))
                action |= kActionMiddle;
            if (StickBehindPad())
            {
                if ((m_ulZoneFlags[eZoneSlaveLeft] & 1) && f0->IsInSlaveLeftButtonZone(packet))
                    action |= kActionSlaveLeft;
                if ((m_ulZoneFlags[eZoneSlaveRight] & 1) && f0->IsInSlaveRightButtonZone(packet))
                    action |= kActionSlaveRight;
                if ((m_ulZoneFlags[eZoneSlaveMiddle] & 1) && f0->IsInSlaveMiddleButtonZone(packet))
                    action |= kActionSlaveMiddle;
            }
            // Overlapping zones: both rights give way when both lefts and a slave zone are hit.
            if ((action & kActionSlaveBits) && (action & kActionMainBits) && (action & (kActionRight | kActionSlaveRight)) &&
                (action & (kActionLeft | kActionSlaveLeft)))
                action &= ~(kActionRight | kActionSlaveRight);
        }
    }
    m_uLastClickAction = action;
}

// --- Presswise ---

void CMFFilter::DecodePresswiseClicking(uint32_t status, SProcessedPacket* packet, uint32_t& action)
{
    CTPFilter* f0 = GetFingerFilter(0);
    if (!packet || !f0 || !m_pDevice)
        return;
    CPDWMSwitcher& switcher = m_pDevice->GetPDWMSwitcher();
    action = 0;

    if (!CPDFilter::AreButtonActionsEnabled() || !(status & kOneButtonPress))
    {
        // A press shorter than the decision reports its decision at the release.
        if (m_uPresswiseClickPackets >= 1 && m_uPresswiseClickPackets < kPresswisePackets)
            action = m_uLastClickAction;
        m_uLastClickAction = m_uPresswiseFingers = m_uPresswiseExcluded = m_uPresswiseClickPackets = 0;
        switcher.RemoveNubletButtons(kLentStickMiddle);
    }
    else
    {
        bool evaluate = false;
        if (packet->FingerIndex == 0)
        {
            if (m_uPresswiseClickPackets < kPresswisePackets + 1)
                ++m_uPresswiseClickPackets;
            evaluate = m_uPresswiseClickPackets <= kPresswisePackets;
        }
        else if (m_uPresswiseClickPackets == 0)
        {
            m_uPresswiseClickPackets = 1;
            evaluate = true;
        }
        if (!evaluate)
            // Another finger's packet reports what the primary finger's packets report.
            action = m_uPresswiseClickPackets >= kPresswisePackets ? m_uLastClickAction : 0;
        else
            action = PresswiseDecision(f0);
    }

    if (action)
        switcher.ClearMotionAccumulations();
}

uint32_t CMFFilter::PresswiseDecision(CTPFilter* f0)
{
    CPDWMSwitcher& switcher = m_pDevice->GetPDWMSwitcher();
    CFilterDevice* stick = StickBehindPad();
    auto inZone = [f0](const SProcessedPacket* q, uint32_t l, uint32_t r, uint32_t t, uint32_t b) {
        return f0->PointInArea(q, l, r, t, b) != 0;
    };
    auto inSlaveMiddle = [&](const SProcessedPacket* q) {
        return inZone(q, f0->m_ulSlaveMiddleButtonZoneL, f0->m_ulSlaveMiddleButtonZoneR,
                      f0->m_ulSlaveMiddleButtonZoneT, f0->m_ulSlaveMiddleButtonZoneB);
    };
    auto inMiddle = [&](const SProcessedPacket* q) {
        return inZone(q, f0->m_ulMiddleButtonZoneL, f0->m_ulMiddleButtonZoneR, f0->m_ulMiddleButtonZoneT,
                      f0->m_ulMiddleButtonZoneB);
    };

    // The landed fingers: those that take no part, and where the others rest.
    uint32_t onPad = 0, excluded = 0, left = 0, right = 0, slaveMiddle = 0, middle = 0;
    CTPFilter* newest = nullptr;
    uint32_t newestIndex = 0;
    for (uint32_t i = 0; i < GetNumFilters(); ++i)
    {
        CTPFilter* finger = m_pFingerFilters[i];
        if (!finger || !finger->m_bLanded)
            continue;
        const SProcessedPacket* q = finger->GetLastProcessedPacket(i);
        if (!q)
            continue;
        if (!newest || static_cast<int32_t>(finger->m_LandedPacket.TimeStamp - newest->m_LandedPacket.TimeStamp) > 0)
        {
            newest = finger;
            newestIndex = i;
        }
        if (Excluded(q))
        {
            ++excluded;
            continue;
        }
        ++onPad;
        const SProcessedPacket* landing = &finger->m_LandedPacket;
        const bool stayed = finger->m_bLandedLatch != 0;
        if (q->ExtendedState & eESInRightButtonArea)
            right += stayed ? 1 : 0;
        if (q->ExtendedState & eESInLeftButtonArea)
            left += stayed ? 1 : 0;
        if (!(q->ExtendedState & (eESInLeftButtonArea | eESInRightButtonArea)))
        {
            if (stick && (m_ulZoneFlags[eZoneSlaveMiddle] & 1) && inSlaveMiddle(q))
                slaveMiddle += (landing->FingerState & eFSProximity) && inSlaveMiddle(landing) ? 1 : 0;
            else if ((m_ulZoneFlags[eZoneMiddle] & 1) && inMiddle(q))
                middle += inMiddle(landing) ? 1 : 0;
        }
    }

    uint32_t action = 0;
    const uint32_t working = switcher.CurrentWorkingState();
    if (stick && (working == eWorkingStick || working == eWorkingInterim))
    {
        // The stick is in use: the pad's press is the stick's buttons.
        action = (m_ulZoneFlags[eZoneSlaveLeft] & 1) ? kActionSlaveLeft : 0;
        if (!newest)
        {
            if (excluded)
                action = 0;
        }
        else if (const SProcessedPacket* q = newest->GetLastProcessedPacket(newestIndex))
        {
            if (Excluded(q))
                action = 0;
            else if ((m_ulZoneFlags[eZoneSlaveMiddle] & 1) && inSlaveMiddle(q))
            {
                action = kActionSlaveMiddle;
                switcher.AddNubletButtons(kLentStickMiddle);
            }
            else if ((m_ulZoneFlags[eZoneSlaveRight] & 1) &&
                     inZone(q, f0->m_ulSlaveRightButtonZoneL, f0->m_ulSlaveRightButtonZoneR,
                            f0->m_ulSlaveRightButtonZoneT, f0->m_ulSlaveRightButtonZoneB))
                action = kActionSlaveRight;
        }
        if (onPad == 1 && working == eWorkingInterim && right)
            action = kActionRight;
    }
    else if (excluded && onPad == 0)
        action = 0;
    else if (onPad == 1)
    {
        if (slaveMiddle && stick)
        {
            action = kActionSlaveMiddle;
            switcher.AddNubletButtons(kLentStickMiddle);
        }
        else if (right)
        {
            action = kActionRight;
            if (m_ulSettings[eMF1FCornerClickAction] == kActionCorner)
                action = (m_ulZoneFlags[eZoneRight] & 1) ? kActionCorner : kActionLeft;
        }
        else if (middle)
            action = kActionMiddle;
        else
            action = kActionLeft;
    }
    else if (onPad == 2)
    {
        if (!(m_pDevice->m_ulForceCapabilities & 0xF))
            action = right == 0 && left == 1 ? kActionLeft : kActionRight;
        else if (left != 1)
            action = kActionRight;
        else
        {
            // One finger rests left: the harder press decides, unless both press alike.
            const SProcessedPacket* first = m_pFingerFilters[0] ? m_pFingerFilters[0]->GetLastProcessedPacket(0) : nullptr;
            const SProcessedPacket* second =
                GetFingerFilter(1) ? m_pFingerFilters[1]->GetLastProcessedPacket(1) : nullptr;
            const uint32_t force0 = first ? first->FingerForce : 0;
            const uint32_t force1 = second ? second->FingerForce : 0;
            const SProcessedPacket* harder = force0 >= force1 ? first : second;
            const uint32_t difference = force0 > force1 ? force0 - force1 : force1 - force0;
            if (right == 1 && harder && (harder->ExtendedState & eESInRightButtonArea))
                action = kActionRight;
            else
                action = difference < m_ulSettings[eMF2FForceDiffThreshold] ? kActionRight : kActionLeft;
        }
    }
    else if (onPad >= 3)
    {
        const int64_t free = static_cast<int64_t>(onPad) - left - right;
        if (free == 3)
            action = m_ulSettings[eMF3FClickAction];
        else if (free >= 4)
            action = m_ulSettings[eMF4FClickAction];
        else if (free == 2)
            action = kActionRight;
        else
            action = kActionLeft;
    }
    else
        action = kActionLeft;

    // The decision counts more when more fingers are excluded, or more are on the pad.
    if (m_uPresswiseClickPackets == 1 || excluded > m_uPresswiseExcluded ||
        (onPad > m_uPresswiseFingers && excluded >= m_uPresswiseExcluded))
    {
        m_uLastClickAction = action;
        m_uPresswiseFingers = onPad;
        m_uPresswiseExcluded = excluded;
    }
    return m_uPresswiseClickPackets >= kPresswisePackets ? m_uLastClickAction : 0;
}
