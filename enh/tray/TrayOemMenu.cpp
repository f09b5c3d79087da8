// The tray's menus in the OEM interface style: one device menu per connection (internal, USB), each
// with a touchpad submenu and the stick's button and speed submenus, a root menu holding both when
// USB devices exist, the stick-mode and icon menus; their enable and check states; the device the
// selector chooses; and the commands only these menus carry. GUI thread only.
#include "TrayAction.h"

#include "EngineServices.h"
#include "ManagedPointingDeviceList.h"

namespace
{
// Command identifiers of the OEM menus.
enum : uint32_t
{
    kDeviceProperties = 0xDF00,
    kTapToClick = 0xDF01,
    kDisableTouchPad = 0xDF09,
    kDisableStick = 0xDF0A,
    kStickMagnifier = 0xDF0B,
    kStickStandardButton = 0xDF0C,
    kStickSlow = 0xDF0D,
    kStickMedium = 0xDF0E,
    kStickFast = 0xDF0F,
    kHideIcon = 0xDF11,
    kFirstMagnifierSize = 0xDF12,
    kFirstMagnification = 0xDF16,
    kMagnifierSettings = 0xDF1A,
    kStatesOnly = 0xDF1B,
    kSlowMotionKey = 0xDF1C,
};

// UI texts of the OEM menus.
enum : uint32_t
{
    kDisableTouchPadText = 112,
    kTouchPadText = 113,
    kDisableStickText = 114,
    kStickButtonText = 115,
    kMousePropertiesText = 116,
    kScrollingText = 119,
    kMagnifierText = 120,
    kStandardButtonText = 121,
    kFirstSpeedText = 122,
    kHideIconText = 134,
    kFirstMagnifierSizeText = 136,
    kFirstMagnificationText = 140,
    kMagnifierSettingsText = 144,
    kDisableTapText = 145,
    kEnableTapText = 146,
    kSlowMotionKeyText = 148,
    kEnableTouchPadText = 151,
    kEnableStickText = 152,
    kInternalDevicesText = 156,
    kUsbDevicesText = 157,
};

const wchar_t kDevicePropertiesCommand[] = L"control.exe mouse";
constexpr int kDisabledItem = 0x3000133;
constexpr int kOptionBitsItem = 0x1000010E;
constexpr int kButtonActionsItem = 0x10000ED;
constexpr int kButtonAreaItem = 0x1000362;
// Positions in a device menu: the touchpad submenu and the stick-button submenu.
constexpr uint32_t kTouchPadMenuPosition = 0;
constexpr uint32_t kStickButtonMenuPosition = 3;
// The stick's mode groups in PegletMode: the button mode, the speed, the magnifier size and the
// magnification.
constexpr int32_t kButtonModeBits = 0xF;
constexpr int32_t kSpeedAndButtonBits = 0xF00F;
constexpr int32_t kMagnifierSizeBits = 0xF00;
constexpr int32_t kMagnificationBits = 0xF0;
constexpr int32_t kSlowMotionFunction = 0x20;

CEngineServices* Engine() { return CEngineServices::Current(); }
}  // namespace

CManagedPointingDevice* CTrayAction::GetOemMenuTouchPad() const { return FindDevice(false, m_lOemDeviceSelector); }

CManagedPointingDevice* CTrayAction::GetOemMenuStick() const { return FindDevice(true, m_lOemDeviceSelector); }

uint32_t CTrayAction::AppendDisableTouchPadItem(CManagedPointingDevice* touchPad, CPopupMenu& menu)
{
    int32_t disabled = 1;
    const bool on = ReadDeviceItem(touchPad, kDisabledItem, &disabled) && disabled == 0;
    return menu.AppendItemById(nullptr, on ? kDisableTouchPadText : kEnableTouchPadText, nullptr, kDisableTouchPad);
}

