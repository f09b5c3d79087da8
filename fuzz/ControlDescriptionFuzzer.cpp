// Control descriptions: any panel hive file, read by the store as the panel reads it, gives a tree
// of controls through the control manager and its factory on the settings model of one device, and
// the value passes over the tree (defaults, load, store) run without harm. The input first
// chooses the settings dialog's root key, then the device's values and the settings it lacks; the
// rest is the hive file. The toolkit runs without a display: a sub-dialog or help dialog description (type 17)
// would make a dialog window, so it is taken out of the store and its controls are built by a
// manager of their own on its key, as the dialog's own manager builds them.
#include "FuzzInput.h"
#include "FuzzTexts.h"
#include "FuzzToolkit.h"

#include "QelCtlMgr.h"
#include "QelCtrl.h"
#include "QelCtrlListEntry.h"
#include "QelZoneTracker.h"
#include "RegistryHive.h"
#include "ScriptedModel.h"
#include "SettingsProps.h"
#include "TempRoot.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The roots the settings dialog builds its trees from.
const wchar_t* const kRoots[] = {
    L"Software\\Qelvaro\\RavlinCpl\\Controls",          L"Software\\Qelvaro\\RavlinCpl\\ButtonControls",
    L"Software\\qelvaro\\RavlinCpl\\NubletControls",    L"Software\\qelvaro\\RavlinCpl\\ButtonNubletControls",
    L"Software\\qelvaro\\RavlinCpl\\MMBControls",       L"Software\\Qelvaro\\QelOSDCpl\\Controls",
    L"Software\\Qelvaro\\RavlinCpl\\ControlBarControls",
};
constexpr uint32_t kDialogType = 17;
constexpr size_t kMaxDialogs = 4;
constexpr int32_t kHandle = 0;

CScopedTempRoot* g_pRoot = nullptr;
std::string g_MachineHive;

// A device that supports every setting but those the input names, with the input's values.
class CFuzzPanelDevice : public CPanelDeviceDouble
{
public:
    static CFuzzPanelDevice* Create()
    {
        CFuzzPanelDevice* device = new CFuzzPanelDevice;
        device->AddRef();
        return device;
    }
    HRESULT ValidateProperty(int id, int mode) override
    {
        return mode == 1 && !m_Unsupported.count(id) ? 0 : QEL_E_FAIL;
    }
    std::set<int> m_Unsupported;
};

// Setting identifiers as the descriptions name them: a driver item, a daemon item or anything.
int Setting(CFuzzInput& in)
{
    const uint32_t low = in.Word16();
    switch (in.Below(3))
    {
    case 0: return static_cast<int>(0x01000000u | low);
    case 1: return static_cast<int>(0x03000000u | low);
    default: return static_cast<int>(in.Word());
    }
}

// Takes the dialog descriptions out of the machine hive: their key paths, upper case as the store
// keeps them.
std::vector<std::wstring> TakeOutDialogs()
{
    std::vector<std::wstring> dialogs;
    CRegistryMap* map = CRegistryHive::s_pcRegistryHive->GetMap(HKEY_LOCAL_MACHINE);
    for (auto entry = map->begin(); entry != map->end();)
    {
        const std::string& key = entry->first;
        const size_t slash = key.rfind('\\');
        const std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
        const CRegistryValue& value = *entry->second;
        if ((name == "TYPE" || name == "TYPE600") && value.m_eType == eRegistryValueDWORD && value.m_dwValue == kDialogType)
        {
            if (slash != std::string::npos && dialogs.size() < kMaxDialogs)
                dialogs.emplace_back(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(slash));
            entry = map->erase(entry);
            continue;
        }
        ++entry;
    }
    return dialogs;
}

// A tree on the key with the settings, built and walked by the value passes.
void BuildAndWalk(const wchar_t* keyPath, CSettingsProps* settings)
{
    CQelCtlMgr manager(keyPath);
    manager.m_pSettings = settings;
    manager.BuildControls();
    manager.RestoreDefaults(manager.m_pRoot, 1);
    manager.LoadValues(manager.m_pRoot);
    manager.StoreValues(manager.m_pRoot);
    manager.ReloadTopLevel(manager.m_pRoot);
    for (uint32_t id : {0u, 0x01000000u, 0xFFFFFFFFu})
        manager.FindControl(id);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::cerr.rdbuf(nullptr);
    g_pRoot = new CScopedTempRoot;
    g_MachineHive = g_pRoot->Prepare("/opt/Qelvaro/HKLM_User");
    if (!LoadPanelTexts())
        return 1;
    // The zone pictures' cursors need a display: their trackers go without them, as trackers made
    // before the toolkit runs do.
    CQelZoneTracker::s_bCursorsLoaded = true;
    return StartToolkitWithoutDisplay() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    CFuzzInput in(data, size);
    const wchar_t* const root = kRoots[in.Below(sizeof(kRoots) / sizeof(kRoots[0]) - 1)];

    // The device's values and the settings it lacks.
    std::map<int, Values> devices;
    Values& values = devices[kHandle];
    const uint32_t valueCount = in.Below(8);
    for (uint32_t i = 0; i < valueCount; ++i)
    {
        const int id = Setting(in);
        values[id] = static_cast<int>(in.Word());
    }
    std::set<int> unsupported;
    const uint32_t unsupportedCount = in.Below(4);
    for (uint32_t i = 0; i < unsupportedCount; ++i)
        unsupported.insert(Setting(in));

    const std::vector<uint8_t> hive = in.Rest();
    std::ofstream(g_MachineHive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(hive.data()), static_cast<std::streamsize>(hive.size()));
    CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr);
    const std::vector<std::wstring> dialogs = TakeOutDialogs();

    {
        CScriptedApi* api = new CScriptedApi;
        api->AddRef();
        CFuzzPanelDevice* devicesMade[2];
        for (CFuzzPanelDevice*& device : devicesMade)
        {
            device = CFuzzPanelDevice::Create();
            device->m_pDevices = &devices;
            device->m_Unsupported = unsupported;
        }
        CSettingsProps settings(kHandle, nullptr, 0, api, devicesMade[0], devicesMade[1]);
        BuildAndWalk(root, &settings);
        for (const std::wstring& dialog : dialogs)
            BuildAndWalk(dialog.c_str(), &settings);
    }

    delete CRegistryHive::s_pcPrevRegistryHive;
    delete CRegistryHive::s_pcRegistryHive;
    CRegistryHive::s_pcPrevRegistryHive = nullptr;
    CRegistryHive::s_pcRegistryHive = nullptr;
    CQelCtlMgr::s_dwCheckingControlSettingsFlag = 0;
    return 0;
}
