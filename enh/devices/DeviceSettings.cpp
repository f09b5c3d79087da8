// A device's feature settings outside the zone build: the reload whenever the user's settings
// change, the save, the display rotation both apply, the compatibility-mode notification, the
// corner sizes and whether the device may enter button mode.
#include "ManagedPointingDevice.h"

#include "Action.h"
#include "DeviceQueries.h"
#include "DisableIntPDIfExtPnpPDPresent.h"
#include "EngineServices.h"
#include "GroupPacketFilter.h"
#include "OSDView.h"
#include "QelDevice.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "SliderZone.h"
#include "TrayView.h"

#include <wx/app.h>
#include <wx/gdicmn.h>

namespace
{
const wchar_t kVistrelKey[] = L"Software\\Qelvaro\\Vistrel";
const wchar_t kRavlinKey[] = L"Software\\Qelvaro\\Ravlin";
const wchar_t kDefaultsKey[] = L"Software\\Qelvaro\\Ravlin\\Defaults";
const wchar_t kPlugInName[] = L"Ravlin";
// "DualModeRunApp" holds at most this many bytes.
constexpr uint32_t kRunAppBytes = 16384;
constexpr uint32_t kScrollActionType = 3;
// The tray's notification kinds and their time-out.
constexpr uint32_t kNotifyInternalOff = 1;
constexpr uint32_t kNotifyInternalOffOther = 3;
constexpr uint32_t kNotifyCompatibilityMode = 4;
constexpr uint32_t kNotificationTimeout = 10;
// The button-mode question's text (none in the tables: no box shows) and style.
constexpr int32_t kButtonModeText = 256;
constexpr long kButtonModeStyle = 0x104;
// "AutoRotationFlag" bits.
constexpr uint32_t kRotateDriver = 0x1;
constexpr uint32_t kRotateSliders = 0x2;
constexpr uint32_t kKeepDriverAngle = 0x4;
constexpr uint32_t kKeepSliderAngle = 0x8;
constexpr uint32_t kReassignBits = 0x1F0;
constexpr uint32_t kReInitPlugIns = 0x100;
// The zone mask a display change re-initialises.
constexpr uint32_t kAllPlugInZones = 31;

// One box at a time asks about button mode.
bool g_bButtonModeBoxFree = true;

void Write(CMultiLevelRegistryKey& chain, const wchar_t* name, int32_t value)
{
    // The user's device level, past the application profiles' levels.
    chain.SetDWORD(name, static_cast<uint32_t>(value), nullptr, 1);
}

// A quarter turn is given the other way round unless the flag keeps it.
int32_t TurnedAngle(int32_t angle, bool keep)
{
    return keep || angle % 180 == 0 ? angle : (angle + 180) % 360;
}

int ToolkitDisplayWidth()
{
    // Without the toolkit (a program that never started it) there is no display to measure.
    if (!wxTheApp)
        return 0;
    int width = 0;
    int height = 0;
    wxDisplaySize(&width, &height);
    return width;
}

int32_t EngineDisplayAngle()
{
    return CEngineServices::Current() ? CEngineServices::Current()->m_lDisplayAngle : 0;
}
}  // namespace

int (*CManagedPointingDevice::s_pfnDisplayWidth)() = &ToolkitDisplayWidth;

int32_t CManagedPointingDevice::StickSpeedForDisplayWidth(int width)
{
    if (width > 1599)
        return 4;
    if (width > 1279)
        return 3;
    if (width > 1023)
        return 2;
    if (width > 799)
        return 1;
    return 0;
}

bool CManagedPointingDevice::IsIlluminationDisplayPad() const
{
    return GetProperty(kTypeProperty) == kTouchPadType && GetProperty(kConnectionProperty) == kUsbConnection &&
           GetProperty(kLedHardwareItem) != 0 && GetProperty(kLedKindItem) == kLedDisplayPadKind;
}

