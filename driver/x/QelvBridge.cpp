// The core's side of the seam with the X side: plain C functions that create, start and stop the
// driver, make the master pointing device for the opened device file, feed it the bytes read, and
// pass key strokes on. The X side reaches nothing of the core but these.
#include "QelvBridge.h"

#include "KernelFile.h"
#include "KernelServer.h"
#include "KeyPressMonitor.h"
#include "MillisecondClock.h"
#include "OsHardwareInfo.h"
#include "OsTimer.h"
#include "PS2PDPort.h"
#include "Paths.h"
#include "RMIPDPort.h"
#include "RMIPort.h"
#include "RegistryHive.h"
#include "SystemText.h"
#include "TPDriver.h"
#include "UserFiles.h"
#include "XBridge.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The driver object made at module load; the instance until the working one exists and again
// after it is gone.
CTPDriver s_StaticDriver;
// The working driver object, null before the start and after the stop.
CTPDriver* s_pDriver = nullptr;

const char* const kInstallDir = "/opt/Qelvaro";
const char* const kPortTypeValue = "\\QelPortType";
const char* const kDevicePathFile = "/tmp/qelset.rawdev";
const char* const kDeviceFolder = "/dev";
const size_t kDevicePathLineMax = 1023;
const uint8_t kInputByteEntry = 0x3D;
const uint32_t kAllInterrupts = 0xFFFFFFFF;

// Ticks wait for a working driver: the scheduler thread outlives every stop.
struct STicksHeldUntilStart
{
    STicksHeldUntilStart() { CosTimer::HoldTicks(true); }
} s_TicksHeld;

void LogError(const std::string& text) { XBridgeLogError(text.c_str()); }

CPointingDevice* Device(void* device) { return static_cast<CPointingDevice*>(device); }

// The device when the working driver still holds it. With two input devices of this driver, closing
// one stops the driver and deletes the other's master device while the server may still read it:
// the handle is only compared, never followed, until it is known to be alive.
CPointingDevice* LiveDevice(void* device)
{
    CPointingDevice* target = Device(device);
    return s_pDriver && target && s_pDriver->GetDeviceHandle(target) >= 0 ? target : nullptr;
}

ChwPS2PDPort* PS2PortOf(CPointingDevice* device)
{
    CPDPort* port = device ? device->GetPort() : nullptr;
    return port ? port->AsPS2PDPort() : nullptr;
}

ChwRMIPDPort* RMIPortOf(CPointingDevice* device)
{
    CPDPort* port = device ? device->GetPort() : nullptr;
    return port ? port->AsRMIPDPort() : nullptr;
}

// The machine hive goes to disk when something changed it.
void StoreChangedRegistry(CTPDriver* driver)
{
    CRegistryHive* hive = CRegistryHive::s_pcRegistryHive;
    if (driver && hive && driver->GetRegistryChangedFlag() && hive->StoreToDisk(CRegistryHive::eSaveHiveHKLM))
        driver->SetRegistryChangedFlag(0);
}

// The server's input lock, then the driver API lock, released in the opposite order: the order of
// every entry into the driver from outside the server's input thread.
class CInputAndAPILock
{
public:
    CInputAndAPILock() : m_iInputState(XBridgeBlockSIGIO()), m_bLocked(QelvBridgeLockAPI()) {}
    ~CInputAndAPILock()
    {
        if (m_bLocked)
            QelvBridgeUnlockAPI();
        XBridgeUnblockSIGIO(m_iInputState);
    }
    CInputAndAPILock(const CInputAndAPILock&) = delete;
    CInputAndAPILock& operator=(const CInputAndAPILock&) = delete;

private:
    int m_iInputState;
    int m_bLocked;
};

// "." and ".." parts, doubled or trailing slashes: a path that could lead out of the folder.
bool HasUnsafeParts(const std::string& path)
{
    size_t start = 1;
    while (start <= path.size())
    {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}
}  // namespace

extern "C" void QelvBridgeCreateDriver(unsigned char withDBus)
{
    if (s_pDriver)
        return;
    try
    {
        s_pDriver = new CTPDriver;
        MakePath(QelvaroPath(kInstallDir).c_str(), 0700);
        CRegistryHive::InitHive(nullptr, eRegistryKernel, nullptr);
        s_pDriver->APILoadState(eCurrentState);

        CStringValue timingFile;
        SParameterValue value;
        value.type = eParamString;
        value.string = &timingFile;
        s_pDriver->GetDriverParameter(nullptr, "RecordPacketTimingFile", value, eDriverKeyParameters);
        std::string path;
        if (WideToSystem(timingFile.GetText(), path))
            CTimingFile::Open(path.c_str());

        if (withDBus && !CXDBusServer::s_pInstance)
            CXDBusServer::s_pInstance = new CXDBusServer;
        CosTimer::Initialize();
        CosTimer::HoldTicks(false);
        CKeyPressMonitor::SetKeyStrokeHandler(&QelvBridgeKeyStroke);
        CKeyPressMonitor::GetInstance()->Initialize();
    }
    catch (const std::exception& e)
    {
        // Nothing may leave through the server's C frames; the driver runs with what started.
        LogError(std::string("Qelvaro driver start: ") + e.what() + "\n");
    }
}

