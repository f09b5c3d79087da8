// The tray's menus in the OEM interface style on the engine double's recording devices: which menu
// the popup shows for which devices, the device selector that highlights move, the device menus'
// items, enable and check states, and the commands on the stick modes and the device switches.
#include "TrayMenuTestSupport.h"

#include "RegistryEx.h"

namespace
{
const wchar_t kPopupKey[] = L"Software\\Qelvaro\\RavlinEnh\\PopupConfig";
constexpr int kOptionBits = 0x1000010E;
constexpr int kDisabled = 0x3000133;
constexpr int kButtonActions = 0x10000ED;
constexpr int kButtonArea = 0x1000362;

using ItemList = std::vector<std::string>;
using Writes = std::vector<std::pair<int, int>>;

class OemMenuTest : public TrayMenuTest
{
public:
    void SetUp() override
    {
        TrayMenuTest::SetUp();
        if (IsSkipped())
            return;
        m_Engine.m_ulUIStyle = CRavlinEnh::kOemUIStyle;
    }
    std::unique_ptr<CMenuTray> Tray()
    {
        auto tray = std::make_unique<CMenuTray>();
        EXPECT_EQ(1, tray->Initialize());
        return tray;
    }
    // The highlight of an item of a menu, as the toolkit reports it.
    static void Highlight(CTrayAction& tray, wxMenu* menu, size_t position)
    {
        wxMenuItem* item = menu->FindItemByPosition(position);
        wxMenuEvent event(wxEVT_MENU_HIGHLIGHT, item->GetId(), menu);
        tray.ProcessEvent(event);
    }
    uint32_t Command(CTrayAction& tray, uint32_t id)
    {
        return tray.OnTrayMessage(nullptr, CTrayAction::kCommandMessage, id, 0);
    }
};
}  // namespace

