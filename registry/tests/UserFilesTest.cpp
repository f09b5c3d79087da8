#include "Paths.h"
#include "SystemText.h"
#include "TempRoot.h"
#include "UserFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string UnknownUser() { return "no-such-user-qelvaro"; }

// A real account other than root, for ownership tests run as root.
bool OtherAccount(SUserAccount& account) { return LookupUser("nobody", account) && account.uid != 0; }

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
}  // namespace

class PathsTest : public TempRootTest
{
};

TEST_F(PathsTest, RootPrefixesFixedPathsOnly)
{
    EXPECT_EQ(Root() + "/opt/Qelvaro/HKLM_Kernel", QelvaroPath(pszLINUX_FILE_REGISTRY_HKLM_KERNEL));
    EXPECT_EQ(Root() + "/var/run/dbus/qelvaro_bus_socket", QelvaroPath(pszQELVARO_BUS_SOCKET));
    EXPECT_EQ("relative/file", QelvaroPath("relative/file"));
    unsetenv("QELVARO_ROOT");
    EXPECT_EQ("/tmp/qelset.rawdev", QelvaroPath("/tmp/qelset.rawdev"));
    setenv("QELVARO_ROOT", "", 1);
    EXPECT_EQ("/sys/class/input", QelvaroPath("/sys/class/input"));
    setenv("QELVARO_ROOT", (Root() + "//").c_str(), 1);
    EXPECT_EQ(Root() + "/proc/1/cmdline", QelvaroPath("/proc/1/cmdline"));
}

class UserFilesTest : public TempRootTest
{
};

