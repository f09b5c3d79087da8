#include "HeadlessXorg.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
// What the sanitizers of a sanitized module report, in files "sanitizer.<pid>" of the server's folder.
const char* const kSanitizerReportName = "sanitizer";

// The X server's own fixed places: they belong to X, not to our install, so no root prefix applies.
std::string LockFile(int display)
{
    return "/tmp/.X" + std::to_string(display) + "-lock";
}

std::string SocketFile(int display)
{
    return "/tmp/.X11-unix/X" + std::to_string(display);
}

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The process named in a display's lock file; 0 when there is no lock file, -1 when it is unreadable.
int LockPid(int display)
{
    FILE* lock = std::fopen(LockFile(display).c_str(), "r");
    if (!lock)
        return Exists(LockFile(display)) ? -1 : 0;
    int pid = -1;
    if (std::fscanf(lock, "%d", &pid) != 1 || pid <= 0)
        pid = -1;
    std::fclose(lock);
    return pid;
}

// Whether an X server holds the display. A lock naming a process that is gone was left by a killed
// server: the next server replaces it and the socket.
bool ServerHolds(int display)
{
    const int pid = LockPid(display);
    if (pid == 0)
        return Exists(SocketFile(display));
    return pid < 0 || kill(pid, 0) == 0 || errno != ESRCH;
}

bool Writable(const std::string& value)
{
    return value.find('"') == std::string::npos && value.find('\n') == std::string::npos;
}

