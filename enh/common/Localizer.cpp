#include "Localizer.h"

#include "Languages.h"
#include "OsUtil.h"
#include "RegistryEx.h"
#include "StringMgr.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <string>

namespace
{
constexpr uint16_t LanguageIdOfCode(const char* code)
{
    for (const SUiLanguage& language : g_aUiLanguages)
        if (language.code[0] == code[0] && language.code[1] == code[1])
            return language.langId;
    return 0;
}

const wchar_t* const kLanguagesKey = L"Software\\Qelvaro\\Ravlin\\Languages";

void SetLayout(HWND window, wxLayoutDirection direction)
{
    if (window && IsOnGuiThread("SetLayoutDirection"))
        WindowOf(window)->SetLayoutDirection(direction);
}

// 1 when the window has a descendant with the identifier, which then gets the direction.
int SetItemLayout(HWND window, int32_t identifier, wxLayoutDirection direction)
{
    const HWND item = GetDlgItem(window, identifier);
    SetLayout(item, direction);
    return item ? 1 : 0;
}

void WalkDescendants(wxWindow* window, WNDENUMPROC callback, intptr_t context)
{
    // A copy: a callback may close or add windows while the walk goes on.
    const std::vector<wxWindow*> children(window->GetChildren().begin(), window->GetChildren().end());
    for (wxWindow* child : children)
    {
        callback(HwndOf(child), context);
        WalkDescendants(child, callback, context);
    }
}
}  // namespace

// The languages of the suite's libraries, in the order the installation prefers them.
const uint16_t CLocalizer::s_liaDefaultLanguageIDs[CLocalizer::kDefaultLanguageCount] = {
    LanguageIdOfCode("US"), LanguageIdOfCode("AR"), LanguageIdOfCode("BR"), LanguageIdOfCode("CH"),
    LanguageIdOfCode("DK"), LanguageIdOfCode("FC"), LanguageIdOfCode("FI"), LanguageIdOfCode("FR"),
    LanguageIdOfCode("GR"), LanguageIdOfCode("IL"), LanguageIdOfCode("IT"), LanguageIdOfCode("JP"),
    LanguageIdOfCode("KR"), LanguageIdOfCode("LA"), LanguageIdOfCode("RU"), LanguageIdOfCode("NL"),
    LanguageIdOfCode("NO"), LanguageIdOfCode("PT"), LanguageIdOfCode("SE"), LanguageIdOfCode("SP"),
    LanguageIdOfCode("TW"), LanguageIdOfCode("TZ"), LanguageIdOfCode("TH"), LanguageIdOfCode("TU"),
    LanguageIdOfCode("PO"), LanguageIdOfCode("CZ"), LanguageIdOfCode("GK"), LanguageIdOfCode("HU"),
    LanguageIdOfCode("SK"), LanguageIdOfCode("ID"), LanguageIdOfCode("CR"), LanguageIdOfCode("RM"),
    LanguageIdOfCode("SV"),
};
static_assert(g_nUiLanguageCount == CLocalizer::kDefaultLanguageCount, "one built-in language per library");

std::vector<uint16_t> CLocalizer::s_lLanguages;
uint16_t CLocalizer::s_langIdBestLanguageMatch = 0;

void CLocalizer::LoadLanguages()
{
    CRegistryEx key;
    if (!key.Open(HKEY_LOCAL_MACHINE, kLanguagesKey, 0))
    {
        SetDefaultLanguages();
        return;
    }
    // A list of its own, at most as long as the built-in one: the built-in table stays as built.
    std::vector<uint16_t> languages;
    while (languages.size() < kDefaultLanguageCount)
    {
        const std::wstring name = L"Lang" + std::to_wstring(languages.size());
        uint32_t value = 0;
        if (!key.GetDWORD(name.c_str(), &value))
            break;
        languages.push_back(static_cast<uint16_t>(value & 0xFFFFu));
    }
    if (languages.empty())
        SetDefaultLanguages();
    else
        SetLanguages(languages.data(), languages.size());
}

