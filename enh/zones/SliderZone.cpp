#include "SliderZone.h"

#include "Action.h"
#include "CursorManager.h"
#include "DeviceQueries.h"
#include "EngineServices.h"
#include "Localizer.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "PluginActionView.h"
#include "QelPacket.h"
#include "RegistryHive.h"
#include "RegistryKey.h"
#include "StrokeStates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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
// The pad's outer edges as the driver's items give them.
constexpr int kOuterLoXItem = 0x1000203;
constexpr int kOuterLoYItem = 0x1000204;
constexpr int kOuterHiXItem = 0x1000205;
constexpr int kOuterHiYItem = 0x1000206;
using namespace StrokeStates;
constexpr uint32_t kFingerPresent = 0x2000;
constexpr uint32_t kBarTouch = 0x400;
// ConfigFlagsEx: re-enabling clears the stroke's slide; the packet-group claim; extra fingers ignored.
constexpr uint32_t kConfigPairedZone = 0x40;
constexpr uint32_t kConfigGroupClaim = 0x2000;
constexpr uint32_t kConfigIgnoreExtraFingers = 0x1000;
constexpr uint32_t kConfigEdgePullFlicks = 0x40000;
constexpr uint32_t kAppExtraFingerGate = 0x2000000;
constexpr uint32_t kSystemPerFinger = 0x80000000;
// A custom-zone number fits the plug-in library's zone word in eight bits; -1 is none.
constexpr int32_t kLastCustomZone = 0xFF;
// The largest coordinate a sensor reports.
constexpr int32_t kLargestCoordinate = 0xFFFF;

// Whether the first level of the chain that holds the value holds something other than a DWORD:
// the reads then fall through to the levels below it, which an administrator would not expect.
bool IsStoredWithWrongType(CMultiLevelRegistryKey* keys, const wchar_t* subkey, const wchar_t* name)
{
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    if (!keys || !hive)
        return false;
    keys->Lock();
    bool wrong = false;
    for (CMultiLevelRegistryKey::Node* node = keys->GetHeadNode(); node && node->m_pElement; node = node->m_pNext)
    {
        CRegistryKey& level = *node->m_pElement;
        // As the reads go: closed levels count only at the back, which supplies the default.
        if (!level.IsOpen() && node != keys->GetTailNode())
            continue;
        const CRegistryValue* value = hive->GetValue(level.GetRoot(), CRegistryEx::ValuePath(level.GetNarrowPath(), subkey, name));
        if (value)
        {
            wrong = value->m_eType != eRegistryValueDWORD;
            break;
        }
    }
    keys->Unlock();
    return wrong;
}
}  // namespace

void CSliderZone::ReportBadSetting(const wchar_t* name, const char* why)
{
    std::fprintf(stderr, "RavlinEnh: %ls: \"%ls\" %s, its default kept\n", m_Name.c_str(), name, why);
}

void CSliderZone::ReadChecked(CMultiLevelRegistryKey* keys, const wchar_t* name, int32_t& field, int32_t fallback,
                              int32_t low, int32_t high, bool noneAllowed)
{
    field = fallback;
    if (IsStoredWithWrongType(keys, SubkeyName(), name))
    {
        ReportBadSetting(name, "is no number");
        return;
    }
    int32_t value = fallback;
    if (!ReadSetting(keys, name, &value, nullptr))
        return;
    if ((value < low || value > high) && !(noneAllowed && value == -1))
    {
        ReportBadSetting(name, "is out of range");
        return;
    }
    field = value;
}

CSliderZone::CSliderZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType,
                         uint32_t deviceModeMask)
    : CRegionZone(device, name, actionType, deviceModeMask), CVortanDispatcher(device)
{
    m_ulGestureState = kIdleGestureState;
    m_bForcePad = DeviceValue(CZoneDevice::kTypeProperty) == CZoneDevice::kTouchPadType &&
                  DeviceValue(CZoneDevice::kStrainslateProperty) != 0;
    UpdateLengthDivisor();
    SetSliderScale(kDefaultSliderScale);
}

