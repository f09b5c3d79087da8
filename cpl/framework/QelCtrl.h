// The base of every object built from a control description: the values all controls share, the
// control's place in the control tree, its setting and value, its dependency rules and its action,
// and the virtual operations through which the control manager and the dialogs drive every
// control class.
#pragma once

#include "PacketHandler.h"
#include "QelDescription.h"
#include "QelList.h"
#include "RavlinAPI.h"
#include "SettingsProps.h"

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

class CQelCtlMgr;
class CQelDialog;
class CRegistryKey;
class wxWindow;

// What a control hands the settings model by address, with where its description lives.
struct SQelCtrlValueRecord
{
    SCtrlValue m_Value = {};   // the model reads and writes it; w[0] is the control's value
    std::wstring m_strText;    // first the "Resource" value
    int32_t m_lDevice = -1;    // device handle of the setting
    std::wstring m_strKeyPath; // below HKLM, or "Invalid"
    std::wstring m_strKeyName; // the path's last component, or "Invalid"
};

// One group of a control's "Dependencies": its setting identifiers and their operator.
struct SQelDependencyGroup
{
    std::vector<uint32_t> m_Ids;
    uint32_t m_dwOperator = 0;
};

class CQelCtrl : public CListObjectBase, public CPacketHandler
{
public:
    // Operators of the dependency groups.
    static constexpr uint32_t kOperatorAnd = 2;
    static constexpr uint32_t kOperatorOr = 3;
    static constexpr uint32_t kOperatorNot = 4;
    // Visibility bits.
    static constexpr uint32_t kVisibilityNoValue = 0x01;
    static constexpr uint32_t kVisibilityChildrenValueless = 0x02;
    static constexpr uint32_t kVisibilityHidden = 0x04;
    static constexpr uint32_t kVisibilityEntrySkipped = 0x08;
    static constexpr uint32_t kVisibilityHiddenSubtree = 0x10;
    static constexpr uint32_t kVisibilityShowAtOnce = 0x20;
    static constexpr uint32_t kVisibilityNoVideoUpward = 0x40;
    // Type codes the base knows by number.
    static constexpr uint32_t kTypeComboBox = 3;
    static constexpr uint32_t kTypeListBox = 8;
    static constexpr uint32_t kTypeListEntry = 14;
    // Action types of RunAction.
    static constexpr uint32_t kActionCommand = 1;
    static constexpr uint32_t kActionConfigurePlugIn = 5;
    static constexpr uint32_t kActionLinkedText = 11;
    static constexpr uint32_t kActionHelp = 12;
    // WarnIfLastOn's caption text, "Warning", and the setting a warning level passes over.
    static constexpr uint32_t kWarningCaptionText = 1202;
    static constexpr uint32_t kWarningLevelSkippedId = 0x100039E;
    // "Invalid": key path and name of a description key that did not open.
    static const wchar_t* const s_pszInvalidKey;

    // For the list template only: every field empty.
    CQelCtrl();
    // Empty lists and strings, then Init of this class with the key and the manager.
    CQelCtrl(CRegistryKey* key, CQelCtlMgr* manager);
    ~CQelCtrl() override;
    CQelCtrl(const CQelCtrl&) = delete;
    CQelCtrl& operator=(const CQelCtrl&) = delete;

    // ---- The operations the manager and the dialogs drive (in slot order after the list's) ----
    // Value from the setting's default (1 without a setting), then into the window.
    virtual int LoadDefault(CSettingsProps* settings);
    // Keeps the settings; a control with a setting is supported exactly when they support it.
    virtual int AttachSettings(CSettingsProps* settings);
    virtual int LoadValue(CSettingsProps* settings);
    // The model's answer; 0 without a setting.
    virtual int StoreValue(CSettingsProps* settings);
    // The setting's value without touching the window (1 without a setting).
    virtual int ReadValue(CSettingsProps* settings);
    virtual void ValueToWindow();
    virtual int CreateWindow(wxWindow* parent);
    // 1 when shown. Hidden Visibility keeps it hidden; a control without a window or support is
    // left alone (0).
    virtual int Show(int flag);
    virtual void ShowChildren(int flag);
    virtual void RefreshFont();
    // EvaluateDependencies, and the window enabled accordingly (always disabled with Visibility 0x01).
    virtual int UpdateEnableState();
    virtual int EvaluateDependencies();
    virtual int EvaluateGroup(std::vector<uint32_t> ids, uint32_t op);
    // UpdateEnableState on the dependent controls: combo and list boxes first.
    virtual void RefreshDependents();
    void OnDevicePacket(IQelPacket* packet) override;
    // The context handed to the settings model with each read; none here.
    virtual uint64_t* GetValueContext(CSettingsProps* settings);
    virtual wxWindow* GetWindow();
    virtual void SetFocus();
    virtual int IsEnabled();
    virtual int IsZoneCtrl();
    virtual int OnMessage(uint32_t message, uint64_t wParam, int64_t lParam);
    // code: what the sender means (the receiving class's own); value: a 32-bit value or a text.
    virtual void OnLinkNotify(int code, void* value);
    virtual void Reserved();
    // Reads the common values of the description; binds the plug-in table on first use. 1.
    virtual int Init(CRegistryKey* key, CQelCtlMgr* manager);

