// The engine as the layers below it see it (CEngineServices), and the engine's services that are
// free functions: starting the control panel (also at a page), the message boxes built from
// user-interface texts, and the tray's overflow window. The engine object (engine/) implements
// both; the devices, zones, actions, on-screen display, tray, dialogs and profiles reach the engine
// through them alone.
#pragma once

#include "RavlinAPI.h"

#include <cstdint>
#include <vector>

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

class CAction;
class CConfigDialog;
class CCursorManager;
class CDeviceLookup;
class CDisableIntPDIfExtPnpPDPresent;
class CLogEntry;
class CManagedPointingDeviceList;
class CPluginActionView;
class CProfile;
class CRavlinAPI;
class CScrollAction;
class CZone;
class IQelAPI;
class IQelPacket;
struct SInputRecord;

// One touch contact to inject: pointer flags (0x10006 down, 0x20006 update, 0x40000 up), the
// position in screen pixels and the contact's identifier (0 the first finger, 1 the second).
struct STouchContact
{
    uint32_t flags;
    int32_t x;
    int32_t y;
    int32_t id;
};

// The engine of the process, used only on the GUI thread and on threads that hold the GUI lock.
// The device features' types (the device list, the actions, the zones) are only named here: the
// layer above this one defines them, and the engine above that owns them.
class CEngineServices
{
public:
    // The daemon's key, under HKLM for the machine's settings and under HKCU for the user's.
    static constexpr const wchar_t* kEnhKey = L"Software\\Qelvaro\\RavlinEnh";
    // The OEM interface styles of "UIStyle", and the style without them.
    static constexpr uint32_t kDefaultUIStyle = 2;
    static constexpr uint32_t kOemUIStyle = 9084;
    static constexpr uint32_t kOtherOemUIStyle = 9085;

    virtual ~CEngineServices() {}

    // The engine of the process: the last one made, none once it is gone.
    static CEngineServices* Current() { return s_pCurrent; }

    // ---- Devices, actions and plug-ins ----

    virtual CManagedPointingDeviceList& GetDeviceList() = 0;
    // The same list as the zones and actions look devices up in it.
    virtual CDeviceLookup& GetDeviceLookup() = 0;
    // The first action of the list whose type test takes the type; else the one the list makes of
    // it (none for a type without an action class).
    virtual CAction* GetAction(uint32_t type) = 0;
    virtual CPluginActionView* GetPluginAction() const = 0;
    virtual CScrollAction* GetScrollAction() const = 0;
    virtual CRavlinAPI& GetRavlinAPI() = 0;
    virtual IQelAPI* GetQelAPI() const = 0;
    // The plug-in library's SendPlugInEvent through the table; 0 while the table has no such entry.
    virtual int SendPlugInEvent(int device, TP_ZoneID zone, int on) = 0;
    virtual CDisableIntPDIfExtPnpPDPresent& GetDisableIntPD() = 0;
    virtual void AddLogEntry(CLogEntry* entry) = 0;

    // ---- Input injection and the cursor ----

    // 0 and nothing injected while input is suppressed; otherwise what the injection sent.
    virtual uint32_t SendInput(uint32_t count, const SInputRecord* records, int32_t recordSize) = 0;
    // One key record of the keysym, pressed (down non-zero) or released, sent as SendInput sends.
    virtual uint32_t SendKey(uint32_t keysym, int32_t down) = 0;
    // Presses or releases Right Control for pinch zooming (see the engine).
    virtual uint32_t SendZoomKey(CZone* zone, uint32_t down, IQelPacket* packet) = 0;
    static int32_t IsZoomKeyDown() { return s_lZoomKeyDown; }
    virtual bool IsInputSuppressed() const = 0;
    virtual void SetInputSuppressed(bool suppressed) = 0;
    // Injected touch contacts; nothing on this platform (0).
    virtual int InjectTouchInput(uint32_t count, const STouchContact* contacts) = 0;
    // The behaviour flags of the window's application (GetApplicationFlags of the X layer).
    virtual uint32_t GetApplicationFlags(uint64_t window) = 0;
    virtual CCursorManager& GetCursorManager() = 0;

    // ---- Windows, the control panel and profiles ----

