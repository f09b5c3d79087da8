// The standard tray menu on the engine double's recording devices, in each test's root with the
// machine hives: its rows by settings and devices, an empty text stopping the build, the extension
// and profile submenus with their identifiers, the check marks refreshed before the popup, and the
// commands with what they write, persist, start and show; extension items run through the real
// shell; the popup's menu events and the left-button press.
#include "TrayMenuTestSupport.h"

#include "LaunchTarget.h"
#include "OsUtil.h"
#include "ScopedEnv.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace
{
const wchar_t kEnhKey[] = L"Software\\Qelvaro\\RavlinEnh";
const wchar_t kPopupKey[] = L"Software\\Qelvaro\\RavlinEnh\\PopupConfig";
const wchar_t kVistrelKey[] = L"Software\\Qelvaro\\Vistrel";
constexpr int kCapabilities = CManagedPointingDevice::kCapabilitiesProperty;
constexpr int kOptionBits = 0x1000010E;
constexpr int kDisabled = 0x3000133;
constexpr int kFeatureSwitches = 0x1000335;
constexpr int kIllumination = 0x1000292;
constexpr int kLEDState = 0x100001A4;

using ItemList = std::vector<std::string>;

class StandardMenuTest : public TrayMenuTest
{
public:
    // The machine hives afresh, as each case of a table wants them.
    void ReloadHives()
    {
        ForgetRegistryHives();
        ASSERT_TRUE(LoadEnhancementHive());
        ResetProfiles();
    }
    // A built tray over the present devices and settings.
    std::unique_ptr<CMenuTray> Tray()
    {
        auto tray = std::make_unique<CMenuTray>();
        EXPECT_EQ(1, tray->Initialize());
        return tray;
    }
    static bool FileHolds(const std::string& path, const std::string& text)
    {
        std::ifstream in(path);
        std::string line;
        return std::getline(in, line) && line == text;
    }
    void WriteScript(const std::string& path, const std::string& marker)
    {
        std::ofstream(path) << "#!/bin/sh\necho ran > '" << marker << "'\n";
        ASSERT_EQ(0, chmod(path.c_str(), 0755));
    }
};
}  // namespace

