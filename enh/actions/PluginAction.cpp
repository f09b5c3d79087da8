// The plug-in action's object, its own settings and the per-zone action parameters: texts stored
// per device and trigger under the daemon's PlugInConfig key, read through the device's chain of
// machine and user levels, cached, and announced to the plug-in library as action handles.
#include "PluginAction.h"

#include "ActionTracker.h"
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "OSDView.h"
#include "OrvaneModules.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "DeviceKeyNames.h"
#include "WinEmu.h"

#include <cstring>
#include <cwchar>
#include <vector>

namespace
{
struct STrigger
{
    uint32_t zone;
    const wchar_t* name;
};

const STrigger kTriggers[] = {
    {0x1, L"LeftButton"},        {0x2, L"RightButton"},         {0x4, L"MiddleButton"},
    {0x20, L"StickTap"},         {0x40, L"Button4"},            {0x80, L"Button5"},
    {0x100, L"ExButton1"},       {0x200, L"ExButton2"},         {0x400, L"ExButton3"},
    {0x800, L"ExButton4"},       {0x1000, L"ExButton5"},        {0x2000, L"ExButton6"},
    {0x4000, L"ExButton7"},      {0x8000, L"ExButton8"},        {0x20000, L"2FingerDoubleTap"},
    {0x40000, L"PalmOnPad"},     {0x80000, L"3FingerPress"},    {0x800000, L"4FingerTap"},
    {0x1000000, L"TopLeft"},     {0x2000000, L"TopRight"},      {0x4000000, L"BottomLeft"},
    {0x8000000, L"BottomRight"}, {0x10000000, L"UpButton"},     {0x20000000, L"DownButton"},
    {0x40000000, L"2FingerTap"}, {0x80000000u, L"3FingerTap"},
};

// The action codes that have a parameter name, in the order the button swap takes them.
const int kNamedActionCodes[] = {5, 16, 28, 50, 57, 72};

// Loads of these parameters are no action of their own: no handle is announced for them.
const wchar_t* const kUnannouncedNames[] = {L"Sound", L"ButtonClickSound", L"ButtonReleaseSound", L"LEDPattern",
                                            L"SendWindowMessage"};

constexpr uint32_t kGestureGroupBits = 0x700000;
constexpr uint32_t kCustomZoneBit = 0x10;

bool IsMacroName(const wchar_t* actionName)
{
    return actionName && (std::wcscmp(actionName, L"KeyMacro") == 0 || std::wcscmp(actionName, L"MouseMacro") == 0);
}

uint32_t ZoneNumber(uint32_t zone) { return (zone >> 12) & 0xFF; }
}  // namespace

CPluginAction* CPluginAction::OfEngine()
{
    // The engine makes its plug-in action of this class; the view is what the layers below it see.
    CEngineServices* engine = CEngineServices::Current();
    return engine ? static_cast<CPluginAction*>(engine->GetPluginAction()) : nullptr;
}

CPluginAction::CPluginAction()
    : m_bDialogGuard(0), m_bConfigureGuard(0), m_pOrvaneScrolling(nullptr),
      m_pScrollAction(nullptr), m_pScrollDevice(nullptr), m_pOrvaneZoom(nullptr), m_bPlugInScrollScaled(0),
      m_b4FVPositiveToggleDesktop(0), m_lScrollStepScale(0), m_lScrollAccumulator(0), m_ulPlugInScrollDelay(500),
      m_ulPlugInScrollSpeedMSPerLine(75), m_ulScrollStartTime(0), m_ulScrollDirections(0), m_rcScreen(),
      m_bSoundConfigEnabled(0), m_ulLastGesturePhase(kExecuteEnd), m_bZoneHold(0), m_ulHeldCustomZone(0),
      m_bZoneEventLatch(0), m_pRunningActions(nullptr)
{
}

CPluginAction::~CPluginAction()
{
    // The repeat timer names this object.
    if (m_ulScrollStartTime)
        StopPluginScroll();
    delete m_pRunningActions;
}

