#include "TransactionLog.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Info = CKbcTransactionInfo;

uint32_t g_ulNow = 0;
uint32_t TestClock()
{
    return g_ulNow;
}

// Every test gets its own root and a clock it sets by hand.
class TransactionLogTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_previousClock = SetTransactionLogClock(&TestClock);
        g_ulNow = 0;
        m_path = Prepare("/tmp/Packet.KTL");
    }
    void TearDown() override { SetTransactionLogClock(m_previousClock); }

    // The entry lines of a section without a name: everything between the count line and the end.
    static std::string Section(const std::string& count, const std::string& lines)
    {
        return count + "\r\n\r\n" + lines + "End KTL Section\r\n";
    }

    PFN_TRANSACTION_CLOCK m_previousClock = nullptr;
    std::string m_path;
};

TEST(TransactionInfoTest, PacksFieldsIntoOneWord)
{
    EXPECT_EQ(0u, Info().GetWord());
    const Info info(0xA5, Info::ePortIoctl, Info::eOperationRead, 0x3FFFFF);  // 22 bits: the top one is cut
    EXPECT_EQ(0xA5, info.GetData());
    EXPECT_EQ(Info::ePortIoctl, info.GetPort());
    EXPECT_EQ(Info::eOperationRead, info.GetOperation());
    EXPECT_EQ(0x1FFFFFu, info.GetTimestamp());
    EXPECT_EQ(0xFFFFFFA5u, info.GetWord());
    EXPECT_EQ(0x00001F12u, Info(0x12, Info::ePortIoctl, Info::eOperationRead, 3).GetWord());
}

TEST_F(TransactionLogTest, WritesTheExactKtlText)
{
    CKbcTransactionLogger log(16);
    log.AddTransaction(Info(0xF4, Info::ePortData, Info::eOperationWrite, 0x10));
    log.AddTransaction(Info(0xFA, Info::ePortData, Info::eOperationRead, 0x10));
    log.AddTransaction(Info(0xD4, Info::ePortCommand, Info::eOperationWrite, 0x11));
    log.AddTransaction(Info(0x3D, Info::ePortCommand, Info::eOperationRead, 0x11));
    log.AddTransaction(Info(60, Info::ePortEvent, Info::eOperationOpen, 0x12));
    log.AddTransaction(Info(60, Info::ePortEvent, Info::eOperationClose, 0x12));
    log.AddTransaction(Info(0x03, Info::ePortIoctl, Info::eOperationWrite, 0xABCDE));

    ASSERT_TRUE(log.WriteLog(m_path.c_str(), "Packets", 0));
    const std::string first = "KTL 2.1\r\n"
                              "---------------[KTL, Packets Device 0]----------------\r\n" +
                              Section("7:7",
                                      "000010[00] F4 DW\r\n"
                                      "000010[01] FA DR\r\n"
                                      "000011[00] D4 CW\r\n"
                                      "000011[01] 3D CR\r\n"
                                      "000012[00] 3C ES\r\n"
                                      "000012[01] 3C EE\r\n"
                                      "0ABCDE[00] 03 X \r\n");
    EXPECT_EQ(first, ReadWholeFile(m_path));

    // The ring is empty now: a second dump writes nothing and still succeeds.
    EXPECT_TRUE(log.WriteLog(m_path.c_str(), "Packets", 0));
    EXPECT_EQ(first, ReadWholeFile(m_path));

    // Sections are appended; without a device number the name stands alone, without a name only
    // the count line, the entries and the end line are written.
    log.AddTransaction(Info(0x01, Info::ePortData, Info::eOperationRead, 0x20));
    ASSERT_TRUE(log.WriteLog(m_path.c_str(), "Control", -1));
    log.AddTransaction(Info(0x02, Info::ePortData, Info::eOperationRead, 0x21));
    ASSERT_TRUE(log.WriteLog(m_path.c_str(), nullptr, 5));
    EXPECT_EQ(first + "KTL 2.1\r\n---------------[KTL, Control]----------------\r\n" +
                  Section("1:1", "000020[00] 01 DR\r\n") + Section("1:1", "000021[00] 02 DR\r\n"),
              ReadWholeFile(m_path));
}

