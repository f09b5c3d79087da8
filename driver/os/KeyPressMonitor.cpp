#include "KeyPressMonitor.h"

#include "Paths.h"
#include "XBridge.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

const char* const CKeyPressMonitor::pszInputClassDir = "/sys/class/input";
const char* const CKeyPressMonitor::pszInputDeviceDir = "/dev/input";

std::map<std::string, int>* CKeyPressMonitor::s_pMapKeyboardDevices = nullptr;
pthread_mutex_t CKeyPressMonitor::s_mDeviceMapLock = PTHREAD_MUTEX_INITIALIZER;
std::list<uint16_t>* CKeyPressMonitor::s_pKeydownlist = nullptr;
pthread_t CKeyPressMonitor::s_tMonitorThread;
std::atomic<int> CKeyPressMonitor::s_bFinished{1};
uint64_t CKeyPressMonitor::s_uiMapChanges = 0;
bool CKeyPressMonitor::s_bThreadStarted = false;
sem_t CKeyPressMonitor::s_semThreadStarted;
timespec CKeyPressMonitor::s_tsStartDeadline;
int CKeyPressMonitor::s_aiKeyEventPipe[2] = {-1, -1};
bool CKeyPressMonitor::s_bPipeWatched = false;
std::atomic<CKeyPressMonitor::PFN_KEY_STROKE> CKeyPressMonitor::s_pfnKeyStroke{nullptr};

namespace
{
// One record of an input event device.
struct SInputEventRecord
{
    int64_t seconds;
    int64_t microseconds;
    uint16_t type;
    uint16_t code;
    int32_t value;
};
static_assert(sizeof(SInputEventRecord) == 24, "an input event record is 24 bytes");

const uint16_t kEventTypeKey = 1;

// One key event on its way to the server's thread. Far below the pipe's atomic write size, so a
// record is never split.
struct SKeyEvent
{
    int32_t code;
    int32_t value;
};
static_assert(sizeof(SKeyEvent) <= PIPE_BUF, "key events are written whole");

// The start of a record that came in pieces, per descriptor; guarded by the map lock. Never
// destroyed, so a thread still running at process exit finds it in place.
struct SPartialRecord
{
    size_t count = 0;
    unsigned char bytes[sizeof(SInputEventRecord)];
};

std::map<int, SPartialRecord>& PartialRecords()
{
    static auto* records = new std::map<int, SPartialRecord>;
    return *records;
}

// The map lock, with the thread's cancellation held off while it is taken: a cancel that hit a
// read or write inside would leave the lock taken for good.
class CDeviceMapGuard
{
public:
    CDeviceMapGuard()
    {
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_iCancelState);
        pthread_mutex_lock(&CKeyPressMonitor::s_mDeviceMapLock);
    }
    ~CDeviceMapGuard()
    {
        pthread_mutex_unlock(&CKeyPressMonitor::s_mDeviceMapLock);
        pthread_setcancelstate(m_iCancelState, nullptr);
    }
    CDeviceMapGuard(const CDeviceMapGuard&) = delete;
    CDeviceMapGuard& operator=(const CDeviceMapGuard&) = delete;

private:
    int m_iCancelState;
};

// Whether the name file of an input device holds "keyboard" in any letter case. Opened without
// blocking and read once, up to the limit, so neither a FIFO nor an endless file can hold us.
bool HasKeyboardName(const std::string& namePath)
{
    const int fd = open(namePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char name[CKeyPressMonitor::kMaxNameSize + 1];
    ssize_t count;
    do
        count = read(fd, name, CKeyPressMonitor::kMaxNameSize);
    while (count < 0 && errno == EINTR);
    close(fd);
    if (count <= 0)
        return false;
    name[count] = '\0';
    return strcasestr(name, "keyboard") != nullptr;
}
}  // namespace

CKeyPressMonitor* CKeyPressMonitor::GetInstance()
{
    static CKeyPressMonitor instance;
    return &instance;
}

void CKeyPressMonitor::SetKeyStrokeHandler(PFN_KEY_STROKE handler) { s_pfnKeyStroke.store(handler); }