int CPluginAction::SetOrvaneZoom(COrvaneZoom* module)
{
    m_pOrvaneZoom = module;
    if (!module)
        return 0;
    module->m_lBusy = 1;
    module->SetActive(0);
    ShowWindow(module->m_hWindow, SW_HIDE);
    return 1;
}

int CPluginAction::SetOrvaneScrolling(COrvaneScrolling* module)
{
    m_pOrvaneScrolling = module;
    return module ? 1 : 0;
}

int CPluginAction::SetScrollAction(CScrollAction* scroll)
{
    m_pScrollAction = scroll;
    return scroll ? 1 : 0;
}

int CPluginAction::LoadSettings(CMultiLevelRegistryKey& key)
{
    m_ulPlugInScrollSpeedMSPerLine = 75;
    m_ulPlugInScrollDelay = 500;
    const uint32_t one = 1;
    const uint32_t zero = 0;
    const uint32_t interval = m_ulPlugInScrollSpeedMSPerLine;
    const uint32_t delay = m_ulPlugInScrollDelay;
    uint32_t scaled = 1;
    uint32_t noDefaultRunAppURL = 0;
    uint32_t sound = 0;
    uint32_t toggleDesktop = 0;
    int ok = key.GetDWORD(L"PlugInScrollScaled", &scaled, &one);
    ok = ok && key.GetDWORD(L"PlugInScrollSpeedMSPerLine", &m_ulPlugInScrollSpeedMSPerLine, &interval);
    // Read for the record; nothing depends on it.
    ok = ok && key.GetDWORD(L"NoDefaultRunAppURL", &noDefaultRunAppURL, &zero);
    ok = ok && key.GetDWORD(L"PlugInScrollDelay", &m_ulPlugInScrollDelay, &delay);
    ok = ok && key.GetDWORD(L"SoundConfigEnabled", &sound, &zero);
    ok = ok && key.GetDWORD(L"4FVPositiveToggleDesktop", &toggleDesktop, &zero);
    m_bPlugInScrollScaled = static_cast<int32_t>(scaled);
    m_bSoundConfigEnabled = static_cast<int32_t>(sound);
    m_b4FVPositiveToggleDesktop = static_cast<int32_t>(toggleDesktop);
    return ok ? 1 : 0;
}

int CPluginAction::SaveSettings(CMultiLevelRegistryKey&) { return 1; }

void CPluginAction::UpdateScreenBounds()
{
    int32_t width = 0;
    int32_t height = 0;
    CRavlinEnhXlib::GetInstance()->GetScreenSize(&width, &height);
    m_rcScreen = {0, 0, width - 1, height - 1};
}

const wchar_t* CPluginAction::GetActionName(int code)
{
    switch (code)
    {
    case 5: return L"RunApp";
    case 16: return L"BrowseURL";
    case 28: return L"KeyMacro";
    case 50: return L"SendWindowMessage";
    case 57: return L"MouseMacro";
    case 72: return L"ActivateQuillet";
    default: return L"";
    }
}

std::wstring CPluginAction::GetTriggerValueName(uint32_t zone, const wchar_t* actionName)
{
    const std::wstring action = actionName ? actionName : L"";
    for (const STrigger& trigger : kTriggers)
        if (trigger.zone == zone)
            return trigger.name + action;
    if (zone & kCustomZoneBit)
        return L"CustomZone" + std::to_wstring(ZoneNumber(zone)) + action;
    return std::wstring();
}

std::wstring CPluginAction::GetParameterValueName(uint32_t zone, const wchar_t* actionName)
{
    const uint32_t group = zone & kGestureGroupBits;
    if (group == 0x100000 || group == 0x200000 || group == 0x400000)
    {
        const uint32_t number = ZoneNumber(zone);
        const uint32_t gesture = number <= 7 && !(zone & kCustomZoneBit) ? number : 0;
        return L"ConfigID" + std::to_wstring(gesture) + (actionName ? actionName : L"");
    }
    return GetTriggerValueName(zone, actionName);
}

