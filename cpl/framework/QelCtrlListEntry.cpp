#include "QelCtrlListEntry.h"

CQelCtrlListEntry::CQelCtrlListEntry(CRegistryKey* key, CQelCtlMgr* manager) : CQelCtrl(key, manager), CQelLabeledCtrl(key)
{
    m_dwType = kTypeListEntry;
    m_dwWidgetsToDisplay = GetDescriptionDWORD(key, L"WidgetsToDisplay", 0);
    m_dwTreeOrder = GetDescriptionDWORD(key, L"TreeOrder", 0xFFFFFFFF);
}

CQelCtrlListEntry::~CQelCtrlListEntry() = default;

int CQelCtrlListEntry::Show(int flag)
{
    const uint32_t hidden = kVisibilityHidden | kVisibilityEntrySkipped | kVisibilityHiddenSubtree;
    m_bShown = (m_dwVisibility & hidden) ? 0 : flag;
    return m_bShown;
}

void CQelCtrlListEntry::OnLinkNotify(int /*code*/, void* value)
{
    if (!m_bCheckForcedDisable || !value)
        return;
    SetForcedDisable(*static_cast<const int32_t*>(value) == 0 ? 1 : 0);
}

int CQelCtrlListEntry::ReInit(CRegistryKey* key)
{
    CQelCtrl::Init(key, nullptr);
    ReadLabel(key);
    m_dwTreeOrder = GetDescriptionDWORD(key, L"TreeOrder", 0xFFFFFFFF);
    return 1;
}
