// The client library's D-Bus client of the control panel: window messages for its window procedure.
// Inside the suite only the daemon makes one. One per process (s_pInstance); calls go one at a time
// under s_mLock, a lock of its own, and every failure reads as 0.
#pragma once

#include "CplProxy.h"

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <pthread.h>
#include <string>

class CDBusCplClient : public com::qelvaro::Cpl::API_proxy,
                       public DBus::IntrospectableProxy,
                       public DBus::ObjectProxy
{
public:
    CDBusCplClient(DBus::Connection& connection, const char* destination);
    ~CDBusCplClient() override;

    // Makes the process's client on connection, once: true when there is one afterwards. A D-Bus
    // error on the way leaves its text in error.
    static bool Initialize(DBus::Connection& connection, std::string& error);
    // Deletes the client; s_pInstance becomes none.
    static void Unload();
    // "com.qelvaro.Cpl.Display" and the display number of a DISPLAY value.
    static std::string Destination(const char* display);

    // The control panel's window procedure's result for the message; 0 on any failure.
    int SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam);

    static CDBusCplClient* s_pInstance;
    // Held for one blocking call at a time, innermost of every lock of the library.
    static pthread_mutex_t s_mLock;
};