    // ---- Plain operations ----
    // The zone identifier of "TPZone" (and "CustomID"); -1 for an empty or unknown name.
    int32_t ReadTPZone(CRegistryKey* key);
    // The device handle the control's setting is served by; -1 without a manager or settings.
    int32_t ReadDeviceHandle(CRegistryKey* key);
    // The forced-disable flag of the control and its whole subtree.
    void SetForcedDisable(int flag);
    int HasValueChildren();
    int IsVisibleContent();
    // A hook the dialogs call before they reload values.
    void PrepareReload();
    // Runs the control's action of that type; an empty text stands for "ActionPath".
    void RunAction(uint32_t type, wxWindow* parent, const wxString& text);
    // Shows (flag set) or hides the control's sub-dialog.
    void ShowSubDialog(int flag);
    // When this was the last of its PrmActionDep settings on, warns and turns the control on. 1
    // when it changed the value.
    int WarnIfLastOn(uint32_t warningLevel, uint32_t textId);
    // The ordinals of the plug-ins valid on the control's zone and device, by order number.
    void BuildPlugInList();

    // The value's first word.
    int32_t& Value() { return m_Record.m_Value.w[0]; }

    // Help kind and topic of a "HelpID".
    static uint32_t HelpKindOf(uint32_t helpId);
    static uint32_t HelpTopicOf(uint32_t helpId) { return helpId & 0x0FFFFFFF; }

    // The window identifier of the next control window.
    static int s_iNextId;
    // The plug-in table all controls share, bound on first use.
    static CRavlinAPI s_RavlinAPI;
    // What the controls call the plug-in library through: s_RavlinAPI, bound; or the table a test
    // put in its place.
    static IRavlinAPI& PlugInAPI();
    static IRavlinAPI* s_pPlugInAPIOverride;
    // The settings dialog's Apply button, which lives in the program's layer: it registers its
    // enabler here (CSettingsDlg::EnableApply).
    static void (*s_pfnEnableSettingsApply)(int flag);

    // ---- Fields ----
    CQelCtlMgr* m_pManager = nullptr;
    CQelList<CQelCtrl> m_Children;
    CQelCtrl* m_pParent = nullptr;
    uint32_t m_dwType = 0;
    uint32_t m_dwVisibility = 0;
    int m_bForcedDisable = 0;
    int m_bCheckForcedDisable = 0;
    CSettingsProps* m_pSettings = nullptr;
    CQelDialog* m_pSubDialog = nullptr;
    uint32_t m_dwDisableDeviceBehavior = 0;
    std::vector<CQelCtrl*> m_LinkedCtrls;
    std::vector<CQelCtrl*> m_DependentCtrls;
    std::vector<SQelDependencyGroup> m_DependencyGroups;
    std::vector<std::wstring> m_VideoFiles;
    std::wstring m_strActionPath;
    uint32_t m_dwActionType = 0;
    uint32_t m_dwConfigFlags = 0;
    std::vector<CQelCtrl*> m_PrmActionDepCtrls;
    std::vector<uint32_t> m_PrmActionDepIds;
    int32_t m_lZoneId = -1;
    std::vector<uint32_t> m_PlugIns;
    int m_bShown = 0;
    int m_bHideIfDisabled = 0;
    int m_bLoaded = 0;
    int m_bStored = 0;
    int m_bHelp = 0;
    uint32_t m_dwHelpTopic = 0;
    uint32_t m_dwHelpKind = 0;
    uint32_t m_dwUpdatedWithParent = 1;
    int m_bRevertOnlyIfVisible = 0;
    uint32_t m_dwWarningLevel = 0;
    uint32_t m_dwWarningStringId = 0;
    uint32_t m_dwToolTip = 0;
    uint32_t m_dwChangeStateWarningCaptionID = 0;
    uint32_t m_dwChangeStateWarningTextID = 0;
    uint32_t m_dwChangeStateModifiedFlagBit = 0;
    uint32_t m_dwChangeStateModifiedFlagBitTracker = 0;
    uint32_t m_dwIoctl = 0;
    int m_bSupported = 0;
    SQelCtrlValueRecord m_Record;
    uint32_t m_dwWindowStyleAdd = 0;
    uint32_t m_dwWindowStyleRemove = 0;
    uint32_t m_dwWindowStyleExAdd = 0;
    uint32_t m_dwWindowStyleExRemove = 0;
    uint32_t m_dwTextColor = 0;
    uint32_t m_dwBackgroundColor = 0;
    int m_bIgnoreVisibility = 0;
    int m_bEnableHoverHelp = 0;

private:
    // Binds s_RavlinAPI and attaches the process to the plug-in library, once.
    static void BindPlugInAPI();
};

// Enables or disables the Apply button of a described dialog, and that of the settings dialog.
void EnableApplyButtons(wxWindow* window, int flag);
// The window's tooltip from a UI text.
void SetToolTipFromId(wxWindow* window, uint32_t textId);
