// What the X side hands a device when it starts it: the port type, the descriptor of the device
// file that the X server opened, the file's path, the port information and the start flags; the
// port information that a device hands its port; the control information a device sends its port;
// and the I/O port to which a device's notification bytes go.
#pragma once

#include "DeviceInfo.h"

#include <cstddef>
#include <cstdint>

// What a device port knows of the channel it sits on: handed to the port when its device starts.
// The third word is carried for the port's own use; the port base never reads it. The name is
// NUL-terminated when shorter than its 32 bytes, and may fill them without a terminator.
struct _SosPortInfo
{
    static const size_t kNameSize = 32;

    EPortType PortType;
    uint32_t PortNumber;
    uint32_t PortWord;
    char PortName[kNameSize];
    int32_t Active;
};
static_assert(sizeof(_SosPortInfo) == 48, "the port information is five fields without padding");

// The creator fills the port type, the descriptor and the path, and the port information that the
// device's port takes when the device starts (its type, number and name); the flag words stay 0
// unless the creator knows better:
// - StartFlags[0]: the OS starts the device itself: creation ends after the OS control without a start;
// - StartFlags[1]: a start counts as successful without detection;
// - StartFlags[2]: a start counts as successful even when detection finds nothing.
struct CosHardwareInfo
{
    static const size_t kPathSize = 32;
    static const int kStartFlags = 3;

    EPortType PortType;
    int Fd;
    char DevicePath[kPathSize];
    _SosPortInfo PortInfo;
    uint32_t StartFlags[kStartFlags];
};

// A record that tells nothing: no port type, no descriptor (-1), no path, no port information and
// no flags. A device started with it keeps its port information and its ports their device file.
inline CosHardwareInfo EmptyHardwareInfo()
{
    CosHardwareInfo info{};
    info.Fd = -1;
    return info;
}

// What a device tells its port through SendOSControl: the kind of control (2 after the device was
// initialised, 4 when detection found nothing) and the OS device it concerns.
struct CosControlInfo
{
    enum EControl : uint32_t
    {
        eControlInitialized = 2,
        eControlNotDetected = 4,
    };

    uint32_t Control;
    // The X server's input record bound to the device, none before the X side binds one.
    void* XDevice;
    // The device's driver slot, -1 when it has none.
    int32_t DeviceHandle;
};

// An I/O port of the machine, known by its address; the notification bytes of a device are logged
// as written to it.
class CosIOPort
{
public:
    explicit CosIOPort(uint32_t address = 0) : m_ulAddress(address) {}
    uint32_t GetAddress() const { return m_ulAddress; }
    void SetAddress(uint32_t address) { m_ulAddress = address; }

private:
    uint32_t m_ulAddress;
};