int CTrayAction::BuildOemPopupMenu()
{
    m_lOemDeviceSelector = 0;
    CPopupMenu& modes = m_Menus[kStickModeMenu];
    if (!modes.Create(0))
        return 0;
    for (uint32_t i = 0; i < 4; ++i)
        if (!modes.AppendItemById(nullptr, kFirstMagnifierSizeText + i, nullptr, kFirstMagnifierSize + i))
            return 0;
    modes.AppendSeparator();
    for (uint32_t i = 0; i < 4; ++i)
        if (!modes.AppendItemById(nullptr, kFirstMagnificationText + i, nullptr, kFirstMagnification + i))
            return 0;
    modes.AppendSeparator();
    if (!modes.AppendItemById(nullptr, kMagnifierSettingsText, nullptr, kMagnifierSettings))
        return 0;

    CPopupMenu& icon = m_Menus[kIconMenu];
    if (!icon.Create(0) || !icon.AppendItemById(nullptr, kHideIconText, nullptr, kHideIcon))
        return 0;
    if (!m_Menus[kUsbDeviceMenu].Create(0))
        return 0;
    if (!BuildOemDeviceMenu(m_Menus[kInternalTouchPadMenu], m_Menus[kInternalDeviceMenu],
                            m_Menus[kInternalStickSpeedMenu], m_Menus[kInternalStickButtonMenu], 0) ||
        !BuildOemDeviceMenu(m_Menus[kUsbTouchPadMenu], m_Menus[kUsbDeviceMenu], m_Menus[kUsbStickSpeedMenu],
                            m_Menus[kUsbStickButtonMenu], 1))
        return 0;
    if (!FindDevice(false, 1) && !FindDevice(true, 1))
        return 1;

    CPopupMenu& root = m_Menus[kOemRootMenu];
    if (!root.Create(0) || !root.AppendSubMenu(nullptr, kInternalDevicesText, &m_Menus[kInternalDeviceMenu]))
        return 0;
    return root.AppendSubMenu(nullptr, kUsbDevicesText, &m_Menus[kUsbDeviceMenu]);
}

int CTrayAction::BuildOemDeviceMenu(CPopupMenu& touchPadMenu, CPopupMenu& deviceMenu, CPopupMenu& speedMenu,
                                    CPopupMenu& buttonMenu, int usb)
{
    CManagedPointingDevice* touchPad = FindDevice(false, usb);
    CManagedPointingDevice* stick = FindDevice(true, usb);
    int32_t value = 0;

    if (!touchPadMenu.Create(0))
        return 0;
    const bool tapping = ReadDeviceItem(touchPad, kOptionBitsItem, &value) && !(value & 1);
    if (!touchPadMenu.AppendItemById(nullptr, tapping ? kEnableTapText : kDisableTapText, nullptr, kTapToClick))
        return 0;
    // The stick's zone-notify flags, which would choose the other text, are always 0.
    if (!touchPadMenu.AppendItemById(nullptr, kSlowMotionKeyText, nullptr, kSlowMotionKey))
        return 0;
    if (!deviceMenu.AppendSubMenu(nullptr, kTouchPadText, &touchPadMenu))
        return 0;
    AppendDisableTouchPadItem(touchPad, deviceMenu);
    deviceMenu.AppendSeparator();

    if (!speedMenu.Create(0))
        return 0;
    for (uint32_t i = 0; i < 3; ++i)
        if (!speedMenu.AppendItemById(nullptr, kFirstSpeedText + i, nullptr, kStickSlow + i))
            return 0;
    if (!buttonMenu.Create(0) || !buttonMenu.AppendSubMenu(nullptr, kScrollingText, &speedMenu) ||
        !buttonMenu.AppendItemById(nullptr, kMagnifierText, nullptr, kStickMagnifier) ||
        !buttonMenu.AppendItemById(nullptr, kStandardButtonText, nullptr, kStickStandardButton))
        return 0;
    if (!deviceMenu.AppendSubMenu(nullptr, kStickButtonText, &buttonMenu))
        return 0;

    const bool stickOn = ReadDeviceItem(stick, kDisabledItem, &value) && value == 0;
    if (!deviceMenu.AppendItemById(nullptr, stickOn ? kDisableStickText : kEnableStickText, nullptr, kDisableStick))
        return 0;
    deviceMenu.AppendSeparator();
    if (!deviceMenu.AppendItemById(nullptr, kMousePropertiesText, kDevicePropertiesCommand, kDeviceProperties))
        return 0;
    return 1;
}

