// The core's side of the seam in-process, over the fake X server and the emulated device on a
// pseudo-terminal: the driver's start and stop, the master device, the bytes read, key strokes,
// re-detection, the device-path file, and the lock order of every entry.
#include "QelvBridge.h"

#include "EmulatedPS2Touchpad.h"
#include "FakeXBridge.h"
#include "KernelFile.h"
#include "KernelServer.h"
#include "KeyPressMonitor.h"
#include "MillisecondClock.h"
#include "OsTimer.h"
#include "PS2PDPort.h"
#include "PrivateBus.h"
#include "RegistryHive.h"
#include "TPDriver.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Touchpad = CEmulatedPS2Touchpad;

const char* const kParameters = "HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Parameters,";

CTPDriver* Instance() { return dynamic_cast<CTPDriver*>(CosDriver::GetInstance()); }

// The reads in the log since the last call: "CR 3D" a status read, "R 08" a data read.
std::vector<std::string> Reads(CKbcTransactionLogger* log)
{
    std::vector<std::string> entries;
    uint32_t word;
    while (log->GetKTLControlData(word))
    {
        if (!(word >> 10 & 1))
            continue;
        char text[16];
        const bool command = (word >> 8 & 3) == CKbcTransactionInfo::ePortCommand;
        std::snprintf(text, sizeof(text), "%s%s %02X", command ? "C" : "", "R", word & 0xFF);
        entries.push_back(text);
    }
    return entries;
}

std::vector<uint8_t> Mouse(int dx, int dy, bool left = false)
{
    Touchpad::SRelativeReport report;
    report.dx = dx;
    report.dy = dy;
    report.left = left;
    return Touchpad::RelativeReport(report);
}

struct SHookCall
{
    uint32_t scanCode;
    uint32_t release;
    int inputLockDepth;
};
std::vector<SHookCall> g_HookCalls;

int RecordingHook(uint32_t scanCode, uint32_t release, uint32_t /*time*/, void* /*data*/)
{
    g_HookCalls.push_back(SHookCall{scanCode, release, CFakeXBridge::InputLockDepth()});
    return 0;
}

class CCountingTimer : public CosTimer
{
public:
    void OnTimerTick() override { ++m_iTicks; }
    std::atomic<int> m_iTicks{0};
};

std::atomic<uint64_t> g_Clock{0};
uint64_t TestClock() { return g_Clock; }

template <class Predicate>
bool WaitFor(Predicate predicate, int milliseconds = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!predicate())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
}  // namespace

class QelvBridgeTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        CFakeXBridge::ResetServer();
        CFakeXBridge::ClearPosts();
        m_pStatic = Instance();
        ASSERT_NE(nullptr, m_pStatic) << "the driver made at load";
    }
    void TearDown() override
    {
        if (m_pDevice)
            QelvBridgeDeleteMasterPointingDevice(m_pDevice);
        QelvBridgeDeleteDriver();
        if (m_iFd >= 0)
            close(m_iFd);
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcRegistryHive = nullptr;
        delete CRegistryHive::s_pcPrevRegistryHive;
        CRegistryHive::s_pcPrevRegistryHive = nullptr;
    }

    void Start()
    {
        const int state = XBridgeBlockSIGIO();
        QelvBridgeCreateDriver(0);
        XBridgeUnblockSIGIO(state);
    }

    // The master device on the emulated device, opened as the server opens it.
    void MakeMaster()
    {
        m_iFd = open(m_Pad.SlavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
        ASSERT_GE(m_iFd, 0);
        m_pDevice = QelvBridgeCreateMasterPointingDevice(&m_iRecord, m_Pad.SlavePath().c_str(), m_iFd);
        ASSERT_NE(nullptr, m_pDevice);
    }
    CPointingDevice* Master() const { return static_cast<CPointingDevice*>(m_pDevice); }

    void Feed(const std::vector<uint8_t>& bytes)
    {
        const int state = XBridgeBlockSIGIO();
        for (uint8_t byte : bytes)
            QelvBridgeProcessData(m_pDevice, byte);
        XBridgeUnblockSIGIO(state);
    }

    CTPDriver* m_pStatic = nullptr;
    Touchpad m_Pad;
    int m_iFd = -1;
    int m_iRecord = 0;  // stands for the server's input record
    void* m_pDevice = nullptr;
};

