// The layout checker's passes over a dialog's top-level controls: overlapping rectangles, and
// keyboard mnemonics compared across the supported languages.
#include "LayoutChecker.h"

#include "Localizer.h"
#include "OsUtil.h"
#include "QelComboBox.h"
#include "QelCtlMgr.h"
#include "QelCtrl.h"
#include "QelGroupBox.h"
#include "QelLabeledCtrl.h"
#include "QelStatic.h"
#include "QelVisibleCtrl.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <vector>

PfnCheckerDebugOutput g_pfnCheckerDebugOutput = nullptr;
int g_bCheckerAlertShown = 0;

namespace
{
// A group box's title runs along its top edge and its frame is a few pixels wide: only what lies
// within this inner area is inside the box.
constexpr int32_t kGroupBoxSideInset = 3;
constexpr int32_t kGroupBoxTopInset = 16;
constexpr int32_t kGroupBoxBottomInset = 3;
// The one reserved letter pair, either case.
bool IsDiagnosticHotkey(wchar_t mnemonic)
{
    return mnemonic == L'I' || mnemonic == L'X' || mnemonic == L'i' || mnemonic == L'x';
}

wchar_t Upper(wchar_t c)
{
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

bool Intersect(const RECT& a, const RECT& b)
{
    const int32_t left = std::max(a.left, b.left);
    const int32_t right = std::min(a.right, b.right);
    const int32_t top = std::max(a.top, b.top);
    const int32_t bottom = std::min(a.bottom, b.bottom);
    return right - left >= 1 && bottom - top >= 1;
}

// control conflicts with the group box when it reaches into the box without lying in its inner area.
bool ConflictsWithGroupBox(const RECT& control, const RECT& box)
{
    if (!Intersect(control, box))
        return false;
    const bool inside = control.left >= box.left + kGroupBoxSideInset && control.top >= box.top + kGroupBoxTopInset &&
                        control.right <= box.right - kGroupBoxSideInset &&
                        control.bottom <= box.bottom - kGroupBoxBottomInset;
    return !inside;
}

bool IsBlankStatic(CQelCtrl* control)
{
    CQelStatic* text = dynamic_cast<CQelStatic*>(control);
    return text && text->IsEmptyFrame();
}

wxString HexLanguage(uint16_t language)
{
    return wxString::Format(L"0x%04X", static_cast<unsigned>(language));
}

wxString UsText(uint32_t id)
{
    return LoadResourceString(id, kLangIdEnglishUS);
}
} // namespace

void CheckerDebugOutput(const wxString& text)
{
    if (g_pfnCheckerDebugOutput)
        g_pfnCheckerDebugOutput(text);
}

void ShowCheckerAlert()
{
    if (g_bCheckerAlertShown)
        return;
    QelMessageBox(nullptr,
                  L"A possible error has been detected by the Qelvaro automated\ncontrol and mnemonic checker.\n\n"
                  L"Please check the debug output window for more details.",
                  L"Qelvaro Automated UI checker", 4);
    g_bCheckerAlertShown = 1;
}

wxString GetControlPath(const CQelCtrl* control)
{
    if (!control)
        return wxString();
    const wxString own = L"\\" + wxString(control->m_Record.m_strKeyName);
    return control->m_pParent ? GetControlPath(control->m_pParent) + own : own;
}

wxString CheckOverlapPair(CQelCtrl* first, CQelCtrl* second)
{
    if (dynamic_cast<CQelComboBox*>(first) || dynamic_cast<CQelComboBox*>(second))
        return wxString();
    CQelVisibleCtrl* firstPlace = dynamic_cast<CQelVisibleCtrl*>(first);
    CQelVisibleCtrl* secondPlace = dynamic_cast<CQelVisibleCtrl*>(second);
    if (!firstPlace || !secondPlace)
        return wxString();
    const RECT a = firstPlace->GetRect();
    const RECT b = secondPlace->GetRect();
    const wxString text = wxString::Format(L"Controls overlap:\n  %ls (%d:%d %d:%d)\nwith\n  %ls (%d:%d %d:%d)\n",
                                           GetControlPath(first).wc_str(), a.top, a.left, a.bottom, a.right,
                                           GetControlPath(second).wc_str(), b.top, b.left, b.bottom, b.right);
    // A sunken frame without text only draws a line around others.
    if (IsBlankStatic(first) || IsBlankStatic(second))
        return wxString();
    const bool firstIsBox = dynamic_cast<CQelGroupBox*>(first) != nullptr;
    const bool secondIsBox = dynamic_cast<CQelGroupBox*>(second) != nullptr;
    bool overlap = false;
    if (firstIsBox && secondIsBox)
        // Nested group boxes are fine; only boxes that cut through each other are not.
        overlap = ConflictsWithGroupBox(a, b) && ConflictsWithGroupBox(b, a);
    else if (firstIsBox)
        overlap = ConflictsWithGroupBox(b, a);
    else if (secondIsBox)
        overlap = ConflictsWithGroupBox(a, b);
    else
        overlap = Intersect(a, b);
    return overlap ? text : wxString();
}

void CQelCtlMgr::CheckOverlaps(CQelList<CQelCtrl>& children)
{
    std::vector<CQelCtrl*> examined;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* control = children.GetFirst(&position); control; control = children.GetNext(&position))
    {
        if (control->m_dwType == CQelCtrl::kTypeListEntry ||
            (control->m_dwVisibility & (CQelCtrl::kVisibilityHidden | CQelCtrl::kVisibilityHiddenSubtree)))
            continue;
        // A control without a window is nowhere on the dialog.
        if (!control->GetWindow())
            continue;
        examined.push_back(control);
    }
    for (size_t i = 0; i < examined.size(); ++i)
        for (size_t j = i + 1; j < examined.size(); ++j)
        {
            const wxString finding = CheckOverlapPair(examined[i], examined[j]);
            if (finding.empty())
                continue;
            CheckerDebugOutput(finding);
            ShowCheckerAlert();
        }
}

