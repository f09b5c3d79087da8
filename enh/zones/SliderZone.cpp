#include "SliderZone.h"

#include "Action.h"
#include "Localizer.h"
#include "ManagedPointingDevice.h"
#include "QelPacket.h"
#include "RavlinEnh.h"
#include "RegistryKey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// The sensor's edges, units per inch and capabilities.
constexpr int kLoXEdge = 0x10000115;
constexpr int kLoYEdge = 0x10000116;
constexpr int kHiXEdge = 0x10000117;
constexpr int kHiYEdge = 0x10000118;
constexpr int kPacketMotionX = 0x1000030C;
constexpr int kPacketMotionY = 0x1000030D;
constexpr int32_t kDefaultCenterX = 3456;
constexpr int32_t kDefaultCenterY = 2944;
constexpr int32_t kDetectorWidth = 40;

int32_t PacketValue(IQelPacket* packet, int id) { return CManagedPointingDevice::GetPacketValue(packet, id); }
}  // namespace

CSliderZone::CSliderZone(CManagedPointingDevice* device, const wchar_t* name, uint32_t actionType,
                         uint32_t deviceModeMask)
    : CRegionZone(device, name, actionType, deviceModeMask), CVortanDispatcher(device)
{
    m_ulGestureState = kIdleGestureState;
    m_bForcePad = DeviceValue(CManagedPointingDevice::kTypeProperty) == CManagedPointingDevice::kTouchPadType &&
                  DeviceValue(CManagedPointingDevice::kStrainslateProperty) != 0;
    if (device)
    {
        const int32_t length = IsVertical() ? DeviceValue(kHiYEdge) - DeviceValue(kLoYEdge)
                                            : DeviceValue(kHiXEdge) - DeviceValue(kLoXEdge);
        m_lLengthDivisor = length / 600 ? length / 600 : 1;
    }
    SetSliderScale(kDefaultSliderScale);
}

int32_t CSliderZone::DeviceValue(int id) const { return m_pDevice ? m_pDevice->GetProperty(id, 0) : 0; }

bool CSliderZone::IsOnControlBar() const
{
    const int32_t type = DeviceValue(CManagedPointingDevice::kTypeProperty);
    return type == CManagedPointingDevice::kControlBarType || type == CManagedPointingDevice::kRgbControlBarType;
}

void CSliderZone::SetSliderScale(uint32_t scale)
{
    const uint32_t limit = IsOnControlBar() ? 1024 : 256;
    const int32_t s = static_cast<int32_t>(std::min(scale, limit));
    m_lSliderScale = s;
    SetScale(s);
    m_lLinearGain = (s * (s + 362) + 131044) / 1533;
    const double ratio = s / 128.0;
    m_dTimeGain = ratio * std::sqrt(ratio);
}

void CSliderZone::ReadInt(CMultiLevelRegistryKey* keys, const wchar_t* name, int32_t& field)
{
    const int32_t current = field;
    ReadSetting(keys, name, &field, &current);
}

void CSliderZone::ReadFixed(CMultiLevelRegistryKey* keys, const wchar_t* name, int32_t& field, int32_t fallback)
{
    field = fallback;
    ReadSetting(keys, name, &field, &fallback);
}

void CSliderZone::HandRegionToDetector(int swapped)
{
    CVortanDispatcher::SetRegion(!IsVertical(), GetLoX(), GetHiX(), GetLoY(), GetHiY(), swapped, m_ulResetDistanceX, m_ulResetDistanceY);
}

