#include "QelListBox.h"

#include "Localizer.h"
#include "QelComboBox.h"
#include "QelDescription.h"
#include "QelDialog.h"
#include "SettingsProps.h"
#include "WinEmu.h"

CQelListBox::CQelListBox(CRegistryKey* key, CQelCtlMgr* manager) : CQelCtrl(key, manager), CQelVisibleCtrl(key)
{
    m_dwType = kType;
    Value() = -1;
    m_dwWarningStringId = GetDescriptionDWORD(key, L"WarningStringId", 1521);
    m_dwContainerType = GetDescriptionDWORD(key, L"ContainerType", kPlugInChoice);
    GetDescriptionIntList(key, L"Entries", L' ', m_Entries);
    GetDescriptionIntList(key, L"Associations", L' ', m_Associations);
}

CQelListBox::~CQelListBox()
{
    if (m_bCreated)
        SetSelection(wxNOT_FOUND);
    else
        ExpectUncreatedListClear();
}

int CQelListBox::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported || !parent)
        return 0;
    const int id = s_iNextId++;
    const RECT rect = CQelVisibleCtrl::GetRect();
    if (Create(parent, id, wxPoint(rect.left, rect.top), wxSize(rect.right - rect.left, rect.bottom - rect.top), 0,
               nullptr, 0))
    {
        m_bCreated = true;
        RefreshFont();
        IRavlinAPI& api = PlugInAPI();
        for (int32_t entry : m_Entries)
        {
            if (entry != 0)
            {
                const wxString text = LoadResourceString(static_cast<uint32_t>(entry));
                if (!text.empty())
                    Append(text);
                continue;
            }
            BuildPlugInList();
            for (uint32_t plugIn : m_PlugIns)
                if (api.IsPlugInValidOnZone(plugIn, static_cast<TP_ZoneID>(m_lZoneId)) &&
                    api.IsPlugInValidOnDevice(plugIn, m_Record.m_lDevice))
                {
                    const wchar_t* name = api.GetPlugInLongNameT(plugIn);
                    Append(name ? wxString(name) : wxString());
                }
        }
    }
    else
        QelMessageBox(HwndOf(this), L"Cannot Create Control", L"Error", wxOK);
    Show(0);
    if (!m_bCreated)
        return 0;
    Bind(wxEVT_LISTBOX, &CQelListBox::OnSelChange, this);
    Bind(wxEVT_SET_FOCUS, &CQelListBox::OnSetFocus, this);
    return 1;
}

int CQelListBox::Show(int flag)
{
    if (!CQelCtrl::Show(flag))
        return 0;
    UpdateLinked();
    return 1;
}

void CQelListBox::UpdateLinked()
{
    if (m_LinkedCtrls.size() != 1)
        return;
    int32_t configurable =
        PlugInAPI().IsPlugInConfigurable(m_Record.m_lDevice, static_cast<TP_ZoneID>(m_lZoneId)) ? 1 : 0;
    m_LinkedCtrls.front()->OnLinkNotify(2, &configurable);
}

int CQelListBox::UpdateEnableState()
{
    if (!m_bSupported)
        return 0;
    const int usable = EvaluateDependencies();
    if (m_bCreated)
        Enable(!(m_dwVisibility & kVisibilityNoValue) && usable);
    LoadValue(m_pSettings);
    ValueToWindow();
    return usable;
}

void CQelListBox::SelectEntry(int32_t index)
{
    if (m_bCreated && index >= 0 && static_cast<unsigned>(index) < GetCount())
        SetSelection(index);
}