void CTrayAction::UpdateOemMenuStates(CPopupMenu& deviceMenu, CPopupMenu& speedMenu, CPopupMenu& buttonMenu, int usb,
                                      uint32_t message)
{
    CManagedPointingDevice* touchPad = FindDevice(false, usb);
    CManagedPointingDevice* stick = FindDevice(true, usb);
    int32_t value = 0;

    // Both devices may not be switched off: while one is off the other's switch is grayed.
    deviceMenu.EnableItem(kDisableTouchPad, 1);
    deviceMenu.EnableItemAt(kStickButtonMenuPosition, 1);
    deviceMenu.EnableItem(kDisableStick, 1);
    deviceMenu.EnableItemAt(kTouchPadMenuPosition, 1);
    if (touchPad)
    {
        if (ReadDeviceItem(touchPad, kDisabledItem, &value) && value != 0)
        {
            deviceMenu.EnableItem(kDisableStick, 0);
            deviceMenu.EnableItemAt(kTouchPadMenuPosition, 0);
        }
    }
    else
    {
        deviceMenu.EnableItem(kDisableTouchPad, 0);
        deviceMenu.EnableItemAt(kTouchPadMenuPosition, 0);
        deviceMenu.EnableItem(kDisableStick, 0);
    }
    if (stick)
    {
        if (ReadDeviceItem(stick, kDisabledItem, &value) && value != 0)
        {
            deviceMenu.EnableItem(kDisableTouchPad, 0);
            deviceMenu.EnableItemAt(kStickButtonMenuPosition, 0);
        }
    }
    else
    {
        deviceMenu.EnableItem(kDisableStick, 0);
        deviceMenu.EnableItemAt(kStickButtonMenuPosition, 0);
        deviceMenu.EnableItem(kDisableTouchPad, 0);
    }
    if (message != kStatesOnly)
        LoadTip(nullptr);

    buttonMenu.CheckItem(kStickStandardButton, 0);
    buttonMenu.CheckItem(kStickMagnifier, 0);
    for (uint32_t speed = kStickSlow; speed <= kStickFast; ++speed)
        speedMenu.CheckItem(speed, 0);
    if (!stick)
        return;
    const int32_t mode = stick->m_lPegletMode;
    buttonMenu.CheckItemAt(0, 0);
    if (mode & 0x1)
        buttonMenu.CheckItem(kStickStandardButton, 1);
    else if (mode & 0x2)
        buttonMenu.CheckItem(kStickMagnifier, 1);
    else if (mode & 0x4)
        buttonMenu.CheckItemAt(0, 1);
    if (mode & 0x1000)
        speedMenu.CheckItem(kStickSlow, 1);
    else if (mode & 0x2000)
        speedMenu.CheckItem(kStickMedium, 1);
    else if (mode & 0x4000)
        speedMenu.CheckItem(kStickFast, 1);
}

void CTrayAction::UpdateStickModeChecks()
{
    CPopupMenu& modes = m_Menus[kStickModeMenu];
    for (uint32_t id = kFirstMagnifierSize; id < kFirstMagnification + 4; ++id)
        modes.CheckItem(id, 0);
    CManagedPointingDevice* stick = FindDevice(true, m_bCurrentDeviceIsUSB);
    if (!stick)
        return;
    const int32_t mode = stick->m_lPegletMode;
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (mode & (0x100 << i))
        {
            modes.CheckItem(kFirstMagnifierSize + i, 1);
            break;
        }
    }
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (mode & (0x10 << i))
        {
            modes.CheckItem(kFirstMagnification + i, 1);
            break;
        }
    }
}

