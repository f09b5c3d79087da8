// A described titled frame around other controls.
#pragma once

#include "QelCtrl.h"
#include "QelLabeledCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/statbox.h>

class CQelGroupBox : public wxStaticBox, public CQelCtrl, public CQelLabeledCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 6;
    // A UI text of three spaces: frames with it carry no title.
    static constexpr uint32_t kUntitledCaption = 1257;

    CQelGroupBox(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelGroupBox() override;

    int CreateWindow(wxWindow* parent) override;
    int UpdateEnableState() override;
    wxWindow* GetWindow() override;

private:
    bool m_bCreated = false;
};
