// The control without a window that groups others: the root of every described dialog and each
// entry of the settings tree.
#pragma once

#include "QelCtrl.h"
#include "QelLabeledCtrl.h"

class CQelCtrlListEntry : public CQelCtrl, public CQelLabeledCtrl
{
public:
    // Bits of "WidgetsToDisplay".
    static constexpr uint32_t kWidgetHelp = 0x1;
    static constexpr uint32_t kWidgetSettings = 0x2;

    CQelCtrlListEntry(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelCtrlListEntry() override;

    // 0 with Visibility 0x04, 0x08 or 0x10, else the flag; the children are left alone.
    int Show(int flag) override;
    // With "CheckForcedDisable": the subtree is forced disabled while the source's value is 0.
    void OnLinkNotify(int code, void* value) override;
    // Reads the common values, the caption and "TreeOrder" again, forgetting the manager. 1.
    virtual int ReInit(CRegistryKey* key);

    uint32_t GetTreeOrder() const { return m_dwTreeOrder; }

    uint32_t m_dwWidgetsToDisplay = 0;
    uint32_t m_dwTreeOrder = 0xFFFFFFFF;
    // The navigation tree's item of the entry (the toolkit's item id value), none until a tree shows
    // it; CQelTreeCtrl::ItemOf turns it back into an item.
    void* m_pTreeItem = nullptr;
};
