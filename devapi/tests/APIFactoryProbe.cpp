// An outside program that links only the device API library, with the plug-in library loaded into
// it: it takes an API object from the factory and reads the driver's version through it.
// Exit 0 with a working object, 1 with the failing one, 2 when the plug-in library did not load.
#include "QelAPI.h"

#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc > 1 && !dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL))
    {
        printf("plug-in library: %s\n", dlerror());
        return 2;
    }
    std::shared_ptr<IQelAPI> api = QelComFactory::CreateQelAPI();
    int version = 0;
    int slots = 0;
    if (api->GetProperty(0x10000004, &version) != S_OK || api->GetProperty(0x10000002, &slots) != S_OK)
        return 1;
    printf("driver %08x slots %d\n", static_cast<unsigned>(version), slots);
    api.reset();
    CQelAPI::ProcessDetach(nullptr);
    return 0;
}
