#include "DBusCplClient.h"

#include "DisplayBusName.h"

#include <cstdlib>
#include <exception>

CDBusCplClient* CDBusCplClient::s_pInstance = nullptr;

pthread_mutex_t CDBusCplClient::s_mLock = PTHREAD_MUTEX_INITIALIZER;

namespace
{
const char* const kDestinationPrefix = "com.qelvaro.Cpl.Display";
const char* const kObjectPath = "/com/qelvaro/Cpl/API";

// s_mLock for one call, released on every way out.
class CCallLock
{
public:
    CCallLock() { pthread_mutex_lock(&CDBusCplClient::s_mLock); }
    ~CCallLock() { pthread_mutex_unlock(&CDBusCplClient::s_mLock); }
    CCallLock(const CCallLock&) = delete;
    CCallLock& operator=(const CCallLock&) = delete;
};
}  // namespace

CDBusCplClient::CDBusCplClient(DBus::Connection& connection, const char* destination)
    : DBus::ObjectProxy(connection, kObjectPath, destination)
{
}

CDBusCplClient::~CDBusCplClient() {}

std::string CDBusCplClient::Destination(const char* display)
{
    return DisplayBusName(kDestinationPrefix, display);
}

bool CDBusCplClient::Initialize(DBus::Connection& connection, std::string& error)
{
    error.clear();
    if (s_pInstance)
        return true;
    try
    {
        s_pInstance = new CDBusCplClient(connection, Destination(std::getenv("DISPLAY")).c_str());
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

void CDBusCplClient::Unload()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

int CDBusCplClient::SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam)
{
    CCallLock lock;
    try
    {
        return API_proxy::SendMessage(msg, wParam, lParam);
    }
    catch (...)
    {
        return 0;
    }
}
