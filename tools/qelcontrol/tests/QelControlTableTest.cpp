// The built qelcontrol as a user runs it, over three set-ups: the real driver in a headless Xorg on
// the emulated touchpad with the private bus and the daemon's stub; the bus and the daemon's stub
// without a driver; no bus at all. One table of commands covers every feature's status, value, set
// and bare forms, bad and missing device numbers, numbers with junk after them, values at, inside and
// outside each option's range and extra words. For every row: the exit status, standard output and
// standard error, and the driver's and the daemon's items before and after. No row may answer a
// value the driver did not give, exit 0 after a failure, change an item when it fails, or fail
// without one line on standard error that says why and which help to read.
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "MachineHives.h"
#include "MessageStubServer.h"
#include "PrivateBus.h"
#include "QelControlTool.h"

#include "ApiCodes.h"
#include "DBusEnhClient.h"
#include "KernelProxy.h"

#include <dbus-c++/dbus.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{
enum ESetup
{
    eDriverServing,
    eBusWithoutDriver,
    eNoBus,
};

// The driver's items the tool's options read and write, as the driver itself answers them.
const uint32_t kDriverItems[] = {
    0x0100012C,  // "Gestures": tap, drag, locking drag
    0x0100012E,  // "Rimdrift" modes
    0x0100012F,  // "RimdriftSpeed"
    0x010000ED,  // button actions
    0x03000133,  // the device's disable switch
    0x01000200,  // "TouchThreshold"
    0x01000210, 0x01000211, 0x01000213, 0x01000214, 0x01000216, 0x01000217, 0x01000219, 0x0100021A,  // corners
    0x0100021C, 0x0100021D, 0x0100021E, 0x0100021F,  // rimdrift borders: left, right, top, bottom
    0x01000132,                                      // the palm rejection (veltrap) threshold
    0x0100015E, 0x0100015F,                          // slow and constrained motion
    0x010002A4, 0x010002A5,                          // momentum and its friction
    0x0100029C,                                      // "PointerMotionSpeed", the panel's pointer-speed slider
};

// The daemon's pinch zone flags: the daemon has no pinch zone on a one-finger pad.
const int64_t kPinchItem = 0x1F0000;

// One item of the driver (daemon false) or of the daemon, with the value it holds.
struct SItem
{
    bool daemon;
    uint32_t item;
    int64_t value;
};
SItem D(uint32_t item, int64_t value) { return {false, item, value}; }
SItem E(uint32_t item, int64_t value) { return {true, item, value}; }

// Where a row's command gets to: kAnywhere rows are refused (or answered) before any device is
// needed and read the same in every set-up; kDevice rows need the driver and fail with status 1
// without it.
enum EReach
{
    kAnywhere,
    kDevice,
};

struct SRow
{
    std::vector<std::string> words;
    // With the driver serving:
    int status;
    std::string output;
    // For a failure: a part of the reason, and the help it names ("tap" for "qelcontrol tap help",
    // "" for "qelcontrol help").
    std::string why;
    std::string help;
    EReach reach;
    // The items that hold these values afterwards; every other item keeps its value.
    std::vector<SItem> after;
    std::string input = std::string();
    // A file the command writes when it succeeds.
    std::string writes = std::string();
};

struct SSnapshot
{
    std::map<uint32_t, int64_t> driver;
    std::map<uint32_t, int64_t> daemon;
};

std::string Words(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// What the report writer of diag tells on standard error whenever it describes a device (its own
// line, not the tool's).
const char* const kReportWriterLine = "StoreDeviceDetails buffer size is ";

// The lines of a text without their line ends (a last line without one counts too), without the
// report writer's.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind(kReportWriterLine, 0) != 0)
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class CKernelReader : public com::qelvaro::XDriver::Kernel_proxy,
                      public DBus::IntrospectableProxy,
                      public DBus::ObjectProxy
{
public:
    CKernelReader(DBus::Connection& connection, const std::string& name)
        : DBus::ObjectProxy(connection, "/com/qelvaro/XDriver/Kernel", name.c_str())
    {
    }
};
}  // namespace

