// A real X server for tests: Xorg with the dummy video driver on a free display, from a temporary
// configuration, without console, TCP or automatic input devices. Xorg needs root; tests call
// CHeadlessXorg::CanRun and skip when it says no.
//
//   SXorgOptions options;
//   options.moduleFolder = <folder holding ravlin_drv.so>;
//   options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", touchpad.SlavePath()));
//   CHeadlessXorg xorg;
//   ASSERT_TRUE(xorg.Start(options, &error)) << error;   // returns once a client can connect
//   XOpenDisplay(xorg.DisplayName().c_str()) ... xorg.LogText() ... xorg.Stop();
#pragma once

#include "ChildProcess.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct SXorgInputDevice
{
    std::string identifier;
    std::string driver;
    // Option lines of the InputDevice section, in order: name, value.
    std::vector<std::pair<std::string, std::string>> options;
    // How the ServerLayout refers to it: "CorePointer", "CoreKeyboard", "SendCoreEvents" or empty.
    std::string layoutRole = "CorePointer";

    // Our input driver on a device file, with the server's own acceleration off so that posted
    // motion arrives exactly.
    static SXorgInputDevice Ravlin(const std::string& identifier, const std::string& devicePath);
};

struct SXorgOptions
{
    // Searched before the system's module folder; empty: the system's alone.
    std::string moduleFolder;
    std::vector<SXorgInputDevice> inputDevices;
    // "NAME=value" entries laid over the inherited environment (QELVARO_ROOT passes through as is).
    std::vector<std::string> environment;
    // Appended to the configuration as it stands.
    std::string extraConfiguration;
    // The server's configuration folder, whose snippets it reads; empty: an empty one of the
    // harness's, which keeps the machine's own out.
    std::string configFolder;
    // How long to wait for the first client connection.
    int startMilliseconds = 30000;
};

// Holds a display number for this process so that parallel tests never pick the same one: a number
// is free when no X server has its lock file or socket and no other harness holds it.
class CDisplayClaim
{
public:
    CDisplayClaim() = default;
    ~CDisplayClaim();
    CDisplayClaim(const CDisplayClaim&) = delete;
    CDisplayClaim& operator=(const CDisplayClaim&) = delete;

    // Claims the lowest free number from `first` on (releasing any earlier claim); -1 when none.
    int Claim(int first = 20);
    void Release();
    int Number() const { return m_number; }

private:
    int m_number = -1;
    int m_fd = -1;
};

// How the X server harnesses start their server: the command line for a display name (":N"), the
// environment laid over ours, where its output goes and how long to wait for the first client.
struct SXServerStart
{
    std::string name;  // for messages
    std::function<std::vector<std::string>(const std::string& displayName)> arguments;
    std::vector<std::string> environment;
    std::string outputFile;
    int startMilliseconds = 30000;
    // The server's log for a failure message; empty: its output file.
    std::function<std::string()> logText;
};

// Starts the server on the lowest free display from 20 on, claimed by claim, and waits until a
// client connects; a display another server takes first is passed over. *displayName is ":N".
bool StartXServer(const SXServerStart& start, CDisplayClaim& claim, CChildProcess& server, std::string* displayName,
                  std::string* error);
// SIGTERM, then SIGKILL when the server hangs (its lock file and socket are then removed); the
// display number is free again.
void StopXServer(CDisplayClaim& claim, CChildProcess& server);

class CHeadlessXorg
{
public:
    CHeadlessXorg();
    ~CHeadlessXorg();
    CHeadlessXorg(const CHeadlessXorg&) = delete;
    CHeadlessXorg& operator=(const CHeadlessXorg&) = delete;

    // True when Xorg is installed and we are root; otherwise *why says what is missing.
    static bool CanRun(std::string* why = nullptr);
    // The configuration text for the options; false (with *error) for a value that cannot be written.
    static bool MakeConfiguration(const SXorgOptions& options, std::string* text, std::string* error);

    // Writes the configuration, starts Xorg on a free display and waits until a client connects.
    bool Start(const SXorgOptions& options, std::string* error = nullptr);
    // SIGTERM, then SIGKILL when the server hangs; then the display number is free again.
    void Stop();
    bool IsRunning();

    // ":N"
    const std::string& DisplayName() const { return m_displayName; }
    int DisplayNumber() const { return m_claim.Number(); }
    pid_t Pid() const { return m_server.Pid(); }
    const std::string& ConfigPath() const { return m_configPath; }
    const std::string& LogPath() const { return m_logPath; }
    // The server's log file as it stands.
    std::string LogText() const;
    // What a sanitizer said in the server's output, from its first report on; empty when nothing.
    std::string SanitizerReport() const;
    // Waits up to timeoutMilliseconds for the log to hold text; true when it does.
    bool WaitForLogText(const std::string& text, int timeoutMilliseconds);

private:
    CScratchFolder m_folder;
    std::string m_configPath;
    std::string m_logPath;
    std::string m_displayName;
    CDisplayClaim m_claim;
    CChildProcess m_server;
};