int CManagedPointingDevice::ReloadSettings(bool withUserLevel)
{
    IQelDevice* device = GetDevice();
    // 1.
    CMultiLevelRegistryKey chain;
    if (!BuildZoneConfigKeys(chain, withUserLevel ? 1 : 0, nullptr, 1, 0))
        return 0;
    const int32_t type = GetProperty(kTypeProperty);
    const bool touchPad = type == kTouchPadType;

    // 2.
    m_ulFilterStateItem = static_cast<uint32_t>(GetProperty(kFeatureSwitchItem));
    if (IsStick() && device)
        device->SetProperty(kStickSpeedItem, StickSpeedForDisplayWidth(s_pfnDisplayWidth ? s_pfnDisplayWidth() : 0));

    // 3.
    {
        CMultiLevelRegistryKey vistrel;
        vistrel.PushLevel(HKEY_LOCAL_MACHINE, kVistrelKey, 0, 0, 0);
        vistrel.PushLevel(HKEY_CURRENT_USER, kVistrelKey, 0, 1, 0);
        m_lVistrelEnabled = static_cast<int32_t>(GetDWORDWithDefault(vistrel, L"Enabled", 0));
        m_lVistrelOverlapZoneImages = static_cast<int32_t>(GetDWORDWithDefault(vistrel, L"OverlapZoneImages", 1));
    }

    // 4.
    if (IsIlluminationDisplayPad())
    {
        CRegistryEx key;
        if (OpenDeviceUserKey(key, 0, 0))
            ReadInto(key, L"IlluminationControl", m_lIlluminationControl);
    }

    // 5, 6.
    ReadInto(chain, L"ButtonModeDevice", m_lButtonModeDevice);
    if (IsDualMode())
    {
        m_lDualMode = static_cast<int32_t>(GetDWORDWithDefault(chain, L"DualMode", 0));
        SyncButtonMode(1);
        std::vector<wchar_t> text(kRunAppBytes / sizeof(wchar_t), L'\0');
        uint32_t size = kRunAppBytes;
        const std::wstring current = m_DualModeRunApp;
        if (chain.GetString(L"DualModeRunApp", text.data(), &size, current.c_str()))
        {
            text.back() = L'\0';
            m_DualModeRunApp = text.data();
        }
        ReadInto(chain, L"DualModeZoneID", m_lDualModeZoneID);
        ReadInto(chain, L"DualModeTouchToActivate", m_lDualModeTouchToActivate);
    }

    // 7.
    m_lPluginSoundConfig = static_cast<int32_t>(GetDWORDWithDefault(chain, L"PluginSoundConfig", 0));
    m_lKnapdeckSimultaneousTouchThreshold =
        static_cast<int32_t>(GetDWORDWithDefault(chain, L"KnapdeckSimultaneousTouchThreshold", 100000));
    m_lKnapdeckButtonZoneGestureDecoding =
        static_cast<int32_t>(GetDWORDWithDefault(chain, L"KnapdeckButtonZoneGestureDecoding", 14));
    m_bKnapdeckUseRawPositionData = static_cast<int32_t>(GetDWORDWithDefault(chain, L"KnapdeckUseRawPositionData", 0));
    m_bUseAccumulatedDistance = static_cast<int32_t>(GetDWORDWithDefault(chain, L"UseAccumulatedDistance", 0));
    m_bRecaptureFingerDownPacket = static_cast<int32_t>(GetDWORDWithDefault(chain, L"RecaptureFingerDownPacket", 0));
    m_lRevertStateOnOneFingerThreshold =
        static_cast<int32_t>(GetDWORDWithDefault(chain, L"RevertStateOnOneFingerThreshold", 100000));
    m_bKnapdeckIgnoreCursorSuppression =
        static_cast<int32_t>(GetDWORDWithDefault(chain, L"KnapdeckIgnoreCursorSuppression", 1));
    ReadInto(chain, L"Pinch2FInDifferentDir", m_lPinch2FInDifferentDir);
    ReadInto(chain, L"AllowTwoFingerDoubleTap", m_bAllowTwoFingerDoubleTap);

    // 8.
    if (!(static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kImagingSensorCapability))
    {
        m_bEnableScrollFor2FReportedAs1F =
            static_cast<int32_t>(GetDWORDWithDefault(chain, L"EnableScrollFor2FReportedAs1F", 0));
        m_lMinWFor2FReportedAs1F = static_cast<int32_t>(GetDWORDWithDefault(chain, L"MinWFor2FReportedAs1F", 8));
        m_lMaxWFor2FReportedAs1F = static_cast<int32_t>(GetDWORDWithDefault(chain, L"MaxWFor2FReportedAs1F", 13));
    }

    // 9.
    if (type == kControlBarType || type == kRgbControlBarType)
    {
        SyncButtonMode(1);
        m_bIlluminationEnabled = static_cast<int32_t>(GetDWORDWithDefault(chain, L"IlluminationEnabled", 0));
        m_lIlluminationInactiveState = static_cast<int32_t>(GetDWORDWithDefault(chain, L"IlluminationInactiveState", 16));
        m_lIlluminationActiveState = static_cast<int32_t>(GetDWORDWithDefault(chain, L"IlluminationActiveState", 240));
        if (!m_pOSDManager)
            ApplyControlBarIllumination();
        SetLEDLevel(1, m_lIlluminationActiveState);
        SetLEDLevel(0, m_lIlluminationInactiveState);
        if (type == kRgbControlBarType)
        {
            m_lIlluminationScaleParam = static_cast<int32_t>(GetDWORDWithDefault(chain, L"IlluminationScaleParam", 168));
            ApplyIlluminationScale();
        }
    }

    // 10. A zone that fails does not keep the others from loading.
    int result = 1;
    int32_t wantsMultiFinger = 0;
    Node* position = nullptr;
    for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
    {
        if (!zone->LoadSettings(&chain))
            result = 0;
        if (zone->WantsMultiFingerGestures())
            wantsMultiFinger = 1;
    }
    m_lZonesWantMultiFingerGestures = wantsMultiFinger;

    // 11.
    ReadInto(chain, L"ZoomFeaturesEnabled", m_bZoomFeaturesEnabled);
    ReadInto(chain, L"EnableTouchInjectionAction", m_bEnableTouchInjectionAction);
    ReadInto(chain, L"ApplyTouchInjectionGestureFlag", m_bApplyTouchInjectionGestureFlag);
    if (!m_bEnableTouchInjectionAction)
        m_lTouchInjectionGestureMask = m_lConfiguredTouchInjectionGestureMask;
    ReadInto(chain, L"DisableCursorTrackingInAllZones", m_bDisableCursorTrackingInAllZones);
    ReadInto(chain, L"DelayedRunExtActionWhenButtonClicked", m_bDelayedRunExtActionWhenButtonClicked);

    // 12.
    {
        CRegistryKey engineKey(HKEY_LOCAL_MACHINE, CEngineServices::kEnhKey, 0);
        ReadInto(engineKey, L"GroupFilterConfig", m_lGroupFilterConfig);
        if (m_pGroupPacketFilter)
            m_pGroupPacketFilter->SetConfiguration(static_cast<uint32_t>(m_lGroupFilterConfig));
    }

    // 13.
    OnDisplayRotation(EngineDisplayAngle(), true, false);

    // 14.
    if (touchPad && (static_cast<uint32_t>(GetProperty(kCapabilitiesProperty)) & kIlluminatedPadCapability))
        StartIlluminationTimer(CEngineServices::Current() ? CEngineServices::Current()->GetEngineWindow() : nullptr);
    if (touchPad && GetProperty(kStrainslateProperty) != 0)
        ReadInto(chain, L"StrainslateNoiseFloor", m_lStrainslateNoiseFloor);

    // 15.
    if (!m_bSuspended && !StartNotifications())
        result = 0;
    return result;
}

