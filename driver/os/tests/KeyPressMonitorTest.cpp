#include "FakeSysfs.h"
#include "FakeXBridge.h"
#include "KeyPressMonitor.h"
#include "RecordingKeyStroke.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
const auto kBound = std::chrono::seconds(10);
const uint16_t kKey = 1;
const uint16_t kSync = 0;
const uint16_t kMisc = 4;

struct SStroke
{
    int keyCode;
    int pressed;
    bool operator==(const SStroke& other) const { return keyCode == other.keyCode && pressed == other.pressed; }
};

std::ostream& operator<<(std::ostream& out, const SStroke& stroke)
{
    return out << "(" << stroke.keyCode << ", " << stroke.pressed << ")";
}

// One record as an event device delivers it: time, type, code, value.
std::string Record(uint16_t type, uint16_t code, int32_t value)
{
    std::string bytes(24, '\0');
    const int64_t time[2] = {1700000000, 250000};
    std::memcpy(&bytes[0], time, sizeof(time));
    std::memcpy(&bytes[16], &type, sizeof(type));
    std::memcpy(&bytes[18], &code, sizeof(code));
    std::memcpy(&bytes[20], &value, sizeof(value));
    return bytes;
}

// Waits for condition with a generous bound, looking again every millisecond.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The file a descriptor of this process names now ("" when it is not open).
std::string OpenFileOf(int fd)
{
    char target[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
    return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
}

size_t EntriesIn(const char* directory)
{
    size_t count = 0;
    if (DIR* dir = opendir(directory))
    {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

CKeyPressMonitor* Monitor() { return CKeyPressMonitor::GetInstance(); }

// The monitor over a fake sysfs tree whose event devices are FIFOs; the test's thread plays the
// server's thread and dispatches the key-event pipe as the server's main loop would.
class KeyboardMonitorTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        // A write to a FIFO whose reader the monitor dropped must fail, not end the test.
        signal(SIGPIPE, SIG_IGN);
        CFakeXBridge::ClearRegistrations();
        CRecordedKeyStrokes::Clear();
        CKeyPressMonitor::SetKeyStrokeHandler(&QelvBridgeKeyStroke);
        m_pTree.reset(new CFakeSysfsTree);
    }
    void TearDown() override
    {
        CFakeXBridge::HoldThreadStarts(false);
        Monitor()->Unload();
        for (int fd : m_Writers)
            close(fd);
    }

    std::string AddKeyboard(const std::string& event, const std::string& input)
    {
        return m_pTree->AddEventDevice(input, event, "AT Translated Set 2 keyboard\n");
    }

    // The device side of a FIFO; it opens only once the monitor holds the reading side.
    int OpenWriter(const std::string& node)
    {
        const int fd = open(node.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_LE(0, fd) << node << " is not open for reading";
        if (fd >= 0)
            m_Writers.push_back(fd);
        return fd;
    }

    static void Write(int writer, const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            pollfd entry{writer, POLLOUT, 0};
            ASSERT_EQ(1, poll(&entry, 1, 10000)) << "the FIFO is not drained";
            const ssize_t n = write(writer, bytes.data() + done, bytes.size() - done);
            ASSERT_LT(0, n);
            done += static_cast<size_t>(n);
        }
    }
    static void Type(int writer, uint16_t type, uint16_t code, int32_t value) { Write(writer, Record(type, code, value)); }

    // Dispatches the key-event pipe on this thread until count strokes in all have arrived.
    static bool DispatchUntil(size_t count)
    {
        return WaitUntil([count] {
            CFakeXBridge::DispatchReadable(10);
            return CRecordedKeyStrokes::Count() >= count;
        });
    }

    static std::vector<SStroke> Strokes()
    {
        std::vector<SStroke> strokes;
        for (const SRecordedKeyStroke& stroke : CRecordedKeyStrokes::All())
            strokes.push_back(SStroke{stroke.keyCode, stroke.pressed});
        return strokes;
    }

    static std::map<std::string, int> Devices()
    {
        pthread_mutex_lock(&CKeyPressMonitor::s_mDeviceMapLock);
        std::map<std::string, int> devices;
        if (CKeyPressMonitor::s_pMapKeyboardDevices)
            devices = *CKeyPressMonitor::s_pMapKeyboardDevices;
        pthread_mutex_unlock(&CKeyPressMonitor::s_mDeviceMapLock);
        return devices;
    }
    static std::vector<uint16_t> KeysDown()
    {
        pthread_mutex_lock(&CKeyPressMonitor::s_mDeviceMapLock);
        std::vector<uint16_t> keys;
        if (CKeyPressMonitor::s_pKeydownlist)
            keys.assign(CKeyPressMonitor::s_pKeydownlist->begin(), CKeyPressMonitor::s_pKeydownlist->end());
        pthread_mutex_unlock(&CKeyPressMonitor::s_mDeviceMapLock);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // The registered descriptor of the key-event pipe, or -1.
    static int WatchedPipe()
    {
        for (const SFakeWakeupRegistration& registration : CFakeXBridge::Registrations())
            if (registration.wakeup == &CKeyPressMonitor::KeyEventWakeupHandler)
                return registration.fd;
        return -1;
    }

    std::unique_ptr<CFakeSysfsTree> m_pTree;
    std::vector<int> m_Writers;
};

TEST_F(KeyboardMonitorTest, FindsTheKeyboardsAmongTheInputDevicesByName)
{
    struct SInputDevice
    {
        const char* input;
        const char* event;
        std::string name;
        bool watched;
    };
    const SInputDevice devices[] = {
        {"input0", "event0", "AT Translated Set 2 keyboard\n", true},
        {"input1", "event1", "USB KEYBOARD\n", true},
        {"input2", "event2", "Power Button\n", false},
        {"input3", "event3", "Logitech KeyBoard", true},  // no newline
        {"input4", "event4", "keyboard" + std::string(3000, 'k') + "\n", true},
        {"input5", "event5", std::string(1100, 'x') + " keyboard\n", false},  // past what is read
        // A keyboard name on an entry that is no event device: never looked at.
        {"input6", "mouse0", "Wireless Keyboard Touchpad\n", false},
    };
    std::set<std::string> expected;
    for (const SInputDevice& device : devices)
    {
        const std::string node = m_pTree->AddEventDevice(device.input, device.event, device.name);
        if (device.watched)
            expected.insert(node);
    }
    // A device link of the longest readable length: only its last component counts.
    const std::string node7 = m_pTree->AddEventDevice("input7", "event7", "Sleep Button\n");
    std::string longTarget;
    while (longTarget.size() + 2 + 7 <= CKeyPressMonitor::kMaxLinkSize)
        longTarget += "a/";
    longTarget += std::string(CKeyPressMonitor::kMaxLinkSize - longTarget.size() - 7, 'b') + "/input0";
    ASSERT_EQ(CKeyPressMonitor::kMaxLinkSize, longTarget.size());
    m_pTree->SetEventDeviceLink("event7", longTarget);
    expected.insert(node7);
    // A keyboard whose event node is missing, and an entry whose device has gone.
    const std::string node8 = m_pTree->AddEventDevice("input8", "event8", "keyboard\n");
    std::filesystem::remove(node8);
    m_pTree->AddDanglingEventEntry("event9");

    testing::internal::CaptureStderr();
    EXPECT_EQ(1, Monitor()->Initialize());
    const std::string errors = testing::internal::GetCapturedStderr();

    std::set<std::string> watched;
    for (const auto& device : Devices())
        watched.insert(device.first);
    EXPECT_EQ(expected, watched);
    EXPECT_EQ("can't open the link file: " + CFakeSysfsTree::InputClassDir() + "/event9/device\n", errors);
}

TEST_F(KeyboardMonitorTest, WithoutKeyboardsTheThreadWaitsForADeviceAddedLater)
{
    std::filesystem::remove_all(CFakeSysfsTree::InputClassDir());
    const std::string node = CFakeSysfsTree::EventNodePath("event4");
    std::filesystem::create_directories(std::filesystem::path(node).parent_path());
    ASSERT_EQ(0, mkfifo(node.c_str(), 0600));

    ASSERT_EQ(1, Monitor()->Initialize());
    EXPECT_TRUE(Devices().empty());
    ASSERT_TRUE(WaitUntil([] { return CKeyPressMonitor::s_bFinished == 0; }));

    ASSERT_EQ(0, Monitor()->AddDevice(node.c_str()));
    const int writer = OpenWriter(node);
    Type(writer, kKey, 57, 1);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ((std::vector<SStroke>{{57, 1}}), Strokes());
}

TEST_F(KeyboardMonitorTest, KeyEventsReachTheServersThreadAndTheKeyDownList)
{
    const std::string nodes[] = {AddKeyboard("event0", "input0"), AddKeyboard("event1", "input1")};
    ASSERT_EQ(1, Monitor()->Initialize());
    const int writers[] = {OpenWriter(nodes[0]), OpenWriter(nodes[1])};

    struct SStep
    {
        int keyboard;
        uint16_t type;
        uint16_t code;
        int32_t value;
        std::vector<uint16_t> keysDown;  // after the step; checked when the step forwards a key
    };
    const SStep steps[] = {
        {0, kKey, 30, 1, {30}},
        {0, kKey, 30, 2, {30}},  // held: a repeat adds no second entry
        {0, kSync, 0, 0, {}},
        {0, kMisc, 4, 30, {}},
        {1, kKey, 42, 1, {30, 42}},
        {0, kKey, 30, 2, {30, 42}},
        {0, kKey, 30, 0, {42}},
        {1, kKey, 42, 0, {}},
    };
    std::vector<SStroke> expected;
    for (const SStep& step : steps)
    {
        Type(writers[step.keyboard], step.type, step.code, step.value);
        if (step.type != kKey)
            continue;
        expected.push_back(SStroke{step.code, step.value});
        ASSERT_TRUE(DispatchUntil(expected.size()));
        EXPECT_EQ(step.keysDown, KeysDown()) << "after " << expected.back();
    }
    // Nothing but the key records came through, in order, and all on the dispatching thread.
    EXPECT_EQ(expected, Strokes());
    for (const SRecordedKeyStroke& stroke : CRecordedKeyStrokes::All())
    {
        EXPECT_TRUE(pthread_equal(pthread_self(), stroke.thread));
        EXPECT_FALSE(pthread_equal(CKeyPressMonitor::s_tMonitorThread, stroke.thread));
    }
}

TEST_F(KeyboardMonitorTest, RecordsThatArriveInPiecesAreJoined)
{
    const std::string nodes[] = {AddKeyboard("event0", "input0"), AddKeyboard("event1", "input1")};
    ASSERT_EQ(1, Monitor()->Initialize());
    const int writers[] = {OpenWriter(nodes[0]), OpenWriter(nodes[1])};

    const std::string press = Record(kKey, 30, 1);
    Write(writers[0], press.substr(0, 10));
    // The other keyboard stays watched while one holds part of a record.
    Type(writers[1], kKey, 31, 1);
    ASSERT_TRUE(DispatchUntil(1));
    Write(writers[0], press.substr(10));
    ASSERT_TRUE(DispatchUntil(2));
    // The stream stays aligned on whole records.
    Write(writers[0], Record(kKey, 30, 0) + Record(kKey, 31, 0).substr(0, 1));
    Write(writers[1], Record(kKey, 31, 0));
    ASSERT_TRUE(DispatchUntil(4));
    EXPECT_EQ((std::vector<SStroke>{{31, 1}, {30, 1}, {30, 0}, {31, 0}}), Strokes());
}

TEST_F(KeyboardMonitorTest, AKeyboardAtEndOfFileIsClosedAndDroppedAndTheOthersStayWatched)
{
    const std::string nodes[] = {AddKeyboard("event0", "input0"), AddKeyboard("event1", "input1")};
    ASSERT_EQ(1, Monitor()->Initialize());
    const int writers[] = {OpenWriter(nodes[0]), OpenWriter(nodes[1])};
    const int unplugged = Devices().at(nodes[0]);
    ASSERT_NE(std::string::npos, OpenFileOf(unplugged).find(nodes[0]));

    // A short record, then the device goes away.
    Write(writers[0], Record(kKey, 30, 1).substr(0, 5));
    close(writers[0]);
    m_Writers.erase(std::find(m_Writers.begin(), m_Writers.end(), writers[0]));
    ASSERT_TRUE(WaitUntil([&] { return Devices().count(nodes[0]) == 0; }));
    EXPECT_EQ(std::string::npos, OpenFileOf(unplugged).find(nodes[0]));

    Type(writers[1], kKey, 44, 1);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ((std::vector<SStroke>{{44, 1}}), Strokes());
    EXPECT_EQ(1u, Devices().size());
}

TEST_F(KeyboardMonitorTest, AddAndRemoveDevices)
{
    const std::string node = m_pTree->AddEventDevice("input0", "event0", "Power Button\n");
    const std::string missing = CFakeSysfsTree::EventNodePath("event7");

    // Before the monitor runs there is no thread to watch a device: refused at once.
    EXPECT_EQ(-1, Monitor()->AddDevice(node.c_str()));
    Monitor()->RemoveDevice(node.c_str());
    EXPECT_EQ(nullptr, CKeyPressMonitor::s_pMapKeyboardDevices);

    ASSERT_EQ(1, Monitor()->Initialize());
    EXPECT_TRUE(Devices().empty());
    EXPECT_EQ(-1, Monitor()->AddDevice(missing.c_str()));
    EXPECT_TRUE(Devices().empty());

    ASSERT_EQ(0, Monitor()->AddDevice(node.c_str()));
    const int first = Devices().at(node);
    const size_t openFiles = EntriesIn("/proc/self/fd");
    // The same path again keeps the first descriptor and closes the new one.
    ASSERT_EQ(0, Monitor()->AddDevice(node.c_str()));
    EXPECT_EQ(first, Devices().at(node));
    EXPECT_EQ(openFiles, EntriesIn("/proc/self/fd"));

    Monitor()->RemoveDevice(missing.c_str());
    EXPECT_EQ(1u, Devices().size());
    Monitor()->RemoveDevice(node.c_str());
    EXPECT_TRUE(Devices().empty());
    EXPECT_EQ(std::string::npos, OpenFileOf(first).find(node));

    // The thread waits on whatever is watched now.
    ASSERT_EQ(0, Monitor()->AddDevice(node.c_str()));
    Type(OpenWriter(node), kKey, 2, 1);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ((std::vector<SStroke>{{2, 1}}), Strokes());
}

TEST_F(KeyboardMonitorTest, AddDeviceGivesUpWhenTheThreadDoesNotStart)
{
    const std::string node = AddKeyboard("event0", "input0");
    CFakeXBridge::HoldThreadStarts(true);
    // The thread is created but never gets to its wait: the scan adds nothing, and it ends.
    ASSERT_EQ(1, Monitor()->Initialize());
    EXPECT_TRUE(Devices().empty());
    EXPECT_EQ(1, CKeyPressMonitor::s_bFinished.load());
    EXPECT_EQ(-1, Monitor()->AddDevice(node.c_str()));
    EXPECT_TRUE(Devices().empty());

    CFakeXBridge::HoldThreadStarts(false);
    ASSERT_TRUE(WaitUntil([] { return CKeyPressMonitor::s_bFinished == 0; }));
    ASSERT_EQ(0, Monitor()->AddDevice(node.c_str()));
    Type(OpenWriter(node), kKey, 16, 1);
    ASSERT_TRUE(DispatchUntil(1));
}

TEST_F(KeyboardMonitorTest, UnloadUnderTheServersInputLockEndsTheWaitingThreadAndInitializeStartsAgain)
{
    const std::string nodes[] = {AddKeyboard("event0", "input0"), AddKeyboard("event1", "input1")};
    ASSERT_EQ(1, Monitor()->Initialize());
    const pthread_t firstThread = CKeyPressMonitor::s_tMonitorThread;
    EXPECT_EQ(0, CKeyPressMonitor::s_bFinished.load());
    EXPECT_EQ("XBridgeBlockSignalsForThread", CFakeXBridge::FirstCallOf(firstThread));
    EXPECT_TRUE(CFakeXBridge::SignalsBlockedOn(firstThread));
    const int pipe = WatchedPipe();
    ASSERT_LE(0, pipe);
    EXPECT_EQ(1, CFakeXBridge::RegistrationCount(pipe));
    const int writers[] = {OpenWriter(nodes[0]), OpenWriter(nodes[1])};
    const std::map<std::string, int> devices = Devices();
    ASSERT_EQ(2u, devices.size());

    // The server's thread holds the input lock, as in its device control, and does not dispatch:
    // the monitor still reads the keyboards, and Unload still ends it.
    const int inputState = XBridgeBlockSIGIO();
    Type(writers[0], kKey, 30, 1);
    pollfd waiting{pipe, POLLIN, 0};
    EXPECT_EQ(1, poll(&waiting, 1, 10000));
    EXPECT_TRUE(WaitUntil([] { return KeysDown() == std::vector<uint16_t>{30}; }));
    Type(writers[1], kKey, 31, 1);
    EXPECT_TRUE(WaitUntil([] { return KeysDown() == std::vector<uint16_t>{30, 31}; }));
    Monitor()->Unload();
    XBridgeUnblockSIGIO(inputState);

    EXPECT_EQ(1, CKeyPressMonitor::s_bFinished.load());
    EXPECT_EQ(nullptr, CKeyPressMonitor::s_pMapKeyboardDevices);
    EXPECT_EQ(nullptr, CKeyPressMonitor::s_pKeydownlist);
    EXPECT_EQ(-1, WatchedPipe());
    for (const auto& device : devices)
        EXPECT_EQ(std::string::npos, OpenFileOf(device.second).find(device.first));
    EXPECT_EQ(std::string::npos, OpenFileOf(pipe).find("pipe:"));
    EXPECT_EQ(0u, CRecordedKeyStrokes::Count());

    // A new start finds the keyboards again, with a new thread.
    ASSERT_EQ(1, Monitor()->Initialize());
    EXPECT_EQ(2u, Devices().size());
    EXPECT_EQ("XBridgeBlockSignalsForThread", CFakeXBridge::FirstCallOf(CKeyPressMonitor::s_tMonitorThread));
    Type(writers[1], kKey, 31, 0);
    ASSERT_TRUE(DispatchUntil(1));
    EXPECT_EQ((std::vector<SStroke>{{31, 0}}), Strokes());
}

TEST_F(KeyboardMonitorTest, AFullPipeDropsKeyEventsInsteadOfStallingTheThread)
{
    const std::string node = AddKeyboard("event0", "input0");
    ASSERT_EQ(1, Monitor()->Initialize());
    const int writer = OpenWriter(node);

    // Far more held-key repeats than the pipe holds, with nobody dispatching.
    const int kRepeats = 12000;
    const std::string repeat = Record(kKey, 30, 2);
    std::string burst;
    for (int i = 0; i < 100; ++i)
        burst += repeat;
    for (int i = 0; i < kRepeats / 100; ++i)
        Write(writer, burst);
    ASSERT_TRUE(WaitUntil([writer] {
        int unread = -1;
        return ioctl(writer, FIONREAD, &unread) == 0 && unread == 0;
    })) << "the monitor stopped reading";

    while (CFakeXBridge::DispatchReadable(0) > 0)
    {
    }
    const size_t forwarded = CRecordedKeyStrokes::Count();
    EXPECT_LT(0u, forwarded);
    EXPECT_GT(static_cast<size_t>(kRepeats), forwarded);

    // Once the server catches up the keyboard is forwarded again.
    Type(writer, kKey, 30, 0);
    ASSERT_TRUE(WaitUntil([] {
        CFakeXBridge::DispatchReadable(10);
        const std::vector<SStroke> strokes = Strokes();
        return !strokes.empty() && strokes.back() == SStroke{30, 0};
    }));
    EXPECT_TRUE(KeysDown().empty());
}

TEST_F(KeyboardMonitorTest, AFailedWaitIsReportedAndEndsTheThread)
{
    AddKeyboard("event0", "input0");
    AddKeyboard("event1", "input1");
    const size_t threadsBefore = EntriesIn("/proc/self/task");
    ASSERT_EQ(1, Monitor()->Initialize());
    ASSERT_EQ(threadsBefore + 1, EntriesIn("/proc/self/task"));

    int errors[2];
    ASSERT_EQ(0, pipe2(errors, O_CLOEXEC));
    const int savedStderr = dup(STDERR_FILENO);
    ASSERT_LE(0, savedStderr);
    ASSERT_EQ(STDERR_FILENO, dup2(errors[1], STDERR_FILENO));

    // The wait refuses more descriptors than the process may have open: two keyboards, one allowed
    // (enough for this thread's own wait on one descriptor).
    rlimit limit;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
    rlimit lowered = limit;
    lowered.rlim_cur = 1;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
    pthread_kill(CKeyPressMonitor::s_tMonitorThread, SIGUSR2);
    pollfd message{errors[0], POLLIN, 0};
    const int ready = poll(&message, 1, 10000);
    setrlimit(RLIMIT_NOFILE, &limit);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(errors[1]);

    ASSERT_EQ(1, ready);
    char text[64] = {};
    ASSERT_LT(0, read(errors[0], text, sizeof(text) - 1));
    close(errors[0]);
    EXPECT_STREQ("errno =22\n", text);
    EXPECT_TRUE(WaitUntil([&] { return EntriesIn("/proc/self/task") == threadsBefore; }));
}

}  // namespace
