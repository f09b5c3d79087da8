// The OS side of a pointing device: the part that posts its packets to the X server.
//
// Stand-in: only what the driver object uses so far (the binding to the X server's input record).
// The posting side fills in the rest of this class.
#pragma once

class CosPointingDevice
{
public:
    CosPointingDevice() : m_pXDevice(nullptr) {}
    virtual ~CosPointingDevice() {}
    CosPointingDevice(const CosPointingDevice&) = delete;
    CosPointingDevice& operator=(const CosPointingDevice&) = delete;

    // The X server's input record of the device; none until the X side binds one to it.
    void* GetXDevice() const { return m_pXDevice; }
    void SetXDevice(void* device) { m_pXDevice = device; }

protected:
    void* m_pXDevice;
};
