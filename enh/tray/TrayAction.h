// The tray action (action type 4): the daemon's icon in the desktop's notification area with its
// tooltip, the rule that decides when the icon shows, the packet hook that records the buttons and
// animates circular scrolling, and the menus that open from the icon. It is an action of the
// engine's list, the toolkit's task-bar icon and the devices' and zones' view of the tray
// (TrayView.h) at once; one exists per daemon.
//
// Everything runs on the GUI thread except OnPacket, which the device API's feed thread calls with
// the GUI lock held: it records the packet there and hands icon changes and menu rebuilds to the
// GUI thread, in order.
#pragma once

#include "Action.h"
#include "PopupMenu.h"
#include "TrayView.h"

#include <wx/icon.h>
#include <wx/taskbar.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class CManagedPointingDevice;
class CMultiLevelRegistryKey;
class CProfile;
class CQelPacket;
class wxCommandEvent;
class wxMenuEvent;
class wxTimer;
class wxTimerEvent;

// The notify-icon record as the Windows shell takes it, wide characters of 4 bytes.
struct SNotifyIconData
{
    void* hWnd;
    uint32_t uID;
    uint32_t uFlags;
    uint32_t uCallbackMessage;
    wxIcon* hIcon;
    wchar_t szTip[128];
    uint32_t dwState;
    uint32_t dwStateMask;
    wchar_t szInfo[256];
    uint32_t uTimeout;
    wchar_t szInfoTitle[64];
    uint32_t dwInfoFlags;
};

class CTrayAction : public CAction, public wxTaskBarIcon, public CTrayView
{
public:
    static constexpr uint32_t kType = CTrayView::kType;
    // "TrayIcon" when none is stored, and the bits a mode may hold.
    static constexpr uint32_t kDefaultTrayIcon = 0x11;
    static constexpr uint32_t kTrayIconBits = 0x31;
    // The modes of UpdateIcon: shown; shown in the button-icon variant; removed.
    static constexpr uint32_t kModeShown = 0x01;
    static constexpr uint32_t kModeShownWithButtons = 0x11;
    // The default icon's picture and the tooltip's text without a TrayTipResourceID.
    static constexpr uint32_t kDefaultIconImage = 103;
    static constexpr uint32_t kDefaultTipText = 1;
    // Characters of the tooltip without its terminator.
    static constexpr size_t kMaxTipChars = 127;
    // Notify-icon actions.
    static constexpr int kNotifyAdd = 0;
    static constexpr int kNotifyModify = 1;
    static constexpr int kNotifyDelete = 2;
    // A failing SetIcon while the icon shows is tried again this often, this far apart.
    static constexpr int kIconRetries = 10;
    static constexpr int kIconRetryMilliseconds = 100;
    // AnimatedIconColorId that selects the X/Y/Z motion rule.
    static constexpr uint32_t kXYZMotionColorId = 183;
    // Time-stamp units within which a packet of unchanged buttons changes nothing, and a zone
    // change of a moving finger is ignored.
    static constexpr uint32_t kSamePacketWindow = 200;
    static constexpr uint32_t kZoneHoldWindow = 2000;
    // Menus: the popup, the extension submenu, the profile submenu, and the count.
    static constexpr int kPopupMenu = 0;
    static constexpr int kExtensionMenu = 1;
    static constexpr int kProfileMenu = 13;
    static constexpr int kMenuCount = 14;
    static constexpr uint32_t kFirstExtensionId = 0xDF26;
    // The first profile identifier without extension items.
    static constexpr uint32_t kFirstProfileIdWithoutExtensions = 0xDF27;
    // Menus of the OEM interface style: the device menus (internal 0, USB 9) with their touchpad,
    // stick-speed and stick-button submenus, the root menu holding both device menus, the
    // stick-mode menu and the icon menu.
    static constexpr int kInternalDeviceMenu = 0;
    static constexpr int kInternalTouchPadMenu = 4;
    static constexpr int kInternalStickSpeedMenu = 6;
    static constexpr int kInternalStickButtonMenu = 5;
    static constexpr int kUsbDeviceMenu = 9;
    static constexpr int kUsbTouchPadMenu = 11;
    static constexpr int kUsbStickSpeedMenu = 10;
    static constexpr int kUsbStickButtonMenu = 12;
    static constexpr int kOemRootMenu = 8;
    static constexpr int kStickModeMenu = 7;
    static constexpr int kIconMenu = 3;
    // Window messages of the tray's handler: close, command, menu select.
    static constexpr uint32_t kCloseMessage = 16;
    static constexpr uint32_t kCommandMessage = 273;
    static constexpr uint32_t kMenuSelectMessage = 287;

