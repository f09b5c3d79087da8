// The operating-system side of the driver object: its registry names, the process-wide driver
// instance, the monitor of other pointing devices, the device's Plug and Play identifier and the
// keyboard hooks through which key strokes reach the devices and filters.
#pragma once

#include "DeviceInfo.h"
#include "ForeignPDMonitor.h"
#include "KeyboardHook.h"
#include "OsRegistry.h"
#include "QelList.h"

#include <cstddef>
#include <cstdint>

struct CosHardwareInfo;
class CosPointingDevice;
class CosAPI;

// Size of a device's Plug and Play identifier text, terminator included.
const size_t kPnPIDTextSize = 200;

class CosDriver : public CosRegistry
{
public:
    // Product "Ravlin", company "Qelvaro"; the first driver base of the process initialises the
    // monitor; every one becomes the instance.
    CosDriver();
    // The instance goes back to the newest driver base still alive (none when this was the last).
    ~CosDriver() override;
    CosDriver(const CosDriver&) = delete;
    CosDriver& operator=(const CosDriver&) = delete;

    virtual uint32_t CreateDevices() = 0;
    virtual CosPointingDevice* CreatePointingDevice(CosHardwareInfo* info) = 0;
    virtual CosPointingDevice* FindUnassociatedDevice(EPortType portType) = 0;
    virtual void UnloadDevices() = 0;

    // A driver notification to the clients; the driver object delivers it. Called with the driver
    // API lock held.
    virtual void Notify(uint32_t /*code*/) {}
    // The client mode word the filters read (bit 0: the server swaps the first and third buttons);
    // the device's posting sets it, the driver object keeps it.
    virtual void SetClientModeWord(uint32_t /*word*/) {}
    // The driver object's API lock holder, or none. The lock is taken for every read of input: the
    // driver object answers itself directly; the base finds it the slow way.
    virtual CosAPI* InstanceAPI();

    int Initialize();

    HKEYBOARDHOOK RegisterKeyboardHook(PFN_KEYBOARD_HOOK callback, void* userData);
    // An unknown handle changes nothing.
    void UnRegisterKeyboardHook(HKEYBOARDHOOK handle);
    // Calls every hook in registration order with the driver clock's time.
    void DispatchKeyboardHooks(uint32_t scanCode, uint32_t release);

    // The identifier after "ACPI" and its separator in HKLM <driver key>\Enum value "0", cut to
    // fit size bytes with its terminator. 1 when written (possibly empty), 0 otherwise.
    int GetPnPIDString(CosHardwareInfo* unused, char* buffer, size_t size = kPnPIDTextSize);

    int GetRegistryChangedFlag() const { return m_bRegistryChanged; }
    void SetRegistryChangedFlag(int changed) { m_bRegistryChanged = changed ? 1 : 0; }

    // The driver object every part of the driver reaches; the newest driver base alive.
    static CRegistryBase* s_instance;
    static CosDriver* GetInstance();
    // The instance's driver API lock holder, or none.
    static CosAPI* GetInstanceAPI();

protected:
    CQelList<CListObject<CKeyboardHook>> m_KeyboardHooks;
    int m_bRegistryChanged;
    CosForeignPDMonitor m_ForeignPDMonitor;

private:
    // The driver bases alive, oldest to newest.
    CosDriver* m_pOlderInstance;
    CosDriver* m_pNewerInstance;
    static CosDriver* s_pNewestInstance;
};
