// qelcontrol's packets, diag, get and set against the real driver: the module in a headless Xorg
// (root only) on the emulated touchpad, the private bus, the daemon's stub, and the tool's classes in
// this process with HOME and the root in temporary folders.
#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "DeviceFeatures.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "MachineHives.h"
#include "MessageStubServer.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "QelControlTest.h"
#include "ScopedEnv.h"

#include <cstdio>
#include <dirent.h>
#include <memory>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace
{
struct SLine
{
    int x, y, z, w, dx, dy, finger, left, right;
};

std::vector<SLine> ParseLines(const std::string& text, std::string* bad)
{
    std::vector<SLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        SLine l{};
        char tail = 0;
        if (std::sscanf(line.c_str(),
                        "x: %i, y: %i, z: %i, w: %i, dx: %i, dy: %i, finger_index: %i, left_button: %d, "
                        "right_button: %d%c",
                        &l.x, &l.y, &l.z, &l.w, &l.dx, &l.dy, &l.finger, &l.left, &l.right, &tail) != 9)
            *bad += line + "\n";
        lines.push_back(l);
    }
    return lines;
}
}  // namespace

class QelControlXorgTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
            GTEST_SKIP() << why;
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        // A key only the driver's hive holds: found in a report, the driver wrote it there.
        const std::string kernelHive = QelvaroPath(pszLINUX_FILE_REGISTRY_HKLM_KERNEL);
        WriteWholeFile(kernelHive, ReadWholeFile(kernelHive) +
                                       "HKLM,Software\\Qelvaro\\KernelOnly,Marker,0x00000000,\"from the driver\"\n");
        m_Pad.SetOneFingerTouchpad();
        // The driver waits for the bus socket at its start: the bus comes first.
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        SXorgOptions options;
        options.moduleFolder = QELVARO_XMODULE_DIR;
        options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
        ASSERT_TRUE(m_Xorg.Start(options, &error)) << error;
        ASSERT_TRUE(m_Bus.WaitForOwner("com.qelvaro.XDriver.Display" + std::to_string(m_Xorg.DisplayNumber())))
            << m_Xorg.LogText();
        // The daemon's stub forks before this process opens its connections.
        SMessageStubScript script;
        script.display = m_Xorg.DisplayNumber();
        ASSERT_TRUE(m_Daemon.Start(m_Bus.Address(), eStubEnh, script, &error)) << error;
        m_pDisplay = std::make_unique<CScopedEnv>("DISPLAY", m_Xorg.DisplayName().c_str());
        m_sHome = Root() + "/home";
        mkdir(m_sHome.c_str(), 0700);
        m_pHome = std::make_unique<CScopedEnv>("HOME", m_sHome.c_str());
        g_bFinished = 0;
        CTouchpadAPI::Instance()->SelectDevice(-1);
    }

    void TearDown() override
    {
        g_bFinished = 1;
        if (m_Thread.joinable())
            m_Thread.join();
        m_pPackets.reset();
        CTouchpadAPI::ReleaseInstance();
        CQelAPI::ProcessDetach(nullptr);
        CDBusEnhClient::Unload();
        CDBusKernelClient::Unload();
        CTPArgList::Release();
        ForgetRegistryHives();
        m_Daemon.Stop();
        m_Xorg.Stop();
        m_Bus.Stop();
        TempRootTest::TearDown();
    }

    uint64_t Lines() { return CTouchpadAPI::Instance()->GetInfo().LinesWritten(); }

    // packets with the words, on a thread of its own as the tool's main thread waits in it, with a
    // stream standing in for standard output.
    void StartPackets(const std::vector<std::string>& words)
    {
        m_sStandIn = Root() + "/standard-output.txt";
        m_pPackets = std::make_unique<CTPFPacketInfo>(std::fopen(m_sStandIn.c_str(), "w"));
        CTPArgList::Instance()->SetArgs(words);
        m_Thread = std::thread([this] { m_iStatus = m_pPackets->Execute(); });
        // Packets without contact until the first is printed: the feed runs from then on.
        int probe = 0;
        while (Lines() == 0 && probe++ < 100)
        {
            Touch(1000 + probe, 1000, 0);
            WaitUntilTrue([this] { return Lines() > 0; }, std::chrono::milliseconds(300));
        }
        ASSERT_GT(Lines(), 0u) << m_Xorg.LogText();
    }

    // Ends packets as SIGINT does and closes its stream; the status it gave.
    int FinishPackets()
    {
        g_bFinished = 1;
        m_Thread.join();
        m_pPackets.reset();
        return m_iStatus;
    }

    void Touch(uint32_t x, uint32_t y, uint8_t z)
    {
        CEmulatedPS2Touchpad::SAbsoluteReport report;
        report.x = x;
        report.y = y;
        report.z = z;
        m_Pad.SendToHost(CEmulatedPS2Touchpad::AbsoluteReport(report));
    }

    // Five contacts, a lift, two more packets without contact and a final contact at x 4444, which
    // shows that everything before it was delivered. Waits until the lines count reaches expected.
    void Stroke(uint64_t expected)
    {
        for (int i = 0; i < 5; ++i)
            Touch(3000 + 40 * i, 2500 + 20 * i, 60);
        Touch(3160, 2580, 0);
        Touch(3160, 2580, 0);
        Touch(3160, 2580, 0);
        Touch(4444, 2600, 70);
        EXPECT_TRUE(WaitUntilTrue([&] { return Lines() >= expected; })) << Lines() << " of " << expected;
    }

    // The names of the reports in the folder.
    static std::vector<std::string> ReportsIn(const std::string& folderPath)
    {
        std::vector<std::string> names;
        if (DIR* folder = opendir(folderPath.c_str()))
        {
            while (dirent* entry = readdir(folder))
                if (std::string(entry->d_name).rfind("QelDiag2", 0) == 0)
                    names.push_back(entry->d_name);
            closedir(folder);
        }
        return names;
    }

    // The lines from the first contact on.
    static std::vector<SLine> FromFirstContact(const std::vector<SLine>& lines)
    {
        size_t first = 0;
        while (first < lines.size() && lines[first].z == 0)
            ++first;
        return std::vector<SLine>(lines.begin() + first, lines.end());
    }

    CPrivateBus m_Bus;
    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    CMessageStubServer m_Daemon;
    std::unique_ptr<CScopedEnv> m_pDisplay;
    std::unique_ptr<CScopedEnv> m_pHome;
    std::string m_sHome;
    std::string m_sStandIn;
    std::unique_ptr<CTPFPacketInfo> m_pPackets;
    std::thread m_Thread;
    int m_iStatus = -1;
};

