#include "QelCtrl.h"

#include "Localizer.h"
#include "QelCtlMgr.h"
#include "QelCtrlSettings.h"
#include "QelDialog.h"
#include "RegistryKey.h"

#include <wx/app.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <memory>

const wchar_t* const CQelCtrl::s_pszInvalidKey = L"Invalid";
int CQelCtrl::s_iNextId = 6000;
CRavlinAPI CQelCtrl::s_RavlinAPI;
IRavlinAPI* CQelCtrl::s_pPlugInAPIOverride = nullptr;
void (*CQelCtrl::s_pfnEnableSettingsApply)(int flag) = nullptr;

namespace
{
struct SZoneName
{
    const wchar_t* name;
    uint32_t zone;
};

// "TP_ZoneID_PalmOnPad" last, as the names are compared in this order.
const SZoneName s_aZoneNames[] = {
    {L"TP_ZoneID_LeftButton", 0x1},           {L"TP_ZoneID_RightButton", 0x2},
    {L"TP_ZoneID_MiddleButton", 0x4},         {L"TP_ZoneID_BothButton", 0x4},
    {L"TP_ZoneID_StickTap", 0x20},            {L"TP_ZoneID_Button4", 0x40},
    {L"TP_ZoneID_Button5", 0x80},             {L"TP_ZoneID_ExButton1", 0x100},
    {L"TP_ZoneID_ExButton2", 0x200},          {L"TP_ZoneID_ExButton3", 0x400},
    {L"TP_ZoneID_ExButton4", 0x800},          {L"TP_ZoneID_ExButton5", 0x1000},
    {L"TP_ZoneID_ExButton6", 0x2000},         {L"TP_ZoneID_ExButton7", 0x4000},
    {L"TP_ZoneID_ExButton8", 0x8000},         {L"TP_ZoneID_2FingerDoubleTap", 0x20000},
    {L"TP_ZoneID_3FingerPress", 0x80000},     {L"TP_ZoneID_TopLeft", 0x1000000},
    {L"TP_ZoneID_TopRight", 0x2000000},       {L"TP_ZoneID_BottomLeft", 0x4000000},
    {L"TP_ZoneID_BottomRight", 0x8000000},    {L"TP_ZoneID_UpButton", 0x10000000},
    {L"TP_ZoneID_DownButton", 0x20000000},    {L"TP_ZoneID_2FingerTap", 0x40000000},
};
const SZoneName s_aGestureNames[] = {
    {L"egLeftUp", 0x100000},    {L"egUp", 0x101000},   {L"egRightUp", 0x102000}, {L"egRight", 0x103000},
    {L"egRightDown", 0x104000}, {L"egDown", 0x105000}, {L"egLeftDown", 0x106000}, {L"egLeft", 0x107000},
    {L"egUp1", 0x201000},       {L"egDown1", 0x205000},
};

// The toolkit's system colour as 0x00BBGGRR; black or white before the toolkit runs.
uint32_t SystemColour(wxSystemColour index, uint32_t fallback)
{
    if (!wxTheApp)
        return fallback;
    return static_cast<uint32_t>(wxSystemSettings::GetColour(index).GetRGB()) & 0x00FFFFFF;
}

std::wstring ReadText(CRegistryKey* key, const wchar_t* name, uint32_t bytes)
{
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[bytes / sizeof(wchar_t)]());
    return GetDescriptionString(key, name, buffer.get(), bytes, L"");
}

int Flag(CRegistryKey* key, const wchar_t* name)
{
    return GetDescriptionDWORD(key, name, 0) ? 1 : 0;
}
}  // namespace

CQelCtrl::CQelCtrl()
{
    m_Record.m_strKeyPath = s_pszInvalidKey;
    m_Record.m_strKeyName = s_pszInvalidKey;
}

CQelCtrl::CQelCtrl(CRegistryKey* key, CQelCtlMgr* manager)
{
    CQelCtrl::Init(key, manager);
}

CQelCtrl::~CQelCtrl() = default;

void CQelCtrl::BindPlugInAPI()
{
    if (!s_RavlinAPI.IsValid())
        s_RavlinAPI.Init();
}

IRavlinAPI& CQelCtrl::PlugInAPI()
{
    if (s_pPlugInAPIOverride)
        return *s_pPlugInAPIOverride;
    BindPlugInAPI();
    return s_RavlinAPI;
}

uint32_t CQelCtrl::HelpKindOf(uint32_t helpId)
{
    if (helpId == 0)
        return 0;
    return helpId >= 0x10000000 ? helpId >> 28 : 5;
}

