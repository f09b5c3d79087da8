// A described radio button: either its own boolean setting (Subtype 0) or one value among the
// radio buttons that share a setting (Subtype 1, through the choice record), with the pictures
// that follow it. A button shown by the navigation tree keeps its state in the tree state.
#pragma once

#include "QelCtrl.h"
#include "QelLabeledCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/radiobut.h>

class wxCommandEvent;
class wxFocusEvent;

// What a Subtype 1 button exchanges with the settings model in place of the value record: the
// first three words are the on flag, the selected value and 1.
struct SQelChoiceRecord
{
    SCtrlValue m_Value = {};
    int32_t& OnFlag() { return m_Value.w[0]; }
    int32_t& Selected() { return m_Value.w[1]; }
};

class CQelRadioButton : public wxRadioButton, public CQelCtrl, public CQelLabeledCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 10;
    static constexpr uint32_t kTreeHostedFlag = 0x100;
    static constexpr uint32_t kSubtypeOwnValue = 0;
    static constexpr uint32_t kSubtypeChoice = 1;

    // Reads "ImageID", "ImageIDIndex", "DependencyType", "Group", "Value" and "Subtype".
    CQelRadioButton(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelRadioButton() override;

    int CreateWindow(wxWindow* parent) override;
    // The control base's Show, which loads the value, is the one callers mean.
    using CQelCtrl::Show;
    int UpdateEnableState() override;
    void ValueToWindow() override;
    wxWindow* GetWindow() override;
    void SetFocus() override;
    int IsEnabled() override;
    int ReadValue(CSettingsProps* settings) override;
    int LoadValue(CSettingsProps* settings) override;
    int LoadDefault(CSettingsProps* settings) override;
    int StoreValue(CSettingsProps* settings) override;
    // 0: cleared (and stored with Subtype 0); 3: the dependents follow a value that is on; other
    // kinds: cleared without a window update. The pointer is not read.
    void OnLinkNotify(int code, void* value) override;

    void SetChecked(int state);
    void OnClickedEvent(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void UpdateDependentImages();

    bool IsTreeHosted() const { return (m_dwConfigFlags & kTreeHostedFlag) != 0; }

    uint32_t m_dwImageID = 0;
    uint32_t m_dwImageIDIndex = 0;
    uint32_t m_dwDependencyType = 0;
    uint32_t m_dwGroup = 0;
    uint32_t m_dwValue = 0;
    uint32_t m_dwSubtype = 0;
    uint32_t m_dwTreeState = 0;
    SQelChoiceRecord m_Choice;
    int m_bWindowCreated = 0;

private:
    // Subtype 1's load and default: the record read, then whether it selects this button.
    int LoadChoice(CSettingsProps* settings, bool defaults);
};
