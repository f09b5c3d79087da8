#include "KernelServer.h"

#include "BusCaller.h"
#include "KernelFile.h"
#include "MillisecondClock.h"
#include "OsUtil.h"
#include "Paths.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "UserFiles.h"
#include "XBridge.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

const char* const pszKERNEL_BUS_NAME_PREFIX = "com.qelvaro.XDriver.Display";
const char* const pszKERNEL_OBJECT_PATH = "/com/qelvaro/XDriver/Kernel";
const char* const pszKERNEL_INTERFACE = "com.qelvaro.XDriver.Kernel";

CXDBusServer* CXDBusServer::s_pInstance = nullptr;

namespace
{
const char* const kLogPrefix = "Qelv XDBusServer: ";
const char* const kAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
const char* const kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
const char* const kBusService = "org.freedesktop.DBus";
const char* const kBusPath = "/org/freedesktop/DBus";
const char* const kNameOwnerChanged = "NameOwnerChanged";
const char* const kNameOwnerChangedRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged'";
const uint32_t kNameFlagDoNotQueue = 4;
const uint32_t kNameReplyPrimaryOwner = 1;
// Peer look-ups run on the X server's thread: the bus answers them at once or not at all.
const int kBusQueryTimeoutMs = 2000;
const int kSocketWaitAttempts = 100;
const mode_t kDumpFileMode = 0644;

CTPDriver* Driver() { return dynamic_cast<CTPDriver*>(CosDriver::GetInstance()); }

void LogLine(const std::string& text) { XBridgeLogError((kLogPrefix + text + "\n").c_str()); }

// The server's input lock, then the driver API lock, released in the opposite order.
class CDriverLock
{
public:
    explicit CDriverLock(CTPDriver* driver) : m_pDriver(driver), m_iInputState(XBridgeBlockSIGIO())
    {
        if (m_pDriver)
            m_pDriver->LockAPI();
    }
    ~CDriverLock()
    {
        if (m_pDriver)
            m_pDriver->UnlockAPI();
        XBridgeUnblockSIGIO(m_iInputState);
    }
    CDriverLock(const CDriverLock&) = delete;
    CDriverLock& operator=(const CDriverLock&) = delete;

private:
    CTPDriver* m_pDriver;
    int m_iInputState;
};

// Opens the dump file for appending without following a link, never blocking on a FIFO, and only
// as a regular file of owner; a missing file is created only when create is set. refused tells a
// file that opened but is not the owner's regular file from one that did not open.
FILE* OpenDumpFile(const std::string& path, uid_t owner, bool create, bool& refused)
{
    refused = false;
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = open(path.c_str(), flags, kDumpFileMode);
    if (fd < 0)
        return nullptr;
    struct stat status;
    bool usable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == owner;
    refused = !usable;
    if (usable)
    {
        const int fileFlags = fcntl(fd, F_GETFL);
        usable = fileFlags >= 0 && fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) == 0;
    }
    FILE* file = usable ? fdopen(fd, "a") : nullptr;
    if (!file)
        close(fd);
    return file;
}

// A registry root travels as its 32-bit handle value; the key API keeps it sign-extended.
HKEY RootFromWire(uint64_t root)
{
    return reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(static_cast<uint32_t>(root))));
}

}  // namespace

// --- CKernelServer ---

CKernelServer::CKernelServer() : m_bLoggedIn(false), m_LoggedInUser(static_cast<uid_t>(-1)) {}

CKernelServer::~CKernelServer() {}

SKernelCaller CKernelServer::LocalCaller()
{
    SKernelCaller caller;
    caller.bLocal = true;
    caller.bKnown = true;
    caller.uid = geteuid();
    caller.pid = static_cast<uint32_t>(getpid());
    return caller;
}

bool CKernelServer::IsPrivileged(const SKernelCaller& caller) const
{
    if (caller.bLocal)
        return true;
    return caller.bKnown && (caller.uid == 0 || (m_bLoggedIn && caller.uid == m_LoggedInUser));
}

bool CKernelServer::Owns(const SKernelCaller& caller, uint32_t handle) const
{
    return handle >= 1 && handle <= kMaxHandle && m_Connections[handle].bOpen &&
           m_Connections[handle].sOwner == caller.sBusName;
}

void CKernelServer::LogRefusal(const char* method, const SKernelCaller& caller)
{
    const std::string who = caller.bKnown ? "uid " + std::to_string(caller.uid) : "a caller of unknown uid";
    LogLine(std::string(method) + " refused for " + who);
}

