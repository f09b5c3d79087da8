// The daemon's engine: one object for the process, reached through s_pInstance, used only on the
// GUI thread and on threads that hold the GUI lock. It owns the device API object, the table of the
// plug-in library's functions, the managed devices, the actions and the enhancement log, and offers
// the zones, actions and tray their services: the one door for injected input (dropped while a real
// key held by the user asks for it), the zoom key, plug-in events, the control panel, message boxes
// and the profiles dialog. It is the device API's notification sink, started by message 0x47F, and
// keeps the daemon's own settings.
#pragma once

#include "ApiCodes.h"
#include "CursorManager.h"
#include "DisableIntPDIfExtPnpPDPresent.h"
#include "EngineServices.h"
#include "EnhActionList.h"
#include "InputInjection.h"
#include "ManagedPointingDeviceList.h"
#include "PluginAction.h"
#include "QelAPI.h"
#include "RavlinAPI.h"
#include "WinHelpers.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

class CConfigDialog;
class CHelp;
class CFrameAction;
class CLogEntry;
class CLogger;
class CScrollAction;
class CTrayAction;
class COrvaneScrolling;
class COrvaneVisual;
class COrvaneZoom;
class CPluginAction;
class CProfile;
class CZone;
class IQelAPI;
class IQelPacket;

// The engine implements the view the layers below it have of it (EngineServices.h).
class CRavlinEnh : public _IQelAPIEvents, public CEngineServices
{
public:
    // Room of the enhancement log.
    static constexpr int32_t kLogEntries = 100;
    // The driver request that makes the driver load its saved state, and the one that makes it
    // load its defaults.
    static constexpr int kReloadStateRequest = static_cast<int>(API_REQUEST_LOAD_STATE);
    static constexpr int kLoadDefaultStateRequest = static_cast<int>(API_REQUEST_LOAD_DEFAULT_STATE);
    // Device API properties: the driver's version, and a stick's option bits with the bit the
    // daemon clears at its exit.
    static constexpr int kDriverVersionProperty = 0x10000001;
    static constexpr int kOptionBitsProperty = 0x1000010E;
    static constexpr uint32_t kStickOptionBit = 0x40;
    // The texts of the box that says the driver cannot be reached, and its caption.
    static constexpr int32_t kDriverWarningText = 167;
    static constexpr int32_t kDriverWarningCaption = 166;
    // Device property of the pinch zoom state.
    static constexpr int kPinchZoomProperty = ITEM_EMULATED_CTRL_KEY;
    // The control panel's message that closes the dialog it registered.
    static constexpr uint32_t kCloseDialogMessage = 16;
    // Right Control, the zoom key.
    static constexpr uint32_t kZoomKeysym = 0xFFE4;

    CRavlinEnh();
    virtual ~CRavlinEnh();
    CRavlinEnh(const CRavlinEnh&) = delete;
    CRavlinEnh& operator=(const CRavlinEnh&) = delete;

    // The engine of the process: the last one made, none once it is gone.
    static CRavlinEnh* s_pInstance;

    // The device API's notification sink: every driver notification arrives here, on the device
    // API's notification thread.
    HRESULT OnQelAPINotify(uint32_t reason) override { return static_cast<HRESULT>(OnQelAPINotification(reason)); }
    // One driver notification, on the device API's notification thread while it holds the lock
    // that device objects take when they are made or released: the reason is queued for the GUI
    // thread, which the engine's objects belong to, and the answer is 0 at once. This thread never
    // waits for the GUI thread, which may be waiting for that lock. Until the engine's start has
    // made its tray action, notifications are ignored.
    virtual int64_t OnQelAPINotification(uint32_t reason);
    // On the GUI thread: the queued notifications' work, one after the other in arrival order.
    void RunPendingNotifications();
    // The reaction to one driver notification, on the GUI thread. Every reason but 1, 2, 4, 8, 16,
    // 32, 256, 512, 2048 and 4096, as a whole number, does nothing.
    void RunNotification(uint32_t reason);
    // Notifications queued and not yet run.
    size_t GetPendingNotificationCount();
    // The first action of the list whose type test takes the type; else the one the list makes of
    // it (none for a type without an action class).
    CAction* GetAction(uint32_t type) override;