    // The one tray of the process, null when there is none.
    static CTrayAction* s_pInstance;

    CTrayAction();
    ~CTrayAction() override;

    // Reads the settings, loads the default icon and the tooltip: 1 when the tooltip is not empty
    // (0 and the engine goes on without a tray). No icon shows yet.
    int Initialize();

    // ---- Mode and settings ----

    // 1 with a valid key list, whose stored "TrayIcon" becomes the mode and is drawn at once (the
    // start and each reload show the icon the user chose, and the next persist writes it back
    // unchanged); a stored mode with bits outside 0x31 gives the machine's (the shipped default).
    // 0 otherwise, the mode kept.
    int LoadSettings(CMultiLevelRegistryKey& key);
    // "TrayIcon" = mode through the key's fall-through write; 0 for an invalid key list or a mode
    // with bits outside 0x31.
    int SaveSettings(CMultiLevelRegistryKey& key);
    // The stored "TrayIcon", 0x11 when none is.
    uint32_t QueryTrayIcon(CMultiLevelRegistryKey& key);
    uint32_t GetTrayIcon() const { return m_ulFlags; }
    // 0 for a mode with bits outside 0x31; an unchanged mode 1 without a redraw; a new one is kept
    // and redrawn: 1.
    int SetTrayIcon(uint32_t mode);
    // Redraws: no managed device removes the icon; UseOEMTrayIcon leaves it to another program.
    void RefreshIcon() override;
    // There is no temporary icon: no effect, 0.
    int EndTemporaryIcon() override;
    // Balloon notifications are not shown: 0.
    int ShowNotification(uint32_t kind, uint32_t count, const wchar_t* text) override;

    // ---- Icon and tooltip ----

    void UpdateIcon();
    // Shows the icon (an empty slot keeps the current one): the shown flag.
    int ApplyIcon(wxIcon* icon);
    // Add or modify with an icon sets it, delete removes it: the toolkit's answer; 0 otherwise.
    int NotifyIcon(int action, SNotifyIconData* data);
    // Builds the tooltip: 1 when it is not empty. The module is not used.
    int LoadTip(void* module);
    // In the OEM interface style the tooltip becomes the devices' states; elsewhere nothing.
    void AppendDeviceStateTip(void* module);

    // ---- Packets (feed thread, GUI lock held) ----

    int OnPacket(CZone* zone, IQelPacket*& packet) override;
    void UpdateButtonIcon(IQelPacket* packet);
    void RememberStickPacket(IQelPacket* packet);

    // ---- Menus (TrayMenu.cpp) ----

    // Rebuilds every menu from the settings and the devices: 1 when the build went through, 0 when
    // it stopped at an empty text. Asked for while the popup shows, the rebuild waits until the
    // popup has closed (1).
    int BuildPopupMenu();
    // Refreshes the check marks and shows the popup (message, right-button flag): what the
    // toolkit's popup answers.
    int ShowPopupMenu(uint32_t message, int rightButton);
    // The handler of the popup's messages in the Windows manner: command (273, the identifier in
    // the low 16 bits of wParam), menu select (287, the item's position and its menu), close (16,
    // answers 1); 0 for every other message.
    uint32_t OnTrayMessage(void* window, uint32_t message, uint64_t wParam, int64_t lParam);
    CPopupMenu& GetMenu(int index) { return m_Menus[index]; }
    uint32_t GetFirstProfileId() const { return m_ulFirstProfileId; }
    uint32_t GetLastProfileId() const { return m_ulLastProfileId; }
    uint32_t GetLastExtensionId() const { return m_ulLastExtensionId; }
    const std::vector<CProfile*>& GetProfiles() const { return m_Profiles; }

    // ---- Menus of the OEM interface style (TrayOemMenu.cpp) ----

