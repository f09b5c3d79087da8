#include "QelTreeItemIterator.h"

#include <wx/treectrl.h>

CQelTreeItemIterator::CQelTreeItemIterator(wxTreeCtrlBase* tree) : m_pTree(tree)
{
    if (!m_pTree)
        return;
    const wxTreeItemId root = m_pTree->GetRootItem();
    if (!root.IsOk())
        return;
    wxTreeItemIdValue cookie;
    m_Item = m_pTree->GetFirstChild(root, cookie);
}

void CQelTreeItemIterator::Next()
{
    if (AtEnd())
        return;
    wxTreeItemIdValue cookie;
    const wxTreeItemId child = m_pTree->GetFirstChild(m_Item, cookie);
    if (child.IsOk())
    {
        m_Item = child;
        return;
    }
    // Up until some item has a next sibling; the root has none, which ends the walk.
    for (wxTreeItemId item = m_Item; item.IsOk(); item = m_pTree->GetItemParent(item))
    {
        const wxTreeItemId sibling = m_pTree->GetNextSibling(item);
        if (sibling.IsOk())
        {
            m_Item = sibling;
            return;
        }
    }
    m_Item = wxTreeItemId();
}