TEST_F(UserFilesTest, UserDirectoryAndHiveNames)
{
    SUserAccount root;
    ASSERT_TRUE(LookupUser("root", root));
    const std::string dir = Root() + "/var/lib/Qelvaro/root.0";
    std::string out = "unchanged";
    EXPECT_EQ(1, GenerateUserRegistryDirectoryPath("root", out));
    EXPECT_EQ(dir, out);

    struct Case
    {
        ERegistryType kind;
        const char* file;
    };
    const Case cases[] = {
        {eRegistryEnhance, "/HKCU-Enhance-root.0"},
        {eRegistryKernel, "/HKCU-Kernel-root.0"},
        {eRegistryCpl, "/HKCU-root.0"},
        {eRegistryAll, "/HKCU-root.0"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(1, GenerateUserRegistryFilename("root", c.kind, out));
        EXPECT_EQ(dir + c.file, out);
    }

    out = "unchanged";
    EXPECT_EQ(0, GenerateUserRegistryDirectoryPath(UnknownUser().c_str(), out));
    EXPECT_EQ("unchanged", out);
    EXPECT_EQ(0, GenerateUserRegistryFilename(UnknownUser().c_str(), eRegistryKernel, out));
    EXPECT_EQ("", out);
    EXPECT_EQ(0, GenerateUserRegistryFilename(nullptr, eRegistryKernel, out));
}

TEST_F(UserFilesTest, CreateUserDirectoryModesAndOwner)
{
    SUserAccount user;
    if (geteuid() != 0 || !OtherAccount(user))
        GTEST_SKIP() << "needs root and the account nobody";

    const std::string base = Root() + "/var/lib/Qelvaro";
    const std::string dir = base + "/" + user.name + "." + std::to_string(user.uid);
    umask(022);
    ASSERT_EQ(1, CreateUserRegistryDirectory(user.name.c_str()));
    struct stat status;
    ASSERT_EQ(0, stat(base.c_str(), &status));
    EXPECT_EQ(0755u, status.st_mode & 07777);
    ASSERT_EQ(0, stat(dir.c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0700u, status.st_mode & 07777);
    EXPECT_EQ(user.uid, status.st_uid);
    EXPECT_EQ(user.gid, status.st_gid);
    EXPECT_EQ(022u, umask(022));  // restored

    // A directory owned by root is handed over; its mode stays as it is.
    ASSERT_EQ(0, chown(dir.c_str(), 0, 0));
    ASSERT_EQ(0, chmod(dir.c_str(), 0750));
    EXPECT_EQ(1, CreateUserRegistryDirectory(user.name.c_str()));
    ASSERT_EQ(0, stat(dir.c_str(), &status));
    EXPECT_EQ(user.uid, status.st_uid);
    EXPECT_EQ(0750u, status.st_mode & 07777);

    // A plain file in the way is replaced by the directory.
    ASSERT_EQ(0, rmdir(dir.c_str()));
    WriteWholeFile(dir, "not a directory");
    EXPECT_EQ(1, CreateUserRegistryDirectory(user.name.c_str()));
    ASSERT_EQ(0, lstat(dir.c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0700u, status.st_mode & 07777);
}

TEST_F(UserFilesTest, CreateUserDirectoryUnknownUserTouchesNothing)
{
    EXPECT_EQ(0, CreateUserRegistryDirectory(UnknownUser().c_str()));
    EXPECT_EQ(0, CreateUserRegistryDirectory(nullptr));
    EXPECT_FALSE(FileExists(Root() + "/var"));
}

TEST_F(UserFilesTest, MakePathLikeMkdirP)
{
    const mode_t previous = umask(077);
    ASSERT_EQ(0, MakePath((Root() + "//a//b/c/").c_str(), 0755));
    umask(previous);
    struct stat status;
    ASSERT_EQ(0, stat((Root() + "/a/b/c").c_str(), &status));
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(0755u, status.st_mode & 07777);  // the umask is cleared for the call
    EXPECT_EQ(0, MakePath((Root() + "/a/b/c").c_str(), 0700));  // all present

    WriteWholeFile(Root() + "/a/file", "x");
    errno = 0;
    EXPECT_EQ(-1, MakePath((Root() + "/a/file").c_str(), 0755));
    EXPECT_EQ(ENOTDIR, errno);
    errno = 0;
    EXPECT_EQ(-1, MakePath((Root() + "/a/file/sub").c_str(), 0755));
    EXPECT_EQ(ENOTDIR, errno);
}

TEST_F(UserFilesTest, CopyFileModes)
{
    const std::string source = Root() + "/source";
    const std::string destination = Root() + "/destination";
    std::string content(2500, 'q');  // several 1 KiB blocks and a short tail
    content += "end";
    WriteWholeFile(source, content);
    WriteWholeFile(destination, "previous");

    EXPECT_EQ(1, CopyFile(Wide(source).c_str(), Wide(destination).c_str(), 0, 0600, 0));
    EXPECT_EQ(content, ReadWholeFile(destination));
    EXPECT_EQ(1, CopyFile(Wide(source).c_str(), Wide(destination).c_str(), 1, 0600, 1));
    EXPECT_EQ(content + content, ReadWholeFile(destination));

    const std::string fresh = Root() + "/fresh";
    EXPECT_EQ(1, CopyFile(Wide(source).c_str(), Wide(fresh).c_str(), 0, 0640, 0));
    struct stat status;
    ASSERT_EQ(0, stat(fresh.c_str(), &status));
    EXPECT_EQ(content, ReadWholeFile(fresh));
}

TEST_F(UserFilesTest, CopyFileMissingSourceKeepsDestination)
{
    const std::string destination = Root() + "/destination";
    WriteWholeFile(destination, "precious");
    EXPECT_EQ(0, CopyFile(Wide(Root() + "/missing").c_str(), Wide(destination).c_str(), 0, 0600, 0));
    EXPECT_EQ("precious", ReadWholeFile(destination));
    EXPECT_EQ(0, CopyFile(Wide(Root() + "/missing").c_str(), Wide(Root() + "/new").c_str(), 0, 0600, 0));
    EXPECT_FALSE(FileExists(Root() + "/new"));
    EXPECT_EQ(0, CopyFile(Wide(destination).c_str(), Wide(Root() + "/no/dir/file").c_str(), 0, 0600, 0));
}

TEST_F(UserFilesTest, CopyFileRefusesLinksAndMakesItsTargetAnew)
{
    const std::string source = Root() + "/source";
    WriteWholeFile(source, "report");
    const std::string elsewhere = Root() + "/elsewhere";
    WriteWholeFile(elsewhere, "untouched");
    const std::string sourceLink = Root() + "/source-link";
    ASSERT_EQ(0, symlink(source.c_str(), sourceLink.c_str()));
    const std::string targetLink = Root() + "/target-link";
    ASSERT_EQ(0, symlink(elsewhere.c_str(), targetLink.c_str()));
    const std::string dangling = Root() + "/dangling";
    ASSERT_EQ(0, symlink((Root() + "/made-through-link").c_str(), dangling.c_str()));
    const std::string folder = Root() + "/folder";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    for (const int append : {0, 1})
    {
        SCOPED_TRACE(append);
        const struct
        {
            std::string from;
            std::string to;
        } refused[] = {{sourceLink, Root() + "/copy"}, {source, targetLink}, {source, dangling}, {source, folder},
                       {folder, Root() + "/copy"}};
        for (const auto& c : refused)
        {
            EXPECT_EQ(0, CopyFile(SystemToWide(c.from).c_str(), SystemToWide(c.to).c_str(), 0, 0600, append))
                << c.from << " -> " << c.to;
        }
        EXPECT_EQ("untouched", ReadWholeFile(elsewhere));
        EXPECT_FALSE(FileExists(Root() + "/copy"));
        EXPECT_FALSE(FileExists(Root() + "/made-through-link"));
    }

    // An existing target keeps nothing of its own: not its mode, not its other names.
    const std::string target = Root() + "/target";
    WriteWholeFile(target, "old text that is longer");
    ASSERT_EQ(0, chmod(target.c_str(), 0666));
    const std::string other = Root() + "/other-name";
    ASSERT_EQ(0, link(target.c_str(), other.c_str()));
    ASSERT_EQ(1, CopyFile(SystemToWide(source).c_str(), SystemToWide(target).c_str(), 1, 0600, 0));
    struct stat status;
    ASSERT_EQ(0, lstat(target.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 07777);
    EXPECT_EQ(1u, status.st_nlink);
    EXPECT_EQ("report", ReadWholeFile(target));
    EXPECT_EQ("old text that is longer", ReadWholeFile(other));
    // Nothing of the copy's own making is left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Root()))
        entries += entry.path().filename().string().rfind("target.", 0) == 0 ? 1 : 0;
    EXPECT_EQ(0, entries);
}

TEST_F(UserFilesTest, PathsBeyondAsciiAreTheirOwnBytes)
{
    const std::string folder = Root() + "/\xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    const std::string source = folder + "/\xC3\xA9.log";
    WriteWholeFile(source, "abc");
    const std::wstring wideFolder = SystemToWide(Root()) + L"/\u65E5\u672C";
    struct stat status;
    ASSERT_EQ(0, QelStatPath((wideFolder + L"/\u00E9.log").c_str(), &status));
    EXPECT_EQ(3, status.st_size);
    // Not the Latin-1 reading of the bytes, nor a text without bytes.
    EXPECT_EQ(-1, QelStatPath((wideFolder + L"/\u00C3\u00A9.log").c_str(), &status));
    EXPECT_EQ(-1, QelStatPath(L"/tmp/\xD800", &status));
    EXPECT_EQ(1, CopyFile((wideFolder + L"/\u00E9.log").c_str(), (wideFolder + L"/\u0160.log").c_str(), 0, 0600, 0));
    EXPECT_EQ("abc", ReadWholeFile(folder + "/\xC5\xA0.log"));
    EXPECT_FALSE(FileExists(folder + "/\xC3\x83\xC2\xA9.log"));
}

TEST_F(UserFilesTest, StatOfWidePath)
{
    WriteWholeFile(Root() + "/f", "abc");
    struct stat status;
    EXPECT_EQ(0, QelStatPath(Wide(Root() + "/f").c_str(), &status));
    EXPECT_EQ(3, status.st_size);
    EXPECT_EQ(-1, QelStatPath(Wide(Root() + "/none").c_str(), &status));
}

TEST_F(UserFilesTest, SharedMapSeenByAnotherProcess)
{
    const std::string path = Root() + "/map";
    auto* region = static_cast<volatile char*>(MapSharedMemoryRegion(path.c_str(), 4096, 1, 0, 0644));
    ASSERT_NE(nullptr, region);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child maps the same file read-only and waits for the parent's write.
        auto* view = static_cast<volatile const char*>(MapSharedMemoryRegion(path.c_str(), 4096, 0, 1, 0));
        if (!view)
            _exit(2);
        for (int i = 0; i < 5000 && view[100] != 'Q'; ++i)
            usleep(1000);
        _exit(view[100] == 'Q' && view[4095] == 'Z' ? 0 : 1);
    }
    region[4095] = 'Z';
    region[100] = 'Q';
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(0, ReleaseSharedMemoryRegion(const_cast<char*>(region), 4096));
}

TEST_F(UserFilesTest, SharedMapSizesAndFailures)
{
    const std::string empty = Root() + "/empty";
    WriteWholeFile(empty, "");
    void* region = MapSharedMemoryRegion(empty.c_str(), 100, 1, 0, 0644);
    ASSERT_NE(nullptr, region);
    struct stat status;
    ASSERT_EQ(0, stat(empty.c_str(), &status));
    EXPECT_EQ(101, status.st_size);
    ReleaseSharedMemoryRegion(region, 100);

    const std::string created = Root() + "/created";
    const mode_t previous = umask(077);
    region = MapSharedMemoryRegion(created.c_str(), 16, 1, 0, 0666);
    umask(previous);
    ASSERT_NE(nullptr, region);
    ASSERT_EQ(0, stat(created.c_str(), &status));
    EXPECT_EQ(0666u, status.st_mode & 07777);
    ReleaseSharedMemoryRegion(region, 16);

    const std::string shortFile = Root() + "/short";
    WriteWholeFile(shortFile, "abc");
    EXPECT_EQ(nullptr, MapSharedMemoryRegion(shortFile.c_str(), 100, 0, 1, 0));
    EXPECT_EQ(nullptr, MapSharedMemoryRegion((Root() + "/missing").c_str(), 100, 0, 0, 0));
    EXPECT_EQ(nullptr, MapSharedMemoryRegion(Root().c_str(), 100, 0, 1, 0));  // not a regular file

    // A writable map never follows a link planted in a shared folder.
    ASSERT_EQ(0, symlink(shortFile.c_str(), (Root() + "/link").c_str()));
    EXPECT_EQ(nullptr, MapSharedMemoryRegion((Root() + "/link").c_str(), 8, 1, 0, 0644));
    EXPECT_EQ("abc", ReadWholeFile(shortFile));
}

TEST_F(UserFilesTest, WritableMapRefusesAnotherUsersFile)
{
    SUserAccount user;
    if (geteuid() != 0 || !OtherAccount(user))
        GTEST_SKIP() << "needs root and the account nobody";
    const std::string path = Root() + "/planted";
    WriteWholeFile(path, std::string(64, '\0'));
    ASSERT_EQ(0, chown(path.c_str(), user.uid, user.gid));
    EXPECT_EQ(nullptr, MapSharedMemoryRegion(path.c_str(), 64, 1, 0, 0644));
    void* view = MapSharedMemoryRegion(path.c_str(), 64, 0, 1, 0);
    EXPECT_NE(nullptr, view);
    ReleaseSharedMemoryRegion(view, 64);
}

TEST_F(UserFilesTest, RestrictFilePermissions)
{
    const std::string path = Root() + "/owned";
    WriteWholeFile(path, "x");
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    EXPECT_EQ(0, RestrictFilePermissions(path.c_str(), UnknownUser().c_str(), 0600));
    struct stat status;
    ASSERT_EQ(0, stat(path.c_str(), &status));
    EXPECT_EQ(0644u, status.st_mode & 07777);  // an unknown user touches nothing

    SUserAccount user;
    if (geteuid() != 0 || !OtherAccount(user))
        GTEST_SKIP() << "ownership change needs root and the account nobody";
    EXPECT_EQ(1, RestrictFilePermissions(path.c_str(), user.name.c_str(), 0640));
    ASSERT_EQ(0, stat(path.c_str(), &status));
    EXPECT_EQ(user.uid, status.st_uid);
    EXPECT_EQ(user.gid, status.st_gid);
    EXPECT_EQ(0640u, status.st_mode & 07777);
}

TEST_F(UserFilesTest, ChecksumOfAllInOneHive)
{
    int sum = 7;
    EXPECT_EQ(0, Calculate_HKLMAll_Checksum(sum));
    EXPECT_EQ(-1, sum);
    EXPECT_EQ(-1, GetChecksum());

    WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_All"), "abc");
    EXPECT_EQ(1, Calculate_HKLMAll_Checksum(sum));
    EXPECT_EQ(38, sum);

    SaveChecksum(38);
    EXPECT_EQ("26", ReadWholeFile(Root() + "/opt/Qelvaro/SuccessCopy"));
    EXPECT_EQ(38, GetChecksum());
    SaveChecksum(255);
    EXPECT_EQ(255, GetChecksum());

    WriteWholeFile(Root() + "/opt/Qelvaro/SuccessCopy", "");
    EXPECT_EQ(-1, GetChecksum());
}