    // Menus 0 and 3 to 12: 1, or 0 at the first append that fails.
    int BuildOemPopupMenu();
    // One connection's menus: touchpad submenu, device menu, stick-speed and stick-button submenus.
    int BuildOemDeviceMenu(CPopupMenu& touchPadMenu, CPopupMenu& deviceMenu, CPopupMenu& speedMenu,
                           CPopupMenu& buttonMenu, int usb);
    // 0xDF09 labelled by the touchpad's state (text 112 while it is on, else 151): the append's answer.
    uint32_t AppendDisableTouchPadItem(CManagedPointingDevice* touchPad, CPopupMenu& menu);
    // Enable and check requests of one connection's menus; the tooltip is reloaded unless the
    // message is 0xDF1B.
    void UpdateOemMenuStates(CPopupMenu& deviceMenu, CPopupMenu& speedMenu, CPopupMenu& buttonMenu, int usb,
                             uint32_t message);
    // Check requests of the stick-mode menu for the stick of the current device's connection.
    void UpdateStickModeChecks();
    // The touchpad and the stick the OEM device selector chooses (0 internal, 1 USB).
    CManagedPointingDevice* GetOemMenuTouchPad() const;
    CManagedPointingDevice* GetOemMenuStick() const;
    int GetOemDeviceSelector() const { return m_lOemDeviceSelector; }

    // ---- State others read ----

    const wchar_t* GetTip() const { return m_NotifyData.szTip; }
    int IsIconShown() const { return m_bIconShown; }
    int IsCurrentDeviceUSB() const { return m_bCurrentDeviceIsUSB; }
    wxIcon* GetDefaultIcon() const { return m_pDefaultIcon; }
    wxIcon* GetCurrentIcon() const { return m_NotifyData.hIcon; }
    int GetAnimationFrame() const { return m_lFrameIndex; }
    int IsRetryingIcon() const { return m_lIconRetries > 0; }
    int IsUsingOrbiskIcon() const { return m_ulUseOrbiskTrayIcon != 0; }
    CQelPacket* GetStoredPacket() const { return m_pStoredPacket; }
    // The recorded packet state: left, right, motion, time stamp, zone, pending press, scroll.
    struct SRecorded
    {
        int left;
        int right;
        uint8_t motion;
        uint32_t timeStamp;
        CZone* zone;
        int pendingPress;
        int scrollActive;
    };
    SRecorded GetRecorded() const
    {
        return {m_lLeft, m_lRight, m_ucMotion, m_ulTimeStamp, m_pRecordedZone, m_bPendingPress, m_bScrollActive};
    }
    // How often the menus were rebuilt and the icon redrawn, the temporary icon ended, and the
    // notifications asked for, (kind, count, text).
    uint32_t GetMenuBuilds() const { return m_ulMenuBuilds; }
    uint32_t GetIconRefreshes() const { return m_ulIconRefreshes; }
    uint32_t GetTemporaryIconEnds() const { return m_ulTemporaryIconEnds; }
    std::vector<std::tuple<uint32_t, uint32_t, std::wstring>> m_Notifications;

protected:
    // The toolkit's icon calls, behind which a test puts its own.
    virtual bool SetToolkitIcon(const wxIcon& icon, const wxString& tip);
    virtual bool RemoveToolkitIcon();
    // Work for the GUI thread: queued to it, after what was queued before, while the toolkit runs;
    // done at once without one.
    virtual void RunOnGuiThread(std::function<void()> work);
    // The toolkit's popup of a menu, which returns once the menu has closed.
    virtual bool ShowToolkitMenu(wxMenu* menu);

