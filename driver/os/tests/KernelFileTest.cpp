#include "KernelFile.h"

#include "TempRoot.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class KernelFileTest : public TempRootTest
{
protected:
    std::string PathOf(const char* name) const { return Prepare(std::string("/tmp/") + name); }
};

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

const passwd* OtherUser()
{
    const passwd* nobody = getpwnam("nobody");
    return geteuid() == 0 && nobody && nobody->pw_uid != 0 ? nobody : nullptr;
}

TEST_F(KernelFileTest, OpenModesReadWriteSeekAndSize)
{
    const std::string path = PathOf("file.bin");
    CKernelFile file;
    EXPECT_EQ(0, file.Close());
    char buffer[16] = {};
    EXPECT_FALSE(file.Write(3, "abc"));
    EXPECT_FALSE(file.Read(1, buffer));
    EXPECT_FALSE(file.Seek(0, CKernelFile::eSeekBegin));
    EXPECT_EQ(0, file.Size());
    EXPECT_FALSE(file.Open(path.c_str(), CKernelFile::eOpenRead));  // not there yet
    EXPECT_FALSE(file.Open(path.c_str(), CKernelFile::eOpenReadWrite));
    EXPECT_FALSE(file.Open(path.c_str(), 4));
    EXPECT_FALSE(file.Open(nullptr, CKernelFile::eOpenWrite));

    ASSERT_TRUE(file.Open(path.c_str(), CKernelFile::eOpenWrite));
    EXPECT_TRUE(file.Write(6, "abcdef"));
    EXPECT_TRUE(file.Write(0, nullptr));
    EXPECT_FALSE(file.Write(2, nullptr));
    EXPECT_EQ(0, file.Close());
    EXPECT_TRUE(CKernelFile::IfExists(path.c_str()));

    ASSERT_TRUE(file.Open(path.c_str(), CKernelFile::eOpenAppend));
    EXPECT_TRUE(file.Write(2, "gh"));
    EXPECT_EQ(0, file.Close());

    ASSERT_TRUE(file.Open(path.c_str(), CKernelFile::eOpenReadWrite));
    EXPECT_TRUE(file.Seek(2, CKernelFile::eSeekBegin));
    EXPECT_EQ(8, file.Size());  // the position is kept
    EXPECT_TRUE(file.Read(2, buffer));
    EXPECT_EQ("cd", std::string(buffer, 2));
    EXPECT_TRUE(file.Seek(-1, CKernelFile::eSeekEnd));
    EXPECT_TRUE(file.Read(1, buffer));
    EXPECT_EQ('h', buffer[0]);
    EXPECT_FALSE(file.Read(1, buffer));  // at the end: not the whole length
    EXPECT_TRUE(file.Seek(-8, CKernelFile::eSeekCurrent));
    EXPECT_FALSE(file.Seek(-1, CKernelFile::eSeekCurrent));
    EXPECT_FALSE(file.Seek(0, 3));
    EXPECT_TRUE(file.Write(1, "X"));
    // Opening again closes the file first, writing what was buffered.
    ASSERT_TRUE(file.Open(path.c_str(), CKernelFile::eOpenRead));
    EXPECT_EQ(8, file.Size());
    EXPECT_TRUE(file.Read(8, buffer));
    EXPECT_EQ("Xbcdefgh", std::string(buffer, 8));
    EXPECT_FALSE(file.Write(1, "y"));  // read only
    file.Close();

    // Write mode truncates.
    ASSERT_TRUE(file.Open(path.c_str(), CKernelFile::eOpenWrite));
    EXPECT_EQ(0, file.Close());
    EXPECT_EQ("", ReadWholeFile(path));

    EXPECT_TRUE(CKernelFile::Remove(path.c_str()));
    EXPECT_FALSE(CKernelFile::Remove(path.c_str()));
    EXPECT_FALSE(CKernelFile::Remove(nullptr));
    EXPECT_FALSE(CKernelFile::IfExists(path.c_str()));
}

