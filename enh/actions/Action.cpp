#include "Action.h"

#include "ActionServices.h"

// ---- CAction ----

CActionServices& CAction::Services() const { return m_pServices ? *m_pServices : CActionServices::Default(); }

int CAction::IsCancelKeyDown()
{
    CActionServices& services = Services();
    for (uint32_t keysym : kCancelKeys)
        if (services.GetKeyState(keysym) & 0x8000)
            return 1;
    return 0;
}
