// The tray's popup menu: built from the daemon's settings and the present devices, its check marks
// refreshed before it opens on a left-button press on the icon, and the handler of its commands.
// Everything here runs on the GUI thread; a rebuild that a packet asks for arrives through the
// tray's hand-over to it.
#include "TrayAction.h"

#include "EngineServices.h"
#include "Localizer.h"
#include "ManagedPointingDeviceList.h"
#include "OsUtil.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "QelAPI.h"
#include "RegistryEx.h"
#include "WinEmu.h"

#include <wx/app.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
const wchar_t kPopupConfigKey[] = L"Software\\Qelvaro\\RavlinEnh\\PopupConfig";
const wchar_t kVistrelKey[] = L"Software\\Qelvaro\\Vistrel";
const wchar_t kDevicePropertiesCommand[] = L"control.exe mouse";

// Command identifiers of the menus.
enum : uint32_t
{
    kDeviceProperties = 0xDF00,
    kTapToClick = 0xDF01,
    kGamepadScroll = 0xDF02,
    kHelp = 0xDF03,
    kPressToSelect = 0xDF04,
    kDisableGestures = 0xDF05,
    kVistrelHelp = 0xDF07,
    kVistrelProperties = 0xDF08,
    kDisableTouchPad = 0xDF09,
    kDisableStick = 0xDF0A,
    kOemMagnifierSettings = 0xDF1A,
    kOemStatesOnly = 0xDF1B,
    kOemUnused = 0xDF1D,
    kIlluminationOptions = 0xDF1E,
    kTouchPadIllumination = 0xDF1F,
    kRemoveIcon = 0xDF20,
    kAbout = 0xDF21,
    kLEDControl = 0xDF22,
    kDriverInfo = 0xDF23,
    kTouchPadProperties = 0xDF24,
    kSmartDetector = 0xDF25,
};

// UI texts of the standard menu and its boxes.
enum : uint32_t
{
    kDevicePropertiesText = 2,
    kHelpText = 3,
    kTapToClickText = 4,
    kCommandFailedText = 5,
    kExtensionsText = 8,
    kExtensionItemText = 1,
    kGamepadScrollText = 82,
    kVistrelPropertiesText = 131,
    kVistrelHelpText = 154,
    kPressToSelectText = 155,
    kIlluminationOptionsText = 158,
    kTouchPadIlluminationText = 159,
    kPanelOpenCaption = 186,
    kRemoveIconText = 211,
    kAboutText = 214,
    kDisableGesturesText = 1236,
    kProfilesText = 1240,
    kManageProfilesText = 1241,
    kLEDControlText = 1261,
    kPanelOpenText = 1264,
    kDriverInfoText = 1279,
    kTouchPadPropertiesText = 1288,
    kMultiFingerPropertiesText = 1321,
    kSmartDetectorText = 1318,
};

// Device items and properties the menu reads and writes.
constexpr int kOptionBitsItem = 0x1000010E;
constexpr int kLEDStateProperty = 0x100001A4;
constexpr int kIlluminationItem = 0x1000292;
constexpr uint32_t kIlluminationOffBit = 0x10;
constexpr int kFeatureSwitchItem = 0x1000335;
constexpr int kGesturesProperty = 0x10000177;
constexpr int kPadKindProperty = 0x10000107;
constexpr int32_t kPadKindWithoutIllumination = 13;
constexpr uint32_t kMultiFingerCapability = 0x8;
constexpr int kTouchPadType = 2;

// The panel-open box (wxOK) and the failed-command box (wxOK | wxICON_HAND).
constexpr long kPanelOpenStyle = 4;
constexpr long kCommandFailedStyle = 0x204;

// Panel pages the commands open, by the control panel's tree item name.
const wchar_t kIlluminationPage[] = L"ZIllumination Options";
const wchar_t kMultiFingerPage[] = L"1Multifinger Gestures";
const wchar_t kContactFilterPage[] = L"AContactFilter Group";

CEngineServices* Engine() { return CEngineServices::Current(); }

CManagedPointingDeviceList* DeviceList()
{
    CEngineServices* engine = Engine();
    return engine ? &engine->GetDeviceList() : nullptr;
}

// A DWORD of an open key, its default when absent or of another type.
uint32_t ReadDword(CRegistryEx& key, const wchar_t* name, uint32_t fallback)
{
    uint32_t value = fallback;
    if (key.IsOpen())
        key.GetDWORD(name, &value, &fallback);
    return value;
}