class QelControlTableTest : public TempRootTest,
                            public testing::WithParamInterface<std::tuple<ESetup, std::string>>
{
protected:
    ESetup Setup() const { return std::get<0>(GetParam()); }

    void SetUp() override
    {
        TempRootTest::SetUp();
        std::string error;
        m_sHome = Root() + "/home";
        mkdir(m_sHome.c_str(), 0700);
        if (Setup() == eDriverServing)
        {
            std::string why;
            if (!CHeadlessXorg::CanRun(&why))
                GTEST_SKIP() << why;
            ASSERT_TRUE(GenerateMachineHives(&error)) << error;
            m_Pad.SetOneFingerTouchpad();
            ASSERT_TRUE(m_Bus.Start(&error)) << error;
            SXorgOptions options;
            options.moduleFolder = QELVARO_XMODULE_DIR;
            options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
            ASSERT_TRUE(m_Xorg.Start(options, &error)) << error;
            m_sDisplay = m_Xorg.DisplayName();
            ASSERT_TRUE(m_Bus.WaitForOwner("com.qelvaro.XDriver.Display" + std::to_string(m_Xorg.DisplayNumber())))
                << m_Xorg.LogText();
            StartDaemon(m_Xorg.DisplayNumber());
            // The test's own view of the driver's items, beside the tool's: a connection of its own
            // that asks the driver for every item at once.
            DBus::default_dispatcher = &m_Dispatcher;
            m_pConnection = std::make_unique<DBus::Connection>(m_Bus.Address().c_str(), true);
            m_pConnection->register_bus();
            m_pKernel = std::make_unique<CKernelReader>(
                *m_pConnection, "com.qelvaro.XDriver.Display" + std::to_string(m_Xorg.DisplayNumber()));
            bool opened = false;
            m_pKernel->CreateConnection(static_cast<uint32_t>(getpid()), m_ulHandle, opened);
            ASSERT_TRUE(opened);
        }
        else if (Setup() == eBusWithoutDriver)
        {
            ASSERT_TRUE(m_Bus.Start(&error)) << error;
            m_sDisplay = ":0";
            StartDaemon(0);
        }
        else
        {
            m_sDisplay = ":0";
        }
    }

    void TearDown() override
    {
        if (m_pKernel)
        {
            m_pKernel->CloseConnection(m_ulHandle);
            m_pKernel.reset();
        }
        if (m_pConnection)
        {
            m_pConnection->disconnect();
            m_pConnection.reset();
        }
        DBus::default_dispatcher = nullptr;
        m_Daemon.Stop();
        m_Xorg.Stop();
        m_Bus.Stop();
        TempRootTest::TearDown();
    }

    void StartDaemon(int display)
    {
        SMessageStubScript script;
        script.display = display;
        // The daemon keeps the values it is given (16 bits, as its messages carry them) and answers
        // them back; its other messages succeed. As on this one-finger pad, it has no pinch zone:
        // that value reads -1 and is not taken.
        script.answer = [values = std::map<int64_t, int32_t>()](uint32_t msg, uint64_t, int64_t lParam) mutable {
            const int64_t item = lParam & 0xFFFF0000;
            if (item == kPinchItem && (msg == ENH_MSG_SET_ITEM || msg == ENH_MSG_GET_ITEM))
                return msg == ENH_MSG_GET_ITEM ? -1 : 0;
            if (msg == ENH_MSG_SET_ITEM)
                values[item] = static_cast<int16_t>(lParam & 0xFFFF);
            if (msg == ENH_MSG_GET_ITEM)
                return values.count(item) ? values[item] : 0;
            return 1;
        };
        std::string error;
        ASSERT_TRUE(m_Daemon.Start(m_Bus.Address(), eStubEnh, script, &error)) << error;
    }

    // The driver's items as the driver answers them now (none without a driver), and the daemon's
    // as the values it took.
    SSnapshot Snapshot()
    {
        SSnapshot snapshot;
        if (m_pKernel)
        {
            for (uint32_t item : kDriverItems)
            {
                const uint32_t words[] = {ITEM_SELECT_DEVICE, item, 0, 0};
                std::vector<uint8_t> input(sizeof words);
                std::memcpy(input.data(), words, sizeof words);
                std::vector<uint8_t> output;
                uint32_t status = 0;
                m_pKernel->DeviceIoControl(m_ulHandle, API_REQUEST_GET, input, 8, output, status);
                uint32_t values[2] = {0, 0};
                if (status == API_SUCCESS && output.size() >= sizeof values)
                {
                    std::memcpy(values, output.data(), sizeof values);
                    snapshot.driver[item] = static_cast<int32_t>(values[1]);
                }
                else
                {
                    ADD_FAILURE() << "the driver did not answer item " << std::hex << item << ": " << status;
                }
            }
        }
        if (Setup() != eNoBus)
            for (const SMessageStubCall& call : SentMessages(m_Daemon, ENH_MSG_SET_ITEM))
                if ((call.lParam & 0xFFFF0000) != kPinchItem)
                    snapshot.daemon[static_cast<uint32_t>(call.lParam & 0xFFFF0000)] =
                        static_cast<int16_t>(call.lParam & 0xFFFF);
        return snapshot;
    }

    std::string Command(const std::string& name, const std::string& text)
    {
        const std::string path = Root() + "/" + name;
        WriteWholeFile(path, text);
        return path;
    }

    // The rows of one group of features, in the order they run: each group starts from the
    // driver's and the daemon's state at start.
    std::vector<SRow> Table(const std::string& group);

    // The part of the reason a row names in a set-up without the driver.
    std::string Missing() const
    {
        return Setup() == eNoBus ? "cannot reach the suite's bus at unix:path=" + m_Bus.SocketPath()
                                    : "no driver answers on the bus as com.qelvaro.XDriver.Display0";
    }

    CPrivateBus m_Bus;
    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    CMessageStubServer m_Daemon;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    std::unique_ptr<CKernelReader> m_pKernel;
    uint32_t m_ulHandle = 0;
    std::string m_sDisplay;
    std::string m_sHome;
};