int CManagedPointingDevice::SaveSettings()
{
    // 1.
    CMultiLevelRegistryKey chain;
    if (!BuildZoneConfigKeys(chain, 1, nullptr, 1, 1))
        return 0;
    const int32_t type = GetProperty(kTypeProperty);

    // 2. The zones are saved as they are without a rotation.
    OnDisplayRotation(0, false, false);

    // 3.
    if (type == kTouchPadType && (GetProperty(kVistrelProperty) & 0x1) && m_lVistrelEnabled)
    {
        CRegistryKey vistrel(HKEY_CURRENT_USER, kVistrelKey, 1);
        vistrel.SetDWORD(L"Enabled", static_cast<uint32_t>(m_lVistrelEnabled));
        vistrel.SetDWORD(L"OverlapZoneImages", static_cast<uint32_t>(m_lVistrelOverlapZoneImages));
    }

    // 4.
    if (IsIlluminationDisplayPad())
    {
        CRegistryEx key;
        if (OpenDeviceUserKey(key, 0, 1))
            key.SetDWORD(L"IlluminationControl", static_cast<uint32_t>(m_lIlluminationControl));
    }

    // 5.
    if (IsDualMode())
    {
        Write(chain, L"DualMode", m_lDualMode);
        SyncButtonMode(1);
    }

    // 6.
    if (type == kControlBarType)
    {
        Write(chain, L"IlluminationEnabled", m_bIlluminationEnabled);
        Write(chain, L"IlluminationInactiveState", m_lIlluminationInactiveState);
        Write(chain, L"IlluminationActiveState", m_lIlluminationActiveState);
    }
    else if (type == kRgbControlBarType)
    {
        Write(chain, L"IlluminationEnabled", m_bIlluminationEnabled);
        Write(chain, L"IlluminationScaleParam", m_lIlluminationScaleParam);
    }

    // 7.
    Write(chain, L"PluginSoundConfig", m_lPluginSoundConfig);
    Write(chain, L"ZoomFeaturesEnabled", m_bZoomFeaturesEnabled);
    int result = 1;
    Node* position = nullptr;
    for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
        if (!zone->SaveSettings(&chain))
            result = 0;
    Write(chain, L"EnableTouchInjectionAction", m_bEnableTouchInjectionAction);

    // 8.
    OnDisplayRotation(EngineDisplayAngle(), false, false);
    return result;
}

