#include "Xvfb.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

CXvfb::CXvfb() : m_folder("qelvaro-xvfb") {}

CXvfb::~CXvfb()
{
    Stop();
}

bool CXvfb::CanRun(std::string* why)
{
    if (!FindProgram("Xvfb").empty())
        return true;
    if (why)
        *why = "Xvfb is not installed";
    return false;
}

bool CXvfb::Start(const SXvfbOptions& options, std::string* error)
{
    Stop();
    if (!CanRun(error))
        return false;
    if (options.width <= 0 || options.height <= 0 || options.depth <= 0)
    {
        if (error)
            *error = "a screen needs a positive width, height and depth";
        return false;
    }
    const std::string screen =
        std::to_string(options.width) + "x" + std::to_string(options.height) + "x" + std::to_string(options.depth);
    SXServerStart start;
    start.name = "Xvfb";
    start.arguments = [&](const std::string& display) {
        // No key repeats: on a loaded machine a test's key press and its release can be far apart.
        return std::vector<std::string>{"Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                                        "-ardelay", "3600000"};
    };
    start.outputFile = m_folder.File("Xvfb.output");
    start.startMilliseconds = options.startMilliseconds;
    return StartXServer(start, m_claim, m_server, &m_displayName, error);
}

bool CXvfb::StartAsDisplay(const SXvfbOptions& options, std::string* error)
{
    if (!Start(options, error))
        return false;
    setenv("DISPLAY", m_displayName.c_str(), 1);
    return true;
}

void CXvfb::Stop()
{
    StopXServer(m_claim, m_server);
}

bool CXvfb::IsRunning()
{
    return m_server.IsRunning();
}

std::string CXvfb::OutputText() const
{
    std::ifstream in(m_folder.File("Xvfb.output"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
