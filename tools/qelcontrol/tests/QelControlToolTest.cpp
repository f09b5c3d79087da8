// The built qelcontrol against the real driver object hosted in a program of its own behind the
// private bus, with the daemon's stub: the command line, command files, the statuses, the persisting
// of every run that reached a device, and the listings of the vocabulary.
#include "DBusEnhClient.h"
#include "DriverHostProgram.h"
#include "MessageStubServer.h"
#include "PrivateBus.h"
#include "QelControlTool.h"

#include <gtest/gtest.h>

namespace
{
const std::string kTestFolder = QELVARO_QELCONTROL_TEST_DIR;

std::string Golden(const std::string& name) { return ReadWholeFile(kTestFolder + "/" + name); }
}  // namespace

class QelControlToolTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        ASSERT_TRUE(m_Driver.Start(&error, 1)) << error;
        SMessageStubScript script;
        script.display = 0;
        // The daemon takes every value it is given.
        script.otherwise = 1;
        ASSERT_TRUE(m_Daemon.Start(m_Bus.Address(), eStubEnh, script, &error)) << error;
    }
    void TearDown() override
    {
        m_Daemon.Stop();
        m_Driver.Stop();
        m_Bus.Stop();
        TempRootTest::TearDown();
    }

    SToolRun Run(const std::vector<std::string>& words, const std::string& input = "")
    {
        CQelControlTool tool(Root());
        return tool.Run(words, input, {"DISPLAY=:0"});
    }

    std::string Commands(const std::string& text)
    {
        const std::string path = Root() + "/commands.txt";
        WriteWholeFile(path, text);
        return path;
    }

    // The daemon's calls of one message.
    std::vector<SMessageStubCall> Sent(uint32_t message) { return SentMessages(m_Daemon, message); }

    CPrivateBus m_Bus;
    CDriverHostProgram m_Driver;
    CMessageStubServer m_Daemon;
};

