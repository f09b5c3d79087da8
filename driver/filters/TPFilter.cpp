#include "TPFilter.h"

#include "MillisecondClock.h"
#include "PalmDetect.h"
#include "FilterDevice.h"

#include <cstring>

uint32_t CTPFilter::s_bmkState = 0;

namespace
{
// Z above this is a finger near the pad.
const uint32_t kProximityZ = 7;
// The firmware Z filter counts packets at or below this Z as a light touch.
const uint8_t kFWFilterLowZ = 8;
// The smoothed Z follows Z at once when they differ by more than this.
const uint32_t kSmoothedZJump = 19;
// X at this value carries no position.
const uint32_t kNoPositionMark = 8176;
// A button area side at this bound is open.
const uint32_t kOpenSide = 0xFFFFFFFF;
// The raw extended buttons whose presses the palm detector checks on a pad of sub-type 15.
const uint32_t kExtendedButtons1To5 =
    eRawExtendedButton1 | eRawExtendedButton2 | eRawExtendedButton3 | eRawExtendedButton4 | eRawExtendedButton5;
// The palm detector's keyboard state never reaches these FingerState bits: what is left of a
// packet without a position.
const uint32_t kNoPositionFingerStateMask = eFSLeftButton | eFSRightButton | eFSMiddleButton | eFSLeftPosted |
                                           eFSRightPosted | eFSMiddlePosted | eFSUpButton | eFSDownButton;
// Notification of a lost absolute mapping, and of saved settings.
const uint32_t kNotifyAbsoluteModeEnded = 32;

uint32_t Magnitude(int32_t value) { return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value); }

int32_t ClampMotionSum(int32_t value)
{
    return value > 255 ? 255 : value < -255 ? -255 : value;
}

// The finger count a status word reports: three, two, else bit 3 (one finger).
uint32_t StatusFingerCount(uint32_t status)
{
    if (status & eRawThreeFingers)
        return 3;
    if (status & eRawTwoFingers)
        return 2;
    return (status & eRawOneFinger) ? 1 : 0;
}
}  // namespace

// --- The pipeline ---

int CTPFilter::ProcessPacket(SRawPacket* raw, SProcessedPacket* packet)
{
    if (!raw || !packet)
        return 0;
    if (!m_bFingerFilter)
        SwapPrimaryAndSecondaryFingerPacket(raw);
    NormalizePacket(raw);

    int result;
    switch (raw->PacketType)
    {
    case ePacketExtendedWMode:
        result = ProcessExtendedWModePacket(&raw->ExtendedW, packet);
        break;
    case ePacketTrundix:
        result = ProcessTrundixPacket(&raw->Trundix, packet);
        break;
    case ePacketAbsolute:
    {
        CFilterDevice* device = m_pDevice;
        // Out of the bezel: the sensor needs recalibrating.
        if (device && device->m_lOutOfBezelOffset != -1 && raw->Absolute.Z > device->m_ulOutOfBezelZThreshold)
        {
            const uint32_t* wide = &device->m_ulReportedRange[2];
            const uint32_t* narrow = &device->m_ulReportedRange[0];
            const uint32_t* xRange = device->m_ulRotated ? narrow : wide;
            const uint32_t* yRange = device->m_ulRotated ? wide : narrow;
            const uint32_t offset = static_cast<uint32_t>(device->m_lOutOfBezelOffset);
            const uint32_t x = static_cast<uint32_t>(raw->Absolute.X);
            const uint32_t y = static_cast<uint32_t>(raw->Absolute.Y);
            if (x < xRange[0] + offset || x > xRange[1] - offset || y < yRange[0] + offset || y > yRange[1] - offset)
                RequestRecal();
        }
        if (m_ulFWFilterEnable && IsPacketShouldBeSkipedByFWFilter(raw))
            return 0;

        result = ProcessAbsolutePacket(&raw->Absolute, packet);
        if (m_pDriver && m_pDriver->GetFilterTouchPadForStickButtons())
            result = FilterTouchPadForStickButtons(raw, packet);

        // A finger that moved into another button area or zone has not landed there yet.
        if ((packet->ExtendedState ^ m_LandedPacket.ExtendedState) & kExtendedStateAreaMarks)
            m_bLandedLatch = 0;
        if (!IsPacketLanded(packet))
        {
            m_bLanded = 0;
            m_bLandedLatch = 0;
        }
        else if (!IsPacketLanded(&m_LastProcessedPacket))
        {
            m_bLanded = 1;
            m_bLandedLatch = 1;
            m_LandedPacket = *packet;
        }
        m_LastProcessedPacket = *packet;
        break;
    }
    default:
        result = CPDFilter::ProcessPacket(raw, packet);
        break;
    }

    if (CPalmDetect::IsSystemCtrlKeyDown())
        packet->ExtendedState |= eESSystemCtrlKey;

    CPDWMSwitcher& switcher = m_pDevice->GetPDWMSwitcher();
    if (switcher.IsEnabled() && m_pDevice)
    {
        if (m_pDevice->IsDisabled())
            SwitcherStickWorking();
        else
            SwitcherProcessPacket(packet);
    }
    return result;
}

