// The plug-in action's dispatcher: the start and stop of each action code on a device's zone, with
// the running starts tracked per (device, zone, code) and the device held while they run, the
// plug-in start and stop around them, and the test whether touch injection owns a gesture.
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PluginAction.h"

#include "ActionServices.h"
#include "ActionTracker.h"
#include "OsUtil.h"
#include "ScrollAction.h"
#include "StickScrollZone.h"
#include "SystemText.h"
#include "WindowManager.h"

#include <cwchar>

namespace
{
const wchar_t kPluginZone[] = L"Plugin Zone";
const wchar_t kStickZone[] = L"Stick Scrolling Zone";

// The codes whose start gives its device hold back at once: they act in one go.
bool IsImmediateRelease(int code)
{
    switch (code)
    {
    case 0: case 1: case 2: case 3: case 5: case 6: case 11: case 14: case 15: case 16: case 17: case 18:
    case 21: case 22: case 28: case 46: case 47: case 51: case 52: case 53: case 54: case 55: case 56:
    case 57: case 58: case 59: case 70: case 74: case 76: case 77: case 78: case 79: case 80: case 81:
    case 82: case 83: case 84: case 85: case 86: case 90:
        return true;
    default:
        return false;
    }
}

// The codes that send the bound plug-in's key sequence.
bool IsKeySequenceCode(int code)
{
    switch (code)
    {
    case 14: case 15: case 19: case 20: case 23: case 24: case 25: case 26: case 41: case 42: case 43: case 45:
    case 51: case 52: case 53: case 54: case 55: case 58: case 59: case 79: case 82: case 83: case 84: case 86:
    case 38: case 46:
        return true;
    default:
        return false;
    }
}

// What a code answers when touch injection owns its gesture and it skips its work; -1 for codes
// that do their work anyway.
int InjectedAnswer(int code, bool start)
{
    if (IsKeySequenceCode(code))
        return 0;
    switch (code)
    {
    case 36: case 37: case 44: case 56:
        return 0;
    case 0: case 77: case 78: case 80: case 81: case 85: case 87: case 88: case 89:
    case 1: case 2: case 3: case 5: case 16: case 17: case 18: case 21: case 22: case 28: case 57:
        return start ? 1 : -1;
    case 7: case 8: case 9: case 10: case 27: case 30: case 31: case 32: case 33: case 34:
        return 1;
    case 13:
        return start ? -1 : 1;
    default:
        return -1;
    }
}

bool IsOemStyle(const CEngineServices* engine)
{
    return engine && (engine->m_ulUIStyle == CEngineServices::kOemUIStyle || engine->m_ulUIStyle == CEngineServices::kOtherOemUIStyle);
}

CZoneDevice* ManagedDevice(int handle)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetDeviceLookup().DeviceByHandle(handle) : nullptr;
}

CStickScrollZone* FirstStickZone()
{
    CEngineServices* engine = CEngineServices::Current();
    CZoneDevice* stick = engine ? engine->GetDeviceLookup().StickOn(0, 0) : nullptr;
    return stick ? dynamic_cast<CStickScrollZone*>(stick->FindZone(kStickZone)) : nullptr;
}

// Plug-in scrolling's direction of codes 7 to 10.
uint32_t ScrollDirection(int code)
{
    switch (code)
    {
    case 7: return CPluginAction::kScrollUp;
    case 8: return CPluginAction::kScrollDown;
    case 9: return CPluginAction::kScrollLeft;
    default: return CPluginAction::kScrollRight;
    }
}

// Whether a touch-injection zone of this type takes the trigger: its mask bit, 0 for none.
uint32_t InjectionMaskBit(uint32_t zoneType, uint32_t trigger, bool customZoneMatches)
{
    switch (zoneType)
    {
    case 1: case 2: return customZoneMatches ? 0x1 : 0;
    case 3: case 4: return customZoneMatches ? 0x2 : 0;
    case 5: case 6: return customZoneMatches ? 0x20000 : 0;
    case 7: case 8: return customZoneMatches ? 0x40000 : 0;
    case 18: return customZoneMatches ? 0x10 : 0;
    case 19: return customZoneMatches ? 0x8 : 0;
    case 38: case 39: return customZoneMatches ? 0x8000 : 0;
    case 40: return customZoneMatches ? 0x4000 : 0;
    case 41: return customZoneMatches ? 0x2000 : 0;
    case 42: return customZoneMatches ? 0x10000 : 0;
    case 21:
        switch (trigger)
        {
        case 0x100000: return 0x4;
        case 0x200000: return 0x20;
        case 0x400000: return 0x80;
        case 0x40000000: return 0x200;
        case 0x80000000u: return 0x400;
        case 0x800000: return 0x800;
        default: return 0;
        }
    default:
        return 0;
    }
}
}  // namespace

