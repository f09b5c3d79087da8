#include "FuzzToolkit.h"

#include <glib.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/settings.h>

#include <cstdlib>

namespace
{
class CToolkitWithoutDisplay : public wxApp
{
public:
    // The toolkit's own start opens the display: only the start common to every port runs.
    bool Initialize(int& argc, wxChar** argv) override { return wxAppBase::Initialize(argc, argv); }
    bool OnInit() override { return true; }
};
}  // namespace

// The theme asks the display; every system colour is one fixed colour here, which the parsers
// only store.
wxColour wxSystemSettingsNative::GetColour(wxSystemColour)
{
    return wxColour(0x20, 0x20, 0x20);
}

bool StartToolkitWithoutDisplay()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
    wxApp::SetInstance(new CToolkitWithoutDisplay);
    static int argc = 0;
    static wxChar* argv[] = {nullptr};
    return wxEntryStart(argc, argv);
}
