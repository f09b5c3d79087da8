// The plug-in action (action type 2): built-in and plug-in actions of the zones. It holds what the
// engine's start-up gives it (the scroll action, the OEM zoom and scrolling modules, its settings
// and the screen's bounds), the per-zone action parameters (stored under the daemon's PlugInConfig
// key per device and trigger, cached and announced to the plug-in library as action handles), the
// stepping of slider zones bound to it, plug-in scrolling on a repeat timer and stick scrolling.
// The dispatcher runs the action codes the plug-in messages and the zones name: starting programs
// and URLs, key sequences and macros, scrolling, window-manager commands and setting toggles, with
// the running actions tracked per (device, zone, code); it also opens each code's configuration
// dialog. The latest dispatcher calls, and the button swaps the engine routes here, are kept as
// "<operation> <arguments...>" in m_Calls (the newest kCallTrace of them).
//
// Everything runs on the GUI thread or under the GUI lock; a configuration asked for on another
// thread is handed to the GUI thread.
#pragma once

#include "Action.h"
#include "PluginActionView.h"
#include "RegistryHive.h"
#include "WinHelpers.h"
#include "WinMsg.h"

#include <string>
#include <vector>

class CZoneDevice;
class CMultiLevelRegistryKey;
class CRegistryEx;
class COrvaneScrolling;
class COrvaneZoom;
class CScrollAction;
class CZone;

// The plug-in parameters loaded or stored so far, indexed from 1: for a device's zone and action
// name the parameter text, and whether it was looked up in the machine's levels alone. An entry's
// index is the action handle announced for the (device, zone) pair; entries are reused, never
// freed, while the action lives.
class CPlugInConfigCache
{
public:
    struct SEntry
    {
        int32_t device;
        int32_t zone;
        std::wstring valueText;
        std::wstring actionName;
        int32_t defaults;
    };

    static constexpr uint32_t kCapacity = 512;

    CPlugInConfigCache() : m_ulCount(0), m_ulCapacity(kCapacity), m_Entries(kCapacity) {}

    // Keeps the parameter text of a device's zone and action: in the entry that holds them
    // already, else in the next new one (at most 511), else in the first free one. The entry's
    // index, or 0 when the cache is full.
    uint32_t Set(int32_t device, int32_t zone, const wchar_t* valueText, const wchar_t* actionName, int32_t defaults)
    {
        uint32_t index = Find(device, zone, actionName);
        if (index == 0 && m_ulCount + 1 < m_ulCapacity)
            index = ++m_ulCount;
        for (uint32_t free = 1; index == 0 && free < m_ulCapacity && free < m_Entries.size(); ++free)
        {
            const SEntry& entry = m_Entries[free];
            if (entry.device == 0 && entry.zone == 0 && entry.valueText.empty() && entry.actionName.empty())
                index = free;
        }
        if (index == 0 || index >= m_Entries.size())
            return 0;
        m_Entries[index] = {device, zone, valueText ? valueText : L"", actionName ? actionName : L"", defaults};
        return index;
    }

    uint32_t GetCount() const { return m_ulCount; }
    uint32_t GetCapacity() const { return m_ulCapacity; }
    // The index of the first used entry of the device's zone with the action name; 0 for none. Only
    // places below the capacity are compared.
    uint32_t Find(int32_t device, int32_t zone, const wchar_t* actionName) const
    {
        if (!actionName)
            return 0;
        for (uint32_t index = 1; index <= m_ulCount && index < m_ulCapacity && index < m_Entries.size(); ++index)
        {
            const SEntry& entry = m_Entries[index];
            if (entry.device == device && entry.zone == zone && entry.actionName == actionName)
                return index;
        }
        return 0;
    }

    // The entry of an index Find gave; none for 0 or an index beyond the entries.
    const SEntry* GetEntry(uint32_t index) const
    {
        return index != 0 && index < m_Entries.size() ? &m_Entries[index] : nullptr;
    }

protected:
    uint32_t m_ulCount;
    uint32_t m_ulCapacity;
    // Slot 0 is never used.
    std::vector<SEntry> m_Entries;
};

