// A device's application profiles: loading them from the OSD keys, matching a window by its class
// and program, the tracking run that posts the focused application's profile, and selecting,
// applying, saving and deleting profiles.
#include "OSDManager.h"

#include "Action.h"
#include "DeviceKeyNames.h"
#include "DeviceKeyText.h"
#include "EngineServices.h"
#include "LEDZone.h"
#include "ManagedPointingDevice.h"
#include "OsUtil.h"
#include "RavlinEnhXlib.h"
#include "RegistryEx.h"
#include "RegistryKey.h"
#include "StringUtil.h"

#include <wx/tokenzr.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

const wchar_t COSDManager::kAppProfilesKey[] = L"LinuxAppProfiles";
const wchar_t COSDManager::kOwnOverlayClass[] = L"QelShapedFrameWindowClass";

namespace
{
// Text values of a profile and of its items.
constexpr size_t kProfileTextChars = 1023;
constexpr size_t kItemTextChars = 4095;
constexpr size_t kSubkeyNameChars = 4096;
constexpr size_t kLEDSubkeyNameChars = 64;
constexpr size_t kWindowClassChars = 4095;
constexpr uint32_t kExeNameChars = 4096;
constexpr size_t kFindWindowChars = 1023;
// Longest zone path (key text, "\" and zone name) whose chain may be built.
constexpr size_t kMaxZonePathChars = 4094;
// AppMatchType bit: a class match needs the program too, and the program alone never matches.
constexpr uint32_t kMatchClassAndProgram = 0x1;
// The action types a profile may give an application-dependent zone.
constexpr uint32_t kProfileActionTypes = 0x58D;
constexpr uint32_t kMaxActionType = 10;
constexpr uint32_t kLEDZoneType = 24;
constexpr uint32_t kSlider0ZoneType = 14;
constexpr uint32_t kSlider1ZoneType = 15;
constexpr uint32_t kProfileZoneFlagsMask = 0x1F;
constexpr const wchar_t* kPlugInConfigKey = L"Software\\Qelvaro\\RavlinEnh\\PlugInConfig";

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return text;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) { return a.size() == b.size() && Upper(a) == Upper(b); }

