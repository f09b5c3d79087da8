#include "QelAPI.h"

#include "RegistryHive.h"

#include <dbus-c++/error.h>
#include <exception>
#include <iostream>

namespace QelComFactory
{
std::shared_ptr<IQelAPI> CreateQelAPI()
{
    std::shared_ptr<IQelAPI> api;
    // No bus (or no dispatcher) is as good as no driver for an outside program: it gets the
    // failing object instead of an exception.
    try
    {
        CRegistryHive::LoadEnhancementRegistry();
        CLinuxQelAPI::DBusInit();
        CQelAPI::ProcessAttach(nullptr);
        api = std::make_shared<CQelAPI>();
        if (api->Initialize() != S_OK)
            api.reset();
    }
    catch (const std::exception&)
    {
        api.reset();
    }
    catch (...)
    {
        api.reset();
    }
    if (!api)
    {
        std::cout << "Could not initialize Qelvaro API object." << std::endl;
        api = std::make_shared<CDummyQelAPI>();
    }
    return api;
}
}  // namespace QelComFactory