void CKernelServer::Close(uint32_t handle)
{
    CTPDriver* driver = Driver();
    if (driver)
    {
        CDriverLock lock(driver);
        driver->OnApiClose(handle);
    }
    m_Connections[handle] = SConnection();
}

void CKernelServer::ReleaseConnectionsOf(const std::string& busName)
{
    if (busName.empty())
        return;
    for (uint32_t handle = 1; handle <= kMaxHandle; ++handle)
        if (m_Connections[handle].bOpen && m_Connections[handle].sOwner == busName)
            Close(handle);
    if (m_bLoggedIn && m_sLoggedInBy == busName)
    {
        LogLine("the user logged in by " + busName + " left the bus: logged out");
        EndLogin();
    }
}

uint32_t CKernelServer::CountOpenConnections() const
{
    uint32_t count = 0;
    for (uint32_t handle = 1; handle <= kMaxHandle; ++handle)
        count += m_Connections[handle].bOpen ? 1 : 0;
    return count;
}

uint32_t CKernelServer::GetConnectionPid(uint32_t handle) const
{
    return handle >= 1 && handle <= kMaxHandle && m_Connections[handle].bOpen ? m_Connections[handle].pid : 0;
}

EKernelCallResult CKernelServer::Login(const SKernelCaller& caller, const std::string& user)
{
    SUserAccount account;
    const bool known = LookupUser(user.c_str(), account);
    if (!caller.bLocal && !(caller.bKnown && (caller.uid == 0 || (known && account.uid == caller.uid))))
    {
        LogRefusal("Login", caller);
        return eKernelCallDenied;
    }
    CTPDriver* driver = Driver();
    CDriverLock lock(driver);
    std::string file;
    if (CreateUserRegistryDirectory(user.c_str()) && GenerateUserRegistryFilename(user.c_str(), eRegistryKernel, file) == 1)
    {
        CRegistryHive::InitHive(user.c_str(), eRegistryKernel, file.c_str());
        if (driver)
            driver->APILoadState(eCurrentState);
        m_bLoggedIn = known;
        m_LoggedInUser = account.uid;
        m_sLoggedInBy = caller.sBusName;
    }
    return eKernelCallDone;
}

EKernelCallResult CKernelServer::Logout(const SKernelCaller& caller)
{
    if (!IsPrivileged(caller))
    {
        LogRefusal("Logout", caller);
        return eKernelCallDenied;
    }
    EndLogin();
    return eKernelCallDone;
}

void CKernelServer::EndLogin()
{
    CDriverLock lock(Driver());
    CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr);
    m_bLoggedIn = false;
    m_LoggedInUser = static_cast<uid_t>(-1);
    m_sLoggedInBy.clear();
}

void CKernelServer::CreateConnection(const SKernelCaller& caller, uint32_t& handle, bool& status)
{
    handle = 0;
    status = false;
    if (!caller.bKnown)
    {
        LogRefusal("CreateConnection", caller);
        return;
    }
    uint32_t free = 0;
    for (uint32_t candidate = 1; candidate <= kMaxHandle && !free; ++candidate)
        if (!m_Connections[candidate].bOpen)
            free = candidate;
    CTPDriver* driver = Driver();
    if (!free || !driver)
        return;
    CDriverLock lock(driver);
    if (!driver->OnApiCreate(free))
        return;
    SConnection& connection = m_Connections[free];
    connection.bOpen = true;
    connection.pid = caller.pid;
    connection.uid = caller.uid;
    connection.sOwner = caller.sBusName;
    driver->SetConnectionPid(free, caller.pid);
    // The decoder judges what the connection may name (its semaphores) by this user.
    driver->SetConnectionUser(free, caller.uid);
    handle = free;
    status = true;
}

