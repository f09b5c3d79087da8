// One pointing device as the control panel sees it: an entry of the panel model's device table or a
// device of a settings dialog, with its own device object and the handle selected on it. It tells
// the panel what kind of device it is, whether it is disabled, whether it has buttons and which
// control settings exist on it, and hands the device's packets to the panel model.
#pragma once

#include "DeviceNames.h"
#include "QelWrap.h"

#include <cstdint>

class CQelProps;

class CPointingDevice : public QelDevice
{
public:
    // With a new device object of its own.
    CPointingDevice();
    // Takes over the one reference of a device object made elsewhere (which may be null).
    explicit CPointingDevice(IQelDevice* device);
    ~CPointingDevice() override;
    CPointingDevice(const CPointingDevice&) = delete;
    CPointingDevice& operator=(const CPointingDevice&) = delete;

    // The device's packet sink, called on the device API's feed thread.
    HRESULT OnQelDevicePacket(int sequence) override;

    // ---- Kind of device (false without a handle) ----
    bool IsTouchPad() const;
    // The maker's own stick.
    bool IsNubletOnly() const;
    // Either stick.
    bool IsNubletDevice() const;
    // A touchpad without physical buttons.
    bool IsNoButtonTouchPad() const;

    // ---- State ----
    bool IsDisabled() const;
    // Whether the device has buttons the user can configure.
    bool HasButtons() const;
    bool TestItem1000362() const;
    bool TestItem1000241Bit2() const;
    // Whether the control setting (a control description's Ioctl id) exists on this device.
    bool IsFeatureSupported(uint32_t setting) const;

    // ---- What the zone pictures and the settings model call ----
    // Selects handle on the device object and registers sink (none removes it); 0 and the handle
    // stored only when both succeed, else 0x80004005 with the handle unchanged.
    HRESULT Select(int32_t handle, _IQelDeviceEvents* sink);
    // 1 for a control bar of either kind, else 0.
    int IsControlBarDevice() const;
    // The imaging-sensor capability bit itself (0x800), or 0.
    uint32_t HasCapsBit0800() const;
    // Sets (set) or clears the bits of a property and writes it, even unchanged; 1 when the write
    // succeeded, 0 without a handle, without a device object or when the write failed.
    int SetPropertyBits(uint32_t id, uint32_t bits, bool set);

    // P(x): a property, 0 without a device object or when it cannot be read.
    int32_t Property(uint32_t id) const;
    // valid(x): the driver reports the item readable for the selected device.
    bool IsValid(uint32_t id) const;
    // The device as its name is made of.
    SDeviceNameSlot NameSlot() const { return {Get(), m_lHandle, m_lBuddy}; }

    uint32_t m_ulReserved = 0;
    // The handle selected on the device object; -1 for none.
    int32_t m_lHandle = -1;
    // 1 for the entry that stands for a device's buttons.
    int32_t m_lBuddy = 0;
    // The panel model that takes this device's packets; none for the devices of a settings dialog.
    CQelProps* m_pOwner = nullptr;
    // The entry's slot in the model's device table; -1 until set.
    int32_t m_lSlot = -1;
    uint32_t m_aulReserved[6] = {0, 1, 0, 0, 0, 0};
    // A device entry's buttons entry; not owned.
    CPointingDevice* m_pPartner = nullptr;

private:
    // The device type; 0 without a device object.
    int32_t Type() const { return Property(0x10000102); }
    bool HasButtonsOfItsOwn() const;

    // A sink is registered on the device object.
    bool m_bFeeding = false;
};

// The entry's display name in a name format.
wxString FormatDeviceName(const CPointingDevice& entry, uint32_t format);
