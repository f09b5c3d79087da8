// Physical buttons and clickable-pad button areas of the touchpad filter: the press of a pad that
// is itself the button, decoded into left, right, middle, corner and stick buttons by where the
// fingers lie or by how many there are; the finger-count button actions; the forcing of a
// two-finger press into a one-finger one; and the two latches kept while fingers are down.
#include "TPFilter.h"

#include "PDWMSwitcher.h"
#include "PalmDetect.h"
#include "PointingDevice.h"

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
// The pass-through stick kinds whose buttons the pad's areas serve.
const uint32_t kStickWorking = 2;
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
    CPointingDevice* device = m_pDevice;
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
    CPointingDevice* device = m_pDevice;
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
    CPointingDevice* device = m_pDevice;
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
    // The click state lives in the device's top filter (this one when it is alone).
    CPDFilter* keeper = top ? top : this;

    const bool oneButton = (device->m_ulExtCapabilities4 & kExtCaps4ClickPadMask) == kOneButtonClickPad;
    const uint32_t pressBits = oneButton ? kOneButtonPressBits : kTwoButtonPressBits;
    const bool pressed = (rawButtons & pressBits) != 0;
    uint32_t passOn = rawButtons & ~pressBits;
    const bool fingerCountMode = (m_ulKnapdeckButtonMode & kModeFingerCount) != 0;
    const bool nonStandard = device->IsNonStdLocKnapdeck() != 0;
    const uint32_t now = packet->TimeStamp;

    const uint32_t n = (packet->FingerState & eFSFingerDown) ? FingerCountOf(*packet)
                                                              : static_cast<uint32_t>(IsInAnyButtonZone(packet));
    const bool present = (m_ulKnapdeckButtonMode & kModeCountFromAreas) ? IsInAnyButtonZone(packet) != 0 : n != 0;

    uint32_t state = keeper->GetKnapdeckState();
    uint32_t decoded = keeper->GetDecodedButtons();
    uint32_t debounceStart = keeper->GetMultiFingerDebounceStartTime();
    uint32_t firstDown = keeper->GetFingerInitDownTime();
    uint32_t maxCount = keeper->GetMaxFingerCountInButtonClicking();
    const uint32_t debounce = m_ulKnapdeckDebounceTime;

    if (fingerCountMode)
    {
        if (n && firstDown == 0)
            firstDown = now;
        const bool soonAfterDown = firstDown != 0 && now - firstDown < debounce;
        if (state == 0 && n)
            state = n >= 2 ? 5 : 4;
        else if ((state == 4 || state == 6) && n >= 2 && present && soonAfterDown)
            state = state == 4 ? 5 : 2;
        else if (state == 5 && n == 1)
            state = 4;
    }

    // A click edge: the motion since the finger came to rest goes back, and the next packets'
    // motion is held.
    auto recordChange = [&]() {
        keeper->SetLastButtonChangeSeqNo(packet->SequenceNumber ? packet->SequenceNumber
                                                                : device->GetNewestSequenceNumber() + 1);
        keeper->SetLastButtonChangeGrpNo(packet->GroupSequenceNumber);
    };
    auto suppressAfterEdge = [&]() {
        if (m_ulClickSuppressPackets)
        {
            --m_ulClickSuppressPackets;
            SuppressMotionOnCurrentPacket(packet);
        }
    };

    if (pressed && AreButtonActionsEnabled())
    {
        int left = 0, right = 0, middle = 0, corner = 0, slaveLeft = 0, slaveRight = 0, slaveMiddle = 0;
        bool twoFingers = false;
        // Decided whatever the click state: a left click by finger count, else by the areas.
        const bool noFingerLeft = m_bKnapdeckLeftClickWithNoFinger && !(packet->FingerState & eFSProximity);
        if (noFingerLeft && fingerCountMode)
        {
            left = 1;
            if (firstDown == 0)
                firstDown = now;
            if (debounceStart == 0)
            {
                debounceStart = now;
                maxCount = 1;
            }
        }
        else if (fingerCountMode && packet->FingerIndex == 0 && n)
        {
            uint32_t fingers = 1;
            if (rawButtons & eRawThreeFingers)
            {
                middle = 1;
                fingers = 3;
            }
            else if (rawButtons & eRawTwoFingers)
            {
                right = 1;
                fingers = 2;
            }
            else
                left = 1;
            if (debounceStart == 0)
            {
                debounceStart = now;
                maxCount = fingers;
            }
            else if (now - debounceStart < debounce)
            {
                if (fingers < maxCount)
                {
                    if (left && (decoded & m_ulPhysButtonForRightClick))
                    {
                        left = 0;
                        right = 1;
                    }
                    else if (left && (decoded & kDecodedMiddle))
                    {
                        left = 0;
                        middle = 1;
                    }
                    else if (right && (decoded & kDecodedMiddle))
                    {
                        right = 0;
                        middle = 1;
                    }
                }
                else if (fingers > maxCount)
                    maxCount = fingers;
            }
            if (m_pPalmDetect && m_pPalmDetect->IsPalmOnPad(0) && m_pPalmDetect->IsPalmDetect1Palm1FingerEnabled())
            {
                left = 0;
                middle = 0;
                right = 1;
            }
            twoFingers = right != 0;

            // A two-finger press that is one finger pressing beside a resting one.
            if (twoFingers)
            {
                const bool withinDebounce = now - debounceStart < debounce;
                const bool afterDown = firstDown != 0 && now - firstDown > debounce;
                bool call = false;
                int forceOneFinger = 0;
                if (state == 2 && withinDebounce)
                    call = true;
                else if ((state == 4 || state == 6) && present && afterDown)
                {
                    call = true;
                    forceOneFinger = 1;
                }
                else if (state == 4 || state == 5 || state == 6)
                {
                    call = !(packet->PacketKind == ePacketKindInterpolated &&
                             m_ulMaxValidDistanceOfTwoFingersFor2FClicking);
                    if (call && m_ulMaxValidDistanceOfTwoFingersFor2FClicking)
                    {
                        const SProcessedPacket* other = nullptr;
                        const uint32_t sequence = packet->SequenceNumber;
                        for (uint32_t i = 1; i <= 5 && i < sequence; ++i)
                        {
                            const SProcessedPacket* entry = device->FindQPacket(sequence - i);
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
                if (call)
                {
                    Force2FClickingTo1FClickingOrNoClicking(packet, forceOneFinger, left, right, corner);
                    if (forceOneFinger)
                    {
                        left = 1;
                        right = 0;
                        state = 6;
                    }
                }
            }
        }
        else if (!fingerCountMode && (m_ulKnapdeckButtonMode & kModeAreas))
        {
            if (!oneButton)
            {
                if (m_bEnable2BtnKnapdeckFingerInBtnZoneCheck && (device->m_ulCapabilities & 0x20))
                {
                    left = (rawButtons & eRawLeftButton) && IsInLeftButtonZone(packet, 0);
                    right = (rawButtons & eRawRightButton) && IsInRightButtonZone(packet, 0);
                }
                else
                {
                    left = (rawButtons & eRawLeftButton) != 0;
                    right = (rawButtons & eRawRightButton) != 0;
                }
                if (debounceStart == 0)
                    debounceStart = now;
            }
            else
            {
                left = (m_ulLeftButtonZoneFlags & 1) && IsInLeftButtonZone(packet, 0);
                right = (m_ulRightButtonZoneFlags & 1) && IsInRightButtonZone(packet, 0);
                if (nonStandard)
                {
                    middle = (m_ulMiddleButtonZoneFlags & 1) &&
                             IsInButtonZone(packet, m_ulMiddleButtonZoneL, m_ulMiddleButtonZoneR,
                                            m_ulMiddleButtonZoneT, m_ulMiddleButtonZoneB);
                    slaveLeft = (m_ulSlaveLeftButtonZoneFlags & 1) && IsInSlaveLeftButtonZone(packet);
                    slaveRight = (m_ulSlaveRightButtonZoneFlags & 1) && IsInSlaveRightButtonZone(packet);
                    slaveMiddle = (m_ulSlaveMiddleButtonZoneFlags & 1) && IsInSlaveMiddleButtonZone(packet);
                    if ((slaveLeft || slaveRight || slaveMiddle) && (left || right))
                    {
                        right = 0;
                        slaveRight = 0;
                    }
                }
                else if (left && right && m_bTwoFingerRestLatch)
                {
                    left = !IsInLeftButtonZone(packet, 1);
                    right = !IsInRightButtonZone(packet, 1);
                }
            }
        }

        // A stick behind the pad: its buttons are areas of the pad.
        CPointingDevice* stick = device->GetPassThruDevice();
        const bool stickBehind =
            stick && (stick->m_eDeviceType == edtOrvaneStick || stick->m_eDeviceType == edtNublet);
        if (left && stickBehind)
        {
            if ((m_ulSlaveRightButtonZoneFlags & 1) && IsInSlaveRightButtonZone(packet))
            {
                left = 0;
                slaveRight = 1;
            }
            else if (nonStandard && (m_ulSlaveMiddleButtonZoneFlags & 1) && IsInSlaveMiddleButtonZone(packet))
            {
                left = 0;
                slaveMiddle = 1;
            }
            else if (nonStandard && (m_ulSlaveLeftButtonZoneFlags & 1) && IsInSlaveLeftButtonZone(packet))
            {
                left = 0;
                slaveLeft = 1;
            }
        }
        if (stickBehind && nonStandard && right &&
            CPointingDevice::m_sPDWMSwitcher.CurrentWorkingState() == kStickWorking)
        {
            right = 0;
            left = 1;
        }
        if (stickBehind && left && !corner && (m_ulRightButtonZoneFlags & 1) && IsInRightButtonZone(packet, 1))
        {
            left = 0;
            corner = 1;
        }

        // A light press is ignored once: the finger may only be arriving.
        bool ignored = false;
        if (!(packet->FingerState & eFSProximity) && !noFingerLeft && (left || right) && !m_bLowZPressSeen)
        {
            m_bLowZPressSeen = 1;
            ignored = true;
        }

        const bool withinDebounce = debounceStart != 0 && now - debounceStart < debounce &&
                                    (fingerCountMode || !oneButton);
        if (!ignored && (state < 2 || withinDebounce || noFingerLeft))
        {
            const bool any = left || right || middle || corner || slaveLeft || slaveRight || slaveMiddle;
            if (any)
            {
                const bool unlandedTwoFingerLeft = m_bFingerFilter && n >= 2 && left && !m_bLandedInButtonZone;
                m_ulClickSuppressPackets = unlandedTwoFingerLeft ? 0 : m_ulKnapdeckButtonPacketSuppressLimit;
                if (withinDebounce && (state == 2 || state == 6))
                    decoded &= ~kRedecidedBits;
                // Without a finger-count decision the press is decided at once.
                if (state != 6)
                    state = 2;
                const bool noClick = left && corner && (m_ulForce2FClickTo1FClickOrNoClick & kForceCornerNoClick);
                if (!noClick)
                {
                    // Right replaces what an earlier packet of the press decided; a finger in
                    // both areas keeps both.
                    if (right)
                        decoded = m_ulPhysButtonForRightClick;
                    if (left)
                        decoded |= kDecodedLeft;
                    if (middle)
                        decoded |= kDecodedMiddle;
                    if (corner)
                        decoded |= m_ulPhysButtonForCornerClick;
                    if (slaveLeft)
                        decoded |= kDecodedSlaveLeft;
                    if (slaveRight)
                        decoded |= kDecodedSlaveRight;
                    if (slaveMiddle)
                        decoded |= kDecodedSlaveMiddle;
                }
                m_bTapCandidate = 0;
            }
            else
                state = state == 0 ? 1 : 3;
        }

        if (!withinDebounce && (state == 2 || state == 6))
        {
            if (m_bUnrollArmed)
            {
                UnrollButtonClickPacketsIfRequired(packet, n);
                recordChange();
                m_bUnrollArmed = 0;
            }
            suppressAfterEdge();
        }
        if (m_bFingerFilter && (rawButtons & eRawButtonMask))
            m_bTapCandidate = 0;
        // A decided click is no wish to move: the pad's motion toward winning back starts again.
        if (fingerCountMode && decoded)
            CPointingDevice::m_sPDWMSwitcher.ClearMotionAccumulations();
    }
    else
    {
        if (state == 2 || (state >= 6 && state <= 9))
            m_bTapCandidate = 0;
        const bool withinDebounce = debounceStart != 0 && now - debounceStart < debounce;
        const uint32_t leaving = state;
        if (fingerCountMode)
        {
            if ((state == 2 || state == 6) && (withinDebounce || decoded))
                passOn = (passOn & ~pressBits) | decoded;
            if (!(packet->FingerState & eFSFingerDown) && !IsInAnyButtonZone(packet))
            {
                SProcessedPacket* previous = PreviousPacket(packet);
                if (!previous || (!(previous->FingerState & eFSFingerDown) && !IsInAnyButtonZone(previous)))
                {
                    firstDown = 0;
                    state = 0;
                }
            }
        }
        else
            state = 0;
        m_bLowZPressSeen = 0;
        if ((leaving == 2 || leaving == 6) && decoded && !m_bUnrollArmed)
        {
            UnrollButtonClickPacketsIfRequired(packet, n);
            const bool unlanded = m_bFingerFilter && leaving == 6 && !m_bLandedInButtonZone;
            m_ulClickSuppressPackets = unlanded ? 0 : m_ulKnapdeckButtonPacketSuppressLimit;
            m_bUnrollArmed = 1;
            recordChange();
        }
        suppressAfterEdge();
        maxCount = 0;
        debounceStart = 0;
        decoded = 0;
    }

    keeper->SetKnapdeckState(state);
    keeper->SetDecodedButtons(decoded);
    keeper->SetMultiFingerDebounceStartTime(debounceStart);
    keeper->SetFingerInitDownTime(firstDown);
    keeper->SetMaxFingerCountInButtonClicking(maxCount);

    const uint32_t bits = pressed && AreButtonActionsEnabled() ? passOn | decoded : passOn;
    CPDFilter::ProcessPhysicalButtons(bits, packet, fingerCountMode ? 0 : 1);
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
