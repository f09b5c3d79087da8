// A driver object for the OS layer's tests: the driver base with the API lock, no devices, and
// the notifications it receives recorded together with the locks held at the time.
#pragma once

#include "FakeXBridge.h"
#include "MutexTaken.h"
#include "OsAPI.h"
#include "OsDriver.h"

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

struct SNotification
{
    uint32_t code;
    bool inputLockHeld;
    bool apiLockHeld;
};

class CTestDriver : public CosDriver, public CosAPI
{
public:
    uint32_t CreateDevices() override { return 0x20040000; }
    CosPointingDevice* CreatePointingDevice(CosHardwareInfo*) override { return nullptr; }
    CosPointingDevice* FindUnassociatedDevice(EPortType) override { return nullptr; }
    void UnloadDevices() override {}

    void Notify(uint32_t code) override
    {
        SNotification notification{code, CFakeXBridge::InputLockDepth() > 0, MutexTaken(GetAPILock())};
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Notifications.push_back(notification);
    }

    std::vector<SNotification> Notifications()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Notifications;
    }

private:
    std::mutex m_Lock;
    std::vector<SNotification> m_Notifications;
};

// Holds the locks a driver entry holds (the server's input lock, then the driver API lock) for
// the lifetime of the object.
class CDriverLocks
{
public:
    explicit CDriverLocks(CosAPI* api) : m_pAPI(api), m_iInputState(XBridgeBlockSIGIO())
    {
        if (m_pAPI)
            m_pAPI->LockAPI();
    }
    ~CDriverLocks()
    {
        if (m_pAPI)
            m_pAPI->UnlockAPI();
        XBridgeUnblockSIGIO(m_iInputState);
    }
    CDriverLocks(const CDriverLocks&) = delete;
    CDriverLocks& operator=(const CDriverLocks&) = delete;

private:
    CosAPI* m_pAPI;
    int m_iInputState;
};
