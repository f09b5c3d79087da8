#include "QelTreeCtrl.h"

#include "QelCtlMgr.h"
#include "QelCtrl.h"
#include "QelCtrlListEntry.h"
#include "QelDialog.h"
#include "QelTreeItemIterator.h"

namespace
{
constexpr uint32_t kExpandBits = 0x04 | 0x20;
}  // namespace

CQelTreeCtrl::CQelTreeCtrl() = default;

bool CQelTreeCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
{
    if (!wxTreeCtrl::Create(parent, id, position, size, style))
        return false;
    Bind(wxEVT_TREE_SEL_CHANGED, &CQelTreeCtrl::OnSelChange, this, id);
    return true;
}

void CQelTreeCtrl::LoadStyle(CRegistryKey* /*description*/)
{
}

void CQelTreeCtrl::AddItems(CQelCtrl* control)
{
    if (!control)
        return;
    if (!control->m_pParent)
    {
        AddChildItems(control, AddRoot("TVI_ROOT"));
        return;
    }
    for (CQelTreeItemIterator it(this); !it.AtEnd(); it.Next())
        if (GetItemControl(it.GetItem()) == control)
        {
            AddChildItems(control, it.GetItem());
            return;
        }
}

void CQelTreeCtrl::AddChildItems(CQelCtrl* control, const wxTreeItemId& parentItem)
{
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = control->m_Children.GetFirst(&position); child;
         child = control->m_Children.GetNext(&position))
    {
        CQelCtrlListEntry* entry = dynamic_cast<CQelCtrlListEntry*>(child);
        if (!entry || control->m_dwType != CQelCtrl::kTypeListEntry || !entry->m_bSupported ||
            !HasVisibleContent(entry))
            continue;
        const wxTreeItemId item = AppendItem(parentItem, entry->GetCaption(entry), -1, -1, new CQelTreeItemData(entry));
        if (entry->m_dwConfigFlags & kExpandBits)
            m_aExpandItems.push_back(item);
        AddChildItems(entry, item);
    }
}

bool CQelTreeCtrl::HasVisibleContent(CQelCtrl* entry)
{
    if (!entry)
        return false;
    if (entry->m_pSubDialog && entry->m_pSubDialog->m_pRoot && HasVisibleContent(entry->m_pSubDialog->m_pRoot))
        return true;
    if (entry->m_bIgnoreVisibility)
        return true;
    CQelList<CQelCtrl>::Node* position = nullptr;
    for (CQelCtrl* child = entry->m_Children.GetFirst(&position); child; child = entry->m_Children.GetNext(&position))
    {
        if (child->m_dwType == CQelCtrl::kTypeListEntry ? HasVisibleContent(child) : child->IsVisibleContent() != 0)
            return true;
    }
    return false;
}

void CQelTreeCtrl::ExpandInitialItems()
{
    for (const wxTreeItemId& item : m_aExpandItems)
        if (item.IsOk())
            Expand(item);
}

void CQelTreeCtrl::BuildImageList()
{
}

void CQelTreeCtrl::RefreshItemImages()
{
}

int CQelTreeCtrl::ExpandItem(const wxTreeItemId& item, int how)
{
    if (!item.IsOk())
        return 0;
    switch (how)
    {
    case 1:
        Collapse(item);
        return 1;
    case 2:
        Expand(item);
        return 1;
    case 3:
        Toggle(item);
        return 1;
    }
    return 0;
}

CQelCtrl* CQelTreeCtrl::GetItemControl(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    const CQelTreeItemData* data = dynamic_cast<const CQelTreeItemData*>(GetItemData(item));
    return data ? data->m_pControl : nullptr;
}

void CQelTreeCtrl::OnSelChange(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    CQelCtrl* control = GetItemControl(item);
    if (control == m_pActiveCtrl)
        return;
    if (m_pActiveCtrl)
        m_pActiveCtrl->ShowChildren(0);
    m_pActiveCtrl = control;
    if (!control)
        return;
    control->ShowChildren(1);
    if (CQelCtlMgr* manager = dynamic_cast<CQelCtlMgr*>(GetParent()))
        manager->OnPageSelected(control);
}

QelTreeCtrlButton::QelTreeCtrlButton(CQelTreeCtrl* tree) : wxWindow(tree, wxID_ANY), m_pTree(tree)
{
}

void QelTreeCtrlButtonDecorator::Attach(CQelTreeCtrl* tree)
{
    m_pTree = tree;
    Reposition();
}

void QelTreeCtrlButtonDecorator::AddButton(QelTreeCtrlButton* button)
{
    if (!button)
        return;
    button->Hide();
    m_aButtons.push_back(button);
}

void QelTreeCtrlButtonDecorator::Reposition()
{
    for (QelTreeCtrlButton* button : m_aButtons)
        if (!button->ShouldShow())
            button->Hide();
}