std::string Quoted(const std::string& value)
{
    return "\"" + value + "\"";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until a client connects to the started server; *displayTaken tells whether it ended because
// another server holds the display.
bool WaitForXServer(const SXServerStart& start, CDisplayClaim& claim, CChildProcess& server,
                    const std::string& displayName, bool* displayTaken, std::string* error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(start.startMilliseconds);
    for (;;)
    {
        if (!server.IsRunning())
        {
            const std::string output = ReadFile(start.outputFile);
            *displayTaken = output.find("already active") != std::string::npos;
            if (error)
                *error = start.name + " ended at start-up:\n" + output;
            return false;
        }
        if (Display* display = XOpenDisplay(displayName.c_str()))
        {
            XCloseDisplay(display);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
        {
            if (error)
                *error = start.name + " did not accept a client on " + displayName + ":\n" +
                         (start.logText ? start.logText() : ReadFile(start.outputFile));
            StopXServer(claim, server);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

SXorgInputDevice SXorgInputDevice::Ravlin(const std::string& identifier, const std::string& devicePath)
{
    SXorgInputDevice device;
    device.identifier = identifier;
    device.driver = "ravlin";
    device.options = {{"Device", devicePath}, {"AccelerationProfile", "-1"}};
    device.layoutRole = "CorePointer";
    return device;
}

CDisplayClaim::~CDisplayClaim()
{
    Release();
}

int CDisplayClaim::Claim(int first)
{
    Release();
    for (int number = first; number < first + 200; ++number)
    {
        if (ServerHolds(number))
            continue;
        // A name in the abstract socket space: held while the descriptor is open, gone with the
        // process, never left behind on disk.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string name = "qelvaro-test-display-" + std::to_string(number);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0)
        {
            m_fd = fd;
            m_number = number;
            return number;
        }
        close(fd);
    }
    return -1;
}

void CDisplayClaim::Release()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_number = -1;
}

CHeadlessXorg::CHeadlessXorg()
    : m_folder("qelvaro-xorg"),
      m_configPath(m_folder.File("xorg.conf")),
      m_logPath(m_folder.File("Xorg.log"))
{
}

CHeadlessXorg::~CHeadlessXorg()
{
    Stop();
}

bool CHeadlessXorg::CanRun(std::string* why)
{
    if (FindProgram("Xorg").empty())
    {
        if (why)
            *why = "Xorg is not installed";
        return false;
    }
    if (geteuid() != 0)
    {
        if (why)
            *why = "Xorg runs only as root here";
        return false;
    }
    return true;
}

bool CHeadlessXorg::MakeConfiguration(const SXorgOptions& options, std::string* text, std::string* error)
{
    std::vector<std::string> values = {options.moduleFolder};
    for (const SXorgInputDevice& device : options.inputDevices)
    {
        values.insert(values.end(), {device.identifier, device.driver, device.layoutRole});
        for (const auto& option : device.options)
            values.insert(values.end(), {option.first, option.second});
    }
    for (const std::string& value : values)
    {
        if (!Writable(value))
        {
            if (error)
                *error = "a configuration value holds a quote or a line break: " + value;
            return false;
        }
    }

    std::ostringstream out;
    out << "Section \"ServerFlags\"\n"
           "    Option \"AutoAddDevices\" \"false\"\n"
           "    Option \"AutoEnableDevices\" \"false\"\n"
           "    Option \"AutoAddGPU\" \"false\"\n"
           "    Option \"DontVTSwitch\" \"true\"\n"
           "EndSection\n\n";
    // Our folder alone would lose the dummy video driver: the system's folder comes after it.
    out << "Section \"Files\"\n"
           "    ModulePath "
        << Quoted((options.moduleFolder.empty() ? std::string() : options.moduleFolder + ",") +
                  "/usr/lib/xorg/modules")
        << "\nEndSection\n\n";
    out << "Section \"Device\"\n"
           "    Identifier \"DummyVideo\"\n"
           "    Driver \"dummy\"\n"
           "    VideoRam 16384\n"
           "EndSection\n\n"
           "Section \"Monitor\"\n"
           "    Identifier \"DummyMonitor\"\n"
           "    HorizSync 5.0 - 1000.0\n"
           "    VertRefresh 5.0 - 200.0\n"
           "EndSection\n\n"
           "Section \"Screen\"\n"
           "    Identifier \"DummyScreen\"\n"
           "    Device \"DummyVideo\"\n"
           "    Monitor \"DummyMonitor\"\n"
           "    DefaultDepth 24\n"
           "    SubSection \"Display\"\n"
           "        Depth 24\n"
           "        Modes \"1024x768\"\n"
           "    EndSubSection\n"
           "EndSection\n\n";
    for (const SXorgInputDevice& device : options.inputDevices)
    {
        out << "Section \"InputDevice\"\n"
            << "    Identifier " << Quoted(device.identifier) << "\n"
            << "    Driver " << Quoted(device.driver) << "\n";
        for (const auto& option : device.options)
            out << "    Option " << Quoted(option.first) << " " << Quoted(option.second) << "\n";
        out << "EndSection\n\n";
    }
    out << "Section \"ServerLayout\"\n"
           "    Identifier \"HeadlessLayout\"\n"
           "    Screen \"DummyScreen\"\n";
    for (const SXorgInputDevice& device : options.inputDevices)
    {
        out << "    InputDevice " << Quoted(device.identifier);
        if (!device.layoutRole.empty())
            out << " " << Quoted(device.layoutRole);
        out << "\n";
    }
    out << "EndSection\n";
    if (!options.extraConfiguration.empty())
        out << "\n" << options.extraConfiguration << "\n";
    *text = out.str();
    return true;
}

bool CHeadlessXorg::Start(const SXorgOptions& options, std::string* error)
{
    Stop();
    std::string why;
    if (!CanRun(&why))
    {
        if (error)
            *error = why;
        return false;
    }
    std::string configuration;
    if (!MakeConfiguration(options, &configuration, error))
        return false;
    {
        std::ofstream out(m_configPath, std::ios::trunc);
        out << configuration;
        if (!out)
        {
            if (error)
                *error = "cannot write " + m_configPath;
            return false;
        }
    }
    // An empty configuration folder keeps the machine's own snippets out of the test server.
    // (Xorg passes over a folder without a file in it.)
    std::string configFolder = options.configFolder;
    if (configFolder.empty())
    {
        configFolder = m_folder.File("xorg.conf.d");
        mkdir(configFolder.c_str(), 0755);
        std::ofstream(configFolder + "/00-headless.conf") << "# nothing from the machine\n";
    }
    SXServerStart start;
    start.name = "Xorg";
    start.arguments = [&](const std::string& display) {
        return std::vector<std::string>{"Xorg", display, "-config", m_configPath, "-configdir", configFolder,
                                        "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts",
                                        "-logfile", m_logPath,
                                        // No key repeats: on a loaded machine a test's key press
                                        // and its release can be far apart.
                                        "-ardelay", "3600000"};
    };
    start.environment = options.environment;
#ifdef QELVARO_XORG_PRELOAD
    // A sanitized module needs its runtime loaded before the server's own libraries. Leaks are not
    // looked for in the server: it and the keymap compiler it starts leak on their own, through
    // frames of theirs that every call of the module also passes (the module's leaks are looked for
    // where the tests host it in their own process).
    // Reports go to files of the server's folder: what the server writes to its error output does
    // not reliably reach Xorg.output, and a report lost there let a failing module pass.
    const std::string reports = m_folder.File(kSanitizerReportName);
    start.environment.push_back("LD_PRELOAD=" QELVARO_XORG_PRELOAD);
    start.environment.push_back("ASAN_OPTIONS=detect_leaks=0:log_path=" + reports);
    start.environment.push_back("UBSAN_OPTIONS=print_stacktrace=1:log_path=" + reports);
#endif
    start.outputFile = m_folder.File("Xorg.output");
    start.startMilliseconds = options.startMilliseconds;
    start.logText = [this] { return LogText(); };
    return StartXServer(start, m_claim, m_server, &m_displayName, error);
}

bool StartXServer(const SXServerStart& start, CDisplayClaim& claim, CChildProcess& server, std::string* displayName,
                  std::string* error)
{
    // A server outside the harness may take a number between our check and its start: try the next.
    int first = 20;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const int number = claim.Claim(first);
        if (number < 0)
        {
            if (error)
                *error = "no free display number";
            return false;
        }
        *displayName = ":" + std::to_string(number);
        SChildOptions child;
        child.arguments = start.arguments(*displayName);
        child.environment = start.environment;
        child.outputFile = start.outputFile;
        if (!server.Start(child, error))
            return false;
        bool displayTaken = false;
        if (WaitForXServer(start, claim, server, *displayName, &displayTaken, error))
            return true;
        if (!displayTaken)
            return false;
        first = number + 1;
        claim.Release();
    }
    return false;
}

void StopXServer(CDisplayClaim& claim, CChildProcess& server)
{
    const int number = claim.Number();
    const pid_t pid = server.Pid();
    if (!server.Stop(10000) && number >= 0)
    {
        // Killed: the server left its lock file and socket behind.
        if (LockPid(number) == pid)
        {
            unlink(LockFile(number).c_str());
            unlink(SocketFile(number).c_str());
        }
    }
    claim.Release();
}

void CHeadlessXorg::Stop()
{
    StopXServer(m_claim, m_server);
}

bool CHeadlessXorg::IsRunning()
{
    return m_server.IsRunning();
}

std::string CHeadlessXorg::SanitizerReport() const
{
    // The report files, one per process that wrote one (the server, or a program it started).
    std::string report;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path(), error))
        if (entry.path().filename().string().rfind(std::string(kSanitizerReportName) + ".", 0) == 0)
            report += ReadFile(entry.path().string());
    if (!report.empty())
        return report;
    const std::string output = ReadFile(m_folder.File("Xorg.output"));
    size_t first = std::string::npos;
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        first = std::min(first, output.find(mark));
    if (first == std::string::npos)
        return std::string();
    const size_t line = output.rfind('\n', first);
    return output.substr(line == std::string::npos ? 0 : line + 1);
}

std::string CHeadlessXorg::LogText() const
{
    return ReadFile(m_logPath);
}

bool CHeadlessXorg::WaitForLogText(const std::string& text, int timeoutMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (LogText().find(text) == std::string::npos)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