int CQelCtrl::Init(CRegistryKey* key, CQelCtlMgr* manager)
{
    if (!s_pPlugInAPIOverride)
        BindPlugInAPI();
    m_pManager = manager;
    m_pParent = nullptr;
    m_pSettings = nullptr;
    m_pSubDialog = nullptr;
    m_bShown = m_bLoaded = m_bStored = 0;

    m_dwVisibility = GetDescriptionDWORD(key, L"Visibility", 0);
    m_bHideIfDisabled = Flag(key, L"HideIfDisabled");
    m_dwDisableDeviceBehavior = GetDescriptionDWORD(key, L"DisableDeviceBehavior", 0);
    m_bIgnoreVisibility = Flag(key, L"IgnoreVisibility");
    m_lZoneId = ReadTPZone(key);
    m_dwUpdatedWithParent = GetDescriptionDWORD(key, L"UpdatedWithParent", 1);
    const uint32_t helpId = GetDescriptionDWORD(key, L"HelpID", 0);
    m_bHelp = helpId ? 1 : 0;
    m_dwHelpTopic = HelpTopicOf(helpId);
    m_dwHelpKind = HelpKindOf(helpId);
    m_bRevertOnlyIfVisible = Flag(key, L"RevertOnlyIfVisible");
    m_dwWarningLevel = GetDescriptionDWORD(key, L"WarningLevel", 0);
    m_dwWarningStringId = GetDescriptionDWORD(key, L"WarningStringId", 0);
    m_dwToolTip = GetDescriptionDWORD(key, L"ToolTip", 0);
    m_dwChangeStateWarningCaptionID = GetDescriptionDWORD(key, L"ChangeStateWarningCaptionID", 0);
    m_dwChangeStateWarningTextID = GetDescriptionDWORD(key, L"ChangeStateWarningTextID", 0);
    m_dwChangeStateModifiedFlagBit = GetDescriptionDWORD(key, L"ChangeStateModifiedFlagBit", 0);
    m_dwChangeStateModifiedFlagBitTracker = GetDescriptionDWORD(key, L"ChangeStateModifiedFlagBitTracker", 0);
    m_dwIoctl = GetDescriptionDWORD(key, L"Ioctl", 0);
    m_Record.m_strText = ReadText(key, L"Resource", kDescriptionTextBytes);
    m_dwActionType = GetDescriptionDWORD(key, L"ActionType", 0);
    m_strActionPath = ReadText(key, L"ActionPath", kDescriptionTextBytes);
    m_dwConfigFlags = GetDescriptionDWORD(key, L"ConfigFlags", 0);

    // A touchpad without buttons has video files of its own.
    const wchar_t* videoName = L"VideoFiles";
    CSettingsProps* settings = manager ? manager->m_pSettings : nullptr;
    if (settings && settings->Primary().IsTouchPad() && (settings->Primary().Property(0x010000D5) & 0x8))
        videoName = L"VideoFilesNB";
    SplitAtAnyOf(ReadText(key, videoName, kDescriptionTextBytes), m_VideoFiles, L",");

    m_dwWindowStyleAdd = GetDescriptionDWORD(key, L"WindowStyleAdd", 0);
    m_dwWindowStyleRemove = GetDescriptionDWORD(key, L"WindowStyleRemove", 0);
    m_dwWindowStyleExAdd = GetDescriptionDWORD(key, L"WindowStyleExAdd", 0);
    m_dwWindowStyleExRemove = GetDescriptionDWORD(key, L"WindowStyleExRemove", 0);
    m_dwTextColor = GetDescriptionDWORD(key, L"TextColor", SystemColour(wxSYS_COLOUR_WINDOWTEXT, 0x000000));
    m_dwBackgroundColor = GetDescriptionDWORD(key, L"BackgroundColor", SystemColour(wxSYS_COLOUR_WINDOW, 0xFFFFFF));
    m_bCheckForcedDisable = Flag(key, L"CheckForcedDisable");
    m_bEnableHoverHelp = Flag(key, L"EnableHoverHelp");

    m_bSupported = 1;
    Value() = 0;
    m_Record.m_lDevice = ReadDeviceHandle(key);
    if (key && key->IsOpen() && key->GetPath())
    {
        m_Record.m_strKeyPath = key->GetPath();
        const size_t slash = m_Record.m_strKeyPath.rfind(L'\\');
        m_Record.m_strKeyName = slash == std::wstring::npos ? m_Record.m_strKeyPath : m_Record.m_strKeyPath.substr(slash + 1);
    }
    else
    {
        m_Record.m_strKeyPath = s_pszInvalidKey;
        m_Record.m_strKeyName = s_pszInvalidKey;
    }
    m_bForcedDisable = 0;
    return 1;
}

