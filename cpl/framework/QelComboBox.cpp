#include "QelComboBox.h"

#include "FormatString.h"
#include "Localizer.h"
#include "QelDescription.h"
#include "QelLabeledCtrl.h"
#include "SettingsProps.h"
#include "WinEmu.h"

#include <wx/msgdlg.h>

wxString FormatEntryText(const wxString& text, int32_t association)
{
    // A translation may carry "%s" or two conversions: such a text would read an argument that is
    // not there, so only a single integer conversion is formatted.
    if (!IsSingleIntegerFormat(text.wc_str()))
        return text;
    wxString formatted;
    FormatString(formatted, text.wc_str(), association);
    return formatted;
}

CQelComboBox::CQelComboBox(CRegistryKey* key, CQelCtlMgr* manager) : CQelCtrl(key, manager), CQelVisibleCtrl(key)
{
    m_dwType = kType;
    m_bUseLongName = GetDescriptionDWORD(key, L"UseLongName", 0) ? 1 : 0;
    m_dwWarningStringId = GetDescriptionDWORD(key, L"WarningStringId", kDefaultWarningStringId);
    GetDescriptionIntList(key, L"Entries", L' ', m_Entries);
    GetDescriptionIntList(key, L"Associations", L' ', m_Associations);
    GetDescriptionIntList(key, L"RegionValues", L' ', m_RegionValues);
    GetDescriptionIntList(key, L"ImageIDs", L' ', m_ImageIDs);
    m_dwContainerType = GetDescriptionDWORD(key, L"ContainerType", kPlugInChoice);
    m_dwLfHeight = GetDescriptionDWORD(key, L"lfHeight", 0);
}

namespace
{
thread_local int t_iExpectedListClears = 0;
wxAssertHandler_t g_pfnPreviousAssertHandler = nullptr;

void QuietListClearHandler(const wxString& file, int line, const wxString& function, const wxString& condition,
                           const wxString& message)
{
    if (t_iExpectedListClears > 0 && function == "DoClear")
    {
        --t_iExpectedListClears;
        return;
    }
    if (g_pfnPreviousAssertHandler)
        g_pfnPreviousAssertHandler(file, line, function, condition, message);
}
}  // namespace

void ExpectUncreatedListClear()
{
    if (wxTheAssertHandler != QuietListClearHandler)
        g_pfnPreviousAssertHandler = wxSetAssertHandler(QuietListClearHandler);
    // At most one report is expected per window; without assertions in the toolkit none comes.
    t_iExpectedListClears = 1;
}

CQelComboBox::~CQelComboBox()
{
    if (!m_bCreated)
        ExpectUncreatedListClear();
}

int CQelComboBox::CreateWindow(wxWindow* parent)
{
    if (!m_bSupported || !parent)
        return 0;
    const int id = s_iNextId++;
    const RECT rect = CQelVisibleCtrl::GetRect();
    if (Create(parent, id, wxEmptyString, wxPoint(rect.left, rect.top), wxSize(rect.right - rect.left, -1), 0,
               nullptr, wxCB_READONLY | wxCB_DROPDOWN))
        m_bCreated = true;
    else
        QelMessageBox(HwndOf(this), L"Cannot create CQelComboBox control", L"Error", wxOK);
    RefreshFont();
    if (m_bCreated && m_Children.GetCount() > 0)
    {
        if (!(m_dwContainerType & kChildIndexValue))
            m_dwContainerType |= kChildSwitching;
        CQelList<CQelCtrl>::Node* position = nullptr;
        for (CQelCtrl* child = m_Children.GetFirst(&position); child; child = m_Children.GetNext(&position))
            if (child->m_dwType == kTypeListEntry && child->m_bSupported)
                if (CQelLabeledCtrl* labeled = dynamic_cast<CQelLabeledCtrl*>(child))
                    Append(labeled->GetCaption(child), static_cast<void*>(child));
    }
    else if (m_bCreated)
    {
        if (!m_Entries.empty())
        {
            m_dwContainerType |= kFixedEntries;
            for (size_t i = 0; i < m_Entries.size(); ++i)
            {
                wxString text = LoadResourceString(static_cast<uint32_t>(m_Entries[i]));
                if (text.empty())
                    continue;
                if (text.Contains(L"%") && m_Associations.size() >= i + 1)
                    text = FormatEntryText(text, m_Associations[i]);
                Append(text);
            }
        }
        if (m_dwContainerType & kPlugInChoice)
        {
            BuildPlugInList();
            IRavlinAPI& api = PlugInAPI();
            for (uint32_t plugIn : m_PlugIns)
            {
                if (!api.IsPlugInValidOnZone(plugIn, static_cast<TP_ZoneID>(m_lZoneId)) ||
                    !api.IsPlugInValidOnDevice(plugIn, m_Record.m_lDevice))
                    continue;
                const wchar_t* name = m_bUseLongName ? api.GetPlugInLongNameT(plugIn) : api.GetPlugInShortNameT(plugIn);
                Append(name ? wxString(name) : wxString());
            }
        }
    }
    Show(0);
    if (m_bCreated)
        Bind(wxEVT_COMBOBOX, &CQelComboBox::OnSelChange, this);
    return m_bCreated ? 1 : 0;
}

