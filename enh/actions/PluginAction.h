// The plug-in action (action type 2): built-in and plug-in actions of the zones. Here is what the
// engine's start-up gives it (the scroll action, the OEM zoom and scrolling modules, its settings
// and the screen's bounds) and every operation the zones and devices call; its parameters, action
// runs, stick scrolling and zone clicks come with the actions layer, and until then those calls are
// kept, as "<operation> <arguments...>", in m_Calls and answer that nothing was done.
#pragma once

#include "Action.h"
#include "WinHelpers.h"

#include <string>
#include <vector>

class CManagedPointingDevice;
class CMultiLevelRegistryKey;
class COrvaneScrolling;
class COrvaneZoom;
class CScrollAction;
class CZone;

// The plug-in parameters loaded so far, indexed from 1: for a device's zone the value text of a
// value name and its number.
class CPlugInConfigCache
{
public:
    struct SEntry
    {
        int32_t device;
        int32_t zone;
        std::wstring valueText;
        std::wstring valueName;
        int32_t value;
    };

    static constexpr uint32_t kCapacity = 512;

    CPlugInConfigCache() : m_ulCount(0), m_ulCapacity(kCapacity), m_Entries(kCapacity) {}

    // Keeps the parameter text of a device's zone and action: in the entry that holds them
    // already, else in the next new one (at most 511), else in the first free one. The entry's
    // index, or 0 when the cache is full.
    uint32_t Set(int32_t device, int32_t zone, const wchar_t* valueText, const wchar_t* valueName, int32_t value)
    {
        uint32_t index = Find(device, zone, valueName);
        if (index == 0 && m_ulCount + 1 < m_ulCapacity)
            index = ++m_ulCount;
        for (uint32_t free = 1; index == 0 && free < m_ulCapacity && free < m_Entries.size(); ++free)
        {
            const SEntry& entry = m_Entries[free];
            if (entry.device == 0 && entry.zone == 0 && entry.valueText.empty() && entry.valueName.empty())
                index = free;
        }
        if (index == 0 || index >= m_Entries.size())
            return 0;
        m_Entries[index] = {device, zone, valueText ? valueText : L"", valueName ? valueName : L"", value};
        return index;
    }

