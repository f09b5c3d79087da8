#include "Zone.h"

#include "Action.h"
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PacketValues.h"
#include "PluginActionView.h"
#include "ProcessedPacket.h"
#include "QelPacket.h"
#include "RegistryKey.h"

namespace
{
// Packet bits of the base's edges: a finger present, a touch edge for actions.
constexpr uint32_t kFingerPresent = 0x2000;
constexpr uint32_t kTouchEdge = 0x10000;
// Device properties of the sensor's limits.
constexpr int kXMinimum = 0x10000119;
constexpr int kYMinimum = 0x1000011A;
constexpr int kXMaximum = 0x1000011B;
constexpr int kYMaximum = 0x1000011C;
// The device item whose bits 0x80 and 0x08 enable the button-area check, and the button bits of a
// packet that make it a click.
constexpr uint32_t kButtonZoneCheckBits = 0x88;
constexpr uint32_t kButtonBits = 0x3FFFFFF;
// Stroke states: a zone owns the stroke, two fingers in the button area taken by a zone, the
// button area.
constexpr int32_t kZoneGestureState = 16;
constexpr int32_t kButtonAreaZoneState = 22;
constexpr int32_t kButtonAreaState = 20;
// The application flag of a special window.
constexpr uint32_t kSpecialWindowFlag = 0x100000;
// The plug-in action's type.
constexpr uint32_t kPluginActionType = 2;


int32_t DeviceValue(const CZoneDevice* device, int id)
{
    return device ? device->GetProperty(id, 0) : 0;
}

CAction* EngineAction(uint32_t type)
{
    return CEngineServices::Current() ? CEngineServices::Current()->GetAction(type) : nullptr;
}

bool HasUserSwitch(uint32_t flags) { return (flags & (CZone::kUserFlagEnabled | CZone::kUserFlagForced)) != 0; }
}  // namespace

const wchar_t* const CZone::kExposeMsgNames[kExposeMessages] = {L"MB3DOWN",      L"MB3UP",      L"MB3MOUSEMOVE",
                                                                 L"LOCK_MB3DOWN", L"LOCK_MB3UP", L"LOCK_MB3MOUSEMOVE"};

// ---- The incidental-contact filter ----

void CIncidentalContactFilter::ReadPalmSensitivity(CZoneDevice* device)
{
    m_ulPalmSensitivityIndex = 0;
    if (!device || !device->GetDevice())
        return;
    const uint32_t value = static_cast<uint32_t>(device->GetProperty(kPalmSensitivityItem, 0));
    m_ulPalmSensitivityIndex = value < kLevels ? value : kDefaultSensitivityIndex;
}

// ---- Life ----

CZone::CZone(CZoneDevice* device, const wchar_t* name, uint32_t actionType, uint32_t deviceModeMask)
    : m_pPluginAction(nullptr), m_ulZoneType(0), m_pDevice(device), m_Name(name ? name : L""), m_bActive(0),
      m_ulDisabledGesturesMask(0), m_ulSecondZoneParameter(0), m_ulFirstZoneParameter(0), m_ulActionFlags(0),
      m_ulActionType(actionType), m_pAction(nullptr), m_ulGestureState(kIdleGestureState), m_ulCursorImage(kNoCursor),
      m_ulSpeedAdjustFlag(0), m_ulPreRequiredItem(0), m_ExposeMsg(), m_ulVeltrapFlags(0), m_ulOemPressCount(0),
      m_ulOemPressTime(0), m_ulDeviceModeMask(deviceModeMask), m_ulAssociation(0), m_ulInitialisedType(0),
      m_ullCachedWindow(0), m_lCachedSpecialWindow(0), m_ulSystemZoneFlags(0), m_ulUserZoneFlags(0),
      m_ulAppZoneFlags(0), m_ulConfigFlagsEx(0), m_ulSavedUserZoneFlags(0)
{
    m_pAction = EngineAction(m_ulActionType);
    m_IncidentalContactFilter.ReadPalmSensitivity(m_pDevice);
}

CZone::~CZone()
{
    m_bActive = 0;
    // The action outlives the zone (the engine's list owns it): whatever it runs for this zone ends.
    if (m_pAction)
        m_pAction->Stop(this, nullptr);
}

int CZone::Matches(void* key)
{
    return key && !m_Name.empty() && m_Name == static_cast<const wchar_t*>(key) ? 1 : 0;
}