    // ---- Start-up ----

    // Message 0x47F. Opens the driver: when it does not answer, the warning count goes down and
    // the box shows when it reaches 0, and the engine stays not started. Otherwise the engine
    // becomes the notification sink and starts (Initialize): the started flag on success, the
    // exiting flag and the quit request on failure. Once started, nothing more happens. 1.
    int StartEngine();
    // The engine's start proper: 1, or 0 as soon as a step fails (the daemon then ends).
    int Initialize();
    // The start-up's command line (the program's arguments joined by blanks): "/L" or "-L" in any
    // case, then any run of the letters R and S, then optionally "[path]", writes the diagnostics
    // report: to the path as typed, else under the default name with the outcome shown. The text is
    // upper-cased in place. 1 to go on with the start-up: no such option, or the driver answered
    // the device API; 0 otherwise.
    int ProcessCommandLine(std::wstring& commandLine);
    // "ShowDriverWarning", read by the application's start-up.
    void SetDriverWarningCount(uint32_t count) { m_ulDriverWarningCount = count; }
    uint32_t GetDriverWarningCount() const { return m_ulDriverWarningCount; }

    // ---- The daemon's settings ----

    // Reads the engine's settings and those of its actions and features from HKCU (with the user's
    // level), HKLM "...\RavlinEnh\Linux" and HKLM "Software\Qelvaro\RavlinEnh", in this order.
    // 1 when every value was read and every load succeeded; 0 without the machine key.
    int LoadSettings(bool withUserLevel);
    // Writes the engine's, the actions' and the devices' settings and the plug-in bindings to the
    // user's hive and stores its file. 1, and the profile marked modified, only when all of it
    // succeeded.
    int PersistState();
    // Reloads the user's hive file, reverts the plug-in bindings and reads the settings of the
    // engine and the devices again; 0 when the file does not reload (nothing else happens then).
    int RestoreState(bool withUserLevel);
    // With wait, waits (tries, pauseMilliseconds apart) for the user's hive before the driver loads
    // its saved state; without, the driver loads its defaults. Then RestoreState(wait).
    int RestoreDriverState(bool wait, int tries = 50, uint32_t pauseMilliseconds = 100);
    // Every key below the user's "...\RavlinEnh\ZoneConfig" with "ConfigFlags" gets
    // "UserZoneFlags" = ConfigFlags & 0xF6FF in its place; the user's hive file is stored.
    void ConvertZoneConfigFlags();

    // ---- Items the daemon holds for the devices (messages 0x8005 to 0x8007) ----

    // The item number is bits 16 to 31 of the item word; a set carries the value as a signed 16-bit
    // number in its low 16 bits. Items the engine does not hold itself are the zones' of the device
    // with the handle.
    int32_t GetDaemonItemDefault(int32_t handle, int64_t itemWord);
    int32_t GetDaemonItem(int32_t handle, int64_t itemWord);
    int32_t SetDaemonItem(int32_t handle, int64_t itemWord, int16_t value);

    // ---- Profiles and the control panel's window ----

    // Applies the profile's hive files with packet handling suspended, then reloads the driver's
    // and (after this returns, by message 0x8008) the daemon's settings; the control panel's
    // registered dialog is closed and, when the panel is known, it restarts at its next close.
    // 1 when the profile was applied; 0 for none or a failed apply (a box names the profile).
    int LoadProfile(CProfile* profile, bool notify) override;
    // Message 0x8017: the control panel tells its window (kept as an opaque value), or 0 when it
    // closes; with a restart pending it is started again. 1.
    int OnControlPanelWindow(uint64_t window);
    // The box text of a profile that could not be applied (caption: text 2311), with its name.
    static std::wstring ProfileFailureText(const wchar_t* profileName);
    static constexpr int32_t kProfilesCaption = 2311;

    // ---- Input injection ----

