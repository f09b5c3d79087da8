// The enhancement log: packet entries from real packet objects, the ring, and the file the engine
// writes for the diagnostics report, in the test's own root.
#include "EnhLog.h"
#include "RavlinEnh.h"

#include "QelPacket.h"
#include "StringUtil.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kHeader[] = "---------------[KTL Enhancement Log v1.0]----------------\n";
const char kEnd[] = "End KTL Section\n";

CLogValue Value(int32_t type, uint64_t raw)
{
    CLogValue value;
    value.m_Value.raw = raw;
    value.m_lType = type;
    return value;
}

CLogValue FloatValue(float number)
{
    CLogValue value = Value(eLogFloat, 0);
    value.m_Value.f = number;
    return value;
}

CLogValue DoubleValue(double number)
{
    CLogValue value = Value(eLogDouble, 0);
    value.m_Value.d = number;
    return value;
}

// The entry's text without the time stamp, which differs from run to run.
std::string WithoutTimeStamp(const std::string& line)
{
    return std::regex_replace(line, std::regex("_EntryTimeStamp,[0-9]+\\|"), "_EntryTimeStamp,T|");
}

class EnhLogTest : public TempRootTest
{
protected:
    // The shared folder of the log, as the system has it.
    void SetUp() override
    {
        TempRootTest::SetUp();
        Prepare("/tmp/Enhancement.KTL");
    }

    std::string LogPath() { return Prepare("/tmp/Enhancement.KTL"); }
    // Each line of the written log, without its line feed.
    std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        const std::string text = ReadWholeFile(LogPath());
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(text.size(), start) << "every line ends with a line feed";
        return lines;
    }
    CRavlinEnh m_Engine;
};
}  // namespace

TEST_F(EnhLogTest, APacketEntryNamesItsFieldsInByteOrderWithSignedStateWords)
{
    CQelPacket packet;
    packet.SetProperty(QEL_PACKET_TIME_STAMP, static_cast<int>(0xFFFFFFF0u));
    packet.SetProperty(QEL_PACKET_X, 3210);
    packet.SetProperty(QEL_PACKET_Y, -5);
    packet.SetProperty(QEL_PACKET_Z, 62);
    packet.SetProperty(QEL_PACKET_WIDTH, 4);
    packet.SetProperty(QEL_PACKET_FINGER_INDEX, 1);
    packet.SetProperty(QEL_PACKET_FINGERS, 0x1203);
    packet.SetProperty(QEL_PACKET_FINGER_STATE, static_cast<int>(0x80002000u));
    packet.SetProperty(QEL_PACKET_EXTENDED_STATE, 0x10000);
    int buttons = 0;
    ASSERT_EQ(0, packet.GetProperty(QEL_PACKET_BUTTON_STATE, &buttons));

    CPacketReceivedLogEntry entry(&packet, -1);
    EXPECT_EQ("ButtonState," + std::to_string(buttons) +
                  "|ExtendedState,65536|ExtraFingerState,4611|FingerCount,3|FingerIndex,1|FingerState,-2147475456"
                  "|KernelTimeStamp,4294967280|StrokeState,-1|W,4|X,3210|Y,-5|Z,62|_EntryTimeStamp,T"
                  "|_EntryType,PacketReceived",
              WithoutTimeStamp(entry.ToString()));

    // Without a packet every packet value is 0.
    CPacketReceivedLogEntry empty(nullptr, 2);
    EXPECT_EQ("ButtonState,0|ExtendedState,0|ExtraFingerState,0|FingerCount,0|FingerIndex,0|FingerState,0"
              "|KernelTimeStamp,0|StrokeState,2|W,0|X,0|Y,0|Z,0|_EntryTimeStamp,T|_EntryType,PacketReceived",
              WithoutTimeStamp(empty.ToString()));
    CLogEntry basic;
    EXPECT_EQ("_EntryTimeStamp,T|_EntryType,Basic", WithoutTimeStamp(basic.ToString()));
}