int CQelComboBox::Show(int flag)
{
    if (!CQelCtrl::Show(flag))
        return 0;
    if (m_Children.GetCount() > 0)
    {
        if (CQelCtrl* child = EntryChild(m_lCurrentIndex))
            child->ShowChildren(flag);
    }
    else
        UpdateLinked();
    return 1;
}

int CQelComboBox::UpdateEnableState()
{
    const int usable = EvaluateDependencies();
    if (m_bCreated)
        Enable(!(m_dwVisibility & kVisibilityNoValue) && usable);
    LoadValue(m_pSettings);
    ValueToWindow();
    return usable;
}

CQelCtrl* CQelComboBox::EntryChild(int32_t index)
{
    if (!m_bCreated || index < 0 || static_cast<unsigned>(index) >= GetCount() || !HasClientUntypedData())
        return nullptr;
    return static_cast<CQelCtrl*>(GetClientData(static_cast<unsigned>(index)));
}

void CQelComboBox::Select(int32_t index)
{
    if (!m_bCreated)
        return;
    // An index past the entries (the "no entry" of the index choice) shows no entry.
    SetSelection(index >= 0 && static_cast<unsigned>(index) < GetCount() ? index : wxNOT_FOUND);
}

void CQelComboBox::ValueToWindow()
{
    IRavlinAPI& api = PlugInAPI();
    const TP_ZoneID zone = static_cast<TP_ZoneID>(m_lZoneId);
    if (m_dwContainerType & kChildSwitching)
    {
        if (m_lCurrentIndex != -1)
            if (CQelCtrl* child = EntryChild(m_lCurrentIndex))
                child->ShowChildren(1);
        Select(m_lCurrentIndex);
        return;
    }
    int32_t index = m_lCurrentIndex;
    const int32_t active = (m_dwContainerType & kPlugInChoice) ? api.GetActivePlugIn(m_Record.m_lDevice, zone) : -1;
    if (!m_Associations.empty() && active == -1)
    {
        for (size_t i = 0; i < m_Associations.size(); ++i)
            if (m_Associations[i] == Value())
            {
                index = static_cast<int32_t>(i);
                if (m_dwContainerType & kPlugInChoice)
                    api.SetActivePlugIn(m_Record.m_lDevice, zone, static_cast<uint32_t>(-1));
                break;
            }
    }
    else if (m_dwContainerType & kPlugInChoice)
    {
        for (size_t j = 0; j < m_PlugIns.size(); ++j)
            if (static_cast<int32_t>(m_PlugIns[j]) == active)
                index = static_cast<int32_t>(m_Associations.size() + j);
    }
    Select(index);
    m_lCurrentIndex = index;
    if (!m_PlugIns.empty() || (m_dwContainerType & kIndexWithQuestion))
        UpdateLinked();
}

