// The plug-in action (action type 2): built-in and plug-in actions of the zones. Here is what the
// engine's start-up gives it: the OEM zoom and scrolling modules; its settings, parameters and
// action runs come with the actions layer.
#pragma once

#include "Action.h"

class COrvaneScrolling;
class COrvaneZoom;

class CPluginAction : public CAction
{
public:
    static constexpr uint32_t kType = 2;

    CPluginAction() : CAction(kType), m_pOrvaneScrolling(nullptr), m_pOrvaneZoom(nullptr) {}

    // Keeps the module; 1, or 0 for none. A zoom module starts busy, inactive and hidden.
    int SetOrvaneZoom(COrvaneZoom* module);
    int SetOrvaneScrolling(COrvaneScrolling* module);
    COrvaneZoom* GetOrvaneZoom() const { return m_pOrvaneZoom; }
    COrvaneScrolling* GetOrvaneScrolling() const { return m_pOrvaneScrolling; }

private:
    COrvaneScrolling* m_pOrvaneScrolling;
    COrvaneZoom* m_pOrvaneZoom;
};
