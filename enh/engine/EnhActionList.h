// The engine's list of actions: it makes every action type of the daemon on first demand, the tray
// and the OEM modules among them, and gives each the services it was told.
#pragma once

#include "Action.h"

#include <cstdint>

class CActionServices;
class CTrayAction;

class CEnhActionList : public CActionList
{
public:
    // The action of the type (0 and 9 plain actions, 1 frame, 2 plug-in, 3 scroll, 4 tray, 5 and 6
    // the OEM zoom and scrolling modules, 7 volume, 10 flip, 11 bounce-back) at the head of the list;
    // null for 8, 12 and above. A tray whose initialisation fails is deleted and null answered, so a
    // later request tries again.
    CAction* CreateAction(uint32_t type) override;

    // Every action made from now on gets these services (null: the daemon's layers).
    void SetServices(CActionServices* services) { m_pServices = services; }

protected:
    // The plug-in action and the tray, made and started here so that their classes can be put in
    // place (or a test's in their stead) without touching the factory.
    virtual CAction* NewPluginAction();
    virtual CTrayAction* NewTrayAction();
    // The tray's own initialisation: 0 when the tray cannot work.
    virtual int InitializeTray(CTrayAction* tray);

private:
    CActionServices* m_pServices = nullptr;
};