class CPluginAction : public CPluginActionView
{
public:
    // Action codes the zones and devices run.
    static constexpr int kStickScrollingCode = 27;
    static constexpr int kToggleButtonModeCode = 71;
    static constexpr int kSwitchZonePairCode = 74;
    // The show-desktop action of the daemon's own plug-in "Ravlin".
    static constexpr int kShowDesktopCode = 56;

    // Where the parameters live, and how long a parameter text may be (wide characters with its
    // terminating zero); the button swap and the sound dialog read shorter texts.
    static constexpr const wchar_t* kPlugInConfigKey = L"Software\\Qelvaro\\RavlinEnh\\PlugInConfig";
    static constexpr uint32_t kParameterChars = 81920;
    static constexpr uint32_t kShortParameterChars = 4096;
    // The sound dialog's text control.
    static constexpr int32_t kSoundTextControl = 1018;
    // Plug-in scrolling's directions: 1 and 2 horizontal, 4 and 8 vertical.
    static constexpr uint32_t kScrollLeft = 1;
    static constexpr uint32_t kScrollRight = 2;
    static constexpr uint32_t kScrollUp = 4;
    static constexpr uint32_t kScrollDown = 8;
    static constexpr uint32_t kScrollDirectionBits = 0xF;
    // One scroll step's amount, and the step scale without a scrolling zone's own.
    static constexpr int32_t kScrollStepAmount = 19;
    static constexpr int32_t kDefaultStepScale = 256;

    CPluginAction();
    // The engine's plug-in action, the one its start made; none without an engine.
    static CPluginAction* OfEngine();
    ~CPluginAction() override;

    // Keeps the scroll action the plug-in scrolling goes through; 1, or 0 for none.
    int SetScrollAction(CScrollAction* scroll);
    CScrollAction* GetScrollAction() const { return m_pScrollAction; }
    // Reads "PlugInScrollScaled", "PlugInScrollSpeedMSPerLine", "NoDefaultRunAppURL",
    // "PlugInScrollDelay", "SoundConfigEnabled" and "4FVPositiveToggleDesktop" in this order, each
    // only while the reads before it succeeded (the interval and delay start from 75 and 500); the
    // three flags are kept in any case. Whether every read succeeded.
    int LoadSettings(CMultiLevelRegistryKey& key);
    // Its parameters are saved where they change: nothing is written here, 1.
    int SaveSettings(CMultiLevelRegistryKey& key);
    // The screen as (0,0)-(width - 1, height - 1).
    void UpdateScreenBounds();
    const tagRECT& GetScreenBounds() const { return m_rcScreen; }

    // Keeps the module; 1, or 0 for none. A zoom module starts busy, inactive and hidden.
    int SetOrvaneZoom(COrvaneZoom* module);
    int SetOrvaneScrolling(COrvaneScrolling* module);
    COrvaneZoom* GetOrvaneZoom() const { return m_pOrvaneZoom; }
    COrvaneScrolling* GetOrvaneScrolling() const { return m_pOrvaneScrolling; }

    // ---- The dispatcher (ActionDispatch.cpp, RunActions.cpp, ConfigureAction.cpp) ----

    class CActionTracker;
    class CActionTrackerList;

    // Action codes run are 0 to 89; any other answers 0 and runs nothing.
    static constexpr int kActionCodes = 90;
    // The plug-in messages' configure request, which a RunApp without a command line posts.
    static constexpr uint32_t kConfigureMessage = 0x9002;
    // Driver items: the toggle of code 35, the right double click of code 13.
    static constexpr int kToggleItem = 0x100013A;
    static constexpr int kRightDoubleClickItem = 0x1000097;
    // Keysyms of the browser keys.
    static constexpr uint32_t kControlRKeysym = 0xFFE4;
    static constexpr uint32_t kReloadKeysym = 0x52;
    static constexpr uint32_t kEscapeKeysym = 0xFF1B;
    static constexpr uint32_t kCloseKeysym = 0xFFC1;
    // Key-sequence value bits.
    static constexpr uint32_t kScanCodeSequence = 0x80000000u;
    static constexpr uint32_t kShortScanCode = 0x40000000u;
    static constexpr uint32_t kModifiedSequence = 0x20000000u;
    static constexpr uint32_t kTapSequence = 0x10000000u;
    // The trigger whose program dialog keeps a list of applications.
    static constexpr uint32_t kProgramListZone = 0x80000;
    // How many of the latest calls m_Calls keeps.
    static constexpr size_t kCallTrace = 256;

