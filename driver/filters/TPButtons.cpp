// Physical buttons and clickable-pad button areas of the touchpad filter: the press of a pad that
// is itself the button, decoded into left, right, middle, corner and stick buttons by where the
// fingers lie or by how many there are; the finger-count button actions; the forcing of a
// two-finger press into a one-finger one; and the two latches kept while fingers are down.
#include "TPFilter.h"

#include "PDWMSwitcher.h"
#include "PalmDetect.h"
#include "FilterDevice.h"

#include <cmath>

namespace
{
// Extended capability word 4 of the one-button clickable kind (its press is the raw middle button).
const uint32_t kOneButtonClickPad = 0x100000;
const uint32_t kOneButtonPressBits = eRawMiddleButton;
const uint32_t kTwoButtonPressBits = eRawLeftButton | eRawRightButton;
// "KnapdeckButtonMode": decode by areas, decode by finger count, finger-count actions, finger
// count from the any-area test.
const uint32_t kModeAreas = 0x1;
const uint32_t kModeFingerCount = 0xc;
const uint32_t kModeFingerCountActions = 0x1c;
const uint32_t kModeCountFromAreas = 0x20;
// Decoded buttons, as raw button bits the filter base maps.
const uint32_t kDecodedLeft = eRawLeftButton;
const uint32_t kDecodedMiddle = eRawMiddleButton;
const uint32_t kDecodedSlaveLeft = eRawExtendedButton1;
const uint32_t kDecodedSlaveRight = eRawExtendedButton2;
const uint32_t kDecodedSlaveMiddle = eRawExtendedButton3;
// What a re-decision within the debounce time starts from.
const uint32_t kRedecidedBits = eRawRightButton | eRawMiddleButton | eRawLeftButton | eRawExtendedButton1 |
                                 eRawExtendedButton2 | eRawExtendedButton3 | eRawExtendedButton4;
// "Force2FClickTo1FClickOrNoClick": test the two fingers' areas; a corner press decodes nothing;
// both fingers in the same area also count.
const uint32_t kForceByAreas = 0x1;
const uint32_t kForceCornerNoClick = 0x2;
const uint32_t kForceSameArea = 0x4;
}  // namespace

// --- Finger count ---

uint32_t CTPFilter::GetFWFingerCount(SRawPacket* raw)
{
    uint32_t status = 0;
    uint8_t z = 0;
    if (raw)
    {
        const uint32_t* statusWord = raw->Status();
        status = statusWord ? *statusWord : 0;
        if (raw->PacketType == ePacketAbsolute)
            z = raw->Absolute.Z;
        else if (raw->PacketType == ePacketExtendedWMode && raw->ExtendedW.SubType == eExtPacketSecondaryFinger)
            z = raw->ExtendedW.SecondaryFinger.Z;
    }
    return GetFWFingerCount(status, z);
}

uint32_t CTPFilter::GetFWFingerCount(uint32_t status, uint8_t z)
{
    if (m_pDevice && (m_pDevice->m_ulExtCapabilities1 & kExtCaps1FingerCounts) && m_ulFingerCountWord)
        return m_ulFingerCountWord & kExtraFingerCountMask;
    if (status & eRawThreeFingers)
        return 3;
    if (status & eRawTwoFingers)
        return 2;
    if (IsFinger(z))
        return 1;
    return (status & eRawOneFinger) ? 1 : 0;
}

// --- The latches kept while fingers are down ---

