#include "FakeXBridge.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <csignal>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>

namespace
{
struct SThreadRecord
{
    std::string firstCall;
    bool signalsBlocked = false;
};

// Never destroyed: the driver's detached threads may still call in while the process exits.
std::mutex& TableLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<SFakeWakeupRegistration>& Table()
{
    static auto* table = new std::vector<SFakeWakeupRegistration>;
    return *table;
}

std::map<pthread_t, SThreadRecord>& Threads()
{
    static auto* threads = new std::map<pthread_t, SThreadRecord>;
    return *threads;
}

void Record(const char* call, bool blockedSignals = false)
{
    std::lock_guard<std::mutex> guard(TableLock());
    SThreadRecord& record = Threads()[pthread_self()];
    if (record.firstCall.empty())
        record.firstCall = call;
    if (blockedSignals)
        record.signalsBlocked = true;
}

// The hold on thread starts; plain pthread objects, never destroyed.
pthread_mutex_t g_HoldLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_HoldReleased = PTHREAD_COND_INITIALIZER;
bool g_bHoldThreadStarts = false;

// What the server holds and has received.
struct SPosts
{
    std::vector<std::string> errorLog;
    std::vector<SFakeKeyEvent> keys;
    std::vector<SFakeMotionEvent> motions;
    std::vector<SFakeButtonEvent> buttons;
    std::function<void(const char*)> observer;
    int displayNumber = 0;
    std::map<void*, SFakeAcceleration> acceleration;
    int dpiHorizontal = 96;
    int dpiVertical = 96;
    int mapFirst = 1;
    int mapThird = 3;
};

SPosts& Posts()
{
    static auto* posts = new SPosts;
    return *posts;
}

const SFakeAcceleration kDefaultAcceleration{2, 1, 4};

// A device's acceleration, at the server's default until set; call with the table lock held.
SFakeAcceleration& AccelerationOf(void* device)
{
    auto found = Posts().acceleration.find(device);
    if (found == Posts().acceleration.end())
        found = Posts().acceleration.emplace(device, kDefaultAcceleration).first;
    return found->second;
}

void Observe(const char* call)
{
    std::function<void(const char*)> observer;
    {
        std::lock_guard<std::mutex> guard(TableLock());
        observer = Posts().observer;
    }
    if (observer)
        observer(call);
}

// The server's input lock: recursive, as the server's own is for one thread.
pthread_mutex_t g_InputLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
thread_local int t_InputLockDepth = 0;

bool Same(const SFakeWakeupRegistration& a, const SFakeWakeupRegistration& b)
{
    return a.wakeup == b.wakeup && a.block == b.block && a.fd == b.fd && a.data == b.data;
}

bool IsRegistered(const SFakeWakeupRegistration& registration)
{
    std::lock_guard<std::mutex> guard(TableLock());
    return std::any_of(Table().begin(), Table().end(),
                       [&](const SFakeWakeupRegistration& r) { return Same(r, registration); });
}
}  // namespace

extern "C" void XBridgeRegisterWakeupHandler(XBridgeWakeupHandlerProc wakeup, XBridgeBlockHandlerProc block, int fd,
                                             void* data)
{
    Record("XBridgeRegisterWakeupHandler");
    std::lock_guard<std::mutex> guard(TableLock());
    Table().push_back(SFakeWakeupRegistration{wakeup, block, fd, data});
}

extern "C" void XBridgeRemoveWakeupHandler(XBridgeWakeupHandlerProc wakeup, XBridgeBlockHandlerProc block, int fd,
                                           void* data)
{
    Record("XBridgeRemoveWakeupHandler");
    std::lock_guard<std::mutex> guard(TableLock());
    const SFakeWakeupRegistration key{wakeup, block, fd, data};
    auto& table = Table();
    auto found = std::find_if(table.begin(), table.end(), [&](const SFakeWakeupRegistration& r) { return Same(r, key); });
    if (found != table.end())
        table.erase(found);
}

extern "C" int XBridgeBlockSIGIO(void)
{
    Record("XBridgeBlockSIGIO");
    pthread_mutex_lock(&g_InputLock);
    return t_InputLockDepth++;
}

extern "C" void XBridgeUnblockSIGIO(int /*previous*/)
{
    Record("XBridgeUnblockSIGIO");
    if (t_InputLockDepth == 0)
        return;
    --t_InputLockDepth;
    pthread_mutex_unlock(&g_InputLock);
}

extern "C" int XBridgeBlockSignalsForThread(void)
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGALRM, SIGVTALRM, SIGWINCH, SIGIO, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
        sigaddset(&signals, signal);
    const int result = pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    Record("XBridgeBlockSignalsForThread", result == 0);
    pthread_mutex_lock(&g_HoldLock);
    while (g_bHoldThreadStarts)
        pthread_cond_wait(&g_HoldReleased, &g_HoldLock);
    pthread_mutex_unlock(&g_HoldLock);
    return result;
}

extern "C" void XBridgeInitialize(void) { Record("XBridgeInitialize"); }

