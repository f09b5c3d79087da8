#include "QelButton.h"

#include "DBusEnhClient.h"
#include "Localizer.h"
#include "QelCtrlSettings.h"
#include "QelDescription.h"
#include "QelStandardCtrl.h"
#include "WinEmu.h"

#include <wx/event.h>

#include <memory>

namespace
{
std::wstring ReadText(CRegistryKey* key, const wchar_t* name)
{
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[kDescriptionTextBytes / sizeof(wchar_t)]());
    return GetDescriptionString(key, name, buffer.get(), kDescriptionTextBytes, L"");
}
}  // namespace

CQelButton::CQelButton(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelCtrl(key, manager), CQelLabeledCtrl(key), CQelVisibleCtrl(key),
      m_ullSenderId(QelStandardCtrl::NextSenderId())
{
    SplitString(ReadText(key, L"Path"), L' ', m_Path);
    m_dwCheckIoDependents = GetDescriptionDWORD(key, L"CheckIoDependents", 0);
    if (!m_bHideIfDisabled && IsCommand() && !m_Path.empty())
        m_bHideIfDisabled = 1;
}

CQelButton::~CQelButton() = default;

int CQelButton::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported)
        return 0;
    const int id = s_iNextId++;
    const RECT rect = CQelVisibleCtrl::GetRect();
    m_bWindowCreated = Create(parent, id, GetCaption(this), wxPoint(rect.left, rect.top),
                              wxSize(rect.right - rect.left, rect.bottom - rect.top), 0) ? 1 : 0;
    if (!m_bWindowCreated)
        return 0;
    RefreshFont();
    Show(0);
    Bind(wxEVT_BUTTON, &CQelButton::OnClicked, this, id);
    Bind(wxEVT_SET_FOCUS, &CQelButton::OnSetFocus, this, id);
    return 1;
}

int CQelButton::Show(int flag)
{
    const int shown = CQelCtrl::Show(flag);
    if (shown && m_dwToolTip)
        SetToolTipFromId(this, m_dwToolTip);
    return shown;
}

int CQelButton::UpdateEnableState()
{
    const int usable = EvaluateDependencies();
    if (!m_bWindowCreated)
        return usable;
    if (m_dwVisibility & kVisibilityNoValue)
    {
        Enable(false);
        return usable;
    }
    if (!IsCommand())
    {
        if (m_bHideIfDisabled && m_bShown)
            wxButton::Show(usable != 0);
        Enable(usable != 0);
        return usable;
    }
    if (m_LinkedCtrls.empty())
    {
        Enable(false);
        wxButton::Show(false);
        return usable;
    }
    if (usable && wxButton::IsEnabled())
    {
        if (m_Path.empty())
            Enable(true);
        else
            wxButton::Show(true);
    }
    else if (!m_Path.empty())
        wxButton::Show(false);
    else
        Enable(false);
    return usable;
}

void CQelButton::OnLinkNotify(int code, void* value)
{
    if (!value)
        return;
    int32_t v = *static_cast<int32_t*>(value);
    if (code == 2)
    {
        if (m_dwCheckIoDependents && !EvaluateDependencies())
            v = 0;
        if (!m_bWindowCreated)
            return;
        if (m_bHideIfDisabled)
            wxButton::Show(v == 5);
        Enable(v != 0);
    }
    else if (code == 3)
        Value() = v;
}

void CQelButton::SetFocus()
{
    if (m_bWindowCreated)
        wxButton::SetFocus();
}

int CQelButton::IsEnabled()
{
    return m_bWindowCreated && wxButton::IsEnabled() ? 1 : 0;
}

int CQelButton::StoreValue(CSettingsProps* /*settings*/)
{
    return 0;
}

wxWindow* CQelButton::GetWindow()
{
    return m_bWindowCreated ? this : nullptr;
}

void CQelButton::OnClicked(wxCommandEvent& /*event*/)
{
    EnableApplyButtons(GetParent(), 1);
    switch (m_dwActionType)
    {
    case 0:
        if (m_LinkedCtrls.size() == 1)
            m_LinkedCtrls.front()->OnLinkNotify(0, nullptr);
        break;
    case 1: case 2: case 3: case 4: case 5: case 11: case 12: case 13:
        RunAction(m_dwActionType, GetParent(), wxEmptyString);
        break;
    case 7:
    {
        if (m_dwChangeStateWarningTextID)
        {
            const wxString text = LoadResourceString(m_dwChangeStateWarningTextID);
            const wxString caption =
                m_dwChangeStateWarningCaptionID ? LoadResourceString(m_dwChangeStateWarningCaptionID) : wxString();
            if (QelMessageBox(HwndOf(this), text.wc_str(), caption.wc_str(), wxYES_NO | wxICON_QUESTION) !=
                kMessageBoxYes)
                return;
        }
        // The model hears which control wrote by an id of its own, never by an address.
        uint64_t sender = m_ullSenderId;
        QelCtrlSettings::SetValue(m_pSettings, m_dwIoctl, &m_Record.m_Value, &sender);
        NotifyLinkedComboBoxes();
        break;
    }
    case 9:
        if (CDBusEnhClient* daemon = CDBusEnhClient::s_pInstance)
            daemon->SendMessage(kDaemonNotifyMessage, m_ullSenderId, kDaemonNotifyParam);
        NotifyLinkedComboBoxes();
        break;
    }
}

void CQelButton::OnSetFocus(wxFocusEvent& event)
{
    QelStandardCtrl::ShowHelpOnFocus(this, event);
}

void CQelButton::NotifyLinkedComboBoxes()
{
    for (CQelCtrl* linked : m_LinkedCtrls)
        if (linked->m_dwType == kTypeComboBox)
        {
            int32_t zero = 0;
            linked->OnLinkNotify(0, &zero);
        }
}
