#include "ProcessedItemQueue.h"
#include "QueueTestUtil.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
uint32_t LittleEndianWord(const std::string& bytes, size_t offset)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 3])) << 24;
}

std::string HeaderBytes(uint32_t total, uint32_t capacity, uint32_t newest, uint32_t group)
{
    const uint32_t words[4] = {total, capacity, newest, group};
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

bool IsScratch(const SProcessedPacket* packet, int32_t finger)
{
    SProcessedPacket expected;
    std::memset(&expected, 0, sizeof expected);
    expected.FingerIndex = finger;
    expected.PacketKind = 7;
    return std::memcmp(&expected, packet, sizeof expected) == 0;
}

bool IsZero(const void* data, size_t length)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        if (bytes[i])
            return false;
    return true;
}

// Whether the process still maps anything of the file.
bool MapsFile(const std::string& path)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(path) != std::string::npos)
            return true;
    return false;
}

class QueueTest : public TempRootTest
{
protected:
    void SetUp() override { Prepare("/tmp/x"); }
    std::string QueueFile(int device, EQueueType type = eQueuePackets) const
    {
        return Root() + "/tmp/" +
               (type == eQueuePackets     ? "RavlinPointingMemMap."
                : type == eQueueGroups    ? "RavlinPointingMemMapGroup."
                                          : "RavlinPointingMemMapInterpolated.") +
               std::to_string(device);
    }
};
}  // namespace

TEST_F(QueueTest, FileNamesLieBelowTheRoot)
{
    EXPECT_STREQ("/tmp", pszLINUX_FILE_TMP_DIR);
    EXPECT_STREQ("RavlinPointingMemMap", pszPACKET_BUFFER_SHARED_MEMORY_FILENAME);
    EXPECT_STREQ("RavlinPointingMemMapInterpolated", pszPACKET_BUFFER_SHARED_MEMORY_FILENAME_INTERPOLATED);
    EXPECT_STREQ("RavlinPointingMemMapGroup", pszPACKET_BUFFER_SHARED_MEMORY_FILENAME_GROUP);
    EXPECT_STREQ("RavlinSCMemMap", pszSUPPRESSION_BUFFER_SHARED_MEMORY_FILENAME);

    EXPECT_EQ(Root() + "/tmp/RavlinPointingMemMap.3", CProcessedItemQueue::ConstructSharedQueueFilename(3, eQueuePackets));
    EXPECT_EQ(Root() + "/tmp/RavlinPointingMemMapInterpolated.3",
              CProcessedItemQueue::ConstructSharedQueueFilename(3, eQueueInterpolatedPackets));
    EXPECT_EQ(Root() + "/tmp/RavlinPointingMemMapGroup.3", CProcessedItemQueue::ConstructSharedQueueFilename(3, eQueueGroups));
    EXPECT_EQ(Root() + "/tmp/RavlinSCMemMap.3", CProcessedItemQueue::ConstructSuppressionMapFilename(3));
    EXPECT_EQ(Root() + "/tmp/RavlinPointingMemMap.65537", CProcessedItemQueue::ConstructSharedQueueFilename(0x10001, eQueuePackets));
    // A kind outside the enumerators is a value of the type only with a fixed underlying type
    // (which alone lets a number brace-initialise the enum).
    static_assert(EQueueType{5} == 5, "queue kinds take any 32-bit number");
    EXPECT_EQ("", CProcessedItemQueue::ConstructSharedQueueFilename(3, static_cast<EQueueType>(5)));
}

