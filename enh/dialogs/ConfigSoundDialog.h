// The sound dialog (dialog 183): the "Sound" parameter of a zone's action, a path typed or chosen
// with Browse, stored with the application profile's level on OK. GUI thread only.
#pragma once

#include "ConfigDialog.h"

#include <cstdint>

class CPluginAction;

class CConfigSoundDialog : public CConfigDialog
{
public:
    static constexpr int32_t kDialogId = 183;
    // Controls.
    static constexpr int32_t kBrowseButton = 3;
    static constexpr int32_t kTestButton = 4;
    static constexpr int32_t kSoundField = 1018;
    static constexpr int32_t kLabel = 1019;
    // Texts: the title, the label and Browse.
    static constexpr uint32_t kTitleText = 195;
    static constexpr uint32_t kLabelText = 196;
    static constexpr uint32_t kBrowseText = 40;
    // The field takes this many characters.
    static constexpr uint64_t kSoundLimit = 1023;

    CConfigSoundDialog(CPluginAction* owner, int32_t device, uint32_t zone);

    int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;

private:
    int32_t m_lZoneCode;
    int32_t m_lDeviceIndex;
    CPluginAction* m_pOwner;
};
