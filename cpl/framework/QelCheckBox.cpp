#include "QelCheckBox.h"

#include "Localizer.h"
#include "QelCtrlSettings.h"
#include "QelDescription.h"
#include "QelStandardCtrl.h"
#include "WinEmu.h"

#include <wx/event.h>
#include <wx/utils.h>

namespace
{
constexpr uint32_t kTypeButton = 1;
constexpr uint32_t kTypeRadioButton = 10;
constexpr uint32_t kTypePicture = 19;
constexpr uint32_t kTypeScrollZonePicture = 21;
constexpr uint32_t kCheckBoxLabelMargin = 24;
}  // namespace

CQelCheckBox::CQelCheckBox(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelCtrl(key, manager), CQelLabeledCtrl(key), CQelVisibleCtrl(key)
{
    m_dwWarningStringId = GetDescriptionDWORD(key, L"WarningStringId", kLastOnWarningText);
    m_dwImageID = GetDescriptionDWORD(key, L"ImageID", 0);
    m_dwImageIDIndex = GetDescriptionDWORD(key, L"ImageIDIndex", 0);
    m_dwImageIDIndexUncheck = GetDescriptionDWORD(key, L"ImageIDIndexUncheck", 0);
    m_dwDependencyType = GetDescriptionDWORD(key, L"DependencyType", 0);
}

CQelCheckBox::~CQelCheckBox() = default;

int CQelCheckBox::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported)
        return 0;
    const int id = s_iNextId++;
    const RECT rect = CQelVisibleCtrl::GetRect();
    m_bWindowCreated =
        Create(parent, id, GetCaption(this), wxPoint(rect.left, rect.top), wxSize(rect.right - rect.left, rect.bottom - rect.top),
               QelStandardCtrl::CheckBoxStyle(QelStandardCtrl::kCheckBoxTwoStateStyle))
            ? 1
            : 0;
    if (!m_bWindowCreated)
    {
        QelStandardCtrl::ReportCreateFailure(parent);
        return 0;
    }
    RefreshFont();
    // "TextColor" is 0x00BBGGRR.
    SetForegroundColour(wxColour(m_dwTextColor & 0xFF, (m_dwTextColor >> 8) & 0xFF, (m_dwTextColor >> 16) & 0xFF));
    WrapLabel(this, GetLabel(), kCheckBoxLabelMargin);
    CQelCtrl::Show(0);
    Bind(wxEVT_CHECKBOX, &CQelCheckBox::OnClickedEvent, this, id);
    Bind(wxEVT_SET_FOCUS, &CQelCheckBox::OnSetFocus, this, id);
    return 1;
}

void CQelCheckBox::SetChecked(int state)
{
    if (IsTreeHosted())
    {
        const uint32_t previous = m_dwTreeState;
        m_dwTreeState = static_cast<uint32_t>(state);
        if (previous != m_dwTreeState && m_bWindowCreated)
            Refresh();
        return;
    }
    if (m_bWindowCreated)
        SetValue(state == 1);
}

void CQelCheckBox::Toggle()
{
    if (IsTreeHosted())
        m_dwTreeState = m_dwTreeState ? 0 : 1;
    wxCommandEvent event(wxEVT_CHECKBOX, m_bWindowCreated ? GetId() : wxID_ANY);
    OnClickedEvent(event);
}

void CQelCheckBox::ValueToWindow()
{
    int32_t value = Value();
    SetChecked(value != 0);
    for (CQelCtrl* linked : m_LinkedCtrls)
    {
        switch (linked->m_dwType)
        {
        case kTypeButton:
            linked->OnLinkNotify(2, &value);
            break;
        case kTypeRadioButton:
            linked->OnLinkNotify(3, &value);
            break;
        case kTypeScrollZonePicture:
            linked->OnLinkNotify(0, &value);
            break;
        }
    }
    UpdateDependentImages();
}

int CQelCheckBox::UpdateEnableState()
{
    const int usable = EvaluateDependencies();
    if (m_dwVisibility & kVisibilityNoValue)
    {
        if (m_bWindowCreated)
            Enable(false);
        return usable;
    }
    if (m_bWindowCreated)
        Enable(usable != 0);
    UpdateDependentImages();
    return usable;
}