TEST_F(QueueTest, WriterCreatesTheFileWithHeaderAndZeroedEntries)
{
    const struct
    {
        EQueueType type;
        uint32_t entrySize;
    } kinds[] = {{eQueuePackets, 140}, {eQueueInterpolatedPackets, 140}, {eQueueGroups, 36}};
    const mode_t previousMask = umask(077);
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.type);
        const std::string path = QueueFile(3, kind.type);
        // Leftovers of an earlier run must be cleared.
        WriteWholeFile(path, HeaderBytes(640 * kind.entrySize + 16, 640, 55, 9) + std::string(200, '\x7f'));
        unlink(path.c_str());
        CProcessedPacketQueue packets;
        CProcessedGroupQueue groups;
        CProcessedItemQueue& queue = kind.type == eQueueGroups ? static_cast<CProcessedItemQueue&>(groups) : packets;
        const int result = kind.type == eQueueGroups ? groups.Initialize(640, 3, 1, 0, kind.type)
                                                     : packets.Initialize(640, 3, 1, 0, kind.type);
        ASSERT_EQ(1, result);
        EXPECT_TRUE(queue.IsInitialized());
        EXPECT_TRUE(queue.IsShared());
        EXPECT_FALSE(queue.IsReadOnly());
        EXPECT_EQ(kind.entrySize, queue.GetEntrySize());

        struct stat status;
        ASSERT_EQ(0, stat(path.c_str(), &status));
        const uint32_t total = 640 * kind.entrySize + 16;
        EXPECT_EQ(total + 1, static_cast<uint32_t>(status.st_size));
        EXPECT_EQ(0644u, status.st_mode & 07777);
        const std::string bytes = ReadWholeFile(path);
        EXPECT_EQ(total, LittleEndianWord(bytes, 0));
        EXPECT_EQ(640u, LittleEndianWord(bytes, 4));
        EXPECT_EQ(0u, LittleEndianWord(bytes, 8));
        EXPECT_EQ(0u, LittleEndianWord(bytes, 12));
        EXPECT_TRUE(IsZero(bytes.data() + 16, bytes.size() - 16));
    }
    umask(previousMask);
}

TEST_F(QueueTest, AnExistingLargerFileSetsTheTotalSize)
{
    WriteWholeFile(QueueFile(2), std::string(100000, '\x01'));
    CProcessedPacketQueue queue;
    ASSERT_EQ(1, queue.Initialize(640, 2, 1, 0));
    const std::string bytes = ReadWholeFile(QueueFile(2));
    EXPECT_EQ(100000u, bytes.size());
    EXPECT_EQ(100000u, LittleEndianWord(bytes, 0));
    EXPECT_EQ(640u, LittleEndianWord(bytes, 4));
    EXPECT_TRUE(IsZero(bytes.data() + 8, 8 + 640 * 140));
    EXPECT_EQ('\x01', bytes[16 + 640 * 140]);

    // The one-byte-longer file of a previous writer counts as larger as well.
    CProcessedPacketQueue again;
    ASSERT_EQ(1, again.Initialize(64, 2, 1, 0));
    EXPECT_EQ(100000u, again.GetHeader()->TotalSize);
}

TEST_F(QueueTest, ClearZeroesEntriesAndBothNewestNumbers)
{
    CProcessedPacketQueue queue;
    ASSERT_EQ(1, queue.Initialize(8, 1, 1, 0));
    for (uint32_t s = 1; s <= 10; ++s)
        WritePacket(queue, s, 0, s);
    queue.SetNewestGroup(10);
    queue.Clear(0);
    EXPECT_EQ(0u, queue.GetNewestSequence());
    EXPECT_EQ(0u, queue.GetNewestGroup());
    const std::string bytes = ReadWholeFile(QueueFile(1));
    EXPECT_EQ(8u * 140 + 16, LittleEndianWord(bytes, 0));
    EXPECT_EQ(8u, LittleEndianWord(bytes, 4));
    EXPECT_TRUE(IsZero(bytes.data() + 8, bytes.size() - 8));
}