    // The start of a plug-in action (message 0x9000): loads the parameter of a named code; for 27
    // the first stick's "Stick Scrolling Zone" gives up its middle-button action and is forced on.
    // 1.
    int PrepareAction(int device, uint32_t zone, int action);
    // The plug-in action's stop (0x9001): the stop of a running start, then the scrolling zones
    // back to their regions (6, 47: that answer), plug-in scrolling stopped (7 to 10), the stick
    // zone's middle-button action back (27). 1 otherwise.
    int EndAction(int device, uint32_t zone, int action);
    // The stop half of RunAction: 0 when no start of the triple runs.
    int EndTrackedAction(int device, uint32_t zone, int action);
    // Opens the configuration dialog of the code (defaults: the machine's values): 0 while another
    // configuration runs, for a device that is not managed, or when a dialog is open already (the
    // bell rings then); else 1. On another thread it is handed to the GUI thread (1).
    int ConfigureAction(int device, uint32_t zone, int action, bool defaults);
    // Runs the start (start set) or the stop of a code of a device's zone: the code's answer; 0 for
    // a device that is not managed, a stop without a start, a code outside 0 to 89, or a device
    // that cannot be acquired.
    int RunAction(int device, uint32_t zone, int action, bool start) override;
    // 1 when a touch-injection zone of the device takes the trigger zone's gesture.
    int IsTouchInjectedGesture(uint32_t zone, CZoneDevice* device);
    // Runs the zone's parameter of the code ("RunApp": a launch list, "BrowseURL": one URL or
    // program); 0 when it is missing or blank, else the launch's answer.
    int RunConfiguredCommand(int device, uint32_t zone, int code);
    // The bound plug-in's key sequence pressed (start) or released; 0 without one.
    int PlayKeySequence(int device, uint32_t zone, int start);
    // Two clicks, right ones when the device's item 0x1000097 is set; 0 for no device.
    int DoubleClick(int device);
    // Whether the focused window's title or class names a web browser.
    static int IsBrowserInFront();
    // Flips the DWORD the bound plug-in names as "HKCU,<key path>,<value name>": whether the write
    // succeeded; 0 for any other text (ToggleRegistryText).
    int ToggleRegistryValue(int device, uint32_t zone);
    static int ToggleRegistryText(const wchar_t* text);
    // Codes 31 to 34: the stick's scroll mode and state on start, then the gesture test or the key
    // sequence.
    int SetStickModeAction(int device, int code, uint32_t zone, int start);
    // Plays the zone's stored macro: 1 when every event went out (an empty macro too).
    int PlayMacro(int device, uint32_t zone);
    // The OEM zoom module on (a stick with the module's flag) or off (another device). 1.
    int DriveOrvaneZoom(int device, int on);
    // The running actions.
    CActionTrackerList& GetRunningActions();

    // The configuration dialogs' identifiers.
    static constexpr int32_t kProgramDialog = 112;
    static constexpr int32_t kProgramListDialog = 113;
    static constexpr int32_t kKeyMacroDialog = 101;
    static constexpr int32_t kOemKeyMacroDialog = 182;
    static constexpr int32_t kSoundDialog = 183;
    static constexpr int32_t kMouseMacroDialog = 1023;
    // One configuration dialog to run: its identifier, the zone's parameter and its texts, the
    // parent (none unless it is one of the daemon's own windows) and the parameter load's answer.
    struct SConfigDialogRequest
    {
        int32_t dialogId;
        int device;
        uint32_t zone;
        std::wstring actionName;
        std::wstring initialText;
        uint32_t captionTextId;
        uint32_t groupTextId;
        int loadResult;
        HWND parent;
    };
    // Runs one configuration dialog modally on the GUI thread: its modal result.
    typedef int (*ConfigDialogOpener)(CPluginAction& owner, const SConfigDialogRequest& request);
    // The daemon's dialogs (their layer, dialogs/, defines it); tests put their own.
    static ConfigDialogOpener s_pfnOpenConfigDialog;
    // Set while a macro dialog runs, for the whole daemon.
    static int32_t s_bMacroDialogOpen;

