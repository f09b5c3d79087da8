// An engine for the device and zone tests: the real engine object without its start, with a
// device API object that counts the persist requests (and answers what the test sets), the
// window timers on a manual clock and actions a test can take away.
#pragma once

#include "ManualTimers.h"
#include "QelAPI.h"
#include "RavlinEnh.h"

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
    CManualTimers& Timers() { return m_Timers; }

    // Actions of these types are missing (the zones bound to them do not initialise).
    CAction* GetAction(uint32_t type) override { return m_MissingActions.count(type) ? nullptr : CRavlinEnh::GetAction(type); }
    std::set<uint32_t> m_MissingActions;

private:
    CRecordingQelAPI* m_pApi;
    CManualTimers m_Timers;
};