void CQelListBox::ValueToWindow()
{
    IRavlinAPI& api = PlugInAPI();
    const TP_ZoneID zone = static_cast<TP_ZoneID>(m_lZoneId);
    if (m_dwContainerType == 0)
    {
        for (size_t i = 0; i < m_Associations.size(); ++i)
            if (m_Associations[i] == Value())
            {
                api.SetActivePlugIn(m_Record.m_lDevice, zone, static_cast<uint32_t>(-1));
                SelectEntry(static_cast<int32_t>(i));
            }
    }
    else
    {
        const int32_t active = api.GetActivePlugIn(m_Record.m_lDevice, zone);
        if (!m_Associations.empty() && active == -1)
        {
            for (size_t i = 0; i < m_Associations.size(); ++i)
                if (m_Associations[i] == Value())
                {
                    SelectEntry(static_cast<int32_t>(i));
                    api.SetActivePlugIn(m_Record.m_lDevice, zone, static_cast<uint32_t>(-1));
                    break;
                }
        }
        else
        {
            for (size_t j = 0; j < m_PlugIns.size(); ++j)
                if (static_cast<int32_t>(m_PlugIns[j]) == active)
                    SelectEntry(static_cast<int32_t>(m_Associations.size() + j));
        }
    }
    if (!m_PlugIns.empty())
        UpdateLinked();
}

void CQelListBox::OnLinkNotify(int /*code*/, void* /*value*/)
{
    if (m_dwContainerType == kPlugInChoice)
        PlugInAPI().ConfigurePlugIn(m_Record.m_lDevice, static_cast<TP_ZoneID>(m_lZoneId), GetWindow());
}

wxWindow* CQelListBox::GetWindow()
{
    return m_bCreated ? this : nullptr;
}

void CQelListBox::SetFocus()
{
    if (m_bCreated)
        wxListBox::SetFocus();
}

int CQelListBox::IsEnabled()
{
    return m_bCreated && wxListBox::IsEnabled() ? 1 : 0;
}

int CQelListBox::LoadDefault(CSettingsProps* settings)
{
    if (m_bCreated)
        SetSelection(wxNOT_FOUND);
    const int result = CQelCtrl::LoadDefault(settings);
    IRavlinAPI& api = PlugInAPI();
    const TP_ZoneID zone = static_cast<TP_ZoneID>(m_lZoneId);
    api.SetActivePlugIn(m_Record.m_lDevice, zone,
                        static_cast<uint32_t>(api.GetActivePlugInDefault(m_Record.m_lDevice, zone)));
    ValueToWindow();
    return result;
}

void CQelListBox::OnSelChange(wxCommandEvent& /*event*/)
{
    EnableApplyButtons(wxWindow::GetParent(), 1);
    wxArrayInt selections;
    const int32_t index = m_bCreated && GetSelections(selections) > 0 ? selections[0] : 0;
    IRavlinAPI& api = PlugInAPI();
    const TP_ZoneID zone = static_cast<TP_ZoneID>(m_lZoneId);
    const int32_t fixed = static_cast<int32_t>(m_Associations.size());
    if (index < fixed)
    {
        api.SetActivePlugIn(m_Record.m_lDevice, zone, static_cast<uint32_t>(-1));
        UpdateLinked();
        Value() = m_Associations[static_cast<size_t>(index)];
        if (!WarnIfLastOn(m_dwWarningLevel, m_dwWarningStringId))
        {
            StoreValue(m_pSettings);
            LoadValue(m_pSettings);
            RefreshDependents();
        }
    }
    else if (m_dwContainerType == kPlugInChoice)
    {
        Value() = 0;
        if (WarnIfLastOn(m_dwWarningLevel, m_dwWarningStringId))
            return;
        StoreValue(m_pSettings);
        RefreshDependents();
        const size_t position = static_cast<size_t>(index - fixed);
        if (m_lZoneId != -1 && position < m_PlugIns.size())
        {
            api.SetActivePlugIn(m_Record.m_lDevice, zone, m_PlugIns[position]);
            UpdateLinked();
        }
    }
    else
    {
        Value() = index;
        StoreValue(m_pSettings);
        RefreshDependents();
    }
}

void CQelListBox::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    if (event.GetWindow() && m_dwHelpKind == 5)
        if (CQelDialog* dialog = dynamic_cast<CQelDialog*>(wxWindow::GetParent()))
            ShowControlHelp(dialog, this);
}
