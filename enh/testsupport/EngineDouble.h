// An engine for the device and zone tests: the real engine object without its start, with a
// device API object that counts the persist requests (and answers what the test sets) and the
// window timers on a manual clock.
#pragma once

#include "ManualTimers.h"
#include "QelAPI.h"
#include "RavlinEnh.h"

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

private:
    CRecordingQelAPI* m_pApi;
    CManualTimers m_Timers;
};
