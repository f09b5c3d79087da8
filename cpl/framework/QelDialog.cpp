#include "QelDialog.h"

#include "QelCtrlListEntry.h"

#include <wx/button.h>

CQelDialog* CQelDialog::s_pRTFHelpDialog = nullptr;

CQelDialog::CQelDialog(CSettingsProps* settings, const wchar_t* keyPath, wxWindow* owner, int templateId)
    : wxDialog(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, kDialogStyle),
      CQelCtlMgr(keyPath),
      m_pOwner(owner),
      m_iTemplateId(templateId)
{
    m_pSettings = settings;
}

CQelDialog::~CQelDialog()
{
    if (s_pRTFHelpDialog == this)
        s_pRTFHelpDialog = nullptr;
}

int CQelDialog::Display(int flag)
{
    m_bDisplayed = 1;
    Show(flag != 0);
    return 1;
}

void CQelDialog::EnableApply(int flag)
{
    if (m_pApplyButton)
        m_pApplyButton->Enable(flag != 0);
}

void CQelDialog::EnableOwner(int flag)
{
    if (!m_pOwner)
        return;
    m_pOwner->Enable(flag != 0);
    CQelDialog* owner = dynamic_cast<CQelDialog*>(m_pOwner);
    if (!flag || !owner || !owner->m_pRoot)
        return;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = owner->m_pRoot->m_Children.GetFirst(&position); child;
         child = owner->m_pRoot->m_Children.GetNext(&position))
    {
        if (!child->m_bSupported)
            continue;
        child->LoadValue(owner->m_pSettings);
        child->UpdateEnableState();
    }
}

void CQelDialog::OnHelpBttn()
{
    if (!m_pRoot)
        return;
    CQelCtrl* last = m_pRoot;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = m_pRoot->m_Children.GetFirst(&position); child; child = m_pRoot->m_Children.GetNext(&position))
        last = child;
    last->RunAction(CQelCtrl::kActionHelp, this, wxEmptyString);
}

void CQelDialog::OnDefaults()
{
    EnableApplyButtons(this, 1);
    RestoreDefaults(m_pRoot, 1);
}

int ShowControlHelp(CQelDialog* /*dialog*/, CQelCtrl* control)
{
    if (!control)
        return 1;
    if (CQelDialog::s_pRTFHelpDialog && !CQelDialog::s_pRTFHelpDialog->IsDisplayed())
        CQelDialog::s_pRTFHelpDialog->Display(0);
    return 1;
}