void CLocalizer::SetLanguages(const uint16_t* languages, size_t count)
{
    if (languages)
        s_lLanguages.insert(s_lLanguages.end(), languages, languages + count);
}

void CLocalizer::SetDefaultLanguages()
{
    SetLanguages(s_liaDefaultLanguageIDs, kDefaultLanguageCount);
}

const std::vector<uint16_t>& CLocalizer::GetLanguages()
{
    if (s_lLanguages.empty())
        LoadLanguages();
    return s_lLanguages;
}

const uint16_t* CLocalizer::GetDefaultLanguageIDs()
{
    return s_liaDefaultLanguageIDs;
}

uint16_t CLocalizer::GetDefaultLanguageID()
{
    return GetLanguages().front();
}

void CLocalizer::FindBestLanguageMatch()
{
    CStringMgr::GetInstance();
    const uint16_t user = LangAbbrToID(GetLanguageCode().ToStdWstring());
    const std::vector<uint16_t>& languages = GetLanguages();
    s_langIdBestLanguageMatch =
        std::find(languages.begin(), languages.end(), user) != languages.end() ? user : languages.front();
}

uint16_t CLocalizer::GetBestLanguageMatch()
{
    if (s_langIdBestLanguageMatch == 0)
        FindBestLanguageMatch();
    return s_langIdBestLanguageMatch;
}

int CLocalizer::IsRTLLanguage()
{
    return IsRTLLanguageID(GetBestLanguageMatch());
}

int CLocalizer::IsRTLLanguageID(uint16_t languageId)
{
    return languageId == kLangIdArabic || languageId == kLangIdHebrew ? 1 : 0;
}

wxString CLocalizer::GetLanguageCode(uint16_t /*languageId*/)
{
    CStringMgr::GetInstance();
    return wxString(CharToTstring(CStringMgr::GetLanguage().c_str()));
}

wxString CLocalizer::GetLanguageFileName(const wxString& name)
{
    GetBestLanguageMatch();
    return GetLanguageCode() + name;
}

void CLocalizer::MirrorWindow(HWND window)
{
    SetLayout(window, wxLayout_RightToLeft);
}

void CLocalizer::UnmirrorWindow(HWND window)
{
    SetLayout(window, wxLayout_LeftToRight);
}

int CLocalizer::IsWindowMirrored(HWND window)
{
    if (!window || !IsOnGuiThread("IsWindowMirrored"))
        return 0;
    return WindowOf(window)->GetLayoutDirection() == wxLayout_RightToLeft ? 1 : 0;
}

int CLocalizer::MirrorDlgItem(HWND window, int32_t identifier)
{
    return SetItemLayout(window, identifier, wxLayout_RightToLeft);
}

void CLocalizer::MirrorDlgItem(wxWindow* window, int32_t identifier)
{
    MirrorDlgItem(HwndOf(window), identifier);
}

int CLocalizer::UnmirrorDlgItem(HWND window, int32_t identifier)
{
    return SetItemLayout(window, identifier, wxLayout_LeftToRight);
}

void CLocalizer::UnmirrorDlgItem(wxWindow* window, int32_t identifier)
{
    UnmirrorDlgItem(HwndOf(window), identifier);
}

void CLocalizer::MirrorAllChildWindows(HWND window)
{
    if (window)
        EnumChildWindows(window, MirrorAllChildWindowsCallback, reinterpret_cast<intptr_t>(window));
}

int CLocalizer::MirrorAllChildWindowsCallback(HWND window, intptr_t context)
{
    if (window && context)
        MirrorWindow(window);
    return 1;
}

int CLocalizer::MirrorChildWindow(intptr_t context, HWND window)
{
    if (!window || !context)
        return 0;
    MirrorWindow(window);
    return 1;
}

