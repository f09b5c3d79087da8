#include "GConfService.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{
constexpr int kReadyMilliseconds = 20000;

// The service as the system's bus activation file starts it.
std::string ServiceProgram()
{
    static const char* const kCandidates[] = {"/usr/lib/x86_64-linux-gnu/gconf/gconfd-2", "/usr/lib/gconf/gconfd-2",
                                              "/usr/libexec/gconfd-2"};
    for (const char* candidate : kCandidates)
        if (!FindProgram(candidate).empty())
            return candidate;
    return std::string();
}

std::unique_ptr<std::string> Replace(const char* name, const std::string& value)
{
    const char* old = std::getenv(name);
    std::unique_ptr<std::string> kept(old ? new std::string(old) : nullptr);
    setenv(name, value.c_str(), 1);
    return kept;
}

void PutBack(const char* name, const std::unique_ptr<std::string>& old)
{
    if (old)
        setenv(name, old->c_str(), 1);
    else
        unsetenv(name);
}
}  // namespace

CGConfService::CGConfService() : m_folder("qelgconf") {}

CGConfService::~CGConfService() { Stop(); }

bool CGConfService::CanRun(std::string* why)
{
    std::string missing;
    if (ServiceProgram().empty())
        missing = "gconfd-2 is not installed (package gconf-service)";
    else if (FindProgram("gconftool-2").empty())
        missing = "gconftool-2 is not installed (package gconf2)";
    if (why)
        *why = missing;
    return missing.empty();
}

bool CGConfService::Start(const std::string& home, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        Stop();
        return false;
    };
    if (!CanRun(error))
        return false;
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    m_pBus.reset(new CPrivateBus(m_folder.File("session_bus")));
    // GConf's clients ask the bus to start the service even while it runs: the bus answers that it
    // does only for a service it has a file of.
    const std::string services = m_folder.File("services");
    std::filesystem::create_directories(services, ec);
    {
        std::ofstream file(services + "/org.gnome.GConf.service");
        file << "[D-BUS Service]\nName=org.gnome.GConf\nExec=" << ServiceProgram() << "\n";
    }
    m_pBus->AddServiceFolder(services);
    std::string busError;
    if (!m_pBus->Start(&busError))
        return fail(busError);
    m_pOldBusAddress = Replace("DBUS_SESSION_BUS_ADDRESS", m_pBus->Address());
    m_pOldHome = Replace("HOME", home);
    m_bEnvironmentSet = true;

    SChildOptions options;
    options.arguments = {ServiceProgram()};
    options.outputFile = m_folder.File("gconfd.log");
    std::string startError;
    if (!m_service.Start(options, &startError))
        return fail(startError);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyMilliseconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        const SDBusSendResult owner = m_pBus->Send({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus.NameHasOwner", "string:org.gnome.GConf"});
        if (owner.exitCode == 0 && owner.output.find("boolean true") != std::string::npos)
            return true;
        if (!m_service.IsRunning())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fail("gconfd-2 did not take its bus name");
}

void CGConfService::Stop()
{
    m_service.Stop(5000);
    if (m_pBus)
        m_pBus->Stop();
    m_pBus.reset();
    if (m_bEnvironmentSet)
    {
        PutBack("DBUS_SESSION_BUS_ADDRESS", m_pOldBusAddress);
        PutBack("HOME", m_pOldHome);
        m_bEnvironmentSet = false;
    }
}

std::string CGConfService::LogText() const
{
    std::ifstream file(m_folder.File("gconfd.log"));
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool CGConfService::Run(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"gconftool-2"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, &m_sLastOutput) == 0;
}

bool CGConfService::SetString(const std::string& key, const std::string& value)
{
    return Run({"--type=string", "--set", key, value});
}

bool CGConfService::SetInt(const std::string& key, int value)
{
    return Run({"--type=int", "--set", key, std::to_string(value)});
}

bool CGConfService::SetBool(const std::string& key, bool value)
{
    return Run({"--type=bool", "--set", key, value ? "true" : "false"});
}

bool CGConfService::Unset(const std::string& key) { return Run({"--unset", key}); }

const std::string& CGConfService::BusAddress() const
{
    static const std::string kNone;
    return m_pBus ? m_pBus->Address() : kNone;
}
