#include "EnhActionList.h"

#include "ActionServices.h"
#include "BounceBackAction.h"
#include "Flip3DAction.h"
#include "FrameAction.h"
#include "OrvaneModules.h"
#include "PluginAction.h"
#include "ScrollAction.h"
#include "TrayAction.h"
#include "VolumeControlAction.h"

CAction* CEnhActionList::NewPluginAction() { return new CPluginAction; }

CTrayAction* CEnhActionList::NewTrayAction() { return new CTrayAction; }

int CEnhActionList::InitializeTray(CTrayAction* tray) { return tray->Initialize(); }

CAction* CEnhActionList::CreateAction(uint32_t type)
{
    CAction* action = nullptr;
    switch (type)
    {
    case 0:
    case 9:
        action = new CAction(type);
        break;
    case CFrameAction::kType:
        action = new CFrameAction;
        break;
    case CPluginAction::kType:
        action = NewPluginAction();
        break;
    case CScrollAction::kType:
        action = new CScrollAction;
        break;
    case CTrayAction::kType:
    {
        CTrayAction* tray = NewTrayAction();
        // A tray that cannot work is not kept: the next request makes a new one.
        if (tray && !InitializeTray(tray))
        {
            delete tray;
            tray = nullptr;
        }
        action = tray;
        break;
    }
    case COrvaneZoom::kType:
    {
        CActionServices& services = m_pServices ? *m_pServices : CActionServices::Default();
        action = new COrvaneZoom(services.GetSystemMetric(CActionServices::kScreenWidth) / 2,
                                 services.GetSystemMetric(CActionServices::kScreenHeight) / 2);
        break;
    }
    case COrvaneScrolling::kType:
        action = new COrvaneScrolling;
        break;
    case CVolumeControlAction::kType:
        action = new CVolumeControlAction;
        break;
    case CFlip3DAction::kType:
        action = new CFlip3DAction;
        break;
    case CBounceBackAction::kType:
        action = new CBounceBackAction;
        break;
    default:
        return nullptr;
    }
    if (!action)
        return nullptr;
    action->SetServices(m_pServices);
    Lock();
    AddHead(action);
    Unlock();
    return action;
}
