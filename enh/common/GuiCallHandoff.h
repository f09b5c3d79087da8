// One D-Bus call at a time handed to the GUI thread: the D-Bus thread queues the work and waits,
// the GUI thread stores the result of the call it ran. Shared by the daemon's and the panel's
// servers.
#pragma once

#include <wx/thread.h>

#include <atomic>
#include <cstdint>

class CGuiCallHandoff
{
public:
    CGuiCallHandoff() : m_Condition(m_Lock) {}

    // Gives the call a number (never 0), runs queue(call) under the lock and waits until that
    // call's result is stored or stopping begins; 0 when stopping. The lock is held until the wait
    // releases it, so the result cannot be stored before the call waits and no wake-up is lost.
    template <class Queue>
    int64_t Call(Queue queue)
    {
        wxMutexLocker lock(m_Lock);
        if (m_bStopping)
            return 0;
        m_iLastCall = m_iLastCall == INT32_MAX ? 1 : m_iLastCall + 1;
        const int call = m_iLastCall;
        m_iPendingCall = call;
        m_bResultReady = false;
        queue(call);
        while (!m_bResultReady && !m_bStopping)
            m_Condition.Wait();
        const int64_t result = m_bResultReady ? m_iResult : 0;
        m_iPendingCall = 0;
        m_bResultReady = false;
        return result;
    }
    // On the GUI thread: the result of call; ignored for 0 (no caller waits) or a call that
    // no longer waits.
    void SetResult(int64_t result, int call);
    // From now on calls are answered 0 at once, a waiting one too.
    void SetStopping();
    bool IsStopping() const { return m_bStopping; }
    // A call waits for the GUI thread.
    bool IsWaiting();

private:
    wxMutex m_Lock;
    wxCondition m_Condition;
    std::atomic<bool> m_bStopping{false};
    // The call waiting for its result (0: none), the last call number given, whether it arrived.
    int m_iPendingCall = 0;
    int m_iLastCall = 0;
    bool m_bResultReady = false;
    int64_t m_iResult = 0;
};