void CManagedPointingDevice::OnDisplayRotation(int32_t angle, bool notifyOSD, bool reassign)
{
    CEngineServices* engine = CEngineServices::Current();
    const uint32_t flags = engine ? engine->m_ulAutoRotation : 0;
    // 1.
    if (notifyOSD && m_pOSDManager)
        m_pOSDManager->OnDisplayRotate();
    // 2.
    if ((flags & kRotateDriver) && GetDevice())
        GetDevice()->SetProperty(kRotationItem, TurnedAngle(angle, (flags & kKeepDriverAngle) != 0));
    // 3.
    RotateScrollZones(angle);
    // 4.
    if (!reassign || !(flags & kReassignBits) || !engine)
        return;
    // 5. The panel's dialog shows the assignments that are about to change.
    const bool dialogClosed = engine->CloseControlPanelDialog() != 0;
    const int32_t handle = GetHandle();
    CRavlinAPI& plugIns = engine->GetRavlinAPI();
    if (flags & kReInitPlugIns)
    {
        // 6.
        if (plugIns.ReInitZonesAtDisplayChange(handle, kAllPlugInZones, nullptr, angle) != 0)
            plugIns.RegisterPlugInT(kPlugInName, engine->GetEngineWindow(), 1);
    }
    else
    {
        // 7.
        int32_t perAngle = 0;
        switch (angle)
        {
        case 0: perAngle = (flags & 0x10) ? 1 : 0; break;
        case 90: perAngle = (flags & 0x20) ? 1 : 0; break;
        case 180: perAngle = (flags & 0x40) ? 1 : 0; break;
        case 270: perAngle = (flags & 0x80) ? 1 : 0; break;
        default: break;
        }
        if (perAngle != m_bPerAngleRotationState)
        {
            const int right = plugIns.GetActivePlugIn(handle, TP_ZoneID_RightButton);
            const int left = plugIns.GetActivePlugIn(handle, TP_ZoneID_LeftButton);
            const int32_t rightAction = GetProperty(kRightButtonActionItem);
            const int32_t leftAction = GetProperty(kLeftButtonActionItem);
            plugIns.SetActivePlugIn(handle, TP_ZoneID_RightButton, static_cast<uint32_t>(left));
            if (GetDevice())
                GetDevice()->SetProperty(kRightButtonActionItem, leftAction);
            plugIns.SetActivePlugIn(handle, TP_ZoneID_LeftButton, static_cast<uint32_t>(right));
            if (GetDevice())
                GetDevice()->SetProperty(kLeftButtonActionItem, rightAction);
            m_bPerAngleRotationState = perAngle;
        }
    }
    // 8.
    if (dialogClosed)
        engine->RestartControlPanel();
}

void CManagedPointingDevice::RotateScrollZones(int32_t angle)
{
    CEngineServices* engine = CEngineServices::Current();
    const uint32_t flags = engine ? engine->m_ulAutoRotation : 0;
    if (!(flags & kRotateSliders))
        return;
    const int32_t turned = TurnedAngle(angle, (flags & kKeepSliderAngle) != 0);
    Node* position = nullptr;
    for (CZone* zone = GetFirst(&position); zone; zone = GetNext(&position))
        if (zone->GetActionType() == kScrollActionType)
            if (CSliderZone* slider = dynamic_cast<CSliderZone*>(zone))
                slider->ApplyRotation(static_cast<uint32_t>(turned));
}

