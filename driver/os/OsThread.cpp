#include "OsThread.h"

int CosThread::ScheduleThread(uint32_t delay, EThreadFlags flags, uint32_t workCode)
{
    if (delay != 0 || flags != eThreadFlagsNone)
        return 0;
    m_ulWorkCode = workCode;
    ThreadFunction();
    return 1;
}
