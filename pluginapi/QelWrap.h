// A device object of the program that loaded the plug-in library, with a packet sink that ignores
// every packet: the library only reads and sets device properties through it.
#pragma once

#include "QelDevice.h"

class QelWrapEvents : public _IQelDeviceEvents
{
public:
    // Takes over the one reference of device (which may be null).
    explicit QelWrapEvents(IQelDevice* device) : m_pDevice(device) {}
    ~QelWrapEvents() override
    {
        if (m_pDevice)
            m_pDevice->Release();
    }
    QelWrapEvents(const QelWrapEvents&) = delete;
    QelWrapEvents& operator=(const QelWrapEvents&) = delete;

    HRESULT OnQelDevicePacket(int /*sequence*/) override { return 0; }

    IQelDevice* Get() const { return m_pDevice; }
    IQelDevice* operator->() const { return m_pDevice; }
    explicit operator bool() const { return m_pDevice != nullptr; }

private:
    IQelDevice* m_pDevice;
};

// A local device object of the library.
class QelDevice : public QelWrapEvents
{
public:
    QelDevice() : QelWrapEvents(CLinuxQelDevice::CreateInstance()) {}
    // Takes over the one reference of a device object made elsewhere (which may be null).
    explicit QelDevice(IQelDevice* device) : QelWrapEvents(device) {}

    // The kind of device by its type (property 0x10000102); 0 without a device object.
    int IsTouchPad() const { return Type() == 2 ? 1 : 0; }
    int IsStick() const { return Type() == 5 || Type() == 4 ? 1 : 0; }
    int IsControlBar() const { return Type() == 8 || Type() == 9 ? 1 : 0; }
    int IsMouse() const { return Type() == 1 || Type() == 3 || Type() == 6 ? 1 : 0; }

private:
    int Type() const
    {
        int type = 0;
        if (!Get() || Get()->GetProperty(0x10000102, &type) != 0)
            return 0;
        return type;
    }
};
