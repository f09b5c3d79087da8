// The control framework's tree control: the settings dialog's navigation tree, one item per tree
// entry of its description; selecting an item shows that entry's page. The settings model sets
// the flag, shared by every tree of the panel, that says whether the media-player entries are on.
//
// This is the part of the tree that the settings dialog drives: filling, expanding, selecting and
// the page switch. Item check boxes, their images and the floating help and settings buttons come
// with the tree's own work; until then the buttons are plain child windows that the decorator
// keeps hidden.
#pragma once

#include <wx/treectrl.h>

#include <cstdint>
#include <vector>

class CQelCtrl;
class CRegistryKey;

// The entry control of an item (not owned).
class CQelTreeItemData : public wxTreeItemData
{
public:
    explicit CQelTreeItemData(CQelCtrl* control) : m_pControl(control) {}
    CQelCtrl* m_pControl;
};

class CQelTreeCtrl : public wxTreeCtrl
{
public:
    // Set by the settings mapping whenever it reads, resets or writes the media-player setting.
    static inline int32_t s_bMediaPlayerEnabled = 0;

    CQelTreeCtrl();
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);

    // The tree's style values of the dialog's description (tree styles only).
    void LoadStyle(CRegistryKey* description);
    // Items for the entries below the control (the root control makes the hidden root item).
    void AddItems(CQelCtrl* control);
    void ExpandInitialItems();
    void BuildImageList();
    virtual void RefreshItemImages();
    // 1 collapses, 2 expands, 3 toggles; 1 when done.
    int ExpandItem(const wxTreeItemId& item, int how);
    CQelCtrl* GetItemControl(const wxTreeItemId& item) const;
    // Whether an entry has anything to show.
    static bool HasVisibleContent(CQelCtrl* entry);

    CQelCtrl* m_pActiveCtrl = nullptr;
    int m_bHasCheckboxes = 0;
    int m_bDaemonRunning = 1;

private:
    void AddChildItems(CQelCtrl* control, const wxTreeItemId& parentItem);
    void OnSelChange(wxTreeEvent& event);

    std::vector<wxTreeItemId> m_aExpandItems;
};

// The floating buttons of the tree and the handler that places them beside the selected item.
class QelTreeCtrlButton : public wxWindow
{
public:
    explicit QelTreeCtrlButton(CQelTreeCtrl* tree);
    virtual bool ShouldShow() { return false; }
    CQelTreeCtrl* m_pTree;
};

class QelTreeCtrlHelpButton : public QelTreeCtrlButton
{
public:
    using QelTreeCtrlButton::QelTreeCtrlButton;
};

class QelTreeCtrlSettingsButton : public QelTreeCtrlButton
{
public:
    using QelTreeCtrlButton::QelTreeCtrlButton;
};

class QelTreeCtrlButtonDecorator : public wxEvtHandler
{
public:
    void Attach(CQelTreeCtrl* tree);
    void AddButton(QelTreeCtrlButton* button);
    void Reposition();

    CQelTreeCtrl* m_pTree = nullptr;
    std::vector<QelTreeCtrlButton*> m_aButtons;
};