void CZone::CopyFrom(const CZone& other)
{
    if (this == &other)
        return;
    m_pPluginAction = other.m_pPluginAction;
    m_ulZoneType = other.m_ulZoneType;
    m_pDevice = other.m_pDevice;
    m_Name = other.m_Name;
    m_bActive = other.m_bActive;
    m_ulDisabledGesturesMask = other.m_ulDisabledGesturesMask;
    m_ulSecondZoneParameter = other.m_ulSecondZoneParameter;
    m_ulFirstZoneParameter = other.m_ulFirstZoneParameter;
    m_ulActionFlags = other.m_ulActionFlags;
    m_ulActionType = other.m_ulActionType;
    m_pAction = other.m_pAction;
    m_ulGestureState = other.m_ulGestureState;
    m_ulCursorImage = other.m_ulCursorImage;
    m_ulSpeedAdjustFlag = other.m_ulSpeedAdjustFlag;
    m_ulPreRequiredItem = other.m_ulPreRequiredItem;
    for (int i = 0; i < kExposeMessages; ++i)
        m_ExposeMsg[i] = other.m_ExposeMsg[i];
    m_ulVeltrapFlags = other.m_ulVeltrapFlags;
    m_ulOemPressCount = other.m_ulOemPressCount;
    m_ulOemPressTime = other.m_ulOemPressTime;
    m_ulDeviceModeMask = other.m_ulDeviceModeMask;
    m_IncidentalContactFilter = other.m_IncidentalContactFilter;
    m_ulAssociation = other.m_ulAssociation;
    m_ulInitialisedType = other.m_ulInitialisedType;
    m_ullCachedWindow = other.m_ullCachedWindow;
    m_lCachedSpecialWindow = other.m_lCachedSpecialWindow;
    m_ulSystemZoneFlags = other.m_ulSystemZoneFlags;
    m_ulUserZoneFlags = other.m_ulUserZoneFlags;
    m_ulAppZoneFlags = other.m_ulAppZoneFlags;
    m_ulConfigFlagsEx = other.m_ulConfigFlagsEx;
    m_ulSavedUserZoneFlags = other.m_ulSavedUserZoneFlags;
}

int CZone::Initialize(uint32_t type)
{
    for (int i = 0; i < kExposeMessages; ++i)
        m_ExposeMsg[i] = kFirstExposeMessage + static_cast<uint32_t>(i);
    CRegistryKey expose(HKEY_CURRENT_USER, kExposeMsgKey, 0);
    for (int i = 0; i < kExposeMessages; ++i)
    {
        const uint32_t current = m_ExposeMsg[i];
        if (!expose.GetDWORD(kExposeMsgNames[i], &m_ExposeMsg[i], &current))
            break;
    }
    m_pPluginAction = dynamic_cast<CPluginActionView*>(EngineAction(kPluginActionType));
    if (!m_pPluginAction)
        return 0;
    m_ulInitialisedType = type;
    if (!m_pDevice || m_Name.empty() || !m_pAction)
        return 0;
    return Validate() ? 1 : 0;
}

// ---- Configuration and settings ----

SZoneFlags CZone::GetDefaultFlags(uint32_t type)
{
    SZoneFlags flags;
    switch (type)
    {
    case 1:
    case 2:
        flags.UserZoneFlags = 0x15;
        break;
    case 3:
    case 4:
        flags.SystemZoneFlags = kSystemFlagTwoFingers;
        break;
    case 5:
    case 6:
        flags.SystemZoneFlags = kSystemFlagThreeFingers;
        flags.AppZoneFlags = kAppFlag100;
        break;
    case 7:
    case 8:
        flags.SystemZoneFlags = kSystemFlagFourFingers;
        flags.AppZoneFlags = kAppFlag100;
        break;
    case 9:
    case 13:
    case 14:
    case 15:
    case 17:
    case 21:
    case 22:
    case 24:
    case 26:
    case 36:
        flags.UserZoneFlags = kUserFlagEnabled;
        break;
    case 10:
        flags.AppZoneFlags = kAppFlag100;
        break;
    case 11:
    case 12:
        flags.UserZoneFlags = 0x11;
        break;
    case 18:
        flags.SystemZoneFlags = kSystemFlagSecondFinger;
        flags.UserZoneFlags = 0x401;
        break;
    case 19:
        flags.SystemZoneFlags = kSystemFlagSecondFinger;
        flags.AppZoneFlags = kAppFlag100;
        break;
    case 20:
        flags.UserZoneFlags = 0x6;
        break;
    case 35:
        flags.SystemZoneFlags = kSystemFlagSecondFinger;
        flags.UserZoneFlags = kUserFlagEnabled;
        break;
    case 38:
    case 40:
        flags.AppZoneFlags = kAppFlag100;
        flags.ConfigFlagsEx = 0x400440;
        break;
    case 39:
        flags.ConfigFlagsEx = kConfigFlagNoControlBarSettings;
        break;
    case 41:
    case 42:
        flags.AppZoneFlags = kAppFlag100;
        flags.ConfigFlagsEx = 0x400400;
        break;
    default:
        break;
    }
    return flags;
}

