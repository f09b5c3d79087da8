// A described push button: runs its action when pressed (the selected plug-in's configuration, a
// program, a confirmed write of its value, a note to the enhancements daemon) and is switched on,
// off, shown or hidden by its own dependencies and by the controls linked to it.
#pragma once

#include "QelCtrl.h"
#include "QelLabeledCtrl.h"
#include "QelVisibleCtrl.h"

#include <wx/button.h>

#include <string>
#include <vector>

class wxCommandEvent;
class wxFocusEvent;

class CQelButton : public wxButton, public CQelCtrl, public CQelLabeledCtrl, public CQelVisibleCtrl
{
public:
    static constexpr uint32_t kType = 1;
    // Setting ids from here up are commands, not settings.
    static constexpr uint32_t kFirstCommandId = 0xFFFF0000;
    // The daemon message of ActionType 9 and its lParam.
    static constexpr uint32_t kDaemonNotifyMessage = 0x8007;
    static constexpr int64_t kDaemonNotifyParam = 0x360000;

    // Reads "Path" and "CheckIoDependents"; a command id with a program path hides when disabled.
    CQelButton(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelButton() override;

    int CreateWindow(wxWindow* parent) override;
    int Show(int flag) override;
    int UpdateEnableState() override;
    // 2: enable state from a linked control (shown only at 5 when it hides); 3: the value.
    void OnLinkNotify(int code, void* value) override;
    void SetFocus() override;
    int IsEnabled() override;
    // A button's value is never written on a store.
    int StoreValue(CSettingsProps* settings) override;
    wxWindow* GetWindow() override;

    void OnClicked(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    // Every linked combo box hears kind 0 with the value 0.
    void NotifyLinkedComboBoxes();

    bool IsCommand() const { return m_dwIoctl >= kFirstCommandId; }

    std::vector<std::wstring> m_Path;
    uint32_t m_dwCheckIoDependents = 0;
    // What the button hands on as the sender of its write and its daemon message.
    uint64_t m_ullSenderId = 0;
    int m_bWindowCreated = 0;
};
