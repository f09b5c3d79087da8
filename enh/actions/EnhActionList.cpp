#include "Action.h"

#include "FrameAction.h"
#include "OrvaneModules.h"
#include "PluginAction.h"
#include "RavlinEnhXlib.h"
#include "ScrollAction.h"
#include "TrayAction.h"

CAction* CEnhActionList::CreateAction(uint32_t type)
{
    CAction* action = nullptr;
    switch (type)
    {
    // The volume (7), flip (10) and bounce-back (11) actions are plain actions until their classes
    // come, so that the zones bound to them stand.
    case 0:
    case 7:
    case 9:
    case 10:
    case 11:
        action = new CAction(type);
        break;
    case 1:
        action = new CFrameAction;
        break;
    case 2:
        action = new CPluginAction;
        break;
    case 3:
        action = new CScrollAction;
        break;
    case 4:
        action = new CTrayAction;
        break;
    case 5:
    {
        int32_t width = 0;
        int32_t height = 0;
        CRavlinEnhXlib::GetInstance()->GetScreenSize(&width, &height);
        action = new COrvaneZoom(width / 2, height / 2);
        break;
    }
    case 6:
        action = new COrvaneScrolling;
        break;
    default:
        return nullptr;
    }
    Lock();
    AddHead(action);
    Unlock();
    return action;
}