int CZone::Configure(uint32_t actionFlags, uint32_t disabledGesturesMask, uint32_t firstParameter, uint32_t actionType,
                     CMultiLevelRegistryKey* keys, SZoneFlags flags, uint32_t secondParameter)
{
    m_ulDisabledGesturesMask = disabledGesturesMask;
    m_ulActionFlags = actionFlags;
    m_ulFirstZoneParameter = firstParameter;
    m_ulConfigFlagsEx = flags.ConfigFlagsEx;
    m_ulSecondZoneParameter = secondParameter;
    if (keys)
    {
        LoadIncidentalContactSettings(keys);
        const uint32_t veltrap = m_ulVeltrapFlags;
        ReadSetting(keys, L"VeltrapFlags", &m_ulVeltrapFlags, &veltrap);
        const uint32_t association = m_ulAssociation;
        ReadSetting(keys, L"Association", &m_ulAssociation, &association);
    }
    m_ulActionType = actionType;
    if (keys)
    {
        LoadSettings(keys);
        return 1;
    }
    m_pAction = EngineAction(m_ulActionType);
    m_ulUserZoneFlags = flags.UserZoneFlags;
    m_ulSavedUserZoneFlags = flags.UserZoneFlags;
    ApplyUserZoneFlags(flags.UserZoneFlags);
    m_ulAppZoneFlags = flags.AppZoneFlags;
    return 1;
}

SZoneFlags CZone::GetZoneFlags(const SZoneFlags* defaults, CMultiLevelRegistryKey* keys)
{
    SZoneFlags flags;
    if (!defaults)
    {
        flags.SystemZoneFlags = m_ulSystemZoneFlags;
        flags.UserZoneFlags = m_ulUserZoneFlags;
        flags.AppZoneFlags = m_ulAppZoneFlags;
        flags.ConfigFlagsEx = m_ulConfigFlagsEx;
        flags.SavedUserZoneFlags = m_ulSavedUserZoneFlags;
        return flags;
    }
    flags = *defaults;
    flags.SavedUserZoneFlags = 0;
    ReadSetting(keys, L"UserZoneFlags", &flags.UserZoneFlags, &defaults->UserZoneFlags) &&
        ReadSetting(keys, L"SystemZoneFlags", &flags.SystemZoneFlags, &defaults->SystemZoneFlags) &&
        ReadSetting(keys, L"AppZoneFlags", &flags.AppZoneFlags, &defaults->AppZoneFlags) &&
        ReadSetting(keys, L"ConfigFlagsEx", &flags.ConfigFlagsEx, &defaults->ConfigFlagsEx);
    return flags;
}

void CZone::LoadIncidentalContactSettings(CMultiLevelRegistryKey* keys)
{
    for (int i = 0; i < CIncidentalContactFilter::kLevels; ++i)
    {
        const std::wstring name = L"PalmKWms" + std::to_wstring(i);
        const uint32_t current = m_IncidentalContactFilter.m_PalmKWms[i];
        ReadSetting(keys, name.c_str(), &m_IncidentalContactFilter.m_PalmKWms[i], &current);
    }
}

bool CZone::SkipsSettings() const
{
    if (!(m_ulConfigFlagsEx & kConfigFlagNoControlBarSettings))
        return false;
    const int32_t type = DeviceValue(m_pDevice, CZoneDevice::kTypeProperty);
    return type == CZoneDevice::kControlBarType || type == CZoneDevice::kRgbControlBarType;
}

