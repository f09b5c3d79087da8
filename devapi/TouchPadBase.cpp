#include "TouchPadBase.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <sys/utsname.h>
#include <unistd.h>

SOSVersionInfo CTouchPadBase::m_osvi = {};

const uint32_t TPparameterBuffer::kItems[TPparameterBuffer::kWords] = {
    0x0100000A, 0x010000C8, 0x010000CD, 0x01000064, 0x010000CB, 0x010000CE, 0x010000CF, 0x010000D0, 0x010000D9,
    0x010000D5, 0x010000FD, 0x010000D2, 0x0100012C, 0x0100012D, 0x0100012E, 0x010001F4, 0x010001F5, 0x010001F6,
    0x010001F7, 0x010001F8, 0x010001F9, 0x010001FA, 0x010001FB, 0x010001FC, 0x010001FD, 0x01000208, 0x01000209,
    0x0100020A, 0x0100020B, 0x01000232, 0x01000233, 0x0100020C, 0x0100020D, 0x0100020E, 0x0100020F, 0x010001FE,
    0x01000200, 0x01000210, 0x01000211, 0x01000212, 0x01000213, 0x01000214, 0x01000215, 0x01000219, 0x0100021A,
    0x0100021B, 0x01000216, 0x01000217, 0x01000218, 0x01000220, 0x01000221, 0x01000222, 0x0100022F, 0x01000225,
    0x01000226, 0x0100012F, 0x010000E1, 0x01000227, 0x01000228, 0x01000229, 0x0100022A, 0x0100022B, 0x0100022C,
    0x0100022D, 0x0100022E, 0x01000242, 0x01000243, 0x01000244, 0x01000296, 0x01000297, 0x010002AE, 0x01000378,
    0x01000379, 0x01000382, 0x0100031F, 0x010002B2, 0x0100024D,
};

namespace
{
const uint32_t kOSVersionInfoSize = sizeof(SOSVersionInfo);
std::mutex g_OSVersionLock;

// Major and minor version from the kernel's release text; the rest stays 0.
void ProbeOSVersion(SOSVersionInfo& info)
{
    info.dwMajorVersion = 0;
    info.dwMinorVersion = 0;
    info.dwBuildNumber = 0;
    info.dwPlatformId = 0;
    std::memset(info.szCSDVersion, 0, sizeof info.szCSDVersion);
    utsname name;
    if (uname(&name) != 0)
        return;
    unsigned major = 0;
    unsigned minor = 0;
    if (sscanf(name.release, "%u.%u", &major, &minor) >= 1)
    {
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
    }
}
}  // namespace

CTouchPadBase::CTouchPadBase() : m_hDriver(-1), m_ulAcceptsReason128(0)
{
    {
        std::lock_guard<std::mutex> guard(g_OSVersionLock);
        if (m_osvi.dwOSVersionInfoSize != kOSVersionInfoSize)
        {
            m_osvi.dwOSVersionInfoSize = kOSVersionInfoSize;
            ProbeOSVersion(m_osvi);
        }
    }
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mLock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CTouchPadBase::~CTouchPadBase()
{
    CloseDriver();
    pthread_mutex_destroy(&m_mLock);
}

void CTouchPadBase::PostDriverNotification(uint32_t reason)
{
    if (reason == 128 && !m_ulAcceptsReason128)
        return;
    OnDriverNotification(reason);
}

void CTouchPadBase::OnDriverNotification(uint32_t /*reason*/) {}

void CTouchPadBase::Lock() { pthread_mutex_lock(&m_mLock); }

void CTouchPadBase::Unlock() { pthread_mutex_unlock(&m_mLock); }

intptr_t CTouchPadBase::GetDriverHandle()
{
    CKernelInterface* kernel = CKernelInterface::s_pInstance;
    if (!kernel)
        return -1;
    uint32_t handle = 0;
    bool opened = false;
    kernel->CreateConnection(static_cast<uint32_t>(getpid()), handle, opened);
    return opened ? static_cast<intptr_t>(handle) : -1;
}

bool CTouchPadBase::CloseDriverHandle(intptr_t handle)
{
    CKernelInterface* kernel = CKernelInterface::s_pInstance;
    if (!kernel)
        return false;
    try
    {
        kernel->CloseConnection(static_cast<uint32_t>(handle));
    }
    catch (...)
    {
        return false;
    }
    return true;
}

bool CTouchPadBase::OpenDriver()
{
    Lock();
    if (m_hDriver == -1)
    {
        m_hDriver = GetDriverHandle();
        if (m_hDriver == -1)
        {
            Unlock();
            return false;
        }
    }
    // The driver takes this write and ignores it: a refusal (an older driver, a failed call) says
    // nothing about the connection, which stays open for the requests that follow.
    (void)SetDriverValue(ITEM_INTERFACE_VERSION, 0);
    Unlock();
    return true;
}

bool CTouchPadBase::CloseDriver()
{
    Lock();
    if (m_hDriver != -1)
    {
        CloseDriverHandle(m_hDriver);
        m_hDriver = -1;
    }
    Unlock();
    return true;
}

bool CTouchPadBase::TouchPadIoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                                      int unused) const
{
    if (m_hDriver == -1)
        return false;
    return TouchPadIoControl(m_hDriver, code, in, inSize, out, outSize, unused);
}

