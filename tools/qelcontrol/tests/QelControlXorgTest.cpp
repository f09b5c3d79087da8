// qelcontrol's packets, diag, get and set against the real driver: the module in a headless Xorg
// (root only) on the emulated touchpad, the private bus, the daemon's stub, and the tool's classes in
// this process with HOME and the root in temporary folders; then the built tool itself on that
// display, its command files, its packets and the X pointer's acceleration.
#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "DeviceFeatures.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "KernelInterface.h"
#include "MachineHives.h"
#include "MessageStubServer.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "QelControlTest.h"
#include "QelControlTool.h"
#include "ScopedEnv.h"

#include <cstdio>
#include <dirent.h>
#include <map>
#include <memory>
#include <unistd.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include <X11/Xlib.h>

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
        // The daemon keeps the values it is given and answers them back; its other messages succeed.
        script.answer = [values = std::map<int64_t, int32_t>()](uint32_t msg, uint64_t, int64_t lParam) mutable {
            const int64_t item = lParam & 0xFFFF0000;
            if (msg == ENH_MSG_SET_ITEM)
                values[item] = static_cast<int16_t>(lParam & 0xFFFF);
            if (msg == ENH_MSG_GET_ITEM)
                return values.count(item) ? values[item] : 0;
            return 1;
        };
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
    StartPackets({});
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
    // "dribble" after the file name is refused, and the file is left as it was; a file that cannot
    // be made is a failure, not lines on the standard stream.
    {
        CTPFPacketInfo refused(nullptr);
        EXPECT_EQ(4, RunWords(refused, {out, "dribble"}).status);
        EXPECT_EQ("old text that must go\n", ReadWholeFile(out));
        const SRun uncreatable = RunWords(refused, {Root() + "/no/such/folder/out.txt"});
        EXPECT_EQ(1, uncreatable.status);
        EXPECT_EQ("", uncreatable.output);
    }
    StartPackets({"dribble", out});
    const uint64_t start = Lines();
    Stroke(start + 9);
    EXPECT_EQ(0, FinishPackets());
    EXPECT_EQ("", ReadWholeFile(m_sStandIn));
    std::string bad;
    const std::string text = ReadWholeFile(out);
    EXPECT_EQ(std::string::npos, text.find("old text"));
    const std::vector<SLine> lines = FromFirstContact(ParseLines(text, &bad));
    EXPECT_EQ("", bad);
    ASSERT_EQ(9u, lines.size()) << text;
    EXPECT_EQ(4444, lines[8].x);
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
    const std::regex dated(R"(QelDiag\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_[A-Za-z0-9]{6}\.log)");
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

class QelControlToolXorgTest : public QelControlXorgTest
{
protected:
    SToolRun Run(const std::vector<std::string>& words)
    {
        CQelControlTool tool(Root());
        return tool.Run(words, "", Environment());
    }
    // The daemon's calls of one message.
    std::vector<SMessageStubCall> Sent(uint32_t message) { return SentMessages(m_Daemon, message); }
    // The daemon's persist requests so far.
    size_t Persisted() { return Sent(ENH_MSG_PERSIST_STATE).size(); }
    std::vector<std::string> Environment() const
    {
        return {"DISPLAY=" + m_Xorg.DisplayName(), "HOME=" + m_sHome};
    }
};

