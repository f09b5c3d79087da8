#include "DBusKernelClient.h"

#include "DisplayBusName.h"

#include <cstdlib>
#include <cstring>
#include <exception>

CKernelInterface* CKernelInterface::s_pInstance = nullptr;

pthread_mutex_t CDBusKernelClient::s_mLock = PTHREAD_MUTEX_INITIALIZER;

namespace
{
const char* const kDestinationPrefix = "com.qelvaro.XDriver.Display";
const char* const kObjectPath = "/com/qelvaro/XDriver/Kernel";

// s_mLock for one call, released on every way out.
class CCallLock
{
public:
    CCallLock() { pthread_mutex_lock(&CDBusKernelClient::s_mLock); }
    ~CCallLock() { pthread_mutex_unlock(&CDBusKernelClient::s_mLock); }
    CCallLock(const CCallLock&) = delete;
    CCallLock& operator=(const CCallLock&) = delete;
};

// Runs one call under the lock; a failure of any kind stays here. True when the call came back
// without one.
template <class TCall>
bool Swallowing(TCall call)
{
    CCallLock lock;
    try
    {
        call();
        return true;
    }
    catch (...)
    {
        return false;
    }
}
}  // namespace

CDBusKernelClient::CDBusKernelClient(DBus::Connection& connection, const char* destination)
    : DBus::ObjectProxy(connection, kObjectPath, destination)
{
}

CDBusKernelClient::~CDBusKernelClient() {}

std::string CDBusKernelClient::Destination(const char* display)
{
    return DisplayBusName(kDestinationPrefix, display);
}

bool CDBusKernelClient::Initialize(DBus::Connection& connection, std::string& error)
{
    error.clear();
    if (s_pInstance)
        return true;
    try
    {
        s_pInstance = new CDBusKernelClient(connection, Destination(std::getenv("DISPLAY")).c_str());
    }
    catch (const DBus::Error& e)
    {
        error = e.message() ? e.message() : "";
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    return s_pInstance != nullptr;
}

void CDBusKernelClient::Unload()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

void CDBusKernelClient::Login(const std::string& sUserName)
{
    Swallowing([&] { Kernel_proxy::Login(sUserName); });
}

void CDBusKernelClient::Logout()
{
    Swallowing([&] { Kernel_proxy::Logout(); });
}

void CDBusKernelClient::CreateConnection(const uint32_t& pid, uint32_t& handle, bool& bStatus)
{
    // Read into locals, so that a reply broken half-way leaves the caller's values alone.
    Swallowing([&] {
        uint32_t newHandle = handle;
        bool status = bStatus;
        Kernel_proxy::CreateConnection(pid, newHandle, status);
        handle = newHandle;
        bStatus = status;
    });
}

void CDBusKernelClient::CloseConnection(const uint32_t& handle)
{
    Swallowing([&] { Kernel_proxy::CloseConnection(handle); });
}

void CDBusKernelClient::SendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown)
{
    TrySendKeyStroke(uiKeyCode, bIsDown);
}

void CDBusKernelClient::ScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount, const uint32_t& uiSeqID,
                                               const uint32_t& uiTimeStamp)
{
    TryScrollWithButtonEvents(iButton, iCount, uiSeqID, uiTimeStamp);
}

bool CDBusKernelClient::TrySendKeyStroke(const uint32_t& uiKeyCode, const bool& bIsDown)
{
    return Swallowing([&] { Kernel_proxy::SendKeyStroke(uiKeyCode, bIsDown); });
}

bool CDBusKernelClient::TryScrollWithButtonEvents(const int32_t& iButton, const int32_t& iCount,
                                                  const uint32_t& uiSeqID, const uint32_t& uiTimeStamp)
{
    return Swallowing([&] { Kernel_proxy::ScrollWithButtonEvents(iButton, iCount, uiSeqID, uiTimeStamp); });
}

void CDBusKernelClient::WriteKernelRegistryKey(const std::string& sLogFile, const uint64_t& uiHkBase,
                                               const std::string& sKey)
{
    Swallowing([&] { Kernel_proxy::WriteKernelRegistryKey(sLogFile, uiHkBase, sKey); });
}

void CDBusKernelClient::DeviceIoControl(const uint64_t& handle, const uint64_t& ioControlCode,
                                        const std::vector<uint8_t>& inBuffer, const uint32_t& outBufferSize,
                                        std::vector<uint8_t>& outBuffer, uint32_t& ulStatus)
{
    CCallLock lock;
    Kernel_proxy::DeviceIoControl(handle, ioControlCode, inBuffer, outBufferSize, outBuffer, ulStatus);
}