    // The icon slots: default; four frames for each circular direction; left and right button.
    wxIcon* m_pDefaultIcon;
    wxIcon* m_pAnimationIcons[2][4];
    wxIcon* m_pLeftButtonIcon;
    wxIcon* m_pRightButtonIcon;

private:
    void ReadSettings();
    // Redraw of the settings and device changes: remove without devices, else the mode's icon.
    void Redraw();
    bool IsDeviceListEmpty() const;
    bool IsOemStyle() const;
    CManagedPointingDevice* FindDevice(bool stick, int usb) const;
    void OnRetryTimer(wxTimerEvent& event);
    void StopRetrying();
    void OnTaskBarLeftDown(wxTaskBarIconEvent& event);
    // Destroys every menu, each menu that holds submenus before them, so that no menu is left
    // naming a submenu that has gone.
    void DestroyMenus();
    // The popup's selections and highlights, delivered to OnTrayMessage.
    void BindMenuEvents();
    void OnMenuCommand(wxCommandEvent& event);
    void OnMenuHighlight(wxMenuEvent& event);
    // The standard menu's rows, the profile submenu, the commands and the OEM menu-select rule.
    int BuildStandardMenu();
    int BuildProfileMenu();
    uint32_t RunCommand(uint32_t command);
    uint32_t RunOemCommand(uint32_t command);
    uint32_t RunExtensionCommand(uint32_t command);
    uint32_t RunProfileCommand(uint32_t command);
    uint32_t OpenPanelPage(const wchar_t* treeItemName);
    void OnOemMenuSelect(uint64_t position, int64_t menu);
    // Saves the driver's state (the request and the daemon message).
    void PersistState();
    // A device item read or written through the device object: false without one or when the
    // device API refuses.
    static bool ReadDeviceItem(CManagedPointingDevice* device, int item, int32_t* value);
    static bool WriteDeviceItem(CManagedPointingDevice* device, int item, int32_t value);
    // The touchpad of the standard menu: the internal one, else the USB one.
    CManagedPointingDevice* StandardTouchPad() const;
    // The animation step of OnPacket: true when the packet ends there.
    bool Animate();
    // The time stamp and the left and right buttons of a packet, with the pending-press rule.
    void DecodeButtons(IQelPacket* packet, uint32_t* timeStamp, int* left, int* right);
    // The device of the packet's handle, none when it is not listed.
    CManagedPointingDevice* PacketDevice(IQelPacket* packet) const;
    void SetTip(const std::wstring& text);

    // Recorded packet state.
    uint8_t m_ucMotion;
    CZone* m_pRecordedZone;
    int m_lLeft;
    int m_lRight;
    int m_bPendingPress;
    uint32_t m_ulTimeStamp;
    int m_bScrollActive;
    CQelPacket* m_pStoredPacket;
    int m_bIconShown;
    void* m_hWindow;
    uint32_t m_ulAnimatedIconColorId;
    uint32_t m_ulAnimatedIconMaskId;
    SNotifyIconData m_NotifyData;

    // Settings of Initialize.
    uint32_t m_ulUseOEMTrayIcon;
    uint32_t m_ulStickOnlyIcon;
    uint32_t m_ulTouchPadOnlyIcon;
    uint32_t m_ulDualDeviceIcon;
    uint32_t m_ulShowPhysicalButtonWhenSwapped;
    uint32_t m_ulUseOrbiskTrayIcon;
    uint32_t m_ulTPNotificationTitleID;
    uint32_t m_ulTPDisabledNotificationMessageID;
    uint32_t m_ulTPEnabledNotificationMessageID;
    uint32_t m_ulShowAnimatedVortanIcons;
    uint32_t m_ulShowDriverInfo;
    uint32_t m_ulShowPressToSelect;
    uint32_t m_ulDisablePopupMenuOnRClick;
    uint32_t m_ulDisablePopupMenuOnLClick;

    int m_bCurrentDeviceIsUSB;
    int m_lFrameIndex;
    int m_lCallCounter;

    // Menu state.
    CPopupMenu m_Menus[kMenuCount];
    std::vector<CProfile*> m_Profiles;
    uint32_t m_ulFirstProfileId;
    uint32_t m_ulLastProfileId;
    uint32_t m_ulLastExtensionId;
    uint32_t m_ulPopupTimerId;
    // Show-item settings of the last build.
    uint32_t m_ulShowTapToClick;
    uint32_t m_ulShowDisableTP;
    uint32_t m_ulShowDisableGestures;
    // Which connection the OEM menus' commands act on: 0 internal, 1 USB.
    int m_lOemDeviceSelector;
    // The about program, which nothing sets.
    std::wstring m_sAboutProgram;
    // Set while the toolkit shows a popup, whose menus must not go; a rebuild asked for meanwhile.
    int m_bPopupShowing;
    int m_bRebuildPending;

    // The retry of a failing SetIcon: its timer (made on first need), the icon and the tries left.
    wxTimer* m_pRetryTimer;
    wxIcon* m_pRetryIcon;
    int m_lIconRetries;
    // Cleared when the tray goes, so that work still queued for the GUI thread does nothing.
    std::shared_ptr<bool> m_pAlive;

    uint32_t m_ulMenuBuilds;
    uint32_t m_ulIconRefreshes;
    uint32_t m_ulTemporaryIconEnds;
};
