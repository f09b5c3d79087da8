#include "GuiCallHandoff.h"

void CGuiCallHandoff::SetResult(int64_t result, int call)
{
    wxMutexLocker lock(m_Lock);
    if (call == 0 || call != m_iPendingCall)
        return;
    m_iResult = result;
    m_bResultReady = true;
    m_Condition.Signal();
}

void CGuiCallHandoff::SetStopping()
{
    m_bStopping = true;
    wxMutexLocker lock(m_Lock);
    m_Condition.Broadcast();
}

bool CGuiCallHandoff::IsWaiting()
{
    wxMutexLocker lock(m_Lock);
    return m_iPendingCall != 0;
}