    // The daemon has no native window: the engine's window and the parent of its boxes are none.
    virtual HWND GetEngineWindow() const = 0;
    // Queues a window message for the engine's procedure on the GUI thread (it runs after the
    // current message has returned).
    virtual void PostEngineMessage(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
    virtual int PostAppMessage(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) = 0;
    virtual HWND GetControlPanelDialog() const = 0;
    // Asks the control panel to close its registered dialog: 1 when it confirmed, 0 otherwise.
    virtual int CloseControlPanelDialog() = 0;
    // Starts the control panel again after its dialog was closed for a display change.
    virtual int RestartControlPanel() = 0;
    // Applies the profile (see the engine): 1 when it was applied.
    virtual int LoadProfile(CProfile* profile, bool notify) = 0;
    // Runs the profiles dialog unless one is open. 1.
    virtual int ShowProfilesDialog() = 0;
    virtual int NotifyProfileEvent(int32_t kind, int32_t result, const wchar_t* profile,
                                   const wchar_t* description) = 0;
    virtual void OnTrayStubCommand() = 0;

    // ---- Settings ----

    virtual int IsGamepadPresent() = 0;
    virtual int SetGamepadScroll(int32_t value, int32_t load) = 0;
    virtual int32_t GetGamepadScroll() const = 0;

    // Engine-wide values read at the start and with the settings.
    uint32_t m_ulSwapEdgePullsForRTL = 1;
    uint32_t m_ulAutoRotation = 0;
    // The display's current rotation in degrees (0, 90, 180 or 270), as the last display change gave it.
    int32_t m_lDisplayAngle = 0;
    uint32_t m_ulUIStyle = kDefaultUIStyle;
    uint32_t m_ulOnOffNotificationFlags = 0;
    uint32_t m_ulScrollMethod = 0;
    uint32_t m_ulScrollMethodSpeed = 1000;
    // Set while a configuration dialog of the plug-in action is open: zones may ring the bell then.
    int32_t m_bDialogBusy = 0;
    // The tray's LED messages give control bars the alternate pattern while this is set.
    int32_t m_bAlternateLEDPattern = 0;
    // The listen flag: LED zones tied to it light while it is set (or while it is clear).
    int32_t m_bListenFlag = 0;
    // The lParam of the last plug-in value message.
    int64_t m_llPlugInValue = 0;
    // The configuration dialogs that are open.
    std::vector<CConfigDialog*> m_OpenDialogs;

    // Set by the profiles dialog while it is shown.
    static inline int32_t s_lProfilesDialogOpen = 0;

protected:
    // The engine object sets it when it is made and clears it when it goes.
    static inline CEngineServices* s_pCurrent = nullptr;
    // The last down value of SendZoomKey.
    static inline int32_t s_lZoomKeyDown = 0;
};

// The box the services show their texts with, on the GUI thread: QelMessageBox, or what a test puts
// in its place.
typedef int (*MessageBoxProc)(HWND parent, const wchar_t* text, const wchar_t* caption, long style);
extern MessageBoxProc g_pfnServiceMessageBox;

// The control panel's program, "RavlinCpl".
extern const wchar_t* const pszCONTROL_PANEL_PROGRAM;

// Starts the control panel's program from the daemon's folder, else from PATH, without a shell
// reading its command line: 0 when it started; otherwise a box naming the program is shown and the
// answer is 1.
int LaunchControlPanel();
// Leaves the page and the device the control panel is to open at in the user's registry (and the
// user's hive file), then starts it as LaunchControlPanel does.
int LaunchControlPanelAt(int32_t deviceHandle, const wchar_t* treeItemName);

// Shows text textId in a box kept on top; 0 when the text is empty, else 1. On another thread the
// box is handed to the GUI thread, in the order asked.
int ResourceMessageBox(int32_t textId, const wchar_t* caption, long style);
// Text textId as a format ("%s" takes a wide text), filled with the further arguments and cut to
// 2047 characters, in a box with the style as given; 0 when the text is empty or cannot be filled.
int ResourceMessageBoxFormat(int32_t textId, const wchar_t* caption, long style, ...);

// The first top-level X window of class "notifyiconoverflowwindow", whatever its title; 3 (no
// window) when there is none.
uint64_t FindNotifyIconOverflowWindow();