int CSliderZone::Configure(int32_t loXRel, uint32_t loXFlags, int32_t hiXRel, uint32_t hiXFlags, int32_t loYRel,
                           SZoneFlags flags, uint32_t loYFlags, int32_t hiYRel, uint32_t hiYFlags, uint32_t actionFlags,
                           uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                           CMultiLevelRegistryKey* keys, uint32_t shape, uint32_t secondParameter, uint32_t sliderScale)
{
    SetSliderScale(sliderScale);
    if (!CRegionZone::Configure(loXRel, loXFlags, hiXRel, hiXFlags, loYRel, flags, loYFlags, hiYRel, hiYFlags,
                                actionFlags, disabledGesturesMask, firstParameter, actionType, keys, shape,
                                secondParameter))
        return 0;
    LoadCustomZoneConfig(keys);
    const uint32_t detectorShape =
        (m_ulUserZoneFlags & kUserRing) ? kRing : ((m_ulUserZoneFlags & kUserFree) ? kFree : kStrip);
    if (!m_pDevice)
        m_lMinimumStep = 3;
    else if (const int32_t units = DeviceValue(CManagedPointingDevice::kUnitsPerInchXProperty))
        m_lMinimumStep = std::max<int32_t>(2, static_cast<int32_t>(std::lround(6477.0 / units)));
    else
        m_lMinimumStep = std::max<int32_t>(2, m_lMinimumStep);
    ReadInt(keys, L"ScrollingScaledToStandardDPI", m_bStandardResolution);
    if (IsOnControlBar())
        m_bStandardResolution = 0;
    SetCentreAndShape(detectorShape, m_lVortanCenterX, m_lVortanCenterY, kDetectorWidth);
    HandRegionToDetector(0);
    return 1;
}

int CSliderZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::LoadSettings(keys))
        return 0;
    ReadInt(keys, L"StrainslateForceThreshold", m_lStrainslateForceThreshold);
    ReadInt(keys, L"StrainslateDeltaThreshold", m_lStrainslateDeltaThreshold);
    ReadInt(keys, L"SliderScaleFactor", m_lSliderScaleFactor);
    ReadInt(keys, L"SliderScale", m_lSliderScale);
    SetSliderScale(static_cast<uint32_t>(m_lSliderScale));
    ReadInt(keys, L"SliderScaleFactor", m_lSliderScaleFactor);

    ReadInt(keys, L"SliderFriction", m_lSliderFriction);
    ReadInt(keys, L"SliderZoneActivationRetryFlags", m_lSliderZoneActivationRetryFlags);
    ReadInt(keys, L"ScrollingDistanceCalculation", m_lScrollingDistanceCalculation);
    ReadInt(keys, L"ScrollBallisticsMap", m_lScrollBallisticsMap);
    ReadInt(keys, L"Allow4FingerFlickWithoutCheck", m_bAllow4FingerFlickWithoutCheck);
    ReadInt(keys, L"SliderActivationThresholdMils", m_lActivationThresholdMils);
    ReadInt(keys, L"SliderExitActivationThresholdMils", m_lExitActivationThresholdMils);
    ReadInt(keys, L"UnacquireCursorWhenInActiveExtZone", m_bUnacquireCursorWhenInActiveExtZone);
    ReadInt(keys, L"SliderSlowMotionThresholdPacketsFor1000Mils", m_lSlowMotionThresholdPackets);
    if (!m_lSlowMotionThresholdPackets)
        m_lSlowMotionThresholdPackets = 400;

    const int fingerClass = GetFingerClass();
    if (!ReadSetting(keys, L"SliderCancellationThresholdMils", &m_lCancellationThresholdMils, nullptr))
    {
        static const int32_t kByClass[5] = {89, 89, 512, 29, 22};
        m_lCancellationThresholdMils = kByClass[fingerClass >= 1 && fingerClass <= 4 ? fingerClass : 1];
    }

    m_ulSpeedAdjustFlag = fingerClass <= 2 ? 12 : 4;
    if (!(DeviceValue(CManagedPointingDevice::kCapabilitiesProperty) & CManagedPointingDevice::kImagingSensorCapability))
        m_ulSpeedAdjustFlag |= 0x1;
    const uint32_t speedAdjust = m_ulSpeedAdjustFlag;
    ReadSetting(keys, L"SpeedAdjustFlag", &m_ulSpeedAdjustFlag, &speedAdjust);

    if (fingerClass == 2 && IsVertical())
        ReadInt(keys, L"PerpendicularSeparationThreshold", m_lPerpendicularSeparationThreshold);
    if (m_Name.find(L"2FVertical Scrolling") != std::wstring::npos)
        m_lSliderStartAngle = 60;
    else if (m_Name.find(L"2FHorizontal Scrolling") != std::wstring::npos)
        m_lSliderStartAngle = 30;
    ReadInt(keys, L"SliderStartAngle", m_lSliderStartAngle);

    m_lVortanCenterX = kDefaultCenterX;
    ReadInt(keys, L"VortanCenterX", m_lVortanCenterX);
    m_lVortanCenterY = kDefaultCenterY;
    ReadInt(keys, L"VortanCenterY", m_lVortanCenterY);
    ReadInt(keys, L"ShowLinearScrollingCursorInVortan", m_lShowLinearCursorInVortan);
    int32_t percent = 0;
    ReadFixed(keys, L"PercentStraightMoveForVortanReset", percent, 0);
    int32_t modal = 0;
    ReadFixed(keys, L"VortanModalIndicator", modal, 0);
    SetModalIndicator(static_cast<uint32_t>(modal));

    ReadInt(keys, L"Allow2FScrollingAfter1FMoving1FInButtonZone", m_bAllow2FScrollingAfter1FMoving1FInButtonZone);
    uint32_t actionFlags = m_ulActionFlags;
    const uint32_t currentFlags = m_ulActionFlags;
    ReadSetting(keys, L"ActionFlags", &actionFlags, &currentFlags);
    ReadInt(keys, L"EdgePullRejectThreshold", m_lEdgePullRejectThreshold);
    ReadInt(keys, L"EdgePullSetDownTimeMS", m_lEdgePullSetDownTimeMS);

    const uint32_t share = static_cast<uint32_t>(percent);
    m_ulResetDistanceX = static_cast<uint32_t>(DeviceValue(kHiXEdge) - DeviceValue(kLoXEdge)) * share / 100;
    m_ulResetDistanceY = static_cast<uint32_t>(DeviceValue(kHiYEdge) - DeviceValue(kLoYEdge)) * share / 100;
    HandRegionToDetector(0);

    if (!(actionFlags & kActionFlagsValid))
        return 0;
    m_ulActionFlags = actionFlags;
    return 1;
}

int CSliderZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::SaveSettings(keys))
        return 0;
    // Every write is tried, whatever the one before gave.
    int result = WriteSetting(keys, L"SliderFriction", static_cast<uint32_t>(m_lSliderFriction));
    if (!(m_ulSystemZoneFlags & kSystemNoScaleSave))
    {
        result &= WriteSetting(keys, L"ActionType", m_ulActionType);
        result &= WriteSetting(keys, L"SliderScale", static_cast<uint32_t>(m_lSliderScale));
    }
    if (m_ulConfigFlagsEx & kConfigEdgePull)
    {
        result &= WriteSetting(keys, L"SliderExitActivationThresholdMils",
                               static_cast<uint32_t>(m_lExitActivationThresholdMils));
        result &= WriteSetting(keys, L"SliderCancellationThresholdMils",
                               static_cast<uint32_t>(m_lCancellationThresholdMils));
        result &= WriteSetting(keys, L"SliderActivationThresholdMils", static_cast<uint32_t>(m_lActivationThresholdMils));
        result &= WriteSetting(keys, L"SliderStartAngle", static_cast<uint32_t>(m_lSliderStartAngle));
        result &= WriteSetting(keys, L"UnitType", m_ulUnitType);
    }
    return result;
}

void CSliderZone::LoadCustomZoneConfig(CMultiLevelRegistryKey* keys)
{
    ReadFixed(keys, L"PositiveCustomZoneID", m_lPositiveCustomZoneID, -1);
    ReadFixed(keys, L"NegativeCustomZoneID", m_lNegativeCustomZoneID, -1);
    ReadFixed(keys, L"PositiveNeedExtActionCustomZoneID", m_lPositiveNeedExtActionCustomZoneID, -1);
    ReadFixed(keys, L"NegativeNeedExtActionCustomZoneID", m_lNegativeNeedExtActionCustomZoneID, -1);
    ReadFixed(keys, L"TimeOutNeedExtActionCustomZoneID", m_lTimeOutNeedExtActionCustomZoneID, -1);
    ReadFixed(keys, L"FingerUpOutsideZoneNeedExtActionCustomZoneID", m_lFingerUpOutsideZoneNeedExtActionCustomZoneID,
              -1);
    ReadFixed(keys, L"NegativeExtraActionWaitTime", m_lNegativeExtraActionWaitTime, 950);
    ReadFixed(keys, L"PositiveExtraActionWaitTime", m_lPositiveExtraActionWaitTime, 950);
    ReadFixed(keys, L"TimeOutExtraActionWaitTime", m_lTimeOutExtraActionWaitTime, 950);
    ReadFixed(keys, L"NotifySliding", m_lNotifySliding, 0);
    ReadFixed(keys, L"AllowButtonActionInSliding", m_bAllowButtonActionInSliding, 0);
    ReadFixed(keys, L"CancelActionCustomZoneID", m_lCancelActionCustomZoneID, -1);
    ReadFixed(keys, L"SlideThreshold", m_lSlideThreshold, 32);
    int32_t cursor = static_cast<int32_t>(kNoCursor);
    ReadFixed(keys, L"CursorImage", cursor, static_cast<int32_t>(kNoCursor));
    m_ulCursorImage = static_cast<uint32_t>(cursor);
    ReadFixed(keys, L"ExtActionActivationTimeThreshold", m_lExtActionActivationTimeThreshold, 0);
    ReadFixed(keys, L"StrainslateForceThreshold", m_lStrainslateForceThreshold, 100);
}