TEST_F(QueueTest, ForkedReaderFindsEachPacketAsTheWriterAddsIt)
{
    CProcessedPacketQueue writer;
    ASSERT_EQ(1, writer.Initialize(640, 3, 1, 0));
    int toReader[2], toWriter[2];
    ASSERT_EQ(0, pipe(toReader));
    ASSERT_EQ(0, pipe(toWriter));
    const uint32_t last = 700;

    const pid_t reader = StartChild([&]() -> int {
        close(toReader[1]);
        close(toWriter[0]);
        CProcessedPacketQueue queue;
        if (queue.Initialize(0, 3, 1, 1) != 1 || !queue.IsShared() || !queue.IsReadOnly())
            return 10;
        if (queue.GetCapacity() != 640 || queue.GetNewestSequence() != 0)
            return 11;
        // Before any packet the newest is 0, whose slot is slot 0.
        if (queue.FindQPacket(0, 0) != queue.FindQPacket(640, 0) || queue.FindQPacket(0, 0)->SequenceNumber != 0)
            return 12;
        const char ready = 1;
        if (write(toWriter[1], &ready, 1) != 1)
            return 19;
        uint32_t sequence;
        while (read(toReader[0], &sequence, sizeof sequence) == sizeof sequence)
        {
            SProcessedPacket copy;
            if (!HasPattern(*queue.FindQPacket(sequence, 0), sequence) || !HasPattern(*queue.FindQPacket(0, 0), sequence))
                return 13;
            if (!queue.CopyQPacket(sequence, &copy) || !HasPattern(copy, sequence))
                return 14;
            if (sequence == last)
            {
                // 641 took slot 1; a lookup of 1 returns whatever lies there, the checked copy refuses.
                if (queue.FindQPacket(1, 0) != queue.FindQPacket(641, 0) || queue.FindQPacket(1, 0)->SequenceNumber != 641)
                    return 15;
                if (queue.CopyQPacket(1, &copy) || copy.PacketKind != 7)
                    return 16;
                // A reader never writes the writer's queue.
                queue.Clear(1);
                if (queue.GetNewestSequence() != last || queue.FindQPrimaryPacket(0)->PacketKind != 7)
                    return 17;
            }
            const char done = 1;
            if (write(toWriter[1], &done, 1) != 1)
                return 18;
        }
        return 0;
    });
    ASSERT_GT(reader, 0);
    close(toReader[0]);
    close(toWriter[1]);
    uint32_t answered = 0;
    // A reader that died must fail the test, not kill it with a broken pipe.
    void (*previousHandler)(int) = signal(SIGPIPE, SIG_IGN);
    char ready = 0;
    if (read(toWriter[0], &ready, 1) != 1)
        ADD_FAILURE() << "the reader did not start";
    for (uint32_t sequence = 1; sequence <= last; ++sequence)
    {
        WritePatternPacket(writer, sequence);
        char done = 0;
        if (write(toReader[1], &sequence, sizeof sequence) != sizeof sequence || read(toWriter[0], &done, 1) != 1)
            break;
        answered = sequence;
    }
    close(toReader[1]);
    close(toWriter[0]);
    signal(SIGPIPE, previousHandler);
    EXPECT_EQ(0, WaitChild(reader));
    EXPECT_EQ(last, answered);
    EXPECT_EQ(641u, writer.FindQPacket(1, 0)->SequenceNumber);
}

TEST_F(QueueTest, CheckedCopyRefusesUnpublishedAndOverwrittenEntries)
{
    CProcessedPacketQueue queue;
    ASSERT_EQ(1, queue.Initialize(4, 1, 0, 0));
    SProcessedPacket copy;
    EXPECT_FALSE(queue.CopyQPacket(0, &copy));
    EXPECT_TRUE(IsScratch(&copy, 0));
    for (uint32_t s = 1; s <= 6; ++s)
        WritePatternPacket(queue, s);
    // Begun but not yet published.
    BeginTestPacket(queue, 7);

    const struct
    {
        uint32_t sequence;
        bool found;
        uint32_t copied;
    } cases[] = {{6, true, 6},  {0, true, 6},  {5, true, 5},  {4, true, 4}, {3, false, 0} /* slot taken by 7 */,
                 {7, false, 0}, {8, false, 0}, {2, false, 0}, {1, false, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.found, queue.CopyQPacket(c.sequence, &copy)) << c.sequence;
        if (c.found)
            EXPECT_TRUE(HasPattern(copy, c.copied)) << c.sequence;
        else
            EXPECT_TRUE(IsScratch(&copy, 0)) << c.sequence;
    }
    EXPECT_FALSE(queue.CopyQPacket(1, nullptr));
}