int CZone::LoadSettings(CMultiLevelRegistryKey* keys)
{
    if (SkipsSettings())
        return 1;
    uint32_t actionType = m_ulActionType;
    if (ReadSetting(keys, L"ActionType", &actionType, &m_ulActionType))
        SetActionType(actionType);
    const SZoneFlags defaults = GetDefaultFlags(m_ulInitialisedType);
    uint32_t value = 0;
    if (ReadSetting(keys, L"UserZoneFlags", &value, &defaults.UserZoneFlags))
    {
        m_ulUserZoneFlags = value;
        m_ulSavedUserZoneFlags = value;
        ApplyUserZoneFlags(value);
    }
    if (ReadSetting(keys, L"SystemZoneFlags", &value, &defaults.SystemZoneFlags))
        m_ulSystemZoneFlags = value;
    if (ReadSetting(keys, L"AppZoneFlags", &value, &defaults.AppZoneFlags))
        m_ulAppZoneFlags = value;
    const uint32_t mask = m_ulDisabledGesturesMask;
    if (ReadSetting(keys, L"DisabledGesturesMask", &value, &mask))
        m_ulDisabledGesturesMask = value;
    const int result = ReadSetting(keys, L"ConfigFlagsEx", &value, &defaults.ConfigFlagsEx);
    if (result)
        m_ulConfigFlagsEx = value;
    return result;
}

int CZone::SaveFlagWords(CMultiLevelRegistryKey* keys)
{
    m_ulSavedUserZoneFlags = m_ulUserZoneFlags;
    // Each value is written whatever became of the one before.
    const int user = WriteSetting(keys, L"UserZoneFlags", m_ulUserZoneFlags);
    const int veltrap = WriteSetting(keys, L"VeltrapFlags", m_ulVeltrapFlags);
    const int config = WriteSetting(keys, L"ConfigFlagsEx", m_ulConfigFlagsEx);
    return user && veltrap && config ? 1 : 0;
}

int CZone::SaveSettings(CMultiLevelRegistryKey* keys)
{
    if (SkipsSettings())
        return 1;
    return SaveFlagWords(keys);
}

int CZone::ReadSetting(CMultiLevelRegistryKey* keys, const wchar_t* name, uint32_t* value, const uint32_t* defaultValue)
{
    return keys && keys->GetDWORD(name, value, defaultValue, SubkeyName()) ? 1 : 0;
}

int CZone::ReadSetting(CMultiLevelRegistryKey* keys, const wchar_t* name, int32_t* value, const int32_t* defaultValue)
{
    uint32_t read = static_cast<uint32_t>(*value);
    const uint32_t fallback = defaultValue ? static_cast<uint32_t>(*defaultValue) : 0;
    if (!ReadSetting(keys, name, &read, defaultValue ? &fallback : nullptr))
        return 0;
    *value = static_cast<int32_t>(read);
    return 1;
}

int CZone::WriteSetting(CMultiLevelRegistryKey* keys, const wchar_t* name, uint32_t value)
{
    return keys && keys->SetDWORD(name, value, SubkeyName()) ? 1 : 0;
}

int CZone::WriteSettingFallThrough(CMultiLevelRegistryKey* keys, const wchar_t* name, uint32_t value)
{
    return keys && keys->SetDWORD(name, value, SubkeyName(), 1) ? 1 : 0;
}

uint32_t CZone::QueryValue(uint32_t current, const wchar_t* name, const uint32_t* defaultValue,
                           CMultiLevelRegistryKey* keys)
{
    if (!defaultValue)
        return current;
    uint32_t value = *defaultValue;
    ReadSetting(keys, name, &value, defaultValue);
    return value;
}

uint32_t CZone::QueryActionType(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(m_ulActionType, L"ActionType", defaultValue, keys);
}

uint32_t CZone::QuerySystemZoneFlags(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(m_ulSystemZoneFlags, L"SystemZoneFlags", defaultValue, keys);
}

uint32_t CZone::QueryUserZoneFlags(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(m_ulUserZoneFlags, L"UserZoneFlags", defaultValue, keys);
}

uint32_t CZone::QueryAppZoneFlags(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(m_ulAppZoneFlags, L"AppZoneFlags", defaultValue, keys);
}

