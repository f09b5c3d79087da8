// An engine for the device and zone tests: the real engine object without its start, with a
// device API object that counts the persist requests (and answers what the test sets), the window
// timers on a manual clock, application flags by window that count the questions, the plug-in
// events and touch injections it is asked for, and actions the test puts at the head of the action
// list or takes away.
#pragma once

#include "DaemonTexts.h"
#include "ManualTimers.h"
#include "PluginAction.h"
#include "QelAPI.h"
#include "RavlinEnh.h"
#include "SlotDevices.h"

#include <map>
#include <set>
#include <vector>

class CRecordingQelAPI : public CLinuxQelAPI
{
public:
    HRESULT PersistState(int) override
    {
        ++m_lPersists;
        return m_PersistResult;
    }
    int m_lPersists = 0;
    HRESULT m_PersistResult = 0;

    // ---- Device slots: once a test sets one up, the API answers from the slots ----

    // The slot of the handle, which gets the handle property; the count covers it.
    SDeviceSlot& Slot(int handle)
    {
        m_bSlots = true;
        SDeviceSlot& slot = (*m_pSlots)[handle];
        slot.values[0x10000101] = handle;
        if (handle + 1 > m_lDeviceCount)
            m_lDeviceCount = handle + 1;
        return slot;
    }
    void RemoveSlot(int handle) { m_pSlots->erase(handle); }
    // The API answers from the slots, none set up yet.
    void UseSlots() { m_bSlots = true; }
    CDeviceSlots& Slots() { return *m_pSlots; }

    HRESULT GetProperty(int id, int* value) override
    {
        if (!m_bSlots)
            return CLinuxQelAPI::GetProperty(id, value);
        const auto found = m_Properties.find(id);
        if (id == 0x10000002 && found == m_Properties.end())
            return value && !m_bFailCount ? (*value = m_lDeviceCount, 0) : QEL_E_FAIL;
        if (!value || found == m_Properties.end())
            return QEL_E_FAIL;
        *value = found->second;
        return 0;
    }
    // The next slot after *position that matches (connection 0: any; type 0: any but kind 11).
    HRESULT FindDevice(int connection, int type, int* position) override
    {
        if (!m_bSlots)
            return CLinuxQelAPI::FindDevice(connection, type, position);
        ++m_lFinds;
        if (!position || m_bFailFind)
            return QEL_E_FAIL;
        for (const auto& entry : *m_pSlots)
        {
            const auto handle = entry.first;
            const auto& slot = entry.second;
            if (handle <= *position)
                continue;
            const auto value = [&slot](int id) {
                const auto found = slot.values.find(id);
                return found == slot.values.end() ? 0 : found->second;
            };
            const int slotType = value(0x10000102);
            if ((connection == 0 || value(0x10000103) == connection) && (type == 0 ? slotType != 11 : slotType == type))
            {
                *position = handle;
                return 0;
            }
        }
        *position = -1;
        return QEL_E_NOTFOUND;
    }
    HRESULT CreateDevice(int unused, IQelDevice** device) override
    {
        if (!m_bSlots)
            return CLinuxQelAPI::CreateDevice(unused, device);
        if (!device)
            return QEL_E_FAIL;
        *device = CSlotDevice::Create(m_pSlots);
        return 0;
    }
    HRESULT RestoreState(int unused) override
    {
        if (!m_bSlots)
            return CLinuxQelAPI::RestoreState(unused);
        ++m_lRestores;
        return 0;
    }

    // API properties other than the count; the count when none is put here.
    std::map<int, int> m_Properties;
    int m_lDeviceCount = 0;
    bool m_bFailFind = false;
    bool m_bFailCount = false;
    int m_lFinds = 0;
    int m_lRestores = 0;

private:
    bool m_bSlots = false;
    std::shared_ptr<CDeviceSlots> m_pSlots = std::make_shared<CDeviceSlots>();
};

