#include "ControlPanelProgram.h"

#include "Paths.h"

#include <semaphore.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

bool StageControlPanelFiles(std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code failed;
    const std::string folder = QelvaroPath("/opt/Qelvaro/Ravlin/Cpl");
    fs::create_directories(folder, failed);
    if (!failed)
        fs::copy(QEL_CPL_STAGING_DIR, folder, fs::copy_options::overwrite_existing | fs::copy_options::recursive, failed);
    if (!failed)
        fs::copy_file(QEL_STAGED_LOGO, QelvaroPath("/opt/Qelvaro/Ravlin/QelLogo.bmp"), fs::copy_options::overwrite_existing,
                      failed);
    if (failed && error)
        *error = "cannot place the control panel's files in " + folder + ": " + failed.message();
    return !failed;
}

bool StartControlPanel(CChildProcess& panel, const std::string& display, const std::string& home,
                       const std::string& outputFile, std::string* error, const std::string& program)
{
    std::error_code ignored;
    std::filesystem::create_directories(home, ignored);
    SChildOptions options;
    options.arguments = {program.empty() ? std::string(RAVLINCPL_PROGRAM) : program};
    // No session bus and no accessibility bus: the toolkit would look for them.
    options.environment = {"DISPLAY=" + display, "HOME=" + home, "NO_AT_BRIDGE=1",
                           "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
    options.outputFile = outputFile;
    return panel.Start(options, error);
}

int RunXdotool(const std::string& display, const std::vector<std::string>& words, std::string* output)
{
    std::vector<std::string> arguments = {"/usr/bin/env", "DISPLAY=" + display, FindProgram("xdotool")};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::string ignored;
    return RunProgram(arguments, output ? output : &ignored);
}

std::string FindShownWindow(const std::string& display, const std::string& titlePattern)
{
    std::string output;
    if (RunXdotool(display, {"search", "--onlyvisible", "--name", titlePattern}, &output) != 0)
        return std::string();
    std::istringstream lines(output);
    std::string first;
    lines >> first;
    return first;
}

std::string WindowTitle(const std::string& display, const std::string& window)
{
    std::string output;
    if (RunXdotool(display, {"getwindowname", window}, &output) != 0)
        return std::string();
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

bool WindowPlace(const std::string& display, const std::string& window, SWindowPlace* place)
{
    std::string output;
    if (RunXdotool(display, {"getwindowgeometry", "--shell", window}, &output) != 0)
        return false;
    int found = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        int* field = name == "X" ? &place->x : name == "Y" ? &place->y : name == "WIDTH" ? &place->width
                                                                        : name == "HEIGHT" ? &place->height : nullptr;
        if (field)
        {
            *field = value;
            ++found;
        }
    }
    return found == 4;
}

bool CloseControlPanel(CChildProcess& panel, const std::string& display, int waitMilliseconds)
{
    if (!panel.IsRunning())
        return true;
    const std::string sheet = FindShownWindow(display, "^Mouse Properties$");
    if (!sheet.empty() && RunXdotool(display, {"windowfocus", "--sync", sheet}) == 0 &&
        RunXdotool(display, {"key", "Escape"}) == 0 && panel.WaitForExit(waitMilliseconds))
        return true;
    panel.Stop();
    // A stopped panel leaves the semaphore that its lock named after the display.
    // A local display ":N" or ":N.S" names it "RavlinCplLock.N".
    std::string name = display.substr(0, display.find('.', display.find(':')));
    if (!name.empty() && name[0] == ':')
        name.erase(0, 1);
    sem_unlink(("RavlinCplLock." + name).c_str());
    return false;
}