void CKernelServer::DeviceIoControl(const SKernelCaller& caller, uint64_t handle, uint64_t ioControlCode,
                                    const std::vector<uint8_t>& inBuffer, uint32_t outBufferSize,
                                    std::vector<uint8_t>& outBuffer, uint32_t& status)
{
    if (inBuffer.size() > kMaxBufferSize || outBufferSize > kMaxBufferSize)
    {
        outBuffer.clear();
        status = API_E_OUT_OF_RANGE;
        return;
    }
    outBuffer.assign(outBufferSize, 0);
    const uint32_t connection = static_cast<uint32_t>(handle);
    CTPDriver* driver = Driver();
    if (!Owns(caller, connection) || !driver)
    {
        status = API_E_MISSING_VALUE;
        return;
    }
    CDriverLock lock(driver);
    // Judged per request: a log-in or log-out after the connection was made counts at once.
    const SConnection& owner = m_Connections[connection];
    driver->SetConnectionPrivileged(connection, caller.bLocal || owner.uid == 0 ||
                                                    (m_bLoggedIn && owner.uid == m_LoggedInUser));
    status = driver->OnApiRequest(connection, static_cast<uint32_t>(ioControlCode), inBuffer.data(),
                                  static_cast<uint32_t>(inBuffer.size()), outBufferSize ? outBuffer.data() : nullptr,
                                  outBufferSize);
}

void CKernelServer::CloseConnection(const SKernelCaller& caller, uint32_t handle)
{
    if (!Owns(caller, handle))
    {
        LogLine("CloseConnection of handle " + std::to_string(handle) + " ignored: not open for this caller");
        return;
    }
    Close(handle);
}

EKernelCallResult CKernelServer::SendKeyStroke(const SKernelCaller& caller, uint32_t keyCode, bool down)
{
    if (!IsPrivileged(caller))
    {
        LogRefusal("SendKeyStroke", caller);
        return eKernelCallDenied;
    }
    XBridgePostKeyboardEvent(keyCode, down ? 1 : 0, 1);
    return eKernelCallDone;
}

EKernelCallResult CKernelServer::ScrollWithButtonEvents(const SKernelCaller& caller, int32_t button, int32_t count,
                                                        uint32_t sequenceId, uint32_t timeStamp)
{
    // The buttons land in the session of the user at the desk.
    if (!IsPrivileged(caller))
    {
        LogRefusal("ScrollWithButtonEvents", caller);
        return eKernelCallDenied;
    }
    if (count > kMaxScrollCount)
        return eKernelCallInvalidArgs;
    if (sequenceId && timeStamp && CTimingFile::RecordTiming())
    {
        // The time stamp is the driver clock's reading when the packet that caused the scroll came.
        const uint64_t start = GetMillisecondClockStart();
        CTimingFile::WriteString("[%10.3f] Received Scroll Packet SeqID=%lu\n", (start + timeStamp) / 1000.0,
                                 static_cast<unsigned long>(sequenceId));
        const uint32_t now = GetMillisecondTimeStamp();
        CTimingFile::WriteString("[%10.3f] Queueing Scroll Button Events in X Server SeqID=%lu Delay=%lu msec\n",
                                 (start + now) / 1000.0, static_cast<unsigned long>(sequenceId),
                                 static_cast<unsigned long>(static_cast<uint32_t>(now - timeStamp)));
    }
    CTPDriver* driver = Driver();
    CPointingDevice* device = driver ? driver->GetPointingDevice(0) : nullptr;
    // A device the X server has not bound yet has no record to post to.
    if (device && device->GetXDevice())
        XBridgePostScrollWithButtonEvents(device->GetXDevice(), button, count);
    return eKernelCallDone;
}

EKernelCallResult CKernelServer::WriteKernelRegistryKey(const SKernelCaller& caller, const std::string& logFile,
                                                        uint64_t root, const std::string& key)
{
    if (!IsPrivileged(caller))
    {
        LogRefusal("WriteKernelRegistryKey", caller);
        return eKernelCallDenied;
    }
    // The driver may create its own file; another caller appends only to a file it owns.
    const bool asDriver = caller.bLocal || caller.uid == 0;
    bool refused = false;
    FILE* file = OpenDumpFile(logFile, asDriver ? geteuid() : caller.uid, asDriver, refused);
    // A file that will not open gets the normal reply; one that is not the caller's to append to
    // is refused, not passed over as if it had been written.
    if (!file)
        return refused ? eKernelCallFileRefused : eKernelCallDone;
    std::wstring path;
    for (unsigned char c : key)
        path.push_back(static_cast<wchar_t>(c));
    DumpRegistryKey(file, RootFromWire(root), path.c_str(), 0);
    fclose(file);
    return eKernelCallDone;
}

// The interface for the driver's own calls.

void CKernelServer::Login(const std::string& sUserName) { Login(LocalCaller(), sUserName); }

void CKernelServer::Logout() { Logout(LocalCaller()); }

void CKernelServer::CreateConnection(const uint32_t& pid, uint32_t& handle, bool& bStatus)
{
    SKernelCaller caller = LocalCaller();
    caller.pid = pid;
    CreateConnection(caller, handle, bStatus);
}

