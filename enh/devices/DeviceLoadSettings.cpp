// A device's settings load: it binds the device to its driver device, reads its capabilities and
// the settings the zones rely on, and builds every zone in a fixed order, stopping with 0 at the
// first zone that fails (the zones built so far stay listed; the device list drops the device).
#include "ManagedPointingDevice.h"


#include "CharsRecogZone.h"
#include "DeviceKeyNames.h"
#include "DeviceQueries.h"
#include "EngineServices.h"
#include "GroupPacketFilter.h"
#include "LEDZone.h"
#include "OSDView.h"
#include "PluginZone.h"
#include "QelDevice.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "SliderZone.h"
#include "StickScrollZone.h"

#include <cstdio>
#include <cwctype>

namespace
{
constexpr uint32_t kEdgeFinderAction = 1;
constexpr uint32_t kBounceBackAction = 11;
constexpr uint32_t kTrayAction = 4;
constexpr uint32_t kPluginAction = 2;
constexpr uint32_t kScrollAction = 3;
constexpr uint32_t kLEDAction = 9;
constexpr uint32_t kVolumeAction = 7;
// Setting texts of the LED code are read into buffers of this many bytes.
constexpr uint32_t kTextBytes = 1024;
// LED-zone subkey names are at most this many characters.
constexpr uint32_t kLEDZoneNameLength = 64;

uint32_t Read(CMultiLevelRegistryKey& chain, const wchar_t* name, uint32_t defaultValue, const wchar_t* subkey = nullptr)
{
    return GetDWORDWithDefault(chain, name, defaultValue, subkey);
}

uint32_t ReadEngineValue(CRegistryEx& engine, const wchar_t* name, uint32_t defaultValue)
{
    uint32_t value = defaultValue;
    engine.GetDWORD(name, &value, &defaultValue);
    return value;
}

void ReadText(CMultiLevelRegistryKey& chain, const wchar_t* name, std::wstring& field)
{
    wchar_t buffer[kTextBytes / sizeof(wchar_t)] = {};
    uint32_t size = sizeof buffer;
    const std::wstring current = field;
    if (chain.GetString(name, buffer, &size, current.c_str()))
    {
        buffer[kTextBytes / sizeof(wchar_t) - 1] = L'\0';
        field = buffer;
    }
}

// The action type the chain holds for a zone, else the default.
uint32_t ZoneActionType(CMultiLevelRegistryKey& chain, const wchar_t* zone, uint32_t defaultValue)
{
    return Read(chain, L"ActionType", defaultValue, zone);
}
}  // namespace

// A zone of a fixed name that the factory does not make (EdgeFinder, BounceBack, the tray icon
// zone): the plain zone base, initialised and configured as the type; none when a step failed.
static CZone* CreatePlainZone(CManagedPointingDevice& device, CMultiLevelRegistryKey& chain, const wchar_t* name,
                              uint32_t action, uint32_t type, uint32_t actionFlags, uint32_t mask)
{
    CZone* zone = device.Add(new CZone(&device, name, action));
    if (!zone->Initialize(type) ||
        !zone->Configure(actionFlags, mask, 0, action, &chain, CZone::GetDefaultFlags(type), 0))
        return nullptr;
    zone->SetZoneType(type);
    return zone;
}

static void FillZonePair(CManagedPointingDevice::SZonePair& pair, CZone* first, CZone* second, int32_t flag)
{
    pair.first = first;
    pair.second = second;
    pair.current = first;
    pair.flag = flag;
}

