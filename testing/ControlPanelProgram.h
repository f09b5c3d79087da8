// The control panel RavlinCpl as a program of its own on an X display of a test or of the demo: its
// texts, pictures and help file placed in the current root as an installation places them, its
// start with the environment a session gives it, and its windows found by their titles (xdotool).
#pragma once

#include "ChildProcess.h"

#include <string>
#include <vector>

// Copies the panel's resource folder (texts, image list, pictures, help file) and the suite's logo
// from the build's staging root into the current QELVARO_ROOT; false with *error when a copy fails.
bool StageControlPanelFiles(std::string* error = nullptr);

// Starts RavlinCpl on the display, with home as its HOME, its output into outputFile; program
// names another RavlinCpl than the build's.
bool StartControlPanel(CChildProcess& panel, const std::string& display, const std::string& home,
                       const std::string& outputFile, std::string* error = nullptr,
                       const std::string& program = std::string());

// Runs xdotool with the words against the display: its exit code, its output in *output.
int RunXdotool(const std::string& display, const std::vector<std::string>& words, std::string* output = nullptr);

// The first mapped window of the display whose title matches the pattern (an extended regular
// expression, as xdotool takes it), empty when there is none.
std::string FindShownWindow(const std::string& display, const std::string& titlePattern);

// The title of a window as the X server holds it, empty when it cannot be read.
std::string WindowTitle(const std::string& display, const std::string& window);

// Where a window lies on the screen and how big it is; false when xdotool cannot say.
struct SWindowPlace
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
bool WindowPlace(const std::string& display, const std::string& window, SWindowPlace* place);

// Ends the panel as the user does, with Escape on its main sheet (its Cancel), so that it takes its
// lock file and semaphore along; a panel that does not end so within waitMilliseconds is stopped,
// and the semaphore of the display goes with it. True when the panel ended by itself.
bool CloseControlPanel(CChildProcess& panel, const std::string& display, int waitMilliseconds);