std::wstring Widen(const std::string& text)
{
    std::wstring wide;
    for (char c : text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

// A text value of at most maxChars characters; empty when missing or longer.
std::wstring ReadText(CRegistryEx& key, const wchar_t* name, size_t maxChars)
{
    std::wstring buffer(maxChars + 1, L'\0');
    uint32_t size = static_cast<uint32_t>(buffer.size() * sizeof(wchar_t));
    if (!key.GetString(name, &buffer[0], &size))
        return std::wstring();
    return buffer.c_str();
}

int32_t ReadInt(CRegistryEx& key, const wchar_t* name)
{
    uint32_t value = 0;
    const uint32_t none = 0;
    key.GetDWORD(name, &value, &none);
    return static_cast<int32_t>(value);
}

// A key that holds something: the user's hive opens any path, so a key counts there only once a
// value or subkey lies below it.
bool OpenExisting(CRegistryEx& key, HKEY root, const std::wstring& path)
{
    if (!key.Open(root, path.c_str(), 0))
        return false;
    if (root != HKEY_CURRENT_USER)
        return true;
    wchar_t name[2] = {};
    if (key.StartEnumerating() && key.EnumerateNextKey(name, 2))
        return true;
    uint32_t length = 0;
    key.StartEnumerating();
    key.EnumerateNextValue(name, 2, &length, nullptr, nullptr, 0, nullptr);
    return length > 0;
}

// The subkey names of a key, in the store's order.
std::vector<std::wstring> SubkeyNames(HKEY root, const std::wstring& path, size_t capacity)
{
    std::vector<std::wstring> names;
    CRegistryEx key;
    if (!OpenExisting(key, root, path) || !key.StartEnumerating())
        return names;
    std::vector<wchar_t> name(capacity, L'\0');
    while (key.EnumerateNextKey(name.data(), static_cast<uint32_t>(capacity)))
        names.push_back(name.data());
    return names;
}

// A class or program list: split at ";" when it holds one, else the whole text as the one entry.
std::vector<std::wstring> ReadList(CRegistryEx& key, const wchar_t* name)
{
    const std::wstring text = ReadText(key, name, kProfileTextChars);
    std::vector<std::wstring> list;
    if (text.find(L';') == std::wstring::npos)
        list.push_back(text);
    else
        SplitToArray(text, L";", list, COSDManager::kMaxListPieces);
    return list;
}

std::wstring JoinList(const std::vector<std::wstring>& list)
{
    std::wstring text;
    for (size_t i = 0; i < list.size(); ++i)
        text += (i ? L";" : L"") + list[i];
    return text;
}

void ReadItemRectangle(CRegistryEx& key, SOSDAppItem& item)
{
    const int32_t left = ReadInt(key, L"Left"), top = ReadInt(key, L"Top");
    item.m_Rect[0] = left;
    item.m_Rect[1] = top;
    item.m_Rect[2] = static_cast<int32_t>(static_cast<uint32_t>(left) + static_cast<uint32_t>(ReadInt(key, L"Width")));
    item.m_Rect[3] = static_cast<int32_t>(static_cast<uint32_t>(top) + static_cast<uint32_t>(ReadInt(key, L"Height")));
}

// The buttons, sliders and LEDs below a profile's key, in that order, as far as their keys exist.
void ReadItems(HKEY root, const std::wstring& path, CQelOSDApp& profile)
{
    auto item = [&](const std::wstring& subkey, int kind, uint32_t index, CRegistryEx& key) -> SOSDAppItem* {
        if (!OpenExisting(key, root, JoinKeyPath({path, subkey})))
            return nullptr;
        profile.m_Items.emplace_back(new SOSDAppItem);
        SOSDAppItem* entry = profile.m_Items.back().get();
        entry->m_lKind = kind;
        entry->m_ulIndex = index;
        return entry;
    };
    for (uint32_t n = 0; n < 8; ++n)
    {
        CRegistryEx key;
        if (SOSDAppItem* button = item(L"Button" + std::to_wstring(n), SOSDAppItem::kButton, n, key))
        {
            ReadItemRectangle(key, *button);
            button->m_lTextId = ReadInt(key, L"TextResID");
            button->m_lImageId = ReadInt(key, L"ResID");
            button->m_lActiveImageId = ReadInt(key, L"ActiveResID");
            button->m_ImageResource = ReadText(key, L"Resource", kItemTextChars);
            button->m_Sound = ReadText(key, L"Sound", kItemTextChars);
        }
    }
    for (uint32_t n = 0; n < 2; ++n)
    {
        CRegistryEx key;
        const std::wstring name = L"Slider" + std::to_wstring(n);
        if (SOSDAppItem* slider = item(name, SOSDAppItem::kSlider, 8 + n, key))
        {
            slider->m_Name = name;
            ReadItemRectangle(key, *slider);
            slider->m_lImageId = ReadInt(key, L"ResID");
            slider->m_lActiveImageId = ReadInt(key, L"ActiveResID");
            std::vector<std::wstring> values;
            SplitToArray(ReadText(key, L"Path", kProfileTextChars), L" ", values, SOSDAppItem::kMaxValues);
            for (size_t i = 0; i < values.size(); ++i)
                slider->m_Values[i] = static_cast<int32_t>(std::wcstol(values[i].c_str(), nullptr, 10));
            slider->m_lLastValueIndex = values.empty() ? 0 : static_cast<int32_t>(values.size()) - 1;
            slider->m_ImageResource = ReadText(key, L"Resource", kItemTextChars);
        }
    }
    for (uint32_t n = 0; n < 8; ++n)
    {
        CRegistryEx key;
        item(L"LED" + std::to_wstring(n), SOSDAppItem::kLED, 10 + n, key);
    }
}
}  // namespace

size_t SplitToArray(const std::wstring& text, const wchar_t* separators, std::vector<std::wstring>& pieces,
                    size_t maximum)
{
    pieces.clear();
    wxStringTokenizer tokens(wxString(text), wxString(separators ? separators : L""));
    while (pieces.size() < maximum && tokens.HasMoreTokens())
    {
        const wxString piece = tokens.GetNextToken();
        if (piece.empty())
            break;
        pieces.push_back(piece.ToStdWstring());
    }
    return pieces.size();
}

uint64_t FindWindowByClass(const wchar_t* className, const wchar_t* title)
{
    const std::string narrowClass = NarrowLow8(className ? className : L"", kFindWindowChars);
    const std::string narrowTitle = NarrowLow8(title ? title : L"", kFindWindowChars);
    const uint64_t window = CRavlinEnhXlib::GetInstance()->FindWindow(narrowClass, narrowTitle);
    return window == CRavlinEnhXlib::kNoWindow ? 0 : window;
}

// ---- Loading ----

void COSDManager::LoadAppProfiles(const std::wstring& familyKey, const std::wstring& keyName)
{
    const std::wstring defaultPath = JoinKeyPath({kOSDKey, familyKey});
    LoadAppProfile(HKEY_LOCAL_MACHINE, defaultPath);
    const std::pair<HKEY, std::wstring> roots[] = {
        {HKEY_LOCAL_MACHINE, JoinKeyPath({kOSDKey, familyKey, kAppProfilesKey})},
        {HKEY_CURRENT_USER, JoinKeyPath({kOSDKey, keyName, kAppProfilesKey})}};
    for (const auto& root : roots)
        for (const std::wstring& name : SubkeyNames(root.first, root.second, kSubkeyNameChars))
            LoadAppProfile(root.first, JoinKeyPath({root.second, name}));
}

CQelOSDApp* COSDManager::LoadAppProfile(HKEY root, const std::wstring& keyPath)
{
    const std::wstring path = Upper(keyPath);
    std::wstring keyText;
    const size_t at = path.find(Upper(kAppProfilesKey), 1);
    if (at != std::wstring::npos && at > 0)
        keyText = path.substr(at);
    // An over-long key text would make levels no key can hold: the profile then has none of its own.
    if (keyText.size() > kMaxKeyTextChars)
        keyText.clear();

    CQelOSDApp* profile = AddAppProfile(keyText);
    profile->m_bUserProfile = root == HKEY_CURRENT_USER ? 1 : 0;
    profile->m_LoadPath = path;
    CRegistryEx key;
    if (!OpenExisting(key, root, path))
        return profile;
    profile->m_ClassNames = ReadList(key, L"AppClassName");
    profile->m_FriendlyName = ReadText(key, L"AppFriendlyName", kProfileTextChars);
    profile->m_Path = ReadText(key, L"AppPath", kProfileTextChars);
    profile->m_ExeNames = ReadList(key, L"AppExe");
    profile->m_ulMatchType = static_cast<uint32_t>(ReadInt(key, L"AppMatchType"));
    ReadItems(root, path, *profile);
    return profile;
}

CQelOSDApp* COSDManager::AddAppProfile(const std::wstring& keyText)
{
    CQelOSDApp* profile = new CQelOSDApp(static_cast<int32_t>(m_ulProfileCount++), keyText);
    m_AppProfiles.push_back(profile);
    return profile;
}

void COSDManager::FreeProfiles()
{
    for (CQelOSDApp* profile : m_AppProfiles)
        delete profile;
    m_AppProfiles.clear();
}

CQelOSDApp* COSDManager::FindProfile(int32_t id) const
{
    for (CQelOSDApp* profile : m_AppProfiles)
        if (profile->m_lId == id)
            return profile;
    return nullptr;
}

// ---- Saving and deleting ----

int COSDManager::SaveAppProfile(const SOSDAppRecord* record)
{
    if (!record || record->friendlyName.empty())
        return 0;
    // One key per profile: a name with a backslash would make nested keys that load as another
    // profile, and a nul would end the path before the name (at the list's own key); texts the
    // loader would read as empty or cut short are refused rather than lost.
    const std::wstring classes = JoinList(record->classNames), programs = JoinList(record->exeNames);
    if (record->friendlyName.find(L'\\') != std::wstring::npos)
        return 0;
    for (const std::wstring* text : {&classes, &record->friendlyName, &record->path, &programs})
        if (text->size() > kProfileTextChars || text->find(L'\0') != std::wstring::npos)
            return 0;
    CDeviceKeyText names;
    names.SetFromDevice(m_pDevice ? m_pDevice->GetDevice() : nullptr);
    const std::wstring path = JoinKeyPath({kOSDKey, names.KeyName(), kAppProfilesKey, record->friendlyName});
    CRegistryEx key;
    if (key.Create(HKEY_CURRENT_USER, path.c_str()))
    {
        key.SetString(L"AppClassName", classes.c_str());
        key.SetString(L"AppFriendlyName", record->friendlyName.c_str());
        key.SetString(L"AppPath", record->path.c_str());
        key.SetString(L"AppExe", programs.c_str());
    }
    LoadAppProfile(HKEY_CURRENT_USER, path);
    return 1;
}

int COSDManager::DeleteAppProfile(int32_t id)
{
    const auto found = std::find_if(m_AppProfiles.begin(), m_AppProfiles.end(),
                                     [id](const CQelOSDApp* profile) { return profile->m_lId == id; });
    if (found == m_AppProfiles.end() || !(*found)->m_bUserProfile)
        return 0;
    CQelOSDApp* profile = *found;
    // Only the key the profile came from, and only a profile key below the device's own: never
    // the list of profiles itself or another device's.
    CDeviceKeyText names;
    names.SetFromDevice(m_pDevice ? m_pDevice->GetDevice() : nullptr);
    const std::wstring userProfiles = Upper(JoinKeyPath({kOSDKey, names.KeyName(), kAppProfilesKey})) + L"\\";
    const std::wstring& loaded = profile->m_LoadPath;
    if (loaded.size() <= userProfiles.size() || loaded.compare(0, userProfiles.size(), userProfiles) != 0 ||
        loaded.back() == L'\\')
        return 0;

    m_AppProfiles.erase(found);
    CRegistryEx key;
    key.Delete(HKEY_CURRENT_USER, loaded.c_str());
    // The profile's levels of the zone and plug-in configuration lie under the key name the
    // device's chains use; a profile without a key text has no level of its own.
    if (m_pDevice && !profile->m_KeyText.empty())
        for (const wchar_t* base : {CManagedPointingDevice::kZoneConfigKey, kPlugInConfigKey})
        {
            CRegistryEx level;
            level.Delete(HKEY_CURRENT_USER, JoinKeyPath({base, m_pDevice->m_WideKeyName, profile->m_KeyText}).c_str());
        }
    delete profile;
    return 1;
}

// ---- Matching and tracking ----

int32_t COSDManager::FindAppProfileForWindow(uint64_t window)
{
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    const int32_t pid = xlib->GetWindowPid(window);
    std::wstring windowClass = Widen(xlib->GetWindowClass(window));
    if (windowClass.size() > kWindowClassChars)
        windowClass.resize(kWindowClassChars);
    if (windowClass == kOwnOverlayClass)
        return -1;
    std::wstring program;
    if (pid > 0)
    {
        std::vector<wchar_t> name(kExeNameChars, L'\0');
        if (GetExeName(static_cast<uint32_t>(pid), name.data(), kExeNameChars))
            program = name.data();
    }
    auto programIn = [&program](const CQelOSDApp& profile) -> const std::wstring* {
        for (const std::wstring& name : profile.m_ExeNames)
            if (!program.empty() && EqualNoCase(name, program))
                return &name;
        return nullptr;
    };

    int32_t result = 0;
    for (CQelOSDApp* profile : m_AppProfiles)
    {
        const auto cls = std::find(profile->m_ClassNames.begin(), profile->m_ClassNames.end(), windowClass);
        if (cls == profile->m_ClassNames.end())
            continue;
        const bool needsProgram = (profile->m_ulMatchType & kMatchClassAndProgram) != 0;
        if (needsProgram && !programIn(*profile))
            continue;
        result = profile->m_lId;
        profile->m_MatchedClass = *cls;
        profile->m_MatchedExe = profile->m_ExeNames.empty() ? std::wstring() : profile->m_ExeNames.front();
        if (needsProgram)
            break;
    }
    if (result != 0)
        return result;
    if (program.empty())
        return 0;
    for (CQelOSDApp* profile : m_AppProfiles)
    {
        if (profile->m_ulMatchType & kMatchClassAndProgram)
            continue;
        if (const std::wstring* name = programIn(*profile))
        {
            result = profile->m_lId;
            profile->m_MatchedExe = *name;
            profile->m_MatchedClass = profile->m_ClassNames.empty() ? std::wstring() : profile->m_ClassNames.front();
        }
    }
    return result;
}

void COSDManager::OnAppTrackingTimer(uint64_t window, uint32_t message, COSDManager* manager, uint32_t time)
{
    (void)window, (void)message, (void)time;
    if (!manager || (manager->m_pDevice && manager->m_pDevice->m_bAppProfileHold))
        return;
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    const uint64_t focus = xlib->GetFocusWindow();
    uint64_t top = xlib->GetTopLevelWindow(focus);
    if (top == CRavlinEnhXlib::kNoWindow)
        top = 0;
    uint64_t candidate = top;
    if (manager->m_ulTestWndFlags & 0x1)
        candidate = xlib->GetFocusWindow();
    else
    {
        if (candidate == 0 || candidate == reinterpret_cast<uint64_t>(TrackingWindow()) ||
            candidate == manager->m_ullLastTrackedWindow)
            return;
        manager->m_ullLastTrackedWindow = candidate;
    }
    const int32_t id = manager->FindAppProfileForWindow(candidate);
    if (id == -1 || id == manager->m_lAppliedProfile)
        return;
    // The id is this device's: only this device selects it.
    const int32_t handle = manager->m_pDevice ? manager->m_pDevice->GetHandle() : -1;
    if (handle < 0)
        return;
    const uint64_t sender = static_cast<uint64_t>(handle) + 1;
    if (CEngineServices* engine = CEngineServices::Current())
        engine->PostEngineMessage(kSelectAppProfileMessage, sender, id);
    else
        PostMessage(GetAppEventHandler(), kSelectAppProfileMessage, sender, id);
}

// ---- Selecting and applying ----

void COSDManager::SelectAppProfile(int32_t id, int force)
{
    if (!force && id == m_lAppliedProfile)
        return;
    if (static_cast<uint32_t>(id) < m_ulProfileCount)
        m_lAppliedProfile = id;
    else
        m_lAppliedProfile = 0;
    const bool held = m_pDevice && m_pDevice->m_bAppProfileHold;
    if (!held && m_lAppliedProfile != 0 && m_lAppliedProfile != -1)
        m_lReportedProfile = m_lAppliedProfile;
    ApplyAppProfile();
}

int32_t COSDManager::GetAppZoneConfig(CManagedPointingDevice* device, const wchar_t* zoneName, uint32_t zoneType,
                                      uint32_t* appZoneFlags)
{
    if (!device || !zoneName)
        return -1;
    const std::wstring keyText = GetAppProfileKey(m_lAppliedProfile);
    const size_t length = (keyText.empty() ? 0 : keyText.size() + 1) + std::wcslen(zoneName);
    if (length + 2 > kMaxZonePathChars)
        return -1;
    CMultiLevelRegistryKey chain;
    if (!device->BuildConfigKeys(chain, 1, CManagedPointingDevice::kZoneConfigKey, zoneName, 1, 0))
        return -1;
    const SZoneFlags defaults = CZone::GetDefaultFlags(zoneType);
    uint32_t systemFlags = defaults.SystemZoneFlags;
    chain.GetDWORD(L"SystemZoneFlags", &systemFlags, &defaults.SystemZoneFlags);
    if (!(systemFlags & kAppDependentZone))
        return -1;
    uint32_t flags = defaults.AppZoneFlags;
    chain.GetDWORD(L"AppZoneFlags", &flags, &defaults.AppZoneFlags);
    if (appZoneFlags)
        *appZoneFlags = flags;
    uint32_t action = 0;
    const uint32_t none = 0;
    chain.GetDWORD(L"ActionType", &action, &none);
    if (action > kMaxActionType || !((kProfileActionTypes >> action) & 1))
        return 0;
    return static_cast<int32_t>(action);
}

void COSDManager::ApplyAppProfile()
{
    CManagedPointingDevice* device = m_pDevice;
    if (!device)
        return;
    CMultiLevelRegistryKey chain;
    if (!device->BuildConfigKeys(chain, 1, CManagedPointingDevice::kZoneConfigKey, nullptr, 1, 0))
        return;

    // The zones that follow the application take its action and flags.
    CQelList<CZone>::Node* position = nullptr;
    for (CZone* zone = device->GetFirst(&position); zone; zone = device->GetNext(&position))
    {
        if (zone->QueryActionType() == kLEDActionType || !(zone->QuerySystemZoneFlags() & kAppDependentZone))
            continue;
        const uint32_t action = zone->QueryActionType();
        const uint32_t flags = zone->QueryAppZoneFlags();
        if (chain.IsValid())
            zone->LoadCustomZoneConfig(&chain);
        uint32_t newFlags = flags;
        const int32_t newAction = GetAppZoneConfig(device, zone->GetName().c_str(), zone->GetZoneType(), &newFlags);
        if (newAction == -1)
            continue;
        if (static_cast<uint32_t>(newAction) != action)
            zone->SetActionType(static_cast<uint32_t>(newAction));
        if (newFlags != flags)
            zone->SetAppZoneFlags(newFlags);
    }

    CQelOSDApp* profile = FindProfile(m_lAppliedProfile);
    device->ReInitZones(m_ulOSDSupported & kProfileZoneFlagsMask, profile ? profile->m_KeyText.c_str() : nullptr);

    const int type = device->GetDeviceType();
    const bool theater = device->IsTheaterPad() != 0;
    if (type == CManagedPointingDevice::kControlBarType || type == CManagedPointingDevice::kRgbControlBarType ||
        theater || device->IsFWLEDControlPad())
    {
        // The LED zones of the last profile make way for this one's.
        CQelList<CZone>::Node* node = device->GetHeadNode();
        while (node && node->m_pElement)
        {
            CZone* zone = node->m_pElement;
            if (zone->QueryActionType() != kLEDActionType)
            {
                node = node->m_pNext;
                continue;
            }
            zone->Deactivate();
            if (zone->QuerySystemZoneFlags() & kAppDependentZone)
                device->DeleteListNode(&node);
            else
                node = node->m_pNext;
        }
        uint32_t inactive = 0, active = 0;
        const uint32_t none = 0;
        chain.GetDWORD(L"IlluminationInactiveState", &inactive, &none);
        chain.GetDWORD(L"IlluminationActiveState", &active, &none);
        CDeviceKeyText names;
        names.SetFromDevice(device->GetDevice());
        const std::wstring ledKey =
            JoinKeyPath({CManagedPointingDevice::kZoneConfigKey, names.FamilyKey(), profile ? profile->m_KeyText : L""});
        if (!theater)
            for (const std::wstring& name : SubkeyNames(HKEY_LOCAL_MACHINE, ledKey, kLEDSubkeyNameChars))
            {
                // The store keeps key names in capitals.
                if (Upper(name).find(L"LED ZONE") == std::wstring::npos)
                    continue;
                auto* zone = static_cast<CLEDZone*>(device->AddHead(new CLEDZone(device, name.c_str(), kLEDActionType, 2)));
                if (!zone->Initialize(kLEDZoneType) ||
                    !zone->Configure(0, CRegionZone::kBoundAbsolute, 4095, CRegionZone::kBoundAbsolute, 0,
                                     CZone::GetDefaultFlags(kLEDZoneType), CRegionZone::kBoundAbsolute, 4095,
                                     CRegionZone::kBoundAbsolute, 0, 0, inactive, active, kLEDActionType, &chain))
                    return;
                zone->SetZoneType(kLEDZoneType);
            }
    }

    // The profile's sliders take the actions of the two slider zones.
    if (!profile)
        return;
    for (const std::unique_ptr<SOSDAppItem>& item : profile->m_Items)
    {
        if (item->m_lKind != SOSDAppItem::kSlider)
            continue;
        uint32_t flags = 0;
        int32_t action = -1;
        if (item->m_Name == L"Slider0")
            action = GetAppZoneConfig(device, L"Slider0 Zone", kSlider0ZoneType, &flags);
        else if (item->m_Name == L"Slider1")
            action = GetAppZoneConfig(device, L"Slider1 Zone", kSlider1ZoneType, &flags);
        else
            continue;
        item->m_pAction = action == -1 ? nullptr : device->GetAction(static_cast<uint32_t>(action));
    }
}

// ---- What the device and the panel ask ----

int32_t COSDManager::GetActiveAppProfile()
{
    if (m_bResolvePending)
    {
        ResolveReportedAppProfile();
        m_bResolvePending = 0;
    }
    return m_lReportedProfile;
}

int COSDManager::ResolveReportedAppProfile()
{
    if (m_lReportedProfile == 0 || m_lReportedProfile == -1)
        return 0;
    const CQelOSDApp* profile = FindProfile(m_lReportedProfile);
    m_ReportedClass = profile ? profile->m_MatchedClass : std::wstring();
    if (m_ReportedClass.empty() || FindWindowByClass(m_ReportedClass.c_str(), nullptr) == 0)
    {
        m_lReportedProfile = -1;
        return 0;
    }
    return 1;
}

int COSDManager::SetAppProfileHold(int32_t hold)
{
    if (!(m_ulOSDSupported & 0x1) || !m_pDevice)
        return 0;
    m_pDevice->m_bAppProfileHold = hold;
    if (hold == 0)
    {
        m_lAppliedProfile = kNoAppProfile;
        m_bResolvePending = 1;
        m_ullLastTrackedWindow = 0;
    }
    return 1;
}
