#include "QelRadioButton.h"

#include "QelCtrlSettings.h"
#include "QelDescription.h"
#include "QelStandardCtrl.h"

#include <wx/event.h>

namespace
{
constexpr uint32_t kTypePicture = 19;
constexpr uint32_t kRadioLabelMargin = 23;
}  // namespace

CQelRadioButton::CQelRadioButton(CRegistryKey* key, CQelCtlMgr* manager)
    : CQelCtrl(key, manager), CQelLabeledCtrl(key), CQelVisibleCtrl(key)
{
    m_dwImageID = GetDescriptionDWORD(key, L"ImageID", 0);
    m_dwImageIDIndex = GetDescriptionDWORD(key, L"ImageIDIndex", 0);
    m_dwDependencyType = GetDescriptionDWORD(key, L"DependencyType", 0);
    m_dwGroup = GetDescriptionDWORD(key, L"Group", 0);
    m_dwValue = GetDescriptionDWORD(key, L"Value", 0);
    m_dwSubtype = GetDescriptionDWORD(key, L"Subtype", 0);
    m_Choice.m_Value.w[2] = 1;
}

CQelRadioButton::~CQelRadioButton() = default;

int CQelRadioButton::CreateWindow(wxWindow* parent)
{
    if (m_bSupported)
    {
        const int id = s_iNextId++;
        const RECT rect = CQelVisibleCtrl::GetRect();
        const long older = m_dwGroup ? QelStandardCtrl::kRadioGroupStyle : QelStandardCtrl::kRadioPlainStyle;
        m_bWindowCreated = Create(parent, id, GetCaption(this), wxPoint(rect.left, rect.top),
                                  wxSize(rect.right - rect.left, rect.bottom - rect.top),
                                  QelStandardCtrl::RadioButtonStyle(older))
                               ? 1
                               : 0;
        if (m_bWindowCreated)
        {
            RefreshFont();
            WrapLabel(this, GetLabel(), kRadioLabelMargin);
            CQelCtrl::Show(0);
            Bind(wxEVT_RADIOBUTTON, &CQelRadioButton::OnClickedEvent, this, id);
            Bind(wxEVT_SET_FOCUS, &CQelRadioButton::OnSetFocus, this, id);
        }
        else
            QelStandardCtrl::ReportCreateFailure(parent);
    }
    LoadValue(m_pSettings);
    return m_bWindowCreated;
}

void CQelRadioButton::SetChecked(int state)
{
    if (IsTreeHosted())
    {
        const uint32_t previous = m_dwTreeState;
        m_dwTreeState = static_cast<uint32_t>(state);
        if (previous != m_dwTreeState && m_bWindowCreated)
            Refresh();
        return;
    }
    // The toolkit cannot clear a radio button on its own; a cleared one waits for its group.
    if (m_bWindowCreated && (state == 1 || wxRadioButton::GetValue()))
        wxRadioButton::SetValue(state == 1);
}

void CQelRadioButton::ValueToWindow()
{
    SetChecked(Value() != 0);
    UpdateDependentImages();
}

int CQelRadioButton::UpdateEnableState()
{
    const int usable = EvaluateDependencies();
    if (m_bWindowCreated)
        Enable(!(m_dwVisibility & kVisibilityNoValue) && usable);
    UpdateDependentImages();
    return usable;
}

wxWindow* CQelRadioButton::GetWindow()
{
    return m_bWindowCreated ? this : nullptr;
}

void CQelRadioButton::SetFocus()
{
    if (m_bWindowCreated)
        wxRadioButton::SetFocus();
}

int CQelRadioButton::IsEnabled()
{
    return m_bWindowCreated && wxRadioButton::IsEnabled() ? 1 : 0;
}

int CQelRadioButton::ReadValue(CSettingsProps* settings)
{
    if (m_dwSubtype == kSubtypeOwnValue)
        return CQelCtrl::ReadValue(settings);
    if (m_dwSubtype != kSubtypeChoice)
        return 0;
    if (!m_dwIoctl)
    {
        m_Choice.OnFlag() = 0;
        return 0;
    }
    return QelCtrlSettings::GetValue(settings, m_dwIoctl, &m_Choice.m_Value, GetValueContext(settings));
}