TEST_F(QelvBridgeTest, TheDriverStartsOnceInItsOrderAndStopsBackToTheDriverMadeAtLoad)
{
    const std::string timing = Root() + "/timing.txt";
    WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                   std::string(kParameters) + "RecordPacketTimingFile,0x00000000,\"" + timing + "\"\n");

    Start();
    CTPDriver* working = Instance();
    ASSERT_NE(nullptr, working);
    EXPECT_NE(m_pStatic, working);
    EXPECT_EQ(working, CParameter::s_pTPDriver);
    EXPECT_NE(nullptr, CRegistryHive::s_pcRegistryHive);
    EXPECT_TRUE(CTimingFile::RecordTiming());
    EXPECT_TRUE(FileExists(timing));
    EXPECT_TRUE(WaitFor([] { return CKeyPressMonitor::s_bFinished.load() == 0; })) << "the keyboard monitor runs";

    Start();
    EXPECT_EQ(working, Instance()) << "a second start makes nothing";

    QelvBridgeDeleteDriver();
    EXPECT_EQ(m_pStatic, Instance());
    EXPECT_EQ(m_pStatic, CParameter::s_pTPDriver);
    EXPECT_FALSE(CTimingFile::RecordTiming());
    EXPECT_EQ(1, CKeyPressMonitor::s_bFinished.load());
    QelvBridgeDeleteDriver();  // a second stop changes nothing

    Start();
    EXPECT_NE(m_pStatic, Instance());
    EXPECT_EQ(nullptr, Instance()->GetPointingDevice(0)) << "a fresh driver";
}

