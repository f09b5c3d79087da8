// The run routines behind the action codes: configured programs and URLs, plug-in key sequences,
// double clicks, the browser test, registry toggles, stick modes, macros and the OEM zoom module.
#include "EngineServices.h"
#include "ZoneDevice.h"
#include "PluginAction.h"

#include "ActionServices.h"
#include "InputInjection.h"
#include "Macro.h"
#include "OrvaneModules.h"
#include "OsUtil.h"
#include "RavlinEnhXlib.h"
#include "RegistryKey.h"
#include "SystemText.h"
#include "WindowManager.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace
{
// Window titles and classes are read up to this length.
constexpr size_t kWindowTextChars = 511;
// The X layer's answer for no window.
constexpr uint64_t kNoWindow = 3;

const char* const kBrowserTitles[] = {"Netscape", "Internet Explorer", "Mozilla", "Opera", "Google Chrome"};
const char* const kBrowserClasses[] = {"Internet Explorer", "Mozilla"};

CZoneDevice* ManagedDevice(int handle)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetDeviceLookup().DeviceByHandle(handle) : nullptr;
}

HWND EngineWindow()
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetEngineWindow() : nullptr;
}

bool ContainsAny(const std::string& text, const char* const* words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (text.find(words[i]) != std::string::npos)
            return true;
    return false;
}

bool IsBlank(const std::wstring& text)
{
    for (wchar_t ch : text)
        if (!std::iswspace(static_cast<wint_t>(ch)))
            return false;
    return true;
}

// The plug-in bound to the zone, -1 when none is.
int ActivePlugIn(int device, uint32_t zone)
{
    CEngineServices* engine = CEngineServices::Current();
    return engine ? engine->GetRavlinAPI().GetActivePlugIn(device, static_cast<TP_ZoneID>(zone)) : -1;
}

SInputRecord KeyRecord(uint32_t keysym, uint16_t scanCode, uint32_t flags)
{
    SInputRecord record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_KEYBOARD;
    record.ki.wVk = keysym;
    record.ki.wScan = scanCode;
    record.ki.dwFlags = flags;
    return record;
}
}  // namespace

int CPluginAction::RunConfiguredCommand(int device, uint32_t zone, int code)
{
    const wchar_t* name = GetActionName(code);
    CZoneDevice* managed = ManagedDevice(device);
    if (!managed || !*name)
        return 0;
    // A theater pad's inactive movie or music zone runs the machine's command, not the user's.
    if (managed->IsTheaterPad() && managed->IsTheaterPadZoneInactive(zone))
        LoadActionParameter(device, zone, name, 1);
    CEngineServices* engine = CEngineServices::Current();
    const uint32_t handle = engine ? engine->GetRavlinAPI().GetActionHandle(device, zone) : 0;
    const CPlugInConfigCache::SEntry* entry = m_ConfigCache.GetEntry(handle);
    if (!entry || IsBlank(entry->valueText))
        return 0;
    const std::string browser = CWindowManager::s_pInstance ? CWindowManager::s_pInstance->GetBrowserCommand() : "";
    const std::wstring browserCommand = SystemToWide(browser);
    const wchar_t* browserText = browserCommand.empty() ? nullptr : browserCommand.c_str();
    // A URL is one address: its '?', ';' and '*' are its own, not the launch list's separators.
    if (code == 16)
        return RunAppOrURL(entry->valueText.c_str(), 0, EngineWindow(), browserText);
    return ParsingRunAppOrURL(entry->valueText.c_str(), 0, EngineWindow(), browserText);
}

int CPluginAction::PlayKeySequence(int device, uint32_t zone, int start)
{
    const int plugIn = ActivePlugIn(device, zone);
    CEngineServices* engine = CEngineServices::Current();
    const uint32_t sequence = plugIn >= 0 && engine ? engine->GetRavlinAPI().GetPlugInKeySequence(static_cast<uint32_t>(plugIn)) : 0;
    if (sequence == 0)
        return 0;
    const bool tap = (sequence & kTapSequence) != 0;
    if (tap && !start)
        return 1;

    std::vector<SInputRecord> presses;
    std::vector<SInputRecord> releases;
    if (sequence & kScanCodeSequence)
    {
        const uint16_t scan = static_cast<uint16_t>((sequence & kShortScanCode) ? (sequence & 0xFF) : (sequence & 0xFFFF));
        presses.push_back(KeyRecord(0, scan, KEYEVENTF_SCANCODE));
        releases.push_back(KeyRecord(0, scan, KEYEVENTF_SCANCODE | KEYEVENTF_KEYUP));
    }
    else
    {
        uint32_t key = sequence & 0xFFFF;
        uint32_t first = 0;
        uint32_t second = 0;
        if (sequence & kModifiedSequence)
        {
            key = sequence & 0xFF;
            first = (sequence >> 8) & 0xFF;
            second = (sequence >> 16) & 0xFF;
        }
        auto keysym = [](uint32_t virtualKey) { return CRavlinEnhXlib::VirtualKeyToKeysym(static_cast<uint16_t>(virtualKey)); };
        // Modifiers go down outermost first and come up in the opposite order.
        for (uint32_t modifier : {second, first})
            if (modifier)
                presses.push_back(KeyRecord(keysym(modifier), 0, 0));
        presses.push_back(KeyRecord(keysym(key), 0, 0));
        releases.push_back(KeyRecord(keysym(key), 0, KEYEVENTF_KEYUP));
        for (uint32_t modifier : {first, second})
            if (modifier)
                releases.push_back(KeyRecord(keysym(modifier), 0, KEYEVENTF_KEYUP));
    }

    std::vector<SInputRecord> records;
    if (tap || start)
        records = presses;
    if (tap || !start)
        records.insert(records.end(), releases.begin(), releases.end());
    uint32_t sent = 0;
    for (const SInputRecord& record : records)
        sent |= Services().SendInput(1, &record);
    return static_cast<int>(sent);
}