CSliderZone::~CSliderZone()
{
    if (m_pDevice)
    {
        // The detector ends a running circle itself; a control bar has no circle.
        if ((m_ulUserZoneFlags & kUserCircular) && !IsOnControlBar())
            Stop(nullptr);
        else
            EndGesture(1);
        if (m_bCoasting)
            EndCoasting(0);
    }
    // The pipeline must never stop a coast of a zone that is gone.
    if (CZoneDevice::s_pCoastingZone == this)
        CZoneDevice::s_pCoastingZone = nullptr;
}

void CSliderZone::UpdateLengthDivisor()
{
    if (!m_pDevice)
    {
        m_lLengthDivisor = 1;
        return;
    }
    const int32_t length = IsVertical() ? DeviceValue(kHiYEdge) - DeviceValue(kLoYEdge)
                                        : DeviceValue(kHiXEdge) - DeviceValue(kLoXEdge);
    m_lLengthDivisor = length / 600 ? length / 600 : 1;
}

int32_t CSliderZone::DeviceValue(int id) const { return m_pDevice ? m_pDevice->GetProperty(id, 0) : 0; }

bool CSliderZone::IsOnControlBar() const
{
    const int32_t type = DeviceValue(CZoneDevice::kTypeProperty);
    return type == CZoneDevice::kControlBarType || type == CZoneDevice::kRgbControlBarType;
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

uint32_t CSliderZone::DetectorShape() const
{
    return (m_ulUserZoneFlags & kUserRing) ? kRing : ((m_ulUserZoneFlags & kUserFree) ? kFree : kStrip);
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
    // The zone's axis is known only now.
    UpdateLengthDivisor();
    LoadCustomZoneConfig(keys);
    const uint32_t detectorShape = DetectorShape();
    if (!m_pDevice)
        m_lMinimumStep = 3;
    else if (const int32_t units = DeviceValue(CZoneDevice::kUnitsPerInchXProperty))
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

void CSliderZone::OnUserZoneFlagsWritten()
{
    if (!m_bFullPad)
        SetCentreAndShape(DetectorShape(), m_lVortanCenterX, m_lVortanCenterY, kDetectorWidth);
}

int CSliderZone::Validate()
{
    const int valid = CRegionZone::Validate();
    // A refresh validates the zones again: the detector's shape and centre come with it too.
    if (!m_bFullPad)
        SetCentreAndShape(DetectorShape(), m_lVortanCenterX, m_lVortanCenterY, kDetectorWidth);
    HandRegionToDetector(CVortanDispatcher::m_bSwapped);
    return valid;
}

int CSliderZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    // The flags hold the circle's shape; a text there leaves the shape of the levels below.
    if (IsStoredWithWrongType(keys, SubkeyName(), L"UserZoneFlags"))
        ReportBadSetting(L"UserZoneFlags", "is no number");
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
    if (!(DeviceValue(CZoneDevice::kCapabilitiesProperty) & CZoneDevice::kImagingSensorCapability))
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

    // A centre off the pad would make a ring nobody can draw.
    const int32_t hiX = DeviceValue(kHiXEdge) > DeviceValue(kLoXEdge) ? DeviceValue(kHiXEdge) : kLargestCoordinate;
    const int32_t hiY = DeviceValue(kHiYEdge) > DeviceValue(kLoYEdge) ? DeviceValue(kHiYEdge) : kLargestCoordinate;
    ReadChecked(keys, L"VortanCenterX", m_lVortanCenterX, kDefaultCenterX, hiX == kLargestCoordinate ? 0 : DeviceValue(kLoXEdge), hiX, false);
    ReadChecked(keys, L"VortanCenterY", m_lVortanCenterY, kDefaultCenterY, hiY == kLargestCoordinate ? 0 : DeviceValue(kLoYEdge), hiY, false);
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
    // A reload may bring another shape or centre: the detector takes them at once.
    if (!m_bFullPad)
        SetCentreAndShape(DetectorShape(), m_lVortanCenterX, m_lVortanCenterY, kDetectorWidth);
    HandRegionToDetector(0);

    if (!(actionFlags & kActionFlagsValid))
        return 0;
    m_ulActionFlags = actionFlags;
    UpdateLengthDivisor();
    return 1;
}

int CSliderZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    if (!CRegionZone::SaveSettings(keys))
        return 0;
    // The user's own choices go past an application profile in front to the device's level. Every
    // write is tried, whatever the one before gave.
    int result = WriteSettingFallThrough(keys, L"SliderFriction", static_cast<uint32_t>(m_lSliderFriction));
    if (!(m_ulSystemZoneFlags & kSystemNoScaleSave))
    {
        result &= WriteSettingFallThrough(keys, L"ActionType", m_ulActionType);
        result &= WriteSettingFallThrough(keys, L"SliderScale", static_cast<uint32_t>(m_lSliderScale));
    }
    if (m_ulConfigFlagsEx & kConfigEdgePull)
    {
        result &= WriteSettingFallThrough(keys, L"SliderExitActivationThresholdMils",
                                          static_cast<uint32_t>(m_lExitActivationThresholdMils));
        result &= WriteSettingFallThrough(keys, L"SliderCancellationThresholdMils",
                                          static_cast<uint32_t>(m_lCancellationThresholdMils));
        result &= WriteSettingFallThrough(keys, L"SliderActivationThresholdMils",
                                          static_cast<uint32_t>(m_lActivationThresholdMils));
        result &= WriteSettingFallThrough(keys, L"SliderStartAngle", static_cast<uint32_t>(m_lSliderStartAngle));
        result &= WriteSettingFallThrough(keys, L"UnitType", m_ulUnitType);
    }
    return result;
}

