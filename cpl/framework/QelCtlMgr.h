// The control manager: the tree of controls built from a description key and everything below it,
// the links between controls that their "Dependencies" and "PrmActionDep" texts name, and the
// whole-tree passes that create the windows and move values to and from the settings model. Every
// described dialog is one. The factory inside it makes a control class from a description's "Type".
#pragma once

#include "QelList.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CQelCtrl;
class CQelCtrlListEntry;
class CQelDialog;
class CRegistryKey;
class CSettingsProps;
class wxWindow;

// Moves window just after previous in its parent's tab order. A window follows its own parent (or
// nothing) by going first among its siblings; a window of another level stays where it is.
void PlaceAfterInTabOrder(wxWindow* window, wxWindow* previous);

class CQelCtlMgr
{
public:
    // Types the manager treats itself: a sub-dialog or the rich-text help dialog, and the settings
    // dialog's geometry.
    static constexpr uint32_t kTypeDialog = 17;
    static constexpr uint32_t kTypeGeometry = 38;
    // Bits of a type-17 description's "DialogType".
    static constexpr uint32_t kDialogTypeSubDialog = 0x02;
    static constexpr uint32_t kDialogTypeHelp = 0x10;
    // Modes of ParseDependencies.
    static constexpr int kParseDependencies = 0;
    static constexpr int kParsePrmActionDep = 1;
    // The panel's own key, which holds "CheckControlSettings".
    static const wchar_t* const s_pszPanelKey;

    // One row of the factory: what a "Type" makes. A row without a maker makes nothing, as for a
    // type the table does not list.
    typedef CQelCtrl* (*PfnMakeControl)(CRegistryKey* key, CQelCtlMgr* manager);
    struct SControlType
    {
        uint32_t dwType;
        PfnMakeControl pfnMake;
    };
    // The factory's table.
    static const std::vector<SControlType>& ControlTypes();
    // The maker of a type, or none.
    static PfnMakeControl MakerOf(uint32_t type);
    // A table that tests put in place of the factory's; none in the program.
    static const std::vector<SControlType>* s_pControlTypesOverride;

    // The root entry from HKLM\keyPath with this manager; no settings yet.
    explicit CQelCtlMgr(const wchar_t* keyPath);
    // Destroys the control tree; the sub-dialogs belong to their own windows.
    virtual ~CQelCtlMgr();
    CQelCtlMgr(const CQelCtlMgr&) = delete;
    CQelCtlMgr& operator=(const CQelCtlMgr&) = delete;

    // Builds the tree below the root and resolves the links between its controls. 1.
    virtual int BuildControls();
    // Hooks without behaviour here; the settings dialog lays out a page when its tree selects one.
    virtual void Reserved();
    virtual void OnPageSelected(CQelCtrl* control);

    // The control of the subkey name of parent's key, or none (an unknown or unsupported type, or a
    // type that makes no control).
    CQelCtrl* CreateControl(CQelCtrl* parent, const wchar_t* name);
    // Builds the controls of parent's subkeys and adds them in their order; hidden marks them all
    // with the hidden-subtree bit.
    void BuildChildren(CQelCtrl* parent, int hidden);
    // Enters the identifiers of a "Dependencies" (mode 0) or "PrmActionDep" (mode 1) text.
    void ParseDependencies(const wchar_t* text, CQelCtrl* control, int mode);
    // Appends control to parent's children and, unless hidden, its video files to parent's.
    void AddChild(CQelCtrl* parent, CQelCtrl* control);

    // The windows of parent's subtree (list entries have none), their values read; a control whose
    // Visibility is exactly 0x20 is shown at once. Re-reads "CheckControlSettings".
    void CreateControlWindows(CQelCtrl* parent, wxWindow* parentWindow, CSettingsProps* settings, int32_t xOffset);
    // The first show pass over the root's visible children.
    void ShowTopLevel(CQelCtrl* root);
    // Each control's default loaded and stored; recursive also goes down the tree.
    void RestoreDefaults(CQelCtrl* parent, int recursive);
    void RestoreAllSubDialogDefaults();
    void StoreValues(CQelCtrl* parent);
    void LoadValues(CQelCtrl* parent);
    // Values and enable states of parent's direct children again.
    void ReloadTopLevel(CQelCtrl* parent);
    // Places the windows of the list's controls one after the other in the tab order after
    // previous; the last window placed (previous when none was).
    wxWindow* SetTabOrder(CQelList<CQelCtrl>& children, wxWindow* previous);
    // The tab order of the root's children after previous, and the layout checker when asked; the
    // last window placed.
    wxWindow* FinishControls(wxWindow* previous);
    // The layout checker's passes over the dialog's top-level controls.
    void CheckOverlaps(CQelList<CQelCtrl>& children);
    void CheckMnemonics(CQelList<CQelCtrl>& children);

    // The first control built with the setting identifier, or none.
    CQelCtrl* FindControl(uint32_t id) const;

    // "CheckControlSettings" as the last window creation read it.
    static uint32_t s_dwCheckingControlSettingsFlag;

    // The geometry a description may impose on the settings dialog.
    int32_t m_lLeft = 0;
    int32_t m_lTop = 0;
    int32_t m_lWidth = 0;
    int32_t m_lHeight = 0;
    CQelCtrlListEntry* m_pRoot = nullptr;
    CSettingsProps* m_pSettings = nullptr;
    std::vector<CQelDialog*> m_SubDialogs;
    // Setting identifier -> the first control built with it (controls without one share 0).
    std::map<uint32_t, CQelCtrl*> m_IdentifierMap;
    // Control -> identifier, in text order per control: before any operator of "Dependencies",
    // after one, and after one of "PrmActionDep".
    std::multimap<CQelCtrl*, uint32_t> m_PlainDependencies;
    std::multimap<CQelCtrl*, uint32_t> m_GroupDependencies;
    std::multimap<CQelCtrl*, uint32_t> m_PrmActionDependencies;
};