void CQelComboBox::OnLinkNotify(int code, void* value)
{
    int32_t* number = static_cast<int32_t*>(value);
    IRavlinAPI& api = PlugInAPI();
    const TP_ZoneID zone = static_cast<TP_ZoneID>(m_lZoneId);
    switch (code)
    {
    case 0:
        if (m_dwContainerType & kPlugInChoice)
            api.ConfigurePlugIn(m_Record.m_lDevice, zone, GetWindow());
        if (m_dwContainerType & kIndexWithQuestion)
        {
            if (number && *number == 1)
                m_lCurrentIndex = static_cast<int32_t>(m_bCreated ? GetCount() : 0) + 1;
            LoadValue(m_pSettings);
        }
        break;
    case 3:
        if ((m_dwContainerType & kPlugInChoice) && number)
            Value() = *number;
        break;
    case 4:
        if ((m_dwContainerType & kPlugInChoice) && number)
            api.SetActivePlugIn(m_Record.m_lDevice, zone, static_cast<uint32_t>(*number));
        break;
    case 5:
        if (number && *number >= 0)
        {
            SelectEntry(m_bCreated ? GetSelection() : m_lCurrentIndex, *number);
            ValueToWindow();
        }
        break;
    default:
        break;
    }
}

int CQelComboBox::LoadValue(CSettingsProps* settings)
{
    const int result = CQelCtrl::LoadValue(settings);
    if (m_dwContainerType & kChildIndexValue)
        m_lCurrentIndex = Value();
    if (m_dwContainerType & kIndexStoredAtOnce)
    {
        m_lCurrentIndex = Value();
        StoreValue(settings);
    }
    ValueToWindow();
    return result;
}

int CQelComboBox::StoreValue(CSettingsProps* settings)
{
    if (m_dwContainerType & (kChildIndexValue | kIndexStoredAtOnce))
        Value() = m_lCurrentIndex;
    return CQelCtrl::StoreValue(settings);
}

int CQelComboBox::LoadDefault(CSettingsProps* settings)
{
    const int result = CQelCtrl::LoadDefault(settings);
    if (m_dwContainerType & kChildIndexValue)
        m_lCurrentIndex = Value();
    if (m_dwContainerType & kPlugInChoice)
    {
        IRavlinAPI& api = PlugInAPI();
        const TP_ZoneID zone = static_cast<TP_ZoneID>(m_lZoneId);
        api.SetActivePlugIn(m_Record.m_lDevice, zone,
                            static_cast<uint32_t>(api.GetActivePlugInDefault(m_Record.m_lDevice, zone)));
    }
    ValueToWindow();
    return result;
}

wxWindow* CQelComboBox::GetWindow()
{
    return m_bCreated ? this : nullptr;
}

void CQelComboBox::SetFocus()
{
    if (m_bCreated)
        wxComboBox::SetFocus();
}

int CQelComboBox::IsEnabled()
{
    return m_bCreated && wxComboBox::IsEnabled() ? 1 : 0;
}

int CQelComboBox::SelectEntry(int32_t oldIndex, int32_t newIndex)
{
    if (!(m_dwContainerType & kChildSwitching))
        return 0;
    CQelCtrl* oldChild = EntryChild(oldIndex);
    CQelCtrl* newChild = EntryChild(newIndex);
    if (oldChild)
        oldChild->ShowChildren(0);
    if (newChild)
        newChild->ShowChildren(1);
    m_lCurrentIndex = newIndex;
    return oldChild || newChild ? 1 : 0;
}