int CKeyPressMonitor::Initialize()
{
    {
        CDeviceMapGuard guard;
        if (!s_pKeydownlist)
            s_pKeydownlist = new std::list<uint16_t>;
    }

    if (pipe2(s_aiKeyEventPipe, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        s_aiKeyEventPipe[0] = s_aiKeyEventPipe[1] = -1;
        std::fprintf(stderr, "can't start the keyboard monitor: %s\n", std::strerror(errno));
        return 0;
    }

    sem_init(&s_semThreadStarted, 0, 0);
    clock_gettime(CLOCK_MONOTONIC, &s_tsStartDeadline);
    s_tsStartDeadline.tv_sec += kThreadStartWaitMilliseconds / 1000;
    s_tsStartDeadline.tv_nsec += (kThreadStartWaitMilliseconds % 1000) * 1000000L;
    if (s_tsStartDeadline.tv_nsec >= 1000000000L)
    {
        s_tsStartDeadline.tv_sec += 1;
        s_tsStartDeadline.tv_nsec -= 1000000000L;
    }

    const int error = pthread_create(&s_tMonitorThread, nullptr, &MonitorThread, nullptr);
    if (error != 0)
    {
        std::fprintf(stderr, "can't start the keyboard monitor: %s\n", std::strerror(error));
        sem_destroy(&s_semThreadStarted);
        ClosePipe();
        return 0;
    }
    s_bThreadStarted = true;

    XBridgeRegisterWakeupHandler(&KeyEventWakeupHandler, &KeyEventBlockHandler, s_aiKeyEventPipe[0], nullptr);
    s_bPipeWatched = true;

    FindKeyboards();
    return 1;
}

void CKeyPressMonitor::FindKeyboards()
{
    const std::string classDir = QelvaroPath(pszInputClassDir);
    DIR* directory = opendir(classDir.c_str());
    if (!directory)
        return;
    const std::string deviceDir = QelvaroPath(pszInputDeviceDir);
    while (dirent* entry = readdir(directory))
    {
        if (!std::strstr(entry->d_name, "event"))
            continue;
        const std::string linkPath = classDir + "/" + entry->d_name + "/device";
        char target[kMaxLinkSize + 1];
        const ssize_t length = readlink(linkPath.c_str(), target, kMaxLinkSize);
        if (length < 0)
        {
            std::fprintf(stderr, "can't open the link file: %s\n", linkPath.c_str());
            continue;
        }
        target[length] = '\0';
        // The link names the input device that carries this event device ("../../input3"); its
        // own entry in the input class holds its name.
        const char* lastSlash = std::strrchr(target, '/');
        const std::string inputDir = classDir + (lastSlash ? std::string(lastSlash) : "/" + std::string(target));
        if (HasKeyboardName(inputDir + "/name"))
            AddDevice((deviceDir + "/" + entry->d_name).c_str());
    }
    closedir(directory);
}

bool CKeyPressMonitor::WaitForThreadStart()
{
    if (!s_bThreadStarted)
        return false;
    if (s_bFinished.load() == 0)
        return true;
    // The thread installs its signal handler before it posts; a signal sent earlier would end the
    // process. Wait with a limit, so a thread that never comes cannot hold the server's thread.
    int result;
    do
        result = sem_clockwait(&s_semThreadStarted, CLOCK_MONOTONIC, &s_tsStartDeadline);
    while (result != 0 && errno == EINTR);
    if (result != 0)
        return false;
    // Left posted for every later caller.
    sem_post(&s_semThreadStarted);
    return true;
}

int CKeyPressMonitor::AddDevice(const char* path)
{
    if (!path || !WaitForThreadStart())
        return -1;
    // Without blocking: neither the open nor the thread's reads may wait on a device.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    {
        CDeviceMapGuard guard;
        if (!s_pMapKeyboardDevices)
            s_pMapKeyboardDevices = new std::map<std::string, int>;
        if (s_pMapKeyboardDevices->emplace(path, fd).second)
            ++s_uiMapChanges;
        else
            close(fd);
    }
    return pthread_kill(s_tMonitorThread, SIGUSR2);
}

void CKeyPressMonitor::RemoveDevice(const char* path)
{
    if (!path)
        return;
    {
        CDeviceMapGuard guard;
        if (!s_pMapKeyboardDevices)
            return;
        auto found = s_pMapKeyboardDevices->find(path);
        if (found == s_pMapKeyboardDevices->end())
            return;
        ForgetPartialRecord(found->second);
        close(found->second);
        s_pMapKeyboardDevices->erase(found);
        ++s_uiMapChanges;
    }
    if (s_bThreadStarted)
        pthread_kill(s_tMonitorThread, SIGUSR2);
}

void CKeyPressMonitor::Unload()
{
    {
        CDeviceMapGuard guard;
        if (s_pMapKeyboardDevices)
        {
            for (const auto& device : *s_pMapKeyboardDevices)
                close(device.second);
            delete s_pMapKeyboardDevices;
            s_pMapKeyboardDevices = nullptr;
        }
        PartialRecords().clear();
        delete s_pKeydownlist;
        s_pKeydownlist = nullptr;
    }
    if (s_bThreadStarted)
    {
        pthread_cancel(s_tMonitorThread);
        pthread_join(s_tMonitorThread, nullptr);
        sem_destroy(&s_semThreadStarted);
        s_bThreadStarted = false;
    }
    ClosePipe();
    s_bFinished = 1;
}

