// The PS/2 device port: capabilities, resolutions, coordinate ranges and the mode query; the mode
// bytes and setting bytes of the device state; recalibration.
#include "PS2PDPort.h"

#include "PointingDevice.h"

// Stand-ins until the capability work: the readers succeed without asking the device, and the
// device state is not sent.
int ChwPS2PDPort::ReadCapabilities(CPointingDevice* /*device*/)
{
    CEventLogger scope(GetControlLogger(), eEventReadCapabilities);
    return 1;
}

int ChwPS2PDPort::ReadResolutions(CPointingDevice* /*device*/)
{
    CEventLogger scope(GetControlLogger(), eEventReadResolutions);
    return 1;
}

int ChwPS2PDPort::ReadCoordinates(CPointingDevice* /*device*/)
{
    CEventLogger scope(GetControlLogger(), eEventReadCoordinates);
    return 1;
}

int ChwPS2PDPort::ReadModeByte(CPointingDevice* /*device*/)
{
    CEventLogger scope(GetControlLogger(), eEventReadModeByte);
    return 1;
}

int ChwPS2PDPort::OnRecalibrateDevice(CPointingDevice* /*device*/) { return 1; }

int ChwPS2PDPort::OnSendDeviceState(CPointingDevice* /*device*/) { return 1; }