TEST_F(QueueTest, CheckedCopyNeverReturnsATornEntryWhileAWriterWraps)
{
    CProcessedPacketQueue writer;
    ASSERT_EQ(1, writer.Initialize(8, 4, 1, 0));
    CProcessedPacketQueue reader;
    ASSERT_EQ(1, reader.Initialize(0, 4, 1, 1));
    const uint32_t last = 300000;
    const pid_t child = StartChild([&]() -> int {
        for (uint32_t sequence = 1; sequence <= last; ++sequence)
            WritePatternPacket(writer, sequence);
        return 0;
    });
    ASSERT_GT(child, 0);
    uint64_t good = 0, refused = 0, torn = 0;
    uint32_t newest = 0;
    int exitCode = -1;
    while (newest < last)
    {
        newest = reader.GetNewestSequence();
        for (uint32_t back : {0u, 2u, 5u, 7u})
        {
            if (newest <= back)
                continue;
            const uint32_t sequence = newest - back;
            SProcessedPacket copy;
            if (!reader.CopyQPacket(sequence, &copy))
                ++refused;
            else if (HasPattern(copy, sequence))
                ++good;
            else
                ++torn;
        }
        // A writer that died early must not leave the reader waiting.
        int status = 0;
        if (newest < last && waitpid(child, &status, WNOHANG) == child)
        {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            newest = reader.GetNewestSequence();
            break;
        }
    }
    if (exitCode < 0)
        exitCode = WaitChild(child);
    EXPECT_EQ(0, exitCode);
    EXPECT_EQ(last, newest);
    EXPECT_EQ(0u, torn);
    EXPECT_GT(good, 0u);
    RecordProperty("refused", static_cast<int>(refused));
    SProcessedPacket copy;
    EXPECT_TRUE(reader.CopyQPacket(last, &copy));
    EXPECT_TRUE(HasPattern(copy, last));
}

