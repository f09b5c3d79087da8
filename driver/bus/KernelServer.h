// The driver's kernel D-Bus interface: one object at "/com/qelvaro/XDriver/Kernel" through which
// every client reaches the driver (connection handles, driver API requests, user log-in, key and
// scroll injection, registry dumps), served on a private connection to the system's own bus from
// the X server's wake-up handlers.
#pragma once

#include "KernelInterface.h"
#include "XDBusDispatcher.h"

#include "CallGuard.h"
#include "KernelAdaptor.h"

#include <dbus-c++/dbus.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class CTPDriver;

extern const char* const pszKERNEL_BUS_NAME_PREFIX;  // "com.qelvaro.XDriver.Display"
extern const char* const pszKERNEL_OBJECT_PATH;      // "/com/qelvaro/XDriver/Kernel"
extern const char* const pszKERNEL_INTERFACE;        // "com.qelvaro.XDriver.Kernel"

// Who makes a call. A bus peer is known by its unique bus name and the credentials the bus daemon
// reports for it; the driver's own calls (local) are trusted.
struct SKernelCaller
{
    std::string sBusName;  // empty for local calls
    bool bLocal = false;
    bool bKnown = false;   // uid (and pid, when asked for) were read
    uid_t uid = static_cast<uid_t>(-1);
    uint32_t pid = 0;
};

enum EKernelCallResult
{
    eKernelCallDone = 0,
    eKernelCallDenied,       // the caller may not use the method
    eKernelCallInvalidArgs,  // an argument beyond its bound
    eKernelCallFileRefused,  // the file opened, but is not a regular file the caller may append to
};

class CKernelServer : public CKernelInterface
{
public:
    static const uint32_t kMaxHandle = 500;
    // Larger in-buffers and out-buffer sizes get an empty reply and 0xE004000B.
    static const uint32_t kMaxBufferSize = 64 * 1024;

    CKernelServer();
    ~CKernelServer() override;

    // The interface, for callers inside the driver: they act as the driver itself, and pid is taken
    // as given.
    void Login(const std::string& sUserName) override;
    void Logout() override;
    void CreateConnection(const uint32_t& pid, uint32_t& handle, bool& bStatus) override;
    void DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode, const std::vector<uint8_t>& inBuffer,
                         const uint32_t& outBufferSize, std::vector<uint8_t>& outBuffer, uint32_t& ulStatus) override;
    void CloseConnection(const uint32_t& handle) override;
    void SendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown) override;
    void ScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                const uint32_t& uiTimeStamp) override;
    void WriteKernelRegistryKey(const std::string& sLogFile, const uint64_t& uiHkBase, const std::string& sKey) override;
    bool TrySendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown) override;
    bool TryScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                   const uint32_t& uiTimeStamp) override;

    // The same for a given caller. Login needs root or the user's own uid, and lasts until Logout
    // or until the bus name that logged in leaves the bus; Logout needs root or the user logged
    // in; key strokes, scrolls and registry dumps root or the user logged in. A connection belongs
    // to the bus connection that created it, with the caller's pid and uid; a handle of another,
    // or one not open, is answered with 0xE0040002 and never reaches the driver. Requests of a
    // connection whose uid is neither root's nor the user's logged in may only read (the driver
    // answers anything else with 0xE0040003).
    EKernelCallResult Login(const SKernelCaller& caller, const std::string& user);
    EKernelCallResult Logout(const SKernelCaller& caller);
    void CreateConnection(const SKernelCaller& caller, uint32_t& handle, bool& status);
    void DeviceIoControl(const SKernelCaller& caller, uint64_t handle, uint64_t ioControlCode,
                         const std::vector<uint8_t>& inBuffer, uint32_t outBufferSize, std::vector<uint8_t>& outBuffer,
                         uint32_t& status);
    void CloseConnection(const SKernelCaller& caller, uint32_t handle);
    EKernelCallResult SendKeyStroke(const SKernelCaller& caller, uint32_t keyCode, bool down);
    EKernelCallResult ScrollWithButtonEvents(const SKernelCaller& caller, int32_t button, int32_t count,
                                             uint32_t sequenceId, uint32_t timeStamp);
    EKernelCallResult WriteKernelRegistryKey(const SKernelCaller& caller, const std::string& logFile, uint64_t root,
                                             const std::string& key);

    // The bus name left the bus (its process ended, crashed or was killed): every connection it
    // opened is closed, with its feeds and any cursor suppression it held, and a log-in it made
    // ends.
    void ReleaseConnectionsOf(const std::string& busName);
    // Handles open now.
    uint32_t CountOpenConnections() const;
    // The pid a handle was opened for; 0 when the handle is not open.
    uint32_t GetConnectionPid(uint32_t handle) const;
    bool IsLoggedIn() const { return m_bLoggedIn; }
    uid_t GetLoggedInUser() const { return m_LoggedInUser; }

    static SKernelCaller LocalCaller();

