#include "MacroDialog.h"

#include "EngineServices.h"
#include "Localizer.h"
#include "PluginAction.h"
#include "RavlinEnhXlib.h"

#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace
{
// Keysyms the recorder treats apart.
constexpr uint32_t kTab = 0xFF09;
constexpr uint32_t kLeftTab = 0xFE20;
constexpr uint32_t kReturn = 0xFF0D;
constexpr uint32_t kShiftR = 0xFFE2;
constexpr uint32_t kCapsLock = 0xFFE5;
constexpr uint32_t kSuperL = 0xFFEB;
constexpr uint32_t kSuperR = 0xFFEC;
constexpr uint32_t kModifierKeys[] = {0xFFE1, 0xFFE2, 0xFFE3, 0xFFE4, 0xFFE5, 0xFFE9,
                                      0xFFEA, 0xFFEB, 0xFFEC, 0xFF67, 0xFF14, 0xFF7F};
// Header bytes a recording zeroes besides marker and kind.
constexpr size_t kRecordedReservedOffset = 272;
constexpr size_t kRecordedReservedSize = 10;
// The description field is read with this many characters and its terminator.
constexpr int32_t kDescriptionChars = 64;
constexpr size_t kMaxKeyNameChars = 4095;

void SetText(HWND dialog, int32_t control, uint32_t textId)
{
    ::SetDlgItemText(dialog, control, LoadResourceString(textId).wc_str());
}

std::wstring KeyName(uint32_t keysym)
{
    CRavlinEnhXlib* xlib = CRavlinEnhXlib::GetInstance();
    const std::string name = xlib ? xlib->KeysymToString(keysym) : std::string();
    return std::wstring(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(std::min(name.size(), kMaxKeyNameChars)));
}

void RingBell()
{
    wxBell();
}
}  // namespace

void (*CMacroDialog::s_pfnBell)() = &RingBell;

// ---- The recorder ----

CMacroDialog::CMacroDialog() : m_hMacroText(nullptr), m_bRecording(0) {}

bool CMacroDialog::IsModifierKey(uint32_t key)
{
    for (const uint32_t modifier : kModifierKeys)
        if (modifier == key)
            return true;
    return false;
}

int CMacroDialog::DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t)
{
    switch (message)
    {
    case WM_INITDIALOG:
        InitCaptions();
        SetRecording(0);
        HookKeyEvents();
        return LoadStoredMacro();
    case WM_COMMAND:
        switch (wParam & 0xFFFF)
        {
        case kClearButton:
            if (m_bRecording)
                UndoAndShow();
            else
                ClearMacro();
            break;
        case kStartButton:
            SetRecording(1);
            ClearMacro();
            break;
        case kStopButton:
            SetRecording(0);
            if (m_lModifierBalance != 0 &&
                ::QelMessageBox(window, LoadResourceString(kHeldText).wc_str(), LoadResourceString(kHeldCaption).wc_str(),
                              kHeldStyle) == kMessageBoxNo)
                ClearMacro();
            break;
        case kHelpButton:
            ShowHelp();
            break;
        case kOkButton:
            SaveMacro();
            ::EndDialog(window, 1);
            break;
        case kCancelButton:
            SetRecording(0);
            ClearMacro();
            ::EndDialog(window, 0);
            break;
        default:
            break;
        }
        return 1;
    case WM_CLOSE:
        ::EndDialog(window, 0);
        return 1;
    default:
        return 0;
    }
}

void CMacroDialog::InitCaptions()
{
    SetText(m_hWnd, kClearButton, kClearText);
    SetText(m_hWnd, kHelpButton, kHelpText);
    SetText(m_hWnd, kStartButton, kStartText);
    SetText(m_hWnd, kStopButton, kStopText);
    SetText(m_hWnd, kRecordBox, kRecordText);
    SetWindowTextFromId(m_hWnd, kTitleText);
}

void CMacroDialog::SetRecording(int on)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, kStopButton), on ? 1 : 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, kStartButton), on ? 0 : 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, kOkButton), on ? 0 : 1);
    if (on)
    {
        SetText(m_hWnd, kClearButton, kUndoText);
        m_bRecording = 1;
        m_lModifierBalance = 0;
        ::SetFocus(::GetDlgItem(m_hWnd, kMacroField));
    }
    else
    {
        SetText(m_hWnd, kClearButton, kClearText);
        m_bRecording = 0;
        ::SetFocus(::GetDlgItem(m_hWnd, kOkButton));
    }
}