int CManagedPointingDevice::LoadSettings(int32_t handle)
{
    IQelDevice* device = GetDevice();
    CEngineServices* engine = CEngineServices::Current();
    // 1. The device.
    CMultiLevelRegistryKey chain;
    if (handle != -1 && (!device || device->Select(handle) != 0))
        return 0;

    // 2. No gesture runs; the key name the levels are named by.
    if (device)
        device->SetProperty(kGestureItem, 0);
    ReadKeyName();

    // 3. The chain, with the user's level.
    if (!BuildZoneConfigKeys(chain, 1, nullptr, 0, 0))
        return 0;

    // 4. The OEM styles keep the stick's mode in a key of their own, by connection.
    if (engine && (engine->m_ulUIStyle == CEngineServices::kOemUIStyle || engine->m_ulUIStyle == CEngineServices::kOtherOemUIStyle))
    {
        const wchar_t* path = GetProperty(kConnectionProperty) == kUsbConnection ? L"Software\\Qelvaro\\RavlinEnh\\NavellaUSB"
                                                                                 : L"Software\\Qelvaro\\RavlinEnh\\NavellaPS2";
        CRegistryKey peglet(HKEY_CURRENT_USER, path, 1);
        constexpr uint32_t kDefaultMode = 0x1214;
        constexpr uint32_t kDefaultFunction = 0x11;
        m_lPegletMode = static_cast<int32_t>(ReadEngineValue(peglet, L"PegletMode", kDefaultMode));
        m_lPegletModeFunction = static_cast<int32_t>(ReadEngineValue(peglet, L"PegletModeFunction", kDefaultFunction));
        if (static_cast<uint32_t>(m_lPegletMode) == kDefaultMode)
            peglet.SetDWORD(L"PegletMode", kDefaultMode);
        if (static_cast<uint32_t>(m_lPegletModeFunction) == kDefaultFunction)
            peglet.SetDWORD(L"PegletModeFunction", kDefaultFunction);
        if (m_lPegletModeFunction & 0x40)
            m_bStickModeFunction40 = 1;
        else if (m_lPegletModeFunction & 0x20)
            m_bStickModeFunction20 = 1;
    }

    // 5. Capabilities.
    ReadCapabilities();
    const bool touchPad = IsTouchPad() != 0;
    const bool imaging = HasImagingSensor();

    // 6. The palm-rejection group of a touchpad: every band but the horizontal one.
    if (touchPad && Read(chain, L"VeltrapGroupPresent", 0))
    {
        for (uint32_t type : {27u, 29u, 30u, 31u, 32u})
            if (!CreateZone(chain, type, 0))
                return 0;
        ReadInto(chain, L"PalmViolationToReleaseCursor", m_lPalmViolationToReleaseCursor);
    }

    // 7. Finger packets of multi-finger devices.
    if (m_bMultiFingerReport)
    {
        if (imaging)
            ReadInto(chain, L"NeedFingerStatePacket", m_bNeedFingerStatePacket);
        else
        {
            // Sensors before version 7.4 report a second finger's position that needs filtering.
            const uint32_t version = static_cast<uint32_t>(GetProperty(kVersionProperty));
            const uint32_t major = (version >> 24) & 0xFF;
            const uint32_t minor = (version >> 16) & 0xFF;
            const uint32_t filter = major > 7 || (major == 7 && minor >= 4) ? 0 : 1;
            m_bNeedToFilterSecondaryFingerPos = static_cast<int32_t>(Read(chain, L"NeedToFilterSecondaryFingerPos", filter));
        }
    }

    // 8. The daemon's machine key.
    CRegistryKey engineKey(HKEY_LOCAL_MACHINE, CEngineServices::kEnhKey, 0);

    // 9. Scrolling, on touchpads and on mice that scroll by circling.
    const uint32_t vortanMouse = IsMouse() ? ReadEngineValue(engineKey, L"VortanMouse", 0) : 0;
    if (touchPad || vortanMouse)
    {
        for (uint32_t type : {1u, 2u})
        {
            CZone* zone = CreateZone(chain, type, kScrollAction);
            if (!zone)
                return 0;
            if (IsMouse())
                static_cast<CSliderZone*>(zone)->SetVortanMouse(vortanMouse);
        }
    }
    if (IsDualMode() && Read(chain, L"VolumeControlPresent", 0) && !CreateZone(chain, 9, kVolumeAction))
        return 0;

    // 10. The touchpad's own zones and settings.
    if (touchPad && !LoadTouchPadZones(chain, engineKey))
        return 0;

    // 11. The plug-in zones, on every device.
    m_pPluginZone = CreatePluginZone(chain, L"Plugin Zone");
    if (!m_pPluginZone)
        return 0;
    if (Read(chain, L"ExtendedPluginZonePresent", 0))
    {
        m_pExtendedPluginZone = CreatePluginZone(chain, L"Extended Plugin Zone");
        if (!m_pExtendedPluginZone)
            return 0;
        if (IsPairedZone(m_pExtendedPluginZone) && IsPairedZone(m_pPluginZone))
            FillZonePair(m_ZonePairs[5], m_pPluginZone, m_pExtendedPluginZone, 0);
    }

    // 12. The driver's stroke lock for secondary contacts; palm time on the pad.
    m_bSecondaryContactStrokeLock = (GetProperty(kStrokeLockItem) & 0x100) ? 1 : 0;
    m_lPalmOnPadMinTime = static_cast<int32_t>(ReadEngineValue(engineKey, L"PalmOnPadMinTime", 20));

    // 13. The tray icon zone.
    if (!CreatePlainZone(*this, chain, L"Tray Icon Zone", kTrayAction, 22, 0x10, 0))
        return 0;

    // 14.
    ReadInto(engineKey, L"CancelCoastingMotionThreshold", m_lCancelCoastingMotionThreshold);

    // 15. A pointing stick scrolls through its own zone.
    if (IsStick())
    {
        CStickScrollZone* stick =
            static_cast<CStickScrollZone*>(Add(new CStickScrollZone(this, L"Stick Scrolling Zone", kPluginAction)));
        if (!stick->Initialize(23) || !stick->Configure(CStickScrollZone::kDefaultSliderScale, 16, 0, 0, kPluginAction,
                                                         &chain, CZone::GetDefaultFlags(23), 0))
            return 0;
        stick->SetZoneType(23);
    }

    // 16.
    CRegistryKey vistrel(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Vistrel", 0);
    ReadInto(vistrel, L"Enabled", m_lVistrelEnabled);

    // 17. The group packet filter, in group mode, with the device's configuration of it; 18. illumination.
    if (m_bGroupMode && !m_pGroupPacketFilter)
        m_pGroupPacketFilter = new CGroupPacketFilter(this);
    m_lGroupFilterConfig = static_cast<int32_t>(ReadEngineValue(engineKey, L"GroupFilterConfig", static_cast<uint32_t>(m_lGroupFilterConfig)));
    if (m_pGroupPacketFilter)
        m_pGroupPacketFilter->SetConfiguration(static_cast<uint32_t>(m_lGroupFilterConfig));
    StartLEDAnimation();

    // 19. The on-screen display, for the families that show it.
    const SDeviceKeyNames names = GetDeviceKeyNames(m_WideKeyName.c_str());
    if (!m_pOSDManager && (COSDView::IsOSDSupported(names.shortName.c_str()) || m_bFWLEDControlPad))
    {
        m_pOSDManager = COSDView::New();
        m_pOSDManager->Reset();
        m_pOSDManager->Init(this, 1);
    }

    // 20. The sliders of a dual-mode pad, when configured.
    if (IsDualMode())
    {
        uint32_t action = 0;
        if (QueryZoneActionType(L"Slider0 Zone", &action) &&
            !(m_pSliderZones[0] = static_cast<CSliderZone*>(CreateZone(chain, 12, action))))
            return 0;
        if (QueryZoneActionType(L"Slider1 Zone", &action) &&
            !(m_pSliderZones[1] = static_cast<CSliderZone*>(CreateZone(chain, 13, action))))
            return 0;
    }

    // 21. Control bars, theater pads and pads whose LEDs the firmware drives.
    if ((IsControlBar() || m_bTreatAsTheaterPad || m_bFWLEDControlPad) && !LoadLEDZones(chain, names))
        return 0;

    // 22. A theater pad's two zones.
    if (m_bTreatAsTheaterPad && (!CreateZone(chain, 33, 0) || !CreateZone(chain, 34, 0)))
        return 0;

    // 23. Packets flow, and the driver learns that the zones stand.
    if (!m_bSuspended && !StartNotifications())
        return 0;
    if (device)
        device->SetProperty(kZonesValidatedItem, 1);
    return 1;
}

CPluginZone* CManagedPointingDevice::CreatePluginZone(CMultiLevelRegistryKey& chain, const wchar_t* name)
{
    CPluginZone* zone = static_cast<CPluginZone*>(Add(new CPluginZone(this, name, kPluginAction, 3)));
    if (!zone->Initialize(21) || !zone->Configure(64, 3, 0, kPluginAction, &chain, CZone::GetDefaultFlags(21), 0))
        return nullptr;
    zone->SetZoneType(21);
    return zone;
}

int CManagedPointingDevice::LoadTouchPadZones(CMultiLevelRegistryKey& chain, CRegistryEx& engineKey)
{
    // 1, 2. The edge finder and the bounce-back.
    if (!CreatePlainZone(*this, chain, L"EdgeFinder", kEdgeFinderAction, 16, 0x1803, 0x40) ||
        !CreatePlainZone(*this, chain, L"BounceBack", kBounceBackAction, 17, 0x1811, 1))
        return 0;
    // 3.
    if (ReadEngineValue(engineKey, L"BackForwardFeature", 0) && !CreateZone(chain, 10, kPluginAction))
        return 0;
    // 4 and 6, the touch-injection and edge-pull zones, are built only for later systems than this
    // one (an OS index above 10).
    // 5. Two-finger gestures.
    if (m_bMultiFingerReport)
    {
        if (!CreateZone(chain, 18, kScrollAction) || !CreateZone(chain, 19, kPluginAction))
            return 0;
        if (Read(chain, L"MultiFingerTapPresent", 0) && !CreateZone(chain, 35, kPluginAction))
            return 0;
        if (Read(chain, L"MagnifierPresent", 0) && !CreateZone(chain, 26, 0))
            return 0;
    }
    // 7. Multi-finger scrolling.
    if (m_bMultiFingerGestures || m_bMultiFingerReport)
    {
        if (!CreateZone(chain, 3, kScrollAction))
            return 0;
        ReadInto(chain, L"FastFingerGestureSwitch", m_bFastFingerGestureSwitch);
        ReadInto(chain, L"IgnoreOtherFingersWhen2FScroll", m_bIgnoreOtherFingersWhen2FScroll);
        ReadInto(chain, L"MaxWwhile2FScroll", m_lMaxWwhile2FScroll);
        ReadInto(chain, L"DisplayTPEnableDisableMessageWhenWindowStart", m_bDisplayTPEnableDisableMessageWhenWindowStart);
        m_lFingersMovedTogetherAngle = static_cast<int32_t>(Read(chain, L"FingersMovedTogetherAngle", 25));
        if (!CreateZone(chain, 4, kScrollAction))
            return 0;
        if (Read(chain, L"3FingerSliderPresent", 0) &&
            (!CreateZone(chain, 5, ZoneActionType(chain, L"3FVertical Scrolling", kScrollAction)) ||
             !CreateZone(chain, 6, ZoneActionType(chain, L"3FHorizontal Scrolling", kScrollAction))))
            return 0;
        if (HasImagingSensor() && Read(chain, L"4FingerSliderPresent", 0) &&
            (!CreateZone(chain, 7, ZoneActionType(chain, L"4FVertical Scrolling", kScrollAction)) ||
             !CreateZone(chain, 8, ZoneActionType(chain, L"4FHorizontal Scrolling", kScrollAction))))
            return 0;
    }
    // 8. The extended zone, paired with the multi-finger scrolling zones that carry the mark.
    if (Read(chain, L"ExtendedZonePresent", 0))
    {
        m_pExtendedZone = CreateZone(chain, 25, ZoneActionType(chain, L"Extended Zone", 0));
        if (!m_pExtendedZone)
            return 0;
    }
    if (m_pExtendedZone && IsPairedZone(m_pExtendedZone))
    {
        const wchar_t* const paired[] = {L"4FVertical Scrolling", L"4FHorizontal Scrolling", L"3FVertical Scrolling",
                                         L"3FHorizontal Scrolling"};
        for (int i = 0; i < 4; ++i)
        {
            CZone* zone = FindZone(paired[i]);
            if (zone && IsPairedZone(zone))
                FillZonePair(m_ZonePairs[i + 1], zone, m_pExtendedZone, 0);
        }
    }
    // 9, 10. Character recognition when configured; the left slider. Recognition needs an outside
    // library: without it (or when it refuses) the zone is left out and the pad keeps its other
    // gestures.
    uint32_t action = 0;
    if (QueryZoneActionType(L"Character Recognition", &action) && !CreateZone(chain, 20, action))
    {
        Node* failed = GetTailNode();
        if (failed && dynamic_cast<CCharsRecogZone*>(failed->m_pElement))
            DeleteListNode(&failed);
        std::fprintf(stderr, "RavlinEnh: character recognition left out: \"QelECR.dll\" is missing or refused\n");
    }
    if (Read(chain, L"LeftSliderPresent", 0) && !CreateZone(chain, 11, ZoneActionType(chain, L"Left Slider Zone", kPluginAction)))
        return 0;
    // 11. Distances in mils, kept per axis in device units.
    const int32_t unitsX = GetProperty(kUnitsPerInchXProperty);
    const int32_t unitsY = GetProperty(kUnitsPerInchYProperty);
    m_lFingerMotionEpsilon = static_cast<int32_t>(ReadEngineValue(engineKey, L"FingerMotionEpsilon", 10));
    m_lFingerMotionEpsilonX = m_lFingerMotionEpsilon * unitsX / 1000;
    m_lFingerMotionEpsilonY = m_lFingerMotionEpsilon * unitsY / 1000;
    m_MinStrokeQDistance = ReadEngineValue(engineKey, L"MinStrokeQDistance", 300) / 1000.0;
    const int32_t pressMotion = static_cast<int32_t>(ReadEngineValue(engineKey, L"3FingerPressMaxMotion", 200));
    m_l3FingerPressMotionX = pressMotion * unitsX / 1000;
    m_l3FingerPressMotionY = pressMotion * unitsY / 1000;
    m_l3FingerPressMinTime = static_cast<int32_t>(ReadEngineValue(engineKey, L"3FingerPressMinTime", 40));
    // 12. The window manager, for the driver; the disabled state and the scroll settings.
    if (GetDevice())
        GetDevice()->SetProperty(kWindowManagerItem,
                                 CRavlinEnhXlib::s_pInstance ? CRavlinEnhXlib::s_pInstance->DetectWindowManager(false) : 0);
    m_bDeviceDisabled = IsDeviceDisabled() ? 1 : 0;
    ReadInto(chain, L"RestrictTo2FVerticalScroll", m_bRestrictTo2FVerticalScroll);
    ReadInto(chain, L"CancelScrollAfter1FLeaves", m_bCancelScrollAfter1FLeaves);
    m_bSkipClickWhenGestureProcessing = static_cast<int32_t>(Read(chain, L"SkipClickWhenGestureProcessing", 0));
    return 1;
}

int CManagedPointingDevice::LoadLEDZones(CMultiLevelRegistryKey& chain, const SDeviceKeyNames& names)
{
    // 1. The LED settings.
    ReadInto(chain, L"LEDPatternSupport", m_lLEDPatternSupport);
    m_lLedPatternUpRelease = static_cast<int32_t>(Read(chain, L"LedPatternUpRelease", 75));
    m_lLedPatternDownRelease = static_cast<int32_t>(Read(chain, L"LedPatternDownRelease", 77));
    m_lLEDTurnOnTimeThreshold = static_cast<int32_t>(Read(chain, L"LEDTurnOnTimeThreshold", 25));
    m_lLEDPreLowPowerPattern = static_cast<int32_t>(Read(chain, L"LEDPreLowPowerPattern", 0));
    m_lLEDAfterLowPowerPattern = static_cast<int32_t>(Read(chain, L"LEDAfterLowPowerPattern", 0));
    m_lLEDNoOperationTimeout = static_cast<int32_t>(Read(chain, L"LEDNoOperationTimeout", 10000));
    m_lLEDResumeHeartbeatingTimeInterval = static_cast<int32_t>(Read(chain, L"LEDResumeHeartbeatingTimeInterval", 5000));
    ReadText(chain, L"LEDHeartbeatingSetting", m_LEDHeartbeatingSetting);
    m_lButtonLEDBrightnessZoneSetting = static_cast<int32_t>(Read(chain, L"ButtonLEDBrightnessZoneSetting", 0));
    ReadText(chain, L"CustomizedScancodeMapping", m_CustomizedScancodeMapping);
    ReadText(chain, L"LEDFadingOutSetting", m_LEDFadingOutSetting);
    StartLEDState();

    // 2. The control bar's sliders, when configured.
    uint32_t action = 0;
    CZone* slider0 = nullptr;
    if (QueryZoneActionType(L"Slider0 Zone", &action))
    {
        slider0 = m_pSliderZones[0] = static_cast<CSliderZone*>(CreateZone(chain, 12, action));
        if (!slider0)
            return 0;
    }
    if (QueryZoneActionType(L"Extended Slider0 Zone", &action))
    {
        CZone* extended = CreateZone(chain, 36, action);
        if (!extended)
            return 0;
        if (slider0 && IsPairedZone(slider0) && IsPairedZone(extended))
            FillZonePair(m_ZonePairs[0], slider0, extended, 1);
    }
    if (QueryZoneActionType(L"Slider1 Zone", &action) &&
        !(m_pSliderZones[1] = static_cast<CSliderZone*>(CreateZone(chain, 13, action))))
        return 0;

    // 3. Illumination.
    ReadInto(chain, L"IlluminationEnabled", m_bIlluminationEnabled);
    ReadInto(chain, L"IlluminationScaleParam", m_lIlluminationScaleParam);
    ReadInto(chain, L"IlluminationInactiveState", m_lIlluminationInactiveState);
    ReadInto(chain, L"IlluminationActiveState", m_lIlluminationActiveState);
    ApplyIlluminationSettings();

    // 4. One LED zone per subkey of the family's machine key whose name holds "LED Zone", numbered
    // in key order.
    CRegistryKey family(HKEY_LOCAL_MACHINE, JoinKeyPath({kZoneConfigKey, names.shortName}).c_str(), 0);
    if (!family.IsOpen())
        family.Open(HKEY_LOCAL_MACHINE, JoinKeyPath({kZoneConfigKey, names.kindWord}).c_str(), 0);
    if (family.IsOpen() && family.StartEnumerating())
    {
        wchar_t name[kLEDZoneNameLength + 1] = {};
        int32_t index = 0;
        while (family.EnumerateNextKey(name, kLEDZoneNameLength + 1))
        {
            // The store keeps key names in capitals: the name is compared without case.
            std::wstring upper = name;
            for (wchar_t& c : upper)
                c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
            if (upper.find(L"LED ZONE") == std::wstring::npos)
                continue;
            CLEDZone* zone = static_cast<CLEDZone*>(Add(new CLEDZone(this, name, kLEDAction, 2)));
            if (!zone->Initialize(24) ||
                !zone->Configure(0, CRegionZone::kBoundAbsolute, 4095, CRegionZone::kBoundAbsolute, 0,
                                 CZone::GetDefaultFlags(24), CRegionZone::kBoundAbsolute, 4095, CRegionZone::kBoundAbsolute,
                                 0, 0, static_cast<uint32_t>(m_lIlluminationInactiveState),
                                 static_cast<uint32_t>(m_lIlluminationActiveState), kLEDAction, &chain))
                return 0;
            zone->m_lIndex = index++;
            zone->SetZoneType(24);
        }
    }
    if (!m_pOSDManager && m_bIlluminationEnabled)
        ApplyControlBarIllumination();
    return 1;
}
