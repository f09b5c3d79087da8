// The profiles dialog (dialog 1242): while it is shown the engine knows it is open, so that the
// tray and the daemon's messages open no second one. Its pages come with the profiles.
#pragma once

#include "ConfigDialog.h"

class CProfilesConfigDlg : public CConfigDialog
{
public:
    static constexpr int32_t kDialogId = 1242;

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
};
