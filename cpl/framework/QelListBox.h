// A described list of fixed values of the control's setting and the plug-ins of its zone, the
// plug-ins placed where "Entries" holds the id 0.
#pragma once

#include "QelCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/listbox.h>

#include <vector>

class CQelListBox : public wxListBox, public CQelCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 8;
    static constexpr uint32_t kPlugInChoice = 1;

    // Reads "WarningStringId", "ContainerType" (1: plug-in choice, else index values), "Entries"
    // and "Associations".
    CQelListBox(CRegistryKey* key, CQelCtlMgr* manager);
    // Clears the selection before the window goes.
    ~CQelListBox() override;

    int CreateWindow(wxWindow* parent) override;
    int Show(int flag) override;
    int UpdateEnableState() override;
    void ValueToWindow() override;
    // Any kind: with the plug-in choice, configures the zone's plug-in.
    void OnLinkNotify(int code, void* value) override;
    wxWindow* GetWindow() override;
    void SetFocus() override;
    int IsEnabled() override;
    int LoadDefault(CSettingsProps* settings) override;

    void OnSelChange(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void UpdateLinked();

    uint32_t m_dwContainerType = kPlugInChoice;
    std::vector<int32_t> m_Entries;
    std::vector<int32_t> m_Associations;

private:
    void SelectEntry(int32_t index);

    bool m_bCreated = false;
};