int CTPFilter::ProcessAbsolutePacket(SAbsolutePacket* raw, SProcessedPacket* packet)
{
    // Not const: a detector of classifying devices rewrites doubtful contacts before decoding.
    SAbsolutePacket a = *raw;
    uint32_t status = a.Status;
    CFilterDevice* device = m_pDevice;
    const bool highRate = device && device->m_ulReportRateHigh && m_bFullRate;
    const bool perFinger = device && device->m_ulPacketGroups;
    const bool momentumAllowed = m_ulMomentumMotion && !(device && device->m_bBlockMomentum);

    // One finger, unless the packet reports more.
    if (!device || perFinger || device->m_ulModeByteBit1 || device->m_eDeviceType != edtTouchPad ||
        !(device->m_ulCapabilities & 0x20))
        m_bOneFinger = 1;
    else if (m_ulFingerCountWord)
        m_bOneFinger = (m_ulFingerCountWord & kExtraFingerCountMask) <= 1 ? 1 : 0;
    else
        m_bOneFinger = (status & (eRawThreeFingers | eRawTwoFingers)) ? 0 : 1;

    // A button pressed after lift stops the momentum.
    if ((m_ulUpPackets || m_bRestingMomentum) && m_ulLastPhyButtonState == 0 && (status & eRawButtonMask))
    {
        MomentumMotionStop(1);
        m_bRestingMomentum = 0;
    }
    m_ulLastPhyButtonState = status & eRawButtonMask;

    PalmUpdateFromAbsolutePacket(&a);

    m_XAxis.Position = static_cast<uint32_t>(a.X);
    m_YAxis.Position = static_cast<uint32_t>(a.Y);
    m_ucZ = a.Z;
    uint32_t position = m_XAxis.Position;
    m_XAxis.AdjustLinearity(position);
    position = m_YAxis.Position;
    m_YAxis.AdjustLinearity(position);

    const uint32_t z = m_ucZ;
    UpdateSmoothedZAndHistories(highRate);

    packet->FingerState = 0;
    packet->OSButtons = 0;
    packet->SuppressFlags = 0;
    packet->ExtendedState = m_bSwapped ? static_cast<uint32_t>(eESFiltersSwapped) : 0u;

    if (m_ulPacketCount > 25 && m_bMoistureSuppression && bSuppressArtifact())
        SuppressMotionOnCurrentPacket(packet);

    if (m_bRecalibration)
        RecalibrateByZ(a.W, highRate);
    ++m_ulPacketCount;

    packet->TimeStamp = a.TimeStamp;
    packet->RawX = static_cast<uint32_t>(a.X);
    packet->RawY = static_cast<uint32_t>(a.Y);
    packet->RawZ = a.Z;
    packet->RawZCopy = a.Z;
    packet->RawW = a.ControlBarValue;
    if (m_bFingerFilter || perFinger)
        packet->FingerIndex = a.FingerIndex;
    else
        packet->FilterIndex = static_cast<uint32_t>(packet->FingerIndex);
    packet->WheelDelta = 0;

    const bool fingerDown = IsFinger(m_ucZ) && packet->RawX != 0 && packet->RawY != 0;
    if (fingerDown)
        packet->FingerState |= eFSFingerDown;

    uint32_t count;
    if (m_ulFingerCountWord)
        count = m_ulFingerCountWord & kExtraFingerCountMask;
    else if (status & eRawThreeFingers)
        count = 3;
    else if (status & eRawTwoFingers)
        count = 2;
    else if (IsFinger(m_ucZ))
        count = 1;
    else
        count = (status & eRawOneFinger) ? 1 : 0;

    if (IsClickPad() && fingerDown && !m_bFingerFilter)
        ProcessRestingMomentum(packet, count, momentumAllowed);

    if (z > kProximityZ)
    {
        packet->FingerState |= eFSProximity;
        if (m_bEdgeTapViolated)
        {
            m_ulTapDelayPackets = 0;
            m_ulTapClickPackets = 0;
            m_bTapPending = 0;
        }
    }

    uint32_t kept;
    if (fingerDown)
    {
        SetPacketFingerCountAndContactID(count, packet);
        FingerDownProcessing(packet, count);
        kept = count;
    }
    else
        kept = ProcessFingerUp(packet, status, count);

    uint32_t playbackCount = 0;
    if (ShouldPlaybackMotion(raw, packet, count, fingerDown ? 1 : 0, playbackCount))
    {
        PlayBackClickMotion(packet, playbackCount);
        m_bPlaybackLatch = 1;
    }
    SetPacketFingerInfo(kept, packet);

    packet->W = a.W;
    packet->X = static_cast<int32_t>(m_XAxis.FilteredPosition);
    packet->Y = static_cast<int32_t>(m_YAxis.FilteredPosition);
    packet->Z = static_cast<int32_t>(m_ulSmoothedZ);
    packet->MotionX = static_cast<int32_t>(m_XAxis.FilteredPosition - m_XAxis.PreviousFilteredPosition);
    packet->MotionY = static_cast<int32_t>(m_YAxis.FilteredPosition - m_YAxis.PreviousFilteredPosition);
    packet->MotionZ = static_cast<int32_t>(m_ulSmoothedZ - m_ulPrevSmoothedZ);
    packet->FingerAttribute1 = a.FingerAttribute1;
    std::memcpy(&packet->FingerAttribute2, &raw->FingerAttribute2, sizeof packet->FingerAttribute2);

    if (z >= static_cast<uint32_t>(m_ucTouchThreshold) + (m_bFingerDown ? 1 : 6))
        packet->FingerState |= eFSTouching;
    if (m_bTapCandidate)
        packet->FingerState |= eFSTapCandidate;
    if (status & eRawClientButton15)
        packet->FingerState |= eFSClientButton15;
    if (IsMomentumActive())
        packet->ExtendedState |= eESMomentum;
    if (status & eRawRepeatedPacket)
        packet->ExtendedState |= eESRepeatedPacket;

    status &= ~PalmButtonsInViolation();

    if (device && device->m_eDeviceType == edtTouchPad)
    {
        m_ulDeviceSubType = DeviceSubType();
        if (m_ulDeviceSubType == 15)
        {
            // The check edits the status word that the buttons below are decoded from.
            a.Status = status;
            PalmCheckForMultipleButtonViolations(kExtendedButtons1To5, &a);
            status = a.Status;
        }
    }

    if (z > kProximityZ)
        SetAreaMarks(packet);

    ProcessPhysicalButtons(status, packet);
    ProcessConstrainMotion();

    int32_t momentumX = 0;
    int32_t momentumY = 0;
    if (momentumAllowed && !m_bMomentumTimerRunning)
    {
        momentumX = MomentumMotionInput(m_XAxis);
        momentumY = MomentumMotionInput(m_YAxis);
    }

    CalculatePointerMotion(packet);
    ApplyAntiJitterAlgorithm(packet);

    if (fingerDown)
    {
        m_XAxis.MotionSum = ClampMotionSum(m_XAxis.MotionSum + packet->DeltaX);
        m_YAxis.MotionSum = ClampMotionSum(m_YAxis.MotionSum + packet->DeltaY);
        const uint32_t motion = Magnitude(packet->DeltaX) + Magnitude(packet->DeltaY);
        if (motion != 0)
            packet->FingerState |= motion > 2 ? (eFSMotion | eFSLargeMotion) : eFSMotion;
    }

    const bool disabled = device && (device->IsDisabled() || (device->GetDisableState() & eDisabledByLid));
    const bool switcherOn = m_pDevice->GetPDWMSwitcher().IsEnabled() != 0;
    if (disabled && !switcherOn)
        device->ZeroMotionAllowButtons(packet);
    else
        ProcessGestButtons(packet);
    if (disabled && switcherOn)
    {
        packet->ExtendedState |= eESMotionSuppressed;
        packet->SuppressFlags |= eSFMotion;
    }
    if (!m_bFingerFilter)
    {
        SetButtonStateBits(packet);
        SetOSButtons(packet);
    }

    m_XAxis.PreviousPosition = m_XAxis.Position;
    m_YAxis.PreviousPosition = m_YAxis.Position;
    m_XAxis.PreviousFilteredPosition = m_XAxis.FilteredPosition;
    m_YAxis.PreviousFilteredPosition = m_YAxis.FilteredPosition;

    PalmUpdateFromProcessedPacket(packet, status);

    m_LastAbsPacket = a;
    m_ulLastAbsStatus = status;
    m_ulPrevSmoothedZ = m_ulSmoothedZ;
    packet->PacketFlags &= ~ePFMappedPosition;

    if (m_ulAbsoluteMode & 1)
        MapAbsolutePosition(packet, fingerDown);

    if (momentumAllowed && !m_bMomentumTimerRunning && fingerDown &&
        !(packet->ExtendedState & eESMotionSuppressed))
    {
        m_XAxis.MomentumMotionAddDeltaToHistory(momentumX);
        m_YAxis.MomentumMotionAddDeltaToHistory(momentumY);
    }

    if (fingerDown && m_XAxis.Position == kNoPositionMark)
    {
        packet->ExtendedState |= eESNoPosition;
        packet->DeltaX = 0;
        packet->DeltaY = 0;
        packet->FingerState &= kNoPositionFingerStateMask;
    }

    m_ulPrevFingerCount = kept;
    if (fingerDown)
        EnableDevicebyStrokes(packet);
    else
        m_bStrokeEnableGivenUp = 0;
    return 1;
}