std::vector<SRow> QelControlTableTest::Table(const std::string& group)
{
    const std::string report = Root() + "/report.log";
    const std::string noFolder = Root() + "/no/such/folder";
    const std::string file = Command("commands.txt", "tap enable\n");
    const std::string lastBad = Command("last-bad.txt", "tap drag disable\n\nbogus words\n");
    const std::string helpLine = Command("help-line.txt", "help\n");
    const std::string missingFile = Root() + "/no-such-commands.txt";
    const std::string usage = ReadWholeFile(std::string(QELVARO_QELCONTROL_TEST_DIR) + "/usage.txt");
    const std::string version = "Qelvaro Pointing Device Driver 17.0.5.1 16Jul13\n";
    const std::vector<SItem> levels3 = {E(0x4E0000, 3), E(0x4F0000, 3), E(0x500000, 3), E(0x510000, 3), E(0x520000, 3),
                                        E(0x530000, 3), E(0x540000, 3), E(0x550000, 3), E(0x560000, 3), E(0x570000, 3),
                                        D(0x01000132, 3)};
    std::vector<SItem> levels7;
    for (const SItem& level : levels3)
        levels7.push_back({level.daemon, level.item, 7});
    // clang-format off
    std::map<std::string, std::vector<SRow>> groups;
    groups["CommandLine"] = {
        // The command line: features, device numbers, command files.
        {{"help"}, 0, usage, "", "", kAnywhere, {}},
        {{"bogus"}, 6, "", "\"bogus\" is not a feature", "", kAnywhere, {}},
        {{"--help"}, 6, "", "\"--help\" is not a feature", "", kAnywhere, {}},
        {{"-h"}, 6, "", "\"-h\" is not a feature", "", kAnywhere, {}},
        {{"-?"}, 6, "", "\"-?\" is not a feature", "", kAnywhere, {}},
        {{"-d", "x", "touchpad", "status"}, 2, "", "-d: \"x\" is not a device number", "", kAnywhere, {}},
        {{"-d", "-1", "touchpad", "status"}, 2, "", "-d: \"-1\" is not a device number", "", kAnywhere, {}},
        {{"--device", "0x1z", "touchpad", "disable"}, 2, "", "--device: \"0x1z\" is not a device number", "", kAnywhere, {}},
        {{"-d", "5", "touchpad", "disable"}, 1, "", "the driver has no device 5", "", kDevice, {}},
        {{"-d", "5", "tap", "status"}, 1, "", "the driver has no device 5", "", kDevice, {}},
        {{"-d", "5", "scroll", "vert", "speed", "100"}, 1, "", "the driver has no device 5", "", kDevice, {}},
        {{"-d", "5", "get", "0x10000171"}, 1, "", "the driver has no device 5", "", kDevice, {}},
        {{"-d", "5", "sensitivity", "pointer", "setting"}, 1, "", "the driver has no device 5", "", kDevice, {}},
        {{"-d", "5", "packets"}, 1, "", "packets: the driver has no device 5", "", kDevice, {}},
        {{"-d", "5", "version"}, 0, version, "", "", kDevice, {}},
        {{"-f", missingFile}, 1, "", "cannot open the command file", "", kAnywhere, {}},
        {{"-f", file, "tap", "disable"}, 4, "", "\"tap\" follows the command file", "", kAnywhere, {}},
        {{"-f", helpLine}, 5, "", "line 1: help lists the features only as a command of its own", "", kAnywhere, {}},

        // Command files: each failing line says why, by its number; the last line's status stands.
        {{"set", "0x1000010E", "2"}, 0, "", "", "", kDevice, {D(0x0100012C, 2)}},
        {{"-f", lastBad}, 6, "", "last-bad.txt\" line 3: \"bogus\" is not a feature", "", kAnywhere, {D(0x0100012C, 0)}},
        {{"-f", "-"}, 0, "enabled\n", "", "", kDevice, {D(0x0100012C, 1)}, "tap enable\ntap status\n"},
        {{"-f", "-"}, 3, "", "standard input line 2: scroll vert speed: 300 is outside the range 0 to 256", "scroll vert", kAnywhere, {}, "tap status x\nscroll vert speed 300\n"},
    };
    groups["TouchpadAndTap"] = {
        // touchpad: the device's disable switch.
        {{"touchpad"}, 5, "", "touchpad needs an option", "touchpad", kAnywhere, {}},
        {{"touchpad", "Enable"}, 5, "", "\"Enable\" is not an option of touchpad (option names are in lower case: \"enable\")", "touchpad", kAnywhere, {}},
        {{"touchpad", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"-d", "0", "touchpad", "disable"}, 0, "", "", "", kDevice, {D(0x03000133, 1)}},
        {{"touchpad", "status"}, 0, "disabled\n", "", "", kDevice, {}},
        {{"touchpad", "enable", "now"}, 4, "", "touchpad enable: \"now\" is a word too many", "touchpad", kAnywhere, {}},
        {{"touchpad", "status", "now"}, 4, "", "touchpad status: \"now\" is a word too many", "touchpad", kAnywhere, {}},
        {{"touchpad", "enable"}, 0, "", "", "", kDevice, {D(0x03000133, 0)}},

        // tap, drag and locking drag: bits of one driver item.
        {{"set", "0x1000010E", "0"}, 0, "", "", "", kDevice, {D(0x0100012C, 0)}},
        {{"tap", "status"}, 0, "disabled\n", "", "", kDevice, {}},
        {{"tap", "enable"}, 0, "", "", "", kDevice, {D(0x0100012C, 1)}},
        {{"tap", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"tap", "enable", "extra"}, 4, "", "tap enable: \"extra\" is a word too many", "tap", kAnywhere, {}},
        {{"tap", "drag", "enable"}, 0, "", "", "", kDevice, {D(0x0100012C, 3)}},
        {{"tap", "lockdrag", "enable"}, 0, "", "", "", kDevice, {D(0x0100012C, 7)}},
        {{"tap", "lockdrag", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"tap", "lockdrag", "disable"}, 0, "", "", "", kDevice, {D(0x0100012C, 3)}},
        {{"tap", "drag", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"tap", "drag", "disable", "now"}, 4, "", "tap drag disable: \"now\" is a word too many", "tap drag", kAnywhere, {}},
        {{"tap", "disable"}, 0, "", "", "", kDevice, {D(0x0100012C, 2)}},
        {{"tap"}, 5, "", "tap needs an option", "tap", kAnywhere, {}},
        {{"tap", "drag"}, 5, "", "tap drag needs an option", "tap drag", kAnywhere, {}},

        // tap zone sizes, 0 to 2000: both words are checked before either is written.
        {{"tap", "zonesizes", "topleft", "0", "2000"}, 0, "", "", "", kDevice, {D(0x01000210, 0), D(0x01000211, 2000)}},
        {{"tap", "zonesizes", "topleft"}, 0, "0 2000\n", "", "", kDevice, {}},
        {{"tap", "zonesizes", "topleft", "100", "200"}, 0, "", "", "", kDevice, {D(0x01000210, 100), D(0x01000211, 200)}},
        {{"tap", "zonesizes", "topleft", "-1", "5"}, 3, "", "tap zonesizes topleft: -1 is outside the range 0 to 2000", "tap zonesizes", kAnywhere, {}},
        {{"tap", "zonesizes", "topleft", "5", "2001"}, 3, "", "tap zonesizes topleft: 2001 is outside the range 0 to 2000", "tap zonesizes", kAnywhere, {}},
        {{"tap", "zonesizes", "topleft", "300"}, 2, "", "a height must follow the width", "tap zonesizes", kAnywhere, {}},
        {{"tap", "zonesizes", "topleft", "5x", "6"}, 2, "", "\"5x\" is not a whole number from 0 to 2000", "tap zonesizes", kAnywhere, {}},
        {{"tap", "zonesizes", "topleft", "1", "2", "3"}, 4, "", "\"3\" is a word too many", "tap zonesizes", kAnywhere, {}},
        {{"tap", "zonesizes", "topleft"}, 0, "100 200\n", "", "", kDevice, {}},
        {{"tap", "zonesizes", "topright", "11", "12"}, 0, "", "", "", kDevice, {D(0x01000213, 11), D(0x01000214, 12)}},
        {{"tap", "zonesizes", "bottomleft", "13", "14"}, 0, "", "", "", kDevice, {D(0x01000216, 13), D(0x01000217, 14)}},
        {{"tap", "zonesizes", "bottomright", "15", "16"}, 0, "", "", "", kDevice, {D(0x01000219, 15), D(0x0100021A, 16)}},
        {{"tap", "zonesizes", "bottomright"}, 0, "15 16\n", "", "", kDevice, {}},
        {{"tap", "zonesizes"}, 5, "", "tap zonesizes needs an option", "tap zonesizes", kAnywhere, {}},
        {{"tap", "zoneactions", "list"}, 1, "", "zone actions cannot be listed", "tap zoneactions", kAnywhere, {}},
        {{"tap", "zoneactions", "topleft", "5"}, 1, "", "zone actions cannot be set", "tap zoneactions", kAnywhere, {}},
        {{"tap", "zoneactions", "topleft", "5", "6"}, 4, "", "\"6\" is a word too many", "tap zoneactions", kAnywhere, {}},
    };
    groups["Scrolling"] = {
        // One-finger scrolling: flags, regions and speeds the daemon keeps.
        {{"scroll"}, 5, "", "scroll needs an option", "scroll", kAnywhere, {}},
        {{"scroll", "Vert", "enable"}, 5, "", "\"Vert\" is not an option of scroll", "scroll", kAnywhere, {}},
        {{"scroll", "vert", "status"}, 0, "disabled\n", "", "", kDevice, {}},
        {{"scroll", "vert", "enable"}, 0, "", "", "", kDevice, {E(0x0, 1)}},
        {{"scroll", "vert", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"scroll", "vert", "enable", "extra"}, 4, "", "\"extra\" is a word too many", "scroll vert", kAnywhere, {}},
        {{"scroll", "vert", "speed", "0"}, 0, "", "", "", kDevice, {E(0x20000, 0)}},
        {{"scroll", "vert", "speed", "256"}, 0, "", "", "", kDevice, {E(0x20000, 256)}},
        {{"scroll", "vert", "speed", "128"}, 0, "", "", "", kDevice, {E(0x20000, 128)}},
        {{"scroll", "vert", "speed", "-1"}, 3, "", "scroll vert speed: -1 is outside the range 0 to 256", "scroll vert", kAnywhere, {}},
        {{"scroll", "vert", "speed", "257"}, 3, "", "scroll vert speed: 257 is outside the range 0 to 256", "scroll vert", kAnywhere, {}},
        {{"scroll", "vert", "speed", "1024"}, 3, "", "scroll vert speed: 1024 is outside the range 0 to 256", "scroll vert", kAnywhere, {}},
        {{"scroll", "vert", "speed", "5x"}, 2, "", "scroll vert speed: \"5x\" is not a whole number", "scroll vert", kAnywhere, {}},
        {{"scroll", "vert", "speed", "30.9"}, 2, "", "scroll vert speed: \"30.9\" is not a whole number", "scroll vert", kAnywhere, {}},
        {{"scroll", "vert", "speed", "99999999999"}, 2, "", "\"99999999999\" is not a whole number", "scroll vert", kAnywhere, {}},
        {{"scroll", "vert", "speed", "1", "2"}, 4, "", "scroll vert speed: \"2\" is a word too many", "scroll vert", kAnywhere, {}},
        {{"scroll", "vert", "speed"}, 0, "128\n", "", "", kDevice, {}},
        {{"scroll", "vert", "region", "1400"}, 0, "", "", "", kDevice, {E(0x10000, 1400)}},
        {{"scroll", "vert", "region", "700"}, 0, "", "", "", kDevice, {E(0x10000, 700)}},
        {{"scroll", "vert", "region", "1401"}, 3, "", "scroll vert region: 1401 is outside the range 0 to 1400", "scroll vert", kAnywhere, {}},
        {{"scroll", "vert", "region"}, 0, "700\n", "", "", kDevice, {}},
        {{"scroll", "horiz", "enable"}, 0, "", "", "", kDevice, {E(0x30000, 1)}},
        {{"scroll", "horiz", "speed", "200"}, 0, "", "", "", kDevice, {E(0x50000, 200)}},
        {{"scroll", "horiz", "speed", "300"}, 3, "", "scroll horiz speed: 300 is outside the range 0 to 256", "scroll horiz", kAnywhere, {}},
        {{"scroll", "horiz", "region", "0"}, 0, "", "", "", kDevice, {E(0x40000, 0)}},
        {{"scroll", "horiz", "speed"}, 0, "200\n", "", "", kDevice, {}},
        {{"scroll", "horiz", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"scroll", "vortan", "enable"}, 0, "", "", "", kDevice, {E(0x0, 0x11), E(0x30000, 0x11)}},
        {{"scroll", "vortan", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"scroll", "vortan", "disable"}, 0, "", "", "", kDevice, {E(0x0, 1), E(0x30000, 1)}},
        {{"scroll", "vortan", "disable", "x"}, 4, "", "\"x\" is a word too many", "scroll vortan", kAnywhere, {}},
        {{"scroll", "rimdrift", "enable"}, 0, "", "", "", kDevice, {E(0x0, 3), E(0x30000, 3)}},
        {{"scroll", "coasting", "enable"}, 0, "", "", "", kDevice, {E(0x0, 7), E(0x30000, 7)}},
        {{"scroll", "coasting", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"scroll", "reverse"}, 4, "", "scroll reverse needs \"enable\" or \"disable\"", "scroll", kAnywhere, {}},
        {{"scroll", "reverse", "Enable"}, 2, "", "\"Enable\" is neither \"enable\" nor \"disable\"", "scroll", kAnywhere, {}},
        {{"scroll", "reverse", "enable", "now"}, 4, "", "\"now\" is a word too many", "scroll", kAnywhere, {}},
        {{"scroll", "reverse", "enable"}, 0, "", "", "", kDevice, {E(0x200B0000, 1), E(0x410000, 1)}},
        {{"scroll", "reverse", "disable"}, 0, "", "", "", kDevice, {E(0x200B0000, 0), E(0x410000, 0)}},

        // Two-finger scrolling.
        {{"2fscroll", "vert", "enable"}, 0, "", "", "", kDevice, {E(0x4C0000, 1)}},
        {{"2fscroll", "vert", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"2fscroll", "vert", "speed", "256"}, 0, "", "", "", kDevice, {E(0x480000, 256)}},
        {{"2fscroll", "vert", "speed", "512"}, 3, "", "2fscroll vert speed: 512 is outside the range 0 to 256", "2fscroll vert", kAnywhere, {}},
        {{"2fscroll", "vert", "speed"}, 0, "256\n", "", "", kDevice, {}},
        {{"2fscroll", "vert", "region", "5"}, 5, "", "\"region\" is not an option of 2fscroll vert", "2fscroll vert", kAnywhere, {}},
        {{"2fscroll", "horiz", "speed", "7"}, 0, "", "", "", kDevice, {E(0x490000, 7)}},
        {{"2fscroll", "horiz", "disable"}, 0, "", "", "", kDevice, {E(0x4D0000, 0)}},
        {{"2fscroll", "rimdrift", "enable"}, 0, "", "", "", kDevice, {E(0x4C0000, 3), E(0x4D0000, 2)}},
        {{"2fscroll", "coasting", "status"}, 0, "disabled\n", "", "", kDevice, {}},
        {{"2fscroll"}, 5, "", "2fscroll needs an option", "2fscroll", kAnywhere, {}},
    };
    groups["ButtonsPinchAndSensitivity"] = {
        // Pinch, which the daemon keeps in a zone this pad does not have, and buttons (driver).
        {{"pinch", "status"}, 1, "", "pinch status: cannot read it: the enhancements daemon has nothing that holds it", "", kDevice, {}},
        {{"pinch", "enable"}, 1, "", "pinch enable: cannot read it: the enhancements daemon has nothing that holds it", "", kDevice, {}},
        {{"pinch", "disable", "x"}, 4, "", "pinch disable: \"x\" is a word too many", "pinch", kAnywhere, {}},
        {{"get", "0x1000017B"}, 1, "", "get: cannot read 0x1000017B: the enhancements daemon has nothing that holds it", "", kDevice, {}},
        {{"set", "0x1000017B", "1"}, 1, "", "set: cannot change it: the enhancements daemon did not take it", "", kDevice, {}},
        {{"buttons", "disable"}, 0, "", "", "", kDevice, {D(0x010000ED, 0)}},
        {{"buttons", "status"}, 0, "disabled\n", "", "", kDevice, {}},
        {{"buttons", "enable"}, 0, "", "", "", kDevice, {D(0x010000ED, 1)}},
        {{"buttons", "status"}, 0, "enabled\n", "", "", kDevice, {}},

        // Sensitivity: veltrap (daemon zones and driver), pointer (the panel's slider), touch.
        {{"sensitivity", "veltrap", "threshold", "7"}, 0, "", "", "", kDevice, levels7},
        {{"sensitivity", "veltrap", "threshold", "3"}, 0, "", "", "", kDevice, levels3},
        {{"sensitivity", "veltrap", "threshold", "8"}, 3, "", "sensitivity veltrap threshold: 8 is outside the range 0 to 7", "sensitivity veltrap", kAnywhere, {}},
        {{"sensitivity", "veltrap", "threshold", "-1"}, 3, "", "-1 is outside the range 0 to 7", "sensitivity veltrap", kAnywhere, {}},
        {{"sensitivity", "veltrap", "threshold", "2x"}, 2, "", "\"2x\" is not a whole number", "sensitivity veltrap", kAnywhere, {}},
        {{"sensitivity", "veltrap", "threshold", "1", "2"}, 4, "", "\"2\" is a word too many", "sensitivity veltrap", kAnywhere, {}},
        {{"sensitivity", "veltrap", "threshold"}, 0, "3\n", "", "", kDevice, {}},
        {{"sensitivity", "pointer", "setting", "1"}, 0, "", "", "", kDevice, {D(0x0100029C, 64)}},
        {{"sensitivity", "pointer", "setting"}, 0, "1\n", "", "", kDevice, {}},
        {{"sensitivity", "pointer", "setting", "10"}, 0, "", "", "", kDevice, {D(0x0100029C, 1024)}},
        {{"sensitivity", "pointer", "setting", "5"}, 0, "", "", "", kDevice, {D(0x0100029C, 496)}},
        {{"sensitivity", "pointer", "setting"}, 0, "5\n", "", "", kDevice, {}},
        {{"sensitivity", "pointer", "setting", "0"}, 3, "", "sensitivity pointer setting: 0 is outside the range 1 to 10", "sensitivity pointer", kAnywhere, {}},
        {{"sensitivity", "pointer", "setting", "11"}, 3, "", "11 is outside the range 1 to 10", "sensitivity pointer", kAnywhere, {}},
        {{"sensitivity", "pointer", "setting", "3.5"}, 2, "", "\"3.5\" is not a whole number from 1 to 10", "sensitivity pointer", kAnywhere, {}},
        {{"sensitivity", "pointer", "setting", "3", "2"}, 4, "", "\"2\" is a word too many", "sensitivity pointer", kAnywhere, {}},
        // The panel's slider writes the speed itself, anywhere from 64 to 1024: the setting follows it.
        {{"set", "0x0100029C", "256"}, 0, "", "", "", kDevice, {D(0x0100029C, 256)}},
        {{"sensitivity", "pointer", "setting"}, 0, "3\n", "", "", kDevice, {}},
        {{"set", "0x0100029C", "1000"}, 0, "", "", "", kDevice, {D(0x0100029C, 1008)}},
        {{"sensitivity", "pointer", "setting"}, 0, "10\n", "", "", kDevice, {}},
        {{"sensitivity", "touch", "1"}, 0, "", "", "", kDevice, {D(0x01000200, 1)}},
        {{"sensitivity", "touch", "100"}, 0, "", "", "", kDevice, {D(0x01000200, 100)}},
        {{"sensitivity", "touch", "42"}, 0, "", "", "", kDevice, {D(0x01000200, 42)}},
        {{"sensitivity", "touch", "0"}, 3, "", "sensitivity touch: 0 is outside the range 1 to 100", "sensitivity", kAnywhere, {}},
        {{"sensitivity", "touch", "101"}, 3, "", "101 is outside the range 1 to 100", "sensitivity", kAnywhere, {}},
        {{"sensitivity", "touch", "0x"}, 2, "", "\"0x\" is not a whole number", "sensitivity", kAnywhere, {}},
        {{"sensitivity", "touch"}, 0, "42\n", "", "", kDevice, {}},
        {{"sensitivity"}, 5, "", "sensitivity needs an option", "sensitivity", kAnywhere, {}},
    };
    groups["Pointing"] = {
        // Pointing: slow and constrained motion, momentum and its bounce.
        {{"pointing", "slow", "enable"}, 0, "", "", "", kDevice, {D(0x0100015E, 1)}},
        {{"pointing", "slow", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"pointing", "slow", "rightshift"}, 0, "", "", "", kDevice, {D(0x0100015E, 2)}},
        {{"pointing", "slow", "status"}, 0, "disabled\n", "", "", kDevice, {}},
        {{"pointing", "slow", "eithercontrol"}, 0, "", "", "", kDevice, {D(0x0100015E, 12)}},
        {{"pointing", "slow", "disable", "x"}, 4, "", "pointing slow disable: \"x\" is a word too many", "pointing slow", kAnywhere, {}},
        {{"pointing", "slow", "disable"}, 0, "", "", "", kDevice, {D(0x0100015E, 0)}},
        {{"pointing", "constrain", "leftcontrol"}, 0, "", "", "", kDevice, {D(0x0100015F, 4)}},
        {{"pointing", "constrain", "status"}, 0, "disabled\n", "", "", kDevice, {}},
        {{"pointing", "constrain", "enable"}, 0, "", "", "", kDevice, {D(0x0100015F, 1)}},
        {{"pointing", "momentum", "enable"}, 0, "", "", "", kDevice, {D(0x010002A4, 1)}},
        {{"pointing", "momentum", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"pointing", "momentum", "glide", "1"}, 0, "", "", "", kDevice, {D(0x010002A5, 1)}},
        {{"pointing", "momentum", "glide", "10"}, 0, "", "", "", kDevice, {D(0x010002A5, 10)}},
        {{"pointing", "momentum", "glide", "5"}, 0, "", "", "", kDevice, {D(0x010002A5, 5)}},
        {{"pointing", "momentum", "glide", "0"}, 3, "", "pointing momentum glide: 0 is outside the range 1 to 10", "pointing momentum", kAnywhere, {}},
        {{"pointing", "momentum", "glide", "11"}, 3, "", "11 is outside the range 1 to 10", "pointing momentum", kAnywhere, {}},
        {{"pointing", "momentum", "glide", "07x"}, 2, "", "\"07x\" is not a whole number", "pointing momentum", kAnywhere, {}},
        {{"pointing", "momentum", "glide"}, 0, "5\n", "", "", kDevice, {}},
        {{"pointing", "momentum", "disable"}, 0, "", "", "", kDevice, {D(0x010002A4, 0)}},
        {{"pointing", "momentum", "bounce", "enable"}, 0, "", "", "", kDevice, {E(0x1E0000, 2)}},
        {{"pointing", "momentum", "bounce", "status"}, 0, "enabled\n", "", "", kDevice, {}},
        {{"pointing", "momentum", "bounce", "disable"}, 0, "", "", "", kDevice, {E(0x1E0000, 0)}},
        {{"pointing"}, 5, "", "pointing needs an option", "pointing", kAnywhere, {}},
    };
    groups["RimdriftGetAndSet"] = {
        // Rimdrift: modes (bits of one item), speed 40 to 400, the four borders -400 to 1500.
        {{"set", "0x10000110", "0"}, 0, "", "", "", kDevice, {D(0x0100012E, 0)}},
        {{"rimdrift", "pressure"}, 0, "", "", "", kDevice, {D(0x0100012E, 4)}},
        {{"rimdrift", "pointing"}, 0, "", "", "", kDevice, {D(0x0100012E, 7)}},
        {{"rimdrift", "fixed"}, 0, "", "", "", kDevice, {D(0x0100012E, 3)}},
        {{"rimdrift", "none"}, 0, "", "", "", kDevice, {D(0x0100012E, 11)}},
        {{"rimdrift", "none", "now"}, 4, "", "rimdrift none: \"now\" is a word too many", "rimdrift", kAnywhere, {}},
        {{"rimdrift", "speed", "40"}, 0, "", "", "", kDevice, {D(0x0100012F, 40)}},
        {{"rimdrift", "speed", "400"}, 0, "", "", "", kDevice, {D(0x0100012F, 400)}},
        {{"rimdrift", "speed", "222"}, 0, "", "", "", kDevice, {D(0x0100012F, 222)}},
        {{"rimdrift", "speed", "39"}, 3, "", "rimdrift speed: 39 is outside the range 40 to 400", "rimdrift", kAnywhere, {}},
        {{"rimdrift", "speed", "401"}, 3, "", "401 is outside the range 40 to 400", "rimdrift", kAnywhere, {}},
        {{"rimdrift", "speed", "100k"}, 2, "", "\"100k\" is not a whole number from 40 to 400", "rimdrift", kAnywhere, {}},
        {{"rimdrift", "speed"}, 0, "222\n", "", "", kDevice, {}},
        {{"rimdrift", "region", "-400", "1500", "0", "0"}, 0, "", "", "", kDevice, {D(0x0100021E, -400), D(0x0100021F, 1500), D(0x0100021C, 0), D(0x0100021D, 0)}},
        {{"rimdrift", "region"}, 0, "-400 1500 0 0 \n", "", "", kDevice, {}},
        {{"rimdrift", "region", "10", "20", "30", "40"}, 0, "", "", "", kDevice, {D(0x0100021E, 10), D(0x0100021F, 20), D(0x0100021C, 30), D(0x0100021D, 40)}},
        // Every word is checked before a border is written.
        {{"rimdrift", "region", "11", "x", "31", "41"}, 1, "", "rimdrift region: \"x\" is not a whole number", "rimdrift", kAnywhere, {}},
        {{"rimdrift", "region", "11", "21", "31", "1501"}, 1, "", "rimdrift region: 1501 is outside the range -400 to 1500", "rimdrift", kAnywhere, {}},
        {{"rimdrift", "region", "10", "20", "30"}, 4, "", "rimdrift region needs four values (top, bottom, left, right), not 3", "rimdrift", kAnywhere, {}},
        {{"rimdrift", "region", "1", "2", "3", "4", "5"}, 4, "", "\"5\" is a word too many", "rimdrift", kAnywhere, {}},
        {{"rimdrift", "region"}, 0, "10 20 30 40 \n", "", "", kDevice, {}},
        {{"rimdrift"}, 5, "", "rimdrift needs an option", "rimdrift", kAnywhere, {}},

        // get and set: any property by number.
        {{"get"}, 4, "", "get needs a property number", "", kAnywhere, {}},
        {{"get", "abc"}, 2, "", "get: \"abc\" is not a property number", "", kAnywhere, {}},
        {{"get", "0x10000171", "x"}, 4, "", "get: \"x\" is a word too many", "", kAnywhere, {}},
        {{"get", "0x10000171"}, 0, "0\n", "", "", kDevice, {}},
        {{"get", "0x0100012F"}, 0, "222\n", "", "", kDevice, {}},
        {{"get", "0x0100FFFF"}, 1, "", "get: cannot read 0x0100FFFF", "", kDevice, {}},
        {{"set"}, 4, "", "set needs a property number and a value", "", kAnywhere, {}},
        {{"set", "0x10000171"}, 4, "", "set 0x10000171 needs a value", "", kAnywhere, {}},
        {{"set", "0x10000171", "x"}, 2, "", "set: \"x\" is not a whole number", "", kAnywhere, {}},
        {{"set", "0x10000171", "1", "2"}, 4, "", "set: \"2\" is a word too many", "", kAnywhere, {}},
        {{"set", "0x1000016D", "70000"}, 1, "", "the enhancements daemon takes values from -32768 to 65535 only", "", kDevice, {}},
        {{"set", "0x0100012F", "39"}, 1, "", "set: cannot change it: the driver did not take it", "", kDevice, {}},
        {{"set", "0x0100012F", "0x50"}, 0, "", "", "", kDevice, {D(0x0100012F, 80)}},
    };
    groups["VersionDiagAndPackets"] = {
        // version, diag and packets.
        {{"version"}, 0, version, "", "", kDevice, {}},
        {{"version", "now"}, 4, "", "version: \"now\" is a word too many", "", kAnywhere, {}},
        {{"diag", "help"}, 0, "diag                Export Diagnostic Logs to home directory\n", "", "", kAnywhere, {}},
        {{"diag", "help", "x"}, 4, "", "diag help: \"x\" is a word too many", "diag", kAnywhere, {}},
        {{"diag", report, "x"}, 4, "", "diag: \"x\" is a word too many", "diag", kAnywhere, {}},
        {{"diag", noFolder + "/report.log"}, 1, "", "diag: the report could not be written to", "diag", kDevice, {}},
        {{"diag", report}, 0, "", "", "", kDevice, {}, "", report},
        {{"packets", "help", "x"}, 4, "", "packets help: \"x\" is a word too many", "packets", kAnywhere, {}},
        {{"packets", Root() + "/lines.txt", "dribble"}, 4, "", "packets: \"dribble\" comes before the file name", "packets", kAnywhere, {}},
        {{"packets", "dribble", Root() + "/lines.txt", "x"}, 4, "", "packets: \"x\" is a word too many", "packets", kAnywhere, {}},
        {{"packets", noFolder + "/lines.txt"}, 1, "", "packets: cannot create", "packets", kDevice, {}},
    };
    // clang-format on
    return groups[group];
}

