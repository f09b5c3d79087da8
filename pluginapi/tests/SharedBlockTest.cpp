// The shared block between real processes: every attach runs in a forked child, so each child starts
// with the library's per-process state untouched, and the files live in the test's own root.
#include "PlugInCatalogue.h"
#include "SharedBlock.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
const uint32_t kTableBits[kZoneMapCount] = {
    0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x00000001, 0x00000004, 0x00000002,
    0x10000000, 0x20000000, 0x40000000, 0x80000000, 0x00000100, 0x00000200, 0x00000400,
    0x00000800, 0x00001000, 0x00002000, 0x00004000, 0x00008000, 0x00000020, 0x00000040,
    0x00000080, 0x00000008, 0x00080000, 0x00040000, 0x00020000, 0x00800000,
};

int WaitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Release ends of the attached children's pipes, held by this process: a later child must not keep
// them open, or an earlier child would never see its release.
std::vector<int>& ReleaseEnds()
{
    static std::vector<int> ends;
    return ends;
}

void CloseReleaseEndsInChild()
{
    for (int fd : ReleaseEnds())
        close(fd);
}

// Runs body in a forked child; the child's expectations are reported in its own output and its
// exit status says whether any failed.
int RunChild(const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        CloseReleaseEndsInChild();
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    return pid < 0 ? -1 : WaitForExit(pid);
}

// A child that attaches, runs its setup and stays attached until released.
class CAttachedChild
{
public:
    explicit CAttachedChild(const std::function<void()>& setup)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        std::fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0)
        {
            CloseReleaseEndsInChild();
            close(ready[0]);
            close(release[1]);
            EXPECT_EQ(1, DllMain(nullptr, 1, nullptr));
            if (g_pSharedVariables)
                setup();
            const char done = ::testing::Test::HasFailure() ? 'F' : 'R';
            if (write(ready[1], &done, 1) != 1)
                _exit(2);
            char ignored;
            while (read(release[0], &ignored, 1) > 0)
            {
            }
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        close(ready[1]);
        close(release[0]);
        m_release = release[1];
        ReleaseEnds().push_back(m_release);
        char state = 0;
        m_ready = read(ready[0], &state, 1) == 1 && state == 'R';
        close(ready[0]);
    }
    ~CAttachedChild() { Release(); }

    bool Ready() const { return m_ready; }
    pid_t Pid() const { return m_pid; }
    // Lets the child end; its exit status.
    int Release()
    {
        if (m_release >= 0)
        {
            ReleaseEnds().erase(std::find(ReleaseEnds().begin(), ReleaseEnds().end(), m_release));
            close(m_release);
            m_release = -1;
        }
        if (m_pid <= 0)
            return -1;
        const int status = WaitForExit(m_pid);
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_ready = false;
};

class SharedBlockTest : public TempRootTest
{
protected:
    void SetUp() override { Prepare("/tmp/x"); }

    std::string Uid() const { return std::to_string(geteuid()); }
    std::string LockPath() const { return Root() + "/tmp/RavlinAPIMutex." + Uid(); }
    std::string BlockPath() const { return Root() + "/tmp/RavlinAPIMemMap." + Uid(); }

    // Descriptors of this process open on the lock file.
    int LockDescriptors() const
    {
        int count = 0;
        DIR* folder = opendir("/proc/self/fd");
        if (!folder)
            return -1;
        while (dirent* entry = readdir(folder))
        {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
            if (length > 0 && std::string(target, static_cast<size_t>(length)) == LockPath())
                ++count;
        }
        closedir(folder);
        return count;
    }

    // Mappings of the block file in this process.
    int BlockMappings() const
    {
        std::ifstream maps("/proc/self/maps");
        int count = 0;
        for (std::string line; std::getline(maps, line);)
            if (line.size() >= BlockPath().size() &&
                line.compare(line.size() - BlockPath().size(), BlockPath().size(), BlockPath()) == 0)
                ++count;
        return count;
    }

    static long long FileSize(const std::string& path)
    {
        struct stat status;
        return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
    }