// Smoothed Z, then the X, Y, Z and Z-change histories; a noisy Z clears the change history, a
// jump of Z (or a lift) moves the smoothed Z there at once.
void CTPFilter::UpdateSmoothedZAndHistories(bool highRate)
{
    const uint32_t z = m_ucZ;
    if (highRate && m_bOneFinger)
        m_ulSmoothedZ = (7 * m_ulSmoothedZ + z + 4) / 8;
    else
        m_ulSmoothedZ = (3 * m_ulSmoothedZ + z + 2) / 4;

    m_XHistory.AddSample(static_cast<int32_t>(m_XAxis.Position));
    m_YHistory.AddSample(static_cast<int32_t>(m_YAxis.Position));
    m_ZHistory.AddSample(static_cast<int32_t>(z));
    const uint8_t older = m_ZHistory.Index + 1 >= m_ZHistory.Capacity ? 0 : m_ZHistory.Index + 1;
    m_ZChangeHistory.AddSample(static_cast<int32_t>(z) - m_ZHistory.Samples[older]);
    const int32_t meanChange = m_ZChangeHistory.Capacity ? m_ZChangeHistory.Sum / m_ZChangeHistory.Capacity : 0;
    if (static_cast<int32_t>(m_ulZNoiseThreshold) < meanChange)
        m_ZChangeHistory.Clear(kHistorySlots);
    else if (Magnitude(static_cast<int32_t>(z - m_ulSmoothedZ)) > kSmoothedZJump || z == 0)
        m_ulSmoothedZ = z;
}

