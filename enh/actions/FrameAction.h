// The frame action (action type 1): keeps the pointer inside a frame while a zone asks for it. Here
// is what the engine's start uses; the confinement comes with the actions layer.
#pragma once

#include "Action.h"

class CFrameAction : public CAction
{
public:
    static constexpr uint32_t kType = 1;

    CFrameAction() : CAction(kType) {}

    // Ends the frame action's confinement of the pointer: 1, or 0 for no action.
    static int ReleaseCursorFrame(CFrameAction* frame) { return frame ? 1 : 0; }
};