    static void WriteFilled(const std::string& path, size_t size, unsigned char fill)
    {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<unsigned char> bytes(1 << 20, fill);
        for (size_t done = 0; done < size;)
        {
            const size_t chunk = std::min(bytes.size(), size - done);
            ASSERT_EQ(static_cast<ssize_t>(chunk), write(fd, bytes.data(), chunk));
            done += chunk;
        }
        close(fd);
    }

    static bool AllBytes(const void* data, size_t size, unsigned char value)
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            if (bytes[i] != value)
                return false;
        return true;
    }

    // The whole block as a fresh build leaves it.
    static void ExpectInitialBlock(const CSharedVariables& block)
    {
        for (int t = 0; t < kMaxTouchPads; ++t)
        {
            const CTouchPadPlugIns& table = block.m_TouchPads[t];
            SCOPED_TRACE("table " + std::to_string(t));
            EXPECT_EQ(-1, table.m_nDevice);
            EXPECT_EQ(0u, table.m_dwDeviceType);
            EXPECT_EQ(L'\0', table.m_szDeviceName[0]);
            EXPECT_EQ(L'\0', table.m_szConfigName[0]);
            for (int z = 0; z < kZoneMapCount; ++z)
            {
                EXPECT_EQ(kTableBits[z], table.m_ZoneMaps[z].m_eZone) << "position " << z;
                ExpectConstructedBinding(table.m_ZoneMaps[z].m_ActivePlugIn);
            }
            for (const CActivePlugIn& binding : table.m_CustomZonePlugIns)
                ExpectConstructedBinding(binding);
            EXPECT_TRUE(AllBytes(table.m_GesturePlugIns, sizeof(table.m_GesturePlugIns), 0));
        }
    }

    static void ExpectConstructedBinding(const CActivePlugIn& binding)
    {
        EXPECT_EQ(-1, binding.m_nDevice);
        EXPECT_EQ(0u, binding.m_eZone);
        EXPECT_EQ(L'\0', binding.m_szPlugInName[0]);
        EXPECT_EQ(L'\0', binding.m_szStart[0]);
        EXPECT_EQ(nullptr, binding.m_pCallback);
        EXPECT_EQ(0u, binding.m_dwCallbackPid);
        EXPECT_EQ(0u, binding.m_dwActionHandle);
        EXPECT_EQ(1u, static_cast<uint32_t>(binding.m_eActivationType));
        EXPECT_EQ(0u, binding.m_dwRepeatInterval);
        EXPECT_EQ(500u, binding.m_dwHoldInterval);
    }
};
}  // namespace

TEST_F(SharedBlockTest, FirstAttachCreatesPrivateFilesAndBuildsTheBlock)
{
    int marker = 0;
    EXPECT_EQ(0, RunChild([&]() {
        umask(022);
        ASSERT_EQ(1, DllMain(&marker, 1, nullptr));
        EXPECT_EQ(&marker, g_hMyInstance);
        EXPECT_EQ(LockPath(), SharedMutexPath());
        EXPECT_EQ(BlockPath(), SharedMemoryPath());
        for (const std::string& path : {LockPath(), BlockPath()})
        {
            struct stat status;
            ASSERT_EQ(0, lstat(path.c_str(), &status)) << path;
            EXPECT_TRUE(S_ISREG(status.st_mode)) << path;
            EXPECT_EQ(0600u, status.st_mode & 07777) << path;
            EXPECT_EQ(geteuid(), status.st_uid) << path;
        }
        EXPECT_EQ(static_cast<long long>(kSharedBlockSize) + 1, FileSize(BlockPath()));
        ASSERT_NE(nullptr, g_pSharedVariables);
        ExpectInitialBlock(*g_pSharedVariables);

        for (int device : {-1, 0, 9, 10})
            EXPECT_EQ(nullptr, FindTPPlugIns(device)) << device;
        g_pSharedVariables->m_TouchPads[4].m_nDevice = 4;
        EXPECT_EQ(&g_pSharedVariables->m_TouchPads[4], FindTPPlugIns(4));
        // A table whose index field names another position is not in use either.
        g_pSharedVariables->m_TouchPads[5].m_nDevice = 4;
        EXPECT_EQ(nullptr, FindTPPlugIns(5));
    }));
}

