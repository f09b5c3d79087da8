// The plug-in action (action type 2): built-in and plug-in actions of the zones. Here is what the
// engine's start-up gives it: the scroll action, the OEM zoom and scrolling modules, its settings
// and the screen's bounds; its parameters and action runs come with the actions layer.
#pragma once

#include "Action.h"
#include "WinHelpers.h"

class CMultiLevelRegistryKey;
class COrvaneScrolling;
class COrvaneZoom;
class CScrollAction;

class CPluginAction : public CAction
{
public:
    static constexpr uint32_t kType = 2;

    CPluginAction() : CAction(kType), m_pScrollAction(nullptr), m_pOrvaneScrolling(nullptr), m_pOrvaneZoom(nullptr), m_rcScreen() {}

    // Keeps the scroll action the plug-in scrolling goes through; 1, or 0 for none.
    int SetScrollAction(CScrollAction* scroll);
    CScrollAction* GetScrollAction() const { return m_pScrollAction; }
    // The action's own settings are read with its parameters: 1.
    int LoadSettings(CMultiLevelRegistryKey& key);
    // Its parameters are saved where they change: nothing is written here, 1.
    int SaveSettings(CMultiLevelRegistryKey& key);
    // The screen as (0,0)-(width - 1, height - 1).
    void UpdateScreenBounds();
    const tagRECT& GetScreenBounds() const { return m_rcScreen; }

    // Keeps the module; 1, or 0 for none. A zoom module starts busy, inactive and hidden.
    int SetOrvaneZoom(COrvaneZoom* module);
    int SetOrvaneScrolling(COrvaneScrolling* module);
    COrvaneZoom* GetOrvaneZoom() const { return m_pOrvaneZoom; }
    COrvaneScrolling* GetOrvaneScrolling() const { return m_pOrvaneScrolling; }

private:
    CScrollAction* m_pScrollAction;
    COrvaneScrolling* m_pOrvaneScrolling;
    COrvaneZoom* m_pOrvaneZoom;
    tagRECT m_rcScreen;
};