// A key of the user's hive counts as there only when something is stored at or below it: the store
// opens every user key, the toolkit's registry opens only those that exist.
bool UserKeyExists(CRegistryEx& key)
{
    if (!key.IsOpen() || !key.StartEnumerating())
        return false;
    wchar_t name[2];
    uint32_t nameLength = UINT32_MAX;
    uint32_t type = 0;
    uint32_t data = 0;
    uint32_t dataLength = 0;
    // A value too big for the buffer still names itself.
    if (key.EnumerateNextValue(name, 2, &nameLength, &type, &data, sizeof data, &dataLength) ||
        nameLength != UINT32_MAX)
        return true;
    key.StartEnumerating();
    return key.EnumerateNextKey(name, 2) != 0;
}

}  // namespace

// ---- Devices ----

bool CTrayAction::ReadDeviceItem(CManagedPointingDevice* device, int item, int32_t* value)
{
    int read = 0;
    if (!device || !device->GetDevice() || device->GetDevice()->GetProperty(item, &read) != 0)
        return false;
    *value = read;
    return true;
}

bool CTrayAction::WriteDeviceItem(CManagedPointingDevice* device, int item, int32_t value)
{
    return device && device->GetDevice() && device->GetDevice()->SetProperty(item, value) == 0;
}

CManagedPointingDevice* CTrayAction::StandardTouchPad() const
{
    CManagedPointingDevice* internal = FindDevice(false, 0);
    return internal ? internal : FindDevice(false, 1);
}

void CTrayAction::PersistState()
{
    CEngineServices* engine = Engine();
    if (engine && engine->GetQelAPI())
        engine->GetQelAPI()->PersistState(0);
}

// ---- Building ----

void CTrayAction::DestroyMenus()
{
    // The root menu holds both device menus, the device menus their submenus, the popup the
    // extension and profile submenus.
    const int parentsFirst[] = {kOemRootMenu, kInternalDeviceMenu, kUsbDeviceMenu, kInternalStickButtonMenu,
                                kUsbStickButtonMenu};
    for (int index : parentsFirst)
        m_Menus[index].Destroy();
    for (CPopupMenu& menu : m_Menus)
        menu.Destroy();
}

int CTrayAction::BuildPopupMenu()
{
    if (m_bPopupShowing)
    {
        m_bRebuildPending = 1;
        return 1;
    }
    ++m_ulMenuBuilds;
    // Menus are the toolkit's: a daemon without it (its engine's tests) has none to build.
    if (!wxTheApp)
        return 0;
    Redraw();
    DestroyMenus();
    if (!m_Menus[kPopupMenu].Create(0) || !m_Menus[kExtensionMenu].Create(kFirstExtensionId))
        return 0;

    m_ulShowTapToClick = 1;
    m_ulShowDisableTP = 0;
    m_ulShowDisableGestures = 0;
    CRegistryEx popup(HKEY_LOCAL_MACHINE, kPopupConfigKey, 0);
    m_ulShowTapToClick = ReadDword(popup, L"ShowTapToClick", 1);
    m_ulShowDisableTP = ReadDword(popup, L"ShowDisableTP", 0);
    m_ulShowDisableGestures = ReadDword(popup, L"ShowDisableGestures", 0);

    if (IsOemStyle())
    {
        AppendDeviceStateTip(nullptr);
        return BuildOemPopupMenu();
    }
    return BuildStandardMenu();
}