TEST_F(SharedBlockTest, ZoneTableWordsFollowTheBits)
{
    const SZoneMapEntry& first = g_ZoneMapTable[0];
    EXPECT_EQ(0x01000000u, first.zone);
    EXPECT_STREQ(L"TopLeftCorner", first.word);
    for (int z = 0; z < kZoneMapCount; ++z)
        EXPECT_EQ(kTableBits[z], g_ZoneMapTable[z].zone) << z;
    EXPECT_STREQ(L"PressToSelect", g_ZoneMapTable[19].word);
    EXPECT_STREQ(L"ButtonMode", g_ZoneMapTable[22].word);
    EXPECT_STREQ(L"4FingerTap", g_ZoneMapTable[26].word);
}

TEST_F(SharedBlockTest, OtherReasonsDoNothing)
{
    int marker = 0;
    EXPECT_EQ(0, RunChild([&]() {
        for (int reason : {2, 3, -1})
            EXPECT_EQ(1, DllMain(&marker, reason, nullptr)) << reason;
        EXPECT_EQ(nullptr, g_hMyInstance);
        EXPECT_EQ(nullptr, g_pSharedVariables);
        EXPECT_FALSE(FileExists(LockPath()));
        EXPECT_FALSE(FileExists(BlockPath()));
    }));
}

TEST_F(SharedBlockTest, AttachWhileAttachedAddsNoDescriptorMappingOrRebuild)
{
    EXPECT_EQ(0, RunChild([&]() {
        ASSERT_EQ(1, DllMain(nullptr, 1, nullptr));
        ASSERT_NE(nullptr, g_pSharedVariables);
        CSharedVariables* const first = g_pSharedVariables;
        first->m_TouchPads[2].m_nDevice = 2;
        EXPECT_EQ(1, LockDescriptors());
        EXPECT_EQ(1, BlockMappings());

        EXPECT_EQ(1, DllMain(nullptr, 1, nullptr));
        EXPECT_EQ(1, MapShared());
        EXPECT_EQ(first, g_pSharedVariables);
        EXPECT_EQ(1, LockDescriptors());
        EXPECT_EQ(1, BlockMappings());
        EXPECT_NE(nullptr, FindTPPlugIns(2));

        // The earlier attach still uses the block: only the last detach unmaps it.
        EXPECT_EQ(1, DllMain(nullptr, 0, nullptr));
        EXPECT_EQ(first, g_pSharedVariables);
        g_pPlugInList = new CPlugInList();
        EXPECT_EQ(1, DllMain(nullptr, 0, nullptr));
        EXPECT_EQ(nullptr, g_pSharedVariables);
        EXPECT_EQ(nullptr, g_pPlugInList);
        EXPECT_EQ(0, BlockMappings());
        EXPECT_EQ(nullptr, FindTPPlugIns(2));
        // The lock descriptor and both files stay.
        EXPECT_EQ(1, LockDescriptors());
        EXPECT_TRUE(FileExists(LockPath()));
        EXPECT_TRUE(FileExists(BlockPath()));
        EXPECT_EQ(1, DllMain(nullptr, 0, nullptr));

        // Attaching again maps the kept block without rebuilding it.
        EXPECT_EQ(1, DllMain(nullptr, 1, nullptr));
        EXPECT_EQ(1, LockDescriptors());
        EXPECT_EQ(1, BlockMappings());
        EXPECT_NE(nullptr, FindTPPlugIns(2));
    }));
}