bool CTouchPadBase::TouchPadIoControl(intptr_t handle, uint32_t code, const void* in, uint32_t inSize, void* out,
                                      uint32_t outSize, int /*unused*/)
{
    uint32_t returned = 0;
    return DeviceIoControl(reinterpret_cast<void*>(handle), code, in, inSize, out, outSize, &returned, nullptr) != 0;
}

bool CTouchPadBase::ReadDriverVersion(intptr_t handle, uint32_t& version)
{
    const uint32_t item = ITEM_DRIVER_VERSION;
    version = 0;
    return TouchPadIoControl(handle, API_REQUEST_GET, &item, sizeof item, &version, sizeof version, 0);
}

bool CTouchPadBase::IsQelvaroDriverPresent()
{
    const intptr_t handle = GetDriverHandle();
    if (handle == -1)
    {
        errno = kErrnoUnreachable;
        return false;
    }
    uint32_t version = 0;
    const bool read = ReadDriverVersion(handle, version);
    CloseDriverHandle(handle);
    // Set after the close, whose bus traffic leaves errno as it likes.
    if (!read)
        errno = kErrnoUnreachable;
    else if (version < kMinimumDriverVersion)
        errno = kErrnoVersion;
    return read && version >= kMinimumDriverVersion;
}

bool CTouchPadBase::IsBrokenVersionQelvaroDriverPresent()
{
    const intptr_t handle = GetDriverHandle();
    if (handle == -1)
    {
        errno = kErrnoUnreachable;
        return false;
    }
    uint32_t version = 0;
    const bool read = ReadDriverVersion(handle, version);
    CloseDriverHandle(handle);
    const bool broken = read && version >= kFirstBrokenVersion && version <= kLastBrokenVersion;
    if (!read)
        errno = kErrnoUnreachable;
    else if (broken)
        errno = kErrnoVersion;
    return broken;
}

bool CTouchPadBase::ReadDeviceType(uint32_t device, uint32_t& type)
{
    const uint32_t input[] = {ITEM_SELECT_DEVICE, ITEM_DEVICE_TYPE, 0, device};
    uint32_t output[2] = {0, 0};
    if (!TouchPadIoControl(API_REQUEST_GET, input, sizeof input, output, sizeof output, 0))
        return false;
    type = output[1];
    return true;
}

bool CTouchPadBase::IsDevicePresent(uint32_t device)
{
    uint32_t type = 0;
    return ReadDeviceType(device, type) && type != 0 && type != 0xFFFFFFFF;
}

bool CTouchPadBase::IsDeviceType(uint32_t device, uint32_t type)
{
    uint32_t found = 0;
    return ReadDeviceType(device, found) && found == type;
}

bool CTouchPadBase::GetDriverValue(uint32_t item, uint32_t& value)
{
    if (TouchPadIoControl(API_REQUEST_GET, &item, sizeof item, &value, sizeof value, 0))
        return true;
    value = 0;
    return false;
}

bool CTouchPadBase::GetDriverValueStr(uint32_t item, char*& text)
{
    text = nullptr;
    uint32_t attributes = 0;
    if (m_hDriver == -1 || !TouchPadIoControl(API_REQUEST_ATTRIBUTES, &item, sizeof item, &attributes, sizeof attributes, 0))
        return false;
    const uint32_t length = attributes >> 16;
    // Room for every byte the read may return (length + 1) and a terminator after them.
    char* buffer = static_cast<char*>(std::malloc(length + 2));
    if (!buffer)
        return false;
    uint32_t returned = 0;
    if (!DeviceIoControl(reinterpret_cast<void*>(m_hDriver), API_REQUEST_GET, &item, sizeof item, buffer, length + 1,
                         &returned, nullptr))
    {
        std::free(buffer);
        return false;
    }
    buffer[returned] = '\0';
    text = buffer;
    return true;
}

bool CTouchPadBase::SetDriverValue(uint32_t item, uint32_t value)
{
    const uint32_t input[] = {item, 0, value};
    return TouchPadIoControl(API_REQUEST_SET, input, sizeof input, nullptr, 0, 0);
}

uint32_t* TPparameterBuffer::GetParameterAddress(uint32_t item)
{
    if (item == ITEM_DRIVER_VERSION)
        return nullptr;
    for (int word = 0; word < kWords; ++word)
        if (kItems[word] == item)
            return &m_ulWords[word];
    return nullptr;
}

bool TPparameterBuffer::SetParameter(uint32_t item, uint32_t value)
{
    uint32_t* word = GetParameterAddress(item);
    if (!word)
        return false;
    *word = value;
    return true;
}