private:
    struct SConnection
    {
        bool bOpen = false;
        uint32_t pid = 0;
        uid_t uid = 0;
        std::string sOwner;  // the bus name of the caller that opened it
    };

    // Root, the driver itself, or the user logged in.
    bool IsPrivileged(const SKernelCaller& caller) const;
    bool Owns(const SKernelCaller& caller, uint32_t handle) const;
    // Tells the driver the handle is closed and frees it.
    void Close(uint32_t handle);
    static void LogRefusal(const char* method, const SKernelCaller& caller);

    // Back to the machine hive alone; the driver keeps its state until the next load.
    void EndLogin();

    SConnection m_Connections[kMaxHandle + 1];  // index 0 is never used
    bool m_bLoggedIn;
    uid_t m_LoggedInUser;
    // The bus name that logged the user in; empty for the driver's own log-in.
    std::string m_sLoggedInBy;
};

// The generated adaptor on its object, answering every call through the server part with the
// caller's bus credentials. Refusals come back as D-Bus errors.
class CDBusKernelServer : public com::qelvaro::XDriver::Kernel_adaptor,
                          public DBus::IntrospectableAdaptor,
                          public DBus::ObjectAdaptor,
                          public CKernelServer
{
public:
    CDBusKernelServer(DBus::Connection& connection, const char* path);

    void Login(const std::string& sUserName, DBus::Error& error) override;
    void Logout(DBus::Error& error) override;
    void CreateConnection(const uint32_t& pid, uint32_t& handle, bool& bStatus, DBus::Error& error) override;
    void DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode, const std::vector<uint8_t>& inBuffer,
                         const uint32_t& outBufferSize, std::vector<uint8_t>& outBuffer, uint32_t& ulStatus,
                         DBus::Error& error) override;
    void CloseConnection(const uint32_t& handle, DBus::Error& error) override;
    void SendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown, DBus::Error& error) override;
    void ScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                const uint32_t& uiTimeStamp, DBus::Error& error) override;
    void WriteKernelRegistryKey(const std::string& sLogFile, const uint64_t& uiHkBase, const std::string& sKey,
                                DBus::Error& error) override;

    // The unique bus name of the call being answered; set around each call.
    void SetCurrentSender(const char* sender) { m_sCurrentSender = sender ? sender : ""; }

private:
    // The current caller: its bus name, and with withCredentials its uid and pid from the bus.
    SKernelCaller CurrentCaller(bool withCredentials);
    static void Answer(EKernelCallResult result, DBus::Error& error);

    std::string m_sCurrentSender;
    CInterfaceGuard m_InterfaceGuard;
};

// The kernel server of the module: its own dispatcher, the private connection to the bus, the bus
// name and the object. Without a bus it logs why and the driver runs without the interface.
class CXDBusServer : public CXDBusDispatcher
{
public:
    CXDBusServer();
    ~CXDBusServer() override;

    bool IsServing() const { return m_pServer != nullptr; }
    CDBusKernelServer* GetServer() const { return m_pServer; }
    // "com.qelvaro.XDriver.Display" and the X server's display number.
    static std::string BusName();

    static CXDBusServer* s_pInstance;

private:
    void Release();
    // The bus's NameOwnerChanged: a unique name that lost its owner takes its connections along.
    bool OnBusMessage(const DBus::Message& message);

    DBus::Connection* m_pConnection;
    CDBusKernelServer* m_pServer;
    DBus::MessageSlot m_NameWatch;
    bool m_bWatchingNames;
};