TEST_F(TransactionLogTest, FullRingKeepsTheNewestAndCountsEverything)
{
    CKbcTransactionLogger log(3);
    EXPECT_EQ(3u, log.Size());
    for (uint8_t i = 1; i <= 5; ++i)
        log.AddTransaction(Info(i, Info::ePortData, Info::eOperationRead, i));
    ASSERT_TRUE(log.WriteLog(m_path.c_str(), nullptr, -1));
    EXPECT_EQ(Section("5:3", "000003[00] 03 DR\r\n000004[00] 04 DR\r\n000005[00] 05 DR\r\n"), ReadWholeFile(m_path));
    EXPECT_EQ(0u, log.GetTransactionCount());
}

TEST_F(TransactionLogTest, RepeatedStatusReadsCollapse)
{
    struct Case
    {
        const char* name;
        std::vector<Info> added;
        const char* expected;
    };
    const Info status(0x3D, Info::ePortCommand, Info::eOperationRead, 1);
    const Case cases[] = {
        {"two status reads of one byte", {status, status}, "1:1|3D CR|"},
        {"a data read between them", {status, Info(0x00, Info::ePortData, Info::eOperationRead, 1), status}, "3:3|3D CR|00 DR|3D CR|"},
        {"another status byte between them", {status, Info(0x3E, Info::ePortCommand, Info::eOperationRead, 1), status}, "3:3|3D CR|3E CR|3D CR|"},
        {"a command write between them", {status, Info(0x3D, Info::ePortCommand, Info::eOperationWrite, 1), status}, "3:3|3D CR|3D CW|3D CR|"},
        {"a run of four", {status, status, status, status}, "1:1|3D CR|"},
        {"repeated data reads stay", {Info(0x3D, Info::ePortData, Info::eOperationRead, 1), Info(0x3D, Info::ePortData, Info::eOperationRead, 1)}, "2:2|3D DR|3D DR|"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKbcTransactionLogger log(16);
        for (const Info& info : c.added)
            log.AddTransaction(info);
        std::remove(m_path.c_str());
        ASSERT_TRUE(log.WriteLog(m_path.c_str(), nullptr, -1));
        // Reduce the section to "count|byte letters|..." to compare the kept entries.
        std::string text = ReadWholeFile(m_path), summary;
        summary = text.substr(0, text.find("\r\n")) + "|";
        for (size_t at = text.find("] "); at != std::string::npos; at = text.find("] ", at + 1))
            summary += text.substr(at + 2, 5) + "|";
        EXPECT_EQ(c.expected, summary);
    }
}

// The batched forms the input path uses keep, count and collapse exactly what one AddTransaction
// per entry would, in a ring smaller than a batch, rings that wrap inside a batch or a pair, one that
// fits and one that keeps nothing.
TEST_F(TransactionLogTest, BatchedAndPairedAddsKeepWhatSingleAddsKeep)
{
    const Info status(0x3D, Info::ePortCommand, Info::eOperationRead, 7);
    const Info data(0x84, Info::ePortData, Info::eOperationRead, 7);
    const Info mark(0xA5, Info::ePortEvent, Info::eOperationOpen, 8);
    const Info write(0x12, Info::ePortData, Info::eOperationWrite, 8);
    const std::vector<std::vector<Info>> batches = {
        {mark, write, write, mark},
        {status, status, write},  // a status read among them: collapsed as one by one
        {},
        {write, status, data, status, status},
        {mark, data, write, mark},
    };
    auto text = [&](CKbcTransactionLogger& log) {
        std::remove(m_path.c_str());
        const unsigned long count = log.GetTransactionCount();
        EXPECT_TRUE(log.WriteLog(m_path.c_str(), nullptr, -1));
        return std::to_string(count) + "/" + (FileExists(m_path) ? ReadWholeFile(m_path) : std::string());
    };
    for (const uint32_t capacity : {0u, 3u, 10u, 11u, 64u})
    {
        SCOPED_TRACE(capacity);
        CKbcTransactionLogger single(capacity);
        CKbcTransactionLogger batched(capacity);
        for (const std::vector<Info>& batch : batches)
        {
            for (const Info& info : batch)
                single.AddTransaction(info);
            batched.AddTransactions(batch.data(), static_cast<uint32_t>(batch.size()));
        }
        // A byte read with its status, then the same status again, then another status byte.
        for (const uint8_t statusByte : {0x3D, 0x3D, 0x3E})
        {
            single.AddTransaction(Info(statusByte, Info::ePortCommand, Info::eOperationRead, 9));
            single.AddTransaction(Info(0x55, Info::ePortData, Info::eOperationRead, 9));
            batched.AddStatusAndDataRead(statusByte, 0x55, 9);
        }
        // A status read just before the pair collapses the pair's status.
        single.AddTransaction(status);
        batched.AddTransaction(status);
        single.AddTransaction(status);
        single.AddTransaction(data);
        batched.AddStatusAndDataRead(status.GetData(), data.GetData(), status.GetTimestamp());
        EXPECT_EQ(text(single), text(batched));
    }

    // Values in more than one batch come in order between their marks, and repeated status reads
    // among them collapse as they always did.
    CKbcTransactionLogger log(64);
    std::vector<uint8_t> bytes;
    for (uint8_t i = 0; i < 20; ++i)
        bytes.push_back(i);
    CEventLogger values(&log);
    values.LogValues(static_cast<EEvent>(0x51), Info::ePortData, Info::eOperationWrite, 0x30, bytes.data(),
                     static_cast<int>(bytes.size()));
    const uint8_t statuses[] = {0x3D, 0x3D, 0x3D};
    values.LogValues(static_cast<EEvent>(0), Info::ePortCommand, Info::eOperationRead, 0x31, statuses, 3);
    std::remove(m_path.c_str());
    ASSERT_TRUE(log.WriteLog(m_path.c_str(), nullptr, -1));
    std::string expected = "000030[00] 51 ES\r\n";
    char line[32];
    for (int i = 0; i < 20; ++i)
    {
        std::snprintf(line, sizeof line, "000030[%02X] %02X DW\r\n", i + 1, i);
        expected += line;
    }
    expected += "000030[15] 51 EE\r\n000031[00] 3D CR\r\n";
    EXPECT_EQ(Section("23:23", expected), ReadWholeFile(m_path));
}

TEST_F(TransactionLogTest, IndexWithinOneMillisecondAndTimeStampWraps)
{
    CKbcTransactionLogger log(400);
    for (int i = 0; i < 256; ++i)
        log.AddTransaction(Info(0x11, Info::ePortData, Info::eOperationRead, 0x1FFFFE));
    log.AddTransaction(Info(0x22, Info::ePortData, Info::eOperationRead, 0x000005));  // wrapped once
    log.AddTransaction(Info(0x23, Info::ePortData, Info::eOperationRead, 0x000005));
    log.AddTransaction(Info(0x24, Info::ePortData, Info::eOperationRead, 0x000003));  // wrapped again
    ASSERT_TRUE(log.WriteLog(m_path.c_str(), nullptr, -1));
    const std::string text = ReadWholeFile(m_path);
    EXPECT_NE(std::string::npos, text.find("259:259\r\n\r\n1FFFFE[00] 11 DR\r\n1FFFFE[01] 11 DR\r\n1FFFFE[02] 11 DR\r\n"));
    EXPECT_NE(std::string::npos, text.find("1FFFFE[FE] 11 DR\r\n1FFFFE[00] 11 DR\r\n200005[00] 22 DR\r\n"));
    EXPECT_NE(std::string::npos, text.find("200005[01] 23 DR\r\n400003[00] 24 DR\r\nEnd KTL Section\r\n"));

    // The formatting state starts afresh with every section.
    log.AddTransaction(Info(0x25, Info::ePortData, Info::eOperationRead, 0x000003));
    std::remove(m_path.c_str());
    ASSERT_TRUE(log.WriteLog(m_path.c_str(), nullptr, -1));
    EXPECT_EQ(Section("1:1", "000003[00] 25 DR\r\n"), ReadWholeFile(m_path));
}

TEST_F(TransactionLogTest, CapacityZeroKeepsNothing)
{
    CKbcTransactionLogger log(0);
    EXPECT_EQ(0u, log.Size());
    log.AddTransaction(Info(0x01, Info::ePortData, Info::eOperationRead, 1));
    uint32_t word = 0;
    EXPECT_FALSE(log.GetKTLControlData(word));
    EXPECT_TRUE(log.WriteLog(m_path.c_str(), "Packets", 0));
    EXPECT_FALSE(FileExists(m_path));
}

TEST_F(TransactionLogTest, ResizeKeepsTheNewestAndControlDataReadsInOrder)
{
    CKbcTransactionLogger log(5);
    for (uint8_t i = 1; i <= 5; ++i)
        log.AddTransaction(Info(i, i % 2 ? Info::ePortData : Info::ePortEvent, Info::eOperationRead, 0x100 + i));

    uint32_t word = 0;
    ASSERT_TRUE(log.GetKTLControlData(word));
    EXPECT_EQ(0x401u, word);  // data | port << 8 | operation << 10, no time stamp
    ASSERT_TRUE(log.GetKTLControlData(word));
    EXPECT_EQ(0x602u, word);

    log.Resize(2);
    EXPECT_EQ(2u, log.Size());
    // The cursor starts again at the oldest kept entry.
    ASSERT_TRUE(log.GetKTLControlData(word));
    EXPECT_EQ(0x604u, word);
    ASSERT_TRUE(log.GetKTLControlData(word));
    EXPECT_EQ(0x405u, word);
    EXPECT_FALSE(log.GetKTLControlData(word));

    // A cursor overtaken by dropped entries goes on from the oldest one still buffered.
    for (uint8_t i = 6; i <= 9; ++i)
        log.AddTransaction(Info(i, Info::ePortData, Info::eOperationWrite, 0x100 + i));
    ASSERT_TRUE(log.GetKTLControlData(word));
    EXPECT_EQ(0x008u, word);

    log.Resize(10);
    ASSERT_TRUE(log.WriteLog(m_path.c_str(), nullptr, -1));
    EXPECT_EQ(Section("9:2", "000108[00] 08 DW\r\n000109[00] 09 DW\r\n"), ReadWholeFile(m_path));
    EXPECT_FALSE(log.GetKTLControlData(word));

    log.AddTransaction(Info(0x0A, Info::ePortData, Info::eOperationWrite, 1));
    log.ClearLog();
    EXPECT_FALSE(log.GetKTLControlData(word));
}

TEST_F(TransactionLogTest, UnopenableFileFailsAndKeepsTheRing)
{
    CKbcTransactionLogger log(8);
    log.AddTransaction(Info(0x01, Info::ePortData, Info::eOperationRead, 1));
    log.AddTransaction(Info(0x02, Info::ePortData, Info::eOperationRead, 2));

    EXPECT_FALSE(log.WriteLog((Root() + "/missing/Packet.KTL").c_str(), "Packets", 0));
    EXPECT_FALSE(log.WriteLog(nullptr, "Packets", 0));

    // A link planted at the name is not followed, and the file it points at stays as it was.
    const std::string target = Root() + "/target";
    WriteWholeFile(target, "precious");
    ASSERT_EQ(0, symlink(target.c_str(), m_path.c_str()));
    EXPECT_FALSE(log.WriteLog(m_path.c_str(), "Packets", 0));
    EXPECT_EQ("precious", ReadWholeFile(target));
    ASSERT_EQ(0, unlink(m_path.c_str()));

    const mode_t previousMask = umask(022);
    ASSERT_TRUE(log.WriteLog(m_path.c_str(), nullptr, -1));
    EXPECT_EQ(022u, umask(previousMask));
    EXPECT_EQ(Section("2:2", "000001[00] 01 DR\r\n000002[00] 02 DR\r\n"), ReadWholeFile(m_path));
    struct stat status;
    ASSERT_EQ(0, stat(m_path.c_str(), &status));
    EXPECT_EQ(0644u, status.st_mode & 07777);
}

TEST_F(TransactionLogTest, RefusesAFileOfAnotherUser)
{
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody || nobody->pw_uid == 0)
        GTEST_SKIP() << "needs root and the account nobody";
    WriteWholeFile(m_path, "theirs");
    ASSERT_EQ(0, chown(m_path.c_str(), nobody->pw_uid, nobody->pw_gid));

    CKbcTransactionLogger log(8);
    log.AddTransaction(Info(0x01, Info::ePortData, Info::eOperationRead, 1));
    EXPECT_FALSE(log.WriteLog(m_path.c_str(), "Packets", 0));
    EXPECT_EQ("theirs", ReadWholeFile(m_path));
    EXPECT_EQ(1u, log.GetTransactionCount());
}