    uint32_t GetCount() const { return m_ulCount; }
    uint32_t GetCapacity() const { return m_ulCapacity; }
    // The index of the first used entry of the device's zone with the value name; 0 for none. Only
    // places below the capacity are compared.
    uint32_t Find(int32_t device, int32_t zone, const wchar_t* valueName) const
    {
        if (!valueName)
            return 0;
        for (uint32_t index = 1; index <= m_ulCount && index < m_ulCapacity && index < m_Entries.size(); ++index)
        {
            const SEntry& entry = m_Entries[index];
            if (entry.device == device && entry.zone == zone && entry.valueName == valueName)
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

class CPluginAction : public CAction
{
public:
    static constexpr uint32_t kType = 2;

    // Action codes the zones and devices run.
    static constexpr int kStickScrollingCode = 27;
    static constexpr int kToggleButtonModeCode = 71;
    static constexpr int kSwitchZonePairCode = 74;

    CPluginAction()
        : CAction(kType), m_bSliding(0), m_pScrollAction(nullptr), m_pOrvaneScrolling(nullptr), m_pOrvaneZoom(nullptr),
          m_rcScreen()
    {
    }

    // Keeps the scroll action the plug-in scrolling goes through; 1, or 0 for none.
    int SetScrollAction(CScrollAction* scroll);
    CScrollAction* GetScrollAction() const { return m_pScrollAction; }
    // The action's own settings are read with its parameters: 1.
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

    // Start, end, configure and run one action code of a device's zone (RunAction: non-zero when
    // it ran), and the exchange of the left and right button zones' parameters.
    void PrepareAction(int device, uint32_t zone, int action) { Record("PrepareAction", device, zone, action); }
    void EndAction(int device, uint32_t zone, int action) { Record("EndAction", device, zone, action); }
    void ConfigureAction(int device, uint32_t zone, int action, bool defaults)
    {
        Record("ConfigureAction", device, zone, action, defaults ? 1 : 0);
    }
    virtual int RunAction(int device, uint32_t zone, int action, bool start)
    {
        Record("RunAction", device, zone, action, start ? 1 : 0);
        return 0;
    }
    void SwapButtonParameters(uint32_t buttonZone) { m_Calls.push_back("SwapButtonParameters " + std::to_string(buttonZone)); }

    // The stick-scroll direction (0 none, 1 and 2 horizontal, 4 and 8 vertical) of the device's
    // stick: 1 when it made its step.
    virtual int SetStickScrollType(uint32_t direction, CManagedPointingDevice* device)
    {
        (void)device;
        m_Calls.push_back("SetStickScrollType " + std::to_string(direction));
        return 0;
    }
    // Tells the plug-ins about the zone button and injects its press and release count times; 1
    // when it did.
    int SendZoneClicks(CZone* zone, uint32_t customZone, int count, int flag)
    {
        (void)zone;
        m_Calls.push_back("SendZoneClicks " + std::to_string(customZone) + " " + std::to_string(count) + " " +
                          std::to_string(flag));
        return 0;
    }
    // The name of an action code's parameter ("RunApp", "BrowseURL", "KeyMacro",
    // "SendWindowMessage", "MouseMacro", "ActivateQuillet"); empty for the other codes.
    static const wchar_t* GetActionName(int code);
    // Loads the parameter text of a device's zone and action into the parameter cache (the
    // machine's levels alone with defaultsOnly): 0 when the value was found (the number of its
    // suffix when found under that), -1 when it was not. Stores one (with the application
    // profile's level when appProfile is set): non-zero when the value was written. Until the
    // parameters come with the actions layer nothing is read or written (-1 and 0).
    virtual int LoadActionParameter(int device, uint32_t zone, const wchar_t* actionName, int defaultsOnly)
    {
        (void)actionName;
        Record("LoadActionParameter", device, zone, defaultsOnly);
        return -1;
    }
    virtual int SetActionParameter(int device, uint32_t zone, const wchar_t* text, const wchar_t* actionName,
                                   int appProfile)
    {
        (void)text, (void)actionName;
        Record("SetActionParameter", device, zone, appProfile);
        return 0;
    }
    // Ends scrolling on the "Plugin Zone" and its repeat timer: whether scrolling ran.
    int StopPluginZoneScroll() { return 0; }
    // Shows or hides the OEM zoom module.
    void ToggleOrvaneZoom(CManagedPointingDevice* device, int show, int force)
    {
        (void)device;
        m_Calls.push_back("ToggleOrvaneZoom " + std::to_string(show) + " " + std::to_string(force));
    }
    // Whether the device scrolls the OEM way (one of the OEM interface styles and the device's kind
    // in the engine's OEM scrolling mask).
    int IsOrvaneScrollDevice(void* ignored, CManagedPointingDevice* device) { return (void)ignored, (void)device, 0; }
    // The OEM-style scrolling's motion hook: nothing to do on this platform, 1.
    virtual int OnZoneMove(CZone* zone, int32_t dx, int32_t dy, int first, int second, int third)
    {
        return (void)zone, (void)dx, (void)dy, (void)first, (void)second, (void)third, 1;
    }

    std::vector<std::string> m_Calls;
    // Non-zero while a slider zone reports sliding.
    int32_t m_bSliding;
    CPlugInConfigCache m_ConfigCache;

private:
    void Record(const char* operation, int device, uint32_t zone, int action, int flag = -1)
    {
        m_Calls.push_back(std::string(operation) + " " + std::to_string(device) + " " + std::to_string(zone) + " " +
                          std::to_string(action) + (flag >= 0 ? " " + std::to_string(flag) : std::string()));
    }

    CScrollAction* m_pScrollAction;
    COrvaneScrolling* m_pOrvaneScrolling;
    COrvaneZoom* m_pOrvaneZoom;
    tagRECT m_rcScreen;
};