TEST_F(SharedBlockTest, AttachedProcessesKeepTheTablesUntilTheLastOneEnds)
{
    const auto fill = []() {
        CTouchPadPlugIns& table = g_pSharedVariables->m_TouchPads[3];
        table.m_nDevice = 3;
        table.m_dwDeviceType = 7;
        wcscpy(table.m_szDeviceName, L"Pad");
        CActivePlugIn& binding = table.m_ZoneMaps[9].m_ActivePlugIn;
        binding.m_eZone = TP_ZoneID_2FingerTap;
        binding.m_nDevice = 3;
        binding.m_dwActionID = 12;
        wcscpy(binding.m_szPlugInName, L"Ravlin");
    };
    const auto expectFilled = [&]() {
        ASSERT_EQ(1, DllMain(nullptr, 1, nullptr));
        CTouchPadPlugIns* table = FindTPPlugIns(3);
        ASSERT_NE(nullptr, table);
        EXPECT_EQ(7u, table->m_dwDeviceType);
        EXPECT_STREQ(L"Pad", table->m_szDeviceName);
        const CActivePlugIn& binding = table->m_ZoneMaps[9].m_ActivePlugIn;
        EXPECT_EQ(static_cast<uint32_t>(TP_ZoneID_2FingerTap), binding.m_eZone);
        EXPECT_EQ(12u, binding.m_dwActionID);
        EXPECT_STREQ(L"Ravlin", binding.m_szPlugInName);
    };

    CAttachedChild builder(fill);
    ASSERT_TRUE(builder.Ready());
    {
        // Attached while the builder lives: the builder's bindings, unchanged.
        CAttachedChild second([&]() { expectFilled(); });
        ASSERT_TRUE(second.Ready());
        EXPECT_EQ(0, builder.Release());
        // The builder is gone, but the second process still uses the block: no rebuild.
        EXPECT_EQ(0, RunChild(expectFilled));
        EXPECT_EQ(0, second.Release());
    }
    // Nobody is attached any more: the next process builds the block again.
    EXPECT_EQ(0, RunChild([&]() {
        ASSERT_EQ(1, DllMain(nullptr, 1, nullptr));
        EXPECT_EQ(nullptr, FindTPPlugIns(3));
        ExpectInitialBlock(*g_pSharedVariables);
    }));
}