TEST_F(QelvBridgeTest, TheInstallFolderIsMadeForTheDriverAlone)
{
    Start();
    struct stat status;
    ASSERT_EQ(0, stat((Root() + "/opt/Qelvaro").c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0700u, status.st_mode & 0777);
}

TEST_F(QelvBridgeTest, WithTheBusTheKernelServerServes)
{
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    const int state = XBridgeBlockSIGIO();
    QelvBridgeCreateDriver(1);
    XBridgeUnblockSIGIO(state);
    ASSERT_NE(nullptr, CXDBusServer::s_pInstance);
    EXPECT_TRUE(CXDBusServer::s_pInstance->IsServing());
    QelvBridgeDeleteDriver();
    EXPECT_EQ(nullptr, CXDBusServer::s_pInstance);
}

TEST_F(QelvBridgeTest, NoTicksWithoutAWorkingDriver)
{
    CosTimer::SetClockForTesting(&TestClock);
    g_Clock = 1000;
    Start();
    QelvBridgeDeleteDriver();
    CCountingTimer held;
    CCountingTimer later;
    held.StartOneShotTimer(10);
    later.StartOneShotTimer(20);
    g_Clock = 2000;
    CosTimer::WakeScheduler();
    // The scheduler takes expiries in order: once the later one is done, so is the first's tick.
    EXPECT_TRUE(WaitFor([&] { return !held.IsActive() && !later.IsActive(); }));
    EXPECT_EQ(0, held.m_iTicks.load());

    Start();
    CCountingTimer working;
    working.StartOneShotTimer(10);
    g_Clock = 3000;
    CosTimer::WakeScheduler();
    EXPECT_TRUE(WaitFor([&] { return working.m_iTicks.load() == 1; }));
    CosTimer::SetClockForTesting(nullptr);
}

TEST_F(QelvBridgeTest, TheMasterDeviceIsAPS2DeviceBoundToTheRecord)
{
    EXPECT_EQ(nullptr, QelvBridgeCreateMasterPointingDevice(&m_iRecord, "/dev/null", -1)) << "no driver yet";
    Start();
    MakeMaster();
    EXPECT_EQ(&m_iRecord, Master()->GetXDevice());
    EXPECT_EQ(Master(), Instance()->GetPointingDevice(0));
    EXPECT_NE(nullptr, dynamic_cast<ChwPS2PDPort*>(Master()->GetPort()));

    QelvBridgeDeleteMasterPointingDevice(m_pDevice);
    void* gone = m_pDevice;
    m_pDevice = nullptr;
    EXPECT_EQ(nullptr, Instance()->GetPointingDevice(0));
    // A handle the driver no longer holds is never followed: bytes, idling, re-detection and a
    // second deletion find nothing to do.
    CFakeXBridge::ClearPosts();
    QelvBridgeProcessData(gone, 0x09);
    QelvBridgeIdleDevices(gone, nullptr);
    EXPECT_EQ(0, QelvBridgeRedetectDevice(gone));
    QelvBridgeDeleteMasterPointingDevice(gone);
    EXPECT_TRUE(CFakeXBridge::ButtonEvents().empty());
}

TEST_F(QelvBridgeTest, TheMachineHiveNamesThePortType)
{
    // Port type 2 has no device port of this driver: the device made has no PS/2 port. (The value
    // sits directly below the root, where only a relative line puts it.)
    WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"), "HKR,,QelPortType,0x00010001,2\n");
    Start();
    uint32_t type = 0;
    ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->GetDWORD(HKEY_LOCAL_MACHINE, "\\QELPORTTYPE", type));
    ASSERT_EQ(2u, type);
    m_iFd = open(m_Pad.SlavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    m_pDevice = QelvBridgeCreateMasterPointingDevice(&m_iRecord, m_Pad.SlavePath().c_str(), m_iFd);
    if (m_pDevice)
    {
        EXPECT_EQ(nullptr, dynamic_cast<ChwPS2PDPort*>(Master()->GetPort()));
    }
    EXPECT_TRUE(m_Pad.Received().empty()) << "nothing was sent to a PS/2 device";
}

TEST_F(QelvBridgeTest, ADevicePathLongerThanItsFieldIsRefused)
{
    Start();
    const std::string longest(QELVBRIDGE_MAX_DEVICE_PATH, 'p');
    const std::string tooLong = longest + "q";
    EXPECT_EQ(nullptr, QelvBridgeCreateMasterPointingDevice(&m_iRecord, tooLong.c_str(), -1));
    ASSERT_FALSE(CFakeXBridge::ErrorLog().empty());
    EXPECT_NE(std::string::npos, CFakeXBridge::ErrorLog().back().find(tooLong));
    EXPECT_EQ(nullptr, Instance()->GetPointingDevice(0));
}

TEST_F(QelvBridgeTest, InputBytesAreLoggedAndPacketizedUnderTheAPILock)
{
    Start();
    MakeMaster();
    ChwPS2PDPort* port = dynamic_cast<ChwPS2PDPort*>(Master()->GetPort());
    ASSERT_NE(nullptr, port);
    // Detection at the start left the channel in the data state.
    ASSERT_EQ(CPDPort::ePortStateData, port->PortState());
    CKbcTransactionLogger* packets = port->GetPS2Port()->GetPacketLogger();
    Reads(packets);

    CFakeXBridge::ClearPosts();
    const std::vector<uint8_t> click = Mouse(0, 0, true);
    Feed(click);
    const std::vector<std::string> expected = {"CR 3D", "R 09", "CR 3D", "R 00", "CR 3D", "R 00"};
    EXPECT_EQ(expected, Reads(packets));

    // 70 bytes, as two reads bring them: every one is logged, in order.
    std::vector<uint8_t> burst;
    for (int i = 0; i < 23; ++i)
    {
        const std::vector<uint8_t> report = Mouse(1, 0);
        burst.insert(burst.end(), report.begin(), report.end());
    }
    burst.push_back(0x08);
    ASSERT_EQ(70u, burst.size());
    Feed(std::vector<uint8_t>(burst.begin(), burst.begin() + 64));
    Feed(std::vector<uint8_t>(burst.begin() + 64, burst.end()));
    const std::vector<std::string> logged = Reads(packets);
    ASSERT_EQ(140u, logged.size());
    EXPECT_EQ("R 08", logged.back());
    EXPECT_FALSE(CFakeXBridge::ButtonEvents().empty()) << "the click reached the server";
}

// The bytes of one read go through under one taking of the driver API lock with one reading of the
// driver's clock, and give the log entries and the posts that the same bytes give one at a time.
TEST_F(QelvBridgeTest, TheBytesOfOneReadGiveWhatTheyGiveOneAtATime)
{
    std::vector<uint8_t> stream;
    for (int i = 0; i < 12; ++i)
    {
        const std::vector<uint8_t> report = Mouse(i % 5 - 2, 1, i > 4 && i < 8);
        stream.insert(stream.end(), report.begin(), report.end());
    }
    // Readings on this thread only: the timer thread reads the clock too.
    static std::thread::id s_Reader;
    static std::atomic<uint32_t> s_Readings;
    s_Reader = std::this_thread::get_id();

    struct SOutcome
    {
        std::vector<std::string> logged;
        std::vector<std::vector<int>> posts;
        uint32_t readings;
    };
    // Each way on a driver and device of its own, so that neither inherits the other's state.
    auto run = [&](bool oneRead) {
        Start();
        MakeMaster();
        ChwPS2PDPort* port = dynamic_cast<ChwPS2PDPort*>(Master()->GetPort());
        EXPECT_NE(nullptr, port);
        SOutcome outcome{};
        if (!port)
            return outcome;
        CKbcTransactionLogger* packets = port->GetPS2Port()->GetPacketLogger();
        Reads(packets);
        CFakeXBridge::ClearPosts();
        s_Readings = 0;
        SetMillisecondClockForTesting([] {
            if (std::this_thread::get_id() == s_Reader)
                ++s_Readings;
            return 5000u;
        });
        const int state = XBridgeBlockSIGIO();
        if (oneRead)
            QelvBridgeProcessBytes(m_pDevice, stream.data(), stream.size());
        else
            for (uint8_t byte : stream)
                QelvBridgeProcessData(m_pDevice, byte);
        XBridgeUnblockSIGIO(state);
        SetMillisecondClockForTesting(nullptr);
        outcome.readings = s_Readings;
        outcome.logged = Reads(packets);
        for (const SFakeMotionEvent& motion : CFakeXBridge::MotionEvents())
            outcome.posts.push_back({motion.x, motion.y});
        for (const SFakeButtonEvent& button : CFakeXBridge::ButtonEvents())
            outcome.posts.push_back({button.button, button.pressed});
        QelvBridgeDeleteMasterPointingDevice(m_pDevice);
        m_pDevice = nullptr;
        QelvBridgeDeleteDriver();
        close(m_iFd);
        m_iFd = -1;
        return outcome;
    };
    const SOutcome single = run(false);
    const SOutcome whole = run(true);

    EXPECT_EQ(2 * stream.size(), single.logged.size());
    EXPECT_EQ(single.logged, whole.logged);
    ASSERT_FALSE(single.posts.empty());
    EXPECT_EQ(single.posts, whole.posts);
    EXPECT_GE(single.readings, stream.size());
    EXPECT_EQ(1u, whole.readings);
}

TEST_F(QelvBridgeTest, BytesWithoutADeviceOrDriverGoNowhere)
{
    QelvBridgeProcessData(nullptr, 0x08);
    Start();
    QelvBridgeProcessData(nullptr, 0x08);
    QelvBridgeIdleDevices(nullptr, nullptr);
    EXPECT_EQ(0, QelvBridgeRedetectDevice(nullptr));
    EXPECT_TRUE(CFakeXBridge::MotionEvents().empty());
}

TEST_F(QelvBridgeTest, KeyStrokesReachTheHooksAsScanCodesUnderTheInputLock)
{
    Start();
    HKEYBOARDHOOK hook = Instance()->RegisterKeyboardHook(&RecordingHook, nullptr);
    g_HookCalls.clear();
    QelvBridgeKeyStroke(30, 1);
    QelvBridgeKeyStroke(103, 1);
    QelvBridgeKeyStroke(103, 0);
    QelvBridgeKeyStroke(103, 2);
    QelvBridgeKeyStroke(200, 1);
    Instance()->UnRegisterKeyboardHook(hook);
    ASSERT_EQ(5u, g_HookCalls.size());
    const uint32_t codes[] = {30, 0xE048, 0xE048, 0xE048, 0};
    const uint32_t releases[] = {0, 0, 1, 0, 0};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(codes[i], g_HookCalls[i].scanCode) << i;
        EXPECT_EQ(releases[i], g_HookCalls[i].release) << i;
        EXPECT_EQ(1, g_HookCalls[i].inputLockDepth) << "the input lock comes before the API lock";
    }
    EXPECT_EQ(0, CFakeXBridge::InputLockDepth());
}