// A light, wide touch that lasts is a sensor out of calibration: three seconds of packets at the
// rate the smoothing counts in (several fingers share the high rate's packets).
void CTPFilter::RecalibrateByZ(uint32_t width, bool highRate)
{
    CFilterDevice* device = m_pDevice;
    const uint32_t z = m_ucZ;
    const bool oneFingerHighRate = highRate && m_bOneFinger;
    const uint32_t limit = oneFingerHighRate ? 2 * m_ulSpeedAvg : m_ulSpeedAvg;
    if (width >= 5 && z >= 11 && limit <= 31 && 9 * width >= z)
        ++m_ulLightTouchCount;
    else
        m_ulLightTouchCount = 0;
    const uint32_t rate = oneFingerHighRate ? device->m_ulHighReportRate : device ? device->m_ulLowReportRate : 0;
    if (m_ulLightTouchCount > 3 * rate)
    {
        RequestRecal();
        m_ulLightTouchCount = 0;
    }
}

// A finger resting on a button area of a clickable pad keeps the momentum of the lifted one.
void CTPFilter::ProcessRestingMomentum(SProcessedPacket* packet, uint32_t count, bool momentumAllowed)
{
    // The packet's own Z: its proximity mark is set only further on.
    const bool inArea = (m_ucZ > kProximityZ && (PositionInArea(packet, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR,
                                                                m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
                                                 PositionInArea(packet, m_ulRightButtonZoneL, m_ulRightButtonZoneR,
                                                                m_ulRightButtonZoneT, m_ulRightButtonZoneB))) ||
                        m_ButtonZoneManager.FindZoneUnderFinger(packet, 1) ||
                        m_ButtonZoneManager.FindZoneUnderFinger(packet, 2);
    if (inArea)
    {
        if (count == 1 && m_ulPrevFingerCount == 2 && momentumAllowed && !m_bRestingMomentum)
        {
            DoMomentum();
            m_bRestingMomentum = 1;
        }
        if (m_ulPrevFingerCount < count && m_bRestingMomentum)
        {
            MomentumMotionStop(1);
            m_bRestingMomentum = 0;
        }
    }
    else if (m_bRestingMomentum)
    {
        MomentumMotionStop(1);
        m_bRestingMomentum = 0;
    }
}

uint32_t CTPFilter::ProcessFingerUp(SProcessedPacket* packet, uint32_t status, uint32_t count)
{
    m_bOneFinger = 1;
    FingerUpProcessing(packet);
    uint32_t kept;
    if (count == 0 && (packet->ExtendedState & eESFiltersSwapped))
        kept = StatusFingerCount(status);
    else if (m_pDevice && m_pDevice->m_ulPacketGroups)
        kept = count;
    else
        kept = count ? count - 1 : 0;
    // The state of the touch that ended.
    m_ulFingerCountChangeCount = 0;
    m_ulFingerDownSuppressCount = 0;
    m_bTwoFingerRestLatch = 0;
    m_bRestingMomentum = 0;
    m_bRestingFingerInArea = 0;
    m_ulJumpAvgX = 0;
    m_ulJumpAvgY = 0;
    m_ulJumpAvgZ = 0;
    return kept;
}

// The absolute mapping: a right-button release gives it up; a finger reports its place in the
// owner's rectangle.
void CTPFilter::MapAbsolutePosition(SProcessedPacket* packet, bool fingerDown)
{
    CFilterDevice* device = m_pDevice;
    if ((m_ulLastAbsOSButtons & eOSButton3) && !(packet->OSButtons & eOSButton3))
    {
        m_ulAbsoluteModeOwner = 0;
        m_ulAbsoluteMode = 0;
        m_ulLastAbsOSButtons = 0;
        if (device)
            device->Notify(kNotifyAbsoluteModeEnded);
        packet->MappedX = m_lLastMappedX;
        packet->MappedY = m_lLastMappedY;
        packet->PacketFlags |= ePFMappedPosition;
    }
    else
    {
        if (fingerDown)
        {
            packet->OSButtons |= eOSButton1;
            const uint32_t xSpan = m_XAxis.ScaledHigh - m_XAxis.ScaledLow;
            const uint32_t ySpan = m_YAxis.ScaledHigh - m_YAxis.ScaledLow;
            // A degenerate range maps everything to the rectangle's first corner.
            const uint32_t x = static_cast<uint32_t>(packet->X);
            const uint32_t y = static_cast<uint32_t>(packet->Y);
            m_lLastMappedX = static_cast<int32_t>(
                m_ulMappingX1 + (xSpan ? (m_ulMappingX2 - m_ulMappingX1) * (x - m_XAxis.ScaledLow) / xSpan : 0));
            m_lLastMappedY = static_cast<int32_t>(
                m_ulMappingY1 + (ySpan ? (m_ulMappingY2 - m_ulMappingY1) * (m_YAxis.ScaledHigh - y) / ySpan : 0));
            packet->MappedX = m_lLastMappedX;
            packet->MappedY = m_lLastMappedY;
            packet->PacketFlags |= ePFMappedPosition;
        }
        else if (m_ulLastAbsOSButtons)
        {
            packet->MappedX = m_lLastMappedX;
            packet->MappedY = m_lLastMappedY;
            packet->PacketFlags |= ePFMappedPosition;
        }
        m_ulLastAbsOSButtons = packet->OSButtons;
    }
}

// --- Packet-level checks ---

bool CTPFilter::IsPacketShouldBeSkipedByFWFilter(SRawPacket* raw)
{
    const uint8_t z = raw->Absolute.Z;
    const uint32_t oldRun = m_ulFWLowZRun;
    if (z > kFWFilterLowZ)
        m_ulFWLowZRun = 0;
    else
    {
        ++m_ulFWLowZRun;
        if (m_ulContinuouslyFilterOutProxZPacket >= m_ulFWLowZRun && oldRun != 0xFFFFFFFF)
            return true;
    }
    const uint8_t oldZ = m_ucFWLastZ;
    m_ucFWLastZ = z;
    if (oldZ != 0 && Magnitude(static_cast<int32_t>(oldZ) - z) >= m_ulAllowZGapBetweenNearTwoPackets)
        return z != 0;
    return false;
}

int CTPFilter::FilterTouchPadForStickButtons(SRawPacket* /*raw*/, SProcessedPacket* packet)
{
    if (!m_pDevice || m_pDevice->m_eDeviceType != edtTouchPad || !m_pDriver)
        return 1;
    const uint32_t cornerBits = packet->FingerState & kFingerStateCornerTaps;
    const bool clicks = ((packet->OSButtons & eOSButton1) && packet->MotionZ != 0) ||
                        (cornerBits && cornerBits != (m_ulTapActionBits & kFingerStateCornerTaps));
    if (!clicks)
        return 1;
    const uint32_t now = GetMillisecondTimeStamp();
    m_pDriver->m_ulCurrentTime = now;
    const uint32_t window = m_pDriver->m_bStickActive ? m_pDriver->GetStickProhibitTPMillisecond()
                                                     : m_pDriver->GetProhibitPacketMillisecond();
    return !m_pDriver->m_bStickButtonDown && now - m_pDriver->m_ulStickLastButtonTime > window ? 1 : 0;
}

bool CTPFilter::IsPacketLanded(SProcessedPacket* packet)
{
    const uint32_t x = static_cast<uint32_t>(packet->X);
    const uint32_t y = static_cast<uint32_t>(packet->Y);
    if (m_ulProxOffsetLeft + m_XAxis.UsableLow <= x && x < m_XAxis.UsableHigh - m_ulProxOffsetRight &&
        m_ulProxOffsetBottom + m_YAxis.UsableLow <= y && y < m_YAxis.UsableHigh - m_ulProxOffsetTop)
        return (packet->FingerState & eFSFingerDown) != 0;
    return (packet->FingerState & eFSProximity) != 0;
}

void CTPFilter::SetPacketFingerCountAndContactID(uint32_t count, SProcessedPacket* packet)
{
    const bool countPackets = m_pDevice && (m_pDevice->m_ulExtCapabilities1 & kExtCaps1FingerCounts);
    packet->ExtraFingerState =
        countPackets && m_ulFingerCountWord ? m_ulFingerCountWord : (count & kExtraFingerCountMask);
}

void CTPFilter::SetPacketFingerInfo(uint32_t count, SProcessedPacket* packet)
{
    SetPacketFingerCountAndContactID(count, packet);
    if (!m_bTapCandidate)
        packet->ExtraFingerState = (packet->ExtraFingerState | (m_ulMaxFingers << kExtraContactIdShift)) &
                                   (kExtraFingerCountMask | kExtraContactIdMask);
}

int CTPFilter::IsFinger(uint8_t z)
{
    const uint32_t margin = m_bFingerDown ? 1 : 6;
    if (z < static_cast<uint32_t>(m_ucTouchThreshold) + margin)
        return 0;
    if (!m_bMoistureSuppression)
        return 1;
    const uint32_t floor = m_ulArtifactZFloor;
    if (z <= floor + 5 + margin)
        return 0;
    return m_ucArtifactState == 0 || floor <= 4 ? 1 : 0;
}

int CTPFilter::IsFingerProximity(uint8_t z) { return z > kProximityZ ? 1 : 0; }

int CTPFilter::IsFingerDown() { return m_bFingerDown != 0; }

int CTPFilter::IsMomentumActive()
{
    return m_ulMomentumMotion && !(m_pDevice && m_pDevice->m_bBlockMomentum) && m_bMomentumTimerRunning ? 1 : 0;
}

uint32_t CTPFilter::GetGestureTimerCounter()
{
    uint32_t counter = m_ulTapClickPackets + m_ulTapDelayPackets;
    if (m_bDeferredTap && m_pDevice)
    {
        const uint32_t rate = m_pDevice->m_ulReportRateHigh && m_bOneFinger ? m_pDevice->m_ulHighReportRate
                                                                            : m_pDevice->m_ulLowReportRate;
        counter += rate * 125 / 1000 + rate * 50 / 1000;
    }
    return counter;
}

int CTPFilter::AreButtonActionsEnabled()
{
    int enabled = CPDFilter::AreButtonActionsEnabled();
    if (m_pDevice && IsClickPad() && m_pDevice->IsNonStdLocKnapdeck())
    {
        CFilterDevice* stick = m_pDevice->GetPassThruDevice();
        if (stick && (stick->m_eDeviceType == edtOrvaneStick || stick->m_eDeviceType == edtNublet))
            enabled |= stick->AreButtonActionsEnabled();
    }
    return enabled;
}

void CTPFilter::RequestRecal()
{
    if (m_pDevice)
        m_pDevice->RequestRecalibration();
}

void CTPFilter::OnApiClose(uint32_t connection)
{
    if (m_ulAbsoluteModeOwner != 0 && m_ulAbsoluteModeOwner == connection)
    {
        m_ulAbsoluteModeOwner = 0;
        m_ulAbsoluteMode = 0;
        if (m_pDevice)
            m_pDevice->Notify(kNotifyAbsoluteModeEnded);
    }
    CPDFilter::OnApiClose(connection);
}

void CTPFilter::ThreadFunction() { ThreadFunction(m_ulWorkCode); }

void CTPFilter::ThreadFunction(uint32_t workCode)
{
    if (workCode == 1)
    {
        CancelLockingDrag(1);
        return;
    }
    if (workCode != 0)
        return;

    // The offsets as the pad reports them: the rotation that the load applied, undone.
    uint32_t left = m_ulRimLeftOffset;
    uint32_t right = m_ulRimRightOffset;
    uint32_t bottom = m_ulRimBottomOffset;
    uint32_t top = m_ulRimTopOffset;
    switch (m_ulRotationAngle)
    {
    case 90:
        left = m_ulRimBottomOffset;
        right = m_ulRimTopOffset;
        bottom = m_ulRimRightOffset;
        top = m_ulRimLeftOffset;
        break;
    case 180:
        left = m_ulRimRightOffset;
        right = m_ulRimLeftOffset;
        bottom = m_ulRimTopOffset;
        top = m_ulRimBottomOffset;
        break;
    case 270:
        left = m_ulRimTopOffset;
        right = m_ulRimBottomOffset;
        bottom = m_ulRimLeftOffset;
        top = m_ulRimRightOffset;
        break;
    default:
        break;
    }
    const struct
    {
        ETPParameter parameter;
        uint32_t value;
    } offsets[] = {
        {eTPRimLeftOffsetFWCoord, left},
        {eTPRimRightOffsetFWCoord, right},
        {eTPRimBottomOffsetFWCoord, bottom},
        {eTPRimTopOffsetFWCoord, top},
    };
    for (const auto& offset : offsets)
    {
        SParameterValue value;
        value.number = offset.value;
        m_TPParameters[offset.parameter].SetDriverParameter(DeviceKey(), value, eDriverKeySoftware);
    }
    if (m_pDevice)
        m_pDevice->Notify(NOTIFY_DEVICE_STATE);
}

int CTPFilter::KeyboardHook(uint32_t scanCode, uint32_t flags, uint32_t /*time*/, void* /*userData*/)
{
    uint32_t bit;
    switch (scanCode)
    {
    case 0x1D:
        bit = 0x4;
        break;
    case 0x2A:
    case 0xE02A:
        bit = 0x1;
        break;
    case 0x36:
        bit = 0x2;
        break;
    case 0x38:
        bit = 0x10;
        break;
    case 0xE01D:
        bit = 0x8;
        break;
    case 0xE038:
        bit = 0x20;
        break;
    default:
        return 1;
    }
    if (flags & 1)
        s_bmkState &= ~bit;
    else
        s_bmkState |= bit;
    return 1;
}

// --- Recent packets and button areas ---

SProcessedPacket* CTPFilter::FindRecentPacket(uint32_t count, uint32_t sequence, int32_t finger, uint32_t mask)
{
    SProcessedPacket* last = nullptr;
    if (!m_pDevice)
        return nullptr;
    // Sequence numbers start at 1: nothing lies before the first.
    for (uint32_t i = 1; i <= count && i < sequence; ++i)
    {
        SProcessedPacket* entry = m_pDevice->FindQPacket(sequence - i);
        last = entry;
        if (entry && entry->FingerIndex == finger && (entry->ExtendedState & mask) == mask)
            return entry;
    }
    return last;
}

int CTPFilter::PointInArea(const SProcessedPacket* packet, uint32_t left, uint32_t right, uint32_t top,
                           uint32_t bottom) const
{
    if (!packet || !(packet->FingerState & eFSProximity))
        return 0;
    return PositionInArea(packet, left, right, top, bottom);
}

int CTPFilter::PositionInArea(const SProcessedPacket* packet, uint32_t left, uint32_t right, uint32_t top,
                              uint32_t bottom) const
{
    if (!packet)
        return 0;
    const uint32_t x = packet->X ? static_cast<uint32_t>(packet->X) : packet->RawX;
    const uint32_t y = packet->Y ? static_cast<uint32_t>(packet->Y) : packet->RawY;
    return (left == kOpenSide || x >= left) && (right == kOpenSide || x <= right) && (top == kOpenSide || y <= top) &&
                   (bottom == kOpenSide || y >= bottom)
               ? 1
               : 0;
}

int CTPFilter::TouchBeganInLeftOrRightArea() const
{
    // At touch-down the packet's position is the axes' touch-down position.
    SProcessedPacket start{};
    start.X = static_cast<int32_t>(m_XAxis.TouchDownPosition);
    start.Y = static_cast<int32_t>(m_YAxis.TouchDownPosition);
    return PositionInArea(&start, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT,
                          m_ulLeftButtonZoneB) ||
                   PositionInArea(&start, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                                  m_ulRightButtonZoneB)
               ? 1
               : 0;
}

int CTPFilter::IsInButtonZone(SProcessedPacket* packet, uint32_t left, uint32_t right, uint32_t top, uint32_t bottom)
{
    if (!packet)
        return 0;
    CFilterDevice* device = m_pDevice;
    if (!device)
        return PointInArea(packet, left, right, top, bottom);

    if (device->IsPacketGroupMode() || device->m_ulPacketGroups)
    {
        if (PointInArea(packet, left, right, top, bottom))
            return 1;
        CPDFilter* topFilter = device->GetFilter();
        if (!topFilter)
            return 0;
        const uint32_t filters = topFilter->GetNumFilters();
        for (uint32_t i = 0; i < filters; ++i)
        {
            if (i == packet->FilterIndex)
                continue;
            const SProcessedPacket* other = topFilter->GetLastProcessedPacket(i);
            if (!other || other == packet)
                continue;
            if (other->GroupSequenceNumber != packet->GroupSequenceNumber &&
                other->GroupSequenceNumber != packet->GroupSequenceNumber - 1)
                continue;
            if (PointInArea(other, left, right, top, bottom))
                return 1;
        }
        return 0;
    }

    // Finger packets interleave: the packet before the newest may be the other finger's.
    const uint32_t newest = device->GetNewestSequenceNumber();
    const uint32_t sequence = packet->SequenceNumber;
    if (sequence != 0 && sequence != newest && sequence != newest - 1 && packet->PacketKind != ePacketKindSynthetic &&
        packet->PacketKind != ePacketKindInterpolated)
        return 0;
    const int hit = PointInArea(packet, left, right, top, bottom);
    if (sequence != 0 && sequence != newest)
        return hit;
    const uint32_t previousNumber = sequence == 0 ? newest : newest - 1;
    if (previousNumber == 0 || device->GetPacketQueue().GetCapacity() == 0)
        return hit;
    const SProcessedPacket* previous = device->FindQPacket(previousNumber);
    if (previous && previous != packet && previous->FingerIndex != packet->FingerIndex &&
        previous->PacketKind == ePacketKindFinger && previous->FingerIndex >= 0)
        return hit ? 1 : PointInArea(previous, left, right, top, bottom);
    return hit;
}

int CTPFilter::IsInLeftButtonZone(SProcessedPacket* packet, int thisFingerOnly)
{
    if (thisFingerOnly)
        return PointInArea(packet, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
                       m_ButtonZoneManager.FindZoneUnderFinger(packet, 1)
                   ? 1
                   : 0;
    return IsInButtonZone(packet, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
                   m_ButtonZoneManager.IsInZones(m_pDevice, packet, 1)
               ? 1
               : 0;
}

int CTPFilter::IsInRightButtonZone(SProcessedPacket* packet, int thisFingerOnly)
{
    if (thisFingerOnly)
        return PointInArea(packet, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                           m_ulRightButtonZoneB) ||
                       m_ButtonZoneManager.FindZoneUnderFinger(packet, 2)
                   ? 1
                   : 0;
    return IsInButtonZone(packet, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                          m_ulRightButtonZoneB) ||
                   m_ButtonZoneManager.IsInZones(m_pDevice, packet, 2)
               ? 1
               : 0;
}

void CTPFilter::SetAreaMarks(SProcessedPacket* packet)
{
    CFilterDevice* device = m_pDevice;
    if (IsClickPad())
    {
        if (PointInArea(packet, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
            m_ButtonZoneManager.IsInZones(device, packet, 1))
            packet->ExtendedState |= eESInLeftButtonArea;
        if (PointInArea(packet, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                        m_ulRightButtonZoneB) ||
            m_ButtonZoneManager.IsInZones(device, packet, 2))
            packet->ExtendedState |= eESInRightButtonArea;
    }
    if (m_RestingFingerZoneManager.IsInZones(device, packet, 0xFFFFFFFF))
        packet->ExtendedState |= eESInRestingZone;
}

int CTPFilter::IsInSlaveLeftButtonZone(SProcessedPacket* packet)
{
    return IsInButtonZone(packet, m_ulSlaveLeftButtonZoneL, m_ulSlaveLeftButtonZoneR, m_ulSlaveLeftButtonZoneT,
                          m_ulSlaveLeftButtonZoneB);
}

int CTPFilter::IsInSlaveRightButtonZone(SProcessedPacket* packet)
{
    return IsInButtonZone(packet, m_ulSlaveRightButtonZoneL, m_ulSlaveRightButtonZoneR, m_ulSlaveRightButtonZoneT,
                          m_ulSlaveRightButtonZoneB);
}

int CTPFilter::IsInSlaveMiddleButtonZone(SProcessedPacket* packet)
{
    return IsInButtonZone(packet, m_ulSlaveMiddleButtonZoneL, m_ulSlaveMiddleButtonZoneR, m_ulSlaveMiddleButtonZoneT,
                          m_ulSlaveMiddleButtonZoneB);
}

int CTPFilter::IsInAnyButtonZone(SProcessedPacket* packet)
{
    return IsInButtonZone(packet, m_ulLeftButtonZoneL, m_ulLeftButtonZoneR, m_ulLeftButtonZoneT, m_ulLeftButtonZoneB) ||
                   m_ButtonZoneManager.IsInZones(m_pDevice, packet, 1) ||
                   IsInButtonZone(packet, m_ulRightButtonZoneL, m_ulRightButtonZoneR, m_ulRightButtonZoneT,
                                  m_ulRightButtonZoneB) ||
                   m_ButtonZoneManager.IsInZones(m_pDevice, packet, 2) ||
                   IsInButtonZone(packet, m_ulMiddleButtonZoneL, m_ulMiddleButtonZoneR, m_ulMiddleButtonZoneT,
                                  m_ulMiddleButtonZoneB) ||
                   IsInSlaveLeftButtonZone(packet) || IsInSlaveRightButtonZone(packet) ||
                   IsInSlaveMiddleButtonZone(packet)
               ? 1
               : 0;
}

// --- Palm detector and working-device switcher ---

void CTPFilter::PalmUpdateFromAbsolutePacket(SAbsolutePacket* raw)
{
    if (m_pPalmDetect->IsPalmDetectFeatureEnabled())
        m_pPalmDetect->UpdateFromAbsolutePacket(raw);
}

uint32_t CTPFilter::PalmButtonsInViolation() { return m_pPalmDetect->ButtonsInViolation(); }

void CTPFilter::PalmCheckForMultipleButtonViolations(uint32_t mask, SAbsolutePacket* raw)
{
    m_pPalmDetect->CheckForMultipleButtonViolations(mask, raw);
}

void CTPFilter::PalmUpdateFromProcessedPacket(SProcessedPacket* packet, uint32_t status)
{
    CPalmDetect* palm = m_pPalmDetect;
    if (!palm->IsPalmDetectFeatureEnabled())
        return;
    palm->UpdateFromProcessedPacket(packet, status);
    palm->UpdateFingerUpCount(static_cast<int>(m_ulUpPackets));
    if (palm->IsNearAKeypressViolation(packet->TimeStamp, eKeyTimeOutGesture))
    {
        packet->ExtendedState |= eESNearKeyPress;
        packet->SuppressFlags |= eSFPalmViolation;
    }
    if (IsClickPad() && m_pDevice && m_pDevice->IsNonStdLocKnapdeck())
    {
        if (palm->IsMotionViolation() || palm->IsHighWDelayViolation(eKeyTimeOutMotion))
        {
            packet->ExtendedState |= eESMotionSuppressed;
            packet->SuppressFlags |= eSFPalmViolation | eSFMotion;
        }
        // A stick middle click held on the pad must not move the pointer either.
        else if (palm->IsStrokeViolation() || (m_pDevice->GetPDWMSwitcher().GetNubletButtons() & 0x2))
        {
            packet->ExtendedState |= eESMotionSuppressed;
            packet->SuppressFlags |= eSFMotion;
        }
    }
    else if (palm->IsStrokeViolation() || palm->IsMotionViolation() || palm->IsHighWDelayViolation(eKeyTimeOutMotion))
    {
        packet->ExtendedState |= eESMotionSuppressed;
        packet->SuppressFlags |= eSFPalmViolation | eSFMotion;
    }
    if (palm->IsHighWDelayViolation(eKeyTimeOutGesture))
        packet->ExtendedState |= eESPalmDelay;
    if (IsMomentumActive() && (packet->ExtendedState & (eESMotionSuppressed | eESPalmDelay)))
        MomentumMotionStop(1);
}

// A disabled pad cannot be the working device.
void CTPFilter::SwitcherStickWorking() { m_pDevice->GetPDWMSwitcher().SetWorkingState(eWorkingStick); }

void CTPFilter::SwitcherProcessPacket(SProcessedPacket* packet)
{
    EWorkingDeviceState state = eWorkingTouchPad;
    m_pDevice->GetPDWMSwitcher().ProcessPacket(packet, edtTouchPad, &state);
}