TEST_F(OemMenuTest, ThePopupShowsTheMenuOfThePresentConnectionsAndHighlightsChooseTheDevice)
{
    struct SCase
    {
        const char* what;
        std::vector<std::pair<int, int>> devices;  // type, connection; handles from 1
        int shown;
        bool rootBuilt;
        int highlightMenu;  // -1: none
        size_t position;
        int selector;
        uint32_t padSwitched;  // the handle 0xDF09 acts on, 0: none (answer 0)
    };
    const SCase cases[] = {
        {"internal devices only", {{2, 1}, {5, 1}}, 0, false, 0, 1, 0, 1},
        {"a USB touchpad only", {{2, 3}}, 9, true, 9, 1, 1, 1},
        {"both, the USB menu highlighted", {{2, 1}, {2, 3}}, 8, true, 8, 1, 1, 2},
        {"both, the internal menu highlighted", {{2, 1}, {2, 3}}, 8, true, 8, 0, 0, 1},
        {"both, an item of a device menu highlighted", {{2, 1}, {2, 3}}, 8, true, 9, 1, 0, 1},
        {"an internal stick and a USB touchpad", {{5, 1}, {2, 3}}, 9, true, 9, 1, 0, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Engine.GetDeviceList().Clear();
        int handle = 1;
        for (const auto& [type, connection] : c.devices)
            Add(handle++, type, connection, {{kDisabled, 0}});
        auto tray = Tray();
        ASSERT_EQ(1, tray->BuildPopupMenu());
        EXPECT_EQ(c.rootBuilt, tray->GetMenu(CTrayAction::kOemRootMenu).GetMenu() != nullptr);
        EXPECT_EQ(1, tray->ShowPopupMenu(0, 0));
        ASSERT_EQ(1u, tray->shown.size());
        EXPECT_EQ(tray->GetMenu(c.shown).GetMenu(), tray->shown[0]);
        // The toolkit pops up top-level menus only.
        EXPECT_EQ(nullptr, tray->shown[0]->GetParent());
        EXPECT_NE(nullptr, tray->GetMenu(CTrayAction::kStickModeMenu).GetMenu());
        EXPECT_NE(nullptr, tray->GetMenu(CTrayAction::kIconMenu).GetMenu());
        EXPECT_EQ(0, tray->GetOemDeviceSelector());
        Highlight(*tray, tray->GetMenu(c.highlightMenu).GetMenu(), c.position);
        EXPECT_EQ(c.selector, tray->GetOemDeviceSelector());
        EXPECT_EQ(c.padSwitched ? 1u : 0u, Command(*tray, 0xDF09));
        CQelList<CManagedPointingDevice>::Node* node = nullptr;
        for (CManagedPointingDevice* device = m_Engine.GetDeviceList().GetFirst(&node); device;
             device = m_Engine.GetDeviceList().GetNext(&node))
            EXPECT_EQ(device->GetHandle() == static_cast<int>(c.padSwitched) ? 1 : 0, Values(device)[kDisabled]);
    }
    // In the standard style highlights move nothing, and the icon menu is asked for by the right
    // button only.
    m_Engine.GetDeviceList().Clear();
    Add(1, 2, 3);
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    EXPECT_EQ(1, tray->ShowPopupMenu(0, 1));
    EXPECT_EQ(tray->GetMenu(CTrayAction::kIconMenu).GetMenu(), tray->shown.back());
    m_Engine.m_ulUIStyle = CRavlinEnh::kDefaultUIStyle;
    EXPECT_EQ(1u, tray->OnTrayMessage(nullptr, CTrayAction::kMenuSelectMessage, 1, 0));
    EXPECT_EQ(0, tray->GetOemDeviceSelector());
}

TEST_F(OemMenuTest, DeviceMenusCarryTheirItemsAndTexts)
{
    Add(1, 2, 1, {{kOptionBits, 0}, {kDisabled, 0}});
    Add(2, 5, 1, {{kDisabled, 1}});
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    wxMenu* device = tray->GetMenu(CTrayAction::kInternalDeviceMenu).GetMenu();
    EXPECT_EQ((ItemList{"> " + Text(113), "DF09", "-", "> " + Text(115), "DF0A", "-", "DF00"}), Items(device));
    EXPECT_EQ(Text(112), Label(device, 0xDF09));
    EXPECT_EQ(Text(152), Label(device, 0xDF0A));
    EXPECT_EQ(Text(146), Label(device, 0xDF01));
    EXPECT_STREQ(L"control.exe mouse", tray->GetMenu(0).FindItemCommand(0xDF00));
    EXPECT_EQ((ItemList{"DF01", "DF1C"}), Items(tray->GetMenu(CTrayAction::kInternalTouchPadMenu).GetMenu()));
    EXPECT_EQ((ItemList{"> " + Text(119), "DF0B", "DF0C"}),
              Items(tray->GetMenu(CTrayAction::kInternalStickButtonMenu).GetMenu()));
    EXPECT_EQ((ItemList{"DF0D", "DF0E", "DF0F"}), Items(tray->GetMenu(CTrayAction::kInternalStickSpeedMenu).GetMenu()));
    EXPECT_EQ((ItemList{"DF12", "DF13", "DF14", "DF15", "-", "DF16", "DF17", "DF18", "DF19", "-", "DF1A"}),
              Items(tray->GetMenu(CTrayAction::kStickModeMenu).GetMenu()));
    EXPECT_EQ((ItemList{"DF11"}), Items(tray->GetMenu(CTrayAction::kIconMenu).GetMenu()));
    // The USB device menu is built without devices: every device item in its "off" text.
    wxMenu* usb = tray->GetMenu(CTrayAction::kUsbDeviceMenu).GetMenu();
    EXPECT_EQ(Text(151), Label(usb, 0xDF09));
    EXPECT_EQ(Text(145), Label(tray->GetMenu(CTrayAction::kUsbTouchPadMenu).GetMenu(), 0xDF01));

    // A missing text stops the build; the menus built so far stay.
    SetText(121, L"");
    EXPECT_EQ(0, tray->BuildPopupMenu());
    EXPECT_EQ((ItemList{"> " + Text(113), "DF09", "-"}), Items(tray->GetMenu(0).GetMenu()));
    EXPECT_TRUE(Items(tray->GetMenu(CTrayAction::kUsbDeviceMenu).GetMenu()).empty());
}

TEST_F(OemMenuTest, StatesFollowTheDevicesAndTheStickMode)
{
    struct SCase
    {
        const char* what;
        int padDisabled;  // -1: no touchpad
        int stickDisabled;  // -1: no stick
        int32_t pegletMode;
        ItemList device;
        ItemList button;
        ItemList speed;
    };
    const ItemList plainButton = {"> " + Text(119), "DF0B", "DF0C"};
    const ItemList plainSpeed = {"DF0D", "DF0E", "DF0F"};
    const SCase cases[] = {
        {"both on, standard button and slow", 0, 0, 0x1003,
         {"> " + Text(113), "DF09", "-", "> " + Text(115), "DF0A", "-", "DF00"},
         {"> " + Text(119), "DF0B", "DF0C checked"}, {"DF0D checked", "DF0E", "DF0F"}},
        {"magnifier and fast", 0, 0, 0x4002, {"> " + Text(113), "DF09", "-", "> " + Text(115), "DF0A", "-", "DF00"},
         {"> " + Text(119), "DF0B checked", "DF0C"}, {"DF0D", "DF0E", "DF0F checked"}},
        {"scrolling, no speed", 0, 0, 0x0004, {"> " + Text(113), "DF09", "-", "> " + Text(115), "DF0A", "-", "DF00"},
         plainButton, plainSpeed},
        {"touchpad off", 1, 0, 0x2000,
         {"> " + Text(113) + " grayed", "DF09", "-", "> " + Text(115), "DF0A grayed", "-", "DF00"}, plainButton,
         {"DF0D", "DF0E checked", "DF0F"}},
        {"stick off", 0, 1, 0, {"> " + Text(113), "DF09 grayed", "-", "> " + Text(115) + " grayed", "DF0A", "-", "DF00"},
         plainButton, plainSpeed},
        {"no stick", 0, -1, 0,
         {"> " + Text(113), "DF09 grayed", "-", "> " + Text(115) + " grayed", "DF0A grayed", "-", "DF00"}, plainButton,
         plainSpeed},
        {"no touchpad", -1, 0, 0,
         {"> " + Text(113) + " grayed", "DF09 grayed", "-", "> " + Text(115), "DF0A grayed", "-", "DF00"}, plainButton,
         plainSpeed},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Engine.GetDeviceList().Clear();
        if (c.padDisabled >= 0)
            Add(1, 2, 1, {{kDisabled, c.padDisabled}});
        if (c.stickDisabled >= 0)
            Add(2, 5, 1, {{kDisabled, c.stickDisabled}})->m_lPegletMode = c.pegletMode;
        auto tray = Tray();
        EXPECT_EQ(1, tray->ShowPopupMenu(0xDF1B, 0));
        EXPECT_EQ(c.device, Items(tray->GetMenu(CTrayAction::kInternalDeviceMenu).GetMenu(), true));
        EXPECT_EQ(c.button, Items(tray->GetMenu(CTrayAction::kInternalStickButtonMenu).GetMenu(), true));
        EXPECT_EQ(c.speed, Items(tray->GetMenu(CTrayAction::kInternalStickSpeedMenu).GetMenu(), true));
    }
}

TEST_F(OemMenuTest, TheStickModeMenuChecksTheFirstBitOfEachGroup)
{
    struct SCase
    {
        int32_t mode;
        ItemList checked;
    };
    const SCase cases[] = {
        {0x0000, {}},
        {0x0110, {"DF12", "DF16"}},
        {0x0C60, {"DF14", "DF17"}},
        {0x0880, {"DF15", "DF19"}},
        {0x0240, {"DF13", "DF18"}},
    };
    CManagedPointingDevice* stick = Add(1, 5, 1);
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        stick->m_lPegletMode = c.mode;
        tray->UpdateStickModeChecks();
        ItemList checked;
        for (const std::string& item : Items(tray->GetMenu(CTrayAction::kStickModeMenu).GetMenu(), true))
            if (item.find("checked") != std::string::npos)
                checked.push_back(item.substr(0, 4));
        EXPECT_EQ(c.checked, checked);
    }
}