void CKeyPressMonitor::ClosePipe()
{
    if (s_bPipeWatched)
        XBridgeRemoveWakeupHandler(&KeyEventWakeupHandler, &KeyEventBlockHandler, s_aiKeyEventPipe[0], nullptr);
    s_bPipeWatched = false;
    for (int& fd : s_aiKeyEventPipe)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void CKeyPressMonitor::SigUSR2Handler(int /*signal*/) {}

void CKeyPressMonitor::ForgetPartialRecord(int fd) { PartialRecords().erase(fd); }

void* CKeyPressMonitor::MonitorThread(void* /*argument*/)
{
    XBridgeBlockSignalsForThread();

    // The wake-up signal stays blocked except inside the wait, which unblocks it atomically: one
    // sent while the set is being built is kept for the wait instead of being lost before it.
    sigset_t wakeupSignal;
    sigemptyset(&wakeupSignal);
    sigaddset(&wakeupSignal, SIGUSR2);
    sigset_t waitMask;
    pthread_sigmask(SIG_BLOCK, &wakeupSignal, &waitMask);
    sigdelset(&waitMask, SIGUSR2);

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = &SigUSR2Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the signal must end the wait
    sigaction(SIGUSR2, &action, nullptr);

    s_bFinished = 0;
    sem_post(&s_semThreadStarted);

    std::vector<pollfd> waitSet;
    while (s_bFinished.load() == 0)
    {
        waitSet.clear();
        uint64_t changes;
        {
            CDeviceMapGuard guard;
            changes = s_uiMapChanges;
            if (s_pMapKeyboardDevices)
                for (const auto& device : *s_pMapKeyboardDevices)
                    waitSet.push_back(pollfd{device.second, POLLIN, 0});
        }

        if (waitSet.empty())
        {
            // No keyboard: sleep until AddDevice signals.
            sigsuspend(&waitMask);
            continue;
        }

        if (ppoll(waitSet.data(), waitSet.size(), nullptr, &waitMask) < 0)
        {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "errno =%d\n", errno);
            return nullptr;
        }

        CDeviceMapGuard guard;
        // A descriptor removed meanwhile may have been closed and its number given to a device
        // added since: what the wait saw belongs to the old set, so build the set again.
        if (!s_pMapKeyboardDevices || changes != s_uiMapChanges)
            continue;
        for (auto device = s_pMapKeyboardDevices->begin(); device != s_pMapKeyboardDevices->end();)
        {
            const int fd = device->second;
            auto ready = std::find_if(waitSet.begin(), waitSet.end(),
                                      [fd](const pollfd& entry) { return entry.fd == fd && entry.revents != 0; });
            bool keep = true;
            if (ready != waitSet.end())
            {
                if (ready->revents & POLLNVAL)
                {
                    // Closed behind the map's back; the number may belong to another file by now.
                    ForgetPartialRecord(fd);
                    keep = false;
                }
                else if (!ReadKeyEvent(fd))
                {
                    // Unplugged, or a writer that went away: never wait on it again.
                    ForgetPartialRecord(fd);
                    close(fd);
                    keep = false;
                }
            }
            device = keep ? std::next(device) : s_pMapKeyboardDevices->erase(device);
        }
    }
    return nullptr;
}

bool CKeyPressMonitor::ReadKeyEvent(int fd)
{
    SPartialRecord& partial = PartialRecords()[fd];
    ssize_t count;
    do
        count = read(fd, partial.bytes + partial.count, sizeof(partial.bytes) - partial.count);
    while (count < 0 && errno == EINTR);
    if (count < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    if (count == 0)
        return false;
    partial.count += static_cast<size_t>(count);
    if (partial.count < sizeof(partial.bytes))
        return true;
    partial.count = 0;

    SInputEventRecord record;
    std::memcpy(&record, partial.bytes, sizeof(record));
    if (record.type != kEventTypeKey)
        return true;

    if (s_pKeydownlist)
    {
        auto held = std::find(s_pKeydownlist->begin(), s_pKeydownlist->end(), record.code);
        if (record.value != 0 && held == s_pKeydownlist->end())
            s_pKeydownlist->push_back(record.code);
        else if (record.value == 0 && held != s_pKeydownlist->end())
            s_pKeydownlist->erase(held);
    }

    // The server's thread dispatches it; when the pipe is full the event is dropped rather than
    // the thread kept waiting.
    const SKeyEvent event{record.code, record.value};
    ssize_t written;
    do
        written = write(s_aiKeyEventPipe[1], &event, sizeof(event));
    while (written < 0 && errno == EINTR);
    return true;
}

void CKeyPressMonitor::KeyEventBlockHandler(void* /*data*/, void* /*timeout*/, void* /*readMask*/) {}

void CKeyPressMonitor::KeyEventWakeupHandler(void* /*data*/, int result, void* readMask)
{
    const int fd = s_aiKeyEventPipe[0];
    if (result < 0 || fd < 0)
        return;
    if (readMask)
    {
        const uint64_t* words = static_cast<const uint64_t*>(readMask);
        if (!((words[fd / 64] >> (fd % 64)) & 1))
            return;
    }
    else if (!(result & XBRIDGE_READY_READ))
    {
        return;
    }

    SKeyEvent events[kKeyEventsPerWakeup];
    ssize_t count;
    do
        count = read(fd, events, sizeof(events));
    while (count < 0 && errno == EINTR);
    if (count <= 0)
        return;
    const PFN_KEY_STROKE keyStroke = s_pfnKeyStroke.load();
    for (size_t i = 0; keyStroke && i < static_cast<size_t>(count) / sizeof(SKeyEvent); ++i)
        keyStroke(events[i].code, events[i].value);
}
