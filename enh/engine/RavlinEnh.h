// The daemon's engine: one object for the process, reached through s_pInstance, used only on the
// GUI thread and on threads that hold the GUI lock. It owns the device API object, the table of the
// plug-in library's functions, the managed devices, the actions and the enhancement log, and offers
// the zones, actions and tray their services: the one door for injected input (dropped while a real
// key held by the user asks for it), the zoom key, plug-in events, the control panel, message boxes
// and the profiles dialog. Its start-up and the driver's notifications come with the engine's
// start.
#pragma once

#include "Action.h"
#include "ApiCodes.h"
#include "InputInjection.h"
#include "ManagedPointingDeviceList.h"
#include "RavlinAPI.h"

#include <cstdint>

#ifndef QEL_HWND_DEFINED
#define QEL_HWND_DEFINED
typedef struct HWND__* HWND;
#endif

class CLogEntry;
class CLogger;
class COrvaneScrolling;
class COrvaneVisual;
class COrvaneZoom;
class CPluginAction;
class CZone;
class IQelAPI;
class IQelPacket;

// One touch contact to inject: pointer flags (0x10006 down, 0x20006 update, 0x40000 up), the
// position in screen pixels and the contact's identifier (0 the first finger, 1 the second).
struct STouchContact
{
    uint32_t flags;
    int32_t x;
    int32_t y;
    int32_t id;
};

class CRavlinEnh
{
public:
    // Room of the enhancement log.
    static constexpr int32_t kLogEntries = 100;
    // The driver request that makes the driver load its saved state.
    static constexpr int kReloadStateRequest = static_cast<int>(API_REQUEST_LOAD_STATE);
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

    // The first action of the list whose type test takes the type; else the one the list makes of
    // it (none for a type without an action class).
    virtual CAction* GetAction(uint32_t type);

    // ---- Input injection ----

    // 0 and nothing injected while input is suppressed; otherwise what the injection sent.
    uint32_t SendInput(uint32_t count, const SInputRecord* records, int32_t recordSize);
    // One key record of the keysym, pressed (down non-zero) or released, sent as SendInput sends.
    uint32_t SendKey(uint32_t keysym, int32_t down);
    // Presses or releases Right Control for pinch zooming. A pinch zone's device also gets the zoom
    // state as property 0x1000376 (1 at the start, 0 at the end), and its key is skipped while the
    // packet tells that a Control key is held already. The state is kept in every case.
    uint32_t SendZoomKey(CZone* zone, uint32_t down, IQelPacket* packet);
    static int32_t IsZoomKeyDown() { return s_lZoomKeyDown; }
    bool IsInputSuppressed() const { return m_bInputSuppressed != 0; }
    void SetInputSuppressed(bool suppressed) { m_bInputSuppressed = suppressed ? 1 : 0; }

    // ---- Plug-ins, devices and the driver ----

    // The plug-in library's SendPlugInEvent through the table; 0 while the table has no such entry.
    int SendPlugInEvent(int device, TP_ZoneID zone, int on);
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
    HWND GetControlPanelDialog() const { return m_hControlPanelDialog; }
    // Asks the control panel to close its registered dialog: 1 when it confirmed (the dialog is
    // forgotten then), 0 when no dialog is registered or the panel did not confirm (it stays
    // registered, so that callers do not restart the panel over it).
    int CloseControlPanelDialog();

    // ---- Settings and dialogs ----

    int IsGamepadPresent() { return m_DeviceList.IsGamepadDevice(); }
    // With load, value becomes the stored "GamepadScroll" of the user's RavlinEnh key when there is
    // one, else the current value; then it is the current value and stored. 1.
    int SetGamepadScroll(int32_t value, int32_t load);
    int32_t GetGamepadScroll() const { return m_lGamepadScroll; }
    // Runs the profiles dialog unless one is open, first hiding the tray's overflow window. On
    // another thread the dialog is handed to the GUI thread. 1.
    int ShowProfilesDialog();

    // ---- The enhancement log ----

    void AddLogEntry(CLogEntry* entry);
    // Writes the log to "/tmp/Enhancement.KTL"; 1 whether or not the file could be written.
    int DumpLog();
    CLogger* GetLogger() const { return m_pLogger; }

    // ---- Answers of this platform ----

    int IsScrollFlagsOverride() { return 0; }
    int InjectTouchInput(uint32_t count, const STouchContact* contacts);
    int PostAppMessage(HWND window, uint32_t message, uint64_t wParam, int64_t lParam);
    int NotifyProfileEvent(int32_t kind, int32_t result, const wchar_t* profile, const wchar_t* description);
    void OnTrayStubCommand() {}

    // ---- Members other parts reach ----

    CRavlinAPI& GetRavlinAPI() { return m_RavlinAPI; }
    IQelAPI* GetQelAPI() const { return m_pQelAPI; }
    CManagedPointingDeviceList& GetDeviceList() { return m_DeviceList; }
    CEnhActionList& GetActionList() { return m_ActionList; }
    CPluginAction* GetPluginAction() const { return m_pPluginAction; }
    HWND GetEngineWindow() const { return m_hEngineWindow; }

    // Set by the profiles dialog while it is shown.
    static int32_t s_lProfilesDialogOpen;

protected:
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
    COrvaneZoom* m_pOrvaneZoom;
    COrvaneScrolling* m_pOrvaneScrolling;
    COrvaneVisual* m_pOrvaneVisual;
    CEnhActionList m_ActionList;
    CManagedPointingDeviceList m_DeviceList;

    // The last down value of SendZoomKey.
    static int32_t s_lZoomKeyDown;
};
