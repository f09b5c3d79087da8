// The base of every client object that talks to the driver: one driver connection handle, the
// request call, plain get and set of driver values, and the driver presence and version tests;
// and the fixed layout of the touchpad object's value cache.
#pragma once

#include "ApiCodes.h"
#include "KernelInterface.h"

#include <cstdint>
#include <pthread.h>

// The library's request call in the shape of the Windows device-control call: the request goes to
// the driver through CKernelInterface::s_pInstance on connection handle hDevice. Non-zero when the
// driver's status word has its two top bits clear; errno holds the status word (0 when no call
// was made). At most nOutBufferSize reply bytes are copied, their number in *lpBytesReturned, also
// when the status is a failure; a D-Bus failure copies none. lpOverlapped is not used.
int DeviceIoControl(void* hDevice, uint32_t dwIoControlCode, const void* lpInBuffer, uint32_t nInBufferSize,
                    void* lpOutBuffer, uint32_t nOutBufferSize, uint32_t* lpBytesReturned, void* lpOverlapped);

// The operating-system version record, filled once per process.
struct SOSVersionInfo
{
    uint32_t dwOSVersionInfoSize;
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    uint32_t dwPlatformId;
    wchar_t szCSDVersion[128];
};
static_assert(sizeof(SOSVersionInfo) == 532, "the OS version record is 532 bytes");

class CTouchPadBase
{
public:
    // The oldest driver that clients accept, and the range of releases known to be broken.
    static const uint32_t kMinimumDriverVersion = 0x04010400;
    static const uint32_t kFirstBrokenVersion = 0x06001400;
    static const uint32_t kLastBrokenVersion = 0x06002200;
    // errno after a failed presence or version test.
    static const int kErrnoVersion = -1;
    static const int kErrnoUnreachable = -2;

    CTouchPadBase();
    // Closes the object's connection.
    virtual ~CTouchPadBase();
    CTouchPadBase(const CTouchPadBase&) = delete;
    CTouchPadBase& operator=(const CTouchPadBase&) = delete;

    // Passes the reason on, except 128 while the object does not accept it.
    virtual void PostDriverNotification(uint32_t reason);
    virtual void OnDriverNotification(uint32_t reason);
    virtual void Lock();
    virtual void Unlock();

    // A new connection for this process, or -1 (no client, or the driver gave none).
    static intptr_t GetDriverHandle();
    // false only when closing raised an exception.
    static bool CloseDriverHandle(intptr_t handle);

    // Opens the object's connection unless it holds one, then writes item 0x01000002 with 0.
    bool OpenDriver();
    bool CloseDriver();
    intptr_t GetHandle() const { return m_hDriver; }

    // A request on the object's connection: false without one. The last argument is not used.
    bool TouchPadIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, int unused) const;
    static bool TouchPadIoControl(intptr_t handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                                  uint32_t outSize, int unused);

    // A fresh connection reads the driver version and is closed again.
    static bool IsQelvaroDriverPresent();
    static bool IsBrokenVersionQelvaroDriverPresent();

    bool IsDevicePresent(uint32_t device);
    bool IsDeviceType(uint32_t device, uint32_t type);
    // Driver-wide items (no device selected). The value is 0 after a failure.
    bool GetDriverValue(uint32_t item, uint32_t& value);
    // A text the caller frees with free(); none after a failure.
    bool GetDriverValueStr(uint32_t item, char*& text);
    bool SetDriverValue(uint32_t item, uint32_t value);

    void SetAcceptsReason128(uint32_t accepts) { m_ulAcceptsReason128 = accepts; }

    static SOSVersionInfo m_osvi;

protected:
    // The device type the driver reports for device, or false when the request fails.
    bool ReadDeviceType(uint32_t device, uint32_t& type);
    static bool ReadDriverVersion(intptr_t handle, uint32_t& version);

    intptr_t m_hDriver;
    pthread_mutex_t m_mLock;
    uint32_t m_ulAcceptsReason128;
};

// The touchpad object's cache of 77 driver values, word k for the k-th item of kItems.
struct TPparameterBuffer
{
    static const int kWords = 77;
    static const uint32_t kItems[kWords];

    // The item's word; none for an item outside the list, and for the driver version (word 3),
    // which is read from the driver.
    uint32_t* GetParameterAddress(uint32_t item);
    bool SetParameter(uint32_t item, uint32_t value);

    uint32_t m_ulWords[kWords];
};
static_assert(sizeof(TPparameterBuffer) == 77 * 4, "the value cache is 77 words");
