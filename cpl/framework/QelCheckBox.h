// A described check box: shows a boolean setting, refuses to switch off the last of a set of
// alternatives, and drives its pictures and linked controls from its state. A box shown by the
// navigation tree keeps its state in the tree state instead of a window of its own.
#pragma once

#include "QelCtrl.h"
#include "QelLabeledCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/checkbox.h>

class wxCommandEvent;
class wxFocusEvent;

class CQelCheckBox : public wxCheckBox, public CQelCtrl, public CQelLabeledCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 2;
    // The last-on warning's text, its US text mentions the "Primary Click" action.
    static constexpr uint32_t kLastOnWarningText = 1521;
    // "ConfigFlags" bit of a box the navigation tree shows.
    static constexpr uint32_t kTreeHostedFlag = 0x100;
    // The box that mirrors the first of two settings which reads on.
    static constexpr uint32_t kMirrorSetting = 0x1000433;
    static constexpr uint32_t kMirroredFirst = 0x1000430;
    static constexpr uint32_t kMirroredSecond = 0x1000431;

    // Reads "WarningStringId", "ImageID", "ImageIDIndex", "ImageIDIndexUncheck", "DependencyType".
    CQelCheckBox(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelCheckBox() override;

    int CreateWindow(wxWindow* parent) override;
    // The control base's Show, which loads the value, is the one callers mean.
    using CQelCtrl::Show;
    int UpdateEnableState() override;
    void ValueToWindow() override;
    // 2: forced disable; other kinds with a value: the value. The mirroring box reads its settings.
    void OnLinkNotify(int code, void* value) override;
    wxWindow* GetWindow() override;
    void SetFocus() override;
    int IsEnabled() override;

    // Ticks the box (state 1) or clears it; a tree-hosted box keeps it in the tree state.
    void SetChecked(int state);
    // The navigation tree's click on the box's item.
    void Toggle();
    void OnClickedEvent(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    // Switched off while the PrmActionDep settings say it is the last one on: warns and turns the
    // value back to 1. 1 when it did.
    int GuardLastOn();
    void UpdateDependentImages();

    bool IsTreeHosted() const { return (m_dwConfigFlags & kTreeHostedFlag) != 0; }

    uint32_t m_dwImageID = 0;
    uint32_t m_dwImageIDIndex = 0;
    uint32_t m_dwImageIDIndexUncheck = 0;
    uint32_t m_dwDependencyType = 0;
    uint32_t m_dwTreeState = 0;
    int m_bWindowCreated = 0;
};
