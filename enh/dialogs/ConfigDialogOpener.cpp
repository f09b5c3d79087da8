// The plug-in action's configuration dialogs, opened by identifier for its configuration run
// (ConfigureAction.cpp): program or URL, key macro, mouse macro, sound. The action's layer declares
// the opener; this layer, which sees the dialogs, defines it.
#include "PluginAction.h"

#include "ConfigSoundDialog.h"
#include "MacroDialog.h"
#include "MouseMacroDlg.h"
#include "RunAppURLDialog.h"

#include <cstdio>

namespace
{
// Each dialog lives on this stack for its modal run. An identifier without a dialog class shows
// nothing: the configuration counts as cancelled.
int OpenDialog(CPluginAction& owner, const CPluginAction::SConfigDialogRequest& request)
{
    switch (request.dialogId)
    {
    case CCustomMacroDialog::kDialogId:
    case CCustomMacroDialog::kOemDialogId:
    {
        CCustomMacroDialog dialog(&owner, request.device, request.zone);
        return dialog.DialogBoxParam(nullptr, request.dialogId, request.parent, 0);
    }
    case CPluginAction::kProgramDialog:
    case CPluginAction::kProgramListDialog:
    {
        CRunAppURLDialog dialog(&owner, request.device, request.zone, request.actionName.c_str(), request.groupTextId,
                                request.captionTextId);
        dialog.SetInitialText(request.initialText.c_str());
        return dialog.DialogBoxParam(nullptr, request.dialogId, request.parent, 0);
    }
    case CPluginAction::kSoundDialog:
    {
        CConfigSoundDialog dialog(&owner, request.device, request.zone);
        dialog.SetInitialText(request.initialText.c_str());
        return dialog.DialogBoxParam(nullptr, request.dialogId, request.parent, 0);
    }
    case CPluginAction::kMouseMacroDialog:
    {
        CMouseMacroDlg dialog(&owner, request.device, request.zone);
        return dialog.DialogBoxParam(nullptr, request.dialogId, request.parent, 0);
    }
    default:
        std::fprintf(stderr, "Qelvaro: configuration dialog %d is not available\n", request.dialogId);
        return 0;
    }
}
}  // namespace

CPluginAction::ConfigDialogOpener CPluginAction::s_pfnOpenConfigDialog = &OpenDialog;