TEST_F(StandardMenuTest, EachRowAppearsUnderItsConditionWithItsText)
{
    struct SCase
    {
        const char* what;
        std::function<void(StandardMenuTest*)> setUp;
        ItemList items;
        uint32_t labelled = 0;  // a command whose text is checked
        uint32_t text = 0;
    };
    const auto pad = [](std::map<int, int> values = {}) {
        return [values](StandardMenuTest* t) { t->Add(1, 2, 1, values); };
    };
    const auto popup = [](const wchar_t* name, uint32_t value, std::map<int, int> values = {}) {
        return [name, value, values](StandardMenuTest* t) {
            t->Add(1, 2, 1, values);
            SetDword(HKEY_LOCAL_MACHINE, kPopupKey, name, value);
        };
    };
    const SCase cases[] = {
        {"no PopupConfig, a plain pad", pad(), {"DF00", "DF01"}, 0xDF00, 2},
        {"no PopupConfig, profiles on",
         [](StandardMenuTest* t) {
             t->Add(1, 2, 1);
             t->EnableProfiles();
         },
         {"DF00", "DF01"}},
        {"touchpad properties", popup(L"ShowTouchPadProperties", 1), {"DF24", "DF00", "DF01"}, 0xDF24, 1288},
        {"multi-finger properties", popup(L"ShowTouchPadProperties", 1, {{kCapabilities, 0x8}}), {"DF24", "DF00", "DF01"},
         0xDF24, 1321},
        {"touchpad properties without a pad",
         [](StandardMenuTest*) { SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowTouchPadProperties", 1); },
         {"DF00", "DF01"}},
        {"own text ids",
         [](StandardMenuTest* t) {
             t->Add(1, 2, 1);
             SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowTouchPadProperties", 1);
             SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"TouchPadProperties_ResourceID", 158);
             SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"DeviceProperties_ResourceID", 116);
         },
         {"DF24", "DF00", "DF01"}, 0xDF24, 158},
        {"lit pad", pad({{kCapabilities, 0x400000}}), {"DF00", "DF1E", "DF1F", "DF01"}, 0xDF1F, 159},
        {"lit Knapdeck pad", pad({{kCapabilities, 0x400008}}), {"DF00", "DF01"}},
        {"lit pad of kind 13", pad({{kCapabilities, 0x400000}, {0x10000107, 13}}), {"DF00", "DF01"}},
        {"lit pad, illumination hidden", popup(L"ShowIlluminationOptions", 0, {{kCapabilities, 0x400000}}),
         {"DF00", "DF01"}},
        {"smart detector", popup(L"ShowOrbiskSmartDetectorDialog", 1), {"DF00", "DF25", "DF01"}, 0xDF25, 1318},
        {"press to select", popup(L"ShowPressToSelect", 1), {"DF00", "DF04", "DF01"}, 0xDF04, 155},
        {"Vistrel pad with its program",
         [](StandardMenuTest* t) {
             t->Add(1, 2, 1, {{CManagedPointingDevice::kVistrelProperty, 1}});
             SetString(HKEY_LOCAL_MACHINE, kVistrelKey, L"PropertiesExe", L"vistrel");
         },
         {"DF00", "DF08", "DF01"}},
        {"Vistrel pad without its program", pad({{CManagedPointingDevice::kVistrelProperty, 1}}), {"DF00", "DF01"}},
        {"tap to click hidden", popup(L"ShowTapToClick", 0), {"DF00"}},
        // The string keeps the default and, as every string of the key, names an extension program.
        {"tap to click of the wrong type",
         [](StandardMenuTest* t) {
             t->Add(1, 2, 1);
             SetString(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowTapToClick", L"0");
         },
         {"DF00", "> Extensions", "DF01"}},
        {"gestures switch", popup(L"ShowDisableGestures", 1, {{0x10000177, 1}}), {"DF00", "DF01", "DF05"}},
        {"gestures switch without gestures", popup(L"ShowDisableGestures", 1), {"DF00", "DF01"}},
        {"pad switch, pad on", popup(L"ShowDisableTP", 1, {{kDisabled, 0}}), {"DF00", "DF01", "DF09"}, 0xDF09, 112},
        {"pad switch, pad off", popup(L"ShowDisableTP", 1, {{kDisabled, 1}}), {"DF00", "DF01", "DF09"}, 0xDF09, 151},
        {"pad switch, state unreadable", popup(L"ShowDisableTP", 1), {"DF00", "DF01", "DF09"}, 0xDF09, 151},
        {"pad switch of a USB pad alone",
         [](StandardMenuTest* t) {
             t->Add(1, 2, 3, {{kDisabled, 0}});
             SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowDisableTP", 1);
         },
         {"DF00", "DF01", "DF09"}, 0xDF09, 112},
        {"help", popup(L"TrayIconHelp", 1), {"DF00", "DF01", "-", "DF03"}},
        {"help and Vistrel help",
         [](StandardMenuTest* t) {
             t->Add(1, 2, 1, {{CManagedPointingDevice::kVistrelProperty, 1}});
             SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"TrayIconHelp", 1);
             SetDword(HKEY_LOCAL_MACHINE, kVistrelKey, L"TrayIconHelp", 1);
         },
         {"DF00", "DF01", "-", "DF03", "DF07"}},
        {"Vistrel help alone",
         [](StandardMenuTest* t) {
             t->Add(1, 2, 1, {{CManagedPointingDevice::kVistrelProperty, 1}});
             SetDword(HKEY_LOCAL_MACHINE, kVistrelKey, L"TrayIconHelp", 1);
         },
         {"DF00", "DF01", "-", "DF07"}},
        {"about and remove icon",
         [](StandardMenuTest* t) {
             t->Add(1, 2, 1);
             SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowAbout", 1);
             SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowRemoveIcon", 1);
         },
         {"DF00", "DF01", "DF21", "DF20"}, 0xDF20, 211},
        {"about without its text",
         [](StandardMenuTest* t) {
             t->Add(1, 2, 1);
             SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowAbout", 1);
             SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowAbout_ResourceID", 99999);
             SetDword(HKEY_LOCAL_MACHINE, kEnhKey, L"ShowDriverInfo", 1);
         },
         {"DF00", "DF01", "DF23"}},
        {"LED pad",
         [](StandardMenuTest* t) { t->Add(1, 2, 1)->m_bFWLEDControlPad = 1; },
         {"DF00", "DF01", "DF22"}},
        {"driver information", [](StandardMenuTest* t) {
             t->Add(1, 2, 1);
             SetDword(HKEY_LOCAL_MACHINE, L"Software\\Qelvaro\\Quillet", L"ShowDriverInfo", 1);
         },
         {"DF00", "DF01", "DF23"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReloadHives();
        m_Engine.GetDeviceList().Clear();
        c.setUp(this);
        auto tray = Tray();
        EXPECT_EQ(1, tray->BuildPopupMenu());
        wxMenu* menu = tray->GetMenu(CTrayAction::kPopupMenu).GetMenu();
        EXPECT_EQ(c.items, Items(menu));
        if (c.labelled)
        {
            EXPECT_EQ(Text(c.text), Label(menu, c.labelled));
        }
    }
}

TEST_F(StandardMenuTest, AnEmptyTextStopsTheBuildWhereItIsNeeded)
{
    Add(1, 2, 1, {{0x10000177, 1}, {kDisabled, 0}});
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, uint32_t>>{
             {L"ShowDisableGestures", 1}, {L"ShowDisableTP", 1}, {L"TrayIconHelp", 1}, {L"ShowAbout", 1}})
        SetDword(HKEY_LOCAL_MACHINE, kPopupKey, name, value);
    EnableProfiles();
    {
        auto tray = Tray();
        ASSERT_EQ(1, tray->BuildPopupMenu());
        EXPECT_EQ((ItemList{"DF00", "DF01", "DF05", "DF09", "-", "DF03", "DF21", "-", "> " + Text(1240)}),
                  Items(tray->GetMenu(0).GetMenu()));
    }
    // Tap to click without its text: nothing after it.
    SetText(4, L"");
    {
        auto tray = Tray();
        EXPECT_EQ(0, tray->BuildPopupMenu());
        EXPECT_EQ((ItemList{"DF00"}), Items(tray->GetMenu(0).GetMenu()));
    }
    // The pad switch's result is ignored: without its text the item is missing and the build goes on.
    SetText(4, L"Tap to Click");
    SetText(112, L"");
    {
        auto tray = Tray();
        EXPECT_EQ(1, tray->BuildPopupMenu());
        EXPECT_EQ((ItemList{"DF00", "DF01", "DF05", "-", "DF03", "DF21", "-", "> " + Text(1240)}),
                  Items(tray->GetMenu(0).GetMenu()));
    }
    // The first row's text missing leaves an empty menu.
    SetText(2, L"");
    auto tray = Tray();
    EXPECT_EQ(0, tray->BuildPopupMenu());
    EXPECT_TRUE(Items(tray->GetMenu(0).GetMenu()).empty());
}

