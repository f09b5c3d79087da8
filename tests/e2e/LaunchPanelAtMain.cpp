// The daemon's LaunchControlPanelAt as a program of its own, for the tests that start the control
// panel at pages and devices that none of the daemon's commands names: "qel_launch_panel_at HANDLE
// ITEM" stores the target as the daemon does and starts the panel found as the daemon finds it; the
// exit code is its answer. A box it would show goes to standard error, as no one would close it.
#include "EngineServices.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
int PrintBox(HWND, const wchar_t* text, const wchar_t*, long)
{
    std::fprintf(stderr, "%ls\n", text);
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s DEVICE-HANDLE TREE-ITEM-NAME\n", argv[0]);
        return 2;
    }
    g_pfnServiceMessageBox = &PrintBox;
    const std::string item = argv[2];
    return LaunchControlPanelAt(static_cast<int32_t>(std::strtol(argv[1], nullptr, 0)),
                                std::wstring(item.begin(), item.end()).c_str());
}
