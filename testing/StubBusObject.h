// The body of a scripted server's child process: a connection to the private bus under a name of
// its own, the object that make builds on it, and the connection's dispatch until the process is
// ended. It says it serves on the ready descriptor and leaves the process when it cannot.
#pragma once

#include <functional>
#include <string>

namespace DBus
{
class Connection;
class ObjectAdaptor;
}  // namespace DBus

[[noreturn]] void ServeStubObject(const std::string& busAddress, const std::string& busName, int readyFd,
                                  const std::function<DBus::ObjectAdaptor*(DBus::Connection&)>& make);
