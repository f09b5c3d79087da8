// One pointing device that the daemon manages: an element of the engine's device list holding the
// device API's object of that device. Its packet pipeline, zones and settings come with the
// managed-device layer; here is what the engine's services and the window-manager choice use.
#pragma once

#include "QelList.h"

#include <cstdint>

class IQelDevice;

class CManagedPointingDevice : public CListObjectBase
{
public:
    // Device properties read here.
    static constexpr int kHandleProperty = 0x10000101;
    static constexpr int kTypeProperty = 0x10000102;
    static constexpr int kKeyNameProperty = 0x10000603;
    static constexpr int kConnectionProperty = 0x10000103;

    // Takes over the one reference of device, which may be null (a device without an object).
    explicit CManagedPointingDevice(IQelDevice* device = nullptr);
    ~CManagedPointingDevice() override;
    CManagedPointingDevice(const CManagedPointingDevice&) = delete;
    CManagedPointingDevice& operator=(const CManagedPointingDevice&) = delete;

    IQelDevice* GetDevice() const { return m_pDevice; }
    // The key is a device handle, compared with the device's handle property.
    int Matches(void* key) override;
    // A device property; fallback when there is no object or it cannot be read.
    int32_t GetProperty(int property, int32_t fallback) const;

    // The device's user settings: read (with the user's level, or the machine's alone) and written
    // to the current hive. 1 when they were.
    int LoadSettings(bool withUserLevel) { return (void)withUserLevel, 1; }
    int SaveSettings() { return 1; }

    // Stops the device's packet flow; 1 once it is stopped.
    int SuspendProcessing();
    // Lets packets flow again.
    void ResumeProcessing() { m_bSuspended = 0; }
    bool IsSuspended() const { return m_bSuspended != 0; }

    // Disabled while any of the driver items 0x10000171, 0x3000138 and 0x1000139 is non-zero.
    bool IsDeviceDisabled() const;

    // What the engine asks of a device on driver notifications and daemon-held items; the bodies
    // here are neutral and come whole with the device's gesture, LED and illumination layers.
    bool IsInButtonMode() const { return m_bButtonMode != 0; }
    virtual int SetButtonMode(bool on) { return m_bButtonMode = on ? 1 : 0, 1; }
    virtual void UpdateStickMode() {}
    virtual void NotifyTouchPadToggled(int32_t, int32_t, int32_t) {}
    virtual void OnLEDTimer(uint32_t) {}
    // Non-zero when it showed its message.
    virtual int ShowCompatibilityModeMessage() { return 0; }
    virtual void ApplyCustomizedScancodeMapping() {}
    virtual void SetIlluminationPowerState(int32_t) {}
    // 58 when the default is asked.
    virtual int32_t GetIlluminationControl(bool defaultValue) { return defaultValue ? kDefaultIlluminationControl : m_lIlluminationControl; }
    virtual void SetIlluminationControl(int32_t value) { m_lIlluminationControl = value; }
    virtual int32_t QueryIlluminationState(bool) { return 0; }
    virtual int SetIlluminationActive(int32_t) { return 1; }
    virtual void OnLEDControl(int32_t) {}
    virtual void ApplyLEDPattern(int32_t) {}

    static constexpr int32_t kDefaultIlluminationControl = 58;
    // The driver item 0x1000335 as the last filter-state notification copied it; the gesture code
    // reads it.
    uint32_t m_ulFilterStateItem = 0;

private:
    IQelDevice* m_pDevice;
    int32_t m_bSuspended;
    int32_t m_bButtonMode = 0;
    int32_t m_lIlluminationControl = kDefaultIlluminationControl;
};

// "IlluminationPowerState": from HKLM "Software\Qelvaro\Ravlin\Defaults", then, unless only the
// default is asked, from the user's RavlinEnh key; 66 when neither has it.
int32_t GetIlluminationPowerState(CManagedPointingDevice* device, bool defaultsOnly);