    // 0 and nothing injected while input is suppressed; otherwise what the injection sent.
    uint32_t SendInput(uint32_t count, const SInputRecord* records, int32_t recordSize) override;
    // One key record of the keysym, pressed (down non-zero) or released, sent as SendInput sends.
    uint32_t SendKey(uint32_t keysym, int32_t down) override;
    // Presses or releases Right Control for pinch zooming. A pinch zone's device also gets the zoom
    // state as property 0x1000376 (1 at the start, 0 at the end), and its key is skipped while the
    // packet tells that a Control key is held already. The state is kept in every case.
    uint32_t SendZoomKey(CZone* zone, uint32_t down, IQelPacket* packet) override;
    bool IsInputSuppressed() const override { return m_bInputSuppressed != 0; }
    void SetInputSuppressed(bool suppressed) override { m_bInputSuppressed = suppressed ? 1 : 0; }

    // ---- Plug-ins, devices and the driver ----

    // The plug-in library's SendPlugInEvent through the table; 0 while the table has no such entry.
    int SendPlugInEvent(int device, TP_ZoneID zone, int on) override;
    int SuspendDevices(int32_t handle);
    // Waits until the user's registry can be opened (tries, pauseMilliseconds apart), then asks the
    // driver to load its saved state, also when the registry never appeared.
    void ReloadDriverState(int tries = 50, uint32_t pauseMilliseconds = 100);
    // The OEM style's modules: the visual one, then the zoom and scrolling actions handed to the
    // plug-in action. 1, or 0 as soon as an action is missing or its hand-over fails.
    int InitOrvaneModules();

    // ---- The control panel ----

    // Registers (or, with none, forgets) the control panel's settings dialog and its device.
    void SetControlPanelDialog(HWND dialog, int32_t deviceHandle);
    HWND GetControlPanelDialog() const override { return m_hControlPanelDialog; }
    // Asks the control panel to close its registered dialog: 1 when it confirmed (the dialog is
    // forgotten then), 0 when no dialog is registered or the panel did not confirm (it stays
    // registered, so that callers do not restart the panel over it).
    int CloseControlPanelDialog() override;
    // Starts the control panel again after its dialog was closed for a display change.
    int RestartControlPanel() override { return StartControlPanel(); }

    // ---- Settings and dialogs ----

    int IsGamepadPresent() override { return m_DeviceList.IsGamepadDevice(); }
    // With load, value becomes the stored "GamepadScroll" of the user's RavlinEnh key when there is
    // one, else the current value; then it is the current value and stored. 1.
    int SetGamepadScroll(int32_t value, int32_t load) override;
    int32_t GetGamepadScroll() const override { return m_lGamepadScroll; }
    // Runs the profiles dialog unless one is open, first hiding the tray's overflow window. On
    // another thread the dialog is handed to the GUI thread. 1.
    int ShowProfilesDialog() override;

    // ---- The enhancement log ----

    void AddLogEntry(CLogEntry* entry) override;
    // Writes the log to "/tmp/Enhancement.KTL"; 1 whether or not the file could be written.
    int DumpLog();
    CLogger* GetLogger() const { return m_pLogger; }

    // ---- Answers of this platform ----