int32_t CQelCtrl::ReadTPZone(CRegistryKey* key)
{
    wchar_t text[kDescriptionShortTextBytes / sizeof(wchar_t)] = {};
    const std::wstring name = GetDescriptionString(key, L"TPZone", text, sizeof(text), L"");
    if (name.empty())
        return -1;
    if (name == L"TP_ZoneID_CustomZones")
        return static_cast<int32_t>(0x10 | ((GetDescriptionDWORD(key, L"CustomID", 0) << 12) & 0xFF000));
    for (const SZoneName& zone : s_aZoneNames)
        if (name == zone.name)
            return static_cast<int32_t>(zone.zone);
    if (m_pManager)
        for (const SZoneName& zone : s_aGestureNames)
            if (name == zone.name)
                return static_cast<int32_t>(zone.zone);
    if (name == L"TP_ZoneID_PalmOnPad")
        return 0x40000;
    return -1;
}

int32_t CQelCtrl::ReadDeviceHandle(CRegistryKey* key)
{
    CSettingsProps* settings = m_pManager ? m_pManager->m_pSettings : nullptr;
    return QelCtrlSettings::DeviceHandleFor(settings, GetDescriptionDWORD(key, L"Ioctl", 0));
}

int CQelCtrl::LoadDefault(CSettingsProps* settings)
{
    int result = 1;
    if (m_dwIoctl)
        result = QelCtrlSettings::GetDefaultValue(settings, m_dwIoctl, &m_Record.m_Value, GetValueContext(settings));
    else
        Value() = 1;
    ValueToWindow();
    return result;
}

int CQelCtrl::AttachSettings(CSettingsProps* settings)
{
    m_pSettings = settings;
    if (m_dwIoctl)
        m_bSupported = QelCtrlSettings::IsSupported(settings, m_dwIoctl) ? 1 : 0;
    return m_bSupported;
}

int CQelCtrl::LoadValue(CSettingsProps* settings)
{
    int result = 1;
    if (m_dwIoctl)
        result = QelCtrlSettings::GetValue(settings, m_dwIoctl, &m_Record.m_Value, GetValueContext(settings));
    else
        Value() = 1;
    ValueToWindow();
    return result;
}

int CQelCtrl::StoreValue(CSettingsProps* settings)
{
    if (!m_dwIoctl)
        return 0;
    return QelCtrlSettings::SetValue(settings, m_dwIoctl, &m_Record.m_Value, nullptr);
}

int CQelCtrl::ReadValue(CSettingsProps* settings)
{
    if (!m_dwIoctl)
    {
        Value() = 1;
        return 1;
    }
    return QelCtrlSettings::GetValue(settings, m_dwIoctl, &m_Record.m_Value, GetValueContext(settings));
}

void CQelCtrl::ValueToWindow()
{
}

int CQelCtrl::CreateWindow(wxWindow* /*parent*/)
{
    return 0;
}

int CQelCtrl::Show(int flag)
{
    m_bShown = (m_dwVisibility & (kVisibilityHidden | kVisibilityHiddenSubtree)) ? 0 : flag;
    wxWindow* window = GetWindow();
    if (!window || !m_bSupported)
        return 0;
    if (m_bShown)
    {
        window->Show();
        LoadValue(m_pSettings);
        UpdateEnableState();
        ShowChildren(m_bShown);
        return 1;
    }
    window->Hide();
    ShowChildren(0);
    return 0;
}

void CQelCtrl::ShowChildren(int flag)
{
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = m_Children.GetFirst(&position); child; child = m_Children.GetNext(&position))
        if (child->m_bSupported)
            child->Show(flag);
}

void CQelCtrl::RefreshFont()
{
    wxWindow* window = GetWindow();
    if (window && window->GetParent())
        window->SetFont(window->GetParent()->GetFont());
}

int CQelCtrl::UpdateEnableState()
{
    const int usable = EvaluateDependencies();
    if (wxWindow* window = GetWindow())
        window->Enable(!(m_dwVisibility & kVisibilityNoValue) && usable);
    return usable;
}

