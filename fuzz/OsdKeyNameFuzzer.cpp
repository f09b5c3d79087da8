// The key names of the on-screen display: any key name a device reports is split into its parts
// without harm, and a device with that name gets its on-screen display settings, its application
// profiles (read, saved, selected and applied to its zones) and their deletion from the keys the
// parts name, on the shipped machine data with the input's own values. A deletion takes away only
// the profile's own key and its levels of the zone and plug-in configuration.
// The input holds the key name (as the device reports it, one byte a character), the device's kind,
// the profile to save, then hive lines for both the machine's and the user's hive.
#include "FuzzInput.h"
#include "FuzzTexts.h"
#include "FuzzToolkit.h"

#include "DeviceKeyNames.h"
#include "DeviceKeyText.h"
#include "EngineDouble.h"
#include "EngineServices.h"
#include "MachineHives.h"
#include "ManagedPointingDevice.h"
#include "OSDManager.h"
#include "PlugInCatalogue.h"
#include "RegistryHive.h"
#include "ScriptedDevice.h"
#include "SharedBlock.h"
#include "TempRoot.h"

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace
{
// Device kinds: touchpad, stick, control bar, and whatever else.
const int32_t kKinds[] = {2, 5, 8, 11};
constexpr int32_t kHandle = 0x21;

CScopedTempRoot* g_pRoot = nullptr;
std::string g_ShippedMachineHive;
std::string g_MachineHive;
std::string g_UserHive;

void Fail(const char* what, const std::string& detail = std::string())
{
    std::fprintf(stderr, "key names: %s %s\n", what, detail.c_str());
    std::abort();
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::wstring Widen(const std::string& text)
{
    std::wstring wide;
    for (char c : text)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return wide;
}

// A key path as the store keys it: the low 8 bits of each character up to the first nul, ASCII
// letters upper case.
std::string Upper(const std::wstring& text)
{
    std::string upper;
    for (wchar_t c : text)
    {
        if (c == L'\0')
            break;
        const char byte = static_cast<char>(c & 0xFF);
        upper += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
    }
    return upper;
}

void CheckParts(const CDeviceKeyText& text)
{
    for (const wchar_t* part : {text.KeyName(), text.FamilyKey(), text.CaretPart(), text.DollarPart(), text.Kind(),
                                text.KindAndPort()})
        if (std::wcslen(part) >= CDeviceKeyText::kBufferChars)
            Fail("a part is longer than its buffer");
}

// The user's keys now.
std::set<std::string> UserKeys()
{
    std::set<std::string> keys;
    for (const auto& entry : *CRegistryHive::s_pcRegistryHive->GetMap(HKEY_CURRENT_USER))
        keys.insert(entry.first);
    return keys;
}

// Whether key lies at or below the key path (upper case).
bool Below(const std::string& key, const std::string& path)
{
    return key.size() > path.size() && key.compare(0, path.size(), path) == 0 && key[path.size()] == '\\';
}

// Deletes the profile and checks that only its own keys went.
void DeleteAndCheck(COSDManager& osd, CManagedPointingDevice& device, int32_t id)
{
    const CQelOSDApp* profile = osd.FindProfile(id);
    if (!profile)
        return;
    const std::string loaded = Upper(profile->m_LoadPath);
    const std::wstring keyText = profile->m_KeyText;
    const bool user = profile->m_bUserProfile != 0;
    const std::set<std::string> before = UserKeys();
    if (!osd.DeleteAppProfile(id))
        return;
    if (!user)
        Fail("a machine profile was deleted");
    const std::set<std::string> after = UserKeys();
    // The profile's levels lie under the key name the device's chains use.
    std::vector<std::string> levels;
    if (!keyText.empty())
        for (const wchar_t* base : {CManagedPointingDevice::kZoneConfigKey, L"Software\\Qelvaro\\RavlinEnh\\PlugInConfig"})
            levels.push_back(Upper(JoinKeyPath({base, device.m_WideKeyName, keyText})));
    for (const std::string& key : before)
    {
        if (after.count(key))
            continue;
        bool own = Below(key, loaded);
        for (const std::string& level : levels)
            own = own || Below(key, level);
        if (!own)
            Fail("a deletion took a key of something else:", key + " (profile " + loaded + ")");
    }
}

int AnswerBox(HWND, const wchar_t*, const wchar_t*, long) { return 1; }

void ForgetPlugInLibrary()
{
    while (g_pSharedVariables)
        DllMain(nullptr, 0, nullptr);
    delete g_pPlugInList;
    g_pPlugInList = nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::cerr.rdbuf(nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    g_pRoot = new CScopedTempRoot;
    std::string error;
    if (!GenerateMachineHives(&error))
    {
        std::fprintf(stderr, "key name fuzzer: %s\n", error.c_str());
        return 1;
    }
    g_MachineHive = g_pRoot->Prepare("/opt/Qelvaro/HKLM_User");
    g_ShippedMachineHive = Read(g_MachineHive);
    g_UserHive = g_pRoot->Prepare("/var/lib/Qelvaro/u.1/HKCU-u.1");
    g_pRoot->Prepare("/tmp/x");
    g_pfnServiceMessageBox = &AnswerBox;
    if (!LoadDaemonTextTable())
        return 1;
    return StartToolkitWithoutDisplay() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    CFuzzInput in(data, size);
    const std::string keyName = in.Text(300);
    const int32_t kind = kKinds[in.Below(3)];
    SOSDAppRecord record;
    record.friendlyName = Widen(in.Text(64));
    record.path = Widen(in.Text(64));
    const uint32_t classes = in.Below(3);
    for (uint32_t i = 0; i < classes; ++i)
        record.classNames.push_back(Widen(in.Text(32)));
    const uint32_t programs = in.Below(3);
    for (uint32_t i = 0; i < programs; ++i)
        record.exeNames.push_back(Widen(in.Text(32)));
    const std::string lines = in.RestText();

    // The parts of the name as it stands.
    {
        CDeviceKeyText text;
        const std::wstring wide = Widen(keyName);
        text.Split(wide.c_str());
        CheckParts(text);
        if (std::wcscmp(text.KeyName(), text.FamilyKey()) != 0)
            Fail("split: the family key is not the key name");
        text.Set(wide.c_str());
        CheckParts(text);
    }

    Write(g_MachineHive, g_ShippedMachineHive + lines);
    Write(g_UserHive, lines);
    CRegistryHive::InitHive(nullptr, eRegistryEnhance, g_UserHive.c_str());
    {
        CEngineDouble engine;
        engine.BindPluginAction();
        CScriptedDevice* scripted = CScriptedDevice::Create();
        scripted->m_Values[CManagedPointingDevice::kHandleProperty] = kHandle;
        scripted->m_Values[CManagedPointingDevice::kTypeProperty] = kind;
        scripted->m_Texts[CDeviceKeyText::kKeyNameProperty] = keyName;
        CManagedPointingDevice* device = new CManagedPointingDevice(scripted);
        engine.GetDeviceList().Add(device);
        device->ReadKeyName();
        device->LoadSettings(kHandle);

        CDeviceKeyText text;
        text.SetFromDevice(scripted);
        CheckParts(text);
        COSDManager::IsOSDSupported(text.FamilyKey());

        COSDManager osd;
        osd.Init(device, 1);
        osd.SaveAppProfile(&record);
        const uint32_t count = osd.m_ulProfileCount;
        for (uint32_t id = 0; id < count; ++id)
        {
            osd.SelectAppProfile(static_cast<int32_t>(id), 1);
            osd.GetAppZoneConfig(device, L"Left Edge Pull", 0, nullptr);
        }
        for (uint32_t id = 0; id < count; ++id)
            DeleteAndCheck(osd, *device, static_cast<int32_t>(id));
        osd.Shutdown();
        engine.GetDeviceList().Clear();
    }
    ForgetPlugInLibrary();
    delete CRegistryHive::s_pcPrevRegistryHive;
    delete CRegistryHive::s_pcRegistryHive;
    CRegistryHive::s_pcPrevRegistryHive = nullptr;
    CRegistryHive::s_pcRegistryHive = nullptr;
    return 0;
}