void CLocalizer::RelocateAllChildWindows(HWND window, int32_t dx, int32_t dy)
{
    const int32_t offsets[2] = {dx, dy};
    EnumChildWindows(window, RelocateAllChildWindowsCallback, reinterpret_cast<intptr_t>(offsets));
}

int CLocalizer::RelocateAllChildWindowsCallback(HWND /*window*/, intptr_t /*context*/)
{
    return 0;
}

int EnumChildWindows(HWND window, WNDENUMPROC callback, intptr_t context)
{
    if (!window || !callback || !IsOnGuiThread(__func__))
        return 0;
    const int first = callback(window, context);
    WalkDescendants(WindowOf(window), callback, context);
    return first;
}

wxString LoadResourceString(uint32_t textId, uint16_t /*languageId*/, void* /*module*/, int removeShortcut)
{
    const std::wstring text = CStringMgr::GetInstance()->LoadString(textId & 0xFFFFu);
    return wxString(removeShortcut ? RemoveShortCutFromString(text) : text);
}

wxString LoadResourceString(uint32_t textId, uint16_t primaryLanguage, uint16_t subLanguage, void* module,
                            int removeShortcut)
{
    const uint16_t languageId = static_cast<uint16_t>(subLanguage * 1024 + primaryLanguage);
    return LoadResourceString(textId, languageId, module, removeShortcut);
}

wxString AdjustMessageBoxText(const wxString& text)
{
    wxString adjusted(text);
    size_t position = 0;
    while ((position = adjusted.find(L'\n', position)) != wxString::npos)
    {
        if (position + 1 < adjusted.length() && adjusted[position + 1] == L'\n')
            position += 2;
        else
            adjusted.erase(position, 1);
    }
    return adjusted;
}

QelMessageBoxScript g_pfnQelMessageBoxScript = nullptr;

int QelMessageBox(HWND parent, const wchar_t* text, const wchar_t* caption, long style)
{
    // A box that was never shown was not agreed to.
    if (!IsOnGuiThread(__func__))
        return kMessageBoxCancel;
    const wxString shown = AdjustMessageBoxText(text ? wxString(text) : wxString());
    if (g_pfnQelMessageBoxScript)
        return g_pfnQelMessageBoxScript(parent, shown, caption ? wxString(caption) : wxString(), style);
    switch (wxMessageBox(shown, caption ? wxString(caption) : wxString(), style, WindowOf(parent)))
    {
    case wxYES:
        return kMessageBoxYes;
    case wxNO:
        return kMessageBoxNo;
    case wxCANCEL:
        return kMessageBoxCancel;
    }
    return kMessageBoxOk;
}

wchar_t GetMnemonicChar(const wchar_t* label)
{
    if (!label)
        return 0;
    for (const wchar_t* marker = wcschr(label, L'&'); marker; marker = wcschr(marker, L'&'))
    {
        if (marker[1] == L'&')
        {
            marker += 2;
            continue;
        }
        return marker[1];
    }
    return 0;
}

int CloseWindowByTitleProc(HWND window, intptr_t context)
{
    const SCloseWindowByTitle* wanted = reinterpret_cast<const SCloseWindowByTitle*>(context);
    if (!window || !wanted || !IsOnGuiThread(__func__))
        return 1;
    wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(WindowOf(window));
    if (top && HwndOf(top->GetParent()) == wanted->owner && top->GetTitle() == wanted->title)
        top->Close(true);
    return 1;
}

int CloseWindowsByTitleListProc(HWND window, intptr_t context)
{
    const std::vector<wxString>* titles = reinterpret_cast<const std::vector<wxString>*>(context);
    if (!window || !titles || !IsOnGuiThread(__func__))
        return 1;
    wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(WindowOf(window));
    if (!top || top->GetTitle().empty())
        return 1;
    if (std::find(titles->begin(), titles->end(), top->GetTitle()) == titles->end())
        return 1;
    top->Close(true);
    return 0;
}