TEST_F(QelControlToolTest, CommandLinesGiveTheirStatusesAndPersistOnceADeviceWasSelected)
{
    const std::string usage = Golden("usage.txt");
    const std::string commands = Commands("touchpad disable\n\ntouchpad status\n");
    const std::string lastBogus = Root() + "/last-bogus.txt";
    WriteWholeFile(lastBogus, "touchpad enable\ntouchpad status\nbogus\n\n   \n");
    const std::string twoBlanks = Root() + "/two-blanks.txt";
    WriteWholeFile(twoBlanks, "scroll vert enable\nscroll  vert enable\n");
    const std::string helpLine = Root() + "/help-line.txt";
    WriteWholeFile(helpLine, "help\n");
    struct SCase
    {
        std::vector<std::string> words;
        std::string input;
        int status;
        std::string output;
        std::string error;
        bool reachesDevice;
    };
    const std::string see = "; see \"qelcontrol help\"\n";
    const SCase cases[] = {
        {{}, "", 0, usage, "Specify Feature\n", false},
        {{"HeLp"}, "", 0, usage, "", false},
        {{"-d"}, "", 0, usage, "", false},
        {{"-d", "1"}, "", 0, usage, "Specify Feature\n", false},
        {{"--file"}, "", 0, usage, "", false},
        {{"SCROLL", "vert", "enable"}, "", 0, "", "", true},
        {{"scroll", "Vert", "enable"}, "", 5, "",
         "qelcontrol: \"Vert\" is not an option of scroll (option names are in lower case: \"vert\"); see \"qelcontrol "
         "scroll help\"\n",
         true},
        {{"scroll"}, "", 5, "", "qelcontrol: scroll needs an option; see \"qelcontrol scroll help\"\n", true},
        {{"bogus", "enable"}, "", 6, "", "qelcontrol: \"bogus\" is not a feature" + see, true},
        {{"touchpad", "-d", "1", "status"}, "", 5, "",
         "qelcontrol: \"-d\" is not an option of touchpad; see \"qelcontrol touchpad help\"\n", true},
        // A device number that is no number is refused before anything is loaded, also after a
        // good one.
        {{"-d", "5", "-d", "x", "touchpad", "status"}, "", 2, "",
         "qelcontrol: -d: \"x\" is not a device number (0, 1, ...)" + see, false},
        {{"-d", "x", "touchpad", "status"}, "", 2, "", "qelcontrol: -d: \"x\" is not a device number (0, 1, ...)" + see,
         false},
        {{"-d", "5", "touchpad", "status"}, "", 1, "",
         "qelcontrol: touchpad status: cannot read it: the driver has no device 5" + see, true},
        {{"--device", "0x0", "touchpad", "status"}, "", 0, "enabled\n", "", true},
        {{"-f", commands}, "", 0, "disabled\n", "", true},
        {{"-f", commands, "bogus", "words"}, "", 4, "",
         "qelcontrol: \"bogus\" follows the command file: its commands come from the file only" + see, false},
        {{"-f", lastBogus}, "", 6, "enabled\n",
         "qelcontrol: \"" + lastBogus + "\" line 3: \"bogus\" is not a feature" + see, true},
        {{"-f", twoBlanks}, "", 5, "",
         "qelcontrol: \"" + twoBlanks + "\" line 2: \"\" is not an option of scroll; see \"qelcontrol scroll help\"\n",
         true},
        {{"-f", helpLine}, "", 5, "",
         "qelcontrol: \"" + helpLine + "\" line 1: help lists the features only as a command of its own" + see, true},
        {{"--file", "-"}, "touchpad disable\r\ntouchpad status\t\n", 0, "disabled\n", "", true},
        {{"-f", "-"}, "touchpad enable\ntouchpad status", 0, "enabled\n", "", true},
        {{"-f", "-"}, "touchpad enable now\ntouchpad status", 0, "enabled\n",
         "qelcontrol: standard input line 1: touchpad enable: \"now\" is a word too many (it takes none); see "
         "\"qelcontrol touchpad help\"\n",
         true},
        {{"-f", Root() + "/no-such-file.txt"}, "", 1, "",
         "qelcontrol: cannot open the command file \"" + Root() + "/no-such-file.txt\" (No such file or directory)" + see,
         false},
        {{"version"}, "", 0, "Qelvaro Pointing Device Driver 17.0.5.1 16Jul13\n", "", true},
        {{"version", "words", "after"}, "", 4, "",
         "qelcontrol: version: \"words\" is a word too many (it takes none)" + see, true},
        {{"set", "0x10000171"}, "", 4, "", "qelcontrol: set 0x10000171 needs a value" + see, true},
        {{"get", "abc"}, "", 2, "", "qelcontrol: get: \"abc\" is not a property number" + see, true},
    };
    for (const SCase& c : cases)
    {
        std::string line;
        for (const std::string& word : c.words)
            line += word + " ";
        const size_t calls = m_Daemon.Calls().size();
        const size_t persisted = Sent(ENH_MSG_PERSIST_STATE).size();
        const SToolRun run = Run(c.words, c.input);
        EXPECT_EQ(c.status, run.status) << line;
        EXPECT_EQ(c.output, run.output) << line;
        EXPECT_EQ(c.error, run.error) << line;
        if (c.reachesDevice)
        {
            // The daemon is told to persist only after the driver saved its state.
            EXPECT_EQ(persisted + 1, Sent(ENH_MSG_PERSIST_STATE).size()) << line;
        }
        else
        {
            // Nothing loaded, no bus opened: the daemon heard nothing at all.
            EXPECT_EQ(calls, m_Daemon.Calls().size()) << line;
        }
    }
}

TEST_F(QelControlToolTest, TheListingsShowEveryFeatureAndOption)
{
    // Every feature's and nested feature's own listing, in the order of the tool's vocabulary.
    const SToolRun run = Run({"-f", kTestFolder + "/listing-commands.txt"});
    EXPECT_EQ(0, run.status) << run;
    EXPECT_EQ(Golden("listing.txt"), run.output);
    // packets and diag answer their help word with their own line.
    const SToolRun packets = Run({"packets", "help"});
    EXPECT_EQ(0, packets.status);
    EXPECT_EQ("packets             [filename] Print absolute packet info to specified file,\n" + std::string(20, ' ') +
                  "default stdout\n",
              packets.output);
}
