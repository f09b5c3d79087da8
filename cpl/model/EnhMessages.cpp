// The control panel's own messages to the daemon for the daemon-held settings of its dialogs.
#include "SettingsProps.h"

#include "DBusEnhClient.h"

int64_t SendEnhMessage(uint32_t message, uint64_t wParam, int64_t lParam)
{
    CDBusEnhClient* client = CDBusEnhClient::s_pInstance;
    if (!client)
        return 0;
    // The client serialises its calls under its own lock.
    return static_cast<int64_t>(static_cast<int32_t>(client->SendMessage(message, wParam, lParam)));
}

int64_t GetEnhValue(int32_t handle, uint32_t groupWord, uint64_t wParam)
{
    return SendEnhMessage(CSettingsProps::kEnhGetGroupValue, wParam,
                          static_cast<int64_t>((groupWord & 0xFFFF0000u) | (static_cast<uint32_t>(handle) & 0xFFFFu)));
}

int64_t GetEnhDefaultValue(int32_t handle, uint32_t groupWord, uint64_t wParam)
{
    return SendEnhMessage(CSettingsProps::kEnhGetGroupDefault, wParam,
                          static_cast<int64_t>((groupWord & 0xFFFF0000u) | (static_cast<uint32_t>(handle) & 0xFFFFu)));
}