TEST(QelvBridgeKeyTable, LinuxKeyCodesBecomeSetOneScanCodes)
{
    struct SCase
    {
        int keyCode;
        unsigned int scanCode;
    };
    const SCase cases[] = {
        {1, 1},          {5, 5},          {30, 30},        {40, 40},        {49, 49},        {50, 50},
        {83, 83},        {84, 0},         {87, 87},        {88, 88},        {89, 0},         {96, 0xE01C},
        {97, 0xE01D},    {100, 0xE038},   {102, 0xE047},   {103, 0xE048},   {104, 0xE049},   {105, 0xE04B},
        {106, 0xE04D},   {107, 0xE04F},   {108, 0xE050},   {109, 0xE051},   {110, 0xE052},   {111, 0xE053},
        {125, 0xE05B},   {126, 0xE05C},   {139, 0xE05D},   {200, 0},        {0, 0},          {-1, 0},
        {65436, 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.scanCode, QelvBridgeScanCode(c.keyCode)) << c.keyCode;
}

TEST_F(QelvBridgeTest, RedetectionFindsTheDeviceAgain)
{
    Start();
    MakeMaster();
    EXPECT_EQ(1, QelvBridgeRedetectDevice(m_pDevice));
    // Released again: another thread takes it.
    std::thread other([] {
        EXPECT_EQ(1, QelvBridgeLockAPI());
        EXPECT_EQ(1, QelvBridgeUnlockAPI());
    });
    other.join();
}

TEST_F(QelvBridgeTest, AStartOnRequestKeepsTheDeviceFileAndFindsTheDeviceAgain)
{
    Start();
    MakeMaster();
    ChwPS2PDPort* port = dynamic_cast<ChwPS2PDPort*>(Master()->GetPort());
    ASSERT_NE(nullptr, port);
    const std::string name = Master()->GetPortName();
    const EDeviceType type = Master()->m_eDeviceType;
    m_Pad.ClearRecords();
    ASSERT_EQ(1, QelvBridgeLockAPI());
    EXPECT_EQ(1, Master()->RequestStartDevice());
    QelvBridgeUnlockAPI();
    EXPECT_EQ(m_iFd, port->GetPS2Port()->GetFd());
    EXPECT_EQ(name, Master()->GetPortName());
    EXPECT_EQ(type, Master()->m_eDeviceType);
    EXPECT_FALSE(m_Pad.Received().empty()) << "detected again over the same file";
}

TEST_F(QelvBridgeTest, IdlingRebindsThePortToTheReopenedFileAndLetsItGo)
{
    Start();
    MakeMaster();
    ChwPS2PDPort* port = dynamic_cast<ChwPS2PDPort*>(Master()->GetPort());
    ASSERT_NE(nullptr, port);
    m_Pad.ClearRecords();
    QelvBridgeIdleDevices(m_pDevice, m_Pad.SlavePath().c_str());
    EXPECT_EQ(-1, port->GetPS2Port()->GetFd()) << "no descriptor kept that is closed now";
    QelvBridgeIdleDevices(m_pDevice, (Root() + "/missing").c_str());
    QelvBridgeIdleDevices(m_pDevice, nullptr);
}

TEST_F(QelvBridgeTest, IdlingReZeroesThroughTheBackDoorWhenAskedTo)
{
    // The touchpad's re-zero function 0x11 with its command register at 0x30.
    CRMIRegisterSpace::SFunction function;
    function.number = 0x11;
    function.commandBase = 0x30;
    m_Pad.EditRMIRegisters([&](CRMIRegisterSpace& space) { space.AddFunction(0, function); });
    for (uint32_t reZero : {0u, 1u})
    {
        SCOPED_TRACE(reZero);
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       std::string(kParameters) + "ReZeroDeviceOnIdle,0x00010001," + std::to_string(reZero) + "\n");
        Start();
        MakeMaster();
        m_Pad.SetRMIRegister(0x0030, 0);
        QelvBridgeIdleDevices(m_pDevice, m_Pad.SlavePath().c_str());
        EXPECT_EQ(reZero, m_Pad.GetRMIRegister(0x0030));
        QelvBridgeDeleteMasterPointingDevice(m_pDevice);
        m_pDevice = nullptr;
        close(m_iFd);
        m_iFd = -1;
        QelvBridgeDeleteDriver();
    }
}