MnemonicMap BuildMnemonicMap(CQelList<CQelCtrl>& children, uint16_t language)
{
    MnemonicMap map;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* control = children.GetFirst(&position); control; control = children.GetNext(&position))
    {
        const CQelLabeledCtrl* labeled = dynamic_cast<const CQelLabeledCtrl*>(control);
        // A literal caption has no identifier to compare across languages.
        if (!labeled || labeled->m_dwCaptionID == 0)
            continue;
        const uint16_t id = static_cast<uint16_t>(labeled->m_dwCaptionID & 0xFFFFu);
        if (map.count(id))
            continue;
        const wchar_t mnemonic = GetMnemonicChar(LoadResourceString(id, language).wc_str());
        map[id] = mnemonic;
        if (IsDiagnosticHotkey(mnemonic) && id > kLastCaptionWithDiagnosticHotkey)
            ReportMnemonicFinding(kMnemonicReserved, language, id, 0, mnemonic, 0);
    }
    for (uint32_t id : {kApplyButtonText, kDefaultsButtonText, kCancelButtonText})
        map[static_cast<uint16_t>(id)] = GetMnemonicChar(LoadResourceString(id, language).wc_str());
    return map;
}

void CompareMnemonicMaps(const MnemonicMap& map, const MnemonicMap& defaults, uint16_t language)
{
    for (const auto& [id, expected] : defaults)
    {
        const auto found = map.find(id);
        const wchar_t mnemonic = found == map.end() ? 0 : found->second;
        if (!mnemonic && expected)
            ReportMnemonicFinding(kMnemonicMissing, language, id, 0, 0, 0);
        else if (mnemonic && !expected)
            ReportMnemonicFinding(kMnemonicExtra, language, id, 0, 0, 0);
        // Only texts that carry their hotkey apart, as "Text(&K)", are meant to keep the default's.
        else if (mnemonic && expected && LoadResourceString(id, language).Contains(L"(&") &&
                 Upper(mnemonic) != Upper(expected))
            ReportMnemonicFinding(kMnemonicMismatched, language, id, 0, mnemonic, expected);
    }
}

void FindDuplicateMnemonics(const MnemonicMap& map, uint16_t language)
{
    for (auto first = map.begin(); first != map.end(); ++first)
    {
        if (!first->second)
            continue;
        for (auto second = std::next(first); second != map.end(); ++second)
            if (Upper(first->second) == Upper(second->second))
                ReportMnemonicFinding(kMnemonicDuplicated, language, first->first, second->first, first->second, 0);
    }
}

wxString FormatMnemonicFinding(int kind, uint16_t language, uint32_t firstId, uint32_t secondId, wchar_t firstChar,
                               wchar_t secondChar)
{
    const wxString hexLanguage = HexLanguage(language);
    const wxString name(LangIDToStr(language));
    switch (kind)
    {
    case kMnemonicMissing:
        return wxString::Format(L"Missing mnemonic in language %ls, string ID %u.", hexLanguage.wc_str(), firstId);
    case kMnemonicExtra:
        return wxString::Format(L"Extra mnemonic in language %ls, string ID %u.", hexLanguage.wc_str(), firstId);
    case kMnemonicMismatched:
    {
        wxString text = L"Mismatched mnemonic in language " + hexLanguage + L" (" + name + L") string ID: " +
                        wxString::Format(L"%u", firstId) + L" (US: " + UsText(firstId) + L")";
        if (firstChar && secondChar)
            text += L" Hotkey: " + wxString(firstChar) + L" vs Default Hotkey: " + wxString(secondChar) + L".";
        return text;
    }
    case kMnemonicDuplicated:
        return L"Duplicated mnemonic in language " + hexLanguage + L" (" + name + L") Hotkey: " + wxString(firstChar) +
               L" string ID1: " + wxString::Format(L"%u", firstId) + L" (US: " + UsText(firstId) + L")" +
               L" string ID2: " + wxString::Format(L"%u", secondId) + L" (US: " + UsText(secondId) + L")";
    case kMnemonicReserved:
        return L"Warning: The hotkey '" + wxString(firstChar) + L"' is reserved for special diagnostic controls." +
               L"\r\nThis will result in a duplicate hotkey. Lang " + hexLanguage +
               wxString::Format(L", string ID %u.", firstId);
    default:
        return wxString();
    }
}

void ReportMnemonicFinding(int kind, uint16_t language, uint32_t firstId, uint32_t secondId, wchar_t firstChar,
                           wchar_t secondChar)
{
    const wxString finding = FormatMnemonicFinding(kind, language, firstId, secondId, firstChar, secondChar);
    // A kind the checker does not make has no text: nothing to tell.
    if (finding.empty())
        return;
    ShowCheckerAlert();
    CheckerDebugOutput(L"Mnemonic: " + finding + L"\r\n");
}

void CQelCtlMgr::CheckMnemonics(CQelList<CQelCtrl>& children)
{
    const uint16_t defaultLanguage = CLocalizer::GetDefaultLanguageID();
    const MnemonicMap defaults = BuildMnemonicMap(children, defaultLanguage);
    for (uint16_t language : CLocalizer::GetLanguages())
    {
        const MnemonicMap map = BuildMnemonicMap(children, language);
        CompareMnemonicMaps(map, defaults, language);
        FindDuplicateMnemonics(map, language);
    }
}
