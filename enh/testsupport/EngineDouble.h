// An engine for the device and zone tests: the real engine object without its start, with a
// device API object that counts the persist requests (and answers what the test sets), the window
// timers on a manual clock, application flags by window that count the questions, and actions the
// test puts at the head of the action list or takes away.
#pragma once

#include "ManualTimers.h"
#include "PluginAction.h"
#include "QelAPI.h"
#include "RavlinEnh.h"

#include <map>
#include <set>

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
