// A keyboard hook: how key strokes reach the devices and filters that asked for them. The driver
// object keeps the hooks; the keyboard monitor's strokes go to each in turn.
#pragma once

#include "QelList.h"

#include <cstdint>

// A hook: scan code, release flag (1 release, 0 press), driver clock time, user data.
typedef int (*PFN_KEYBOARD_HOOK)(uint32_t scanCode, uint32_t release, uint32_t time, void* userData);

struct CKeyboardHook
{
    CKeyboardHook(PFN_KEYBOARD_HOOK callback, void* userData) : m_pfnCallback(callback), m_pUserData(userData) {}

    PFN_KEYBOARD_HOOK m_pfnCallback;
    void* m_pUserData;
};

// A hook's handle: the list node that holds it.
typedef CListObject<CKeyboardHook>* HKEYBOARDHOOK;