    int IsScrollFlagsOverride() { return 0; }
    // The behaviour flags of the window's application (GetApplicationFlags of the X layer).
    uint32_t GetApplicationFlags(uint64_t window) override;
    // Injected touch contacts; nothing on this platform (0).
    int InjectTouchInput(uint32_t count, const STouchContact* contacts) override;
    int PostAppMessage(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;
    int NotifyProfileEvent(int32_t kind, int32_t result, const wchar_t* profile, const wchar_t* description) override;
    void OnTrayStubCommand() override {}

    // ---- Members other parts reach ----

    CRavlinAPI& GetRavlinAPI() override { return m_RavlinAPI; }
    IQelAPI* GetQelAPI() const override { return m_pQelAPI; }
    CManagedPointingDeviceList& GetDeviceList() override { return m_DeviceList; }
    CDeviceLookup& GetDeviceLookup() override { return m_DeviceList; }
    CEnhActionList& GetActionList() { return m_ActionList; }
    CPluginAction* GetPluginAction() const override { return m_pPluginAction; }
    CScrollAction* GetScrollAction() const override { return m_pScrollAction; }
    CTrayAction* GetTrayAction() const { return m_pTrayAction; }
    CFrameAction* GetFrameAction() const { return m_pFrameAction; }
    HWND GetEngineWindow() const override { return m_hEngineWindow; }
    CDisableIntPDIfExtPnpPDPresent& GetDisableIntPD() override { return m_DisableIntPD; }
    CHelp* GetHelp() const { return m_pHelp; }
    CCursorManager& GetCursorManager() override { return m_CursorManager; }

    // Engine-wide values read at the start and with the settings (those the layers below read are
    // the view's).
    uint32_t m_ulIgnoreFirstOnOff;
    uint32_t m_ulCursorIconOnOff;
    uint32_t m_ulShowTips;
    uint32_t m_ulShowStrainslateErrors;
    uint32_t m_ulLastOnOffState;
    // Read and written by the LED code of the devices and zones; cleared by the start.
    uint32_t m_ulLEDBusy;
    uint32_t m_ulItem124;
    uint32_t m_ulFirstOnOffSeen;
    // The control panel's window as message 0x8017 gave it: a value of another process, kept only to
    // know whether the panel runs (0: not known); it is never used as a window here.
    uint64_t m_ullControlPanelWindow;
    // Set by a profile load while the panel is known: the panel's next 0x8017 without a window
    // (it closes) starts it again, so that it shows the profile's settings.
    uint32_t m_ulRestartPending;
    // Queues a window message for the engine's procedure on the GUI thread (it runs after the
    // current message has returned).
    void PostEngineMessage(uint32_t message, uint64_t wParam, int64_t lParam) override;

protected:
    // Asks the GUI thread to run the queued notifications; called from the notification thread,
    // it only queues.
    virtual void RequestNotificationRun();
    // The engine stops being the driver's notification sink and returns once no notification is
    // delivered to it any more; a class derived from the engine calls it before its own members go.
    void StopNotifications();
    // Starts the control panel's program (LaunchControlPanel).
    virtual int StartControlPanel();
    // Converts the user's stored zone values to zone flags unless "IsUsingZoneFlags" says they
    // were, then sets it and stores the user's hive.
    void CheckZoneFlags();
    // Reason 1's on/off tracking of the touchpad, control bar and stick.
    void TrackOnOffState();
    // The device of the kind whose connection kind is not 3, else the one whose kind is 3.
    CManagedPointingDevice* FindTouchPadAnyConnection();
    CManagedPointingDevice* FindStickAnyConnection();
    CManagedPointingDevice* FindControlBarAnyConnection();
    // Driver notifications waiting for the GUI thread, and whether the engine takes them yet (set
    // once the start has made the tray action).
    std::mutex m_NotificationLock;
    std::deque<uint32_t> m_PendingNotifications;
    std::atomic<bool> m_bAcceptNotifications;

    // The overlay's cursors; 1 when they are there.
    int LoadCursors() { return m_CursorManager.LoadCursors(); }
    // Reloads the user's hive from its files; 0 when a file could not be read.
    static int ReloadUserHive();

    uint32_t m_ulDriverWarningCount;
    // The engine is the device API's notification sink.
    bool m_bNotificationSink;
    CDisableIntPDIfExtPnpPDPresent m_DisableIntPD;
    CCursorManager m_CursorManager;
    // Held apart, so that this header stays free of the toolkit.
    CHelp* m_pHelp;
    // Non-zero: injected input is dropped. Set by the slider zone while Right Control and Space are
    // held, cleared for every packet and by the constructor.
    int32_t m_bInputSuppressed;
    int32_t m_lGamepadScroll;
    HWND m_hControlPanelDialog;
    int32_t m_lControlPanelDialogDevice;
    // The daemon has no native window: the engine's window and the parent of its boxes are none.
    HWND m_hEngineWindow;
    CRavlinAPI m_RavlinAPI;
    IQelAPI* m_pQelAPI;
    CLogger* m_pLogger;
    CPluginAction* m_pPluginAction;
    CScrollAction* m_pScrollAction;
    CTrayAction* m_pTrayAction;
    CFrameAction* m_pFrameAction;
    COrvaneZoom* m_pOrvaneZoom;
    COrvaneScrolling* m_pOrvaneScrolling;
    COrvaneVisual* m_pOrvaneVisual;
    CEnhActionList m_ActionList;
    CManagedPointingDeviceList m_DeviceList;
};
