// The builder's table: for each dialog identifier its title, size and controls in creation order.
// Buttons are placed in dialog units (AddDialogButton doubles them); other controls in pixels.
#pragma once

#include <cstddef>
#include <cstdint>

enum class EDialogControl
{
    Button,           // connected to the dialog's click handler
    DefaultButton,    // the same, and the dialog's default button
    ButtonById,       // AddDialogButtonById: label from textId, x 179, width 50
    CommandButton,    // connected; its clicks send the command textId instead of its own id
    StaticBox,
    StaticText,
    FixedStaticText,  // keeps its size
    TextField,
    MultiLineField,   // multi-line, Enter processed
    KeepSelectionField,  // single line, the selection shown without the focus
    ListBox,
    ReportList,       // report view, single selection; its events become list notifications
    ComboBox,         // drop-down list, read only
    CheckBox,
    Picture           // the image textId of the image list; presses become commands
};

struct SDialogControl
{
    int32_t id;
    EDialogControl kind;
    const wchar_t* text;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;      // -1: the toolkit's
    uint32_t textId;     // ButtonById: the label's text; CommandButton: its command; Picture: the image
    int32_t onlyDialog;  // 0, or the one dialog of a shared layout that has the control
};

struct SDialogLayout
{
    int32_t dialogId;
    int32_t sharedId;  // a second identifier with the same layout, or 0
    const wchar_t* title;
    int32_t width;
    int32_t height;
    const SDialogControl* controls;
    size_t controlCount;
};

// The layout of the identifier; the unknown-dialog layout (no title, OK and Cancel) for any other.
const SDialogLayout& DialogLayoutOf(int32_t dialogId);
// 1 when the table has the identifier.
int IsKnownDialog(int32_t dialogId);
// Every layout, for the tests.
const SDialogLayout* DialogLayouts(size_t* count);

// The dialog identifiers that get the mouse and list events.
constexpr int32_t kCreateProfileDialogId = 239;
constexpr int32_t kFinderPictureId = 1038;
constexpr int32_t kProfilesDialogId = 1242;
constexpr int32_t kProfilesListId = 1246;
constexpr int32_t kSaveProfileDialogId = 1254;
constexpr int32_t kSelectProgramDialogId = 112;
constexpr int32_t kProgramFieldId = 1004;
// The command of the mouse macro dialog's Help button (id 9), which its procedure answers.
constexpr int32_t kMouseMacroHelpCommand = 5009;
