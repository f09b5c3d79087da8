#include "ProfilesConfigDlg.h"

#include "CloseDialogs.h"
#include "EngineServices.h"
#include "Localizer.h"
#include "ProfileManager.h"

#include <wx/listctrl.h>

#include <cwchar>

namespace
{
constexpr uint32_t kTitleText = 1251;
constexpr uint32_t kLoadText = 1247;
constexpr uint32_t kSaveText = 1248;
constexpr uint32_t kHelpText = 3;
constexpr uint32_t kDeleteText = 1249;
constexpr uint32_t kCloseText = 12;
constexpr uint32_t kColumnText = 1252;
constexpr uint32_t kNewProfileText = 1253;
constexpr uint32_t kDeleteQuestionText = 1258;
constexpr uint32_t kSaveFailedText = 1265;
constexpr uint32_t kDriverCaptionText = 166;
constexpr uint32_t kBoxCaptionText = 186;
constexpr uint32_t kHelpContext = 1276;
constexpr long kOkBoxStyle = 4;
constexpr long kOkCancelBoxStyle = 20;
constexpr int32_t kProfileEventSave = 2;
constexpr int32_t kProfileEventDone = 1;
constexpr int32_t kProfileEventFailed = 2;
constexpr size_t kNewProfileEntryChars = 4094;
constexpr size_t kColumnTextChars = 4095;

void NotifySave(int32_t result, const CProfile* profile)
{
    if (CEngineServices* engine = CEngineServices::Current())
        engine->NotifyProfileEvent(kProfileEventSave, result, profile->GetDescription().c_str(),
                                   profile->GetName().c_str());
}
}  // namespace

CProfilesConfigDlg::CProfilesConfigDlg()
    : m_pList(nullptr), m_lSelected(-1), m_lListedCount(0), m_bSetOpenMark(false)
{
    m_szDescription[0] = L'\0';
}

CProfilesConfigDlg::~CProfilesConfigDlg()
{
    if (m_bSetOpenMark)
        CEngineServices::s_lProfilesDialogOpen = 0;
}

void CProfilesConfigDlg::FillList()
{
    m_lSelected = -1;
    m_sSelectedName.clear();
    CProfileManager* manager = CProfileManager::GetInstance();
    manager->RemoveIncompleteProfiles();
    m_Profiles = manager->GetProfileList();
    m_lListedCount = static_cast<int32_t>(m_Profiles.size());
    for (size_t index = 0; index < m_Profiles.size(); ++index)
    {
        const SListItem item = {0x1, static_cast<int32_t>(index), 0, 0, 0, m_Profiles[index]->GetDescription().c_str(),
                                0, 0, 0};
        ListView_InsertItem(m_pList, &item);
        if (m_Profiles[index] == manager->GetCurrentProfile())
        {
            m_lSelected = static_cast<int32_t>(index);
            m_sSelectedName = m_Profiles[index]->GetName();
        }
    }
    const std::wstring entry =
        (L"<" + LoadResourceString(kNewProfileText).ToStdWstring() + L">").substr(0, kNewProfileEntryChars);
    const SListItem item = {0x1, m_lListedCount, 0, 0, 0, entry.c_str(), 0, 0, 0};
    ListView_InsertItem(m_pList, &item);
}

void CProfilesConfigDlg::EnableButton(int32_t id, bool enable)
{
    EnableWindow(GetDlgItem(m_hWnd, id), enable ? 1 : 0);
}

void CProfilesConfigDlg::UpdateButtons()
{
    const int32_t count = static_cast<int32_t>(m_Profiles.size());
    if (m_lSelected >= 0 && m_lSelected < count)
    {
        EnableButton(kLoadButtonId, true);
        // Only the user's own profiles are saved over or deleted; a fixed one, or one of another
        // kind, is only loaded.
        const bool own = m_Profiles[m_lSelected]->GetType() == CProfile::kUser;
        EnableButton(kSaveButtonId, own);
        EnableButton(kDeleteButtonId, own);
        return;
    }
    m_lSelected = count;
    m_sSelectedName.clear();
    EnableButton(kSaveButtonId, CProfileManager::GetInstance()->GetMayKeepProfiles() != 0);
    EnableButton(kLoadButtonId, false);
    EnableButton(kDeleteButtonId, false);
}

