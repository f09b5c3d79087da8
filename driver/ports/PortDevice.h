// The pointing device and the driver object as the ports see them: what a port fills in and reads
// of the device it serves, the links to the devices that share its channel, the packets it hands
// on, and the little a port asks of the driver. The driver's pointing device and driver object
// implement them; a port reaches nothing else of either.
#pragma once

#include "DeviceInfo.h"
#include "DeviceState.h"
#include "KeyboardHook.h"
#include "OsHardwareInfo.h"
#include "Packets.h"
#include "Parameter.h"

#include <cstdint>

class CosPS2Port;
class CPDPort;
class CPortDriver;

// The device's information and state are shared with the filter's view of the same device, hence
// the virtual bases.
class CPortDevice : public virtual CDeviceInfo, public virtual CDeviceState
{
public:
    ~CPortDevice() override {}

    // Links to the devices on the same channel.
    virtual CPortDevice* GetParent() const = 0;
    virtual CPortDevice* GetPassThruDevice() const = 0;
    // On an RMI device made for a PS/2 touchpad: the PS/2 device it came from; on a PS/2 touchpad:
    // the RMI device made for it.
    virtual CPortDevice* GetPS2Companion() const = 0;
    virtual CPortDevice* GetRMICompanion() const = 0;
    virtual int HasPassThruPort() const = 0;
    virtual int IsParked() const = 0;
    virtual int IsPresent() const = 0;
    virtual int IsDisabled() const = 0;
    virtual EPortType GetPortType() = 0;
    virtual uint32_t GetPortNum() = 0;
    // The device's own port (a pass-through device's is its parent's).
    virtual CPDPort* GetPort() const = 0;
    virtual CosPS2Port* GetPS2Port() = 0;
    virtual int IsRMI() const = 0;
    virtual int IsKBCinMuxMode() = 0;
    virtual uint32_t GetSkipDeviceDetectionMask() = 0;
    // The device's configuration key name; empty until the device knows it.
    virtual const char* GetConfigKeyName() const = 0;
    virtual int GetUseHoardexIDAsConfigKey() const = 0;
    virtual uint32_t GetTouchZoneEnableDisableLED() const = 0;

    // The packet path's entry, and the group buffers' force values in packet-group mode.
    virtual int SendPacket(SRawPacket* raw, uint32_t rawCount, SProcessedPacket* processed, uint32_t processedCount) = 0;
    virtual int32_t* GetForceValues() = 0;
    virtual uint32_t GetForceValueCount() const = 0;
    // What the port asks of the device's filter.
    virtual uint32_t GetFilterGestureTimerCounter() = 0;
    virtual int FilterIsFinger(uint8_t z) = 0;

    // Device control.
    virtual int Detect(int option1, int option2, uint32_t* notificationBits) = 0;
    virtual void SetDeviceState(int send) = 0;
    virtual int SetReportRateHigh(uint32_t value, int sendNow) = 0;
    virtual int RevertDeviceToPS2Mode() = 0;
    virtual void Notify(uint32_t code) = 0;
    // The device's keyboard hook; RegisterDeviceKeyboardHook hooks key strokes to the device
    // through the driver, in place of the hook it had.
    virtual HKEYBOARDHOOK GetKeyboardHook() const = 0;
    virtual void SetKeyboardHook(HKEYBOARDHOOK hook) = 0;
    virtual void RegisterDeviceKeyboardHook(CPortDriver* driver) = 0;
};

// The driver object as the ports see it.
class CPortDriver
{
public:
    virtual ~CPortDriver() {}

    // The driver object constructed last and still alive, for a port made without one; none when
    // there is no driver object.
    static CPortDriver* Current();

    virtual HKEYBOARDHOOK RegisterKeyboardHook(PFN_KEYBOARD_HOOK callback, void* userData) = 0;
    virtual void UnRegisterKeyboardHook(HKEYBOARDHOOK handle) = 0;
    virtual uint32_t GetDriverParameter(const char* configName, const char* valueName, SParameterValue& value,
                                        _EDriverKey key) const = 0;
    virtual int GetReadDeviceInfoFromRegistry() const = 0;
    virtual void SetRegistryChangedFlag(int changed) = 0;
    virtual int HasDeviceAttachedToPort(CPortDevice* device) const = 0;
    virtual int StartPolling() = 0;
    // The first driver slot holding the device; -1 for none.
    virtual int GetDeviceHandle(const CPortDevice* device) const = 0;
    // Creates the RMI device for a PS/2 touchpad (the creator) on the channel the information
    // names, and links the two as companions; none when that fails.
    virtual CPortDevice* CreatePointingDevice(CosHardwareInfo* info, CPortDevice* creator) = 0;
};
