// The daemon's US English texts in the process's string manager, as the daemon's start loads them
// from its resource folder: the tray exists only with its tooltip text. The texts come from the
// build (QEL_DAEMON_TEXTS_DIR, set by the targets that use this) and are loaded once per process.
#pragma once

#include "StringMgr.h"

#include <string>

inline void LoadDaemonTexts()
{
    CStringMgr* texts = CStringMgr::GetInstance();
    if (texts->LoadString(1).empty())
        texts->LoadResourceFile(std::string(QEL_DAEMON_TEXTS_DIR) + "/libuitextUS.so");
}