    // ---- Parameters (PluginAction.cpp) ----

    // The name of an action code's parameter ("RunApp", "BrowseURL", "KeyMacro",
    // "SendWindowMessage", "MouseMacro", "ActivateQuillet"); empty for the other codes.
    static const wchar_t* GetActionName(int code);
    // The trigger's name followed by the action name: the zone must be one trigger bit exactly, or
    // a custom zone ("CustomZone" and its number); empty for any other zone.
    static std::wstring GetTriggerValueName(uint32_t zone, const wchar_t* actionName);
    // The value name of a zone's parameter: "ConfigID", the gesture number and the action name for
    // a gesture-group zone, else the trigger's; empty when the zone has none.
    static std::wstring GetParameterValueName(uint32_t zone, const wchar_t* actionName);
    // Opens (creating) the user's parameter key of the device's zone: the PlugInConfig key, the
    // device's key name, with appProfile the applied application profile's key, and the zone's
    // gesture-group subkey. 0 when no device has the handle or the key did not open.
    int OpenParameterKey(CRegistryEx& key, int device, uint32_t zone, int appProfile);
    // Reads the value into buffer (kParameterChars wide characters): 0 when found; for "KeyMacro"
    // and "MouseMacro" the name with "V001" is tried next (1 when found so); else -1 and an empty
    // buffer. A missing name or buffer answers -1.
    static int ReadParameterValue(CMultiLevelRegistryKey& keys, const wchar_t* valueName, wchar_t* buffer,
                                  const wchar_t* actionName);
    // Loads the parameter text of a device's zone and action into the parameter cache through the
    // device's PlugInConfig chain (the machine's levels alone with defaultsOnly) and announces the
    // entry as the zone's action handle (not for sound, LED pattern and window-message
    // parameters): what ReadParameterValue answered, -1 when no device has the handle.
    virtual int LoadActionParameter(int device, uint32_t zone, const wchar_t* actionName, int defaultsOnly);
    // Stores one in the user's key (with the application profile's level when appProfile is set),
    // then caches and announces it: non-zero when the value was written; 0, with nothing changed
    // (neither the key nor the cache), when no device has the handle, for a zone without a value
    // name and when the store refuses the text.
    virtual int SetActionParameter(int device, uint32_t zone, const wchar_t* text, const wchar_t* actionName,
                                   int appProfile);
    // Exchanges every named parameter of the left and right buttons of the device where either
    // has a text.
    void SwapButtonParameters(uint32_t device);
    // Stores the text of the sound dialog's control as the zone's "Sound" parameter (application
    // profile's level); 0, with nothing stored, when the control cannot be read.
    int SaveSoundParameter(HWND dialog, int device, uint32_t zone);

    // What one dialog's OK stores, taken back whole unless kept: the user's values, the parameter
    // cache and the zone's announced action handle as they were when the scope began. A dialog
    // whose second store is refused thus leaves the first one unmade too.
    class CParameterStoreScope
    {
    public:
        CParameterStoreScope(CPluginAction* owner, int device, uint32_t zone);
        ~CParameterStoreScope();
        CParameterStoreScope(const CParameterStoreScope&) = delete;
        CParameterStoreScope& operator=(const CParameterStoreScope&) = delete;
        // Every store went through: nothing is taken back.
        void Keep() { m_bKeep = true; }

    private:
        CPluginAction* m_pOwner;
        int m_lDevice;
        uint32_t m_ulZone;
        uint32_t m_ulHandle = 0;
        bool m_bSaved = false;
        bool m_bKeep = false;
        CRegistryMap m_UserValues;
        CPlugInConfigCache m_Cache;
    };

    // ---- The configuration dialogs' sound group (PluginSoundFields.cpp) ----