void CQelCheckBox::OnLinkNotify(int code, void* value)
{
    if (m_dwIoctl == kMirrorSetting)
    {
        SCtrlValue read = {};
        QelCtrlSettings::GetValue(m_pSettings, kMirroredFirst, &read, nullptr);
        if (read.w[0] == 0)
            QelCtrlSettings::GetValue(m_pSettings, kMirroredSecond, &read, nullptr);
        Value() = read.w[0];
        SetChecked(Value() != 0);
        wxCommandEvent event(wxEVT_CHECKBOX, m_bWindowCreated ? GetId() : wxID_ANY);
        event.SetInt(m_bWindowCreated && GetValue() ? 1 : 0);
        OnClickedEvent(event);
        return;
    }
    if (!value)
        return;
    if (code == 2)
        SetForcedDisable(*static_cast<int32_t*>(value));
    else
        Value() = *static_cast<int32_t*>(value);
}

wxWindow* CQelCheckBox::GetWindow()
{
    return m_bWindowCreated ? this : nullptr;
}

void CQelCheckBox::SetFocus()
{
    if (m_bWindowCreated)
        wxCheckBox::SetFocus();
}

int CQelCheckBox::IsEnabled()
{
    return m_bWindowCreated && wxCheckBox::IsEnabled() ? 1 : 0;
}

void CQelCheckBox::OnClickedEvent(wxCommandEvent& /*event*/)
{
    EnableApplyButtons(m_bWindowCreated ? GetParent() : nullptr, 1);
    if (IsTreeHosted())
        Value() = static_cast<int32_t>(m_dwTreeState);
    else
        Value() = m_bWindowCreated && GetValue() ? 1 : 0;
    GuardLastOn();
    StoreValue(m_pSettings);
    LoadValue(m_pSettings);
    RefreshDependents();
    UpdateDependentImages();
}

void CQelCheckBox::OnSetFocus(wxFocusEvent& event)
{
    QelStandardCtrl::ShowHelpOnFocus(this, event);
}

int CQelCheckBox::GuardLastOn()
{
    if (Value() != 0 || m_PrmActionDepIds.empty())
        return 0;
    const auto read = [this](uint32_t id) {
        SCtrlValue value = {};
        QelCtrlSettings::GetValue(m_pSettings, id, &value, nullptr);
        return value.w[0];
    };
    const int32_t first = read(m_PrmActionDepIds.front());
    bool warn = first == 0;
    if (first == 1 && m_PrmActionDepIds.size() >= 2)
    {
        warn = true;
        for (size_t index = 1; index < m_PrmActionDepIds.size() && warn; ++index)
            if (read(m_PrmActionDepIds[index]) == 1)
                warn = false;
    }
    if (!warn)
        return 0;
    const wxString text = LoadResourceString(m_dwWarningStringId);
    if (!text.empty())
    {
        const wxString caption = LoadResourceString(kWarningCaptionText);
        QelMessageBox(HwndOf(m_bWindowCreated ? this : nullptr), text.wc_str(),
                      caption.empty() ? nullptr : static_cast<const wchar_t*>(caption.wc_str()), wxOK | wxICON_EXCLAMATION);
    }
    else
        wxBell();
    Value() = 1;
    return 1;
}

void CQelCheckBox::UpdateDependentImages()
{
    const bool hasEntry = m_dwImageID || m_dwImageIDIndex || m_dwImageIDIndexUncheck;
    const bool enabled = IsEnabled() != 0;
    const bool on = Value() != 0 && enabled;
    const uint32_t flag = QelStandardCtrl::kPictureEntryFlag;
    for (CQelCtrl* dependent : m_DependentCtrls)
    {
        if (dependent->m_dwType == kTypeRadioButton)
        {
            dependent->OnLinkNotify(3, nullptr);
            continue;
        }
        if (dependent->m_dwType != kTypePicture || !hasEntry)
            continue;
        std::vector<uint32_t> entries;
        switch (m_dwDependencyType)
        {
        case 0:
            entries = {m_dwImageID | (on ? 0 : flag)};
            break;
        case 1:
            entries = {m_dwImageIDIndex | (on ? 0 : flag)};
            break;
        case 2:
            entries = {m_dwImageIDIndexUncheck | (enabled ? 0 : flag), m_dwImageIDIndex | (on ? 0 : flag)};
            break;
        case 3:
            if (!enabled)
                entries = {m_dwImageIDIndexUncheck | flag, m_dwImageIDIndex | flag};
            else if (Value() == 0)
                entries = {m_dwImageIDIndexUncheck, m_dwImageIDIndex | flag};
            else
                entries = {m_dwImageIDIndexUncheck | flag, m_dwImageIDIndex};
            break;
        case 4:
            entries = {m_dwImageID | (on ? flag : 0)};
            break;
        default:
            entries = {m_dwImageID};
            break;
        }
        for (uint32_t entry : entries)
            dependent->OnLinkNotify(1, &entry);
    }
}