void CSliderZone::LoadCustomZoneConfig(CMultiLevelRegistryKey* keys)
{
    // An identifier that does not name a custom zone would fire another zone's action.
    const auto identifier = [this, keys](const wchar_t* name, int32_t& field) {
        ReadChecked(keys, name, field, -1, 0, kLastCustomZone, true);
    };
    identifier(L"PositiveCustomZoneID", m_lPositiveCustomZoneID);
    identifier(L"NegativeCustomZoneID", m_lNegativeCustomZoneID);
    identifier(L"PositiveNeedExtActionCustomZoneID", m_lPositiveNeedExtActionCustomZoneID);
    identifier(L"NegativeNeedExtActionCustomZoneID", m_lNegativeNeedExtActionCustomZoneID);
    identifier(L"TimeOutNeedExtActionCustomZoneID", m_lTimeOutNeedExtActionCustomZoneID);
    identifier(L"FingerUpOutsideZoneNeedExtActionCustomZoneID", m_lFingerUpOutsideZoneNeedExtActionCustomZoneID);
    ReadFixed(keys, L"NegativeExtraActionWaitTime", m_lNegativeExtraActionWaitTime, 950);
    ReadFixed(keys, L"PositiveExtraActionWaitTime", m_lPositiveExtraActionWaitTime, 950);
    ReadFixed(keys, L"TimeOutExtraActionWaitTime", m_lTimeOutExtraActionWaitTime, 950);
    ReadFixed(keys, L"NotifySliding", m_lNotifySliding, 0);
    ReadFixed(keys, L"AllowButtonActionInSliding", m_bAllowButtonActionInSliding, 0);
    identifier(L"CancelActionCustomZoneID", m_lCancelActionCustomZoneID);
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
    // The moved edge takes effect now, for the circle detector too.
    ComputeRegion();
    HandRegionToDetector(0);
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
    int32_t unitsX = DeviceValue(CZoneDevice::kUnitsPerInchXProperty);
    int32_t unitsY = DeviceValue(CZoneDevice::kUnitsPerInchYProperty);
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
    if ((m_ulUserZoneFlags & kUserSwapForRTL) && CEngineServices::Current() &&
        CEngineServices::Current()->m_ulSwapEdgePullsForRTL && CLocalizer::IsRTLLanguage())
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
    m_bForceScrolling = 0;
    m_bTwoFingerStart = 0;
    m_lStartPackets[0] = m_lStartPackets[1] = 0;
    m_bRimdriftActive = 0;
    m_lRimdriftEdgePrevious = m_lRimdriftEdgeCurrent = 0;
    m_bRimdriftAllowed = 0;
    m_lEdgePullCount = 0;
    m_bStoppedByTouch = 0;
    m_lRetryCount = 0;
    m_lClaimFingerIndex = -1;
    m_lSavedCursorX = m_lSavedCursorY = -1;
    m_lDivisorInUse = m_lStepDivisor;
    CZoneDevice& device = *m_pDevice;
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
    if (device.m_lLEDPatternSupport && m_bLedZonesLit)
    {
        // The release pattern follows the slide's direction.
        const int32_t pattern = device.GetLastX() > m_lStartX || device.GetLastY() > m_lStartY
                                    ? device.m_lLedPatternUpRelease
                                    : device.m_lLedPatternDownRelease;
        if (device.m_lLEDPatternSupport == 1)
            SendLedCommand(pattern);
        UpdateLedZones(nullptr, 1, 1);
        m_bLedZonesLit = 0;
    }
    if (!m_bOemMode && m_pAction)
        m_pAction->Execute(this, CAction::kExecuteEnd, 0, nullptr, IsVertical(), 0, 0);
    if (!m_bFullPad)
        ComputeRegion();
    // The gesture is over before the coast ends: the end of the coast ends the gesture again, and
    // must find nothing left to release.
    m_ulGestureState = kIdleGestureState;
    if (m_bCoasting)
        EndCoasting(0);
}