void CTPFilter::UpdateButtonAreaLatches(SProcessedPacket* packet, uint32_t fingerCount)
{
    CFilterDevice* device = m_pDevice;
    if (!packet || !device || !IsClickPad())
        return;

    if ((device->m_ulExtCapabilities4 & kExtCaps4ClickPadMask) == kOneButtonClickPad)
    {
        if (fingerCount != m_ulPrevFingerCount)
            m_bTwoFingerRestLatch = 0;
        else if (fingerCount == 2 && !m_bTwoFingerRestLatch && !IsInLeftButtonZone(packet, 1) &&
                 !IsInRightButtonZone(packet, 1))
            m_bTwoFingerRestLatch = 1;
    }

    // The packet being made has no kind yet: the device marks it a finger's own afterwards.
    const bool ownPacket = packet->PacketKind == ePacketKindFinger || packet->PacketKind == ePacketKindNone;
    if (device->IsPacketGroupMode() || fingerCount != 2 || !ownPacket || packet->FingerIndex < 0)
        return;
    const uint32_t sequence = packet->SequenceNumber;
    for (uint32_t i = 1; i <= 5 && i < sequence; ++i)
    {
        const SProcessedPacket* entry = device->FindQPacket(sequence - i);
        if (!entry || entry->SequenceNumber != sequence - i)
            break;
        if (!(entry->FingerState & eFSFingerDown) || entry->PacketKind != ePacketKindFinger ||
            entry->FingerIndex < 0)
            continue;
        const bool otherFinger = m_bFingerFilter ? FingerCountOf(*entry) >= 2 : entry->FingerIndex == 1;
        if (!otherFinger)
            continue;
        if (PointInArea(entry, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
            m_ButtonZoneManager.FindZoneUnderFinger(entry, 1) ||
            PointInArea(entry, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                        m_ulRightButtonZoneB) ||
            m_ButtonZoneManager.FindZoneUnderFinger(entry, 2))
            m_bRestingFingerInArea = 1;
        break;
    }
}

// --- Two-finger press forcing ---

int CTPFilter::Force2FClickingTo1FClickingOrNoClicking(SProcessedPacket* packet, int& forceOneFinger, int& left,
                                                       int& right, int& corner)
{
    if (!packet)
        return 0;
    CFilterDevice* device = m_pDevice;
    if (m_ulForce2FClickTo1FClickOrNoClick & kForceByAreas)
    {
        const SProcessedPacket* previous = nullptr;
        if (device)
        {
            const uint32_t sequence = packet->SequenceNumber;
            const uint32_t number = sequence ? sequence - 1 : device->GetNewestSequenceNumber();
            if (number)
            {
                previous = device->FindQPacket(number);
                if (previous && (previous->SequenceNumber != number || previous->FingerIndex != 1))
                {
                    previous = number > 1 ? device->FindQPacket(number - 1) : nullptr;
                    if (previous && previous->SequenceNumber != number - 1)
                        previous = nullptr;
                }
                else if (previous && previous->SequenceNumber != number)
                    previous = nullptr;
            }
        }
        if (previous)
        {
            const uint32_t mine = packet->ExtendedState & (eESInLeftButtonArea | eESInRightButtonArea);
            const uint32_t theirs = previous->ExtendedState & (eESInLeftButtonArea | eESInRightButtonArea);
            const bool crossed = ((mine & eESInLeftButtonArea) && (theirs & eESInRightButtonArea)) ||
                                 ((mine & eESInRightButtonArea) && (theirs & eESInLeftButtonArea));
            const bool same = (m_ulForce2FClickTo1FClickOrNoClick & kForceSameArea) && (mine & theirs);
            if (crossed || same)
            {
                forceOneFinger = 0;
                left = 1;
                right = 0;
                corner = 1;
                return 1;
            }
        }
        if (IsInButtonZone(packet, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT,
                           m_ulLeftButtonZoneB) ||
            m_ButtonZoneManager.IsInZones(device, packet, 1))
            forceOneFinger = 1;
        else if (IsInButtonZone(packet, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                                m_ulRightButtonZoneB) ||
                 m_ButtonZoneManager.IsInZones(device, packet, 2))
        {
            forceOneFinger = 0;
            right = 0;
            corner = 1;
        }
    }
    if (m_pPalmDetect && m_pPalmDetect->IsPalmOnPad(0) && m_pPalmDetect->IsPalmDetect1Palm1FingerEnabled())
        forceOneFinger = 1;
    return 0;
}

// --- Press decoding ---

void CTPFilter::ProcessPhysicalButtons(uint32_t rawButtons, SProcessedPacket* packet)
{
    if (!packet)
        return;
    CFilterDevice* device = m_pDevice;
    CPDFilter* top = device ? device->GetFilter() : nullptr;
    if (top && top->IsMultiFingerFilter())
        return;
    if (rawButtons & eRawButtonMask)
        CancelLockingDrag(0);
    if (!device || !IsClickPad())
    {
        CPDFilter::ProcessPhysicalButtons(rawButtons, packet, 1);
        return;
    }

    SClickDecoding click;
    // The click state lives in the device's top filter (this one when it is alone).
    click.keeper = top ? top : this;
    click.oneButton = (device->m_ulExtCapabilities4 & kExtCaps4ClickPadMask) == kOneButtonClickPad;
    const uint32_t pressBits = click.oneButton ? kOneButtonPressBits : kTwoButtonPressBits;
    const bool pressed = (rawButtons & pressBits) != 0;
    uint32_t passOn = rawButtons & ~pressBits;
    click.fingerCountMode = (m_ulKnapdeckButtonMode & kModeFingerCount) != 0;
    click.nonStandard = device->IsNonStdLocKnapdeck() != 0;
    click.now = packet->TimeStamp;
    click.fingers = (packet->FingerState & eFSFingerDown) ? FingerCountOf(*packet)
                                                           : static_cast<uint32_t>(IsInAnyButtonZone(packet));
    click.present =
        (m_ulKnapdeckButtonMode & kModeCountFromAreas) ? IsInAnyButtonZone(packet) != 0 : click.fingers != 0;
    click.state = click.keeper->GetKnapdeckState();
    click.decoded = click.keeper->GetDecodedButtons();
    click.debounceStart = click.keeper->GetMultiFingerDebounceStartTime();
    click.firstDown = click.keeper->GetFingerInitDownTime();
    click.maxCount = click.keeper->GetMaxFingerCountInButtonClicking();
    click.debounce = m_ulKnapdeckDebounceTime;

    if (click.fingerCountMode)
        MoveClickStateWithFingerCount(click);

    if (pressed && AreButtonActionsEnabled())
        ProcessClickPadPress(rawButtons, packet, click);
    else
        passOn = ProcessClickPadRelease(passOn, pressBits, packet, click);

    click.keeper->SetKnapdeckState(click.state);
    click.keeper->SetDecodedButtons(click.decoded);
    click.keeper->SetMultiFingerDebounceStartTime(click.debounceStart);
    click.keeper->SetFingerInitDownTime(click.firstDown);
    click.keeper->SetMaxFingerCountInButtonClicking(click.maxCount);

    const uint32_t bits = pressed && AreButtonActionsEnabled() ? passOn | click.decoded : passOn;
    CPDFilter::ProcessPhysicalButtons(bits, packet, click.fingerCountMode ? 0 : 1);
}

void CTPFilter::MoveClickStateWithFingerCount(SClickDecoding& click) const
{
    const uint32_t n = click.fingers;
    if (n && click.firstDown == 0)
        click.firstDown = click.now;
    const bool soonAfterDown = click.firstDown != 0 && click.now - click.firstDown < click.debounce;
    uint32_t& state = click.state;
    if (state == eKnapdeckIdle && n)
        state = n >= 2 ? eKnapdeckTwoFingersCounted : eKnapdeckOneFingerCounted;
    else if ((state == eKnapdeckOneFingerCounted || state == eKnapdeckOneFingerHeld) && n >= 2 && click.present &&
             soonAfterDown)
        state = state == eKnapdeckOneFingerCounted ? eKnapdeckTwoFingersCounted : eKnapdeckDecoded;
    else if (state == eKnapdeckTwoFingersCounted && n == 1)
        state = eKnapdeckOneFingerCounted;
}

void CTPFilter::RecordButtonChange(const SClickDecoding& click, SProcessedPacket* packet)
{
    click.keeper->SetLastButtonChangeSeqNo(packet->SequenceNumber ? packet->SequenceNumber
                                                                  : m_pDevice->GetNewestSequenceNumber() + 1);
    click.keeper->SetLastButtonChangeGrpNo(packet->GroupSequenceNumber);
}

void CTPFilter::SuppressMotionAfterClickEdge(SProcessedPacket* packet)
{
    if (m_ulClickSuppressPackets)
    {
        --m_ulClickSuppressPackets;
        SuppressMotionOnCurrentPacket(packet);
    }
}

void CTPFilter::DecodeFingerCountPress(uint32_t rawButtons, SProcessedPacket* packet, SClickDecoding& click,
                                       SPressedButtons& buttons)
{
    uint32_t fingers = 1;
    if (rawButtons & eRawThreeFingers)
    {
        buttons.middle = 1;
        fingers = 3;
    }
    else if (rawButtons & eRawTwoFingers)
    {
        buttons.right = 1;
        fingers = 2;
    }
    else
        buttons.left = 1;
    if (click.debounceStart == 0)
    {
        click.debounceStart = click.now;
        click.maxCount = fingers;
    }
    else if (click.now - click.debounceStart < click.debounce)
    {
        // Fewer fingers than earlier in the press: one lifted, the press keeps its larger decision.
        if (fingers < click.maxCount)
        {
            if (buttons.left && (click.decoded & m_ulPhysButtonForRightClick))
            {
                buttons.left = 0;
                buttons.right = 1;
            }
            else if (buttons.left && (click.decoded & kDecodedMiddle))
            {
                buttons.left = 0;
                buttons.middle = 1;
            }
            else if (buttons.right && (click.decoded & kDecodedMiddle))
            {
                buttons.right = 0;
                buttons.middle = 1;
            }
        }
        else if (fingers > click.maxCount)
            click.maxCount = fingers;
    }
    if (m_pPalmDetect && m_pPalmDetect->IsPalmOnPad(0) && m_pPalmDetect->IsPalmDetect1Palm1FingerEnabled())
    {
        buttons.left = 0;
        buttons.middle = 0;
        buttons.right = 1;
    }
    if (buttons.right)
        ForceTwoFingerPress(packet, click, buttons);
}

// A two-finger press that is one finger pressing beside a resting one.
void CTPFilter::ForceTwoFingerPress(SProcessedPacket* packet, SClickDecoding& click, SPressedButtons& buttons)
{
    const uint32_t state = click.state;
    const bool withinDebounce = click.now - click.debounceStart < click.debounce;
    const bool afterDown = click.firstDown != 0 && click.now - click.firstDown > click.debounce;
    const bool oneFingerBefore = state == eKnapdeckOneFingerCounted || state == eKnapdeckOneFingerHeld;
    bool call = false;
    int forceOneFinger = 0;
    if (state == eKnapdeckDecoded && withinDebounce)
        call = true;
    else if (oneFingerBefore && click.present && afterDown)
    {
        call = true;
        forceOneFinger = 1;
    }
    else if (oneFingerBefore || state == eKnapdeckTwoFingersCounted)
    {
        call = !(packet->PacketKind == ePacketKindInterpolated && m_ulMaxValidDistanceOfTwoFingersFor2FClicking);
        if (call && m_ulMaxValidDistanceOfTwoFingersFor2FClicking)
        {
            const SProcessedPacket* other = nullptr;
            const uint32_t sequence = packet->SequenceNumber;
            for (uint32_t i = 1; i <= 5 && i < sequence; ++i)
            {
                const SProcessedPacket* entry = m_pDevice->FindQPacket(sequence - i);
                if (!entry || entry->SequenceNumber != sequence - i)
                    break;
                if (entry->FingerIndex == 1)
                {
                    other = entry;
                    break;
                }
            }
            if (other)
            {
                const double dx = static_cast<double>(packet->RawX) - static_cast<double>(other->RawX);
                const double dy = static_cast<double>(packet->RawY) - static_cast<double>(other->RawY);
                const uint32_t distance = static_cast<uint32_t>(std::sqrt(dx * dx + dy * dy));
                forceOneFinger = distance > m_ulMaxValidDistanceOfTwoFingersFor2FClicking ? 1 : 0;
            }
        }
    }
    if (!call)
        return;
    Force2FClickingTo1FClickingOrNoClicking(packet, forceOneFinger, buttons.left, buttons.right, buttons.corner);
    if (forceOneFinger)
    {
        buttons.left = 1;
        buttons.right = 0;
        click.state = eKnapdeckOneFingerHeld;
    }
}

void CTPFilter::DecodeAreaPress(uint32_t rawButtons, SProcessedPacket* packet, const SClickDecoding& click,
                                SPressedButtons& buttons)
{
    if (!click.oneButton)
    {
        if (m_bEnable2BtnKnapdeckFingerInBtnZoneCheck && (m_pDevice->m_ulCapabilities & 0x20))
        {
            buttons.left = (rawButtons & eRawLeftButton) && IsInLeftButtonZone(packet, 0);
            buttons.right = (rawButtons & eRawRightButton) && IsInRightButtonZone(packet, 0);
        }
        else
        {
            buttons.left = (rawButtons & eRawLeftButton) != 0;
            buttons.right = (rawButtons & eRawRightButton) != 0;
        }
        return;
    }
    buttons.left = (m_ulLeftButtonZoneFlags & 1) && IsInLeftButtonZone(packet, 0);
    buttons.right = (m_ulRightButtonZoneFlags & 1) && IsInRightButtonZone(packet, 0);
    if (click.nonStandard)
    {
        buttons.middle = (m_ulMiddleButtonZoneFlags & 1) &&
                         IsInButtonZone(packet, m_ulMiddleButtonZoneL, m_ulMiddleButtonZoneR, m_ulMiddleButtonZoneT,
                                        m_ulMiddleButtonZoneB);
        buttons.slaveLeft = (m_ulSlaveLeftButtonZoneFlags & 1) && IsInSlaveLeftButtonZone(packet);
        buttons.slaveRight = (m_ulSlaveRightButtonZoneFlags & 1) && IsInSlaveRightButtonZone(packet);
        buttons.slaveMiddle = (m_ulSlaveMiddleButtonZoneFlags & 1) && IsInSlaveMiddleButtonZone(packet);
        if ((buttons.slaveLeft || buttons.slaveRight || buttons.slaveMiddle) && (buttons.left || buttons.right))
        {
            buttons.right = 0;
            buttons.slaveRight = 0;
        }
    }
    else if (buttons.left && buttons.right && m_bTwoFingerRestLatch)
    {
        buttons.left = !IsInLeftButtonZone(packet, 1);
        buttons.right = !IsInRightButtonZone(packet, 1);
    }
}

// A stick behind the pad: its buttons are areas of the pad.
void CTPFilter::MapPressToStickButtons(SProcessedPacket* packet, const SClickDecoding& click,
                                       SPressedButtons& buttons)
{
    CFilterDevice* stick = m_pDevice->GetPassThruDevice();
    if (!stick || (stick->m_eDeviceType != edtOrvaneStick && stick->m_eDeviceType != edtNublet))
        return;
    if (buttons.left)
    {
        if ((m_ulSlaveRightButtonZoneFlags & 1) && IsInSlaveRightButtonZone(packet))
        {
            buttons.left = 0;
            buttons.slaveRight = 1;
        }
        else if (click.nonStandard && (m_ulSlaveMiddleButtonZoneFlags & 1) && IsInSlaveMiddleButtonZone(packet))
        {
            buttons.left = 0;
            buttons.slaveMiddle = 1;
        }
        else if (click.nonStandard && (m_ulSlaveLeftButtonZoneFlags & 1) && IsInSlaveLeftButtonZone(packet))
        {
            buttons.left = 0;
            buttons.slaveLeft = 1;
        }
    }
    if (click.nonStandard && buttons.right &&
        m_pDevice->GetPDWMSwitcher().CurrentWorkingState() == eWorkingStick)
    {
        buttons.right = 0;
        buttons.left = 1;
    }
    if (buttons.left && !buttons.corner && (m_ulRightButtonZoneFlags & 1) && IsInRightButtonZone(packet, 1))
    {
        buttons.left = 0;
        buttons.corner = 1;
    }
}

void CTPFilter::ProcessClickPadPress(uint32_t rawButtons, SProcessedPacket* packet, SClickDecoding& click)
{
    SPressedButtons buttons;
    uint32_t& state = click.state;
    // Decided whatever the click state: a left click by finger count, else by the areas.
    const bool noFingerLeft = m_bKnapdeckLeftClickWithNoFinger && !(packet->FingerState & eFSProximity);
    if (noFingerLeft && click.fingerCountMode)
    {
        buttons.left = 1;
        if (click.firstDown == 0)
            click.firstDown = click.now;
        if (click.debounceStart == 0)
        {
            click.debounceStart = click.now;
            click.maxCount = 1;
        }
    }
    else if (click.fingerCountMode && packet->FingerIndex == 0 && click.fingers)
        DecodeFingerCountPress(rawButtons, packet, click, buttons);
    else if (!click.fingerCountMode && (m_ulKnapdeckButtonMode & kModeAreas))
    {
        DecodeAreaPress(rawButtons, packet, click, buttons);
        if (!click.oneButton && click.debounceStart == 0)
            click.debounceStart = click.now;
    }
    MapPressToStickButtons(packet, click, buttons);

    // A light press is ignored once: the finger may only be arriving.
    bool ignored = false;
    if (!(packet->FingerState & eFSProximity) && !noFingerLeft && (buttons.left || buttons.right) &&
        !m_bLowZPressSeen)
    {
        m_bLowZPressSeen = 1;
        ignored = true;
    }

    const bool clickHeld = state == eKnapdeckDecoded || state == eKnapdeckOneFingerHeld;
    const bool withinDebounce = click.debounceStart != 0 && click.now - click.debounceStart < click.debounce &&
                                (click.fingerCountMode || !click.oneButton);
    if (!ignored && (state < eKnapdeckDecoded || withinDebounce || noFingerLeft))
    {
        if (buttons.Any())
        {
            const bool unlandedTwoFingerLeft =
                m_bFingerFilter && click.fingers >= 2 && buttons.left && !m_bLandedInButtonZone;
            m_ulClickSuppressPackets = unlandedTwoFingerLeft ? 0 : m_ulKnapdeckButtonPacketSuppressLimit;
            if (withinDebounce && clickHeld)
                click.decoded &= ~kRedecidedBits;
            // Without a finger-count decision the press is decided at once.
            if (state != eKnapdeckOneFingerHeld)
                state = eKnapdeckDecoded;
            const bool noClick =
                buttons.left && buttons.corner && (m_ulForce2FClickTo1FClickOrNoClick & kForceCornerNoClick);
            if (!noClick)
            {
                // Right replaces what an earlier packet of the press decided; a finger in both
                // areas keeps both.
                if (buttons.right)
                    click.decoded = m_ulPhysButtonForRightClick;
                if (buttons.left)
                    click.decoded |= kDecodedLeft;
                if (buttons.middle)
                    click.decoded |= kDecodedMiddle;
                if (buttons.corner)
                    click.decoded |= m_ulPhysButtonForCornerClick;
                if (buttons.slaveLeft)
                    click.decoded |= kDecodedSlaveLeft;
                if (buttons.slaveRight)
                    click.decoded |= kDecodedSlaveRight;
                if (buttons.slaveMiddle)
                    click.decoded |= kDecodedSlaveMiddle;
            }
            m_bTapCandidate = 0;
        }
        else
            state = state == eKnapdeckIdle ? eKnapdeckPressedUndecided : eKnapdeckPressedAgain;
    }

    // A click edge: the motion since the finger came to rest goes back, and the next packets'
    // motion is held.
    if (!withinDebounce && (state == eKnapdeckDecoded || state == eKnapdeckOneFingerHeld))
    {
        if (m_bUnrollArmed)
        {
            UnrollButtonClickPacketsIfRequired(packet, click.fingers);
            RecordButtonChange(click, packet);
            m_bUnrollArmed = 0;
        }
        SuppressMotionAfterClickEdge(packet);
    }
    if (m_bFingerFilter && (rawButtons & eRawButtonMask))
        m_bTapCandidate = 0;
    // A decided click is no wish to move: the pad's motion toward winning back starts again.
    if (click.fingerCountMode && click.decoded)
        m_pDevice->GetPDWMSwitcher().ClearMotionAccumulations();
}

uint32_t CTPFilter::ProcessClickPadRelease(uint32_t passOn, uint32_t pressBits, SProcessedPacket* packet,
                                           SClickDecoding& click)
{
    uint32_t& state = click.state;
    const bool clickHeld = state == eKnapdeckDecoded || state == eKnapdeckOneFingerHeld;
    if (state == eKnapdeckDecoded || (state >= eKnapdeckOneFingerHeld && state <= eKnapdeckMultiFingerLast))
        m_bTapCandidate = 0;
    const bool withinDebounce = click.debounceStart != 0 && click.now - click.debounceStart < click.debounce;
    const uint32_t leaving = state;
    if (click.fingerCountMode)
    {
        if (clickHeld && (withinDebounce || click.decoded))
            passOn = (passOn & ~pressBits) | click.decoded;
        if (!(packet->FingerState & eFSFingerDown) && !IsInAnyButtonZone(packet))
        {
            SProcessedPacket* previous = PreviousPacket(packet);
            if (!previous || (!(previous->FingerState & eFSFingerDown) && !IsInAnyButtonZone(previous)))
            {
                click.firstDown = 0;
                state = eKnapdeckIdle;
            }
        }
    }
    else
        state = eKnapdeckIdle;
    m_bLowZPressSeen = 0;
    if (clickHeld && click.decoded && !m_bUnrollArmed)
    {
        UnrollButtonClickPacketsIfRequired(packet, click.fingers);
        const bool unlanded = m_bFingerFilter && leaving == eKnapdeckOneFingerHeld && !m_bLandedInButtonZone;
        m_ulClickSuppressPackets = unlanded ? 0 : m_ulKnapdeckButtonPacketSuppressLimit;
        m_bUnrollArmed = 1;
        RecordButtonChange(click, packet);
    }
    SuppressMotionAfterClickEdge(packet);
    click.maxCount = 0;
    click.debounceStart = 0;
    click.decoded = 0;
    return passOn;
}

// --- Finger-count actions ---

void CTPFilter::SetButtonStateBits(SProcessedPacket* packet)
{
    int added = 0;
    if (packet && IsClickPad() && (m_ulKnapdeckButtonMode & kModeFingerCountActions))
    {
        if (packet->FingerState & eFSLeftButton)
        {
            AddActionToState(m_ul1FingerPressButtonAction, packet, 0);
            added = 1;
        }
        if (packet->FingerState & eFSRightButton)
        {
            AddActionToState(m_ul2FingerPressButtonAction, packet, 0);
            added = 1;
        }
        if (packet->FingerState & eFSMiddleButton)
        {
            AddActionToState(m_ul3FingerPressButtonAction, packet, 0);
            added = 1;
        }
    }
    CPDFilter::SetButtonStateBits(packet, added);
}