extern "C" void QelvBridgeDeleteDriver(void)
{
    CKeyPressMonitor::GetInstance()->Unload();
    if (s_pDriver)
    {
        CosTimer::HoldTicks(true);
        delete CXDBusServer::s_pInstance;
        CXDBusServer::s_pInstance = nullptr;
        delete s_pDriver;
        s_pDriver = nullptr;
    }
    CTimingFile::Close();
}

extern "C" void* QelvBridgeCreateMasterPointingDevice(void* record, const char* path, int fd)
{
    if (!s_pDriver)
        return nullptr;
    const size_t length = path ? std::strlen(path) : 0;
    if (length > QELVBRIDGE_MAX_DEVICE_PATH)
    {
        LogError(std::string("Qelvaro driver: the device path is longer than ") +
                 std::to_string(QELVBRIDGE_MAX_DEVICE_PATH) + " characters: " + path + "\n");
        return nullptr;
    }

    uint32_t portType = ePortPS2;
    std::string name = kPortTypeValue;
    CRegistryHive::StrUpper(&name[0]);
    if (CRegistryHive* hive = CRegistryHive::s_pcRegistryHive)
        hive->GetDWORD(HKEY_LOCAL_MACHINE, name, portType);

    CosHardwareInfo info;
    std::memset(&info, 0, sizeof(info));
    info.PortType = static_cast<EPortType>(portType);
    info.Fd = fd;
    if (path)
        std::memcpy(info.DevicePath, path, length);

    CPointingDevice* device = nullptr;
    try
    {
        device = s_pDriver->CreatePointingDevice(&info, nullptr, nullptr);
    }
    catch (const std::exception& e)
    {
        LogError(std::string("Qelvaro driver: no pointing device: ") + e.what() + "\n");
        return nullptr;
    }
    if (device)
        device->SetXDevice(record);
    StoreChangedRegistry(s_pDriver);
    return device;
}

extern "C" void QelvBridgeDeleteMasterPointingDevice(void* device)
{
    if (CPointingDevice* master = LiveDevice(device))
        s_pDriver->DeletePointingDevices(master);
}

extern "C" void QelvBridgeIdleDevices(void* device, const char* path)
{
    if (!s_pDriver)
        return;
    CPointingDevice* master = LiveDevice(device);
    const int fd = path ? open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
    if (fd >= 0)
    {
        if (ChwPS2PDPort* port = PS2PortOf(master))
        {
            if (CosPS2Port* bytePort = port->GetPS2Port())
                bytePort->SetFd(fd);
            SParameterValue reZero;
            if (s_pDriver->GetDriverParameter(nullptr, "ReZeroDeviceOnIdle", reZero, eDriverKeyParameters))
                port->ReZeroDevice();
        }
        else if (ChwRMIPDPort* rmi = RMIPortOf(master))
        {
            if (CRMIPort* bus = rmi->GetRMIPort())
            {
                CosHardwareInfo info;
                std::memset(&info, 0, sizeof(info));
                info.PortType = rmi->GetPortType();
                info.Fd = fd;
                bus->StartDevice(&info);
            }
        }
    }
    s_pDriver->IdleDevices();
    if (fd >= 0)
    {
        // The ports must not keep a descriptor that is about to be closed.
        if (ChwPS2PDPort* port = PS2PortOf(master))
            if (CosPS2Port* bytePort = port->GetPS2Port())
                if (bytePort->GetFd() == fd)
                    bytePort->SetFd(-1);
        close(fd);
    }
}

extern "C" void QelvBridgeClearRMIInterruptStatus(void* device)
{
    if (!QelvBridgeLockAPI())
        return;
    if (ChwRMIPDPort* port = RMIPortOf(LiveDevice(device)))
        port->ClearInterruptStatus();
    QelvBridgeUnlockAPI();
}

extern "C" void QelvBridgeProcessBytes(void* device, const unsigned char* bytes, size_t count)
{
    if (!bytes || count == 0 || !QelvBridgeLockAPI())
        return;
    const CReadTimeScope oneReading;
    CPointingDevice* target = LiveDevice(device);
    if (ChwPS2PDPort* port = PS2PortOf(target))
    {
        CosPS2Port* bytePort = port->GetPS2Port();
        CTransactionStamp stamp;
        for (size_t i = 0; i < count; ++i)
        {
            if (bytePort)
                bytePort->LogData(bytes[i], kInputByteEntry, stamp);
            port->ProcessData(bytes[i], 0);
        }
    }
    // On an RMI device each byte only says that the device raised its interrupt line.
    else if (ChwRMIPDPort* rmi = RMIPortOf(target))
    {
        for (size_t i = 0; i < count; ++i)
            rmi->OnInterrupt(kAllInterrupts);
    }
    QelvBridgeUnlockAPI();
}