uint32_t CZone::QueryConfigFlagsEx(const uint32_t* defaultValue, CMultiLevelRegistryKey* keys)
{
    return QueryValue(m_ulConfigFlagsEx, L"ConfigFlagsEx", defaultValue, keys);
}

void CZone::SetActionType(uint32_t type)
{
    m_ulActionType = type;
    m_pAction = EngineAction(type);
}

void CZone::SetUserZoneFlags(uint32_t flags, int alsoSaved)
{
    m_ulUserZoneFlags = flags;
    if (alsoSaved)
        m_ulSavedUserZoneFlags = flags;
    ApplyUserZoneFlags(flags);
    OnUserZoneFlagsWritten();
}

// ---- Activation ----

void CZone::ApplyUserZoneFlags(uint32_t flags)
{
    if (HasUserSwitch(flags))
        Activate(1);
    else
        Deactivate();
}

void CZone::Activate(int force)
{
    if (force || (m_ulUserZoneFlags & kUserFlagEnabled))
        m_bActive = 1;
}

void CZone::Deactivate()
{
    m_bActive = 0;
    EndGesture(1);
}

void CZone::SetEnabled(int on)
{
    if (on)
        m_ulUserZoneFlags |= kUserFlagEnabled;
    else
        m_ulUserZoneFlags &= ~kUserFlagEnabled;
    m_ulSavedUserZoneFlags = m_ulUserZoneFlags;
    ApplyUserZoneFlags(m_ulUserZoneFlags);
}

int CZone::IsActive() { return m_bActive && !IsGestureSuppressed() ? 1 : 0; }

bool CZone::IsGestureSuppressed() const
{
    return m_pDevice && (m_pDevice->GetFeatureItemCopy() & m_ulDisabledGesturesMask) != 0;
}

bool CZone::IsEnabledInDeviceMode() const
{
    const bool buttonMode = m_pDevice && m_pDevice->IsInButtonMode();
    return (m_ulDeviceModeMask & (buttonMode ? kModeButton : kModeNormal)) != 0;
}

// ---- Packets ----

int CZone::ProcessPacket(IQelPacket*& packet, IQelPacket*& previous, int morePending)
{
    return IsActive() ? HandlePacket(packet, previous, morePending) : 0;
}

int CZone::HandlePacket(IQelPacket*& packet, IQelPacket*& previous, int /*morePending*/)
{
    if (!IsEnabledInDeviceMode())
        return 0;
    if ((m_ulUserZoneFlags & kUserFlagZoomFeature) && !(m_pDevice && m_pDevice->m_bZoomFeaturesEnabled))
        return 0;
    // An absent packet has no bit set: no previous packet makes a rising edge, no current packet a
    // falling one.
    const bool touchWas = PacketBits(previous, QEL_PACKET_EXTENDED_STATE) & kTouchEdge;
    const bool touchIs = PacketBits(packet, QEL_PACKET_EXTENDED_STATE) & kTouchEdge;
    const bool fingerWas = PacketBits(previous, QEL_PACKET_FINGER_STATE) & kFingerPresent;
    const bool fingerIs = PacketBits(packet, QEL_PACKET_FINGER_STATE) & kFingerPresent;
    if (m_pAction)
    {
        if ((m_ulActionFlags & kActionOnExtendedDown) && !touchWas && touchIs)
            m_pAction->OnExtendedDown(this, packet);
        if ((m_ulActionFlags & kActionOnExtendedUp) && touchWas && !touchIs)
            m_pAction->OnExtendedUp(this, packet);
        if ((m_ulActionFlags & kActionOnContactUp) && fingerWas && !fingerIs)
            m_pAction->OnContactUp(this, packet);
        if ((m_ulActionFlags & kActionOnContactDown) && !fingerWas && fingerIs)
            m_pAction->OnContactDown(this, packet);
    }
    CEngineServices* engine = CEngineServices::Current();
    if (m_ulActionType == kTrayActionType && engine &&
        (engine->m_ulUIStyle == CEngineServices::kOemUIStyle || engine->m_ulUIStyle == CEngineServices::kOtherOemUIStyle))
        HandleOemStickPacket(packet, previous);
    if ((m_ulActionFlags & kActionOnPacket) && m_pAction)
        return m_pAction->OnPacket(this, packet);
    return 0;
}