    // With SoundConfigEnabled: field 1018 shows the zone's cached "Sound" text, all selected and
    // limited to 1,023 characters; Browse (1021) and the group box (1002) get their texts. Without:
    // the sound controls are hidden, Cancel, OK and the extra control (0: none) move up under the
    // anchor control, and the dialog shrinks to end 20 pixels below them.
    void InitSoundControls(HWND dialog, int device, uint32_t zone, int32_t anchorControl, int32_t extraControl);
    // With SoundConfigEnabled: a file dialog for ".wav" files or any file, whose choice goes into
    // field 1018 as one shell word (MakeShellWord). 1 when a file was chosen.
    int BrowseSoundFile(HWND dialog);
    // The text of field 1018, at most 4,095 characters.
    static std::wstring ReadSoundField(HWND dialog);

    // ---- Zone steps and hooks (PluginZoneSteps.cpp) ----

    // A slider zone bound to this action reports its slide: kinds 0 and 5 begin (0), 1 and 6 step
    // (1), every other kind ends (4); withAppCheck steps only zones whose AppZoneFlags have 0x100.
    int Execute(CZone* zone, int kind, int32_t amount, IQelPacket* packet, int vertical, int32_t withAppCheck,
                int morePending) override;
    // count on/off pairs of plug-in events for the custom zone number of the zone's device; 1 when
    // any was sent.
    int SendZoneEvents(CZone* zone, uint32_t customZone, int count);
    // The edge pulls' zone clicks: the events of SendZoneEvents.
    int SendZoneClicks(CZone* zone, uint32_t customZone, int count, int flag)
    {
        Trace("SendZoneClicks " + std::to_string(customZone) + " " + std::to_string(count) + " " +
              std::to_string(flag));
        return SendZoneEvents(zone, customZone, count);
    }
    // Shows (on) or hides the OEM zoom module; 0 without a module or when a forced show finds it
    // busy.
    int ToggleOrvaneZoom(int direction, int on, int force);
    // Whether the device scrolls the OEM way: an OEM interface style and a touchpad with
    // "ScrollMethod" bit 0x2 or a stick (type 4) with bit 0x1.
    int IsOrvaneScrollDevice(void* ignored, CZoneDevice* device) override;
    void OnMiddleButtonAction(int32_t first, int32_t second) { (void)first, (void)second; }
    // The OEM-style scrolling's motion hook: nothing to do on this platform, 1.
    int OnZoneMove(CZone* zone, int32_t dx, int32_t dy, int first, int second, int third) override
    {
        return (void)zone, (void)dx, (void)dy, (void)first, (void)second, (void)third, 1;
    }

    // ---- Plug-in and stick scrolling (PluginScroll.cpp) ----

    // Turns a scroll direction on or off for the device's "Plugin Zone": the first direction makes
    // one step at once and starts the repeat timer, whose steps begin PlugInScrollDelay ms after
    // the start; the last one off stops it. 1 when scrolling runs or was changed, else 0.
    int StartPluginScroll(int device, uint32_t direction, int on);
    // One step in the active direction; 0 when scrolling must end.
    int PluginScrollStep(CZoneDevice* device);
    void OnPluginScrollTimer();
    static void OnPluginScrollTimerProc(HWND window, uint32_t message, uint64_t timerId, uint32_t time);
    // Ends plug-in scrolling and its timer: whether a timer was stopped (the first form does
    // nothing when none runs).
    int StopPluginZoneScroll() override;
    int StopPluginScroll();
    // A device that goes: plug-in scrolling on it ends (its timer too) without touching it.
    void ForgetScrollDevice(CZoneDevice* device);
    // The device plug-in scrolling runs on; none while it does not run.
    CZoneDevice* GetScrollDevice() const { return m_pScrollDevice; }
    // Stick scrolling on (1: vertical first, else horizontal, with the stick zone's scroll mode and
    // the device acquired: whether the acquire succeeded) or off (1). A handle of another device
    // takes the first stick; 0 without one.
    int StickScroll(int device, int on);
    // Begins scrolling on the stick's "Stick Scrolling Zone": 1 when the scroll action began.
    int StartStickScroll(uint32_t direction);
    // The stick zone's step in a direction: the scroll restarts when the axis changes (not in the
    // OEM styles) and shows its cursor. 1 when the step was made.
    int SetStickScrollType(uint32_t direction, CZoneDevice* device) override;

    // ---- State others read ----

