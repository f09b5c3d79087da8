// The client library's D-Bus client of the driver's kernel interface: the generated proxy on the
// driver's object, reached at the bus name of the X display the process runs on. One per process
// (CKernelInterface::s_pInstance); every call of every thread goes through s_mLock, one at a time.
#pragma once

#include "KernelInterface.h"

#include "KernelProxy.h"

#include <dbus-c++/dbus.h>

#include <pthread.h>
#include <string>

class CDBusKernelClient : public com::qelvaro::XDriver::Kernel_proxy,
                          public DBus::IntrospectableProxy,
                          public DBus::ObjectProxy,
                          public CKernelInterface
{
public:
    CDBusKernelClient(DBus::Connection& connection, const char* destination);
    ~CDBusKernelClient() override;

    // Makes the process's client on connection, once: true when there is one afterwards. A D-Bus
    // error on the way leaves its text in error.
    static bool Initialize(DBus::Connection& connection, std::string& error);
    // Deletes the client; s_pInstance becomes none.
    static void Unload();
    // "com.qelvaro.XDriver.Display" and the display number of a DISPLAY value: the text after the
    // first ':' up to the first '.' after it; nothing after the prefix without a value or a ':'.
    static std::string Destination(const char* display);

    // These seven swallow any failure and leave their out-parameters as they were.
    void Login(const std::string& sUserName) override;
    void Logout() override;
    void CreateConnection(const uint32_t& pid, uint32_t& handle, bool& bStatus) override;
    void CloseConnection(const uint32_t& handle) override;
    void SendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown) override;
    void ScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                const uint32_t& uiTimeStamp) override;
    void WriteKernelRegistryKey(const std::string& sLogFile, const uint64_t& uiHkBase, const std::string& sKey) override;
    // The same two calls, answering whether the driver replied without an error; a D-Bus error is
    // still swallowed.
    bool TrySendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown) override;
    bool TryScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                   const uint32_t& uiTimeStamp) override;
    // Passes a D-Bus error (a reply that is not a byte array and a status among them) to its caller,
    // the library's request call. The reply's bytes are appended to outBuffer.
    void DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode, const std::vector<uint8_t>& inBuffer,
                         const uint32_t& outBufferSize, std::vector<uint8_t>& outBuffer, uint32_t& ulStatus) override;

    // Held for one blocking call at a time, innermost of every lock of the library.
    static pthread_mutex_t s_mLock;
};
