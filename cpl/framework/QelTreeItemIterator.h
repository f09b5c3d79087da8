// A walk over a tree control's items in pre-order, from the first child of the root item (the root
// itself is not visited): each item, then its children, then its next sibling.
#pragma once

#include <wx/treebase.h>

class wxTreeCtrlBase;

class CQelTreeItemIterator
{
public:
    // Starts at the first child of the tree's root item; at its end at once for an empty tree.
    explicit CQelTreeItemIterator(wxTreeCtrlBase* tree);

    wxTreeItemId GetItem() const { return m_Item; }
    // The current item's first child; else its next sibling; else the next sibling of the nearest
    // ancestor that has one; else the end.
    void Next();
    bool AtEnd() const { return !m_Item.IsOk(); }

private:
    wxTreeCtrlBase* m_pTree;
    wxTreeItemId m_Item;
};