TEST_F(QelControlToolXorgTest, ACommandFileSetsTheDriverAndTheRunPersistsTheUsersKernelHive)
{
    const std::string commands = Root() + "/commands.txt";
    WriteWholeFile(commands,
                   "touchpad disable\n"
                   "tap zonesizes topleft 120 130\n"
                   "rimdrift speed 222\n"
                   "sensitivity touch 42\n"
                   "pointing momentum glide 3\n");
    // A user's session: the driver keeps that user's settings in a hive of the user's own.
    ASSERT_NE(nullptr, CKernelInterface::s_pInstance);
    CKernelInterface::s_pInstance->Login("root");
    const std::string hivePath = QelvaroPath(pszLINUX_FILE_USER_DIR) + "/root.0/HKCU-Kernel-root.0";
    ASSERT_NE(0, access(hivePath.c_str(), F_OK));
    const SToolRun run = Run({"-f", commands});
    EXPECT_EQ(0, run.status) << run;
    EXPECT_EQ("", run.output);

    struct SReadBack
    {
        std::vector<std::string> words;
        std::string output;
    };
    const SReadBack reads[] = {
        {{"get", "0x10000171"}, "1\n"},
        {{"touchpad", "status"}, "disabled\n"},
        {{"tap", "zonesizes", "topleft"}, "120 130\n"},
        {{"rimdrift", "speed"}, "222\n"},
        {{"get", "0x10000128"}, "42\n"},
        {{"pointing", "momentum", "glide"}, "3\n"},
    };
    for (const SReadBack& read : reads)
    {
        const SToolRun back = Run(read.words);
        EXPECT_EQ(0, back.status) << read.words[0];
        EXPECT_EQ(read.output, back.output) << read.words[0];
    }

    // The driver saved the new settings into the user's kernel hive.
    const std::string hive = ReadWholeFile(hivePath);
    const char* const saved[] = {"RIMDRIFTSPEED,0x00010001,0x000000DE", "TOPLEFTCORNERWIDTH,0x00010001,0x00000078",
                                 "TOPLEFTCORNERHEIGHT,0x00010001,0x00000082", "TOUCHTHRESHOLD,0x00010001,0x0000002A"};
    for (const char* value : saved)
        EXPECT_NE(std::string::npos, hive.find(value)) << value << " in " << hivePath;
    EXPECT_LT(0u, Persisted());
}

TEST_F(QelControlToolXorgTest, PacketsPrintsUntilSigintAndEndsDone)
{
    CQelControlTool tool(Root());
    const size_t persisted = Persisted();
    ASSERT_TRUE(tool.Start({"packets"}, "", Environment()));
    // The lines go to the file through the stream's buffer: contacts are touched in bursts until a
    // filled buffer shows them, so the tool is known to print before SIGINT comes.
    int probe = 0;
    const auto contact = [&] { return ReadWholeFile(tool.OutputPath()).find("z: 60,") != std::string::npos; };
    while (!contact() && probe++ < 100)
    {
        for (int i = 0; i < 10; ++i)
            Touch(2000 + probe, 2000 + i, 60);
        WaitUntilTrue(contact, std::chrono::milliseconds(300));
    }
    ASSERT_TRUE(contact()) << ReadWholeFile(tool.OutputPath());
    tool.Interrupt();
    const SToolRun run = tool.Finish();
    EXPECT_EQ(0, run.status) << run;
    EXPECT_EQ(persisted + 1, Persisted());
    std::string bad;
    ParseLines(run.output, &bad);
    EXPECT_EQ("", bad);
}

TEST_F(QelControlToolXorgTest, PointerSensitivityFollowsThePanelsSliderAndLeavesTheServersAccelerationAlone)
{
    Display* display = XOpenDisplay(m_Xorg.DisplayName().c_str());
    ASSERT_NE(nullptr, display);
    const auto acceleration = [display] {
        int numerator = 0, denominator = 0, threshold = 0;
        XGetPointerControl(display, &numerator, &denominator, &threshold);
        return std::to_string(numerator) + "/" + std::to_string(denominator) + " " + std::to_string(threshold);
    };
    const std::string serverAcceleration = acceleration();
    // The slider writes the driver's pointer speed anywhere from 64 to 1024; the setting shows the
    // nearest of its ten steps, and a step set reads back as itself.
    struct SCase
    {
        std::vector<std::string> words;
        int status;
        std::string output;
    };
    const SCase cases[] = {
        {{"set", "0x0100029C", "64"}, 0, ""},   {{"sensitivity", "pointer", "setting"}, 0, "1\n"},
        {{"set", "0x0100029C", "160"}, 0, ""},  {{"sensitivity", "pointer", "setting"}, 0, "2\n"},
        {{"set", "0x0100029C", "512"}, 0, ""},  {{"sensitivity", "pointer", "setting"}, 0, "5\n"},
        {{"set", "0x0100029C", "1024"}, 0, ""}, {{"sensitivity", "pointer", "setting"}, 0, "10\n"},
        {{"sensitivity", "pointer", "setting", "7"}, 0, ""},
        {{"get", "0x0100029C"}, 0, "704\n"},    {{"sensitivity", "pointer", "setting"}, 0, "7\n"},
        // Refused runs are persisted too, and change nothing.
        {{"sensitivity", "pointer", "setting", "0"}, 3, ""},
        {{"sensitivity", "pointer", "setting", "3", "2"}, 4, ""},
        {{"get", "0x0100029C"}, 0, "704\n"},
    };
    for (const SCase& c : cases)
    {
        const size_t persisted = Persisted();
        const SToolRun run = Run(c.words);
        EXPECT_EQ(c.status, run.status) << run;
        EXPECT_EQ(c.output, run.output) << run;
        EXPECT_EQ(persisted + 1, Persisted()) << run;
        EXPECT_EQ(serverAcceleration, acceleration()) << run;
    }
    XCloseDisplay(display);
}