TEST_F(QelControlXorgTest, WithoutDribbleContactsAndTheFirstLiftArePrinted)
{
    // A file that cannot be made leaves the lines on the standard stream.
    StartPackets({Root() + "/no/such/folder/out.txt"});
    const uint64_t start = Lines();
    Stroke(start + 7);
    EXPECT_EQ(0, FinishPackets());

    std::string bad;
    const std::vector<SLine> lines = FromFirstContact(ParseLines(ReadWholeFile(m_sStandIn), &bad));
    EXPECT_EQ("", bad);
    ASSERT_EQ(7u, lines.size()) << ReadWholeFile(m_sStandIn);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(3000 + 40 * i, lines[i].x);
        EXPECT_EQ(2500 + 20 * i, lines[i].y);
        EXPECT_EQ(60, lines[i].z);
        EXPECT_EQ(0, lines[i].left);
        EXPECT_EQ(0, lines[i].right);
    }
    EXPECT_EQ(0, lines[5].z);
    EXPECT_EQ(4444, lines[6].x);
    EXPECT_EQ(70, lines[6].z);
}

TEST_F(QelControlXorgTest, DribblePrintsEveryPacket)
{
    StartPackets({"dribble"});
    const uint64_t start = Lines();
    Stroke(start + 9);
    EXPECT_EQ(0, FinishPackets());
    std::string bad;
    const std::vector<SLine> lines = FromFirstContact(ParseLines(ReadWholeFile(m_sStandIn), &bad));
    EXPECT_EQ("", bad);
    ASSERT_EQ(9u, lines.size()) << ReadWholeFile(m_sStandIn);
    EXPECT_EQ(0, lines[5].z);
    EXPECT_EQ(0, lines[6].z);
    EXPECT_EQ(0, lines[7].z);
    EXPECT_EQ(4444, lines[8].x);
}

