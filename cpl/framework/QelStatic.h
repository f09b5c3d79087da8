// A described text: its caption, the product version, the device name, or a number a linked control
// sends it. The window is fitted to the text's width on the side its alignment keeps.
#pragma once

#include "QelCtrl.h"
#include "QelLabeledCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/stattext.h>

class CQelStatic : public wxStaticText, public CQelCtrl, public CQelLabeledCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 12;
    // Caption ids that stand for texts of the settings model.
    static constexpr uint32_t kProductVersionCaption = 1;
    static constexpr uint32_t kDeviceNameCaption = 120;
    static constexpr uint32_t kAlignCentre = 2;
    static constexpr uint32_t kAlignRight = 3;
    static constexpr uint32_t kStyleSunken = 1;

    // Reads "Alignment" (default 1) and "Style" (default 0).
    CQelStatic(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelStatic() override;

    int CreateWindow(wxWindow* parent) override;
    int UpdateEnableState() override;
    wxWindow* GetWindow() override;
    // 2: forced disable from *value; 3: the label becomes *value in decimal.
    void OnLinkNotify(int code, void* value) override;

    // A sunken frame without text: the layout checker takes it for a frame.
    int IsEmptyFrame();
    // The text the static shows for its caption id.
    wxString CaptionText();

    uint32_t m_dwAlignment = 1;
    uint32_t m_dwStyle = 0;

private:
    bool m_bCreated = false;
};

// Enables the control's window as the statics and pictures do: never with Visibility 0x01, else
// exactly when its dependencies hold. Returns what the dependencies gave.
int UpdateShowingCtrlEnableState(CQelCtrl* control);