TEST(LogValueTest, EachTypeHasItsTextInTheClassicLocale)
{
    const char text[] = "a text";
    const struct
    {
        CLogValue value;
        const char* shown;
    } cases[] = {
        {Value(eLogInt16, 0xFFFF), "-1"},
        {Value(eLogUInt16, 0xFFFF), "65535"},
        {Value(eLogInt32, 0xFFFFFFFE), "-2"},
        {Value(eLogUInt32, 0xFFFFFFFE), "4294967294"},
        {Value(eLogLong, 1234567), "1234567"},
        {Value(eLogULong, 0x80000000), "2147483648"},
        {FloatValue(1.5f), "1.5"},
        {FloatValue(1234567.0f), "1.23457e+06"},
        {DoubleValue(0.0001), "0.0001"},
        {DoubleValue(-1e-7), "-1e-07"},
        {Value(eLogString, reinterpret_cast<uintptr_t>(text)), "a text"},
        {Value(eLogString, 0), ""},
        {Value(9, 5), ""},
        {Value(-1, 5), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, LogValueToString(c.value)) << c.value.m_lType;
}

TEST_F(EnhLogTest, ADumpRightAfterTheStartHoldsTheHeaderAndTheEndOnly)
{
    EXPECT_EQ(1, m_Engine.DumpLog());
    EXPECT_EQ(std::string(kHeader) + kEnd, ReadWholeFile(LogPath()));
    struct stat status;
    ASSERT_EQ(0, stat(LogPath().c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 0777);
}

TEST_F(EnhLogTest, TheRingKeepsTheLastEntriesOldestFirstAndADumpEmptiesIt)
{
    for (int32_t state = 0; state < 150; ++state)
        m_Engine.AddLogEntry(new CPacketReceivedLogEntry(nullptr, state));
    m_Engine.AddLogEntry(nullptr);
    EXPECT_EQ(100, m_Engine.GetLogger()->GetCount());
    ASSERT_EQ(1, m_Engine.DumpLog());
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(102u, lines.size());
    EXPECT_EQ(std::string(kHeader, sizeof kHeader - 2), lines.front());
    for (int32_t i = 0; i < 100; ++i)
        EXPECT_NE(std::string::npos, lines[static_cast<size_t>(i) + 1].find("|StrokeState," + std::to_string(50 + i) + "|"))
            << lines[static_cast<size_t>(i) + 1];
    EXPECT_EQ("End KTL Section", lines.back());

    EXPECT_EQ(0, m_Engine.GetLogger()->GetCount());
    ASSERT_EQ(1, m_Engine.DumpLog());
    EXPECT_EQ(std::string(kHeader) + kEnd, ReadWholeFile(LogPath()));

    // Fewer entries than slots, and a ring asked for fewer than 2 slots.
    for (int32_t capacity : {0, 1, 2})
    {
        CLogger logger(capacity);
        EXPECT_EQ(2, logger.GetCapacity());
        for (int32_t state = 0; state < 3; ++state)
            logger.AddLogEntry(new CPacketReceivedLogEntry(nullptr, state));
        ASSERT_TRUE(logger.WriteLog(WidenUnsigned(LogPath()).c_str()));
        const std::vector<std::string> kept = LogLines();
        ASSERT_EQ(4u, kept.size());
        EXPECT_NE(std::string::npos, kept[1].find("|StrokeState,1|"));
        EXPECT_NE(std::string::npos, kept[2].find("|StrokeState,2|"));
    }
}

TEST_F(EnhLogTest, APlantedOrUnwritablePathKeepsTheLogAndTheAnswer)
{
    const std::string path = LogPath();
    const std::string target = Root() + "/victim";
    WriteWholeFile(target, "keep me");
    const auto plant = [&](const std::string& kind) {
        std::filesystem::remove_all(path);
        if (kind == "link")
            ASSERT_EQ(0, symlink(target.c_str(), path.c_str()));
        else if (kind == "dangling link")
            ASSERT_EQ(0, symlink((Root() + "/nothing").c_str(), path.c_str()));
        else if (kind == "folder")
            ASSERT_EQ(0, mkdir(path.c_str(), 0700));
        else if (kind == "pipe")
            ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
        else if (kind == "another user's file")
        {
            WriteWholeFile(path, "theirs");
            ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
        }
        else if (kind == "no folder")
            std::filesystem::remove_all(Root() + "/tmp");
    };
    std::vector<std::string> kinds = {"link", "dangling link", "folder", "pipe"};
    if (geteuid() == 0)
        kinds.push_back("another user's file");
    kinds.push_back("no folder");
    for (const std::string& kind : kinds)
    {
        SCOPED_TRACE(kind);
        plant(kind);
        m_Engine.AddLogEntry(new CPacketReceivedLogEntry(nullptr, 7));
        const int32_t held = m_Engine.GetLogger()->GetCount();
        EXPECT_EQ(1, m_Engine.DumpLog());
        EXPECT_EQ(held, m_Engine.GetLogger()->GetCount());
        EXPECT_EQ("keep me", ReadWholeFile(target));
        EXPECT_FALSE(FileExists(Root() + "/nothing"));
        if (kind == "another user's file")
        {
            EXPECT_EQ("theirs", ReadWholeFile(path));
        }
    }
    // Once the path is free again, everything kept is written.
    std::filesystem::remove_all(path);
    Prepare("/tmp/Enhancement.KTL");
    ASSERT_EQ(1, m_Engine.DumpLog());
    EXPECT_EQ(static_cast<size_t>(kinds.size()) + 2, LogLines().size());
    EXPECT_EQ(0, m_Engine.GetLogger()->GetCount());
}
