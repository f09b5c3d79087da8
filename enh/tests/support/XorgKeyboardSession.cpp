#include "XorgKeyboardSession.h"

#include "DBusKernelClient.h"

// After the other headers: Xlib's macros break words they use.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <pwd.h>
#include <unistd.h>

bool CXorgKeyboardSession::Start(const std::string& moduleFolder, const std::string& scratchFolder, std::string* error)
{
    // The driver waits for the bus socket at its start: the bus comes first.
    if (!m_Bus.Start(error))
        return false;
    SXorgOptions options;
    options.moduleFolder = moduleFolder;
    options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
    SXorgInputDevice keyboard;
    keyboard.identifier = "Keyboard";
    keyboard.driver = "inputtest";
    keyboard.options = {{"DeviceType", "Keyboard"}, {"SocketPath", scratchFolder + "/keyboard.socket"}};
    keyboard.layoutRole = "CoreKeyboard";
    options.inputDevices.push_back(keyboard);
    if (!m_Xorg.Start(options, error))
        return false;
    // The kernel client finds the driver's bus name from DISPLAY.
    if (const char* previous = std::getenv("DISPLAY"))
    {
        m_bHadDisplay = true;
        m_PreviousDisplay = previous;
    }
    setenv("DISPLAY", m_Xorg.DisplayName().c_str(), 1);
    m_bDisplaySet = true;
    if (!m_Bus.WaitForOwner("com.qelvaro.XDriver.Display" + std::to_string(m_Xorg.DisplayNumber())))
    {
        if (error)
            *error = "the driver did not take its bus name\n" + m_Xorg.LogText();
        return false;
    }

    // A window with the keyboard focus that listens for keys; without a window manager a mapped
    // window is viewable once the server has the request.
    m_pDisplay = XOpenDisplay(m_Xorg.DisplayName().c_str());
    if (!m_pDisplay)
    {
        if (error)
            *error = "no connection to " + m_Xorg.DisplayName();
        return false;
    }
    const Window window = XCreateSimpleWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(m_pDisplay, window, KeyPressMask | KeyReleaseMask);
    XMapWindow(m_pDisplay, window);
    XSync(m_pDisplay, False);
    XSetInputFocus(m_pDisplay, window, RevertToParent, CurrentTime);
    XSync(m_pDisplay, False);

    // The daemon's side: its kernel client, logged in as its user.
    DBus::default_dispatcher = &m_Dispatcher;
    m_pConnection.reset(new DBus::Connection(m_Bus.Address().c_str(), true));
    m_pConnection->register_bus();
    std::string clientError;
    if (!CDBusKernelClient::Initialize(*m_pConnection, clientError))
    {
        if (error)
            *error = clientError;
        return false;
    }
    const passwd* user = getpwuid(geteuid());
    if (!user)
    {
        if (error)
            *error = "no user name";
        return false;
    }
    CKernelInterface::s_pInstance->Login(user->pw_name);
    return true;
}

void CXorgKeyboardSession::Stop()
{
    if (CKernelInterface::s_pInstance && m_pConnection)
        CKernelInterface::s_pInstance->Logout();
    CDBusKernelClient::Unload();
    if (m_pConnection)
        m_pConnection->disconnect();
    m_pConnection.reset();
    if (DBus::default_dispatcher == &m_Dispatcher)
        DBus::default_dispatcher = nullptr;
    if (m_pDisplay)
        XCloseDisplay(m_pDisplay);
    m_pDisplay = nullptr;
    m_Xorg.Stop();
    m_Bus.Stop();
    if (m_bDisplaySet)
    {
        if (m_bHadDisplay)
            setenv("DISPLAY", m_PreviousDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
        m_bDisplaySet = false;
    }
}

std::vector<std::string> CXorgKeyboardSession::CollectKeys(size_t count)
{
    std::vector<std::string> seen;
    if (!m_pDisplay)
        return seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < count && std::chrono::steady_clock::now() < deadline)
    {
        if (!XPending(m_pDisplay))
        {
            pollfd readable = {ConnectionNumber(m_pDisplay), POLLIN, 0};
            poll(&readable, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(m_pDisplay, &event);
        if (event.type == KeyPress || event.type == KeyRelease)
            seen.push_back((event.type == KeyPress ? "press " : "release ") + std::to_string(event.xkey.keycode));
    }
    return seen;
}

unsigned int CXorgKeyboardSession::KeysymToKeycode(unsigned long keysym)
{
    return m_pDisplay ? XKeysymToKeycode(m_pDisplay, keysym) : 0;
}