void CSliderZone::SetCustomZoneProperty(uint32_t index, int32_t value)
{
    switch (index)
    {
    case 2: m_lAttribute2 = value; break;
    case 4: m_bGestureClaimed = value; break;
    case 9: m_lAttribute9 = value; break;
    case 16: m_lAttribute16 = value; break;
    case 20: m_lAttribute20 = value; break;
    default: break;
    }
}

int CSliderZone::GetCustomZoneProperty(uint32_t index, int32_t* value)
{
    // Identifiers count only when set; the other attributes always.
    auto identifier = [value](int32_t id) { return *value = id, id != -1 ? 1 : 0; };
    auto attribute = [value](int32_t v) { return *value = v, 1; };
    switch (index)
    {
    case 0: return identifier((m_ulUserZoneFlags & 0x8000000) ? -1 : m_lNegativeCustomZoneID);
    case 1: return identifier((m_ulUserZoneFlags & 0x4000000) ? -1 : m_lPositiveCustomZoneID);
    case 2: return attribute(m_lAttribute2);
    case 3: return attribute(m_lSlideThreshold);
    case 4: return attribute(m_bGestureClaimed);
    case 5: return attribute(static_cast<int32_t>(m_ulCursorImage));
    case 7: return identifier(m_lNegativeNeedExtActionCustomZoneID);
    case 8: return identifier(m_lPositiveNeedExtActionCustomZoneID);
    case 9: return attribute(m_lAttribute9);
    case 10: return attribute(m_lNegativeExtraActionWaitTime);
    case 11: return attribute(m_lPositiveExtraActionWaitTime);
    case 12: return attribute(m_lCancelActionCustomZoneID);
    case 13: return attribute(static_cast<int32_t>(m_ulSpeedAdjustFlag));
    case 14: return identifier(m_lTimeOutNeedExtActionCustomZoneID);
    case 15: return attribute(m_lTimeOutExtraActionWaitTime);
    case 16: return attribute(m_lAttribute16);
    case 17: return attribute(m_lExtActionActivationTimeThreshold);
    case 18: return attribute(m_lSlideStartTime);
    case 19: return identifier(m_lFingerUpOutsideZoneNeedExtActionCustomZoneID);
    case 20: return attribute(m_lAttribute20);
    default: return 0;
    }
}

int CSliderZone::IsActive()
{
    if (m_ulUserZoneFlags & kUserFlagZoomFeature)
        return CRegionZone::IsActive() && (m_ulUserZoneFlags & 0x1000) ? 1 : 0;
    return CRegionZone::IsActive();
}

int CSliderZone::GetVortanState()
{
    if (GetDetectorState() != kScrollingState)
        return 0;
    return GetRotationSense() == -1 ? 1 : 2;
}

uint32_t CSliderZone::QuerySliderScale(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(static_cast<uint32_t>(m_lSliderScale), L"SliderScale", defaultValue, keys);
}

uint32_t CSliderZone::QuerySliderFriction(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(static_cast<uint32_t>(m_lSliderFriction), L"SliderFriction", defaultValue, keys);
}