TEST_F(KernelFileTest, WritingRefusesLinksForeignFilesAndSpecialFiles)
{
    const std::string target = Root() + "/target";
    WriteWholeFile(target, "precious");
    const std::string link = PathOf("Control.KTL");
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    // A hard link to a file of ours elsewhere is refused like a symbolic one.
    const std::string hardLink = PathOf("Packet.KTL");
    ASSERT_EQ(0, ::link(target.c_str(), hardLink.c_str()));
    const std::string fifo = PathOf("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));

    for (int mode : {CKernelFile::eOpenWrite, CKernelFile::eOpenReadWrite, CKernelFile::eOpenAppend})
    {
        SCOPED_TRACE(mode);
        CKernelFile file;
        EXPECT_FALSE(file.Open(link.c_str(), mode));
        EXPECT_FALSE(file.Open(hardLink.c_str(), mode));
        EXPECT_FALSE(file.Open(fifo.c_str(), mode));  // and it does not block on the missing reader
        EXPECT_FALSE(file.Open(Root().c_str(), mode));
    }
    EXPECT_EQ("precious", ReadWholeFile(target));

    const passwd* other = OtherUser();
    if (!other)
        GTEST_SKIP() << "needs root and the account nobody";
    const std::string theirs = PathOf("Foreign.KTL");
    WriteWholeFile(theirs, "theirs");
    ASSERT_EQ(0, chown(theirs.c_str(), other->pw_uid, other->pw_gid));
    for (int mode : {CKernelFile::eOpenWrite, CKernelFile::eOpenReadWrite, CKernelFile::eOpenAppend})
    {
        CKernelFile file;
        EXPECT_FALSE(file.Open(theirs.c_str(), mode)) << mode;
    }
    EXPECT_EQ("theirs", ReadWholeFile(theirs));  // not even truncated
}

TEST_F(KernelFileTest, NewFilesGetMode0644UnderTheProcessMask)
{
    const mode_t previousMask = umask(0);
    CTextFile file(PathOf("Control.KTL").c_str(), true);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(0u, umask(previousMask));
    EXPECT_EQ(0644u, ModeOf(PathOf("Control.KTL")));
}

TEST_F(KernelFileTest, TextFileWritesAndCutsFormattedOutput)
{
    const std::string path = PathOf("text.txt");
    CTextFile file(path.c_str(), false);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.WriteString(nullptr));
    EXPECT_FALSE(file.WriteVString(nullptr));
    EXPECT_TRUE(file.WriteString("one\r\n"));
    EXPECT_TRUE(file.WriteString(""));
    const std::string hundred(100, 'x');
    EXPECT_TRUE(file.WriteVString("%s", hundred.c_str()));
    EXPECT_TRUE(file.WriteVString("|%s|", std::string(76, 'y').c_str()));  // exactly 78
    EXPECT_TRUE(file.WriteVString("%d-%s\r\n", 42, "end"));
    file.Close();
    EXPECT_EQ("one\r\n" + std::string(78, 'x') + "|" + std::string(76, 'y') + "|42-end\r\n", ReadWholeFile(path));

    // Write mode starts the file afresh, append mode adds to it.
    ASSERT_TRUE(file.Open(path.c_str(), false));
    EXPECT_TRUE(file.WriteString("a"));
    file.Close();
    ASSERT_TRUE(file.Open(path.c_str(), true));
    EXPECT_TRUE(file.WriteString("b"));
    file.Close();
    EXPECT_EQ("ab", ReadWholeFile(path));
    EXPECT_FALSE(file.WriteString("c"));  // closed
}

class TimingFileTest : public KernelFileTest
{
protected:
    void TearDown() override { CTimingFile::Close(); }
};