void CProfilesConfigDlg::Refill()
{
    ListView_DeleteAllItems(m_pList);
    FillList();
}

void CProfilesConfigDlg::ShowSaveFailure()
{
    const wxString text = LoadResourceString(kSaveFailedText);
    const wxString caption = LoadResourceString(kDriverCaptionText);
    QelMessageBox(m_hWnd, text.wc_str(), caption.wc_str(), kOkBoxStyle);
}

int CProfilesConfigDlg::ActOnSelection(int action)
{
    CProfileManager* manager = CProfileManager::GetInstance();
    const std::vector<CProfile*> profiles = manager->GetProfileList();
    // A profile added, removed or renamed behind the dialog: the selection no longer says which.
    if (m_lSelected < 0 || m_lSelected >= static_cast<int32_t>(profiles.size()) ||
        static_cast<int32_t>(profiles.size()) != m_lListedCount || profiles[m_lSelected]->GetName() != m_sSelectedName)
        return 0;
    CProfile* profile = profiles[m_lSelected];
    switch (action)
    {
    case kLoad:
    {
        // A failed load is reported by the load's own box; the saved profile stays for another try.
        const int loaded = CEngineServices::Current() ? CEngineServices::Current()->LoadProfile(profile, true) : 0;
        Refill();
        return loaded;
    }
    case kSaveOver:
    {
        // The files keep their previous copy when a save fails, and so does the description.
        const std::wstring previous = profile->GetDescription();
        profile->SetDescription(m_szDescription);
        if (profile->Save())
        {
            manager->SetCurrentProfile(profile);
            Refill();
            NotifySave(kProfileEventDone, profile);
            return 1;
        }
        NotifySave(kProfileEventFailed, profile);
        profile->SetDescription(previous);
        Refill();
        ShowSaveFailure();
        return 0;
    }
    case kDelete:
        manager->DeleteProfile(profile);
        Refill();
        return 1;
    }
    return 0;
}

void CProfilesConfigDlg::OnSave()
{
    CProfileSaveDlg saveDialog(m_szDescription, m_sSelectedName);
    if (saveDialog.DialogBoxParam(nullptr, CProfileSaveDlg::kDialogId, m_hWnd, 0) != wxID_OK)
        return;
    CProfileManager* manager = CProfileManager::GetInstance();
    if (m_lSelected == m_lListedCount)
    {
        CProfile* created = manager->CreateProfile(m_szDescription, CProfile::kUser, true);
        if (created && created->Save())
        {
            Refill();
            NotifySave(kProfileEventDone, created);
            manager->SetSettingsChanged(0);
        }
        else if (created)
        {
            NotifySave(kProfileEventFailed, created);
            manager->DeleteProfile(created);
            ShowSaveFailure();
        }
    }
    else if (ActOnSelection(kSaveOver))
    {
        manager->SetSettingsChanged(0);
    }
    SelectItem(m_lSelected);
}

void CProfilesConfigDlg::SelectItem(int32_t item)
{
    ListView_SetItemState(m_pList, item, LVIS_SELECTED, LVIS_SELECTED);
}

void CProfilesConfigDlg::OnInitDialog(HWND window)
{
    if (CEngineServices::s_lProfilesDialogOpen)
        return;
    CEngineServices::s_lProfilesDialogOpen = 1;
    m_bSetOpenMark = true;
    SetWindowTextFromId(window, kTitleText);
    SetWindowTextFromId(GetDlgItem(window, kLoadButtonId), kLoadText);
    SetWindowTextFromId(GetDlgItem(window, kSaveButtonId), kSaveText);
    SetWindowTextFromId(GetDlgItem(window, kHelpButtonId), kHelpText);
    SetWindowTextFromId(GetDlgItem(window, kDeleteButtonId), kDeleteText);
    SetWindowTextFromId(GetDlgItem(window, kCloseButtonId), kCloseText);
    m_pList = dynamic_cast<wxGenericListCtrl*>(WindowOf(GetDlgItem(window, kListId)));
    if (!m_pList)
        return;
    RECT rect = {};
    GetWindowRect(window, &rect);
    const std::wstring header = LoadResourceString(kColumnText).ToStdWstring().substr(0, kColumnTextChars);
    const SListColumn column = {0x62, 0, static_cast<int32_t>(rect.right * 0.93), header.c_str(), 0, 0, -1};
    if (ListView_InsertColumn(m_pList, 0, &column) < 0)
        return;
    FillList();
    EnableButton(kLoadButtonId, false);
    EnableButton(kSaveButtonId, false);
    EnableButton(kDeleteButtonId, false);
    UpdateButtons();
    if (m_lSelected >= 0)
        SelectItem(m_lSelected);
    ::SetFocus(GetDlgItem(window, kCloseButtonId));
}

