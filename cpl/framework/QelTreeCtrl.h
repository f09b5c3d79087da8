// The settings dialog's navigation tree: one item per tree entry of the dialog's description,
// labelled with the entry's caption. Selecting an item shows that entry's page; in the tree styles
// an item may carry a check box (an image of the tree) that switches its feature on and off.
#pragma once

#include <wx/treectrl.h>

#include <cstdint>
#include <string>
#include <vector>

class CQelCheckBox;
class CQelCtrl;
class CQelCtrlListEntry;
class CRegistryKey;

// The payload of an item: its entry control, not owned. The tree deletes the payload with the item.
class CQelTreeItemData : public wxTreeItemData
{
public:
    explicit CQelTreeItemData(CQelCtrl* control) : m_pCtrl(control) {}
    CQelCtrl* GetControl() const { return m_pCtrl; }

    CQelCtrl* m_pCtrl = nullptr;
};

class CQelTreeCtrl : public wxTreeCtrl
{
public:
    // The settings dialog's window id of its tree.
    static constexpr int kWindowId = 1319;
    // To the daemon on every selection change.
    static constexpr uint32_t kEnhPageChanged = 0x8029;
    // Check states and their images; a right-to-left language takes the second set of six.
    enum
    {
        kCheckDisabledUnchecked = 0,
        kCheckDisabledChecked = 1,
        kCheckUnchecked = 2,
        kCheckChecked = 3,
    };
    static constexpr int kRightToLeftImageOffset = 6;
    static constexpr int kImageCount = 13;
    static constexpr int kNoCheckBoxImage = 12;
    static constexpr uint32_t kNoCheckBoxImageId = 1999;
    // The check-box images are cut from their pictures this far in from the top-left corner.
    static constexpr int kCheckBoxImageInset = 3;
    // Bits of an entry's ConfigFlags: expanded after filling; not selected by a double click.
    static constexpr uint32_t kExpandFlags = 0x04 | 0x20;
    static constexpr uint32_t kNoSelectOnDoubleClick = 0x40;
    // Help kind of a control whose help the owning dialog shows when it is reached.
    static constexpr uint32_t kHelpKindOnReach = 5;

    // Set by the settings mapping whenever it reads, resets or writes the media-player setting; the
    // tree itself does not read it.
    static inline int32_t s_bMediaPlayerEnabled = 0;

    // No window yet; asks the daemon client, when there is one, whether the daemon runs.
    CQelTreeCtrl();
    ~CQelTreeCtrl() override;

    // The window, with the tree's own handlers bound for its id.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);

    // UI styles 8, 9 and 13, in which items carry check boxes and the tree handles its own clicks.
    static bool IsTreeStyle(int uiStyle);
    static bool InTreeStyle();

    // In the tree styles only: "TreeHasCheckboxes", "CheckboxWidget" and the values kept unused.
    void LoadStyle(CRegistryKey* description);
    // Items for the entries below the control; the root control gets the hidden "TVI_ROOT" item.
    void AddItems(CQelCtrl* control);
    // An entry has something to show: its sub-dialog's root does, it ignores visibility, or one of
    // its children is visible content (a child entry by this same test).
    static bool HasVisibleContent(CQelCtrl* entry);
    void ExpandInitialItems();
    // The check-box images and the empty image, when the items carry check boxes.
    void BuildImageList();
    // Each child item below item: the image of its check state, or the empty image.
    void SetItemImages(const wxTreeItemId& item);
    // how: 1 collapse, 2 expand, 3 toggle. 1 when done.
    int ExpandItem(const wxTreeItemId& item, int how);
    CQelCtrl* GetItemControl(const wxTreeItemId& item) const;
    // The first direct child of the item's control of the check-box type, or none.
    CQelCheckBox* GetItemCheckBox(const wxTreeItemId& item) const;
    // A check box switched off by Visibility 0x01 or by its dependencies.
    static bool IsCheckBoxDisabled(CQelCheckBox* box);
    int IsItemEnabled(const wxTreeItemId& item) const;
    // Flips an enabled check box, its window and the item's image. 1 when it did.
    int ToggleItemCheckBox(const wxTreeItemId& item);
    // Action 12 of the selected item's control. 1 when there was one.
    int ShowItemHelp();
    // The image of a check state in the current language's direction.
    static int ImageOfState(int state);
    // The item a tree shows for the entry, when one does.
    static wxTreeItemId ItemOf(const CQelCtrlListEntry* entry);
    // What a double click or the settings button does to an entry that offers settings: action 5
    // for ActionType 5, else its sub-dialog.
    static void ActivateEntry(CQelCtrl* entry, wxWindow* parent);

    virtual void RefreshItem(const wxTreeItemId& item);
    // 0 and 1 for a disabled box by its value, 2 and 3 for an enabled one; 0 without a box.
    virtual int GetCheckState(const wxTreeItemId& item);
    // The item whose check box is under the point, when items carry check boxes.
    virtual wxTreeItemId HitTestCheckbox(const wxPoint& point);
    // In the tree styles, every item's image from its check state.
    virtual void RefreshItemImages();

    void OnItemExpanded(wxTreeEvent& event);
    void OnSelChange(wxTreeEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonDblClk(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    // The character event: the space character is the check box's in the tree styles.
    void OnKeyUp(wxKeyEvent& event);

    int m_bDaemonRunning = 1;
    CQelCtrl* m_pActiveCtrl = nullptr;  // not owned
    int m_bHasCheckboxes = 0;
    // Entries 2 to 13: the image ids of the check-box images.
    std::vector<int32_t> m_aCheckboxWidget;
    std::vector<wxTreeItemId> m_aExpandItems;
    // Read with the style; nothing uses them.
    uint32_t m_dwTreeItemStyle = 0;
    std::vector<int32_t> m_aHelpWidget;
    std::vector<int32_t> m_aSettingsWidget;
    std::vector<int32_t> m_aExpanderWidget;
    uint32_t m_dwTreeBkColorScheme = 0;
    uint32_t m_dwTreeBkGradientType = 0;
    std::wstring m_strToolTipFirstStringSeparator;
    std::wstring m_strToolTipPreStringSeparator;
    std::wstring m_strToolTipPostStringSeparator;
    uint32_t m_dwToolTipMaxWidth = 0;

private:
    // The check box clicked through the tree: flipped, then handled as the box's own click.
    bool ClickItemCheckBox(const wxTreeItemId& item);
};