int CTrayAction::BuildStandardMenu()
{
    CPopupMenu& menu = m_Menus[kPopupMenu];
    CManagedPointingDeviceList* list = DeviceList();
    CManagedPointingDevice* touchPad = StandardTouchPad();
    CManagedPointingDevice* vistrel = list ? list->FindVistrelTouchPad() : nullptr;
    CRegistryEx popup(HKEY_LOCAL_MACHINE, kPopupConfigKey, 0);
    CRegistryEx vistrelKey(HKEY_LOCAL_MACHINE, kVistrelKey, 0);
    auto append = [&menu](uint32_t text, uint32_t command, const wchar_t* commandText = nullptr) {
        return menu.AppendItemById(nullptr, text, commandText, command) != 0;
    };

    // 1. The touchpad's properties page.
    if (ReadDword(popup, L"ShowTouchPadProperties", 0) && touchPad)
    {
        const bool multiFinger =
            (static_cast<uint32_t>(touchPad->GetProperty(CManagedPointingDevice::kCapabilitiesProperty)) &
             kMultiFingerCapability) &&
            touchPad->GetDeviceType() == kTouchPadType;
        const uint32_t text = ReadDword(popup, L"TouchPadProperties_ResourceID",
                                        multiFinger ? kMultiFingerPropertiesText : kTouchPadPropertiesText);
        if (!append(text, kTouchPadProperties))
            return 0;
    }
    // 2. The control panel.
    if (!append(ReadDword(popup, L"DeviceProperties_ResourceID", kDevicePropertiesText), kDeviceProperties,
                kDevicePropertiesCommand))
        return 0;
    // 3. Illumination of a lit pad that is neither a Knapdeck pad nor of kind 13.
    if (ReadDword(popup, L"ShowIlluminationOptions", 1) && touchPad && touchPad->IsIlluminatedTouchPad() &&
        !touchPad->IsKnapdeck() && touchPad->GetProperty(kPadKindProperty) != kPadKindWithoutIllumination)
    {
        if (!append(kIlluminationOptionsText, kIlluminationOptions) ||
            !append(kTouchPadIlluminationText, kTouchPadIllumination))
            return 0;
    }
    // 4, 5.
    if (ReadDword(popup, L"ShowOrbiskSmartDetectorDialog", 0) && !append(kSmartDetectorText, kSmartDetector))
        return 0;
    if (m_ulShowPressToSelect && !append(kPressToSelectText, kPressToSelect))
        return 0;
    // 6. Extension programs: the user's key when it exists, else the machine's.
    CRegistryEx userExtensions(HKEY_CURRENT_USER, kPopupConfigKey, 0);
    CRegistryEx* extensions = UserKeyExists(userExtensions) ? &userExtensions : popup.IsOpen() ? &popup : nullptr;
    if (extensions)
        m_ulLastExtensionId = m_Menus[kExtensionMenu].AppendExtensionItems(*extensions, kExtensionItemText);
    if (m_ulLastExtensionId)
        menu.AppendSubMenu(nullptr, kExtensionsText, &m_Menus[kExtensionMenu]);
    // 7. The Vistrel pad's own properties program.
    if (vistrel)
    {
        std::vector<wchar_t> program(kQelCommandBufferChars, L'\0');
        uint32_t size = static_cast<uint32_t>(program.size() * sizeof(wchar_t));
        if (vistrelKey.GetString(L"PropertiesExe", program.data(), &size) &&
            !append(kVistrelPropertiesText, kVistrelProperties))
            return 0;
    }
    // 8 to 11.
    if (m_ulShowTapToClick && !append(kTapToClickText, kTapToClick))
        return 0;
    if ((m_ulShowDisableGestures & 1) && touchPad && touchPad->GetDeviceType() == kTouchPadType &&
        touchPad->GetProperty(kGesturesProperty) != 0 && !append(kDisableGesturesText, kDisableGestures))
        return 0;
    if (touchPad && m_ulShowDisableTP)
        AppendDisableTouchPadItem(touchPad, menu);
    CEngineServices* engine = Engine();
    if (engine && engine->IsGamepadPresent())
    {
        if (!append(kGamepadScrollText, kGamepadScroll))
            return 0;
        engine->SetGamepadScroll(0, 1);
    }
    // 12, 13. Help, with one separator before the help items.
    bool helpSeparator = false;
    if (ReadDword(popup, L"TrayIconHelp", 0))
    {
        menu.AppendSeparator();
        helpSeparator = true;
        if (!append(kHelpText, kHelp))
            return 0;
    }
    if (ReadDword(vistrelKey, L"TrayIconHelp", 0) && vistrel)
    {
        if (!helpSeparator)
            menu.AppendSeparator();
        if (!append(kVistrelHelpText, kVistrelHelp))
            return 0;
    }
    // 14, 15: missing texts leave the items out.
    if (popup.IsOpen() && ReadDword(popup, L"ShowAbout", 0))
        append(ReadDword(popup, L"ShowAbout_ResourceID", kAboutText), kAbout);
    if (popup.IsOpen() && ReadDword(popup, L"ShowRemoveIcon", 0))
        append(ReadDword(popup, L"ShowRemoveIcon_ResourceID", kRemoveIconText), kRemoveIcon);
    // 16, 17.
    if (touchPad && touchPad->IsFWLEDControlPad() && !append(kLEDControlText, kLEDControl))
        return 0;
    if (m_ulShowDriverInfo && !append(kDriverInfoText, kDriverInfo))
        return 0;
    // 18.
    if (CProfileManager::GetInstance()->GetMultipleProfiles())
        return BuildProfileMenu();
    return 1;
}