int CZone::IsSpecialWindow(uint64_t window)
{
    if ((m_ulAppZoneFlags & kAppFlagNoSpecialWindow) || window == 0)
        return m_lCachedSpecialWindow = 0;
    if (window == m_ullCachedWindow)
        return m_lCachedSpecialWindow;
    m_ullCachedWindow = window;
    const uint32_t flags = CEngineServices::Current() ? CEngineServices::Current()->GetApplicationFlags(window) : 0;
    return m_lCachedSpecialWindow = (flags & kSpecialWindowFlag) ? 1 : 0;
}

void CZone::SetGestureClickSuppression(int /*on*/)
{
    if (!(m_ulSystemZoneFlags & kSystemFlagClickSuppression) || !m_pDevice)
        return;
    // The applied value belongs to the device, shared by its zones: the item is written on changes
    // only.
    const int32_t wanted = m_pDevice->m_bSkipClickWhenGestureProcessing;
    if (wanted == m_pDevice->m_bSkipClickItemState)
        return;
    if (IQelDevice* device = m_pDevice->GetDevice())
        device->SetProperty(kSkipClickItem, wanted);
    m_pDevice->m_bSkipClickItemState = wanted;
}

int CZone::CheckButtonZoneTouch(IQelPacket* packet)
{
    if (!m_pDevice || !packet)
        return 0;
    if ((static_cast<uint32_t>(m_pDevice->m_lItem241) & kButtonZoneCheckBits) != kButtonZoneCheckBits)
        return 0;
    if ((PacketBits(packet, QEL_PACKET_FINGERS) & kExtraFingerCountMask) < 2 ||
        (PacketBits(packet, QEL_PACKET_BUTTON_STATE) & kButtonBits))
        return 0;
    const int other = PacketBits(packet, QEL_PACKET_FINGER_INDEX) == 0 ? 1 : 0;
    const bool inZone = m_pDevice->IsInButtonZone(packet);
    const bool otherZone = m_pDevice->IsInButtonZone(m_pDevice->LastPacket(other));
    if (m_pDevice->IsImagingButtonZoneDecoding())
    {
        if (m_pDevice->IsTwoFingerButtonZoneTouch(packet))
            return 0;
        const int32_t state = m_pDevice->GetStrokeState();
        if (GetFingerClass() == 1 && (state == kZoneGestureState || state == kButtonAreaZoneState))
            return 0;
    }
    if (!inZone && !otherZone)
        return 0;
    EndGesture(1);
    m_pDevice->SetStrokeState(kButtonAreaState);
    return 1;
}

// ---- Queries ----

bool CZone::IsInEdgeBand(IQelPacket* packet) const
{
    const int64_t x = static_cast<int32_t>(PacketBits(packet, QEL_PACKET_RAW_X));
    const int64_t y = static_cast<int32_t>(PacketBits(packet, QEL_PACKET_RAW_Y));
    return x < int64_t{DeviceValue(m_pDevice, kXMinimum)} + kEdgeBand ||
           x > int64_t{DeviceValue(m_pDevice, kXMaximum)} - kEdgeBand ||
           y < int64_t{DeviceValue(m_pDevice, kYMinimum)} + kEdgeBand ||
           y > int64_t{DeviceValue(m_pDevice, kYMaximum)} - kEdgeBand;
}

int CZone::GetFingerClass() const
{
    if (!m_pDevice || !m_pDevice->m_bMultiFingerGestures)
        return 1;
    if (m_ulSystemZoneFlags & kSystemFlagTwoFingers)
        return 2;
    if (m_ulSystemZoneFlags & kSystemFlagThreeFingers)
        return 3;
    if (m_ulSystemZoneFlags & kSystemFlagFourFingers)
        return m_pDevice->HasImagingSensor() ? 4 : 1;
    return 1;
}

bool CZone::IsCursorTrackingAllowed() const
{
    return !(m_ulAppZoneFlags & kAppFlagNoCursorTracking) && !(m_pDevice && m_pDevice->m_bDisableCursorTrackingInAllZones);
}

uint32_t CZone::GetZoneKindBit() const
{
    switch (m_ulZoneType)
    {
    case 1:
    case 2:
        return 0x1;
    case 3:
    case 4:
        return 0x2;
    case 5:
    case 6:
        return 0x20000;
    case 7:
    case 8:
        return 0x40000;
    case 18:
        return 0x10;
    case 19:
        return 0x8;
    case 21:
        return 0x100;
    default:
        return 0;
    }
}