// A file that stops growing mid-section: the section is cut, the ring emptied, false returned.
TEST_F(TransactionLogTest, FailedLineEmptiesTheRingAndFails)
{
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        CKbcTransactionLogger log(2000);
        for (int i = 0; i < 2000; ++i)
            log.AddTransaction(Info(static_cast<uint8_t>(i), Info::ePortData, Info::eOperationRead, i));
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        if (log.WriteLog(m_path.c_str(), "Packets", 0))
            code |= 1;
        uint32_t word;
        if (log.GetKTLControlData(word) || log.GetTransactionCount() != 0)
            code |= 2;
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: reported success, 2: ring kept";
    EXPECT_EQ(200u, ReadWholeFile(m_path).size());
}

TEST_F(TransactionLogTest, EventLoggerForms)
{
    CKbcTransactionLogger log(32);
    {
        CEventLogger none(&log);
        EXPECT_EQ(eEventNoMarks, none.GetEvent());
        EXPECT_EQ(216, none.GetEvent());
    }
    g_ulNow = 0x10;
    {
        CEventLogger scoped(&log, static_cast<EEvent>(61));
        g_ulNow = 0x11;
    }
    CEventLogger(&log, static_cast<EEvent>(62), Info::eOperationClose);
    {
        CEventLogger stamped(&log, static_cast<EEvent>(63), 0x14u);
        g_ulNow = 0x15;
        stamped.LogEvent(static_cast<EEvent>(64), Info::eOperationOpen);
        g_ulNow = 0x16;
    }
    CEventLogger values(&log);
    values.LogValues(static_cast<EEvent>(161), Info::ePortData, Info::eOperationRead, 0x20, 4, 0x0A, 0x12, 0x34, 0x56);
    const uint8_t bytes[] = {0xAA, 0x00};
    values.LogValues(static_cast<EEvent>(0), Info::ePortData, Info::eOperationRead, 0x21, bytes, 2);
    values.LogValues(static_cast<EEvent>(206), Info::ePortCommand, Info::eOperationWrite, 0x22, bytes, 1);

    ASSERT_TRUE(log.WriteLog(m_path.c_str(), nullptr, -1));
    EXPECT_EQ(Section("17:17",
                      "000010[00] 3D ES\r\n"
                      "000011[00] 3D EE\r\n"
                      "000011[01] 3E EE\r\n"
                      "000014[00] 3F ES\r\n"
                      "000015[00] 40 ES\r\n"
                      "000016[00] 3F EE\r\n"
                      "000020[00] A1 ES\r\n"
                      "000020[01] 0A DR\r\n"
                      "000020[02] 12 DR\r\n"
                      "000020[03] 34 DR\r\n"
                      "000020[04] 56 DR\r\n"
                      "000020[05] A1 EE\r\n"
                      "000021[00] AA DR\r\n"
                      "000021[01] 00 DR\r\n"
                      "000022[00] CE ES\r\n"
                      "000022[01] AA CW\r\n"
                      "000022[02] CE EE\r\n"),
              ReadWholeFile(m_path));

    // Without a log every operation does nothing.
    CEventLogger orphan(nullptr, static_cast<EEvent>(61));
    orphan.LogEvent(static_cast<EEvent>(1), Info::eOperationOpen);
    orphan.LogValues(static_cast<EEvent>(2), Info::ePortData, Info::eOperationRead, 0, bytes, 2);
    orphan.LogValues(static_cast<EEvent>(2), Info::ePortData, Info::eOperationRead, 0, 1, 0x10);
}
}