CPluginAction::CActionTrackerList& CPluginAction::GetRunningActions()
{
    if (!m_pRunningActions)
        m_pRunningActions = new CActionTrackerList;
    return *m_pRunningActions;
}

void CPluginAction::LeaveButtonMode(CZoneDevice* device)
{
    const int32_t type = device->GetDeviceType();
    if (type != CZoneDevice::kControlBarType && type != CZoneDevice::kRgbControlBarType)
        device->SetButtonMode(false);
}

std::wstring CPluginAction::CachedText(int device, uint32_t zone, const wchar_t* actionName) const
{
    const CPlugInConfigCache::SEntry* entry =
        m_ConfigCache.GetEntry(m_ConfigCache.Find(device, static_cast<int32_t>(zone), actionName));
    return entry ? entry->valueText : std::wstring();
}

int CPluginAction::IsTouchInjectedGesture(uint32_t zone, CZoneDevice* device)
{
    if (!device)
        return 0;
    const int32_t customZone = static_cast<int32_t>((zone >> 12) & 0xFF);
    for (CQelList<CZone>::Node* node = device->CQelList<CZone>::GetHeadNode(); node; node = node->m_pNext)
    {
        CZone* candidate = node->m_pElement;
        if (!candidate || candidate->GetActionType() != kType)
            continue;
        int32_t first = -1;
        int32_t second = -1;
        const bool matches = (candidate->GetCustomZoneProperty(1, &first) && first == customZone) ||
                             (candidate->GetCustomZoneProperty(0, &second) && second == customZone);
        const uint32_t bit = InjectionMaskBit(candidate->GetZoneType(), zone, matches);
        if (bit && device->IsTouchInjectionGesture(bit))
            return 1;
    }
    return 0;
}

int CPluginAction::PrepareAction(int device, uint32_t zone, int action)
{
    Record("PrepareAction", device, zone, action);
    const wchar_t* name = GetActionName(action);
    if (*name)
        LoadActionParameter(device, zone, name, 0);
    if (action == kStickScrollingCode)
        if (CStickScrollZone* stickZone = FirstStickZone())
        {
            stickZone->SetButtonActionEnabled(0);
            stickZone->SetForcedEnable(1);
        }
    return 1;
}

int CPluginAction::EndAction(int device, uint32_t zone, int action)
{
    Record("EndAction", device, zone, action);
    EndTrackedAction(device, zone, action);
    CZoneDevice* managed = ManagedDevice(device);
    switch (action)
    {
    case 6:
    case 47:
        return managed ? managed->SetScrollZonesToRegion(0) : 1;
    case 7:
    case 8:
    case 9:
    case 10:
        if (managed && m_pScrollAction)
            m_pScrollAction->Stop(managed->FindZone(kPluginZone), nullptr);
        return 1;
    case kStickScrollingCode:
        if (CStickScrollZone* stickZone = FirstStickZone())
        {
            stickZone->SetButtonActionEnabled(1);
            stickZone->SetForcedEnable(0);
        }
        return 1;
    default:
        return 1;
    }
}

