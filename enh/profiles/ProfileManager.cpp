#include "ProfileManager.h"

CProfileManager* CProfileManager::GetInstance()
{
    // Lives until the process ends: the engine's destructor may still ask for it.
    static CProfileManager* s_pInstance = new CProfileManager;
    return s_pInstance;
}
