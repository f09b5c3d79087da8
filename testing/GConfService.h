// A GConf service of a test's own: gconfd-2 on a private session bus, keeping its settings below a
// home folder the test gives, and gconftool-2 to set and unset keys. Start points this process's
// DBUS_SESSION_BUS_ADDRESS and HOME at them, so that GConf clients made afterwards in the test reach
// this service; Stop (or the destructor) puts both back.
//
//   CGConfService gconf;
//   ASSERT_TRUE(gconf.Start(Root() + "/home", &error)) << error;
//   ASSERT_TRUE(gconf.SetString("/desktop/gnome/url-handlers/http/command", "firefox %s"));
#pragma once

#include "ChildProcess.h"
#include "PrivateBus.h"

#include <memory>
#include <string>

class CGConfService
{
public:
    CGConfService();
    ~CGConfService();
    CGConfService(const CGConfService&) = delete;
    CGConfService& operator=(const CGConfService&) = delete;

    // True when gconfd-2 and gconftool-2 are installed; otherwise *why says what is missing.
    static bool CanRun(std::string* why = nullptr);

    // Starts the bus and the service (home is made when missing) and waits until the service owns
    // its bus name.
    bool Start(const std::string& home, std::string* error = nullptr);
    void Stop();

    // gconftool-2 --set of one typed value, and --unset; true when it succeeded.
    bool SetString(const std::string& key, const std::string& value);
    bool SetInt(const std::string& key, int value);
    bool SetBool(const std::string& key, bool value);
    bool Unset(const std::string& key);

    const std::string& BusAddress() const;
    // What the service wrote on its standard output and error.
    std::string LogText() const;
    // What gconftool-2 printed last.
    const std::string& LastOutput() const { return m_sLastOutput; }

private:
    bool Run(const std::vector<std::string>& arguments);

    CScratchFolder m_folder;
    std::unique_ptr<CPrivateBus> m_pBus;
    CChildProcess m_service;
    std::string m_sLastOutput;
    bool m_bEnvironmentSet = false;
    // The values Start replaced; unset when there was none.
    std::unique_ptr<std::string> m_pOldBusAddress;
    std::unique_ptr<std::string> m_pOldHome;
};
