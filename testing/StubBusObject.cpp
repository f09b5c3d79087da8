#include "StubBusObject.h"

#include <dbus-c++/dbus.h>

#include <memory>
#include <unistd.h>

void ServeStubObject(const std::string& busAddress, const std::string& busName, int readyFd,
                     const std::function<DBus::ObjectAdaptor*(DBus::Connection&)>& make)
{
    try
    {
        DBus::BusDispatcher dispatcher;
        DBus::default_dispatcher = &dispatcher;
        DBus::Connection connection(busAddress.c_str(), true);
        connection.register_bus();
        connection.request_name(busName.c_str());
        std::unique_ptr<DBus::ObjectAdaptor> object(make(connection));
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
