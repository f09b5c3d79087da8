// The body of a scripted server's child process: a connection to the private bus under names of
// its own, the objects that make builds on it, and the connection's dispatch until the process is
// ended. It says it serves on the ready descriptor and leaves the process when it cannot.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DBus
{
class Connection;
class ObjectAdaptor;
}  // namespace DBus

[[noreturn]] void ServeStubObject(const std::string& busAddress, const std::string& busName, int readyFd,
                                  const std::function<DBus::ObjectAdaptor*(DBus::Connection&)>& make);

// The same with several names on the one connection and the objects make builds for them.
[[noreturn]] void ServeStubObjects(
    const std::string& busAddress, const std::vector<std::string>& busNames, int readyFd,
    const std::function<std::vector<std::unique_ptr<DBus::ObjectAdaptor>>(DBus::Connection&)>& make);