TEST_F(OemMenuTest, StickModeCommandsReplaceTheirBitGroups)
{
    struct SCase
    {
        uint32_t command;
        int32_t before;
        int32_t after;
    };
    const SCase cases[] = {
        {0xDF0B, 0x1215, 0x1212}, {0xDF0C, 0x1216, 0x1211}, {0xDF0D, 0x0123, 0x1124}, {0xDF0E, 0x4121, 0x2124},
        {0xDF0F, 0x1FFF, 0x4FF4}, {0xDF12, 0x1E14, 0x1114}, {0xDF15, 0x1114, 0x1814}, {0xDF16, 0x12F4, 0x1214},
        {0xDF19, 0x1214, 0x1284},
    };
    CManagedPointingDevice* stick = Add(1, 5, 1);
    auto tray = Tray();
    ASSERT_EQ(1, tray->BuildPopupMenu());
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.command);
        stick->m_lPegletMode = c.before;
        EXPECT_EQ(1u, Command(*tray, c.command));
        EXPECT_EQ(c.after, stick->m_lPegletMode);
        // The mode is kept for the stick's connection.
        CRegistryEx stored(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh\\NavellaPS2", 0);
        uint32_t value = 0;
        EXPECT_TRUE(stored.GetDWORD(L"PegletMode", &value));
        EXPECT_EQ(static_cast<uint32_t>(c.after), value);
    }
    // The slow-motion key is the touchpad's function; without devices every command still answers 1.
    CManagedPointingDevice* pad = Add(2, 2, 1);
    EXPECT_EQ(1u, Command(*tray, 0xDF1C));
    EXPECT_EQ(0x20, pad->m_lPegletModeFunction);
    m_Engine.GetDeviceList().Clear();
    for (uint32_t command : {0xDF0Bu, 0xDF0Du, 0xDF12u, 0xDF19u, 0xDF1Cu})
        EXPECT_EQ(1u, Command(*tray, command)) << command;
}

