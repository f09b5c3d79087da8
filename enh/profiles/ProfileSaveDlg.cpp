#include "ProfileSaveDlg.h"

#include "CloseDialogs.h"
#include "Localizer.h"
#include "ProfileManager.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace
{
constexpr uint32_t kTitleText = 1240;
constexpr uint32_t kExplanationTextId = 1256;
constexpr uint32_t kSuggestedDescriptionText = 1260;
constexpr uint32_t kEmptyDescriptionText = 1269;
constexpr uint32_t kDescriptionTakenText = 1270;
constexpr uint32_t kBoxCaptionText = 186;
constexpr long kOkBoxStyle = 4;

void ShowBox(HWND window, uint32_t textId)
{
    const wxString text = LoadResourceString(textId);
    const wxString caption = LoadResourceString(kBoxCaptionText);
    QelMessageBox(window, text.wc_str(), caption.wc_str(), kOkBoxStyle);
}
}  // namespace

std::wstring TrimWhiteSpace(const std::wstring& text)
{
    size_t first = 0;
    size_t end = text.size();
    while (first < end && std::iswspace(text[first]))
        ++first;
    while (end > first && std::iswspace(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

CProfileSaveDlg::CProfileSaveDlg(wchar_t* description, const std::wstring& savedOverName)
    : m_pszDescription(description), m_sSavedOverName(savedOverName)
{
}

void CProfileSaveDlg::EmptyDescription()
{
    if (m_pszDescription)
        m_pszDescription[0] = L'\0';
}

int CProfileSaveDlg::DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t)
{
    switch (message)
    {
    case WM_INITDIALOG:
        OnInitDialog(window);
        return 1;
    case WM_COMMAND:
        switch (static_cast<uint32_t>(wParam) & 0xFFFF)
        {
        case wxID_OK:
            OnOk(window);
            return 1;
        case wxID_CANCEL:
            EmptyDescription();
            ::EndDialog(window, wxID_CANCEL);
            return 1;
        }
        return 0;
    case WM_CLOSE:
        // A box of this dialog still waiting for its answer goes with it.
        CloseDialogsWithTitle(window, window, LoadResourceString(kBoxCaptionText));
        EmptyDescription();
        ::EndDialog(window, wxID_CANCEL);
        return 1;
    case WM_NOTIFY:
        return 1;
    }
    return 0;
}

void CProfileSaveDlg::OnInitDialog(HWND window)
{
    MirrorIfRTL(window);
    SetItemText(kExplanationText, LoadResourceString(kExplanationTextId).wc_str());
    SetWindowTextFromId(window, kTitleText);
    HWND field = GetDlgItem(window, kDescriptionField);
    if (m_pszDescription && m_pszDescription[0])
    {
        // The caller's text, whatever it holds, is shown cut to what the field takes.
        const std::wstring shown(m_pszDescription, wcsnlen(m_pszDescription, kDescriptionChars - 1));
        SetWindowText(field, shown.c_str());
    }
    else
    {
        SetWindowText(field, LoadResourceString(kSuggestedDescriptionText).wc_str());
    }
    SendItemMessage(field, EM_LIMITTEXT, kDescriptionChars - 1, 0);
    SendItemMessage(field, EM_SETSEL, 0, -1);
    ::SetFocus(field);
}

void CProfileSaveDlg::OnOk(HWND window)
{
    wchar_t typed[kDescriptionChars] = {};
    GetDlgItemText(window, kDescriptionField, typed, static_cast<int32_t>(kDescriptionChars));
    const std::wstring description = TrimWhiteSpace(typed);
    if (description.empty())
    {
        ShowBox(window, kEmptyDescriptionText);
        return;
    }
    std::vector<CProfile*> profiles = CProfileManager::GetInstance()->GetProfileList();
    std::sort(profiles.begin(), profiles.end(),
              [](const CProfile* left, const CProfile* right) { return left->GetName() < right->GetName(); });
    const auto same = std::find_if(profiles.begin(), profiles.end(), [&](const CProfile* profile) {
        return profile->GetDescription() == description;
    });
    const bool ownDescription =
        same != profiles.end() && !m_sSavedOverName.empty() && (*same)->GetName() == m_sSavedOverName;
    if (same != profiles.end() && !ownDescription)
    {
        ShowBox(window, kDescriptionTakenText);
        ::SetFocus(GetDlgItem(window, kDescriptionField));
        return;
    }
    if (m_pszDescription)
        std::wmemcpy(m_pszDescription, description.c_str(), description.size() + 1);
    ::EndDialog(window, wxID_OK);
}
