// A private message bus for tests: a dbus-daemon of our own on a unix socket, started and stopped by
// the test. By default it listens on the system's bus socket as the path resolver gives it, so a test
// with its own QELVARO_ROOT gets a bus of its own at the very address the code under test connects to.
//
//   CPrivateBus bus;                      // after the test's root exists (TempRootTest fixture)
//   ASSERT_TRUE(bus.Start(&error)) << error;
//   DBus::Connection c(bus.Address().c_str(), false);  ...  or  bus.Send({"--dest=...", ...})
//   bus.Stop();                           // or let the destructor do it; Start again for a new daemon
#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

struct SDBusSendResult
{
    int exitCode = -1;   // dbus-send's exit code; 0 for a normal reply
    std::string output;  // its standard output and error: the printed reply or the error text
};

// Runs `dbus-send --bus=<address> --print-reply <arguments...>`. Options such as "--reply-timeout=MS"
// and "--dest=NAME" come first in arguments, then the object path, "IFACE.METHOD" and typed arguments
// ("uint32:7", "array:byte:1,2"). asNobody runs it as the ordinary account "nobody" (the test must be
// root, and the folders above the socket open to others).
SDBusSendResult RunDBusSend(const std::string& address, const std::vector<std::string>& arguments,
                            bool asNobody = false);

// A method call that names no interface (dbus-send always names one), made from this process on a
// private connection of its own; the result reads like dbus-send's: exit code 0 with the reply, or 1
// with "Error NAME: text".
SDBusSendResult SendCallWithoutInterface(const std::string& address, const std::string& destination,
                                         const std::string& path, const std::string& member);

class CPrivateBus
{
public:
    // socketPath empty: the resolved system bus socket, taken when the object is made.
    explicit CPrivateBus(const std::string& socketPath = std::string());
    ~CPrivateBus();
    CPrivateBus(const CPrivateBus&) = delete;
    CPrivateBus& operator=(const CPrivateBus&) = delete;

    // A folder of ".service" files: a client that asks the bus to start a service by name (as
    // GConf's clients do, also when it runs) needs the service's file there. Before Start.
    void AddServiceFolder(const std::string& folder) { m_serviceFolders.push_back(folder); }

    // Writes the configuration, replaces a stale socket, starts the daemon and waits until it listens
    // (the socket is then open to every local user). True at once when it already runs.
    bool Start(std::string* error = nullptr);
    // SIGTERM, then SIGKILL when the daemon does not go; the socket is removed.
    void Stop();
    bool IsRunning();

    const std::string& SocketPath() const { return m_socketPath; }
    // "unix:path=" and the socket path.
    const std::string& Address() const { return m_address; }
    const std::string& ConfigPath() const { return m_configPath; }
    pid_t Pid() const { return m_daemon.Pid(); }
    // What the daemon wrote on its standard output and error.
    std::string LogText() const;

    SDBusSendResult Send(const std::vector<std::string>& arguments, bool asNobody = false) const
    {
        return RunDBusSend(m_address, arguments, asNobody);
    }
    // Whether a connection owns the bus name now.
    bool HasOwner(const std::string& name) const;
    // True once a connection owns the bus name, false after the bound.
    bool WaitForOwner(const std::string& name, std::chrono::milliseconds bound = std::chrono::seconds(30)) const;

private:
    std::string m_socketPath;
    std::string m_address;
    CScratchFolder m_folder;
    std::string m_configPath;
    std::vector<std::string> m_serviceFolders;
    CChildProcess m_daemon;
    bool m_started = false;
};