TEST_F(StandardMenuTest, ExtensionsComeFromTheUsersKeyElseTheMachinesAndProfilesFollowThem)
{
    struct SCase
    {
        const char* what;
        std::vector<std::pair<HKEY, std::wstring>> values;  // string values under PopupConfig
        ItemList extensions;
        uint32_t firstProfile;
        bool userDword = false;  // a DWORD under the user's key beside the strings
    };
    const SCase cases[] = {
        {"none", {}, {}, 0xDF27},
        {"two of the user", {{HKEY_CURRENT_USER, L"/bin/one"}, {HKEY_CURRENT_USER, L"/bin/two"}}, {"DF26", "DF27"}, 0xDF28},
        {"one of the machine", {{HKEY_LOCAL_MACHINE, L"/bin/one"}}, {"DF26"}, 0xDF27},
        {"the user's before the machine's",
         {{HKEY_LOCAL_MACHINE, L"/bin/one"}, {HKEY_LOCAL_MACHINE, L"/bin/two"}, {HKEY_CURRENT_USER, L"/bin/three"}},
         {"DF26"}, 0xDF27},
        {"an empty string and a number", {{HKEY_CURRENT_USER, L""}, {HKEY_LOCAL_MACHINE, L"/bin/one"}}, {}, 0xDF27, true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReloadHives();
        CRegistryEx user;
        user.Delete(HKEY_CURRENT_USER, kPopupKey);
        m_Engine.GetDeviceList().Clear();
        Add(1, 2, 1);
        SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowTapToClick", 1);
        int n = 0;
        for (const auto& [root, path] : c.values)
            SetString(root, kPopupKey, (L"Program" + std::to_wstring(n++)).c_str(), path);
        if (c.userDword)
            SetDword(HKEY_CURRENT_USER, kPopupKey, L"Number", 1);
        EnableProfiles();
        auto tray = Tray();
        ASSERT_EQ(1, tray->BuildPopupMenu());
        EXPECT_EQ(c.extensions, Items(tray->GetMenu(CTrayAction::kExtensionMenu).GetMenu()));
        const ItemList popup = Items(tray->GetMenu(0).GetMenu());
        EXPECT_EQ(!c.extensions.empty(), std::count(popup.begin(), popup.end(), "> " + Text(8)) == 1);
        EXPECT_EQ(c.firstProfile, tray->GetFirstProfileId());
        // No profile: the management item alone, with the first identifier.
        EXPECT_EQ((ItemList{wxString::Format("%X", c.firstProfile).ToStdString()}),
                  Items(tray->GetMenu(CTrayAction::kProfileMenu).GetMenu()));
        EXPECT_EQ(Text(1241), Label(tray->GetMenu(CTrayAction::kProfileMenu).GetMenu(), c.firstProfile));
    }
}

TEST_F(StandardMenuTest, ProfileItemsShowTheCurrentProfileAndGrayWhileTheDialogIsOpen)
{
    Add(1, 2, 1);
    SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowProfiles", 1);
    EnableProfiles();
    CProfile* home = AddProfile("home", L"Home");
    AddProfile("work", L"Work");
    CProfileManager* profiles = CProfileManager::GetInstance();
    profiles->SetCurrentProfile(home);

    struct SCase
    {
        const char* what;
        int settingsChanged;
        int dialogOpen;
        ItemList items;
    };
    const SCase cases[] = {
        {"current profile", 0, 0, {"DF27 checked", "DF28", "-", "DF29"}},
        {"settings changed since", 1, 0, {"DF27", "DF28", "-", "DF29"}},
        {"profiles dialog open", 0, 1, {"DF27 checked grayed", "DF28 grayed", "-", "DF29"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        profiles->SetSettingsChanged(c.settingsChanged);
        CRavlinEnh::s_lProfilesDialogOpen = c.dialogOpen;
        auto tray = Tray();
        ASSERT_EQ(1, tray->BuildPopupMenu());
        EXPECT_EQ(0xDF27u, tray->GetFirstProfileId());
        EXPECT_EQ(0xDF29u, tray->GetLastProfileId());
        EXPECT_EQ(c.items, Items(tray->GetMenu(CTrayAction::kProfileMenu).GetMenu(), true));
        EXPECT_EQ("Home", Label(tray->GetMenu(CTrayAction::kProfileMenu).GetMenu(), 0xDF27));
    }
    CRavlinEnh::s_lProfilesDialogOpen = 0;

    // A profile whose files went is dropped; without ShowProfiles the submenu is not offered.
    std::remove((Root() + "/profiles/work.kernel").c_str());
    SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowProfiles", 0);
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    EXPECT_EQ((ItemList{"DF27", "-", "DF28"}), Items(tray->GetMenu(CTrayAction::kProfileMenu).GetMenu()));
    EXPECT_EQ((ItemList{"DF00", "DF01"}), Items(tray->GetMenu(0).GetMenu()));
}

TEST_F(StandardMenuTest, ThePopupRefreshesItsCheckMarksBeforeItShows)
{
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, uint32_t>>{
             {L"ShowPressToSelect", 1}, {L"ShowDisableGestures", 3}})
        SetDword(HKEY_LOCAL_MACHINE, kPopupKey, name, value);
    struct SCase
    {
        const char* what;
        std::map<int, int> pad;    // without kOptionBits when absent from the map
        int stickOptions;
        int gamepadScroll;
        ItemList items;
    };
    const SCase cases[] = {
        {"all off",
         {{kOptionBits, 0}, {kCapabilities, 0x400000}, {0x10000177, 1}, {kFeatureSwitches, 1}, {kIllumination, 0x10}, {kLEDState, 0}},
         0, 0,
         {"DF00", "DF1E", "DF1F", "DF04", "DF01", "DF05", "DF22"}},
        {"all on",
         {{kOptionBits, 1}, {kCapabilities, 0x400000}, {0x10000177, 1}, {kFeatureSwitches, 2}, {kIllumination, 0}, {kLEDState, 1}},
         1, 1,
         {"DF00", "DF1E", "DF1F checked", "DF04 checked", "DF01 checked", "DF05 checked", "DF22 checked"}},
        {"tap state unreadable", {{kCapabilities, 0}, {0x10000177, 1}, {kFeatureSwitches, 0}}, 0, 0,
         {"DF00", "DF04", "DF01 grayed", "DF05", "DF22"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Engine.GetDeviceList().Clear();
        Add(1, 2, 1, c.pad)->m_bFWLEDControlPad = 1;
        Add(2, 5, 1, {{kOptionBits, c.stickOptions}});
        m_Engine.SetGamepadScroll(c.gamepadScroll, 0);
        auto tray = Tray();
        ASSERT_EQ(1, tray->BuildPopupMenu());
        EXPECT_EQ(1, tray->ShowPopupMenu(0, 0));
        ASSERT_EQ(1u, tray->shown.size());
        EXPECT_EQ(tray->GetMenu(0).GetMenu(), tray->shown[0]);
        EXPECT_EQ(c.items, Items(tray->shown[0], true));
    }
}

TEST_F(StandardMenuTest, CommandsActOnTheDevicesAndAnswerAsTheyShould)
{
    struct SCase
    {
        const char* what;
        uint32_t command;
        std::map<int, int> pad;  // none: no touchpad
        bool panelDialog;
        uint32_t answer;
        std::vector<std::pair<int, int>> padWrites;
        int persists;
        size_t boxes;
    };
    const std::map<int, int> none = {{-1, 0}};
    const std::map<int, int> tapping = {{kOptionBits, 1}, {0x10000ED, 1}, {0x10000135, 1}};
    const SCase cases[] = {
        {"tap to click off", 0xDF01, tapping, false, 1, {{kOptionBits, 0}}, 1, 0},
        {"tap to click with the panel's dialog", 0xDF01, tapping, true, 1, {}, 0, 1},
        {"tap to click unreadable", 0xDF01, {}, false, 0, {}, 0, 0},
        {"tap to click without a pad", 0xDF01, none, false, 0, {}, 0, 0},
        {"gestures bit 0", 0xDF05, {{kFeatureSwitches, 0x4}}, false, 1, {{kFeatureSwitches, 0x5}}, 1, 0},
        {"gestures with the panel's dialog", 0xDF05, {{kFeatureSwitches, 0x4}}, true, 1, {}, 0, 1},
        {"gestures without a pad", 0xDF05, none, false, 1, {}, 0, 0},
        {"illumination", 0xDF1F, {{kIllumination, 0x13}}, false, 1, {{kIllumination, 0x03}}, 1, 0},
        {"illumination without a pad", 0xDF1F, none, false, 1, {}, 0, 0},
        {"no-op help", 0xDF03, {}, false, 1, {}, 0, 0},
        {"no-op Vistrel help", 0xDF07, {}, false, 1, {}, 0, 0},
        {"no-op Vistrel program", 0xDF08, {}, false, 1, {}, 0, 0},
        {"no-op magnifier settings", 0xDF1A, {}, false, 1, {}, 0, 0},
        {"no-op states", 0xDF1B, {}, false, 1, {}, 0, 0},
        {"no-op 0xDF1D", 0xDF1D, {}, false, 1, {}, 0, 0},
        {"no-op remove icon", 0xDF20, {}, false, 1, {}, 0, 0},
        {"about", 0xDF21, {}, false, 1, {}, 0, 0},
        {"driver information", 0xDF23, {}, false, 1, {}, 0, 0},
        {"unknown 0xDF06", 0xDF06, {}, false, 0, {}, 0, 0},
        {"unknown 0xDF10", 0xDF10, {}, false, 0, {}, 0, 0},
        {"outside every range", 0x1234, {}, false, 0, {}, 0, 0},
        {"an extension identifier without extensions", 0xDF26, {}, false, 0, {}, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Engine.GetDeviceList().Clear();
        CManagedPointingDevice* pad = c.pad == none ? nullptr : Add(1, 2, 1, c.pad);
        m_Engine.SetControlPanelDialog(c.panelDialog ? reinterpret_cast<HWND>(0x10) : nullptr, 1);
        m_Engine.Api().m_lPersists = 0;
        s_Boxes.clear();
        auto tray = Tray();
        ASSERT_EQ(1, tray->BuildPopupMenu());
        EXPECT_EQ(c.answer, tray->OnTrayMessage(nullptr, CTrayAction::kCommandMessage, c.command, 0));
        if (pad)
        {
            EXPECT_EQ(c.padWrites, Object(pad)->m_Writes);
        }
        EXPECT_EQ(c.persists, m_Engine.Api().m_lPersists);
        ASSERT_EQ(c.boxes, s_Boxes.size());
        if (c.boxes)
        {
            EXPECT_EQ(CStringMgr::GetInstance()->LoadString(1264), s_Boxes[0].text);
            EXPECT_EQ(CStringMgr::GetInstance()->LoadString(186), s_Boxes[0].caption);
            EXPECT_EQ(4, s_Boxes[0].style & 0xFFF);
        }
    }
    m_Engine.SetControlPanelDialog(nullptr, -1);
}

TEST_F(StandardMenuTest, CommandsForTheStickTheGamepadTheLightsThePanelAndTheClose)
{
    CLedRecordingDevice* pad = Add<CLedRecordingDevice>(7, 2, 1, {{kLEDState, 0}});
    CManagedPointingDevice* stick = Add(8, 5, 1, {{kOptionBits, 0x40}});
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    auto command = [&tray](uint32_t id) { return tray->OnTrayMessage(nullptr, CTrayAction::kCommandMessage, id, 0); };

    EXPECT_EQ(1u, command(0xDF04));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kOptionBits, 0x41}}), Object(stick)->m_Writes);
    EXPECT_EQ(1, m_Engine.Api().m_lPersists);

    m_Engine.SetGamepadScroll(0, 0);
    EXPECT_EQ(1u, command(0xDF02));
    EXPECT_EQ(1, m_Engine.GetGamepadScroll());
    EXPECT_EQ(1u, command(0xDF02));
    EXPECT_EQ(0, m_Engine.GetGamepadScroll());

    EXPECT_EQ(1u, command(0xDF22));
    Values(pad)[kLEDState] = 1;
    EXPECT_EQ(1u, command(0xDF22));
    EXPECT_EQ((std::vector<int32_t>{1, 0}), pad->m_LEDControls);

    EXPECT_EQ(1u, command(0xDF00));
    EXPECT_EQ(1, m_Engine.m_lPanelStarts);

    // Panel pages: the page and the pad's handle are left for the panel in the user's file; the
    // panel is not installed here (its failure box answers 1).
    const std::string file = UserEnhancementHiveFile();
    ASSERT_FALSE(file.empty());
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    for (const auto& [id, page] : std::vector<std::pair<uint32_t, std::wstring>>{
             {0xDF1E, L"ZIllumination Options"}, {0xDF24, L"1Multifinger Gestures"}, {0xDF25, L"AContactFilter Group"}})
    {
        SCOPED_TRACE(std::to_string(id));
        s_Boxes.clear();
        EXPECT_EQ(1u, command(id));
        SLaunchTarget target;
        ASSERT_TRUE(TakeLaunchTarget(file, target));
        EXPECT_EQ(page, target.item);
        EXPECT_EQ(7u, target.handle);
        EXPECT_EQ(1u, s_Boxes.size());
    }
    EXPECT_EQ(1u, tray->OnTrayMessage(nullptr, CTrayAction::kCloseMessage, 0, 0));
    EXPECT_EQ(0u, tray->OnTrayMessage(nullptr, 0x200, 0, 0));

    // Without devices: the stick's command answers 0, a panel page too, the lights nothing.
    m_Engine.GetDeviceList().Clear();
    EXPECT_EQ(0u, command(0xDF04));
    EXPECT_EQ(0u, command(0xDF1E));
    EXPECT_EQ(1u, command(0xDF22));
}

TEST_F(StandardMenuTest, TapToClickSwitchesEveryTouchpad)
{
    CManagedPointingDevice* first = Add(1, 2, 1, {{kOptionBits, 0}});
    CManagedPointingDevice* second = Add(2, 2, 3, {{kOptionBits, 2}});
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    EXPECT_EQ(1u, tray->OnTrayMessage(nullptr, CTrayAction::kCommandMessage, 0xDF01, 0));
    EXPECT_EQ(1, Values(first)[kOptionBits]);
    EXPECT_EQ(3, Values(second)[kOptionBits]);
}

TEST_F(StandardMenuTest, AnExtensionRunsItsPathAsOneWordAndAFailureIsShown)
{
    Add(1, 2, 1);
    // Shell words in the path would create files in the working folder.
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(Root());
    const std::string folder = Root() + "/odd dir; touch escaped";
    std::filesystem::create_directories(folder);
    const std::string marker = Root() + "/marker";
    const std::string script = folder + "/run $(touch substituted) `touch quoted` \\\"$HOME\".sh";
    WriteScript(script, marker);
    SetString(HKEY_CURRENT_USER, kPopupKey, L"Odd", std::wstring(script.begin(), script.end()));
    SetString(HKEY_CURRENT_USER, kPopupKey, L"Missing", L"/no/such/program");
    // The real /proc and shell, outside the test's root.
    CScopedEnv root("QELVARO_ROOT", nullptr);
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    ASSERT_EQ(0xDF27u, tray->GetLastExtensionId());
    CPopupMenu& extensions = tray->GetMenu(CTrayAction::kExtensionMenu);
    std::map<std::wstring, uint32_t> ids;
    for (uint32_t id = 0xDF26; id <= 0xDF27; ++id)
        ids[extensions.FindItemCommand(id)] = id;

    EXPECT_EQ(1u, tray->OnTrayMessage(nullptr, CTrayAction::kCommandMessage, ids[std::wstring(script.begin(), script.end())], 0));
    EXPECT_TRUE(PumpGuiUntil([&] { return FileHolds(marker, "ran"); }, 30000));
    for (const char* made : {"escaped", "substituted", "quoted"})
        EXPECT_FALSE(std::filesystem::exists(Root() + "/" + made)) << made;
    EXPECT_TRUE(s_Boxes.empty());
    std::filesystem::current_path(workingFolder);

    // A program that cannot start: text 5 names it.
    const std::wstring missing = L"/no/such/program";
    EXPECT_EQ(1u, tray->OnTrayMessage(nullptr, CTrayAction::kCommandMessage, ids[missing], 0));
    ASSERT_EQ(1u, s_Boxes.size());
    EXPECT_NE(std::wstring::npos, s_Boxes[0].text.find(missing));
    EXPECT_EQ(L"(none)", s_Boxes[0].caption);
    EXPECT_EQ(0x204, s_Boxes[0].style);
}

TEST_F(StandardMenuTest, ProfileItemsLoadTheirProfileAndTheLastOpensTheDialog)
{
    Add(1, 2, 1);
    SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowProfiles", 1);
    EnableProfiles();
    CWatchedProfile* home = AddProfile("home", L"Home");
    CWatchedProfile* work = AddProfile("work", L"Work");
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    ASSERT_EQ(0xDF29u, tray->GetLastProfileId());

    EXPECT_EQ(0u, tray->OnTrayMessage(nullptr, CTrayAction::kCommandMessage, 0xDF28, 0));
    EXPECT_EQ(0, home->applies);
    EXPECT_EQ(1, work->applies);
    // The failed load names the profile in its box.
    ASSERT_EQ(1u, s_Boxes.size());
    EXPECT_NE(std::wstring::npos, s_Boxes[0].text.find(L"work"));

    // The last item opens the profiles dialog, which a timer closes.
    bool dialogSeen = false;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows)
        {
            wxDialog* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog && dialog->IsModal())
            {
                dialogSeen = true;
                dialog->EndModal(0);
            }
        }
    });
    closer.Start(50);
    EXPECT_EQ(0u, tray->OnTrayMessage(nullptr, CTrayAction::kCommandMessage, 0xDF29, 0));
    closer.Stop();
    EXPECT_TRUE(dialogSeen);

    // A profile deleted since the build is not loaded.
    CProfileManager::GetInstance()->DeleteProfile(home);
    s_Boxes.clear();
    EXPECT_EQ(0u, tray->OnTrayMessage(nullptr, CTrayAction::kCommandMessage, 0xDF27, 0));
    EXPECT_TRUE(s_Boxes.empty());
}