int CQelCtrl::EvaluateDependencies()
{
    if (!m_dwDisableDeviceBehavior && m_pSettings && m_pSettings->IsDeviceDisabled())
        return 0;
    for (const SQelDependencyGroup& group : m_DependencyGroups)
        if (!EvaluateGroup(group.m_Ids, group.m_dwOperator))
            return 0;
    // A page's conditions hold for everything on it.
    for (CQelCtrl* ancestor = m_pParent; ancestor; ancestor = ancestor->m_pParent)
    {
        if (ancestor->m_dwType != kTypeListEntry)
            continue;
        for (const SQelDependencyGroup& group : ancestor->m_DependencyGroups)
            if (!EvaluateGroup(group.m_Ids, group.m_dwOperator))
                return 0;
    }
    return m_bForcedDisable ? 0 : 1;
}

int CQelCtrl::EvaluateGroup(std::vector<uint32_t> ids, uint32_t op)
{
    const auto valueOf = [this](uint32_t id) {
        SCtrlValue scratch = {};
        QelCtrlSettings::GetValue(m_pSettings, id, &scratch, nullptr);
        return scratch.w[0];
    };
    switch (op)
    {
    case kOperatorAnd:
        for (uint32_t id : ids)
            if (valueOf(id) == 0)
                return 0;
        return 1;
    case kOperatorOr:
        for (uint32_t id : ids)
            if (valueOf(id) != 0)
                return 1;
        return 0;
    case kOperatorNot:
        for (uint32_t id : ids)
            if (valueOf(id) != 0)
                return 0;
        return 1;
    }
    return 1;
}

void CQelCtrl::RefreshDependents()
{
    for (CQelCtrl* dependent : m_DependentCtrls)
        if (dependent->m_dwType == kTypeComboBox || dependent->m_dwType == kTypeListBox)
            dependent->UpdateEnableState();
    for (CQelCtrl* dependent : m_DependentCtrls)
        if (dependent->m_dwType != kTypeComboBox && dependent->m_dwType != kTypeListBox)
            dependent->UpdateEnableState();
}

void CQelCtrl::OnDevicePacket(IQelPacket* /*packet*/)
{
}

uint64_t* CQelCtrl::GetValueContext(CSettingsProps* /*settings*/)
{
    return nullptr;
}

wxWindow* CQelCtrl::GetWindow()
{
    return nullptr;
}

void CQelCtrl::SetFocus()
{
    if (wxWindow* window = GetWindow())
        window->SetFocus();
}

int CQelCtrl::IsEnabled()
{
    wxWindow* window = GetWindow();
    return window && window->IsEnabled() ? 1 : 0;
}

int CQelCtrl::IsZoneCtrl()
{
    return 0;
}

int CQelCtrl::OnMessage(uint32_t /*message*/, uint64_t /*wParam*/, int64_t /*lParam*/)
{
    return 0;
}

void CQelCtrl::OnLinkNotify(int /*code*/, void* /*value*/)
{
}

void CQelCtrl::Reserved()
{
}

void CQelCtrl::SetForcedDisable(int flag)
{
    m_bForcedDisable = flag;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = m_Children.GetFirst(&position); child; child = m_Children.GetNext(&position))
        child->SetForcedDisable(flag);
}

int CQelCtrl::HasValueChildren()
{
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = m_Children.GetFirst(&position); child; child = m_Children.GetNext(&position))
    {
        switch (child->m_dwType)
        {
        case 0:
        case 6:
        case 9:
        case 12:
        case 14:
        case 19:
        case 28:
            continue;
        }
        return 1;
    }
    return 0;
}

int CQelCtrl::IsVisibleContent()
{
    switch (m_dwType)
    {
    case 2: case 3: case 5: case 8: case 10: case 11: case 15: case 16: case 20: case 21: case 22:
    case 23: case 24: case 25: case 26: case 27: case 31: case 34: case 36: case 37: case 38: case 40: case 48:
        return (m_dwVisibility & kVisibilityHidden) ? 0 : 1;
    case kTypeListEntry:
        return (m_dwVisibility & kVisibilityEntrySkipped) ? 0 : 1;
    }
    return m_bIgnoreVisibility;
}

void CQelCtrl::PrepareReload()
{
}

void EnableApplyButtons(wxWindow* window, int flag)
{
    if (CQelDialog* dialog = dynamic_cast<CQelDialog*>(window))
        dialog->EnableApply(flag);
    if (CQelCtrl::s_pfnEnableSettingsApply)
        CQelCtrl::s_pfnEnableSettingsApply(flag);
}

void SetToolTipFromId(wxWindow* window, uint32_t textId)
{
    if (window)
        window->SetToolTip(LoadResourceString(textId));
}
