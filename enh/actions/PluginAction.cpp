#include "PluginAction.h"

#include "OrvaneModules.h"
#include "WinEmu.h"

int CPluginAction::SetOrvaneZoom(COrvaneZoom* module)
{
    m_pOrvaneZoom = module;
    if (!module)
        return 0;
    module->m_lBusy = 1;
    module->SetActive(0);
    ShowWindow(module->m_hWindow, SW_HIDE);
    return 1;
}

int CPluginAction::SetOrvaneScrolling(COrvaneScrolling* module)
{
    m_pOrvaneScrolling = module;
    return module ? 1 : 0;
}