CZoneDevice* CPluginAction::FindDevice(int handle)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetDeviceLookup().DeviceByHandle(handle) : nullptr;
}

int CPluginAction::OpenParameterKey(CRegistryEx& key, int device, uint32_t zone, int appProfile)
{
    CZoneDevice* managed = FindDevice(device);
    if (!managed)
        return 0;
    if (managed->m_WideKeyName.empty())
        managed->ReadKeyName();
    std::wstring profileKey;
    const int32_t profile = managed->m_pOSDManager ? managed->m_pOSDManager->GetAppliedAppProfile() : 0;
    if (appProfile && profile != 0 && profile != -1)
        profileKey = managed->m_pOSDManager->GetAppProfileKey(profile);
    std::wstring group;
    CZoneDevice::GetGestureGroupKeyName(zone, group);
    const std::wstring path = JoinKeyPath({kPlugInConfigKey, managed->m_WideKeyName, profileKey, group});
    return key.Open(HKEY_CURRENT_USER, path.c_str(), 1) ? 1 : 0;
}

int CPluginAction::ReadParameterValue(CMultiLevelRegistryKey& keys, const wchar_t* valueName, wchar_t* buffer,
                                      const wchar_t* actionName)
{
    if (!buffer)
        return -1;
    buffer[0] = L'\0';
    if (!valueName || !*valueName)
        return -1;
    auto read = [&](const std::wstring& name) {
        uint32_t size = kParameterChars * sizeof(wchar_t);
        if (keys.GetString(name.c_str(), buffer, &size))
            return true;
        // A text too long for the buffer is no parameter: nothing of it is kept.
        buffer[0] = L'\0';
        return false;
    };
    if (read(valueName))
        return 0;
    if (IsMacroName(actionName))
        for (int version = 1; version <= 1; ++version)
        {
            wchar_t suffix[8];
            std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L"V%03d", version);
            if (read(std::wstring(valueName) + suffix))
                return version;
        }
    return -1;
}

void CPluginAction::CacheParameter(int device, uint32_t zone, const wchar_t* text, const wchar_t* actionName,
                                   int defaults, bool announce)
{
    const uint32_t index = m_ConfigCache.Set(device, static_cast<int32_t>(zone), text, actionName, defaults);
    CEngineServices* engine = CEngineServices::Current();
    // A full cache announces handle 0: lookups through it find no parameter.
    if (announce && engine)
        engine->GetRavlinAPI().RegisterActionHandle(device, zone, index);
}

int CPluginAction::LoadActionParameter(int device, uint32_t zone, const wchar_t* actionName, int defaultsOnly)
{
    CZoneDevice* managed = FindDevice(device);
    if (!managed)
        return -1;
    if (managed->m_WideKeyName.empty())
        managed->ReadKeyName();
    std::wstring group;
    CZoneDevice::GetGestureGroupKeyName(zone, group);
    CMultiLevelRegistryKey chain;
    managed->BuildConfigKeys(chain, defaultsOnly ? 0 : 1, kPlugInConfigKey, group.empty() ? nullptr : group.c_str(), 1,
                             0);
    std::vector<wchar_t> buffer(kParameterChars, L'\0');
    const std::wstring valueName = GetParameterValueName(zone, actionName);
    const int result = ReadParameterValue(chain, valueName.c_str(), buffer.data(), actionName);

    bool announce = true;
    for (const wchar_t* name : kUnannouncedNames)
        if (actionName && std::wcscmp(actionName, name) == 0)
            announce = false;
    CacheParameter(device, zone, buffer.data(), actionName, defaultsOnly ? 1 : 0, announce);
    return result;
}

