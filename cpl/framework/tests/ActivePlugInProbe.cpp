// A second program on the plug-in library's shared block: it attaches in the root the test gives it
// (QELVARO_ROOT), reads the panel's machine data for the catalogue, and prints the active plug-in
// of a device's zone.
#include "RavlinAPI.h"
#include "RegistryHive.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s device zone\n", argv[0]);
        return 2;
    }
    if (CRegistryHive::InitHive(nullptr, eRegistryCpl, nullptr) != 1)
        return 3;
    CRavlinAPI api;
    if (api.Init() != 1)
        return 4;
    // Plug-ins are named by their place in the catalogue, which a program reads first.
    api.GetNumPlugIns();
    std::printf("%d\n", api.GetActivePlugIn(std::atoi(argv[1]), static_cast<TP_ZoneID>(std::atoi(argv[2]))));
    api.ReleaseLibrary();
    return 0;
}