// The device's control log as the dump writes it.
std::string ControlLogText(ChwPS2PDPort* port, const std::string& path)
{
    std::remove(path.c_str());
    if (!port->GetControlLogger() || !port->GetControlLogger()->WriteLog(path.c_str(), nullptr, -1))
        return "";
    return ReadWholeFile(path);
}

TEST_F(QelvBridgeTest, SwitchingTheDeviceLogsTheNotificationPortsByteAsAControllerCommand)
{
    struct SCase
    {
        const char* name;
        uint32_t address;
        bool logged;
    } cases[] = {
        {"a notification port at 0x62", 0x62, true},
        {"no notification port address", 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       std::string(kParameters) + "NotificationIoPortAddress,0x00010001," + std::to_string(c.address) +
                           "\n" + kParameters + "NotificationByteOnDisable,0x00010001,17\n" + kParameters +
                           "NotificationByteOnEnable,0x00010001,34\n");
        Start();
        MakeMaster();
        ChwPS2PDPort* port = dynamic_cast<ChwPS2PDPort*>(Master()->GetPort());
        ASSERT_NE(nullptr, port);
        CTPDriver* driver = Instance();
        const uint32_t handle = static_cast<uint32_t>(driver->GetDeviceHandle(Master()));
        for (uint32_t off : {1u, 0u})
        {
            const uint32_t input[] = {ITEM_SELECT_DEVICE, ITEM_DISABLE_BY_SETTING, 0, handle, off};
            ASSERT_EQ(1, QelvBridgeLockAPI());
            EXPECT_EQ(API_SUCCESS, driver->OnApiRequest(1, API_REQUEST_SET, input, sizeof input, nullptr, 0));
            QelvBridgeUnlockAPI();
        }
        // Each switch: the address as a command-port write, then the byte, under the notice's mark.
        const std::string log = ControlLogText(port, Prepare("/tmp/control.KTL"));
        const std::regex disabled("\\] 99 ES\r\n[^\n]*\\] 62 CW\r\n[^\n]*\\] 99 EE\r\n[^\n]*\\] 99 ES\r\n"
                                  "[^\n]*\\] 11 DW\r\n");
        const std::regex enabled("\\] 62 CW\r\n[^\n]*\\] 99 EE\r\n[^\n]*\\] 99 ES\r\n[^\n]*\\] 22 DW\r\n");
        EXPECT_EQ(c.logged, std::regex_search(log, disabled));
        EXPECT_EQ(c.logged, std::regex_search(log, enabled));
        if (!c.logged)
        {
            EXPECT_EQ(std::string::npos, log.find(" 99 ES")) << "no notice without an address";
        }
        QelvBridgeDeleteMasterPointingDevice(m_pDevice);
        m_pDevice = nullptr;
        close(m_iFd);
        m_iFd = -1;
        QelvBridgeDeleteDriver();
        delete CRegistryHive::s_pcRegistryHive;
        CRegistryHive::s_pcRegistryHive = nullptr;
    }
}

