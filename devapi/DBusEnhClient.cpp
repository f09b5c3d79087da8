#include "DBusEnhClient.h"

#include "DisplayBusName.h"

#include <cstdlib>
#include <exception>

CDBusEnhClient* CDBusEnhClient::s_pInstance = nullptr;

pthread_mutex_t CDBusEnhClient::s_mLock = PTHREAD_MUTEX_INITIALIZER;

namespace
{
const char* const kDestinationPrefix = "com.qelvaro.Enh.Display";
const char* const kObjectPath = "/com/qelvaro/Enh/API";

// s_mLock for one call, released on every way out.
class CCallLock
{
public:
    CCallLock() { pthread_mutex_lock(&CDBusEnhClient::s_mLock); }
    ~CCallLock() { pthread_mutex_unlock(&CDBusEnhClient::s_mLock); }
    CCallLock(const CCallLock&) = delete;
    CCallLock& operator=(const CCallLock&) = delete;
};

int Send(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    CDBusEnhClient* client = CDBusEnhClient::s_pInstance;
    return client ? client->SendMessage(msg, wParam, lParam) : 0;
}

uint64_t DeviceParameter(int device)
{
    return static_cast<uint64_t>(static_cast<int64_t>(device));
}
}  // namespace

CDBusEnhClient::CDBusEnhClient(DBus::Connection& connection, const char* destination)
    : DBus::ObjectProxy(connection, kObjectPath, destination)
{
}

CDBusEnhClient::~CDBusEnhClient() {}

std::string CDBusEnhClient::Destination(const char* display)
{
    return DisplayBusName(kDestinationPrefix, display);
}

bool CDBusEnhClient::Initialize(DBus::Connection& connection, std::string& error)
{
    error.clear();
    if (s_pInstance)
        return true;
    try
    {
        s_pInstance = new CDBusEnhClient(connection, Destination(std::getenv("DISPLAY")).c_str());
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

void CDBusEnhClient::Unload()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

uint32_t CDBusEnhClient::FindWindow()
{
    CCallLock lock;
    try
    {
        return static_cast<uint32_t>(API_proxy::FindWindow());
    }
    catch (...)
    {
        return 0;
    }
}

int CDBusEnhClient::SendMessage(const uint32_t& msg, const uint64_t& wParam, const int64_t& lParam)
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

int64_t CDBusEnhClient::ItemParameter(uint32_t item)
{
    return item & 0xFFFF0000;
}

bool CDBusEnhClient::PackItemValue(uint32_t item, int value, int64_t& lParam)
{
    if (value < -32768 || value > 0xFFFF)
        return false;
    lParam = (item & 0xFFFF0000) | (static_cast<uint32_t>(value) & 0xFFFF);
    return true;
}

int CDBusEnhClient::GetItem(int device, uint32_t item)
{
    return Send(ENH_MSG_GET_ITEM, DeviceParameter(device), ItemParameter(item));
}

int CDBusEnhClient::GetItemDefault(int device, uint32_t item)
{
    return Send(ENH_MSG_GET_ITEM_DEFAULT, DeviceParameter(device), ItemParameter(item));
}

int CDBusEnhClient::SetItem(int device, uint32_t item, int value)
{
    int64_t lParam = 0;
    if (!PackItemValue(item, value, lParam))
        return 0;
    return Send(ENH_MSG_SET_ITEM, DeviceParameter(device), lParam);
}

int CDBusEnhClient::RestoreState()
{
    return Send(ENH_MSG_RESTORE_STATE, 0, 0);
}

int CDBusEnhClient::PersistState()
{
    return Send(ENH_MSG_PERSIST_STATE, 0, 0);
}