TEST_F(QelControlToolXorgTest, OptionsReadAndWriteTheSelectedDevice)
{
    struct SStep
    {
        std::vector<std::string> words;
        int status;
        std::string output;
    };
    const SStep steps[] = {
        {{"touchpad", "disable"}, 0, ""},
        {{"touchpad", "status"}, 0, "disabled\n"},
        {{"get", "0x10000171"}, 0, "1\n"},
        {{"touchpad", "enable", "now"}, 4, ""},
        {{"touchpad", "status"}, 0, "disabled\n"},
        {{"touchpad", "enable"}, 0, ""},
        {{"touchpad", "status"}, 0, "enabled\n"},
        {{"touchpad", "HELP"}, 0,
         "help                Print Option Help\nenable              Enable Touchpad\n"
         "disable             Disable Touchpad\nstatus              Get Touchpad Status\n"},

        {{"tap", "zonesizes", "topleft", "100", "200"}, 0, ""},
        {{"tap", "zonesizes", "topleft"}, 0, "100 200\n"},
        // A refused height leaves the width as it was.
        {{"tap", "zonesizes", "topleft", "300"}, 2, ""},
        {{"tap", "zonesizes", "topleft", "400", "2001"}, 3, ""},
        {{"tap", "zonesizes", "topleft", "2001", "5"}, 3, ""},
        {{"tap", "zonesizes", "topleft"}, 0, "100 200\n"},
        {{"tap", "zoneactions", "list"}, 1, ""},
        {{"tap", "zoneactions", "topleft", "5"}, 1, ""},

        {{"rimdrift", "region", "10", "20", "30", "40", "50"}, 4, ""},
        {{"rimdrift", "region", "10", "20", "30", "40"}, 0, ""},
        {{"rimdrift", "region"}, 0, "10 20 30 40 \n"},
        {{"rimdrift", "region", "10", "20", "30"}, 4, ""},
        {{"rimdrift", "region", "-400", "1500", "0", "0"}, 0, ""},
        // A refused word leaves every border as it was.
        {{"rimdrift", "region", "11", "x", "30", "40"}, 1, ""},
        {{"rimdrift", "region", "12", "1501", "30", "40"}, 1, ""},
        {{"rimdrift", "region"}, 0, "-400 1500 0 0 \n"},
        {{"rimdrift", "speed", "39"}, 3, ""},
        {{"rimdrift", "speed", "0x50"}, 0, ""},
        {{"rimdrift", "speed"}, 0, "80\n"},

        {{"set", "0x10000110", "0"}, 0, ""},
        {{"rimdrift", "pressure"}, 0, ""},
        {{"rimdrift", "pointing"}, 0, ""},
        {{"get", "0x10000110"}, 0, "7\n"},
        {{"rimdrift", "fixed"}, 0, ""},
        {{"rimdrift", "none"}, 0, ""},
        {{"get", "0x10000110"}, 0, "11\n"},

        {{"set", "0x1000016D", "0"}, 0, ""},
        {{"set", "0x1000016E", "0"}, 0, ""},
        {{"scroll", "vortan", "enable"}, 0, ""},
        {{"get", "0x1000016D"}, 0, "16\n"},
        {{"get", "0x1000016E"}, 0, "16\n"},
        {{"scroll", "vortan", "status"}, 0, "enabled\n"},
        {{"set", "0x1000016D", "0"}, 0, ""},
        {{"scroll", "vortan", "status"}, 0, "disabled\n"},
        {{"scroll", "vortan", "disable"}, 0, ""},
        {{"get", "0x1000016E"}, 0, "0\n"},
        {{"scroll", "vert", "region", "1401"}, 3, ""},
        {{"scroll", "reverse"}, 4, ""},
        {{"scroll", "reverse", "Enable"}, 2, ""},
        {{"scroll", "reverse", "enable"}, 0, ""},

        {{"pointing", "slow", "rightshift"}, 0, ""},
        {{"pointing", "slow", "status"}, 0, "disabled\n"},
        {{"get", "0x0100015E"}, 0, "2\n"},
        {{"pointing", "slow", "enable"}, 0, ""},
        {{"pointing", "slow", "status"}, 0, "enabled\n"},
        {{"pointing", "momentum", "glide", "11"}, 3, ""},
        {{"pointing", "momentum", "glide", "7"}, 0, ""},
        {{"pointing", "momentum", "glide"}, 0, "7\n"},

        {{"sensitivity", "veltrap", "threshold", "2"}, 0, ""},
        {{"sensitivity", "veltrap", "threshold"}, 0, "2\n"},
        {{"sensitivity", "touch", "0"}, 3, ""},
        {{"set", "0x10000171", "x"}, 2, ""},
    };
    for (const SStep& step : steps)
    {
        std::string line;
        for (const std::string& word : step.words)
            line += word + " ";
        const SToolRun run = Run(step.words);
        EXPECT_EQ(step.status, run.status) << line;
        EXPECT_EQ(step.output, run.output) << line;
    }
    // Both daemon-held places of the reversed direction got the 1.
    const std::vector<SMessageStubCall> items = Sent(ENH_MSG_SET_ITEM);
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), SendMessageCall(ENH_MSG_SET_ITEM, 0, 0x200B0001)));
    EXPECT_NE(items.end(), std::find(items.begin(), items.end(), SendMessageCall(ENH_MSG_SET_ITEM, 0, 0x00410001)));
}

