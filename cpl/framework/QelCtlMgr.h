// The control manager: the tree of controls built from a description key and everything below it,
// and the settings model its controls are attached to. Every described dialog is one.
#pragma once

#include <cstdint>
#include <vector>

class CQelCtrlListEntry;
class CQelDialog;
class CSettingsProps;

class CQelCtlMgr
{
public:
    // The root entry from HKLM\keyPath with this manager; no settings yet.
    explicit CQelCtlMgr(const wchar_t* keyPath);
    // Destroys the control tree; the sub-dialogs belong to their own windows.
    virtual ~CQelCtlMgr();
    CQelCtlMgr(const CQelCtlMgr&) = delete;
    CQelCtlMgr& operator=(const CQelCtlMgr&) = delete;

    // The geometry a description may impose on the settings dialog.
    int32_t m_lLeft = 0;
    int32_t m_lTop = 0;
    int32_t m_lWidth = 0;
    int32_t m_lHeight = 0;
    CQelCtrlListEntry* m_pRoot = nullptr;
    CSettingsProps* m_pSettings = nullptr;
    std::vector<CQelDialog*> m_SubDialogs;
};