int CPluginAction::DoubleClick(int device)
{
    CZoneDevice* managed = ManagedDevice(device);
    if (!managed)
        return 0;
    int right = 0;
    IQelDevice* object = managed->GetDevice();
    if (object && object->GetProperty(kRightDoubleClickItem, &right) != 0)
        right = 0;
    Services().Click(right != 0);
    Services().Click(right != 0);
    return 1;
}

int CPluginAction::IsBrowserInFront()
{
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    const uint64_t focus = xlib->GetFocusWindow();
    if (focus == 0 || focus == kNoWindow)
        return 0;
    const std::string title = xlib->GetWindowTitle(focus).substr(0, kWindowTextChars);
    if (title.empty())
        return 0;
    if (ContainsAny(title, kBrowserTitles, sizeof kBrowserTitles / sizeof kBrowserTitles[0]))
        return 1;
    const std::string windowClass = xlib->GetWindowClass(focus).substr(0, kWindowTextChars);
    return ContainsAny(windowClass, kBrowserClasses, sizeof kBrowserClasses / sizeof kBrowserClasses[0]) ? 1 : 0;
}

int CPluginAction::ToggleRegistryValue(int device, uint32_t zone)
{
    const int plugIn = ActivePlugIn(device, zone);
    CEngineServices* engine = CEngineServices::Current();
    if (plugIn < 0 || !engine)
        return 0;
    return ToggleRegistryText(engine->GetRavlinAPI().GetPlugInRegistryValueToChangeT(static_cast<uint32_t>(plugIn)));
}

int CPluginAction::ToggleRegistryText(const wchar_t* text)
{
    if (!text || !std::wcschr(text, L','))
        return 0;
    std::vector<std::wstring> parts;
    std::wstring rest(text);
    for (size_t comma; (comma = rest.find(L',')) != std::wstring::npos; rest.erase(0, comma + 1))
        parts.push_back(rest.substr(0, comma));
    parts.push_back(rest);
    // Only the user's own settings may be flipped, and only a named value of a named key.
    if (parts.size() != 3 || parts[0] != L"HKCU" || parts[1].empty() || parts[2].empty())
        return 0;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, parts[1].c_str(), 1))
        return 0;
    const uint32_t none = 0;
    uint32_t value = 0;
    key.GetDWORD(parts[2].c_str(), &value, &none);
    return key.SetDWORD(parts[2].c_str(), value ? 0 : 1) ? 1 : 0;
}

int CPluginAction::SetStickModeAction(int device, int code, uint32_t zone, int start)
{
    CZoneDevice* managed = ManagedDevice(device);
    if (!managed)
        return 0;
    if (start)
    {
        switch (code)
        {
        case 31: managed->m_lStickScrollMode = managed->m_lStickScrollMode == 2 ? 3 : 2; break;
        case 32: managed->m_lStickScrollMode = 8; break;
        case 33: managed->m_lStickScrollMode = 6; break;
        case 34: managed->m_lStickScrollMode = 4; break;
        default: break;
        }
        managed->m_lStickState = 2;
    }
    if (managed->IsGestureEnabled(0x10))
        return 1;
    return PlayKeySequence(device, zone, start);
}

int CPluginAction::PlayMacro(int device, uint32_t zone)
{
    CEngineServices* engine = CEngineServices::Current();
    const uint32_t handle = engine ? engine->GetRavlinAPI().GetActionHandle(device, zone) : 0;
    const CPlugInConfigCache::SEntry* entry = m_ConfigCache.GetEntry(handle);
    CMacro macro;
    if (entry && !entry->valueText.empty() && !entry->actionName.empty())
    {
        const CPlugInConfigCache::SEntry* named =
            m_ConfigCache.GetEntry(m_ConfigCache.Find(device, static_cast<int32_t>(zone), entry->actionName.c_str()));
        macro.Attach(device, zone, entry->valueText.c_str(), entry->actionName.c_str(), named ? named->defaults : 0);
    }
    return macro.Play() == macro.GetCount() ? 1 : 0;
}

int CPluginAction::DriveOrvaneZoom(int device, int on)
{
    CZoneDevice* managed = ManagedDevice(device);
    if (!managed || !m_pOrvaneZoom)
        return 1;
    const int32_t type = managed->GetDeviceType();
    const bool stick = type == CZoneDevice::kNubletType || type == CZoneDevice::kStickType;
    const int32_t usb = managed->GetProperty(CZoneDevice::kConnectionProperty) ==
                                CZoneDevice::kUsbConnection
                            ? 1
                            : 0;
    if (on)
    {
        if (stick && (GetOemStickMode(m_pOrvaneZoom, usb) & 0x2))
        {
            POINT pointer{0, 0};
            if (Services().GetCursorPos(&pointer))
            {
                m_pOrvaneZoom->m_lStartX = pointer.x;
                m_pOrvaneZoom->m_lStartY = pointer.y;
            }
            m_pOrvaneZoom->SetActive(1);
            m_pOrvaneZoom->Start(usb, 0);
            m_pOrvaneZoom->Show();
        }
    }
    else if (!stick)
    {
        m_pOrvaneZoom->SetActive(0);
        m_pOrvaneZoom->Hide();
    }
    return 1;
}