int CPluginAction::RunAction(int device, uint32_t zone, int action, bool start)
{
    Record("RunAction", device, zone, action, start ? 1 : 0);
    if (!start)
        return EndTrackedAction(device, zone, action);
    CZoneDevice* managed = ManagedDevice(device);
    // Codes outside the table are refused before anything is tracked: a start the bus made up must
    // not keep the device acquired.
    if (!managed || action < 0 || action >= kActionCodes)
        return 0;

    CEngineServices* engine = CEngineServices::Current();
    int mode = 0;
    if ((action == kStickScrollingCode || action == 73) && IsOemStyle(engine))
        mode = 1;
    if (managed->IsTheaterPad())
        mode = 3;

    CActionTracker* tracker = GetRunningActions().AddOrShare(new CActionTracker(device, zone, action));
    if (!tracker->Track(managed, 1, mode))
    {
        GetRunningActions().Release(tracker);
        return 0;
    }

    const bool sound = m_bSoundConfigEnabled && (managed->m_lPluginSoundConfig & 0x1);
    if (sound)
        LoadActionParameter(device, zone, L"Sound", 0);
    const bool pattern = managed->m_lLEDPatternSupport != 0;
    if (pattern)
    {
        LoadActionParameter(device, zone, L"LEDPattern", 0);
        const std::wstring text = CachedText(device, zone, L"LEDPattern");
        unsigned long value = 0;
        if (managed->m_lLEDPatternSupport == 1 && !text.empty() && std::swscanf(text.c_str(), L"%lx", &value) == 1 &&
            value != 0)
            managed->SendLEDCommand(static_cast<int32_t>(value));
    }
    if ((sound || pattern) && (action == 5 || action == 16 || action == 28 || action == 57))
        LoadActionParameter(device, zone, GetActionName(action), 0);

    if (IsImmediateRelease(action))
        tracker->Track(managed, 0, 1);
    return RunStart(managed, device, zone, action);
}

int CPluginAction::EndTrackedAction(int device, uint32_t zone, int action)
{
    CZoneDevice* managed = ManagedDevice(device);
    if (!managed || action < 0 || action >= kActionCodes)
        return 0;
    CActionTracker* tracker = GetRunningActions().FindRunning(device, zone, action);
    if (!tracker)
        return 0;
    const int result = RunStop(managed, device, zone, action);
    tracker->Track(managed, 0, 1);
    GetRunningActions().Release(tracker);
    return result;
}