void CMacroDialog::ClearMacro()
{
    Clear();
    m_lModifierBalance = 0;
    ::SetWindowText(m_hMacroText, L"");
    ::SetDlgItemText(m_hWnd, kDescriptionField, L"");
}

void CMacroDialog::HookKeyEvents()
{
    m_hMacroText = ::GetDlgItem(m_hWnd, kMacroField);
    if (wxWindow* field = WindowOf(m_hMacroText))
    {
        field->Bind(wxEVT_KEY_DOWN, &CMacroDialog::OnKeyEvent);
        field->Bind(wxEVT_KEY_UP, &CMacroDialog::OnKeyEvent);
    }
}

void CMacroDialog::OnKeyEvent(wxKeyEvent& event)
{
    wxWindow* field = dynamic_cast<wxWindow*>(event.GetEventObject());
    CConfigDialog* owner =
        field ? reinterpret_cast<CConfigDialog*>(::GetWindowLongPtr(::GetParent(HwndOf(field)), DWLP_DIALOGDATA)) : nullptr;
    CMacroDialog* dialog = dynamic_cast<CMacroDialog*>(owner);
    if (!dialog)
    {
        event.Skip();
        return;
    }
    const uint32_t key = event.GetRawKeyCode();
    uint8_t down = 0;
    if (event.GetEventType() == wxEVT_KEY_DOWN)
    {
        if (!dialog->m_bRecording && (key == kTab || key == kLeftTab))
        {
            event.Skip();
            return;
        }
        const uint32_t count = dialog->GetCount();
        if (count > 0 && dialog->IsKeyDown(count - 1) == 1 && dialog->GetKeyCode(count - 1) == key)
            return;
        down = 1;
    }
    if (dialog->RecordKey(key, down))
        dialog->AppendEventText(dialog->GetCount() - 1);
    else if (s_pfnBell)
        s_pfnBell();
}

bool CMacroDialog::RecordKey(uint32_t key, uint8_t down)
{
    std::memset(m_Data + kRecordedReservedOffset, 0, kRecordedReservedSize);
    const uint32_t marker = 1;
    const uint32_t kind = kKeyMacroKind;
    std::memcpy(m_Data + kFormatMarkerOffset, &marker, sizeof marker);
    std::memcpy(m_Data + kKindOffset, &kind, sizeof kind);
    const uint8_t caps = (CRavlinEnhXlib::GetKeyState(kCapsLock) & 0x1) ? 1 : 0;
    const uint8_t shift = down && (CRavlinEnhXlib::GetKeyState(kShiftR) & 0x8000) ? 1 : 0;
    if ((GetCount() == 0 && down == 0 && key == kReturn) || key == kSuperL || key == kSuperR || !m_bRecording ||
        IsFull())
        return false;
    AddEvent(key, 0, down, shift, caps, kKeyEvent);
    return true;
}

void CMacroDialog::AppendEventText(uint32_t index)
{
    if (index >= GetCount())
        return;
    const bool isKey = TypeOf(index) == kKeyEvent;
    const uint32_t key = GetKeyCode(index);
    const bool pressed = IsKeyDown(index) == 1;
    const std::wstring name = isKey ? KeyName(key) : std::wstring();
    std::wstring piece;
    if (isKey && IsModifierKey(key))
    {
        m_lModifierBalance += pressed ? 1 : -1;
        if (!name.empty())
            piece = L"{" + name + (pressed ? L"_DN}" : L"_UP}");
    }
    else if (pressed)
    {
        piece = name;
    }
    if (wxTextCtrl* field = dynamic_cast<wxTextCtrl*>(WindowOf(m_hMacroText)); field && !piece.empty())
        field->AppendText(piece);
}

void CMacroDialog::ShowEvents()
{
    m_lModifierBalance = 0;
    for (uint32_t index = 0; index < GetCount(); ++index)
        AppendEventText(index);
}

void CMacroDialog::UndoAndShow()
{
    UndoLastStroke();
    ::SetFocus(m_hMacroText);
    ::SetWindowText(m_hMacroText, L"");
    ShowEvents();
}

void CMacroDialog::ShowHelp()
{
    ShowItemHelp(kHelpButton, kContextHelpText);
}

// ---- The dialog of a key macro action ----

int32_t CCustomMacroDialog::DialogIdFor(uint32_t uiStyle)
{
    return uiStyle == CEngineServices::kOemUIStyle || uiStyle == CEngineServices::kOtherOemUIStyle ? kOemDialogId : kDialogId;
}

