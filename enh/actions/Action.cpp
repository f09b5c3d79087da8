#include "Action.h"

#include "RavlinEnhXlib.h"

int CAction::IsCancelKeyDown()
{
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    if (!xlib)
        return 0;
    for (uint32_t keysym : kCancelKeys)
        if (xlib->IsKeyDown(keysym))
            return 1;
    return 0;
}
