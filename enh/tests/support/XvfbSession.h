// An Xvfb of the test's own for the daemon's X layer: DISPLAY names it while the session lives, the
// layer connects to it afresh, and the layer's connections close before the server goes.
#pragma once

#include "ChildProcess.h"
#include "RavlinEnhXlib.h"
#include "ScopedDisplay.h"
#include "Xvfb.h"

#include <string>

class CXvfbSession
{
public:
    CXvfbSession() = default;
    ~CXvfbSession()
    {
        delete CRavlinEnhXlib::s_pInstance;
        m_Display.Restore();
    }
    CXvfbSession(const CXvfbSession&) = delete;
    CXvfbSession& operator=(const CXvfbSession&) = delete;

    // Starts the server and names it in DISPLAY; false with the reason when it did not start.
    bool Start(std::string* why)
    {
        // A layer made earlier holds connections to another display (or none).
        delete CRavlinEnhXlib::s_pInstance;
        if (!m_Xvfb.Start(SXvfbOptions(), why))
            return false;
        CScopedDisplay::Set(m_Xvfb.DisplayName().c_str());
        return true;
    }
    const std::string& DisplayName() const { return m_Xvfb.DisplayName(); }
    // Runs xdotool on the session's display ("keydown", "Escape"); whether it succeeded, with its
    // output for the failure's message.
    static bool Xdotool(const std::string& command, const std::string& argument, std::string* output)
    {
        return RunProgram({FindProgram("xdotool"), command, argument}, output) == 0;
    }

private:
    CScopedDisplay m_Display;
    CXvfb m_Xvfb;
};
