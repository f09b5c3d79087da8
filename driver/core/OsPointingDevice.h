// The OS side of a pointing device: the part that turns one processed packet into X server events.
// Motion goes out after the driver's own ballistics (the server's acceleration is off while it
// posts), wheel steps as press-release pairs of buttons 4 to 7, and changes of five buttons.
#pragma once

#include "DeviceInfo.h"
#include "PointerBallistics.h"

#include <cstdint>

struct CosHardwareInfo;
struct CosControlInfo;
struct SProcessedPacket;

class CosPointingDevice
{
public:
    // The X buttons of the wheel: up and down, and left and right for a horizontal wheel.
    static const int kWheelUpButton = 4;
    static const int kWheelDownButton = 5;
    static const int kWheelLeftButton = 6;
    static const int kWheelRightButton = 7;

    // Nothing started or posted; the ballistics curve made for the speed factor 1.0.
    CosPointingDevice();
    virtual ~CosPointingDevice();
    CosPointingDevice(const CosPointingDevice&) = delete;
    CosPointingDevice& operator=(const CosPointingDevice&) = delete;

    virtual int Enable(int enable);
    virtual void IdleDevice(int argument);
    virtual void PowerDownDevice();
    virtual void StandbyDevice();
    virtual void RemoveDevice();
    // Posts one packet; the two values are not used. Returns 1.
    virtual int SendOSPacket(SProcessedPacket* packet, int unused1, int unused2);
    // Sets the started flag; returns 1.
    virtual int StartDevice(CosHardwareInfo* info);
    // The pointing device's own; this side has nothing to do and answers 0.
    virtual int SendOSControl(CosControlInfo* info);
    virtual int RequestStartDevice();
    virtual int RevertDeviceToPS2Mode();
    // While set, no button events are posted.
    virtual void SetDoNotSendButtonBitToOS(int flag);
    virtual int GetDoNotSendButtonBitToOS();
    // Kept; the posting does not use it.
    virtual void SetAddButtonBitsToOS(unsigned int bits);
    // Told the posted motion whenever motion or a wheel step went out.
    virtual void OnBeforeSendingOSPacket(short x, short y, unsigned short word3, unsigned short word4);

    // With the information required the port type comes from it (0 when there is none); without
    // the requirement the port is PS/2. 1 on success.
    int Initialize(CosHardwareInfo* info, int infoRequired);
    // Posts the change of one OSButtons bit against what was last posted; a bit without an X
    // button posts nothing.
    void PostButtonEvent(SProcessedPacket* packet, uint32_t bit);

    // The X server's input record of the device; none until the X side binds one to it.
    void* GetXDevice() const { return m_pXDevice; }
    void SetXDevice(void* device) { m_pXDevice = device; }

    // The X button of an OSButtons bit (eOSButton1 to eOSButton7); 0 for any other.
    static int XButtonOf(uint32_t bit);

protected:
    int32_t m_bStarted;
    EPortType m_ePortType;
    int32_t m_bDoNotSendButtons;
    uint32_t m_ulAddButtonBits;
    void* m_pXDevice;
    // OSButtons bits last posted as pressed.
    uint32_t m_ulPostedButtons;
    CPointerBallistics m_Ballistics;
};
