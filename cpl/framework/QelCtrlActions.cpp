// What a control does beyond its value: its action, its sub-dialog, the warning before its last
// dependent setting goes off, and the list of plug-ins that may serve its zone.
#include "QelCtrl.h"

#include "Localizer.h"
#include "OsUtil.h"
#include "QelCtlMgr.h"
#include "QelCtrlListEntry.h"
#include "QelCtrlSettings.h"
#include "QelDialog.h"

#include <wx/utils.h>

#include <utility>

namespace
{
// Whether the table would reach the plug-in library's ConfigurePlugIn.
bool IsConfigurePlugInBound(IRavlinAPI& api)
{
    if (&api != &CQelCtrl::s_RavlinAPI)
        return api.IsValid();
    for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
        if (std::string(CRavlinAPI::s_EntryPointNames[position]) == "ConfigurePlugIn")
            return CQelCtrl::s_RavlinAPI.EntryPoint(position) != nullptr;
    return false;
}
}  // namespace

void CQelCtrl::RunAction(uint32_t type, wxWindow* parent, const wxString& text)
{
    std::wstring action = text.empty() ? m_strActionPath : text.ToStdWstring();
    const bool needsText = (type >= 1 && type <= 4) || type == kActionLinkedText;
    if (needsText && action.empty())
        return;
    switch (type)
    {
    case kActionCommand:
        QelExec(action.c_str(), 0, nullptr);
        break;
    case kActionConfigurePlugIn:
    {
        IRavlinAPI& api = s_pPlugInAPIOverride ? *s_pPlugInAPIOverride : s_RavlinAPI;
        if (IsConfigurePlugInBound(api))
            api.ConfigurePlugIn(m_Record.m_lDevice, static_cast<TP_ZoneID>(m_lZoneId), parent);
        break;
    }
    case kActionLinkedText:
        if (m_LinkedCtrls.size() == 1)
            m_LinkedCtrls.front()->OnLinkNotify(8, &action[0]);
        break;
    case kActionHelp:
        if (CQelDialog* help = CQelDialog::s_pRTFHelpDialog)
        {
            if (!help->IsDisplayed())
                help->Display(1);
            else
            {
                help->Show();
                help->SetFocus();
            }
            help->EnableOwner(0);
        }
        if (CQelDialog* dialog = dynamic_cast<CQelDialog*>(parent))
            ShowControlHelp(dialog, this);
        break;
    }
}

void CQelCtrl::ShowSubDialog(int flag)
{
    CQelDialog* dialog = m_pSubDialog;
    if (!dialog)
        return;
    if (!dialog->IsDisplayed())
        dialog->Display(flag);
    else if (flag)
    {
        dialog->ReloadTopLevel(dialog->m_pRoot);
        dialog->Show();
        if (CQelDialog::s_pRTFHelpDialog && CQelDialog::s_pRTFHelpDialog->IsShown())
            dialog->OnHelpBttn();
        dialog->SetFocus();
    }
    else
        dialog->Hide();
    dialog->EnableOwner(flag ? 0 : 1);
}

int CQelCtrl::WarnIfLastOn(uint32_t warningLevel, uint32_t textId)
{
    if (Value() == 1 || m_PrmActionDepIds.empty())
        return 0;
    for (uint32_t id : m_PrmActionDepIds)
    {
        if (warningLevel && id == kWarningLevelSkippedId)
            continue;
        SCtrlValue value = {};
        QelCtrlSettings::GetValue(m_pSettings, id, &value, nullptr);
        if (value.w[0] == 1)
            return 0;
    }
    const wxString text = LoadResourceString(textId);
    if (!text.empty())
    {
        const wxString caption = LoadResourceString(kWarningCaptionText);
        QelMessageBox(nullptr, text.wc_str(), caption.empty() ? nullptr : static_cast<const wchar_t*>(caption.wc_str()),
                      wxOK | wxICON_EXCLAMATION);
    }
    else
        wxBell();
    Value() = 1;
    StoreValue(m_pSettings);
    LoadValue(m_pSettings);
    RefreshDependents();
    return 1;
}

void CQelCtrl::BuildPlugInList()
{
    IRavlinAPI& api = PlugInAPI();
    if (m_PlugIns.size() >= 2)
        return;
    const int count = api.IsValid() ? api.GetNumPlugIns() : 0;
    std::vector<std::pair<uint32_t, uint32_t>> byOrder;  // (ordinal, order number)
    for (int ordinal = 0; ordinal < count; ++ordinal)
        byOrder.emplace_back(ordinal, api.GetPlugInOrderID(ordinal));
    // Each position takes, one exchange at a time, every later pair of a smaller order number.
    for (size_t first = 0; first < byOrder.size(); ++first)
        for (size_t later = first + 1; later < byOrder.size(); ++later)
            if (byOrder[later].second < byOrder[first].second)
                std::swap(byOrder[first], byOrder[later]);
    const TP_ZoneID zone = static_cast<TP_ZoneID>(m_lZoneId);
    for (const auto& plugIn : byOrder)
        if (api.IsPlugInValidOnZone(plugIn.first, zone) && api.IsPlugInValidOnDevice(plugIn.first, m_Record.m_lDevice) &&
            api.GetPlugInShortNameT(plugIn.first))
            m_PlugIns.push_back(plugIn.first);
}