int CQelRadioButton::LoadChoice(CSettingsProps* settings, bool defaults)
{
    int result = 1;
    if (m_dwIoctl)
        result = defaults ? QelCtrlSettings::GetDefaultValue(settings, m_dwIoctl, &m_Choice.m_Value, GetValueContext(settings))
                          : QelCtrlSettings::GetValue(settings, m_dwIoctl, &m_Choice.m_Value, GetValueContext(settings));
    // A failed read leaves the record as it was: the last value the button knew.
    Value() = m_Choice.OnFlag() != 0 && static_cast<uint32_t>(m_Choice.Selected()) == m_dwValue ? 1 : 0;
    ValueToWindow();
    return result;
}

int CQelRadioButton::LoadValue(CSettingsProps* settings)
{
    if (m_dwSubtype == kSubtypeOwnValue)
        return CQelCtrl::LoadValue(settings);
    if (m_dwSubtype == kSubtypeChoice)
        return LoadChoice(settings, false);
    return 0;
}

int CQelRadioButton::LoadDefault(CSettingsProps* settings)
{
    if (m_dwSubtype == kSubtypeOwnValue)
        return CQelCtrl::LoadDefault(settings);
    if (m_dwSubtype == kSubtypeChoice)
        return LoadChoice(settings, true);
    return 0;
}

int CQelRadioButton::StoreValue(CSettingsProps* settings)
{
    if (m_dwSubtype == kSubtypeOwnValue)
        return CQelCtrl::StoreValue(settings);
    if (m_dwSubtype != kSubtypeChoice || !m_dwIoctl)
        return 0;
    m_Choice.Selected() = static_cast<int32_t>(m_dwValue);
    return QelCtrlSettings::SetValue(settings, m_dwIoctl, &m_Choice.m_Value, nullptr);
}

void CQelRadioButton::OnLinkNotify(int code, void* /*value*/)
{
    if (code == 0)
    {
        Value() = 0;
        ValueToWindow();
        if (m_dwSubtype == kSubtypeOwnValue)
        {
            StoreValue(m_pSettings);
            LoadValue(m_pSettings);
        }
    }
    else if (code == 3)
    {
        if (Value() == 0)
            return;
    }
    else
        Value() = 0;
    RefreshDependents();
    UpdateDependentImages();
}

void CQelRadioButton::OnClickedEvent(wxCommandEvent& /*event*/)
{
    EnableApplyButtons(m_bWindowCreated ? GetParent() : nullptr, 1);
    if (IsTreeHosted())
        Value() = static_cast<int32_t>(m_dwTreeState);
    else
        Value() = m_bWindowCreated && wxRadioButton::GetValue() ? 1 : 0;
    StoreValue(m_pSettings);
    LoadValue(m_pSettings);
    RefreshDependents();
    for (CQelCtrl* linked : m_LinkedCtrls)
        linked->OnLinkNotify(0, nullptr);
    UpdateDependentImages();
}

void CQelRadioButton::OnSetFocus(wxFocusEvent& event)
{
    QelStandardCtrl::ShowHelpOnFocus(this, event);
}

void CQelRadioButton::UpdateDependentImages()
{
    if (!m_dwImageID)
        return;
    const bool on = Value() != 0 && IsEnabled();
    for (CQelCtrl* dependent : m_DependentCtrls)
    {
        if (dependent->m_dwType != kTypePicture)
            continue;
        uint32_t entry = 0;
        if (m_dwDependencyType == 1)
        {
            if (!on)
                continue;
            entry = m_dwImageIDIndex;
        }
        else
            entry = m_dwImageID | (on ? 0 : QelStandardCtrl::kPictureEntryFlag);
        dependent->OnLinkNotify(1, &entry);
    }
}
