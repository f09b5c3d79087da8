// The control panel's windows as the end-to-end tests find them: their titles as the X server holds
// them, and where the shipped descriptions place the settings dialog's tree, whose selected item
// shows in the toolkit theme's selection colour.
#pragma once

#include "ControlPanelProgram.h"
#include "Screenshot.h"

namespace cpl_e2e
{
const char* const kSheetTitle = "^Mouse Properties$";
// The settings dialog's title starts with text 1304.
const char* const kSettingsTitle = "^Properties for ";
// Where the shipped descriptions place the settings dialog's tree items (in the ordinary style),
// right of the lines that join them, in the dialog.
const SScreenBox kTreeItems = {55, 26, 24 + 173, 26 + 342};
// The toolkit theme's colour of a selected list row or tree item, in the control that has the focus.
const SScreenColour kSelectedRow = {53, 132, 228};

inline SScreenBox Inside(const SWindowPlace& window, const SScreenBox& box)
{
    return SScreenBox{window.x + box.left, window.y + box.top, window.x + box.right, window.y + box.bottom};
}
}  // namespace cpl_e2e
using namespace cpl_e2e;
