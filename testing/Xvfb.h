// A virtual frame-buffer X server for tests of windows (the wx programs): Xvfb on a free display,
// with a screen of the size asked for, no TCP and no window manager (windows sit at 0,0 without
// frames). Runs for any user.
//
//   CXvfb xvfb;
//   SXvfbOptions options;  options.width = 1366;
//   ASSERT_TRUE(xvfb.Start(options, &error)) << error;   // returns once a client can connect
//   setenv("DISPLAY", xvfb.DisplayName().c_str(), 1) ...  xvfb.Stop();
//
// A program that keeps one server to its end (a benchmark, the toolkit's test environment) starts
// it with StartAsDisplay, which also names it in DISPLAY.
#pragma once

#include "ChildProcess.h"
#include "HeadlessXorg.h"

#include <string>

struct SXvfbOptions
{
    int width = 1024;
    int height = 768;
    int depth = 24;
    // How long to wait for the first client connection.
    int startMilliseconds = 30000;
};

class CXvfb
{
public:
    CXvfb();
    ~CXvfb();
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    // True when Xvfb is installed; otherwise *why says so.
    static bool CanRun(std::string* why = nullptr);

    // Starts Xvfb on a free display and waits until a client connects.
    bool Start(const SXvfbOptions& options = SXvfbOptions(), std::string* error = nullptr);
    // Start, then DISPLAY names the server for this process and the programs it starts (it is not
    // put back: for programs that keep the server to their end).
    bool StartAsDisplay(const SXvfbOptions& options = SXvfbOptions(), std::string* error = nullptr);
    // SIGTERM, then SIGKILL; then the display number is free again.
    void Stop();
    bool IsRunning();

    // ":N"
    const std::string& DisplayName() const { return m_displayName; }
    int DisplayNumber() const { return m_claim.Number(); }
    pid_t Pid() const { return m_server.Pid(); }
    // What the server printed.
    std::string OutputText() const;

private:
    CScratchFolder m_folder;
    std::string m_displayName;
    CDisplayClaim m_claim;
    CChildProcess m_server;
};