void CQelComboBox::OnSelChange(wxCommandEvent& /*event*/)
{
    const int32_t index = GetSelection();
    IRavlinAPI& api = PlugInAPI();
    const TP_ZoneID zone = static_cast<TP_ZoneID>(m_lZoneId);
    if (m_dwContainerType & (kChildSwitching | kChildIndexValue))
    {
        CQelCtrl* oldChild = EntryChild(m_lCurrentIndex);
        CQelCtrl* newChild = EntryChild(index);
        if (oldChild)
            oldChild->ShowChildren(0);
        if (newChild)
            newChild->ShowChildren(1);
        if (oldChild || newChild)
        {
            m_lCurrentIndex = index;
            if (m_dwContainerType & kChildIndexValue)
                EnableApplyButtons(wxWindow::GetParent(), 1);
            return;
        }
    }
    if (m_dwContainerType & kIndexStoredAtOnce)
    {
        m_lCurrentIndex = index;
        Value() = index;
        StoreValue(m_pSettings);
        return;
    }
    if (m_dwContainerType & kIndexWithQuestion)
    {
        m_lCurrentIndex = index;
        Value() = index;
        if (m_dwChangeStateWarningTextID && m_pSettings &&
            (static_cast<uint32_t>(m_pSettings->m_lModified) & m_dwChangeStateModifiedFlagBitTracker))
        {
            const wxString text = LoadResourceString(m_dwChangeStateWarningTextID);
            const wxString caption =
                m_dwChangeStateWarningCaptionID ? LoadResourceString(m_dwChangeStateWarningCaptionID) : wxString();
            if (QelMessageBox(HwndOf(this), text.wc_str(), caption.wc_str(), wxYES_NO | wxICON_QUESTION) == kMessageBoxYes)
                m_pSettings->Apply();
            m_pSettings->m_lModified &= ~static_cast<int32_t>(m_dwChangeStateModifiedFlagBitTracker);
        }
        StoreValue(m_pSettings);
        RefreshDependents();
        UpdateLinked();
        return;
    }
    if (m_dwChangeStateModifiedFlagBit && m_pSettings)
        m_pSettings->m_lModified |= static_cast<int32_t>(m_dwChangeStateModifiedFlagBit);
    EnableApplyButtons(wxWindow::GetParent(), 1);
    const int32_t fixed = static_cast<int32_t>(m_Associations.size());
    if (index >= 0 && index < fixed)
    {
        if (m_dwContainerType & kPlugInChoice)
            api.SetActivePlugIn(m_Record.m_lDevice, zone, static_cast<uint32_t>(-1));
        Value() = m_Associations[static_cast<size_t>(index)];
        if (!WarnIfLastOn(m_dwWarningLevel, m_dwWarningStringId))
        {
            StoreValue(m_pSettings);
            RefreshDependents();
        }
        UpdateLinked();
    }
    else if (m_dwContainerType & kPlugInChoice)
    {
        Value() = 0;
        if (WarnIfLastOn(m_dwWarningLevel, m_dwWarningStringId))
            return;
        StoreValue(m_pSettings);
        RefreshDependents();
        const size_t position = static_cast<size_t>(index - fixed);
        if (m_lZoneId != -1 && index >= fixed && position < m_PlugIns.size())
        {
            api.SetActivePlugIn(m_Record.m_lDevice, zone, m_PlugIns[position]);
            UpdateLinked();
        }
    }
}

void CQelComboBox::UpdateLinked()
{
    IRavlinAPI& api = PlugInAPI();
    const TP_ZoneID zone = static_cast<TP_ZoneID>(m_lZoneId);
    for (CQelCtrl* linked : m_LinkedCtrls)
    {
        switch (linked->m_dwType)
        {
        case kTypeButton:
            if (m_dwContainerType & kPlugInChoice)
            {
                int32_t configurable = api.IsPlugInConfigurable(m_Record.m_lDevice, zone) ? 1 : 0;
                linked->OnLinkNotify(2, &configurable);
            }
            if (m_dwContainerType & kIndexWithQuestion)
            {
                // No entry of this box carries a client word of its own: the buttons receive 0.
                int32_t low = 0;
                int32_t high = 0;
                linked->OnLinkNotify(3, &low);
                linked->OnLinkNotify(2, &high);
            }
            break;
        case kTypeComboBox:
            if (m_dwContainerType & kPlugInChoice)
            {
                int32_t active = api.GetActivePlugIn(m_Record.m_lDevice, zone);
                linked->OnLinkNotify(4, &active);
                int32_t value = Value();
                linked->OnLinkNotify(3, &value);
            }
            break;
        case kTypePicture:
            if (!m_ImageIDs.empty())
            {
                uint32_t picture = kPictureFlag;
                for (size_t i = 0; i < m_Associations.size(); ++i)
                    if (m_Associations[i] == Value())
                    {
                        if (i < m_ImageIDs.size())
                            picture = static_cast<uint32_t>(m_ImageIDs[i]) | kPictureFlag;
                        break;
                    }
                int32_t number = static_cast<int32_t>(picture);
                linked->OnLinkNotify(1, &number);
            }
            break;
        case kTypeTapCornerPicture:
            linked->OnLinkNotify(5, nullptr);
            break;
        default:
            break;
        }
    }
}