void CKernelServer::DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode,
                                    const std::vector<uint8_t>& inBuffer, const uint32_t& outBufferSize,
                                    std::vector<uint8_t>& outBuffer, uint32_t& ulStatus)
{
    DeviceIoControl(LocalCaller(), handle, ioControlCode, inBuffer, outBufferSize, outBuffer, ulStatus);
}

void CKernelServer::CloseConnection(const uint32_t& handle) { CloseConnection(LocalCaller(), handle); }

void CKernelServer::SendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown)
{
    SendKeyStroke(LocalCaller(), uiKeyCode, bIsDown);
}

void CKernelServer::ScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                           const uint32_t& uiTimeStamp)
{
    ScrollWithButtonEvents(LocalCaller(), iButton, iCount, uiSeqID, uiTimeStamp);
}

void CKernelServer::WriteKernelRegistryKey(const std::string& sLogFile, const uint64_t& uiHkBase, const std::string& sKey)
{
    WriteKernelRegistryKey(LocalCaller(), sLogFile, uiHkBase, sKey);
}

bool CKernelServer::TrySendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown)
{
    return SendKeyStroke(LocalCaller(), uiKeyCode, bIsDown) == eKernelCallDone;
}

bool CKernelServer::TryScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                              const uint32_t& uiTimeStamp)
{
    return ScrollWithButtonEvents(LocalCaller(), iButton, iCount, uiSeqID, uiTimeStamp) == eKernelCallDone;
}

// --- CDBusKernelServer ---

CDBusKernelServer::CDBusKernelServer(DBus::Connection& connection, const char* path)
    : DBus::ObjectAdaptor(connection, path), m_InterfaceGuard(connection)
{
    RecordBusCallers(Kernel_adaptor::_methods, [this](const char* sender) { SetCurrentSender(sender); },
                     "the driver could not answer");
}

SKernelCaller CDBusKernelServer::CurrentCaller(bool withCredentials)
{
    SKernelCaller caller;
    caller.sBusName = m_sCurrentSender;
    SBusCaller bus;
    bus.sBusName = m_sCurrentSender;
    if (withCredentials && AskBusAboutCaller(conn(), bus, true, kBusQueryTimeoutMs))
    {
        caller.bKnown = true;
        caller.uid = bus.uid;
        caller.pid = bus.pid;
    }
    return caller;
}

void CDBusKernelServer::Answer(EKernelCallResult result, DBus::Error& error)
{
    if (result == eKernelCallDenied)
        error.set(kAccessDenied, "the caller may not use this method");
    else if (result == eKernelCallInvalidArgs)
        error.set(kInvalidArgs, "scroll count out of range");
    else if (result == eKernelCallFileRefused)
        error.set(kAccessDenied, "the log file is not a regular file of the caller's");
}

void CDBusKernelServer::Login(const std::string& sUserName, DBus::Error& error)
{
    Answer(CKernelServer::Login(CurrentCaller(true), sUserName), error);
}

void CDBusKernelServer::Logout(DBus::Error& error) { Answer(CKernelServer::Logout(CurrentCaller(true)), error); }

void CDBusKernelServer::CreateConnection(const uint32_t& /*pid*/, uint32_t& handle, bool& bStatus, DBus::Error&)
{
    // The pid comes from the bus, not from what the caller says it is.
    CKernelServer::CreateConnection(CurrentCaller(true), handle, bStatus);
}

void CDBusKernelServer::DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode,
                                        const std::vector<uint8_t>& inBuffer, const uint32_t& outBufferSize,
                                        std::vector<uint8_t>& outBuffer, uint32_t& ulStatus, DBus::Error&)
{
    CKernelServer::DeviceIoControl(CurrentCaller(false), handle, ioControlCode, inBuffer, outBufferSize, outBuffer,
                                   ulStatus);
}

void CDBusKernelServer::CloseConnection(const uint32_t& handle, DBus::Error&)
{
    CKernelServer::CloseConnection(CurrentCaller(false), handle);
}

void CDBusKernelServer::SendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown, DBus::Error& error)
{
    Answer(CKernelServer::SendKeyStroke(CurrentCaller(true), uiKeyCode, bIsDown), error);
}

void CDBusKernelServer::ScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                               const uint32_t& uiTimeStamp, DBus::Error& error)
{
    Answer(CKernelServer::ScrollWithButtonEvents(CurrentCaller(true), iButton, iCount, uiSeqID, uiTimeStamp), error);
}