int CTrayAction::BuildProfileMenu()
{
    CProfileManager* profiles = CProfileManager::GetInstance();
    CPopupMenu& menu = m_Menus[kProfileMenu];
    m_ulFirstProfileId = m_ulLastExtensionId ? m_ulLastExtensionId + 1 : kFirstProfileIdWithoutExtensions;
    if (!menu.Create(m_ulFirstProfileId))
        return 0;
    profiles->RemoveIncompleteProfiles();
    m_Profiles = profiles->GetProfileList();
    if (m_Profiles.empty())
    {
        m_ulLastProfileId = m_ulFirstProfileId;
        if (!menu.AppendItemById(nullptr, kManageProfilesText, nullptr, m_ulLastProfileId))
            m_ulLastProfileId = 0;
    }
    else
    {
        const uint32_t lastItem = menu.AppendProfileItems(m_Profiles);
        if (lastItem)
            menu.AppendSeparator();
        m_ulLastProfileId = lastItem ? lastItem + 1 : m_ulFirstProfileId;
        if (!menu.AppendItemById(nullptr, kManageProfilesText, nullptr, m_ulLastProfileId))
            --m_ulLastProfileId;
    }
    for (uint32_t id = m_ulFirstProfileId; m_ulLastProfileId && id <= m_ulLastProfileId; ++id)
    {
        menu.CheckItemAt(id - m_ulFirstProfileId, 0);
        menu.EnableItemAt(id - m_ulFirstProfileId, CEngineServices::s_lProfilesDialogOpen ? 0 : 1);
    }
    CProfile* current = profiles->GetCurrentProfile();
    const auto found = std::find(m_Profiles.begin(), m_Profiles.end(), current);
    if (current && !profiles->GetSettingsChanged() && found != m_Profiles.end())
        menu.CheckItemAt(static_cast<uint32_t>(found - m_Profiles.begin()), 1);

    CRegistryEx popup(HKEY_LOCAL_MACHINE, kPopupConfigKey, 0);
    if (m_ulLastProfileId && popup.IsOpen() && ReadDword(popup, L"ShowProfiles", 1))
    {
        m_Menus[kPopupMenu].AppendSeparator();
        m_Menus[kPopupMenu].AppendSubMenu(nullptr, kProfilesText, &menu);
    }
    return 1;
}

// ---- Showing ----

void CTrayAction::OnTaskBarLeftDown(wxTaskBarIconEvent&) { ShowPopupMenu(0, 0); }

bool CTrayAction::ShowToolkitMenu(wxMenu* menu) { return PopupMenu(menu); }