int CPluginAction::RunStart(CZoneDevice* device, int handle, uint32_t zone, int code)
{
    const int injected = InjectedAnswer(code, true);
    if (injected >= 0 && IsTouchInjectedGesture(zone, device))
        return injected;
    if (IsKeySequenceCode(code))
        return PlayKeySequence(handle, zone, 1);

    CEngineServices* engine = CEngineServices::Current();
    CWindowManager* windows = CWindowManager::s_pInstance;
    switch (code)
    {
    case 1:
        return windows && windows->Minimize() ? 1 : 0;
    case 2:
        return windows && windows->Restore() ? 1 : 0;
    case 3:
        return windows && windows->Maximize() ? 1 : 0;
    case 5:
    {
        const int result = RunConfiguredCommand(handle, zone, code);
        // Nothing to run: the user is asked for the program instead.
        if (result == 0 && device->IsInButtonMode() && engine)
            engine->PostEngineMessage(kConfigureMessage, zone,
                                      static_cast<int64_t>((static_cast<uint64_t>(handle) << 16) | 5));
        return result;
    }
    case 6:
    case 47:
        return device->SetScrollZonesToRegion(1);
    case 7:
    case 8:
    case 9:
    case 10:
        return StartPluginScroll(handle, ScrollDirection(code), 1);
    case 11:
    case 73:
        return 1;
    case 13:
        return 1;
    case 16:
        return RunConfiguredCommand(handle, zone, code);
    case 17:
        if (IsBrowserInFront())
        {
            Services().SendKey(kControlRKeysym, 1);
            Services().SendKey(kReloadKeysym, 1);
            Services().SendKey(kReloadKeysym, 0);
            Services().SendKey(kControlRKeysym, 0);
        }
        return 1;
    case 18:
        if (IsBrowserInFront())
        {
            Services().SendKey(kEscapeKeysym, 1);
            Services().SendKey(kEscapeKeysym, 0);
        }
        return 1;
    case 21:
    {
        // The control panel starts from its own program; a failure has shown its box.
        const int failed = LaunchControlPanel();
        return failed ? failed : 1;
    }
    case 22:
        Services().SendKey(kControlRKeysym, 1);
        Services().SendKey(kCloseKeysym, 1);
        Services().SendKey(kCloseKeysym, 0);
        Services().SendKey(kControlRKeysym, 0);
        return 1;
    case kStickScrollingCode:
        return StickScroll(handle, 1);
    case 28:
    case 57:
        return PlayMacro(handle, zone);
    case 30:
        return DriveOrvaneZoom(handle, 1);
    case 31:
    case 32:
    case 33:
    case 34:
        return SetStickModeAction(handle, code, zone, 1);
    case 35:
    {
        IQelDevice* object = device->GetDevice();
        int value = 0;
        if (object && object->GetProperty(kToggleItem, &value) == 0)
            object->SetProperty(kToggleItem, value ? 0 : 1);
        return 1;
    }
    case 36:
    case 37:
    case 44:
    {
        std::string command;
        if (windows)
            command = code == 36 ? windows->GetMailCommand()
                                 : code == 37 ? windows->GetBrowserCommand() : windows->GetMediaCommand();
        if (!command.empty())
        {
            const std::wstring wide = SystemToWide(command);
            ParsingRunAppOrURL(wide.c_str(), 0, engine ? engine->GetEngineWindow() : nullptr, nullptr);
        }
        return 0;
    }
    case 39:
        if (!device->m_DualModeRunApp.empty())
            ParsingRunAppOrURL(device->m_DualModeRunApp.c_str(), 0, engine ? engine->GetEngineWindow() : nullptr,
                               nullptr);
        return 1;
    case 40:
    case 71:
        return 1;
    case 48:
        return device->SetButtonMode(true);
    case 49:
        return ToggleRegistryValue(handle, zone);
    case kShowDesktopCode:
        if (windows)
            windows->ShowDesktop();
        return 0;
    case 60:
    case 61:
    case 62:
    case 69:
    case 72:
        return 1;
    case kSwitchZonePairCode:
    {
        const CZoneDevice::SZonePair& pair = device->m_ZonePairs[5];
        if (pair.first)
        {
            device->UpdateZonePair(pair.first);
            if ((pair.first->QueryConfigFlagsEx() & 0x80) && pair.second)
                device->UpdateZonePair(pair.second);
        }
        return 1;
    }
    default:
        // 0, 4, 12, 29, 50, 63 to 68, 70, 75 to 78, 80, 81, 85, 87 to 89: nothing to do.
        return 0;
    }
}

int CPluginAction::RunStop(CZoneDevice* device, int handle, uint32_t zone, int code)
{
    const int injected = InjectedAnswer(code, false);
    if (injected >= 0 && IsTouchInjectedGesture(zone, device))
        return injected;
    if (IsKeySequenceCode(code))
    {
        const int result = PlayKeySequence(handle, zone, 0);
        if (code == 38 || code == 46)
            LeaveButtonMode(device);
        return result;
    }
    switch (code)
    {
    case 5:
        if (!device->IsTheaterPad())
            LeaveButtonMode(device);
        return 1;
    case 7:
    case 8:
    case 9:
    case 10:
        return StartPluginScroll(handle, ScrollDirection(code), 0);
    case 13:
        return DoubleClick(handle);
    case 16:
        LeaveButtonMode(device);
        return 1;
    case kStickScrollingCode:
        return StickScroll(handle, 0);
    case 30:
        return DriveOrvaneZoom(handle, 0);
    case 31:
    case 32:
    case 33:
    case 34:
        return SetStickModeAction(handle, code, zone, 0);
    case 39:
        return device->SetButtonMode(true);
    case 40:
    case 48:
        return device->SetButtonMode(false);
    case 47:
        return device->SetScrollZonesToRegion(0);
    case 71:
        return device->SetButtonMode(!device->IsInButtonMode());
    case 4: case 12: case 29: case 36: case 37: case 44: case 50: case 56: case 60: case 61: case 62: case 63:
    case 64: case 65: case 66: case 67: case 68: case 70: case 72: case 75: case 76:
        return 0;
    default:
        // 0 to 3, 6, 11, 17, 18, 21, 22, 28, 35, 49, 57, 69, 73, 74, 77 to 81, 85, 87 to 89.
        return 1;
    }
}