CRegionZone::EBound CSliderZone::EdgeBound(bool& negated) const
{
    const bool cross = (m_ulConfigFlagsEx & kConfigCrossEdge) != 0;
    const bool mirrored = (m_ulActionFlags & kActionMirrored) != 0;
    const bool vertical = IsVertical();
    // Rows: cross edge, mirrored, vertical.
    static const EBound kBound[2][2][2] = {{{eHiY, eLoX}, {eLoY, eHiX}}, {{eLoX, eHiY}, {eHiX, eLoY}}};
    const EBound bound = kBound[cross][mirrored][vertical];
    negated = bound == eLoX || bound == eLoY;
    return bound;
}

int32_t CSliderZone::QueryEdgeWidth(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    bool negated = false;
    const EBound bound = EdgeBound(negated);
    int32_t value = m_Relative[bound];
    if (defaultValue)
    {
        value = static_cast<int32_t>(*defaultValue);
        const int32_t fallback = value;
        ReadSetting(keys, kRelativeNames[bound], &value, &fallback);
    }
    return negated ? -value : value;
}

void CSliderZone::SetEdgeWidth(int32_t width)
{
    bool negated = false;
    const EBound bound = EdgeBound(negated);
    m_Relative[bound] = negated ? -width : width;
}

void CSliderZone::ApplyRotation(uint32_t angle)
{
    m_ulRotationAngle = angle;
    if (IsOnControlBar() && !(m_ulUserZoneFlags & kUserRotateOnControlBar))
        return;
    const uint32_t saved = m_ulSavedUserZoneFlags;
    const bool vertical = IsVertical();
    bool reverse = (m_ulUserZoneFlags & kUserReverse) != 0;
    const bool savedReverse = (saved & kUserReverse) != 0;
    bool exchange = (saved & kUserExchange) != 0;
    int swapped = 0;
    switch (angle)
    {
    case 0: reverse = savedReverse; break;
    case 90: reverse = vertical ? savedReverse : !savedReverse, exchange = !exchange, swapped = 1; break;
    case 180: reverse = !savedReverse; break;
    case 270: reverse = vertical ? !savedReverse : savedReverse, exchange = !exchange, swapped = 1; break;
    default: break;
    }
    uint32_t flags = m_ulUserZoneFlags & ~(kUserReverse | kUserExchange);
    flags |= (reverse ? kUserReverse : 0) | (exchange ? kUserExchange : 0);
    SetUserZoneFlags(flags, 0);
    if ((m_ulUserZoneFlags & kUserCircular) && !IsOnControlBar())
        HandRegionToDetector(swapped);
}

void CSliderZone::SetReverseBit()
{
    m_ulSavedUserZoneFlags |= kUserReverse;
    ApplyRotation(m_ulRotationAngle);
}

void CSliderZone::ClearReverseBit()
{
    m_ulSavedUserZoneFlags &= ~kUserReverse;
    ApplyRotation(m_ulRotationAngle);
}

int CSliderZone::GetMotionDirection(IQelPacket* packet)
{
    IQelPacket* reference = m_pDevice ? m_pDevice->LastPacket(0) : nullptr;
    int32_t unitsX = DeviceValue(CManagedPointingDevice::kUnitsPerInchXProperty);
    int32_t unitsY = DeviceValue(CManagedPointingDevice::kUnitsPerInchYProperty);
    if (!m_pDevice || !m_pDevice->GetDevice())
        unitsX = unitsY = 1;
    const auto mils = [](int64_t delta, int32_t units) {
        return units ? static_cast<uint32_t>(std::llabs(delta) * 1000 / units) : 0u;
    };
    const uint32_t dx =
        mils(int64_t(PacketValue(packet, QEL_PACKET_X)) - PacketValue(reference, QEL_PACKET_X), unitsX);
    const uint32_t dy =
        mils(int64_t(PacketValue(packet, QEL_PACKET_Y)) - PacketValue(reference, QEL_PACKET_Y), unitsY);
    const bool vertical = IsVertical();
    const uint32_t along = vertical ? dy : dx;
    const uint32_t across = vertical ? dx : dy;
    const int32_t motion = packet ? PacketValue(packet, vertical ? kPacketMotionY : kPacketMotionX) : 0;
    bool positive = motion > 0;
    bool negative = motion < 0;
    if ((m_ulUserZoneFlags & kUserSwapForRTL) && CRavlinEnh::s_pInstance &&
        CRavlinEnh::s_pInstance->m_ulSwapEdgePullsForRTL && CLocalizer::IsRTLLanguage())
        std::swap(positive, negative);
    if (along <= across)
        return 0;
    return (positive && m_lEdgePullDirection == 1) || (negative && m_lEdgePullDirection == -1) ? 1 : 0;
}