int CTrayAction::ShowPopupMenu(uint32_t message, int rightButton)
{
    CEngineServices* engine = Engine();
    if (CProfileManager::GetInstance()->GetMultipleProfiles())
        BuildPopupMenu();
    CPopupMenu& menu = m_Menus[kPopupMenu];
    const bool oem = IsOemStyle();
    CManagedPointingDevice* stick = FindDevice(true, 0);
    CManagedPointingDevice* touchPad = StandardTouchPad();
    int32_t value = 0;

    if (m_ulShowPressToSelect && stick)
        menu.CheckItem(kPressToSelect, stick->GetProperty(kOptionBitsItem) & 1);
    if (!oem && m_ulShowTapToClick)
    {
        const bool read = touchPad && ReadDeviceItem(touchPad, kOptionBitsItem, &value);
        if (read)
            menu.CheckItem(kTapToClick, value & 1);
        menu.EnableItem(kTapToClick, read ? 1 : 0);
    }
    if (touchPad)
    {
        menu.CheckItem(kLEDControl, touchPad->GetProperty(kLEDStateProperty) != 0);
        if (touchPad->GetDeviceType() == kTouchPadType)
        {
            if (touchPad->IsIlluminatedTouchPad())
                menu.CheckItem(kTouchPadIllumination,
                               (static_cast<uint32_t>(touchPad->GetProperty(kIlluminationItem)) & kIlluminationOffBit) == 0);
            if (m_ulShowDisableGestures & 1)
            {
                const uint32_t switches = static_cast<uint32_t>(touchPad->GetProperty(kFeatureSwitchItem));
                menu.CheckItem(kDisableGestures, (m_ulShowDisableGestures & 2) ? (switches & 2) : (switches & 1));
                menu.EnableItem(kDisableGestures, 1);
            }
        }
    }

    CManagedPointingDevice* usbTouchPad = FindDevice(false, 1);
    const bool usbDevices = usbTouchPad || FindDevice(true, 1);
    if (oem && !rightButton)
    {
        BuildPopupMenu();
        UpdateOemMenuStates(m_Menus[kInternalDeviceMenu], m_Menus[kInternalStickSpeedMenu],
                            m_Menus[kInternalStickButtonMenu], 0, message);
        if (usbDevices)
            UpdateOemMenuStates(m_Menus[kUsbDeviceMenu], m_Menus[kUsbStickSpeedMenu], m_Menus[kUsbStickButtonMenu], 1,
                                message);
    }
    if (engine)
        m_Menus[kPopupMenu].CheckItem(kGamepadScroll, engine->GetGamepadScroll() != 0);

    int shown = kPopupMenu;
    if (oem)
    {
        if (rightButton)
            shown = kIconMenu;
        else if (usbDevices)
            shown = FindDevice(false, 0) ? kOemRootMenu : kUsbDeviceMenu;
    }
    wxMenu* popup = m_Menus[shown].GetMenu();
    if (!popup)
        return 0;
    // The toolkit pops up top-level menus only: a device menu shown alone leaves the root menu that
    // holds it, which the next popup builds again.
    if (popup->GetParent() && shown != kOemRootMenu)
        m_Menus[kOemRootMenu].Destroy();
    m_bPopupShowing = 1;
    const bool result = ShowToolkitMenu(popup);
    m_bPopupShowing = 0;
    if (m_bRebuildPending)
    {
        m_bRebuildPending = 0;
        BuildPopupMenu();
    }
    return result ? 1 : 0;
}

// ---- The popup's messages ----

void CTrayAction::BindMenuEvents()
{
    Bind(wxEVT_MENU, &CTrayAction::OnMenuCommand, this);
    Bind(wxEVT_MENU_HIGHLIGHT, &CTrayAction::OnMenuHighlight, this);
}

void CTrayAction::OnMenuCommand(wxCommandEvent& event)
{
    OnTrayMessage(nullptr, kCommandMessage, CommandIdOf(event.GetId()), 0);
}

void CTrayAction::OnMenuHighlight(wxMenuEvent& event)
{
    wxMenu* menu = event.GetMenu();
    if (!menu)
        return;
    const wxMenuItemList& items = menu->GetMenuItems();
    uint64_t position = 0;
    for (auto node = items.GetFirst(); node; node = node->GetNext(), ++position)
    {
        if (node->GetData()->GetId() == event.GetMenuId())
        {
            OnTrayMessage(nullptr, kMenuSelectMessage, position, reinterpret_cast<int64_t>(menu));
            return;
        }
    }
}

uint32_t CTrayAction::OnTrayMessage(void* /*window*/, uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message)
    {
    case kCommandMessage:
        return RunCommand(static_cast<uint32_t>(wParam & 0xFFFF));
    case kMenuSelectMessage:
        OnOemMenuSelect(wParam, lParam);
        return 1;
    case kCloseMessage:
        return 1;
    default:
        return 0;
    }
}

// ---- Commands ----

uint32_t CTrayAction::OpenPanelPage(const wchar_t* treeItemName)
{
    CManagedPointingDevice* touchPad = StandardTouchPad();
    if (!touchPad)
        return 0;
    return static_cast<uint32_t>(LaunchControlPanelAt(touchPad->GetHandle(), treeItemName));
}