int CManagedPointingDevice::ShowCompatibilityModeMessage()
{
    if (GetProperty(kConnectionProperty) != kCompatibilityConnection)
        return 0;
    const int32_t state = GetProperty(kCompatibilityStateProperty);
    if (state != 1 && state != 2)
        return 0;
    CEngineServices* engine = CEngineServices::Current();
    CTrayView* tray = engine ? dynamic_cast<CTrayView*>(engine->GetAction(CTrayView::kType)) : nullptr;
    CMultiLevelRegistryKey suppress;
    suppress.PushLevel(HKEY_LOCAL_MACHINE, kRavlinKey, 0, 0, 0);
    suppress.PushLevel(HKEY_CURRENT_USER, kRavlinKey, 1, 1, 0);
    if (state == 1)
    {
        const uint32_t suppressed = GetDWORDWithDefault(suppress, L"SuppressCompatibilityModeMessage", 0);
        const uint32_t none = 0;
        uint32_t removed = 0;
        CRegistryKey machine(HKEY_LOCAL_MACHINE, kRavlinKey, 0);
        machine.GetDWORD(L"RemoveCompatibilityModeMessage", &removed, &none);
        if (suppressed == 0 && removed == 0 && tray)
            tray->ShowNotification(kNotifyCompatibilityMode, kNotificationTimeout, L"");
    }
    else if (GetDWORDWithDefault(suppress, L"SuppressInternalDisabledMessage", 0) == 0 && tray)
    {
        const bool first = engine && (engine->GetDisableIntPD().GetFeature() & 0x1);
        tray->ShowNotification(first ? kNotifyInternalOff : kNotifyInternalOffOther, kNotificationTimeout, L"");
    }
    return 1;
}

void CManagedPointingDevice::SetCornerSizes(int32_t width, int32_t height)
{
    for (int i = 0; i < 8; ++i)
        if (GetDevice())
            GetDevice()->SetProperty(kCornerItems[i], i < 4 ? width : height);
    CRegistryKey defaults(HKEY_CURRENT_USER, kDefaultsKey, 1);
    for (const wchar_t* name : {L"TopLeftCornerWidth", L"TopRightCornerWidth", L"BottomLeftCornerWidth",
                                L"BottomRightCornerWidth"})
        defaults.SetDWORD(name, static_cast<uint32_t>(width));
    for (const wchar_t* name : {L"TopLeftCornerHeight", L"TopRightCornerHeight", L"BottomLeftCornerHeight",
                                L"BottomRightCornerHeight"})
        defaults.SetDWORD(name, static_cast<uint32_t>(height));
}

int CManagedPointingDevice::CanEnterButtonMode(int onRequest)
{
    const bool dualMode = IsDualMode() != 0;
    // 1. Button mode belongs to the application profile it was set up for.
    if (onRequest && dualMode && m_pOSDManager && m_bAppProfileHold)
    {
        const uint64_t window = CRavlinEnhXlib::s_pInstance ? CRavlinEnhXlib::s_pInstance->GetWindowUnderPointer() : 0;
        const int32_t profile = m_pOSDManager->FindAppProfileForWindow(window);
        const int32_t active = m_pOSDManager->GetActiveAppProfile();
        if (profile != active || active == 0 || active == COSDView::kNoAppProfile)
        {
            if (g_bButtonModeBoxFree)
            {
                g_bButtonModeBoxFree = false;
                ResourceMessageBox(kButtonModeText, nullptr, kButtonModeStyle);
                g_bButtonModeBoxFree = true;
            }
            return 0;
        }
    }
    // 2, 3.
    if (IsTouchPad() && m_bTreatAsTheaterPad)
        return 1;
    if (!dualMode)
        return 0;
    IQelAPI* api = CEngineServices::Current() ? CEngineServices::Current()->GetQelAPI() : nullptr;
    // 4.
    if (!onRequest)
        return (m_lDualMode & 0x2) && CDisableIntPDIfExtPnpPDPresent::IsExtPnpPDPresent(api) ? 0 : 1;
    // 5.
    if (m_lDualMode == 0 || IsDeviceDisabled())
        return 0;
    return (m_lDualMode & 0x1) || CDisableIntPDIfExtPnpPDPresent::IsExtPnpPDPresent(api) ? 1 : 0;
}
