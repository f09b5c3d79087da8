#include "DialogLayouts.h"

namespace
{
using K = EDialogControl;

// Keystroke macro; dialog 182 is the same without Help.
const SDialogControl s_aMacroControls[] = {
    {4, K::Button, L"Start", 232, 19, 50, -1, 0, 0},
    {5, K::Button, L"Stop", 232, 39, 50, -1, 0, 0},
    {3, K::Button, L"Clear", 232, 59, 50, -1, 0, 0},
    {9, K::Button, L"Help", 7, 166, 50, -1, 0, 101},
    {5100, K::DefaultButton, L"", 171, 166, 50, -1, 0, 0},
    {5101, K::Button, L"", 231, 166, 50, -1, 0, 0},
    {1001, K::StaticBox, L"Record", 14, 14, 572, 170, 0, 0},
    {1004, K::MultiLineField, L"", 28, 38, 410, 64, 0, 0},
    {1222, K::StaticText, L"Description", 22, 120, 410, 24, 0, 0},
    {1044, K::TextField, L"", 28, 144, 410, 28, 0, 0},
    {1002, K::StaticBox, L"Select the sound to play", 14, 168, 572, 114, 0, 0},
    {1018, K::MultiLineField, L"", 28, 194, 534, 30, 0, 0},
    {1021, K::Button, L"Browse...", 231, 120, 50, -1, 0, 0},
    {1022, K::Button, L"Test", 171, 120, 50, -1, 0, 0},
};

const SDialogControl s_aProgramControls[] = {
    {5100, K::DefaultButton, L"", 133, 149, 50, -1, 0, 0},
    {5101, K::Button, L"", 197, 149, 50, -1, 0, 0},
    {3, K::Button, L"&Browse...", 198, 68, 50, -1, 0, 0},
    {1001, K::FixedStaticText, L"Type the name of a program to run when this zone is activated:", 14, 14, 498, 52, 0, 0},
    {1004, K::TextField, L"", 26, 86, 472, 34, 0, 0},
    {1018, K::MultiLineField, L"", 26, 204, 470, 32, 0, 0},
    {1021, K::Button, L"Browse...", 198, 122, 50, -1, 0, 0},
    {1022, K::Button, L"Test", 135, 122, 49, -1, 0, 0},
    {1002, K::StaticBox, L"Select the sound to play", 14, 180, 498, 102, 0, 0},
    {1020, K::StaticBox, L"Select program to run", 14, 66, 498, 112, 0, 0},
};

const SDialogControl s_aProgramListControls[] = {
    {5100, K::DefaultButton, L"", 118, 202, 50, -1, 0, 0},
    {5101, K::Button, L"", 180, 202, 50, -1, 0, 0},
    {1001, K::FixedStaticText, L"Click Add or Remove to change the list of applications to launch.", 14, 14, 460, 60, 0, 0},
    {1020, K::StaticBox, L"Static", 14, 54, 460, 186, 0, 0},
    {1224, K::ListBox, L"", 46, 84, 284, 132, 0, 0},
    {1225, K::ButtonById, L"", 179, 52, 50, -1, 1228, 0},
    {1226, K::ButtonById, L"", 179, 84, 50, -1, 1229, 0},
    {1002, K::StaticBox, L"Select the sound to play", 14, 266, 460, 110, 0, 0},
    {1018, K::MultiLineField, L"", 32, 298, 428, 30, 0, 0},
    {1022, K::Button, L"Test", 118, 169, 50, -1, 0, 0},
    {1021, K::Button, L"Browse...", 180, 169, 50, -1, 0, 0},
};

// The sound of an action: the path, its label, Browse and Test.
const SDialogControl s_aSoundControls[] = {
    {1019, K::StaticText, L"Choose a Sound File", 14, 14, 460, 24, 0, 0},
    {1018, K::TextField, L"", 14, 44, 460, 30, 0, 0},
    {3, K::Button, L"Browse...", 118, 45, 50, -1, 0, 0},
    {4, K::Button, L"Test", 180, 45, 50, -1, 0, 0},
    {5100, K::DefaultButton, L"", 118, 75, 50, -1, 0, 0},
    {5101, K::Button, L"", 180, 75, 50, -1, 0, 0},
};

// A mouse click with modifier keys. Its procedure answers help as command 5009, over the Help
// button 9 whose caption it sets: the button keeps id 9 and sends 5009.
const SDialogControl s_aMouseMacroControls[] = {
    {1042, K::StaticText, L"Mouse button to click:", 14, 14, 460, 24, 0, 0},
    {1024, K::ComboBox, L"", 14, 42, 300, -1, 0, 0},
    {1043, K::StaticText, L"Keys to hold during the click:", 14, 90, 460, 24, 0, 0},
    {1028, K::CheckBox, L"Control", 14, 118, 120, 24, 0, 0},
    {1029, K::CheckBox, L"Shift", 144, 118, 120, 24, 0, 0},
    {1030, K::CheckBox, L"Alt", 274, 118, 120, 24, 0, 0},
    {1222, K::StaticText, L"Description", 14, 160, 460, 24, 0, 0},
    {1044, K::TextField, L"", 14, 188, 460, 28, 0, 0},
    {9, K::CommandButton, L"Help", 7, 120, 50, -1, kMouseMacroHelpCommand, 0},
    {5100, K::DefaultButton, L"", 118, 120, 50, -1, 0, 0},
    {5101, K::Button, L"", 180, 120, 50, -1, 0, 0},
};

const SDialogControl s_aCreateProfileControls[] = {
    {1039, K::StaticBox, L"Create Profile", 14, 14, 512, 240, 0, 0},
    {1037, K::FixedStaticText,
     L"Drag-and-drop the Application Finder icon onto the window of an application on your desktop. The "
     L"Application Finder automatically enters the Application Path field for you.",
     32, 36, 390, 80, 0, 0},
    {1038, K::Picture, L"", 438, 36, -1, -1, 238, 0},
    {1040, K::StaticText, L"Application Path:", 32, 122, 364, 20, 0, 0},
    {1034, K::TextField, L"", 32, 150, 364, 28, 0, 0},
    {1035, K::Button, L"Browse...", 204, 73, 54, -1, 0, 0},
    {1041, K::StaticText, L"Application profile Name:", 32, 184, 364, 20, 0, 0},
    {1036, K::TextField, L"", 32, 212, 364, 28, 0, 0},
    {5100, K::DefaultButton, L"", 144, 132, 54, -1, 0, 0},
    {5101, K::Button, L"", 204, 132, 54, -1, 0, 0},
};

const SDialogControl s_aProfilesControls[] = {
    {1243, K::Button, L"Load", 8, 144, 54, -1, 0, 0},
    {1244, K::Button, L"Save", 68, 144, 54, -1, 0, 0},
    {1245, K::Button, L"Delete", 128, 144, 54, -1, 0, 0},
    {264, K::Button, L"Help", 220, 144, 54, -1, 0, 0},
    {1277, K::DefaultButton, L"Close", 280, 144, 54, -1, 0, 0},
    {1246, K::ReportList, L"", 14, 20, 648, 252, 0, 0},
};

const SDialogControl s_aSaveProfileControls[] = {
    {1255, K::StaticText, L"The current pointing device settings will be saved to this profile", 18, 10, 512, 34, 0, 0},
    {5100, K::DefaultButton, L"", 103, 40, 54, -1, 0, 0},
    {5101, K::Button, L"", 165, 40, 54, -1, 0, 0},
    {1257, K::KeepSelectionField, L"", 10, 38, 624, -1, 0, 0},
};

// What an identifier without a layout shows: a dialog the user can leave.
const SDialogControl s_aUnknownControls[] = {
    {5100, K::DefaultButton, L"", 40, 20, 50, -1, 0, 0},
    {5101, K::Button, L"", 100, 20, 50, -1, 0, 0},
};

template <size_t N>
constexpr size_t CountOf(const SDialogControl (&)[N])
{
    return N;
}

#define QEL_CONTROLS(table) table, CountOf(table)

const SDialogLayout s_aLayouts[] = {
    {101, 182, L"Record a Sequence of Keystrokes", 600, 354, QEL_CONTROLS(s_aMacroControls)},
    {112, 0, L"Select program to run", 524, 340, QEL_CONTROLS(s_aProgramControls)},
    {113, 0, L"Select program to run", 490, 462, QEL_CONTROLS(s_aProgramListControls)},
    {183, 0, L"Select the sound to play", 490, 220, QEL_CONTROLS(s_aSoundControls)},
    {1023, 0, L"Mouse Click", 490, 300, QEL_CONTROLS(s_aMouseMacroControls)},
    {239, 0, L"Create Profile", 540, 306, QEL_CONTROLS(s_aCreateProfileControls)},
    {1242, 0, L"Profiles", 678, 326, QEL_CONTROLS(s_aProfilesControls)},
    {1254, 0, L"Profiles", 648, 118, QEL_CONTROLS(s_aSaveProfileControls)},
};

const SDialogLayout s_UnknownLayout = {0, 0, L"", 320, 100, QEL_CONTROLS(s_aUnknownControls)};
}  // namespace

const SDialogLayout* DialogLayouts(size_t* count)
{
    if (count)
        *count = sizeof(s_aLayouts) / sizeof(s_aLayouts[0]);
    return s_aLayouts;
}

int IsKnownDialog(int32_t dialogId)
{
    for (const SDialogLayout& layout : s_aLayouts)
    {
        if (layout.dialogId == dialogId || (layout.sharedId != 0 && layout.sharedId == dialogId))
            return 1;
    }
    return 0;
}

const SDialogLayout& DialogLayoutOf(int32_t dialogId)
{
    for (const SDialogLayout& layout : s_aLayouts)
    {
        if (layout.dialogId == dialogId || (layout.sharedId != 0 && layout.sharedId == dialogId))
            return layout;
    }
    return s_UnknownLayout;
}