TEST_F(SharedBlockTest, BlockFileOfAnEarlierRunIsReusedAtItsSizeAndRebuilt)
{
    struct Case
    {
        size_t size;
        long long expectedSize;
    };
    const Case cases[] = {
        {kSharedBlockSize + 4096, static_cast<long long>(kSharedBlockSize) + 4096},
        {kSharedBlockSize, static_cast<long long>(kSharedBlockSize)},
        // A short file is grown.
        {100, static_cast<long long>(kSharedBlockSize) + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("size " + std::to_string(c.size));
        WriteFilled(BlockPath(), c.size, 0xAB);
        EXPECT_EQ(0, RunChild([&]() {
            ASSERT_EQ(1, DllMain(nullptr, 1, nullptr));
            ExpectInitialBlock(*g_pSharedVariables);
            // The reserved tail is never written.
            if (c.size >= kSharedBlockSize)
            {
                EXPECT_TRUE(AllBytes(g_pSharedVariables->m_Reserved, sizeof(g_pSharedVariables->m_Reserved), 0xAB));
            }
        }));
        EXPECT_EQ(c.expectedSize, FileSize(BlockPath()));
    }
}

TEST_F(SharedBlockTest, ForeignFilesLinksAndUnusablePathsAreRefused)
{
    const std::string target = Root() + "/target";
    struct Case
    {
        const char* name;
        std::function<void()> plant;
        // Run in the child before it attaches.
        std::function<void()> inChild = []() {};
    };
    const std::vector<Case> cases = {
        {"link at the lock name", [&]() { ASSERT_EQ(0, symlink(target.c_str(), LockPath().c_str())); }},
        {"link at the block name", [&]() { ASSERT_EQ(0, symlink(target.c_str(), BlockPath().c_str())); }},
        {"dangling link at the block name",
         [&]() { ASSERT_EQ(0, symlink((Root() + "/missing").c_str(), BlockPath().c_str())); }},
        {"folder at the lock name", [&]() { ASSERT_EQ(0, mkdir(LockPath().c_str(), 0700)); }},
        {"folder at the block name", [&]() { ASSERT_EQ(0, mkdir(BlockPath().c_str(), 0700)); }},
        {"another user's lock file",
         [&]() {
             WriteWholeFile(LockPath(), "");
             ASSERT_EQ(0, chown(LockPath().c_str(), 65534, 65534));
         }},
        {"another user's block file",
         [&]() {
             WriteWholeFile(BlockPath(), "theirs");
             ASSERT_EQ(0, chown(BlockPath().c_str(), 65534, 65534));
         }},
        {"block file in a missing folder", []() {},
         []() { wcscpy(pszRAVLINAPI_SHARED_MEMORY_FILENAME, L"missing/RavlinAPIMemMap"); }},
        {"lock file in a missing folder", []() {},
         []() { wcscpy(pszRAVLINAPI_SHARED_MUTEX_NAME, L"missing/RavlinAPIMutex"); }},
        {"temporary folder not a folder",
         [&]() {
             ASSERT_EQ(0, rmdir((Root() + "/tmp").c_str()));
             WriteWholeFile(Root() + "/tmp", "");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (std::string(c.name).find("another user") != std::string::npos && geteuid() != 0)
            continue;  // only root can give a file away
        std::remove(LockPath().c_str());
        std::remove(BlockPath().c_str());
        rmdir(LockPath().c_str());
        rmdir(BlockPath().c_str());
        std::remove((Root() + "/tmp").c_str());
        Prepare("/tmp/x");
        WriteWholeFile(target, "keep");
        c.plant();

        EXPECT_EQ(0, RunChild([&]() {
            c.inChild();
            EXPECT_EQ(0, DllMain(nullptr, 1, nullptr));
            EXPECT_EQ(nullptr, g_pSharedVariables);
            EXPECT_EQ(nullptr, FindTPPlugIns(0));
            EXPECT_EQ(0, BlockMappings());
        }));
        EXPECT_EQ("keep", ReadWholeFile(target));
        if (std::string(c.name) == "another user's block file")
        {
            EXPECT_EQ("theirs", ReadWholeFile(BlockPath()));
        }
        EXPECT_FALSE(FileExists(Root() + "/missing"));
    }
}

TEST_F(SharedBlockTest, OnlyTheRegisteringProcessGetsItsCallback)
{
    int callbackTarget = 0;
    void* const callback = &callbackTarget;
    CAttachedChild owner([&]() {
        CActivePlugIn& binding = g_pSharedVariables->m_TouchPads[0].m_ZoneMaps[0].m_ActivePlugIn;
        EXPECT_EQ(0, binding.StoreOwnCallback(nullptr));
        EXPECT_EQ(nullptr, binding.m_pCallback);
        EXPECT_EQ(1, binding.StoreOwnCallback(callback));
        EXPECT_EQ(static_cast<uint32_t>(getpid()), binding.m_dwCallbackPid);
        EXPECT_EQ(callback, binding.GetOwnCallback());
        // An address this process never registered is not taken, even with its own pid beside it.
        CActivePlugIn& forged = g_pSharedVariables->m_TouchPads[0].m_ZoneMaps[1].m_ActivePlugIn;
        forged.m_pCallback = &forged;
        forged.m_dwCallbackPid = static_cast<uint32_t>(getpid());
        EXPECT_EQ(nullptr, forged.GetOwnCallback());
    });
    ASSERT_TRUE(owner.Ready());

    EXPECT_EQ(0, RunChild([&]() {
        ASSERT_EQ(1, DllMain(nullptr, 1, nullptr));
        CActivePlugIn& binding = g_pSharedVariables->m_TouchPads[0].m_ZoneMaps[0].m_ActivePlugIn;
        EXPECT_EQ(callback, binding.m_pCallback);
        EXPECT_EQ(static_cast<uint32_t>(owner.Pid()), binding.m_dwCallbackPid);
        EXPECT_EQ(nullptr, binding.GetOwnCallback());
        binding.ClearCallback();
        EXPECT_EQ(nullptr, binding.m_pCallback);
        EXPECT_EQ(0u, binding.m_dwCallbackPid);
    }));
    EXPECT_EQ(0, owner.Release());
}

TEST(PlugInLibraryTarget, StaysLoadedInAProgramThatNamesNoneOfIt)
{
    const int status = std::system(QEL_AS_NEEDED_PROBE);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