TEST_P(QelControlTableTest, EveryRowAnswersWhatTheDriverGaveAndFailsSayingWhyWithoutAChange)
{
    const bool serving = Setup() == eDriverServing;
    const std::vector<std::string> environment = {"DISPLAY=" + m_sDisplay, "HOME=" + m_sHome};
    for (const SRow& row : Table(std::get<1>(GetParam())))
    {
        const std::string line = Words(row.words);
        SCOPED_TRACE(line);
        // What the row must give in this set-up: without the driver a row that needs it fails with
        // status 1 and names what is missing.
        int status = row.status;
        std::string output = row.output;
        std::string why = row.why;
        std::string help = row.help;
        std::vector<SItem> after = row.after;
        if (!serving && row.reach == kDevice)
        {
            status = 1;
            output.clear();
            why = Missing();
            help.clear();
            after.clear();
        }
        if (!serving && row.reach == kAnywhere && row.status != 0)
        {
            // A command file's lines that would reach the device fail there instead; only the
            // failing line's reason is looked at.
            after.clear();
        }

        const SSnapshot before = Snapshot();
        CQelControlTool tool(Root());
        const SToolRun run = tool.Run(row.words, row.input, environment);
        const SSnapshot now = Snapshot();

        EXPECT_EQ(status, run.status) << run;
        EXPECT_EQ(output, run.output);
        if (run.status == 0)
        {
            EXPECT_TRUE(Lines(run.error).empty()) << run.error;
        }
        else
        {
            // One line on standard error for a command (one for each failing line of a command
            // file, the last one the line whose status stands): the reason and the help to read.
            const bool commandFile = row.words[0] == "-f";
            const std::vector<std::string> lines = Lines(run.error);
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE(commandFile || lines.size() == 1) << run.error;
            EXPECT_TRUE(EndsWith(run.error, "\n")) << run.error;
            for (const std::string& said : lines)
            {
                EXPECT_EQ(0u, said.rfind("qelcontrol: ", 0)) << said;
                EXPECT_TRUE(EndsWith(said, " help\"")) << said;
            }
            const std::string hint = "; see \"qelcontrol " + (help.empty() ? std::string() : help + " ") + "help\"";
            EXPECT_NE(std::string::npos, lines.back().find(why)) << lines.back();
            EXPECT_TRUE(EndsWith(lines.back(), hint)) << lines.back() << " does not end in " << hint;
        }

        // The items: those of the row hold its values, and nothing else changed. A failing command
        // file row may still change what its earlier lines did.
        SSnapshot expected = before;
        if (run.status == 0 || row.words[0] == "-f")
            for (const SItem& item : after)
                (item.daemon ? expected.daemon : expected.driver)[item.item] = item.value;
        EXPECT_EQ(expected.driver, now.driver);
        EXPECT_EQ(expected.daemon, now.daemon);
        if (!row.writes.empty())
        {
            EXPECT_EQ(run.status == 0, FileExists(row.writes)) << row.writes;
            unlink(row.writes.c_str());
        }
    }
    // Without a driver no row reached the daemon's items either.
    if (Setup() == eBusWithoutDriver)
    {
        EXPECT_EQ(0u, SentMessages(m_Daemon, ENH_MSG_SET_ITEM).size());
    }
}

const std::string kGroups[] = {"CommandLine", "TouchpadAndTap",    "Scrolling",
                               "ButtonsPinchAndSensitivity", "Pointing", "RimdriftGetAndSet",
                               "VersionDiagAndPackets"};

INSTANTIATE_TEST_SUITE_P(Setups, QelControlTableTest,
                         testing::Combine(testing::Values(eDriverServing, eBusWithoutDriver, eNoBus),
                                          testing::ValuesIn(kGroups)),
                         [](const testing::TestParamInfo<std::tuple<ESetup, std::string>>& info) {
                             const ESetup setup = std::get<0>(info.param);
                             const std::string name = setup == eDriverServing      ? "DriverServing"
                                                      : setup == eBusWithoutDriver ? "BusWithoutDriver"
                                                                                   : "NoBus";
                             return name + "_" + std::get<1>(info.param);
                         });
