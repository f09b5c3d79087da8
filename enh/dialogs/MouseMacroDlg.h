// The mouse macro dialog (dialog 1023): one click of a chosen button with Control, Shift and Alt
// held as chosen, stored as the zone's "MouseMacro" macro with its description. The stored macro
// shows again when the dialog opens. Only OK stores; GUI thread only.
#pragma once

#include "ConfigDialog.h"
#include "DialogLayouts.h"
#include "Macro.h"

#include <cstdint>

class CPluginAction;

class CMouseMacroDlg : public CConfigDialog, public CMacro
{
public:
    static constexpr int32_t kDialogId = 1023;
    // Controls.
    static constexpr int32_t kHelpButton = 9;
    static constexpr int32_t kButtonCombo = 1024;
    static constexpr int32_t kControlCheck = 1028;
    static constexpr int32_t kShiftCheck = 1029;
    static constexpr int32_t kAltCheck = 1030;
    static constexpr int32_t kButtonLabel = 1042;
    static constexpr int32_t kKeysLabel = 1043;
    static constexpr int32_t kDescriptionField = 1044;
    static constexpr int32_t kDescriptionLabel = 1222;
    // The help command the Help button sends, and the help's text.
    static constexpr int32_t kHelpCommand = kMouseMacroHelpCommand;
    static constexpr uint32_t kHelpText = 255;
    // Texts of the title, the labels, the check boxes, the description's label and Help.
    static constexpr uint32_t kTitleText = 241;
    static constexpr uint32_t kButtonLabelText = 242;
    static constexpr uint32_t kKeysLabelText = 243;
    static constexpr uint32_t kControlText = 244;
    static constexpr uint32_t kShiftText = 245;
    static constexpr uint32_t kAltText = 246;
    static constexpr uint32_t kDescriptionText = 1223;
    static constexpr uint32_t kHelpButtonText = 95;
    // Keysyms of the modifiers the click is made with.
    static constexpr uint32_t kMenuKey = 0xFF67;
    static constexpr uint32_t kControlRKey = 0xFFE4;
    static constexpr uint32_t kShiftRKey = 0xFFE2;
    // The key extra's extended-key flag.
    static constexpr uint32_t kExtendedKey = 0x1000000;

    // The combo box's buttons, in order: text id (the item's data), press and release flags.
    struct SMouseButton
    {
        uint32_t textId;
        uint32_t pressFlags;
        uint32_t releaseFlags;
    };
    static const SMouseButton kButtons[3];

    // The "MouseMacro" dialog of the device's zone for the plug-in action that opens it.
    CMouseMacroDlg(CPluginAction* owner, int32_t device, uint32_t zone);

    int DialogProc(HWND window, uint32_t message, uint64_t wParam, int64_t lParam) override;

    // Appends the key events of the chosen modifiers (Alt, Control, Shift in that order) with the
    // down byte: false, adding nothing, when none is chosen; else whether the last one went in.
    bool AddModifierEvents(uint8_t down);
    // The description field into the macro's header.
    void StoreDescription();
    // The description stored, the macro saved and its value name stored as the action's parameter
    // with the application profile's level: that store's answer; 0 without an action name or when
    // nothing was written.
    int StoreMacro();

    int32_t IsShift() const { return m_bShift; }
    int32_t IsControl() const { return m_bControl; }
    int32_t IsAlt() const { return m_bAlt; }

private:
    void OnInitDialog(HWND window);
    void OnOk(HWND window);
    // The flag of the zone's cached "MouseMacro" entry, and its value text; 0 and empty for none.
    int32_t CachedFlag(std::wstring* valueText) const;
    // Sets the flag and checks the box of the modifier key; false for another key.
    bool ShowModifier(HWND window, uint32_t key);
    // All three flags and check boxes cleared.
    void ClearModifiers(HWND window);

    int32_t m_lZoneCode;
    int32_t m_lDeviceIndex;
    int32_t m_bShift;
    int32_t m_bControl;
    int32_t m_bAlt;
    CPluginAction* m_pOwner;
};
