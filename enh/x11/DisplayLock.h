// The display lock of one Xlib connection for a scope (XLockDisplay); nests on one thread, does
// nothing without a connection. Needs Xlib's header before it.
#pragma once

class CDisplayLock
{
public:
    explicit CDisplayLock(Display* display) : m_pDisplay(display)
    {
        if (m_pDisplay)
            XLockDisplay(m_pDisplay);
    }
    ~CDisplayLock()
    {
        if (m_pDisplay)
            XUnlockDisplay(m_pDisplay);
    }
    CDisplayLock(const CDisplayLock&) = delete;
    CDisplayLock& operator=(const CDisplayLock&) = delete;

private:
    Display* m_pDisplay;
};