TEST_F(StandardMenuTest, TheLeftPressOpensThePopupAndMenuEventsReachTheHandler)
{
    Add(1, 2, 1, {{kOptionBits, 1}, {0x10000ED, 1}, {0x10000135, 1}});
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    for (wxEventType other : {wxEVT_TASKBAR_RIGHT_DOWN, wxEVT_TASKBAR_LEFT_UP, wxEVT_TASKBAR_LEFT_DCLICK})
    {
        wxTaskBarIconEvent event(other, tray.get());
        tray->ProcessEvent(event);
    }
    EXPECT_TRUE(tray->shown.empty());

    // Choosing tap to click while the popup shows, as the toolkit delivers it.
    tray->whileShown = [&tray](wxMenu* menu) {
        wxCommandEvent chosen(wxEVT_MENU, MenuItemIdOf(0xDF01));
        chosen.SetEventObject(menu);
        tray->ProcessEvent(chosen);
    };
    wxTaskBarIconEvent press(wxEVT_TASKBAR_LEFT_DOWN, tray.get());
    tray->ProcessEvent(press);
    ASSERT_EQ(1u, tray->shown.size());
    EXPECT_EQ(tray->GetMenu(0).GetMenu(), tray->shown[0]);
    EXPECT_EQ(0, Values(m_Engine.GetDeviceList().GetFirst())[kOptionBits]);
}

TEST_F(StandardMenuTest, ARebuildAskedForWhileThePopupShowsWaitsUntilItCloses)
{
    Add(1, 2, 1);
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    const uint32_t builds = tray->GetMenuBuilds();
    wxMenu* during = nullptr;
    tray->whileShown = [&](wxMenu* menu) {
        EXPECT_EQ(1, tray->BuildPopupMenu());
        during = tray->GetMenu(0).GetMenu();
        EXPECT_EQ(menu, during);
        EXPECT_EQ(2u, Items(menu).size());
    };
    EXPECT_EQ(1, tray->ShowPopupMenu(0, 0));
    EXPECT_EQ(builds + 1, tray->GetMenuBuilds());
    EXPECT_EQ((ItemList{"DF00", "DF01"}), Items(tray->GetMenu(0).GetMenu()));
}