class CEngineDouble : public CRavlinEnh
{
public:
    CEngineDouble()
    {
        LoadDaemonTexts();
        m_pQelAPI->Release();
        m_pApi = new CRecordingQelAPI;
        m_pApi->AddRef();
        m_pQelAPI = m_pApi;
    }

    CRecordingQelAPI& Api() { return *m_pApi; }
    // The plug-in action becomes the engine's own, as the engine's start makes it.
    CPluginAction* BindPluginAction()
    {
        return m_pPluginAction = dynamic_cast<CPluginAction*>(GetAction(CPluginAction::kType));
    }
    CManualTimers& Timers() { return m_Timers; }
    // The window the engine registers its plug-in with (none in the daemon).
    void SetEngineWindow(HWND window) { m_hEngineWindow = window; }

    // What the engine posts to its own procedure, kept in order; it is still posted.
    struct SPost
    {
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
        bool operator==(const SPost& other) const
        {
            return message == other.message && wParam == other.wParam && lParam == other.lParam;
        }
    };
    void PostEngineMessage(uint32_t message, uint64_t wParam, int64_t lParam) override
    {
        m_Posts.push_back({message, wParam, lParam});
        CRavlinEnh::PostEngineMessage(message, wParam, lParam);
    }
    std::vector<SPost> m_Posts;

    // The control panel's dialog: whether one is open for the next close, and the closes and
    // restarts asked for.
    int CloseControlPanelDialog() override
    {
        ++m_lDialogCloses;
        const int open = m_bDialogOpen ? 1 : 0;
        m_bDialogOpen = false;
        return open;
    }
    bool m_bDialogOpen = false;
    int m_lDialogCloses = 0;
    int m_lPanelStarts = 0;

    // Actions of these types are missing (the zones bound to them do not initialise).
    CAction* GetAction(uint32_t type) override { return m_MissingActions.count(type) ? nullptr : CRavlinEnh::GetAction(type); }
    std::set<uint32_t> m_MissingActions;

    // The flags of m_ApplicationFlags (0 for other windows); each question is counted.
    uint32_t GetApplicationFlags(uint64_t window) override
    {
        ++m_lApplicationFlagQueries;
        const auto found = m_ApplicationFlags.find(window);
        return found == m_ApplicationFlags.end() ? 0 : found->second;
    }
    std::map<uint64_t, uint32_t> m_ApplicationFlags;
    int m_lApplicationFlagQueries = 0;

    // Plug-in events as the zones send them, passed on to the plug-in library's table.
    struct SPlugInEvent
    {
        int device;
        uint32_t zone;
        int on;
        bool operator==(const SPlugInEvent& other) const
        {
            return device == other.device && zone == other.zone && on == other.on;
        }
    };
    int SendPlugInEvent(int device, TP_ZoneID zone, int on) override
    {
        m_PlugInEvents.push_back({device, static_cast<uint32_t>(zone), on});
        return CRavlinEnh::SendPlugInEvent(device, zone, on);
    }
    std::vector<SPlugInEvent> m_PlugInEvents;

    // Each touch injection's contacts, passed on to the engine's own (which does nothing here).
    int InjectTouchInput(uint32_t count, const STouchContact* contacts) override
    {
        m_TouchInjections.emplace_back(contacts, contacts + count);
        return CRavlinEnh::InjectTouchInput(count, contacts);
    }
    std::vector<std::vector<STouchContact>> m_TouchInjections;

    // The action is found first for its type from now on; the list owns it.
    template <class TAction>
    TAction* PutAction(TAction* action)
    {
        m_ActionList.Lock();
        m_ActionList.AddHead(action);
        m_ActionList.Unlock();
        return action;
    }

protected:
    int StartControlPanel() override { return ++m_lPanelStarts, 1; }

private:
    CRecordingQelAPI* m_pApi;
    CManualTimers m_Timers;
};