TEST_F(TimingFileTest, RecordsLinesOnlyWhileOpen)
{
    CTimingFile::Close();
    EXPECT_FALSE(CTimingFile::RecordTiming());
    EXPECT_EQ(0, CTimingFile::WriteString("%s\n", "lost"));

    const std::string path = PathOf("timing.txt");
    WriteWholeFile(path, "old content\n");
    ASSERT_EQ(0, chmod(path.c_str(), 0666));
    const mode_t previousMask = umask(0);
    ASSERT_TRUE(CTimingFile::Open(path.c_str()));
    EXPECT_EQ(0u, umask(previousMask));  // the process mask is left alone
    EXPECT_TRUE(CTimingFile::RecordTiming());
    EXPECT_EQ(0600u, ModeOf(path));
    EXPECT_EQ("", ReadWholeFile(path));  // truncated

    EXPECT_EQ(0, CTimingFile::WriteString("[%10.3f] %s %s\n", 1.5, "Calling", "xf86PostMotionEvent"));
    // Each line is on disk when the call returns, before the file is closed.
    EXPECT_EQ("[     1.500] Calling xf86PostMotionEvent\n", ReadWholeFile(path));
    EXPECT_EQ(0, CTimingFile::WriteString("%s", ""));

    CTimingFile::Close();
    EXPECT_FALSE(CTimingFile::RecordTiming());
    EXPECT_EQ(0, CTimingFile::WriteString("late\n"));
    EXPECT_EQ("[     1.500] Calling xf86PostMotionEvent\n", ReadWholeFile(path));

    // A new file is created with mode 0600 whatever the mask.
    const std::string fresh = PathOf("fresh.txt");
    umask(0);
    ASSERT_TRUE(CTimingFile::Open(fresh.c_str()));
    umask(previousMask);
    EXPECT_EQ(0600u, ModeOf(fresh));
}

// The list form reports whether a line went out; the variadic form always answers 0.
bool WriteListForm(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool written = CTimingFile::WriteString(format, args);
    va_end(args);
    return written;
}

TEST_F(TimingFileTest, ListFormReportsTheLine)
{
    CTimingFile::Close();
    EXPECT_FALSE(WriteListForm("%d\n", 1));
    ASSERT_TRUE(CTimingFile::Open(PathOf("timing.txt").c_str()));
    EXPECT_TRUE(WriteListForm("%d\n", 1));
    EXPECT_FALSE(WriteListForm("%s", ""));
    EXPECT_FALSE(WriteListForm(nullptr));
    EXPECT_EQ("1\n", ReadWholeFile(PathOf("timing.txt")));
}

TEST_F(TimingFileTest, RefusesLinksAndForeignFiles)
{
    const std::string target = Root() + "/target";
    WriteWholeFile(target, "precious");
    const std::string link = PathOf("timing.txt");
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    EXPECT_FALSE(CTimingFile::Open(link.c_str()));
    EXPECT_FALSE(CTimingFile::RecordTiming());
    const std::string hardLink = PathOf("hard.txt");
    ASSERT_EQ(0, ::link(target.c_str(), hardLink.c_str()));
    EXPECT_FALSE(CTimingFile::Open(hardLink.c_str()));
    EXPECT_FALSE(CTimingFile::Open(""));
    EXPECT_FALSE(CTimingFile::Open(nullptr));
    EXPECT_EQ("precious", ReadWholeFile(target));

    const passwd* other = OtherUser();
    if (!other)
        GTEST_SKIP() << "needs root and the account nobody";
    const std::string theirs = PathOf("theirs.txt");
    WriteWholeFile(theirs, "theirs");
    ASSERT_EQ(0, chmod(theirs.c_str(), 0666));
    ASSERT_EQ(0, chown(theirs.c_str(), other->pw_uid, other->pw_gid));
    EXPECT_FALSE(CTimingFile::Open(theirs.c_str()));
    EXPECT_EQ("theirs", ReadWholeFile(theirs));
    EXPECT_EQ(0666u, ModeOf(theirs));
}
}
