#include "OsAPI.h"

#include "WinHelpers.h"

CosAPI::CosAPI() { InitializeCriticalSection(&m_mAPILock); }

CosAPI::~CosAPI() { DeleteCriticalSection(&m_mAPILock); }

int CosAPI::LockAPI() { return pthread_mutex_lock(&m_mAPILock) == 0 ? 1 : 0; }

int CosAPI::UnlockAPI() { return pthread_mutex_unlock(&m_mAPILock) == 0 ? 1 : 0; }