// The device-path file: what it may name and when it is trusted.
class DevicePathFileTest : public TempRootTest
{
protected:
    int Read(std::string& path)
    {
        char buffer[1024];
        const int result = QelvBridgeReadDevicePathFile(buffer, sizeof(buffer));
        path = result > 0 ? buffer : "";
        return result;
    }
    std::string File() { return Prepare("/tmp/qelset.rawdev"); }
};

TEST_F(DevicePathFileTest, AFirstLineBelowDevIsTaken)
{
    std::string path;
    EXPECT_EQ(0, Read(path)) << "no file yet: try again";
    const std::string device = Root() + "/dev/touchpad";
    WriteWholeFile(File(), device + "\nsecond line\n");
    EXPECT_EQ(1, Read(path));
    EXPECT_EQ(device, path);
    WriteWholeFile(File(), device);
    EXPECT_EQ(1, Read(path));
    EXPECT_EQ(device, path);
}

TEST_F(DevicePathFileTest, UntrustedFilesAndUnacceptablePathsAreRefused)
{
    const std::string dev = Root() + "/dev/";
    const std::string cases[] = {
        "",  "\n",  "/dev/input/mice\n", "dev/x\n", dev + "\n", dev + "../etc/shadow\n",
        dev + "./x\n", dev + "a//b\n", Root() + "/devices/x\n", dev + std::string(1100, 'x') + "\n",
    };
    std::string path;
    for (const std::string& text : cases)
    {
        WriteWholeFile(File(), text);
        EXPECT_EQ(-1, Read(path)) << text;
    }

    // A link, even to a good file, and a file of another user.
    const std::string good = Root() + "/good";
    WriteWholeFile(good, dev + "x\n");
    unlink(File().c_str());
    ASSERT_EQ(0, symlink(good.c_str(), File().c_str()));
    EXPECT_EQ(-1, Read(path));
    unlink(File().c_str());
    WriteWholeFile(File(), dev + "x\n");
    if (geteuid() == 0)
    {
        ASSERT_EQ(0, chown(File().c_str(), 1, 1));
        EXPECT_EQ(-1, Read(path));
    }
}