void CTrayAction::OnOemMenuSelect(uint64_t position, int64_t menu)
{
    if (!IsOemStyle() || (!FindDevice(false, 1) && !FindDevice(true, 1)))
        return;
    if (!FindDevice(false, 0) && !FindDevice(true, 0))
        m_lOemDeviceSelector = 1;
    else if (menu && reinterpret_cast<wxMenu*>(menu) == m_Menus[kOemRootMenu].GetMenu())
        m_lOemDeviceSelector = (position & 0xF) == 1 ? 1 : 0;
}

uint32_t CTrayAction::RunOemCommand(uint32_t command)
{
    CEngineServices* engine = Engine();
    int32_t value = 0;
    switch (command)
    {
    case kDisableTouchPad:
    case kDisableStick:
    {
        const int closed = engine ? engine->CloseControlPanelDialog() : 0;
        const bool touchPadSwitch = command == kDisableTouchPad;
        CManagedPointingDevice* device = touchPadSwitch ? GetOemMenuTouchPad() : GetOemMenuStick();
        if (!ReadDeviceItem(device, kDisabledItem, &value))
            return 0;
        const int32_t off = value ? 0 : 1;
        WriteDeviceItem(device, kDisabledItem, off);
        if (touchPadSwitch)
        {
            int32_t buttonArea = 0;
            const int32_t actions =
                !off || (ReadDeviceItem(device, kButtonAreaItem, &buttonArea) && buttonArea != 0 && device->IsKnapdeck())
                    ? 1
                    : 0;
            WriteDeviceItem(device, kButtonActionsItem, actions);
        }
        PersistState();
        if (touchPadSwitch && m_ulShowDisableTP)
            BuildPopupMenu();
        if (closed && engine)
            engine->RestartControlPanel();
        return 1;
    }
    case kStickMagnifier:
    case kStickStandardButton:
        if (CManagedPointingDevice* stick = GetOemMenuStick())
            stick->SetStickMode((stick->m_lPegletMode & ~kButtonModeBits) | (command == kStickMagnifier ? 2 : 1), 0, 0);
        return 1;
    case kStickSlow:
    case kStickMedium:
    case kStickFast:
        if (CManagedPointingDevice* stick = GetOemMenuStick())
            stick->SetStickMode((stick->m_lPegletMode & ~kSpeedAndButtonBits) |
                                    (static_cast<int32_t>(0x1000 << (command - kStickSlow)) | 0x4),
                                0, 0);
        return 1;
    case kSlowMotionKey:
        if (CManagedPointingDevice* touchPad = GetOemMenuTouchPad())
            touchPad->SetStickMode(0, kSlowMotionFunction, 0);
        return 1;
    case kHideIcon:
        m_ulFlags |= 0x20;
        RefreshIcon();
        PersistState();
        return 1;
    default:
        break;
    }
    if (command >= kFirstMagnifierSize && command < kFirstMagnification)
    {
        if (CManagedPointingDevice* stick = GetOemMenuStick())
            stick->SetStickMode((stick->m_lPegletMode & ~kMagnifierSizeBits) |
                                    static_cast<int32_t>(0x100 << (command - kFirstMagnifierSize)),
                                0, 1);
        return 1;
    }
    if (command >= kFirstMagnification && command < kMagnifierSettings)
    {
        if (CManagedPointingDevice* stick = GetOemMenuStick())
            stick->SetStickMode((stick->m_lPegletMode & ~kMagnificationBits) |
                                    static_cast<int32_t>(0x10 << (command - kFirstMagnification)),
                                0, 1);
        return 1;
    }
    return 0;
}