TEST_F(OemMenuTest, SwitchingADeviceClosesThePanelDialogPersistsAndRestartsThePanel)
{
    struct SCase
    {
        const char* what;
        uint32_t command;
        std::map<int, int> device;
        bool dialogOpen;
        bool showDisableTP;
        Writes writes;
        int restarts;
        int builds;
    };
    const SCase cases[] = {
        {"pad off, not a Knapdeck pad", 0xDF09, {{kDisabled, 0}, {kButtonArea, 1}}, false, false,
         {{kDisabled, 1}, {kButtonActions, 0}}, 0, 0},
        {"Knapdeck pad off with its button area", 0xDF09,
         {{kDisabled, 0}, {kButtonArea, 1}, {CManagedPointingDevice::kCapabilitiesProperty, 0x8}}, true, true,
         {{kDisabled, 1}, {kButtonActions, 1}}, 1, 1},
        {"Knapdeck pad off without its button area", 0xDF09,
         {{kDisabled, 0}, {kButtonArea, 0}, {CManagedPointingDevice::kCapabilitiesProperty, 0x8}}, false, false,
         {{kDisabled, 1}, {kButtonActions, 0}}, 0, 0},
        {"pad on", 0xDF09, {{kDisabled, 5}}, true, false, {{kDisabled, 0}, {kButtonActions, 1}}, 1, 0},
        {"stick off", 0xDF0A, {{kDisabled, 0}}, true, true, {{kDisabled, 1}}, 1, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Engine.GetDeviceList().Clear();
        ForgetRegistryHives();
        ASSERT_TRUE(LoadEnhancementHive());
        if (c.showDisableTP)
            SetDword(HKEY_LOCAL_MACHINE, kPopupKey, L"ShowDisableTP", 1);
        CManagedPointingDevice* device = Add(1, c.command == 0xDF09 ? 2 : 5, 1, c.device);
        auto tray = Tray();
        ASSERT_EQ(1, tray->BuildPopupMenu());
        const uint32_t builds = tray->GetMenuBuilds();
        m_Engine.m_bDialogOpen = c.dialogOpen;
        m_Engine.m_lDialogCloses = 0;
        m_Engine.m_lPanelStarts = 0;
        m_Engine.Api().m_lPersists = 0;
        EXPECT_EQ(1u, Command(*tray, c.command));
        EXPECT_EQ(1, m_Engine.m_lDialogCloses);
        EXPECT_EQ(c.writes, Object(device)->m_Writes);
        EXPECT_EQ(1, m_Engine.Api().m_lPersists);
        EXPECT_EQ(c.restarts, m_Engine.m_lPanelStarts);
        EXPECT_EQ(builds + c.builds, tray->GetMenuBuilds());
    }
    // A device whose state cannot be read, or none, changes nothing.
    for (uint32_t command : {0xDF09u, 0xDF0Au})
    {
        m_Engine.GetDeviceList().Clear();
        CManagedPointingDevice* device = Add(1, command == 0xDF09 ? 2 : 5, 1);
        auto tray = Tray();
        m_Engine.Api().m_lPersists = 0;
        EXPECT_EQ(0u, Command(*tray, command));
        EXPECT_TRUE(Object(device)->m_Writes.empty());
        EXPECT_EQ(0, m_Engine.Api().m_lPersists);
    }
}

TEST_F(OemMenuTest, TapToClickAndTheIconMenuActOnTheChosenConnection)
{
    CManagedPointingDevice* internal = Add(1, 2, 1, {{kOptionBits, 2}});
    CManagedPointingDevice* usb = Add(2, 2, 3, {{kOptionBits, 1}});
    auto tray = Tray();
    ASSERT_EQ(1, tray->ShowPopupMenu(0, 0));
    Highlight(*tray, tray->GetMenu(CTrayAction::kOemRootMenu).GetMenu(), 1);
    m_Engine.Api().m_lPersists = 0;
    EXPECT_EQ(1u, Command(*tray, 0xDF01));
    EXPECT_EQ((Writes{{kOptionBits, 0}}), Object(usb)->m_Writes);
    EXPECT_TRUE(Object(internal)->m_Writes.empty());
    EXPECT_EQ(1, m_Engine.Api().m_lPersists);

    ASSERT_EQ(1, tray->SetTrayIcon(0x01));
    EXPECT_EQ(1u, Command(*tray, 0xDF11));
    EXPECT_EQ(0x21u, tray->GetTrayIcon());
    EXPECT_EQ(2, m_Engine.Api().m_lPersists);
}
