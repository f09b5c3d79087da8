// An engine for the device and zone tests: the real engine object without its start, with a
// device API object that counts the persist requests (and answers what the test sets), the window
// timers on a manual clock, application flags by window that count the questions, the plug-in
// events and touch injections it is asked for, and actions the test puts at the head of the action
// list or takes away.
#pragma once

#include "ManualTimers.h"
#include "PluginAction.h"
#include "QelAPI.h"
#include "RavlinEnh.h"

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
};

class CEngineDouble : public CRavlinEnh
{
public:
    CEngineDouble()
    {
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

private:
    CRecordingQelAPI* m_pApi;
    CManualTimers m_Timers;
};