TEST_F(QelControlXorgTest, ANamedFileIsEmptiedAndTakesTheLinesDribbleOnlyBeforeIt)
{
    const std::string out = Root() + "/out.txt";
    WriteWholeFile(out, "old text that must go\n");
    // "dribble" after the file name is not read: no dribble.
    StartPackets({out, "dribble"});
    const uint64_t start = Lines();
    Stroke(start + 7);
    EXPECT_EQ(0, FinishPackets());
    EXPECT_EQ("", ReadWholeFile(m_sStandIn));
    std::string bad;
    const std::string text = ReadWholeFile(out);
    EXPECT_EQ(std::string::npos, text.find("old text"));
    const std::vector<SLine> lines = FromFirstContact(ParseLines(text, &bad));
    EXPECT_EQ("", bad);
    ASSERT_EQ(7u, lines.size()) << text;
    EXPECT_EQ(4444, lines[6].x);
}

TEST_F(QelControlXorgTest, SetDisablesTheTouchpadAndGetReadsItBack)
{
    CTPFSet set;
    CTPFGet get;
    EXPECT_EQ(0, RunWords(get, {"0x10000171"}).status);
    EXPECT_EQ(0, RunWords(set, {"0x10000171", "1"}).status);
    const SRun read = RunWords(get, {"0x10000171"});
    EXPECT_EQ(0, read.status);
    EXPECT_EQ("1\n", read.output);
    EXPECT_EQ(2, RunWords(get, {"abc"}).status);
}

TEST_F(QelControlXorgTest, DiagWritesTheReportWithTheDriversKeysAndAsksTheDaemonForItsLog)
{
    CTPFDiag diag;
    const std::string target = Root() + "/report.log";
    const SRun run = RunWords(diag, {target});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.output);
    const std::string report = ReadWholeFile(target);
    ASSERT_FALSE(report.empty());
    const size_t registry = report.find("Registry Info");
    ASSERT_NE(std::string::npos, registry);
    EXPECT_NE(std::string::npos, report.find("HKLM\\SOFTWARE\\Qelvaro\\KERNELONLY", registry)) << report.substr(registry);
    EXPECT_NE(std::string::npos, report.find("MARKER = from the driver", registry)) << report.substr(registry);
    const std::vector<SMessageStubCall> calls = m_Daemon.Calls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), SendMessageCall(0x8023, 0, 0)));

    // Without a path: the dated name in HOME.
    const std::regex dated(R"(QelDiag\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log)");
    EXPECT_EQ(0, RunWords(diag, {}).status);
    std::vector<std::string> names = ReportsIn(m_sHome);
    ASSERT_EQ(1u, names.size());
    EXPECT_TRUE(std::regex_match(names[0], dated)) << names[0];
    // HOME empty: the root's /tmp.
    {
        CScopedEnv emptyHome("HOME", "");
        EXPECT_EQ(0, RunWords(diag, {}).status);
    }
    names = ReportsIn(QelvaroPath("/tmp"));
    ASSERT_EQ(1u, names.size());
    EXPECT_TRUE(std::regex_match(names[0], dated)) << names[0];

    const SRun help = RunWords(diag, {"help"});
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(diag.GetHelp(), help.output);
}
