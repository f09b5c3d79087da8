#include "StubBusObject.h"

#include <dbus-c++/dbus.h>

#include <memory>
#include <unistd.h>

void ServeStubObjects(
    const std::string& busAddress, const std::vector<std::string>& busNames, int readyFd,
    const std::function<std::vector<std::unique_ptr<DBus::ObjectAdaptor>>(DBus::Connection&)>& make)
{
    try
    {
        DBus::BusDispatcher dispatcher;
        DBus::default_dispatcher = &dispatcher;
        DBus::Connection connection(busAddress.c_str(), true);
        connection.register_bus();
        for (const std::string& name : busNames)
            connection.request_name(name.c_str());
        const std::vector<std::unique_ptr<DBus::ObjectAdaptor>> objects = make(connection);
        if (write(readyFd, "R", 1) != 1)
            _exit(3);
        close(readyFd);
        dispatcher.enter();
    }
    catch (const DBus::Error&)
    {
        _exit(2);
    }
    _exit(0);
}

void ServeStubObject(const std::string& busAddress, const std::string& busName, int readyFd,
                     const std::function<DBus::ObjectAdaptor*(DBus::Connection&)>& make)
{
    ServeStubObjects(busAddress, {busName}, readyFd, [&make](DBus::Connection& connection) {
        std::vector<std::unique_ptr<DBus::ObjectAdaptor>> objects;
        objects.emplace_back(make(connection));
        return objects;
    });
}
