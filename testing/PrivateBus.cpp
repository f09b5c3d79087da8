#include "PrivateBus.h"

#include "Paths.h"

#include <dbus/dbus.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// Waits this long for the daemon to listen; it takes milliseconds, but CI machines may be loaded.
constexpr int kStartMilliseconds = 20000;

std::string XmlEscaped(const std::string& text)
{
    std::string result;
    for (char c : text)
    {
        switch (c)
        {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        case '\'': result += "&apos;"; break;
        default: result += c;
        }
    }
    return result;
}

// Every account may connect, call and own names, except the driver's: only root (the X server
// that loads the driver) owns "com.qelvaro.XDriver." names, so no other account can pose as it.
std::string Configuration(const std::string& socketPath, const std::vector<std::string>& serviceFolders)
{
    std::string services;
    for (const std::string& folder : serviceFolders)
        services += "  <servicedir>" + XmlEscaped(folder) + "</servicedir>\n";
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>custom</type>\n"
           "  <listen>unix:path=" + XmlEscaped(socketPath) + "</listen>\n" + services +
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow own=\"*\"/>\n"
           "    <deny own_prefix=\"com.qelvaro.XDriver\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow receive_sender=\"*\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "  </policy>\n"
           "  <policy user=\"root\">\n"
           "    <allow own_prefix=\"com.qelvaro.XDriver\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Reads the first line the daemon prints on the descriptor (its address, once it listens).
bool ReadAddressLine(int fd, std::string* line)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p = {fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;  // the daemon ended before it listened
        line->append(buffer, static_cast<size_t>(n));
        if (line->find('\n') != std::string::npos)
            return true;
    }
}

}  // namespace

SDBusSendResult RunDBusSend(const std::string& address, const std::vector<std::string>& arguments, bool asNobody)
{
    std::vector<std::string> command = {"dbus-send", "--bus=" + address, "--print-reply"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    SDBusSendResult result;
    result.exitCode = RunProgram(command, &result.output, asNobody ? kNobodyAccount : kSameAccount);
    return result;
}

SDBusSendResult SendCallWithoutInterface(const std::string& address, const std::string& destination,
                                         const std::string& path, const std::string& member)
{
    SDBusSendResult result;
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (connection && dbus_bus_register(connection, &error))
    {
        DBusMessage* call = dbus_message_new_method_call(destination.c_str(), path.c_str(), nullptr, member.c_str());
        DBusMessage* reply = call ? dbus_connection_send_with_reply_and_block(connection, call, 20000, &error) : nullptr;
        if (reply)
        {
            result.exitCode = 0;
            result.output = "method return";
            dbus_message_unref(reply);
        }
        if (call)
            dbus_message_unref(call);
    }
    if (dbus_error_is_set(&error))
    {
        result.exitCode = 1;
        result.output = std::string("Error ") + error.name + ": " + (error.message ? error.message : "");
        dbus_error_free(&error);
    }
    if (connection)
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
    return result;
}

CPrivateBus::CPrivateBus(const std::string& socketPath)
    : m_socketPath(socketPath.empty() ? QelvaroPath(pszQELVARO_BUS_SOCKET) : socketPath),
      m_address("unix:path=" + m_socketPath),
      m_folder("qelvaro-bus"),
      m_configPath(m_folder.File("bus.conf"))
{
}

CPrivateBus::~CPrivateBus()
{
    Stop();
}

bool CPrivateBus::Start(std::string* error)
{
    if (IsRunning())
        return true;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_socketPath).parent_path(), ec);
    struct stat status;
    if (lstat(m_socketPath.c_str(), &status) == 0)
    {
        // A socket left by a daemon that died: the new daemon must not be mistaken for it.
        if (S_ISDIR(status.st_mode) || unlink(m_socketPath.c_str()) != 0)
            return fail("cannot replace " + m_socketPath);
    }
    {
        std::ofstream out(m_configPath, std::ios::trunc);
        out << Configuration(m_socketPath, m_serviceFolders);
        if (!out)
            return fail("cannot write " + m_configPath);
    }

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    SChildOptions options;
    options.arguments = {"dbus-daemon", "--config-file=" + m_configPath, "--nofork", "--nopidfile",
                         "--nosyslog", "--print-address=3"};
    options.outputFile = m_folder.File("bus.log");
    options.passDescriptor = fds[1];
    std::string startError;
    const bool started = m_daemon.Start(options, &startError);
    close(fds[1]);
    m_started = started;
    if (!started)
    {
        close(fds[0]);
        return fail(startError);
    }
    std::string line;
    const bool listening = ReadAddressLine(fds[0], &line);
    close(fds[0]);
    if (!listening)
        return fail("dbus-daemon did not start listening on " + m_socketPath + ": " + LogText());
    // Clients of other accounts connect too; the daemon's own policy lets everyone in.
    chmod(m_socketPath.c_str(), 0777);
    return true;
}

void CPrivateBus::Stop()
{
    if (!m_started)
        return;
    m_started = false;
    m_daemon.Stop(5000);
    unlink(m_socketPath.c_str());
}

bool CPrivateBus::IsRunning()
{
    return m_daemon.IsRunning();
}

std::string CPrivateBus::LogText() const
{
    std::ifstream in(m_folder.File("bus.log"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool CPrivateBus::HasOwner(const std::string& name) const
{
    const SDBusSendResult owner =
        Send({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name});
    return owner.exitCode == 0 && owner.output.find("boolean true") != std::string::npos;
}

bool CPrivateBus::WaitForOwner(const std::string& name, std::chrono::milliseconds bound) const
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (HasOwner(name))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