void CProfilesConfigDlg::OnItemChanged(const SListViewNotify* notify)
{
    if (notify->uNewState & LVIS_SELECTED)
    {
        m_lSelected = notify->iItem;
        m_sSelectedName = m_lSelected >= 0 && m_lSelected < static_cast<int32_t>(m_Profiles.size())
                              ? m_Profiles[m_lSelected]->GetName()
                              : std::wstring();
        UpdateButtons();
    }
    else if (notify->uNewState == 0)
    {
        m_lSelected = -1;
        m_sSelectedName.clear();
        EnableButton(kLoadButtonId, false);
        EnableButton(kSaveButtonId, false);
        EnableButton(kDeleteButtonId, false);
    }
}

int CProfilesConfigDlg::DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        MirrorIfRTL(window);
        OnInitDialog(window);
        return 1;
    case WM_NOTIFY:
    {
        const SListViewNotify* notify = reinterpret_cast<const SListViewNotify*>(lParam);
        if (!notify)
            return 0;
        if (notify->hdr.code == LVN_ITEMCHANGED)
        {
            OnItemChanged(notify);
            return 1;
        }
        if (notify->hdr.code == NM_DBLCLK && m_lSelected >= 0)
        {
            if (m_lSelected == m_lListedCount)
            {
                m_szDescription[0] = L'\0';
                OnSave();
            }
            else
            {
                ActOnSelection(kLoad);
                SelectItem(m_lSelected);
            }
            return 1;
        }
        return 0;
    }
    case WM_COMMAND:
        switch (static_cast<uint32_t>(wParam) & 0xFFFF)
        {
        case kLoadButtonId:
            ActOnSelection(kLoad);
            SelectItem(m_lSelected);
            CloseDialog(window);
            return 1;
        case kSaveButtonId:
            m_szDescription[0] = L'\0';
            if (m_lSelected >= 0 && m_lSelected < m_lListedCount)
                ListView_GetItemText(m_pList, m_lSelected, 0, m_szDescription,
                                     static_cast<int32_t>(CProfileSaveDlg::kDescriptionChars));
            OnSave();
            return 1;
        case kDeleteButtonId:
        {
            const wxString text = LoadResourceString(kDeleteQuestionText);
            const wxString caption = LoadResourceString(kBoxCaptionText);
            if (QelMessageBox(window, text.wc_str(), caption.wc_str(), kOkCancelBoxStyle) != kMessageBoxOk)
                return 1;
            ActOnSelection(kDelete);
            SelectItem(m_lListedCount);
            return 1;
        }
        case kHelpButtonId:
            ShowItemHelp(kHelpButtonId, kHelpContext);
            return 1;
        case kCloseButtonId:
        case wxID_CANCEL:
            CloseDialog(window);
            return 1;
        }
        return 0;
    case WM_CLOSE:
        // Its boxes still waiting for an answer go with it.
        CloseDialogsWithTitle(window, window, LoadResourceString(kDriverCaptionText));
        CloseDialogsWithTitle(window, window, LoadResourceString(kBoxCaptionText));
        CloseDialog(window);
        return 1;
    }
    return 0;
}

void CProfilesConfigDlg::CloseDialog(HWND window)
{
    if (m_bSetOpenMark)
        CEngineServices::s_lProfilesDialogOpen = 0;
    m_bSetOpenMark = false;
    ::EndDialog(window, wxID_OK);
}
