// What the tests of the tray's menus share: the engine double's recording devices and API object,
// a tray whose toolkit popup and icon calls are recorded, the menus written out item by item, the
// boxes the services show, and setting profiles of the test's root.
#pragma once

#include "EngineDouble.h"
#include "EngineServices.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "ScriptedDevice.h"
#include "TrayAction.h"
#include "TrayTestSupport.h"
#include "WinEmu.h"

#include <wx/menu.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A device that records the LED switches asked of it.
class CLedRecordingDevice : public CManagedPointingDevice
{
public:
    using CManagedPointingDevice::CManagedPointingDevice;
    void OnLEDControl(int32_t value) override { m_LEDControls.push_back(value); }
    std::vector<int32_t> m_LEDControls;
};

// A tray whose popups are recorded instead of shown, and whose icon calls do nothing.
class CMenuTray : public CTrayAction
{
public:
    std::vector<wxMenu*> shown;
    // Run while the popup "shows", as the user's choices would arrive.
    std::function<void(wxMenu*)> whileShown;

protected:
    bool ShowToolkitMenu(wxMenu* menu) override
    {
        shown.push_back(menu);
        if (whileShown)
            whileShown(menu);
        return true;
    }
    bool SetToolkitIcon(const wxIcon&, const wxString&) override { return true; }
    bool RemoveToolkitIcon() override { return true; }
};

// A profile whose load is recorded and fails, so that nothing is applied.
class CWatchedProfile : public CProfile
{
public:
    using CProfile::CProfile;
    int Apply() override { return ++applies, 0; }
    int applies = 0;
};

struct SShownBox
{
    std::wstring text;
    std::wstring caption;  // "(none)" without one
    long style;
};

class TrayMenuTest : public TrayTest
{
public:
    void SetUp() override
    {
        TrayTest::SetUp();
        if (IsSkipped())
            return;
        s_Boxes.clear();
        m_SavedBox = g_pfnServiceMessageBox;
        g_pfnServiceMessageBox = &RecordBox;
        ResetProfiles();
    }
    void TearDown() override
    {
        g_pfnServiceMessageBox = m_SavedBox;
        m_Engine.GetDeviceList().Clear();
        delete CProfileManager::s_pInstance;
        CProfileManager::s_pInstance = nullptr;
        CRavlinEnh::s_lProfilesDialogOpen = 0;
        TrayTest::TearDown();
    }

    // A device of the type and connection with further item values; the list owns it.
    template <class TDevice = CManagedPointingDevice>
    TDevice* Add(int handle, int type, int connection, std::map<int, int> values = {})
    {
        CScriptedDevice* object = CScriptedDevice::Create();
        object->m_Values = values;
        object->m_Values[CManagedPointingDevice::kHandleProperty] = handle;
        object->m_Values[CManagedPointingDevice::kTypeProperty] = type;
        object->m_Values[CManagedPointingDevice::kConnectionProperty] = connection;
        auto* device = new TDevice(object);
        m_Engine.GetDeviceList().Add(device);
        return device;
    }
    static CScriptedDevice* Object(CManagedPointingDevice* device)
    {
        return static_cast<CScriptedDevice*>(device->GetDevice());
    }
    static std::map<int, int>& Values(CManagedPointingDevice* device) { return Object(device)->m_Values; }

    // The items of a menu: "DF00" (a command, with " checked" and " grayed" as they are), "-" for a
    // separator, "> label" for a submenu.
    static std::vector<std::string> Items(wxMenu* menu, bool withStates = false)
    {
        std::vector<std::string> items;
        if (!menu)
            return items;
        for (wxMenuItem* item : menu->GetMenuItems())
        {
            if (item->IsSeparator())
            {
                items.push_back("-");
                continue;
            }
            if (item->IsSubMenu())
            {
                items.push_back("> " + item->GetItemLabelText().ToStdString() +
                                (withStates && !item->IsEnabled() ? " grayed" : ""));
                continue;
            }
            char id[16];
            std::snprintf(id, sizeof id, "%X", CommandIdOf(item->GetId()));
            std::string text = id;
            if (withStates && item->IsCheckable() && item->IsChecked())
                text += " checked";
            if (withStates && !item->IsEnabled())
                text += " grayed";
            items.push_back(text);
        }
        return items;
    }
    static std::string Label(wxMenu* menu, uint32_t command)
    {
        wxMenuItem* item = menu ? menu->FindItem(MenuItemIdOf(command)) : nullptr;
        return item ? item->GetItemLabelText().ToStdString() : std::string("(none)");
    }
    static std::string Text(uint32_t textId) { return wxString(CStringMgr::GetInstance()->LoadString(textId)).ToStdString(); }

    // A fresh profile manager over the current hive (profiles on when the machine says so).
    void ResetProfiles()
    {
        delete CProfileManager::s_pInstance;
        CProfileManager::s_pInstance = nullptr;
    }
    void EnableProfiles()
    {
        SetDword(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\RavlinEnh", L"MultipleProfiles", 1);
        ResetProfiles();
        ASSERT_TRUE(CProfileManager::GetInstance()->GetMultipleProfiles());
    }
    // A complete profile of the test's root, listed by the manager.
    CWatchedProfile* AddProfile(const std::string& name, const std::wstring& description)
    {
        const std::string base = Root() + "/profiles/" + name;
        std::filesystem::create_directories(Root() + "/profiles");
        for (const char* extension : {".qel", ".enhance", ".kernel"})
        {
            FILE* file = std::fopen((base + extension).c_str(), "w");
            if (file)
                std::fclose(file);
        }
        auto profile = std::make_unique<CWatchedProfile>(CProfile::kUser, description,
                                                         std::wstring(base.begin(), base.end()));
        return static_cast<CWatchedProfile*>(CProfileManager::GetInstance()->AddProfile(std::move(profile)));
    }

    static int RecordBox(HWND, const wchar_t* text, const wchar_t* caption, long style)
    {
        s_Boxes.push_back({text ? text : L"", caption ? caption : L"(none)", style});
        return 1;
    }

    CEngineDouble m_Engine;
    static inline std::vector<SShownBox> s_Boxes;
    MessageBoxProc m_SavedBox = nullptr;
};