void CSliderZone::EndGesture(int flag)
{
    if (!m_pDevice)
        return;
    CRegionZone::EndGesture(1);
    m_ulRetriesLeft = m_ulButtonZoneActivationRetries;
    m_ullCachedWindow = 0;
    m_lCachedSpecialWindow = 0;
    m_bTwoFingerStart = 0;
    m_lClaimFingerIndex = -1;
    m_lDivisorInUse = m_lStepDivisor;
    CManagedPointingDevice& device = *m_pDevice;
    if (device.m_bCancelScrollAfter1FLeaves || device.m_bEnableScrollFor2FReportedAs1F ||
        device.m_bIgnoreOtherFingersWhen2FScroll || device.m_bFastFingerGestureSwitch)
        m_bSlideStarted = 0;
    if (m_ulGestureState == kIdleGestureState)
        return;
    if (m_bGestureClaimed)
    {
        m_bGestureClaimed = 0;
        device.SetZoneGesture(nullptr, 0, m_ulZoneType);
    }
    if (flag)
        device.AcquireDevice(0, 1, 0);
    if (!m_bOemMode && m_pAction)
        m_pAction->Execute(this, CAction::kExecuteEnd, 0, nullptr, IsVertical(), 0, 0);
    if (!m_bFullPad)
        ComputeRegion();
    m_ulGestureState = kIdleGestureState;
}

void CSliderZone::StopScrolling(IQelPacket* packet)
{
    if ((m_ulUserZoneFlags & kUserCircular) && !IsOnControlBar())
        Stop(packet);
    else
        EndGesture(1);
}

int CSliderZone::OnVortanAcquire() { return m_pDevice ? m_pDevice->AcquireDevice(1, 1, 0) : 0; }

int CSliderZone::OnVortanStart(IQelPacket* packet)
{
    if (!m_pDevice)
        return 0;
    // Another zone's circle runs already: this one gives the device back.
    if (m_pDevice->m_lCircularScrollState++)
    {
        m_pDevice->AcquireDevice(0, 1, 0);
        return 0;
    }
    if (!m_bGestureClaimed)
        m_lClaimFingerIndex = PacketValue(packet, QEL_PACKET_FINGER_INDEX);
    m_bGestureClaimed = 1;
    m_pDevice->SetZoneGesture(packet, 1, m_ulZoneType);
    return 1;
}

void CSliderZone::OnVortanEnd(IQelPacket* packet)
{
    if (!m_pDevice)
        return;
    if (CRavlinEnh::s_pInstance)
        CRavlinEnh::s_pInstance->GetCursorManager().RestoreCursor(this);
    if (m_pAction)
        m_pAction->OnScrollEnd();
    m_pDevice->m_lCircularScrollState = 0;
    if (m_bGestureClaimed)
    {
        m_pDevice->SetZoneGesture(packet, 0, m_ulZoneType);
        m_bGestureClaimed = 0;
        m_lClaimFingerIndex = -1;
    }
    if (m_pAction)
        m_pAction->Stop(this, packet);
    m_ulGestureState = kIdleGestureState;
    m_pDevice->AcquireDevice(0, 1, 0);
}

void CSliderZone::WidenRegionForSlide()
{
    if (!m_pDevice || IsOnControlBar() || m_bFullPad)
        return;
    // A narrow strip is hard to stay in while sliding: widen it across its axis to 400.
    const EBound low = IsVertical() ? eLoX : eLoY;
    const EBound high = IsVertical() ? eHiX : eHiY;
    const int32_t extent = std::abs(m_Relative[high] - m_Relative[low]);
    if (extent > 399)
        return;
    const int32_t saved[4] = {m_Relative[0], m_Relative[1], m_Relative[2], m_Relative[3]};
    uint32_t share = static_cast<uint32_t>(400 - extent);
    if (m_Relative[low] && m_Relative[high])
        share >>= 1;
    if (m_Relative[low])
        m_Relative[low] -= static_cast<int32_t>(share);
    if (m_Relative[high])
        m_Relative[high] += static_cast<int32_t>(share);
    ComputeRegion();
    std::copy(saved, saved + 4, m_Relative);
}
