// DISPLAY as a test found it, put back when the test is done: the bus clients take their
// destination from it, and a test that sets it must not leave it to the next one.
#pragma once

#include <cstdlib>
#include <string>

class CScopedDisplay
{
public:
    CScopedDisplay()
    {
        const char* display = std::getenv("DISPLAY");
        m_bHadDisplay = display != nullptr;
        m_sDisplay = display ? display : "";
    }
    ~CScopedDisplay() { Restore(); }
    CScopedDisplay(const CScopedDisplay&) = delete;
    CScopedDisplay& operator=(const CScopedDisplay&) = delete;

    // A null display removes the variable.
    static void Set(const char* display)
    {
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
    }
    void Restore() const { Set(m_bHadDisplay ? m_sDisplay.c_str() : nullptr); }

private:
    bool m_bHadDisplay = false;
    std::string m_sDisplay;
};