TEST_F(QelControlToolXorgTest, VeltrapWritesTheDaemonsTenLevelsThenTheDriversThreshold)
{
    ASSERT_EQ(0, Run({"sensitivity", "veltrap", "threshold", "1"}).status);
    const size_t before = Sent(ENH_MSG_SET_ITEM).size();
    // Out of range: nothing is written anywhere.
    EXPECT_EQ(3, Run({"sensitivity", "veltrap", "threshold", "8"}).status);
    EXPECT_EQ(2, Run({"sensitivity", "veltrap", "threshold", "eight"}).status);
    EXPECT_EQ(before, Sent(ENH_MSG_SET_ITEM).size());
    EXPECT_EQ("1\n", Run({"sensitivity", "veltrap", "threshold"}).output);

    EXPECT_EQ(0, Run({"sensitivity", "veltrap", "threshold", "3"}).status);
    const std::vector<SMessageStubCall> items = Sent(ENH_MSG_SET_ITEM);
    ASSERT_EQ(before + 10, items.size());
    for (int level = 0; level < 10; ++level)
        EXPECT_EQ(SendMessageCall(ENH_MSG_SET_ITEM, 0, 0x4E0003 + 0x10000 * level), items[before + level]);
    EXPECT_EQ("3\n", Run({"get", "0x01000132"}).output);

    // Without the daemon nothing is changed: not its levels, and not the driver's threshold either.
    m_Daemon.Stop();
    const SToolRun refused = Run({"sensitivity", "veltrap", "threshold", "5"});
    EXPECT_EQ(1, refused.status);
    EXPECT_NE(std::string::npos, refused.error.find("the enhancements daemon, which holds this setting, does not answer"))
        << refused;
    EXPECT_NE(std::string::npos, refused.error.find("nothing was changed")) << refused;
    EXPECT_EQ("3\n", Run({"get", "0x01000132"}).output);
    EXPECT_EQ(1, Run({"scroll", "reverse", "enable"}).status);
    // What the daemon keeps cannot be read without it either.
    const SToolRun unread = Run({"scroll", "vert", "status"});
    EXPECT_EQ(1, unread.status);
    EXPECT_EQ("", unread.output);
}