extern "C" void QelvBridgeProcessData(void* device, unsigned char byte) { QelvBridgeProcessBytes(device, &byte, 1); }

extern "C" unsigned int QelvBridgeScanCode(int keyCode)
{
    if ((keyCode >= 1 && keyCode <= 83) || keyCode == 87 || keyCode == 88)
        return static_cast<unsigned int>(keyCode);
    switch (keyCode)
    {
    case 96: return 0xE01C;   // keypad enter
    case 97: return 0xE01D;   // right control
    case 100: return 0xE038;  // right alt
    case 102: return 0xE047;  // home
    case 103: return 0xE048;  // up
    case 104: return 0xE049;  // page up
    case 105: return 0xE04B;  // left
    case 106: return 0xE04D;  // right
    case 107: return 0xE04F;  // end
    case 108: return 0xE050;  // down
    case 109: return 0xE051;  // page down
    case 110: return 0xE052;  // insert
    case 111: return 0xE053;  // delete
    case 125: return 0xE05B;  // left meta
    case 126: return 0xE05C;  // right meta
    case 139: return 0xE05D;  // menu
    default: return 0;
    }
}

extern "C" void QelvBridgeKeyStroke(int keyCode, int pressed)
{
    const uint32_t scanCode = QelvBridgeScanCode(keyCode);
    CInputAndAPILock lock;
    if (CosDriver* driver = CosDriver::GetInstance())
        driver->DispatchKeyboardHooks(scanCode, pressed == 0 ? 1 : 0);
}

extern "C" int QelvBridgeRedetectDevice(void* device)
{
    if (!QelvBridgeLockAPI())
        return 0;
    CPointingDevice* target = LiveDevice(device);
    int found = 0;
    if (target)
    {
        ChwPS2PDPort* port = PS2PortOf(target);
        if (port && port->GetPS2Port())
            port->GetPS2Port()->ResetDetectionState();
        uint32_t flags = 0;
        found = target->Detect(0, 0, &flags) ? 1 : 0;
        CTPDriver* driver = dynamic_cast<CTPDriver*>(CosDriver::GetInstance());
        if (driver)
        {
            if (port)
                driver->SetPS2DeviceTypeMap(target);
            if (flags & 2)
                driver->Notify(2);
            if (flags & 4)
                driver->Notify(4);
            StoreChangedRegistry(driver);
        }
    }
    QelvBridgeUnlockAPI();
    return found;
}

extern "C" int QelvBridgeRecordTiming(void) { return CTimingFile::RecordTiming() ? 1 : 0; }

extern "C" void QelvBridgeWriteTimingString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CTimingFile::WriteString(format, arguments);
    va_end(arguments);
}

extern "C" int QelvBridgeResolvePath(const char* fixedPath, char* out, size_t size)
{
    if (!fixedPath || !out || size == 0)
        return 0;
    const std::string path = QelvaroPath(fixedPath);
    if (path.size() >= size)
        return 0;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}

extern "C" int QelvBridgeReadDevicePathFile(char* out, size_t size)
{
    if (!out || size == 0)
        return -1;
    out[0] = '\0';
    const std::string file = QelvaroPath(kDevicePathFile);
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        if (errno == ENOENT)
            return 0;
        LogError("Error: the device-path file \"" + file + "\" is not used: " + std::strerror(errno) + "\n");
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != 0)
    {
        close(fd);
        LogError("Error: the device-path file \"" + file + "\" is not a regular file of root; not used\n");
        return -1;
    }
    FILE* stream = fdopen(fd, "r");
    if (!stream)
    {
        close(fd);
        return -1;
    }
    char line[kDevicePathLineMax + 2] = {};
    const bool read = std::fgets(line, static_cast<int>(kDevicePathLineMax + 1), stream) != nullptr;
    std::string path = read ? line : "";
    // A line cut at the limit would name another file than the one meant.
    const bool whole = path.empty() || path.back() == '\n' || std::fgetc(stream) == EOF;
    std::fclose(stream);
    if (!whole)
    {
        LogError("Error: the first line of the device-path file \"" + file + "\" is too long; not used\n");
        return -1;
    }
    if (!path.empty() && path.back() == '\n')
        path.pop_back();
    if (path.empty())
    {
        LogError("Error: the device-path file \"" + file + "\" names no device\n");
        return -1;
    }

    const std::string folder = QelvaroPath(kDeviceFolder) + "/";
    if (path.compare(0, folder.size(), folder) != 0 || path.size() == folder.size() || HasUnsafeParts(path) ||
        path.find('\n') != std::string::npos)
    {
        LogError("Error: the device-path file \"" + file + "\" names \"" + path + "\", which is not below " + folder +
                 "; not used\n");
        return -1;
    }
    if (path.size() >= size)
    {
        LogError("Error: the device path in \"" + file + "\" is too long\n");
        return -1;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}