int CPluginAction::SetActionParameter(int device, uint32_t zone, const wchar_t* text, const wchar_t* actionName,
                                      int appProfile)
{
    // A text that could not be read back is refused.
    if (text && std::wcslen(text) >= kParameterChars)
        return 0;
    CRegistryEx key;
    if (!OpenParameterKey(key, device, zone, appProfile))
        return 0;
    std::wstring valueName = GetParameterValueName(zone, actionName);
    if (valueName.empty())
        return 0;
    if (IsMacroName(actionName))
        valueName += L"V001";
    // Cached and announced only once the store took it: a refused text changes nothing, neither
    // the settings nor what the running zones do.
    if (!key.SetString(valueName.c_str(), text ? text : L""))
        return 0;
    CacheParameter(device, zone, text, actionName, 0, true);
    return 1;
}

// ---- Taking a dialog's stores back ----

CPluginAction::CParameterStoreScope::CParameterStoreScope(CPluginAction* owner, int device, uint32_t zone)
    : m_pOwner(owner), m_lDevice(device), m_ulZone(zone)
{
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    CRegistryMap* map = hive ? hive->GetMap(HKEY_CURRENT_USER) : nullptr;
    m_bSaved = map && CopyRegistryMap(*map, m_UserValues);
    if (m_pOwner)
        m_Cache = m_pOwner->m_ConfigCache;
    CEngineServices* engine = CEngineServices::Current();
    m_ulHandle = engine ? engine->GetRavlinAPI().GetActionHandle(device, zone) : 0;
}

CPluginAction::CParameterStoreScope::~CParameterStoreScope()
{
    if (m_bKeep)
        return;
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    CRegistryMap* map = hive ? hive->GetMap(HKEY_CURRENT_USER) : nullptr;
    if (map && m_bSaved)
        *map = std::move(m_UserValues);
    if (!m_pOwner)
        return;
    m_pOwner->m_ConfigCache = m_Cache;
    CEngineServices* engine = CEngineServices::Current();
    if (engine && engine->GetRavlinAPI().GetActionHandle(m_lDevice, m_ulZone) != m_ulHandle)
        engine->GetRavlinAPI().RegisterActionHandle(m_lDevice, m_ulZone, m_ulHandle);
}

void CPluginAction::SwapButtonParameters(uint32_t device)
{
    Trace("SwapButtonParameters " + std::to_string(device));
    const int handle = static_cast<int>(device);
    CRegistryEx left;
    CRegistryEx right;
    if (!OpenParameterKey(left, handle, 0x1, 0) || !OpenParameterKey(right, handle, 0x2, 0))
        return;
    std::vector<wchar_t> leftText(kShortParameterChars);
    std::vector<wchar_t> rightText(kShortParameterChars);
    for (int code : kNamedActionCodes)
    {
        const wchar_t* name = GetActionName(code);
        uint32_t leftSize = kShortParameterChars * sizeof(wchar_t);
        uint32_t rightSize = leftSize;
        const int leftRead = left.GetString(GetTriggerValueName(0x1, name).c_str(), leftText.data(), &leftSize, L"");
        const int rightRead =
            right.GetString(GetTriggerValueName(0x2, name).c_str(), rightText.data(), &rightSize, L"");
        if (!leftRead || !rightRead || (!leftText[0] && !rightText[0]))
            continue;
        // Copies: the stores below reuse nothing of the buffers, but keep the two texts apart.
        const std::wstring fromLeft(leftText.data());
        const std::wstring fromRight(rightText.data());
        SetActionParameter(handle, 0x2, fromLeft.c_str(), name, 0);
        SetActionParameter(handle, 0x1, fromRight.c_str(), name, 0);
    }
}

int CPluginAction::SaveSoundParameter(HWND dialog, int device, uint32_t zone)
{
    if (!dialog || !GetDlgItem(dialog, kSoundTextControl))
        return 0;
    std::vector<wchar_t> text(kShortParameterChars, L'\0');
    GetDlgItemText(dialog, kSoundTextControl, text.data(), static_cast<int32_t>(text.size()));
    return SetActionParameter(device, zone, text.data(), L"Sound", 1);
}
