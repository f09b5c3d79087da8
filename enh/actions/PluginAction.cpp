#include "PluginAction.h"

#include "OrvaneModules.h"
#include "RavlinEnhXlib.h"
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

int CPluginAction::SetScrollAction(CScrollAction* scroll)
{
    m_pScrollAction = scroll;
    return scroll ? 1 : 0;
}

int CPluginAction::LoadSettings(CMultiLevelRegistryKey&) { return 1; }

int CPluginAction::SaveSettings(CMultiLevelRegistryKey&) { return 1; }

void CPluginAction::UpdateScreenBounds()
{
    int32_t width = 0;
    int32_t height = 0;
    CRavlinEnhXlib::GetInstance()->GetScreenSize(&width, &height);
    m_rcScreen = {0, 0, width - 1, height - 1};
}

const wchar_t* CPluginAction::GetActionName(int code)
{
    switch (code)
    {
    case 5: return L"RunApp";
    case 16: return L"BrowseURL";
    case 28: return L"KeyMacro";
    case 50: return L"SendWindowMessage";
    case 57: return L"MouseMacro";
    case 72: return L"ActivateQuillet";
    default: return L"";
    }
}
