#include "ForeignPDMonitor.h"

#include "OsDriverHooks.h"
#include "Paths.h"
#include "XBridge.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const CosForeignPDMonitor::pszInputDirName = "/sys/class/input";
int CosForeignPDMonitor::s_iSock = -1;
std::set<std::string>* CosForeignPDMonitor::s_sInputDevices = nullptr;
uint32_t CosForeignPDMonitor::s_uiDeviceCount = 0;
CosForeignPDMonitor* CosForeignPDMonitor::s_pOwner = nullptr;
bool CosForeignPDMonitor::s_bWatching = false;
int CosForeignPDMonitor::s_iTestSocket = -1;

namespace
{
// Sysfs attributes are a page at most; anything longer is not one.
const size_t kMaxAttributeSize = 65536;

// The text of a regular file, or false when it is missing, not regular or unreadable. Opened
// without blocking, so a FIFO in its place cannot stall the server's thread.
bool ReadRegularFile(const std::string& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    text.clear();
    char chunk[4096];
    while (ok && text.size() < kMaxAttributeSize)
    {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

int OpenNetlinkSocket()
{
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    return fd;
}

bool BindNetlinkSocket(int fd)
{
    sockaddr_nl address;
    std::memset(&address, 0, sizeof(address));
    address.nl_family = AF_NETLINK;
    address.nl_pid = 0;
    address.nl_groups = 0xFFFF;
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}
}  // namespace

CosForeignPDMonitor::CosForeignPDMonitor() {}

CosForeignPDMonitor::~CosForeignPDMonitor()
{
    if (s_pOwner == this)
        Release();
}

void CosForeignPDMonitor::Release()
{
    if (s_bWatching)
        XBridgeRemoveWakeupHandler(&MonitorDeviceEvents, &BlockHandler, s_iSock, nullptr);
    s_bWatching = false;
    if (s_iSock >= 0)
        close(s_iSock);
    s_iSock = -1;
    delete s_sInputDevices;
    s_sInputDevices = nullptr;
    s_uiDeviceCount = 0;
    s_pOwner = nullptr;
}

void CosForeignPDMonitor::SetEventSocketForTesting(int fd) { s_iTestSocket = fd; }

int CosForeignPDMonitor::Initialize()
{
    // A second initialisation starts from nothing rather than leaking the first one's socket.
    if (s_pOwner)
        s_pOwner->Release();
    s_pOwner = this;
    s_uiDeviceCount = 0;
    delete s_sInputDevices;
    s_sInputDevices = nullptr;

    bool bound;
    if (s_iTestSocket >= 0)
    {
        s_iSock = s_iTestSocket;
        s_iTestSocket = -1;
        bound = true;
    }
    else
    {
        s_iSock = OpenNetlinkSocket();
        if (s_iSock < 0)
            return 0;
        bound = BindNetlinkSocket(s_iSock);
    }
    // An unbound socket stays open until the release, but nothing watches it and nothing is scanned.
    if (!bound)
        return 0;
    XBridgeRegisterWakeupHandler(&MonitorDeviceEvents, &BlockHandler, s_iSock, nullptr);
    s_bWatching = true;
    FindMiceInSysFS();
    return 1;
}

void CosForeignPDMonitor::FindMiceInSysFS()
{
    DIR* directory = opendir(QelvaroPath(pszInputDirName).c_str());
    if (!directory)
        return;
    while (dirent* entry = readdir(directory))
    {
        if (std::strncmp(entry->d_name, "input", 5) == 0 && IsMouseDevice(entry->d_name))
            AddDevice(entry->d_name);
    }
    closedir(directory);
}

int CosForeignPDMonitor::IsMouseDevice(const char* name)
{
    if (!name)
        return 0;
    const std::string deviceDir = QelvaroPath(pszInputDirName) + "/" + name + "/device";
    std::string text;
    if (!ReadRegularFile(deviceDir + "/bInterfaceProtocol", text))
        return 0;
    if (text.substr(0, text.find('\n')).find("02") == std::string::npos)
        return 0;
    if (!ReadRegularFile(deviceDir + "/uevent", text))
        return 0;
    size_t line = 0;
    while (line < text.size())
    {
        if (text.compare(line, 13, "DRIVER=usbhid") == 0)
            return 1;
        const size_t end = text.find('\n', line);
        if (end == std::string::npos)
            break;
        line = end + 1;
    }
    return 0;
}

int CosForeignPDMonitor::AddDevice(const char* name)
{
    if (!IsMouseDevice(name))
        return 0;
    if (!s_sInputDevices)
        s_sInputDevices = new std::set<std::string>;
    if (!s_sInputDevices->insert(name).second)
        return 0;
    ++s_uiDeviceCount;
    return 1;
}

int CosForeignPDMonitor::RemoveDevice(const char* name)
{
    if (!name || !s_sInputDevices || s_sInputDevices->erase(name) == 0)
        return 0;
    --s_uiDeviceCount;
    return 1;
}

uint32_t CosForeignPDMonitor::GetDeviceCount() { return s_uiDeviceCount; }

void CosForeignPDMonitor::BlockHandler(void* /*data*/, void* /*timeout*/, void* /*readMask*/) {}

void CosForeignPDMonitor::MonitorDeviceEvents(void* /*data*/, int result, void* readMask)
{
    if (result < 0 || s_iSock < 0)
        return;
    if (readMask)
    {
        const uint64_t* words = static_cast<const uint64_t*>(readMask);
        if (!((words[s_iSock / 64] >> (s_iSock % 64)) & 1))
            return;
    }
    else if (!(result & XBRIDGE_READY_READ))
    {
        return;
    }
    HandleEvent();
}

void CosForeignPDMonitor::HandleEvent()
{
    char buffer[kEventBufferSize];
    ssize_t received;
    // Never wait here: this runs on the server's thread.
    do
        received = recv(s_iSock, buffer, sizeof(buffer), MSG_DONTWAIT);
    while (received < 0 && errno == EINTR);
    if (received < 0)
        return;
    const size_t end = static_cast<size_t>(received) < sizeof(buffer) - 1 ? static_cast<size_t>(received) : sizeof(buffer) - 1;
    buffer[end] = '\0';

    int adding;
    if (std::strncmp(buffer, "add", 3) == 0)
        adding = 1;
    else if (std::strncmp(buffer, "remove", 6) == 0)
        adding = 0;
    else
        return;

    // The header line ("add@/devices/.../input7") ends at the first NUL; the name is its last part.
    const char* slash = std::strrchr(buffer, '/');
    const char* name = slash ? slash + 1 : buffer + 1;
    if (std::strncmp(name, "mouse", 5) != 0 && std::strncmp(name, "input", 5) != 0)
        return;

    const int changed = adding ? AddDevice(name) : RemoveDevice(name);
    if (!changed)
        return;
    // Input lock first, as everywhere; it also keeps the driver instance in place.
    const int inputState = XBridgeBlockSIGIO();
    OsNotifyDriverInstance(kNotifyForeignDeviceChange);
    XBridgeUnblockSIGIO(inputState);
}