TEST_F(QueueTest, PrimaryPacketWalk)
{
    struct Case
    {
        const char* name;
        uint32_t newest;
        std::vector<uint32_t> primaries;  // sequences written with finger 0; the others finger 1
        uint32_t asked;
        uint32_t expected;                // 0: the zeroed slot after the newest
    };
    const Case cases[] = {
        {"nearest primary", 5, {1, 3}, 0, 3},
        {"the asked entry itself", 5, {2, 3}, 2, 2},
        {"never sequence 1", 3, {1}, 0, 0},
        {"walks from an older sequence", 6, {2, 6}, 5, 2},
        {"within one lap", 20, {14}, 0, 14},
        {"never the oldest slot", 20, {13}, 0, 0},
        {"oldest slot of an older start", 20, {18}, 17, 0},
        {"no primary", 20, {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CProcessedPacketQueue queue;
        ASSERT_EQ(1, queue.Initialize(8, 1, 0, 0));
        for (uint32_t s = 1; s <= c.newest; ++s)
        {
            bool primary = false;
            for (uint32_t p : c.primaries)
                primary = primary || p == s;
            WritePacket(queue, s, primary ? 0 : 1);
        }
        SProcessedPacket* found = queue.FindQPrimaryPacket(c.asked);
        EXPECT_EQ(found, queue.FindQPacket(c.asked, 1));
        if (c.expected)
        {
            EXPECT_EQ(c.expected, found->SequenceNumber);
            EXPECT_EQ(queue.FindQPacket(c.expected, 0), found);
        }
        else
        {
            EXPECT_EQ(queue.FindQPacket(c.newest + 1, 0), found);
            EXPECT_TRUE(IsZero(found, sizeof *found));
        }
    }
}

TEST_F(QueueTest, GroupPacketSearchStaysWithinTheLap)
{
    CProcessedPacketQueue queue;
    ASSERT_EQ(1, queue.Initialize(8, 1, 0, 0));
    // Sequence s belongs to group (s + 1) / 2, fingers alternating 0 and 1.
    for (uint32_t s = 1; s <= 10; ++s)
        WritePacket(queue, s, (s + 1) % 2, (s + 1) / 2);
    queue.SetNewestGroup(5);

    const struct
    {
        uint32_t group;
        int32_t finger;
        uint32_t expected;  // 0: the scratch entry
    } cases[] = {{5, 0, 9}, {5, 1, 10}, {0, 1, 10}, {2, 0, 0}, {2, 1, 4}, {3, 0, 5}, {5, 2, 0}, {7, 0, 0}, {4, -1, 0}};
    for (const auto& c : cases)
    {
        SProcessedPacket* found = queue.FindQGroupPacket(c.group, c.finger);
        if (c.expected)
            EXPECT_EQ(queue.FindQPacket(c.expected, 0), found) << c.group << "/" << c.finger;
        else
            EXPECT_TRUE(IsScratch(found, c.finger)) << c.group << "/" << c.finger;
    }

    // Sequence 1 is never searched.
    CProcessedPacketQueue young;
    ASSERT_EQ(1, young.Initialize(8, 2, 0, 0));
    WritePacket(young, 1, 0, 1);
    young.SetNewestGroup(1);
    EXPECT_TRUE(IsScratch(young.FindQGroupPacket(1, 0), 0));
    WritePacket(young, 2, 1, 1);
    EXPECT_EQ(young.FindQPacket(2, 0), young.FindQGroupPacket(1, 1));
}

TEST_F(QueueTest, GroupQueueFindsGroupsBySlot)
{
    CProcessedGroupQueue groups;
    ASSERT_EQ(1, groups.Initialize(640, 3, 1, 0));
    SProcessedGroup* slot = groups.FindQGroup(3);
    slot->GroupSequenceNumber = 3;
    slot->FirstValues[0] = 44;
    groups.SetNewestGroup(3);

    CProcessedGroupQueue reader;
    ASSERT_EQ(1, reader.Initialize(0, 3, 1, 1));
    EXPECT_EQ(3u, reader.FindQGroup(0)->GroupSequenceNumber);
    EXPECT_EQ(44u, reader.FindQGroup(643)->FirstValues[0]);
    EXPECT_EQ(reader.FindQGroup(3), reader.FindQGroup(0));

    CProcessedGroupQueue unset;
    SProcessedGroup* scratch = unset.FindQGroup(3);
    EXPECT_TRUE(IsZero(scratch, sizeof *scratch));
}

TEST_F(QueueTest, QueuesThatAreNotSetUpAnswerWithTheScratchEntry)
{
    CProcessedPacketQueue never;
    EXPECT_EQ(0, never.Initialize(640, -1, 1, 0));
    EXPECT_FALSE(never.IsInitialized());
    EXPECT_FALSE(FileExists(QueueFile(-1)));

    // A client whose queue file is missing: initialised with a bare private header.
    CProcessedPacketQueue client;
    EXPECT_EQ(1, client.Initialize(0, 6, 1, 1));
    EXPECT_TRUE(client.IsInitialized());
    EXPECT_FALSE(client.IsShared());
    EXPECT_EQ(0u, client.GetCapacity());
    EXPECT_FALSE(FileExists(QueueFile(6)));

    for (CProcessedPacketQueue* queue : {&never, &client})
    {
        EXPECT_TRUE(IsScratch(queue->FindQPacket(0, 0), 0));
        EXPECT_TRUE(IsScratch(queue->FindQPacket(5, 1), 0));
        EXPECT_TRUE(IsScratch(queue->FindQPrimaryPacket(5), 0));
        EXPECT_TRUE(IsScratch(queue->FindQGroupPacket(0, 3), 3));
        SProcessedPacket copy;
        EXPECT_FALSE(queue->CopyQPacket(0, &copy));
    }
}

TEST_F(QueueTest, WriterWithoutSharedMemoryKeepsPrivateQueue)
{
    CProcessedPacketQueue queue;
    ASSERT_EQ(1, queue.Initialize(640, 3, 0, 0));
    EXPECT_TRUE(queue.IsInitialized());
    EXPECT_FALSE(queue.IsShared());
    EXPECT_FALSE(FileExists(QueueFile(3)));
    EXPECT_EQ(640u, queue.GetCapacity());
    EXPECT_EQ(640u * 140 + 16, queue.GetHeader()->TotalSize);
    WritePacket(queue, 1, 0);
    EXPECT_EQ(1u, queue.FindQPacket(0, 0)->SequenceNumber);
}

TEST_F(QueueTest, HeadersThatDoNotFitTheMapCountAsNotSetUp)
{
    const uint32_t entries = 4;
    const std::string body(entries * 140 + 1, '\x05');
    const struct
    {
        const char* name;
        uint32_t capacity;
    } cases[] = {
        {"capacity 0", 0},
        {"one entry too many", entries + 1},
        // 30678338 x 140 + 16 is 40 in 32-bit arithmetic.
        {"size wraps in 32 bits", 30678338},
        {"all ones", 0xFFFFFFFF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteWholeFile(QueueFile(5), HeaderBytes(40, c.capacity, 3, 1) + body);
        CProcessedPacketQueue reader;
        ASSERT_EQ(1, reader.Initialize(0, 5, 1, 1));
        EXPECT_TRUE(reader.IsShared());
        EXPECT_EQ(0u, reader.GetCapacity());
        EXPECT_TRUE(IsScratch(reader.FindQPacket(0, 0), 0));
        EXPECT_TRUE(IsScratch(reader.FindQPacket(123456789, 0), 0));
        EXPECT_TRUE(IsScratch(reader.FindQPrimaryPacket(0), 0));
        EXPECT_TRUE(IsScratch(reader.FindQGroupPacket(0, 1), 1));
        SProcessedPacket copy;
        EXPECT_FALSE(reader.CopyQPacket(3, &copy));
        CProcessedGroupQueue groups;
        WriteWholeFile(QueueFile(5, eQueueGroups), HeaderBytes(40, c.capacity, 3, 1) + std::string(4 * 36, '\x05'));
        ASSERT_EQ(1, groups.Initialize(0, 5, 1, 1));
        EXPECT_TRUE(IsZero(groups.FindQGroup(0), sizeof(SProcessedGroup)));
    }
    // The same file with a header that fits is read.
    WriteWholeFile(QueueFile(5), HeaderBytes(40, entries, 3, 1) + body);
    CProcessedPacketQueue reader;
    ASSERT_EQ(1, reader.Initialize(0, 5, 1, 1));
    EXPECT_EQ(entries, reader.GetCapacity());
    EXPECT_EQ(0x05050505u, reader.FindQPacket(0, 0)->SequenceNumber);
}

TEST_F(QueueTest, InitializingAgainRemapsForAnotherDeviceAndRefusesALargerCapacity)
{
    CProcessedPacketQueue queue;
    ASSERT_EQ(1, queue.Initialize(64, 1, 1, 0));
    WritePatternPacket(queue, 1);

    // A larger capacity for the same device is refused and changes nothing.
    EXPECT_EQ(0, queue.Initialize(65, 1, 1, 0));
    EXPECT_EQ(64u, queue.GetCapacity());
    EXPECT_EQ(1u, queue.GetNewestSequence());
    EXPECT_TRUE(HasPattern(*queue.FindQPacket(1, 0), 1));

    // The same or a smaller one starts the queue afresh in the same map.
    EXPECT_EQ(1, queue.Initialize(32, 1, 1, 0));
    EXPECT_EQ(32u, queue.GetCapacity());
    EXPECT_EQ(0u, queue.GetNewestSequence());

    // Another device gets its own file; the first is left as it was.
    WritePatternPacket(queue, 1);
    const std::string before = ReadWholeFile(QueueFile(1));
    ASSERT_EQ(1, queue.Initialize(64, 2, 1, 0));
    WritePatternPacket(queue, 1);
    WritePatternPacket(queue, 2);
    EXPECT_EQ(before, ReadWholeFile(QueueFile(1)));
    EXPECT_EQ(2u, LittleEndianWord(ReadWholeFile(QueueFile(2)), 8));
    EXPECT_FALSE(MapsFile(QueueFile(1)));

    // A reader that switches devices reads the other device's queue.
    CProcessedPacketQueue reader;
    ASSERT_EQ(1, reader.Initialize(0, 1, 1, 1));
    EXPECT_EQ(32u, reader.GetCapacity());
    ASSERT_EQ(1, reader.Initialize(0, 2, 1, 1));
    EXPECT_EQ(64u, reader.GetCapacity());
    EXPECT_EQ(2u, reader.GetNewestSequence());
}

TEST_F(QueueTest, DestructorUnmapsWhatWasMappedWhateverTheHeaderSays)
{
    CProcessedPacketQueue writer;
    ASSERT_EQ(1, writer.Initialize(64, 1, 1, 0));
    {
        CProcessedPacketQueue reader;
        ASSERT_EQ(1, reader.Initialize(0, 1, 1, 1));
        ASSERT_TRUE(MapsFile(QueueFile(1)));
        // Another process shrinks the size word after the reader mapped the file.
        const_cast<SQueueHeader*>(writer.GetHeader())->TotalSize = 16;
        ASSERT_EQ(1, writer.Initialize(0, 2, 1, 1));
    }
    EXPECT_FALSE(MapsFile(QueueFile(1)));
}

TEST_F(QueueTest, WriterRefusesFilesItDoesNotOwnOrThatAreLinks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    OpenRootToOtherUsers(Root());
    const std::string target = Root() + "/target";
    WriteWholeFile(target, "precious");

    // Another user's file, a link to another file, a second name of a file, a FIFO, a folder.
    ASSERT_EQ(0, RunInChild([&]() -> int {
        if (!DropToNobody())
            return 1;
        WriteWholeFile(QueueFile(1), "planted by nobody");
        return FileExists(QueueFile(1)) ? 0 : 2;
    }));
    ASSERT_EQ(0, symlink(target.c_str(), QueueFile(2).c_str()));
    ASSERT_EQ(0, link(target.c_str(), QueueFile(3).c_str()));
    ASSERT_EQ(0, mkfifo(QueueFile(4).c_str(), 0644));
    ASSERT_EQ(0, mkdir(QueueFile(5).c_str(), 0755));

    for (int device = 1; device <= 5; ++device)
    {
        SCOPED_TRACE(device);
        CProcessedPacketQueue queue;
        ASSERT_EQ(1, queue.Initialize(64, device, 1, 0));
        EXPECT_TRUE(queue.IsInitialized());
        EXPECT_FALSE(queue.IsShared());
        EXPECT_EQ(64u, queue.GetCapacity());
        WritePacket(queue, 1, 0);
        EXPECT_EQ(1u, queue.FindQPacket(0, 0)->SequenceNumber);
    }
    EXPECT_EQ("precious", ReadWholeFile(target));
    EXPECT_EQ("planted by nobody", ReadWholeFile(QueueFile(1)));
}

TEST_F(QueueTest, ClientsAcceptOnlyQueuesOfRootOrTheirOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    OpenRootToOtherUsers(Root());
    CProcessedPacketQueue writer;
    ASSERT_EQ(1, writer.Initialize(64, 1, 1, 0));
    WritePatternPacket(writer, 1);

    EXPECT_EQ(0, RunInChild([&]() -> int {
        if (!DropToNobody())
            return 1;
        // Root's queue.
        CProcessedPacketQueue rootQueue;
        if (rootQueue.Initialize(0, 1, 1, 1) != 1 || !rootQueue.IsShared() || !HasPattern(*rootQueue.FindQPacket(1, 0), 1))
            return 2;
        // A queue this user wrote itself.
        CProcessedPacketQueue own;
        if (own.Initialize(16, 2, 1, 0) != 1 || !own.IsShared())
            return 3;
        WritePatternPacket(own, 1);
        CProcessedPacketQueue ownReader;
        if (ownReader.Initialize(0, 2, 1, 1) != 1 || !ownReader.IsShared() || !HasPattern(*ownReader.FindQPacket(1, 0), 1))
            return 4;
        return 0;
    }));

    // Root does not read another user's file as a queue.
    struct stat status;
    ASSERT_EQ(0, stat(QueueFile(2).c_str(), &status));
    EXPECT_EQ(NobodyUid(), status.st_uid);
    CProcessedPacketQueue reader;
    ASSERT_EQ(1, reader.Initialize(0, 2, 1, 1));
    EXPECT_FALSE(reader.IsShared());
    EXPECT_TRUE(IsScratch(reader.FindQPacket(1, 0), 0));
}