uint32_t CTrayAction::RunCommand(uint32_t command)
{
    CEngineServices* engine = Engine();
    CManagedPointingDevice* touchPad = StandardTouchPad();
    int32_t value = 0;
    auto panelDialogOpen = [engine]() {
        if (!engine || !engine->GetControlPanelDialog())
            return false;
        const wxString caption = LoadResourceString(kPanelOpenCaption);
        ResourceMessageBox(kPanelOpenText, caption.wc_str(), kPanelOpenStyle);
        return true;
    };

    switch (command)
    {
    case kDeviceProperties:
        return static_cast<uint32_t>(engine ? engine->RestartControlPanel() : LaunchControlPanel());
    case kTapToClick:
    {
        if (panelDialogOpen())
            return 1;
        const bool oem = IsOemStyle();
        CManagedPointingDevice* pad = oem ? GetOemMenuTouchPad() : touchPad;
        if (!ReadDeviceItem(pad, kOptionBitsItem, &value))
            return 0;
        if (!oem)
        {
            if (CManagedPointingDeviceList* list = DeviceList())
                list->SetTapToClick((value & 1) ? 0 : 1);
            return 1;
        }
        if (!WriteDeviceItem(pad, kOptionBitsItem, value ^ 1))
            return 0;
        PersistState();
        return 1;
    }
    case kGamepadScroll:
        return engine ? static_cast<uint32_t>(engine->SetGamepadScroll(engine->GetGamepadScroll() ? 0 : 1, 0)) : 0;
    case kPressToSelect:
    {
        CManagedPointingDevice* stick = FindDevice(true, 0);
        if (!stick)
            return 0;
        // A stick that cannot be read is left as it is rather than given a guessed word.
        if (ReadDeviceItem(stick, kOptionBitsItem, &value))
            WriteDeviceItem(stick, kOptionBitsItem, value ^ 1);
        PersistState();
        return 1;
    }
    case kDisableGestures:
    {
        if (!touchPad)
            return 1;
        if (panelDialogOpen())
            return 1;
        if (ReadDeviceItem(touchPad, kFeatureSwitchItem, &value))
        {
            value ^= (m_ulShowDisableGestures & 2) ? 2 : 1;
            WriteDeviceItem(touchPad, kFeatureSwitchItem, value);
            touchPad->m_ulFilterStateItem = static_cast<uint32_t>(value);
        }
        PersistState();
        return 1;
    }
    case kIlluminationOptions:
        return OpenPanelPage(kIlluminationPage);
    case kTouchPadIllumination:
        if (!touchPad)
            return 1;
        if (ReadDeviceItem(touchPad, kIlluminationItem, &value))
            WriteDeviceItem(touchPad, kIlluminationItem, value ^ static_cast<int32_t>(kIlluminationOffBit));
        PersistState();
        return 1;
    case kAbout:
        if (!m_sAboutProgram.empty())
            QelExec(m_sAboutProgram.c_str());
        return 1;
    case kLEDControl:
        if (!touchPad)
            return 1;
        touchPad->OnLEDControl(touchPad->GetProperty(kLEDStateProperty) == 0 ? 1 : 0);
        return 1;
    case kDriverInfo:
        if (engine)
            engine->OnTrayStubCommand();
        return 1;
    case kTouchPadProperties:
        return OpenPanelPage(kMultiFingerPage);
    case kSmartDetector:
        return OpenPanelPage(kContactFilterPage);
    case kHelp:
    case kVistrelHelp:
    case kVistrelProperties:
    case kOemMagnifierSettings:
    case kOemStatesOnly:
    case kOemUnused:
    case kRemoveIcon:
        return 1;
    default:
        break;
    }
    if (command >= kDisableTouchPad && command <= kOemUnused)
        return RunOemCommand(command);
    if (command > kSmartDetector && command <= m_ulLastExtensionId)
        return RunExtensionCommand(command);
    if (m_ulLastProfileId && command >= m_ulFirstProfileId && command <= m_ulLastProfileId)
        return RunProfileCommand(command);
    return 0;
}

uint32_t CTrayAction::RunExtensionCommand(uint32_t command)
{
    const wchar_t* found = m_Menus[kExtensionMenu].FindItemCommand(command);
    if (!found)
        return 0;
    // The box names the command even when running it took the menu away.
    const std::wstring path(found);
    // The item names one program: its path is one shell word, whatever it holds.
    std::wstring line;
    if (MakeShellWord(path, line) && QelExec(line.c_str()))
        return 1;
    return static_cast<uint32_t>(ResourceMessageBoxFormat(kCommandFailedText, nullptr, kCommandFailedStyle, path.c_str()));
}

uint32_t CTrayAction::RunProfileCommand(uint32_t command)
{
    CEngineServices* engine = Engine();
    if (!engine)
        return 0;
    if (command == m_ulLastProfileId)
    {
        engine->ShowProfilesDialog();
        return 0;
    }
    const size_t position = command - m_ulFirstProfileId;
    if (position >= m_Profiles.size())
        return 0;
    // The profiles dialog may have deleted the profile since the menu was built.
    const std::vector<CProfile*> listed = CProfileManager::GetInstance()->GetProfileList();
    CProfile* profile = m_Profiles[position];
    if (std::find(listed.begin(), listed.end(), profile) != listed.end())
        engine->LoadProfile(profile, true);
    return 0;
}
