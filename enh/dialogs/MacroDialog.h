// The keystroke dialog (dialogs 101 and 182): records a key macro from what the user types into its
// macro field while recording runs, shows it as "{Control_L_DN}c{Control_L_UP}", and ends with OK
// (1) or Cancel (0). CMacroDialog is the recorder; CCustomMacroDialog is the dialog of a key macro
// action: it loads the zone's stored macro, keeps the sound group of its plug-in action and stores
// the macro with its description and the action's "KeyMacro" parameter on OK. GUI thread only.
#pragma once

#include "ConfigDialog.h"
#include "Macro.h"

#include <cstdint>

class CPluginAction;
class wxKeyEvent;

// The field's text (at most 63 characters) becomes the macro's stored description, unless the
// macro has a description text id and the field still shows that text.
void StoreDescriptionFromField(CMacro& macro, HWND dialog, int32_t field);

class CMacroDialog : public CConfigDialog, public CMacro
{
public:
    // Controls.
    static constexpr int32_t kClearButton = 3;
    static constexpr int32_t kStartButton = 4;
    static constexpr int32_t kStopButton = 5;
    static constexpr int32_t kHelpButton = 9;
    static constexpr int32_t kOkButton = 5100;
    static constexpr int32_t kCancelButton = 5101;
    static constexpr int32_t kRecordBox = 1001;
    static constexpr int32_t kMacroField = 1004;
    static constexpr int32_t kDescriptionField = 1044;
    // Texts: the captions, the question when Stop leaves a modifier held, and the help.
    static constexpr uint32_t kStartText = 15;
    static constexpr uint32_t kHeldCaption = 93;
    static constexpr uint32_t kHelpText = 95;
    static constexpr uint32_t kClearText = 96;
    static constexpr uint32_t kUndoText = 97;
    static constexpr uint32_t kTitleText = 98;
    static constexpr uint32_t kRecordText = 99;
    static constexpr uint32_t kStopText = 100;
    static constexpr uint32_t kHeldText = 160;
    static constexpr uint32_t kContextHelpText = 165;
    // Yes and No buttons with the exclamation icon.
    static constexpr long kHeldStyle = 0x10A;

    CMacroDialog();

    int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;
    // The number of events loaded at initialisation; the recorder alone loads nothing (1).
    virtual int LoadStoredMacro() { return 1; }
    // Non-zero when OK stored the macro; the recorder alone stores nothing (1).
    virtual int SaveMacro() { return 1; }

    void InitCaptions();
    // Stop enabled while recording, Start and OK while not; Clear reads Undo while recording. On:
    // the modifier balance starts at 0 and the macro field gets the focus; off: OK gets it.
    void SetRecording(int on);
    // No events, a zero balance, the macro and description fields emptied.
    void ClearMacro();
    // The macro field's key presses and releases go to OnKeyEvent.
    void HookKeyEvents();
    // A key of the macro field, its raw key code being the keysym: recorded (and shown) or refused
    // with the bell. Tab moves the focus while not recording; a key's auto-repeat is dropped. The
    // field never gets the typed characters.
    static void OnKeyEvent(wxKeyEvent& event);
    // Appends a key event unless the macro is empty and this is Return's release (of the Enter that
    // pressed Start), the key is a Super key, recording is off or the macro is full.
    bool RecordKey(uint32_t key, uint8_t down);
    // The event's text in the macro field: "{name_DN}" / "{name_UP}" for modifiers (keeping the
    // modifier balance), the name of other keys on their press.
    void AppendEventText(uint32_t index);
    void ShowEvents();
    void UndoAndShow();
    void ShowHelp();

    int IsRecording() const { return m_bRecording; }
    int32_t GetModifierBalance() const { return m_lModifierBalance; }
    HWND GetMacroField() const { return m_hMacroText; }
    // Whether the keysym is one of the modifier keys the field shows with "_DN" and "_UP".
    static bool IsModifierKey(uint32_t key);

    // The toolkit's bell; tests put their own.
    static void (*s_pfnBell)();

protected:
    HWND m_hMacroText;
    int32_t m_bRecording;
};

class CCustomMacroDialog : public CMacroDialog
{
public:
    // The label of the description field and its text.
    static constexpr int32_t kDescriptionLabel = 1222;
    static constexpr uint32_t kDescriptionText = 1223;
    // The sound group's buttons.
    static constexpr int32_t kBrowseButton = 1021;
    static constexpr int32_t kTestButton = 1022;
    // The dialogs: 182 in the OEM interface styles, else 101 (with Help).
    static constexpr int32_t kDialogId = 101;
    static constexpr int32_t kOemDialogId = 182;
    static int32_t DialogIdFor(uint32_t uiStyle);

    // The "KeyMacro" dialog of the device's zone for the plug-in action that opens it.
    CCustomMacroDialog(CPluginAction* owner, int32_t device, uint32_t zone);

    int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;
    // The macro named by the zone's cached parameter, shown with its description: its count.
    int LoadStoredMacro() override;
    // 0 without an action name; else StoreMacro.
    int SaveMacro() override;
    // The description field into the header, the macro saved, and its value name stored as the
    // action's parameter with the application profile's level: what that store answered, 0 when
    // nothing was written.
    int StoreMacro();

protected:
    // The cache entry of the zone's action parameter, or none.
    int32_t CachedFlag() const;

    int32_t m_lZoneCode;
    int32_t m_lDeviceIndex;
    CPluginAction* m_pOwner;
};