CCustomMacroDialog::CCustomMacroDialog(CPluginAction* owner, int32_t device, uint32_t zone)
    : m_lZoneCode(static_cast<int32_t>(zone)), m_lDeviceIndex(device), m_pOwner(owner)
{
    SetActionName(L"KeyMacro");
    m_lDevice = device;
    m_ulZoneCode = zone;
}

int32_t CCustomMacroDialog::CachedFlag() const
{
    if (!m_pOwner)
        return 0;
    const CPlugInConfigCache& cache = m_pOwner->m_ConfigCache;
    const CPlugInConfigCache::SEntry* entry = cache.GetEntry(cache.Find(m_lDeviceIndex, m_lZoneCode, m_sActionName.c_str()));
    return entry ? entry->defaults : 0;
}

int CCustomMacroDialog::DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const bool sounds = m_pOwner && m_pOwner->IsSoundConfigEnabled();
    const uint32_t zone = static_cast<uint32_t>(m_lZoneCode);
    if (message == WM_INITDIALOG)
    {
        Attach(m_lDeviceIndex, zone, nullptr, L"KeyMacro", CachedFlag());
        if (m_pOwner)
            m_pOwner->InitSoundControls(window, m_lDeviceIndex, zone, kRecordBox, kHelpButton);
        std::wstring description;
        GetDescription(description);
        ::SetDlgItemText(window, kDescriptionField, description.c_str());
        SetText(window, kDescriptionLabel, kDescriptionText);
        MirrorIfRTL(window);
    }
    else if (message == WM_COMMAND)
    {
        switch (wParam & 0xFFFF)
        {
        case kTestButton:
            // The path is read; this platform plays no sounds.
            if (sounds)
                CPluginAction::ReadSoundField(window);
            break;
        case kOkButton:
        {
            // The sound and the macro are stored together or not at all: a refused store is said,
            // the dialog stays open, and what went through before it is taken back.
            CPluginAction::CParameterStoreScope stores(m_pOwner, m_lDeviceIndex, zone);
            if (sounds && !m_pOwner->SaveSoundParameter(window, m_lDeviceIndex, zone))
            {
                ShowStoreRefused(window, kSoundWhatText);
                return 1;
            }
            if (!SaveMacro())
            {
                ShowStoreRefused(window, kKeystrokesWhatText);
                return 1;
            }
            stores.Keep();
            ::EndDialog(window, 1);
            return 1;
        }
        case kBrowseButton:
            if (m_pOwner)
                m_pOwner->BrowseSoundFile(window);
            break;
        default:
            break;
        }
    }
    return CMacroDialog::DialogProc(window, message, wParam, lParam);
}

int CCustomMacroDialog::LoadStoredMacro()
{
    if (m_sActionName.empty() || !m_pOwner)
        return 0;
    const CPlugInConfigCache& cache = m_pOwner->m_ConfigCache;
    const CPlugInConfigCache::SEntry* entry = cache.GetEntry(cache.Find(m_lDeviceIndex, m_lZoneCode, m_sActionName.c_str()));
    if (!entry || entry->valueText.empty())
        return 0;
    // A copy: the load may not change the cache, but the entry is not ours.
    const std::wstring valueName = entry->valueText;
    const uint32_t count = LoadCount(valueName.c_str(), entry->defaults);
    if (count == 0)
        return 0;
    ShowEvents();
    std::wstring description;
    GetDescription(description);
    ::SetDlgItemText(m_hWnd, kDescriptionField, description.c_str());
    return static_cast<int>(count);
}

int CCustomMacroDialog::SaveMacro()
{
    return m_sActionName.empty() ? 0 : StoreMacro();
}

void StoreDescriptionFromField(CMacro& macro, HWND dialog, int32_t field)
{
    wchar_t text[kDescriptionChars] = {};
    ::GetDlgItemText(dialog, field, text, kDescriptionChars);
    const uint32_t textId = macro.GetDescriptionId();
    if (textId == 0 || LoadResourceString(textId).ToStdWstring() != text)
    {
        macro.SetDescriptionId(0);
        macro.SetDescription(text);
    }
}

int CCustomMacroDialog::StoreMacro()
{
    StoreDescriptionFromField(*this, m_hWnd, kDescriptionField);
    std::wstring valueName;
    if (!Save(&valueName) || !m_pOwner)
        return 0;
    return m_pOwner->SetActionParameter(m_lDeviceIndex, static_cast<uint32_t>(m_lZoneCode), valueName.c_str(),
                                        m_sActionName.c_str(), 1);
}