extern "C" void XBridgeSleepForNanoseconds(long nanoseconds)
{
    Record("XBridgeSleepForNanoseconds");
    timespec left{0, nanoseconds};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

extern "C" void XBridgeLogError(const char* text)
{
    Record("XBridgeLogError");
    std::lock_guard<std::mutex> guard(TableLock());
    Posts().errorLog.push_back(text ? text : "");
}

extern "C" int XBridgeGetDisplayNumber(void)
{
    Record("XBridgeGetDisplayNumber");
    std::lock_guard<std::mutex> guard(TableLock());
    return Posts().displayNumber;
}

extern "C" void XBridgePostKeyboardEvent(unsigned int keyCode, int pressed, int unused)
{
    Record("XBridgePostKeyboardEvent");
    const int state = XBridgeBlockSIGIO();
    Observe("XBridgePostKeyboardEvent");
    {
        std::lock_guard<std::mutex> guard(TableLock());
        Posts().keys.push_back(SFakeKeyEvent{keyCode, pressed, unused});
    }
    XBridgeUnblockSIGIO(state);
}

extern "C" int XBridgeGetButtonMapping(void* /*device*/)
{
    Record("XBridgeGetButtonMapping");
    std::lock_guard<std::mutex> guard(TableLock());
    const SPosts& server = Posts();
    if (server.mapFirst == 1 && server.mapThird == 3)
        return 1;
    if (server.mapFirst == 3 && server.mapThird == 1)
        return 2;
    return 0;
}

extern "C" void XBridgeGetAccelerationValues(void* device, int* numerator, int* denominator, int* threshold)
{
    Record("XBridgeGetAccelerationValues");
    std::lock_guard<std::mutex> guard(TableLock());
    const SFakeAcceleration& acceleration = AccelerationOf(device);
    if (numerator)
        *numerator = acceleration.numerator;
    if (denominator)
        *denominator = acceleration.denominator;
    if (threshold)
        *threshold = acceleration.threshold;
}

extern "C" void XBridgeSetAccelerationValues(void* device, int numerator, int denominator, int threshold)
{
    Record("XBridgeSetAccelerationValues");
    std::lock_guard<std::mutex> guard(TableLock());
    AccelerationOf(device) = SFakeAcceleration{numerator, denominator, threshold};
}

extern "C" int XBridgeGetThreshold(void* device)
{
    Record("XBridgeGetThreshold");
    std::lock_guard<std::mutex> guard(TableLock());
    return AccelerationOf(device).threshold;
}

extern "C" void XBridgeDisableAcceleration(void* device)
{
    Record("XBridgeDisableAcceleration");
    std::lock_guard<std::mutex> guard(TableLock());
    AccelerationOf(device).numerator = 0;
}

extern "C" void XBridgeGetDisplayDPI(int* horizontal, int* vertical)
{
    Record("XBridgeGetDisplayDPI");
    std::lock_guard<std::mutex> guard(TableLock());
    if (horizontal)
        *horizontal = Posts().dpiHorizontal;
    if (vertical)
        *vertical = Posts().dpiVertical;
}

extern "C" void XBridgePostMotionEvent(void* device, int x, int y)
{
    Record("XBridgePostMotionEvent");
    const int state = XBridgeBlockSIGIO();
    Observe("XBridgePostMotionEvent");
    {
        std::lock_guard<std::mutex> guard(TableLock());
        // The server's Y grows downward; negated as an unsigned word so that no value traps.
        const int serverY = static_cast<int>(0u - static_cast<unsigned>(y));
        Posts().motions.push_back(SFakeMotionEvent{device, x, serverY, AccelerationOf(device)});
    }
    XBridgeUnblockSIGIO(state);
}

extern "C" void XBridgePostButtonEvent(void* device, int button, int pressed)
{
    Record("XBridgePostButtonEvent");
    const int state = XBridgeBlockSIGIO();
    Observe("XBridgePostButtonEvent");
    {
        std::lock_guard<std::mutex> guard(TableLock());
        Posts().buttons.push_back(SFakeButtonEvent{device, button, pressed});
    }
    XBridgeUnblockSIGIO(state);
}

extern "C" void XBridgePostScrollWithButtonEvents(void* device, int button, int count)
{
    Record("XBridgePostScrollWithButtonEvents");
    const int state = XBridgeBlockSIGIO();
    if (count > 0)
        Observe("XBridgePostScrollWithButtonEvents");
    for (int step = 0; step < count; ++step)
    {
        std::lock_guard<std::mutex> guard(TableLock());
        Posts().buttons.push_back(SFakeButtonEvent{device, button, 1});
        Posts().buttons.push_back(SFakeButtonEvent{device, button, 0});
    }
    XBridgeUnblockSIGIO(state);
}

std::vector<SFakeWakeupRegistration> CFakeXBridge::Registrations()
{
    std::lock_guard<std::mutex> guard(TableLock());
    return Table();
}

int CFakeXBridge::RegistrationCount(int fd)
{
    std::lock_guard<std::mutex> guard(TableLock());
    return static_cast<int>(
        std::count_if(Table().begin(), Table().end(), [fd](const SFakeWakeupRegistration& r) { return r.fd == fd; }));
}

void CFakeXBridge::ClearRegistrations()
{
    std::lock_guard<std::mutex> guard(TableLock());
    Table().clear();
}

int CFakeXBridge::DispatchReadable(int timeoutMs)
{
    const std::vector<SFakeWakeupRegistration> registrations = Registrations();
    std::vector<pollfd> fds;
    for (const SFakeWakeupRegistration& r : registrations)
        fds.push_back(pollfd{r.fd, POLLIN, 0});
    if (fds.empty() || poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return 0;
    int calls = 0;
    for (size_t i = 0; i < fds.size(); ++i)
    {
        if (!(fds[i].revents & POLLIN))
            continue;
        // An earlier handler may have removed this one meanwhile.
        if (!IsRegistered(registrations[i]))
            continue;
        registrations[i].wakeup(registrations[i].data, XBRIDGE_READY_READ, nullptr);
        ++calls;
    }
    return calls;
}

void CFakeXBridge::WakeAll(int result, void* readMask)
{
    for (const SFakeWakeupRegistration& r : Registrations())
        r.wakeup(r.data, result, readMask);
}

int CFakeXBridge::InputLockDepth() { return t_InputLockDepth; }

bool CFakeXBridge::InputLockTaken()
{
    bool held = false;
    std::thread helper([&held] {
        if (pthread_mutex_trylock(&g_InputLock) == 0)
            pthread_mutex_unlock(&g_InputLock);
        else
            held = true;
    });
    helper.join();
    return held;
}

bool CFakeXBridge::SignalsBlockedOn(pthread_t thread)
{
    std::lock_guard<std::mutex> guard(TableLock());
    auto found = Threads().find(thread);
    return found != Threads().end() && found->second.signalsBlocked;
}

std::string CFakeXBridge::FirstCallOf(pthread_t thread)
{
    std::lock_guard<std::mutex> guard(TableLock());
    auto found = Threads().find(thread);
    return found == Threads().end() ? std::string() : found->second.firstCall;
}

void CFakeXBridge::HoldThreadStarts(bool hold)
{
    pthread_mutex_lock(&g_HoldLock);
    g_bHoldThreadStarts = hold;
    pthread_cond_broadcast(&g_HoldReleased);
    pthread_mutex_unlock(&g_HoldLock);
}

std::vector<std::string> CFakeXBridge::ErrorLog()
{
    std::lock_guard<std::mutex> guard(TableLock());
    return Posts().errorLog;
}

std::vector<SFakeKeyEvent> CFakeXBridge::KeyEvents()
{
    std::lock_guard<std::mutex> guard(TableLock());
    return Posts().keys;
}

std::vector<SFakeMotionEvent> CFakeXBridge::MotionEvents()
{
    std::lock_guard<std::mutex> guard(TableLock());
    return Posts().motions;
}

std::vector<SFakeButtonEvent> CFakeXBridge::ButtonEvents()
{
    std::lock_guard<std::mutex> guard(TableLock());
    return Posts().buttons;
}

void CFakeXBridge::ClearPosts()
{
    std::lock_guard<std::mutex> guard(TableLock());
    Posts().errorLog.clear();
    Posts().keys.clear();
    Posts().motions.clear();
    Posts().buttons.clear();
}

void CFakeXBridge::SetPostObserver(std::function<void(const char* call)> observer)
{
    std::lock_guard<std::mutex> guard(TableLock());
    Posts().observer = std::move(observer);
}

void CFakeXBridge::SetDisplayNumber(int number)
{
    std::lock_guard<std::mutex> guard(TableLock());
    Posts().displayNumber = number;
}

void CFakeXBridge::ResetServer()
{
    std::lock_guard<std::mutex> guard(TableLock());
    SPosts& server = Posts();
    server.acceleration.clear();
    server.dpiHorizontal = 96;
    server.dpiVertical = 96;
    server.mapFirst = 1;
    server.mapThird = 3;
}

SFakeAcceleration CFakeXBridge::Acceleration(void* device)
{
    std::lock_guard<std::mutex> guard(TableLock());
    return AccelerationOf(device);
}

void CFakeXBridge::SetAcceleration(void* device, SFakeAcceleration acceleration)
{
    std::lock_guard<std::mutex> guard(TableLock());
    AccelerationOf(device) = acceleration;
}

void CFakeXBridge::SetDisplayDPI(int horizontal, int vertical)
{
    std::lock_guard<std::mutex> guard(TableLock());
    Posts().dpiHorizontal = horizontal;
    Posts().dpiVertical = vertical;
}

void CFakeXBridge::SetCorePointerButtonMap(int first, int third)
{
    std::lock_guard<std::mutex> guard(TableLock());
    Posts().mapFirst = first;
    Posts().mapThird = third;
}