TEST_F(DevicePathFileTest, FixedPathsResolveBelowTheRoot)
{
    char buffer[256];
    ASSERT_EQ(1, QelvBridgeResolvePath("/etc/X11/xorg.conf", buffer, sizeof(buffer)));
    EXPECT_EQ(Root() + "/etc/X11/xorg.conf", std::string(buffer));
    EXPECT_EQ(0, QelvBridgeResolvePath("/etc/X11/xorg.conf", buffer, 4));
}

// Timer ticks, key strokes, requests as the kernel server makes them and input bytes, all at once:
// each takes the input lock before the API lock, so none waits for another forever.
TEST_F(QelvBridgeTest, TicksKeysRequestsAndInputTogetherNeverDeadlock)
{
    Start();
    MakeMaster();
    CTPDriver* driver = Instance();

    class CPostingTimer : public CosTimer
    {
    public:
        void OnTimerTick() override
        {
            XBridgePostMotionEvent(m_pRecord, 1, 1);
            ++m_iTicks;
        }
        void* m_pRecord = nullptr;
        std::atomic<int> m_iTicks{0};
    } timer;
    timer.m_pRecord = &m_iRecord;
    timer.StartTimer(1);

    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (!stop)
        {
            Feed(Mouse(1, 1));
            ++rounds;
        }
    });
    threads.emplace_back([&] {
        while (!stop)
            QelvBridgeKeyStroke(30, 1);
    });
    threads.emplace_back([&] {
        const uint32_t item = ITEM_DRIVER_VERSION;
        uint32_t output[4];
        while (!stop)
        {
            const int state = XBridgeBlockSIGIO();
            QelvBridgeLockAPI();
            driver->OnApiRequest(1, API_REQUEST_GET, &item, sizeof(item), output, sizeof(output));
            QelvBridgeUnlockAPI();
            XBridgeUnblockSIGIO(state);
        }
    });
    EXPECT_TRUE(WaitFor([&] { return rounds.load() >= 200 && timer.m_iTicks.load() >= 20; }, 60000));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    timer.StopTimer();
}