void CDBusKernelServer::WriteKernelRegistryKey(const std::string& sLogFile, const uint64_t& uiHkBase,
                                               const std::string& sKey, DBus::Error& error)
{
    Answer(CKernelServer::WriteKernelRegistryKey(CurrentCaller(true), sLogFile, uiHkBase, sKey), error);
}

// --- CXDBusServer ---

std::string CXDBusServer::BusName() { return pszKERNEL_BUS_NAME_PREFIX + std::to_string(XBridgeGetDisplayNumber()); }

CXDBusServer::CXDBusServer() : m_pConnection(nullptr), m_pServer(nullptr), m_bWatchingNames(false)
{
    DBus::default_dispatcher = this;

    // The bus daemon is started outside the system, perhaps after the X server.
    const std::string socket = QelvaroPath(pszQELVARO_BUS_SOCKET);
    for (int attempt = 0; attempt < kSocketWaitAttempts; ++attempt)
    {
        struct stat status;
        if (stat(socket.c_str(), &status) == 0 || errno != ENOENT)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    const std::string address = "unix:path=" + socket;
    try
    {
        m_pConnection = new DBus::Connection(address.c_str(), true);
        m_pConnection->register_bus();

        // A name another process owns is not waited for: this server would never be reached.
        const std::string name = BusName();
        DBus::CallMessage request(kBusService, kBusPath, kBusService, "RequestName");
        DBus::MessageIter writer = request.writer();
        writer << name << kNameFlagDoNotQueue;
        DBus::Message reply = m_pConnection->send_blocking(request);
        DBus::MessageIter reader = reply.reader();
        uint32_t answer = 0;
        reader >> answer;
        if (answer != kNameReplyPrimaryOwner)
        {
            LogLine("the bus name " + name + " belongs to another connection; not serving");
            Release();
            return;
        }

        m_pServer = new CDBusKernelServer(*m_pConnection, pszKERNEL_OBJECT_PATH);
        // A client that goes away without closing its connections (it crashed or was killed) must
        // not keep them: the bus announces every unique name that leaves.
        m_NameWatch = new DBus::Callback<CXDBusServer, bool, const DBus::Message&>(this, &CXDBusServer::OnBusMessage);
        m_pConnection->add_match(kNameOwnerChangedRule);
        m_bWatchingNames = m_pConnection->add_filter(m_NameWatch);
        if (!m_bWatchingNames)
            LogLine("cannot watch the bus for clients that leave");
        MonitorWatches();
    }
    catch (const DBus::Error& e)
    {
        LogLine(e.message() ? e.message() : (e.name() ? e.name() : "D-Bus error"));
        Release();
    }
    catch (const std::exception& e)
    {
        LogLine(e.what());
        Release();
    }
}

CXDBusServer::~CXDBusServer()
{
    StopMonitoringWatches();
    Release();
    if (DBus::default_dispatcher == this)
        DBus::default_dispatcher = nullptr;
    if (s_pInstance == this)
        s_pInstance = nullptr;
}

bool CXDBusServer::OnBusMessage(const DBus::Message& message)
{
    // Seen by every message; only the bus's own announcement is taken, never one a client sent.
    try
    {
        const char* sender = message.sender();
        if (!m_pServer || !sender || std::strcmp(sender, kBusService) != 0 ||
            !message.is_signal(kBusService, kNameOwnerChanged))
            return false;
        std::string name;
        std::string oldOwner;
        std::string newOwner;
        DBus::MessageIter reader = message.reader();
        reader >> name >> oldOwner >> newOwner;
        // A unique name (":1.42") is its own owner and is never taken over: empty means gone.
        if (!name.empty() && name[0] == ':' && newOwner.empty())
            m_pServer->ReleaseConnectionsOf(name);
    }
    catch (const std::exception&)
    {
        // A malformed announcement changes nothing.
    }
    return false;
}

void CXDBusServer::Release()
{
    if (m_pConnection && m_bWatchingNames)
    {
        m_pConnection->remove_filter(m_NameWatch);
        m_bWatchingNames = false;
    }
    if (m_pConnection)
    {
        // A private connection is closed by its owner before the last reference goes.
        m_pConnection->disconnect();
        delete m_pConnection;
        m_pConnection = nullptr;
    }
    delete m_pServer;
    m_pServer = nullptr;
}