void CSliderZone::SendLedCommand(int32_t value)
{
    if (m_pDevice)
        m_pDevice->SendLEDCommand(value);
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
    if (CEngineServices::Current())
        CEngineServices::Current()->GetCursorManager().RestoreCursor(this);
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
    m_pDevice->NotifyZone(m_Name.c_str(), 0, 0, 0, nullptr);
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

// ---- Packets ----

int CSliderZone::IsTouchingForSlide(IQelPacket* packet)
{
    CZoneDevice& device = *m_pDevice;
    // A control bar with LED patterns tells a touch by its bar bit along a vertical zone.
    if (device.m_lLEDPatternSupport && device.m_bMultiFingerGestures && IsOnControlBar())
        return IsVertical() ? (PacketValue(packet, QEL_PACKET_FINGER_STATE) & kBarTouch) != 0
                            : ::IsFingerOnPad(packet);
    return device.IsTouching(packet) ? 1 : 0;
}

int CSliderZone::GetTwoFingerMode(IQelPacket* packet)
{
    if (GetFingerClass() != 2 || !m_pDevice || !m_pDevice->m_bMultiFingerReport || PacketFingerCount(packet) != 2)
        return 0;
    if (!m_lScrollingDistanceCalculation)
        return 1;
    return m_pDevice->m_bFingerPacketGroups ? 3 : 2;
}

int CSliderZone::Initialize(uint32_t type)
{
    if (!CRegionZone::Initialize(type) || !m_pPluginAction)
        return 0;
    if (m_pPluginAction->IsOrvaneScrollDevice(nullptr, m_pDevice))
        m_bOemMode = 1;
    return 1;
}

void CSliderZone::SetEnabled(int on)
{
    if ((m_ulConfigFlagsEx & kConfigPairedZone) && on)
        m_bSlideStarted = m_bSuppressed = 0;
    CRegionZone::SetEnabled(on);
}

int CSliderZone::ToggleFullPadRegion(int restore)
{
    uint32_t shape = kFree;
    if (restore || m_bFullPad)
    {
        m_bFullPad = 0;
        ComputeRegion();
        shape = DetectorShape();
    }
    else
    {
        m_bFullPad = 1;
        m_Bound[eLoX] = std::min(DeviceValue(kOuterLoXItem), DeviceValue(kLoXEdge));
        m_Bound[eHiX] = std::max(DeviceValue(kOuterHiXItem), DeviceValue(kHiXEdge));
        m_Bound[eLoY] = std::min(DeviceValue(kOuterLoYItem), DeviceValue(kLoYEdge));
        m_Bound[eHiY] = std::max(DeviceValue(kOuterHiYItem), DeviceValue(kHiYEdge));
    }
    SetCentreAndShape(shape, m_lVortanCenterX, m_lVortanCenterY, kDetectorWidth);
    HandRegionToDetector(0);
    return 1;
}

int CSliderZone::OwnerTest(IQelPacket* packet, IQelPacket* last)
{
    if (QuerySystemGatedUserFlag())
        return 1;
    CZoneDevice& device = *m_pDevice;
    const int fingerClass = GetFingerClass();
    const int32_t fingers = PacketFingerCount(packet);
    if (m_ulAppZoneFlags & kAppExtraFingerGate)
        return fingers > fingerClass && !(m_ulConfigFlagsEx & kConfigGroupClaim) &&
                       (m_ulConfigFlagsEx & kConfigIgnoreExtraFingers)
                   ? 0
                   : 1;

    bool leave = true;
    if (m_bGestureClaimed)
    {
        const int other = PacketValue(packet, QEL_PACKET_FINGER_INDEX) == 0 ? 1 : 0;
        leave = fingers >= 2 && fingerClass == 1 && !device.IsInButtonZone(device.LastPacket(other));
        if (fingerClass == 2 && !leave)
            leave = device.CheckOneFingerRevert(packet) != 0;
    }
    if (fingerClass >= 2 && fingers > fingerClass)
    {
        if ((m_ulConfigFlagsEx & kConfigGroupClaim) && device.m_bFingerPacketGroups)
        {
            // Only the finger that claimed the stroke drives it.
            if (PacketValue(packet, QEL_PACKET_WORD_23) != m_lClaimFingerIndex)
                return 0;
        }
        else if (m_ulConfigFlagsEx & kConfigIgnoreExtraFingers)
            return 0;
        else
            leave = true;
    }
    if ((m_ulSystemZoneFlags & kSystemPerFinger) && fingerClass > 1 && fingers != PacketFingerCount(last))
        return 0;
    const auto twoFingerWidth = [&device](IQelPacket* p) {
        const int32_t w = PacketValue(p, QEL_PACKET_WIDTH);
        return device.m_lMinWFor2FReportedAs1F <= w && w <= device.m_lMaxWFor2FReportedAs1F;
    };
    if (device.m_bEnableScrollFor2FReportedAs1F && fingerClass == 2 && fingers == 1 &&
        ((!twoFingerWidth(packet) && twoFingerWidth(last)) || PacketFingerCount(last) == 2))
        leave = true;
    if (device.m_bCancelScrollAfter1FLeaves && fingerClass == 2 && !twoFingerWidth(packet) && fingers <= 1)
        leave = true;

    if (device.m_bIgnoreOtherFingersWhen2FScroll && fingers != 1)
    {
        if (fingers >= 2 && PacketValue(packet, QEL_PACKET_FINGER_INDEX) == 1)
        {
            // A second finger that jumps far more than both fingers moved is noise.
            const auto jumps = [&](int id) {
                const int64_t motion = std::llabs(PacketValue(packet, id));
                return motion > 10 * std::llabs(PacketValue(device.LastPacket(1), id)) &&
                       motion > 10 * std::llabs(PacketValue(device.LastPacket(0), id)) && motion > m_lSlideThreshold;
            };
            if (jumps(kPacketMotionX) || jumps(kPacketMotionY))
                return 0;
        }
        return 1;
    }
    if (!(m_ulConfigFlagsEx & kConfigEdgePull))
        return leave ? -1 : 1;
    if (!leave)
        return 1;
    if (m_lEdgePullCount && (m_ulConfigFlagsEx & kConfigEdgePullFlicks) && !(m_ulConfigFlagsEx & kConfigPairedZone))
    {
        RestartEdgePull(packet);
        return 0;
    }
    return -1;
}

void CSliderZone::CircularStep(IQelPacket* packet, int morePending)
{
    CZoneDevice& device = *m_pDevice;
    const int buttonZone = device.IsInButtonZone(device.TouchDownPacket(0)) && device.IsInButtonZone(packet);
    const int32_t fingers = PacketFingerCount(packet);
    if (fingers == 1 && !(PacketValue(packet, QEL_PACKET_FINGER_STATE) & kFingerPresent))
        return;
    const int twoFingers = GetTwoFingerMode(packet) && fingers == 2;
    int32_t amount = 0;
    switch (m_ulMouseMode)
    {
    case 0: amount = StepMode0(packet, twoFingers, (m_ulUserZoneFlags & kUserReverse) ? 1 : 0, buttonZone); break;
    case 4: amount = StepMode4(packet); break;
    case 1: amount = StepMode1(packet); break;
    default: amount = StepMode2(packet); break;
    }
    const int vertical = IsVertical() ? 1 : 0;
    const int output = (m_ulUserZoneFlags & kUserExchange) ? !vertical : vertical;
    if (amount)
    {
        // A whole step is divided here; a smaller amount leaves the division to the action.
        if (std::abs(amount) >= m_lStepDivisor)
        {
            amount /= m_lStepDivisor;
            m_lDivisorInUse = 1;
        }
        else
            m_lDivisorInUse = m_lStepDivisor;
        // The first output of a circle and the ones after it (kinds 5 and 6).
        const int kind = GetOutputCount() == 1 ? 5 : 6;
        if (m_pAction && m_pAction->Execute(this, kind, amount, packet, output, 0, morePending) == CAction::kNotActed)
            Stop(packet);
    }
    if (m_pAction)
        m_pAction->OnScrollContinue(this, vertical, packet);
}

int CSliderZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& last, int morePending)
{
    if (!m_pDevice)
        return 0;
    CZoneDevice& device = *m_pDevice;
    // A wide contact while two fingers scroll is a palm: the packets do not count.
    if (device.m_lMaxWwhile2FScroll && (PacketValue(device.LastPacket(0), QEL_PACKET_WIDTH) > device.m_lMaxWwhile2FScroll ||
                                        PacketValue(device.LastPacket(1), QEL_PACKET_WIDTH) > device.m_lMaxWwhile2FScroll))
        return 0;
    if (!IsActive())
        return 0;
    IQelPacket* const p = packet;
    IQelPacket* const q = last;
    const int32_t fingers = PacketFingerCount(p);
    const int fingerClass = GetFingerClass();
    const bool circular = (m_ulUserZoneFlags & kUserCircular) && !IsOnControlBar();

    // Two fingers reported as one end the stroke when the width leaves the two-finger range.
    bool ended = false;
    if (device.m_bEnableScrollFor2FReportedAs1F && fingers == 1)
    {
        const auto inRange = [&device](IQelPacket* x) {
            const int32_t w = PacketValue(x, QEL_PACKET_WIDTH);
            return device.m_lMinWFor2FReportedAs1F <= w && w <= device.m_lMaxWFor2FReportedAs1F;
        };
        ended = inRange(q) && !inRange(p);
    }
    if ((IsTouchingForSlide(q) && !IsTouchingForSlide(p)) || ended)
        m_bSlideStarted = m_bSuppressed = m_lEdgePullCount = 0;

    if (device.IsImagingButtonZoneDecoding() && fingerClass == 1 && (m_ulSystemZoneFlags & kSystemPerFinger))
    {
        const int32_t index = PacketValue(p, QEL_PACKET_FINGER_INDEX);
        const int other = index == 0 ? 1 : 0;
        IQelPacket* own = index >= 0 && index < CZoneDevice::kFingers ? device.LastPacket(index) : nullptr;
        IQelPacket* otherLast = device.LastPacket(other);
        if (m_bGestureClaimed && fingers == 2 && index != m_lClaimFingerIndex)
            return 0;
        if (fingers < 2 && (PacketFingerCount(own) == 2 || PacketFingerCount(otherLast) == 2))
            return StopScrolling(p), 0;
        if (device.GetStrokeState() == kButtonAreaZone && fingers == 2 &&
            !(PacketFingerCount(own) >= 2 && PacketFingerCount(otherLast) >= 2) && circular)
            TwoFingerNotice(p);
    }

    const uint32_t buttonZoneBits = static_cast<uint32_t>(device.m_lButtonZoneGestureMask);
    if (fingerClass == 2 && buttonZoneBits && !(buttonZoneBits & (IsVertical() ? 0x2u : 0x4u)) &&
        !(device.m_bIgnoreOtherFingersWhen2FScroll && fingers >= 3))
        return StopScrolling(p), 0;

    if (!IsEnabledInDeviceMode() || ((m_ulUserZoneFlags & kUserFlagZoomFeature) && !device.m_bZoomFeaturesEnabled))
        return 0;
    if (device.IsZoneSuppressed(this))
    {
        m_bSuppressed = 1;
        return StopScrolling(p), 0;
    }

    // A palm just seen keeps the zone quiet for the palm sensitivity's wait.
    if (!((device.m_lGroupFilterConfig & 0x1) && device.m_bGroupMode))
    {
        const uint64_t until =
            uint64_t{CZoneDevice::s_ulGuardTimeStamp} + m_IncidentalContactFilter.GetWaitTime();
        if (uint64_t{static_cast<uint32_t>(PacketValue(p, QEL_PACKET_TIME_STAMP))} < until)
            return StopScrolling(p), 0;
    }

    const int32_t state = device.GetStrokeState();
    if (circular && fingerClass == 2 && fingers == 2 && PacketFingerCount(q) < 2 && state != kButtonAreaZone)
        TwoFingerNotice(p);

    const bool ignoreOthers = device.m_bIgnoreOtherFingersWhen2FScroll != 0;
    bool goOn = false;
    switch (state)
    {
    case kIdle:
    case kOneFinger:
    case 2:  // not a state of the machine; passes as it always has
        goOn = true;
        break;
    case kTwoFingersDown:
    case kTwoFingers:
    case kTwoFingersTogether:
    case kTwoFingersAsOne: goOn = fingerClass == 2; break;
    case kThreeFingersDown:
    case kThreeFingers:
    case kThreeFingersMoved: goOn = fingerClass == 3 || ignoreOthers; break;
    case kThreeFingerPress: goOn = ignoreOthers && fingers >= 3; break;
    case kFourFingersDown:
    case kFourFingers:
    case kFourFingersEnded: goOn = fingerClass == 4; break;
    case kZoneGesture:
    {
        const int owner = OwnerTest(p, q);
        if (owner == 0)
            return 0;
        goOn = owner > 0;
        break;
    }
    case kEdgePull: goOn = QuerySystemGatedUserFlag() != 0; break;
    case kButtonAreaZone: goOn = (buttonZoneBits & (IsVertical() ? 0x20u : 0x40u)) != 0; break;
    default: break;
    }
    if (!goOn)
        return StopScrolling(p), 0;

    if ((m_ulUserZoneFlags & kUserCircular) && !IsOnControlBar())
        return CircularStep(p, morePending), 0;

    if (state == kZoneGesture || state == kFourFingersEnded)
        SetGestureClickSuppression(1);
    if (m_bOemMode && m_ulActionType == kScrollActionType)
        return SlideOem(p, q, morePending), 0;
    if (device.m_lLEDPatternSupport == 2 && (PacketValue(p, QEL_PACKET_FINGER_STATE) & kFingerPresent) &&
        !::IsFingerOnPad(q))
    {
        m_lLedTouchTime = PacketValue(p, QEL_PACKET_TIME_STAMP);
        m_bLedPending = 1;
    }
    SlideLinear(p, q, morePending);
    return 0;
}