    uint32_t GetScrollDirections() const { return m_ulScrollDirections; }
    uint32_t GetScrollStartTime() const { return m_ulScrollStartTime; }
    int32_t GetScrollAccumulator() const { return m_lScrollAccumulator; }
    int32_t GetScrollStepScale() const { return m_lScrollStepScale; }
    uint32_t GetScrollInterval() const { return m_ulPlugInScrollSpeedMSPerLine; }
    uint32_t GetScrollDelay() const { return m_ulPlugInScrollDelay; }
    int32_t IsPlugInScrollScaled() const { return m_bPlugInScrollScaled; }
    int32_t IsSoundConfigEnabled() const { return m_bSoundConfigEnabled; }
    int32_t Is4FVPositiveToggleDesktop() const { return m_b4FVPositiveToggleDesktop; }
    int32_t IsZoneHeld() const { return m_bZoneHold; }
    uint32_t GetHeldCustomZone() const { return m_ulHeldCustomZone; }
    // The repeat timer's id on the engine's window: the action itself.
    uint64_t ScrollTimerId() const { return reinterpret_cast<uint64_t>(this); }

    std::vector<std::string> m_Calls;
    CPlugInConfigCache m_ConfigCache;
    // Set while a parameter dialog is open, and while a configuration runs.
    int32_t m_bDialogGuard;
    int32_t m_bConfigureGuard;

protected:
    // Keeps a call line, dropping the oldest beyond kCallTrace.
    void Trace(std::string line)
    {
        m_Calls.push_back(std::move(line));
        if (m_Calls.size() > kCallTrace)
            m_Calls.erase(m_Calls.begin(), m_Calls.begin() + static_cast<std::ptrdiff_t>(m_Calls.size() - kCallTrace));
    }

private:
    void Record(const char* operation, int device, uint32_t zone, int action, int flag = -1)
    {
        Trace(std::string(operation) + " " + std::to_string(device) + " " + std::to_string(zone) + " " +
              std::to_string(action) + (flag >= 0 ? " " + std::to_string(flag) : std::string()));
    }
    // The code's start and stop behaviour (ActionDispatch.cpp).
    int RunStart(CZoneDevice* device, int handle, uint32_t zone, int code);
    int RunStop(CZoneDevice* device, int handle, uint32_t zone, int code);
    // Button mode off, unless the device is a control bar.
    static void LeaveButtonMode(CZoneDevice* device);
    // The zone's cached parameter text of the action name; empty when none is cached.
    std::wstring CachedText(int device, uint32_t zone, const wchar_t* actionName) const;
    // The managed device of the handle; none without an engine.
    static CZoneDevice* FindDevice(int handle);
    // Caches the text and announces the entry as the (device, zone) pair's action handle.
    void CacheParameter(int device, uint32_t zone, const wchar_t* text, const wchar_t* actionName, int defaults,
                        bool announce);
    // Begins the scroll action on a zone (kind 0 with a fresh packet): its answer.
    int BeginScroll(CZone* zone, bool vertical);
    // The zone of the scroll device that plug-in scrolling runs on.
    CZone* PluginZoneOf(CZoneDevice* device) const;

    COrvaneScrolling* m_pOrvaneScrolling;
    CScrollAction* m_pScrollAction;
    // The device plug-in scrolling runs on, and its handle, by which each step finds it again in
    // the engine's list: a device the list no longer holds is never stepped.
    CZoneDevice* m_pScrollDevice;
    int32_t m_lScrollDeviceHandle = -1;
    COrvaneZoom* m_pOrvaneZoom;
    int32_t m_bPlugInScrollScaled;
    int32_t m_b4FVPositiveToggleDesktop;
    int32_t m_lScrollStepScale;
    int32_t m_lScrollAccumulator;
    uint32_t m_ulPlugInScrollDelay;
    uint32_t m_ulPlugInScrollSpeedMSPerLine;
    // Non-zero while the repeat timer runs.
    uint32_t m_ulScrollStartTime;
    uint32_t m_ulScrollDirections;
    tagRECT m_rcScreen;
    int32_t m_bSoundConfigEnabled;
    uint32_t m_ulLastGesturePhase;
    int32_t m_bZoneHold;
    uint32_t m_ulHeldCustomZone;
    int32_t m_bZoneEventLatch;
    // Made on first use.
    CActionTrackerList* m_pRunningActions;
};
