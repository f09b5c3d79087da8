// The hivemerge program, run as the installation runs it, on machine hive files of the test's root:
// what the merged file holds for each kind of change made to the installed file since infreg
// generated the last one, and the files it refuses.
#include "ChildProcess.h"
#include "RegistryHive.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const kMissing = "<missing>";

struct SMergeCase
{
    const char* what;
    const char* lastGenerated;  // kMissing: no earlier file of infreg's
    const char* generated;
    const char* installed;
    // The merged file as the store reads it back: "KEY=value" lines of its values in key order,
    // then "unread: " lines, each value shown by its type.
    const char* expected;
};

// infreg writes the records as the INF holds them; the driver writes its own form of the same values.
const SMergeCase kCases[] = {
    {"a value as infreg wrote it takes the new one",
     "HKLM,Software\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,0\n",
     "HKLM,Software\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,1\n",
     "HKLM,Software\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,0\n",
     "SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS=dword 1\n"},
    {"the driver's rewrite of an unchanged value in its own form is no change",
     "HKLM,Software\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,0\nHKR,,DeviceKind,0x00010001,2\n",
     "HKLM,Software\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,1\nHKR,,DeviceKind,0x00010001,3\n",
     "HKR,,DEVICEKIND,0x00010001,0x00000002\nHKLM,SOFTWARE\\QELVARO\\RAVLINENH,SHOWTIPS,0x00010001,0x00000000\n",
     "SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS=dword 1\n\\DEVICEKIND=dword 3\n"},
    {"a value changed since is kept",
     "HKLM,Software\\Qelvaro\\RavlinEnh,ScrollMethod,0x00010001,0\n",
     "HKLM,Software\\Qelvaro\\RavlinEnh,ScrollMethod,0x00010001,2\n",
     "HKLM,SOFTWARE\\QELVARO\\RAVLINENH,SCROLLMETHOD,0x00010001,0x00000005\n",
     "SOFTWARE\\QELVARO\\RAVLINENH\\SCROLLMETHOD=dword 5\n"},
    {"a value of another type is a change",
     "HKLM,Software\\Qelvaro\\RavlinCpl,Version,0x00010001,1\n",
     "HKLM,Software\\Qelvaro\\RavlinCpl,Version,0x00010001,2\n",
     "HKLM,Software\\Qelvaro\\RavlinCpl,Version,0,\"1\"\n",
     "SOFTWARE\\QELVARO\\RAVLINCPL\\VERSION=text 1\n"},
    {"a value added since is kept, a value only the new file has is added",
     "HKLM,Software\\Qelvaro\\Ravlin,Shipped,0x00010001,1\n",
     "HKLM,Software\\Qelvaro\\Ravlin,Shipped,0x00010001,1\nHKLM,Software\\Qelvaro\\Ravlin,New,0,\"n\"\n",
     "HKLM,Software\\Qelvaro\\Ravlin,Shipped,0x00010001,1\nHKLM,Software\\Qelvaro\\Ravlin\\Cache,Reply,1,AA,BB\n",
     "SOFTWARE\\QELVARO\\RAVLIN\\CACHE\\REPLY=binary AA BB\nSOFTWARE\\QELVARO\\RAVLIN\\NEW=text n\n"
     "SOFTWARE\\QELVARO\\RAVLIN\\SHIPPED=dword 1\n"},
    {"a value removed since stays removed, also when the new file changes it",
     "HKLM,Software\\Qelvaro\\Ravlin,Gone,0x00010001,1\nHKLM,Software\\Qelvaro\\Ravlin,Kept,0x00010001,1\n",
     "HKLM,Software\\Qelvaro\\Ravlin,Gone,0x00010001,2\nHKLM,Software\\Qelvaro\\Ravlin,Kept,0x00010001,1\n",
     "HKLM,Software\\Qelvaro\\Ravlin,Kept,0x00010001,1\n",
     "SOFTWARE\\QELVARO\\RAVLIN\\KEPT=dword 1\n"},
    {"a value the new file drops goes unless it was changed since",
     "HKLM,Software\\Qelvaro\\Ravlin,Old,0x00010001,1\nHKLM,Software\\Qelvaro\\Ravlin,Tuned,0x00010001,1\n",
     "HKLM,Software\\Qelvaro\\Ravlin,Other,0x00010001,1\n",
     "HKLM,Software\\Qelvaro\\Ravlin,Old,0x00010001,1\nHKLM,Software\\Qelvaro\\Ravlin,Tuned,0x00010001,9\n",
     "SOFTWARE\\QELVARO\\RAVLIN\\OTHER=dword 1\nSOFTWARE\\QELVARO\\RAVLIN\\TUNED=dword 9\n"},
    {"without an earlier file of infreg's every installed value is kept",
     kMissing,
     "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,2\nHKLM,Software\\Qelvaro\\Ravlin,B,0,L\"b\"\n",
     "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,1\n",
     "SOFTWARE\\QELVARO\\RAVLIN\\A=dword 1\nSOFTWARE\\QELVARO\\RAVLIN\\B=wide b\n"},
    {"a line the store cannot read, written by hand, is kept after the values",
     "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,1\n",
     "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,1\n",
     "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,1\nHKLM,Software\\Qelvaro\\Ravlin,Typo,00010001,3\n",
     "SOFTWARE\\QELVARO\\RAVLIN\\A=dword 1\nunread: HKLM,Software\\Qelvaro\\Ravlin,Typo,00010001,3\n"},
};

class HiveMergeTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_last = Prepare("/var/lib/qelvaro-ravlin/HKLM_User");
        m_generated = Prepare("/var/lib/qelvaro-ravlin/new/HKLM_User");
        m_installed = Prepare("/opt/Qelvaro/HKLM_User");
    }

    int Merge(std::string* output, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {HIVEMERGE_PROGRAM};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProgram(command, output);
    }
    int Merge(std::string* output) { return Merge(output, {m_last, m_generated, m_installed}); }

    // The file's values as the store reads them, one "KEY=type data" line each, then the lines it
    // passes over.
    static std::string Readback(const std::string& path)
    {
        std::string text;
        CRegistryHive hive(nullptr, path.c_str(), nullptr, nullptr);
        hive.LoadFromDisk(HKEY_LOCAL_MACHINE, path);
        for (const auto& entry : *hive.GetMap(HKEY_LOCAL_MACHINE))
        {
            const CRegistryValue& value = *entry.second;
            text += entry.first + "=";
            if (value.m_eType == eRegistryValueDWORD)
            {
                text += "dword " + std::to_string(value.m_dwValue);
            }
            else if (value.m_eType == eRegistryValueBinary)
            {
                text += "binary";
                for (uint32_t i = 0; i < value.m_uLength; ++i)
                {
                    char byte[4];
                    std::snprintf(byte, sizeof byte, " %02X", value.m_pbData[i]);
                    text += byte;
                }
            }
            else
            {
                text += value.m_bNarrow ? "text " + *value.m_pstrNarrow
                                        : "wide " + std::string(value.m_pstrWide->begin(), value.m_pstrWide->end());
            }
            text += "\n";
        }
        // Logical lines, as the store joins a line that ends in a backslash to the next.
        std::istringstream lines(ReadWholeFile(path));
        for (std::string line, next; std::getline(lines, line);)
        {
            while (!line.empty() && line.back() == '\\' && std::getline(lines, next))
                line = line.substr(0, line.size() - 1) + next;
            CRegistryHive probe(nullptr, path.c_str(), nullptr, nullptr);
            if (!line.empty() && !probe.ParseLine(HKEY_LOCAL_MACHINE, line))
                text += "unread: " + line + "\n";
        }
        return text;
    }

    std::string m_last;
    std::string m_generated;
    std::string m_installed;
};
}  // namespace

TEST_F(HiveMergeTest, EachKindOfChangeSinceTheLastGenerationIsKeptAndEverythingElseComesFromTheNewFile)
{
    for (const SMergeCase& row : kCases)
    {
        SCOPED_TRACE(row.what);
        unlink(m_last.c_str());
        if (std::string(row.lastGenerated) != kMissing)
            WriteWholeFile(m_last, row.lastGenerated);
        WriteWholeFile(m_generated, row.generated);
        WriteWholeFile(m_installed, row.installed);
        std::string output;
        ASSERT_EQ(0, Merge(&output)) << output;
        EXPECT_EQ("", output);
        EXPECT_EQ(row.expected, Readback(m_installed));
        EXPECT_FALSE(FileExists(m_installed + ".merged"));
    }
}

TEST_F(HiveMergeTest, TheMergedFileKeepsTheInstalledFilesModeAndOwner)
{
    WriteWholeFile(m_last, "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,1\n");
    WriteWholeFile(m_generated, "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,2\n");
    WriteWholeFile(m_installed, "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,1\n");
    // Every user's daemon reads the machine hive; the store writes its own files for the writer alone.
    ASSERT_EQ(0, chmod(m_installed.c_str(), 0644));
    const bool root = geteuid() == 0;
    if (root)
    {
        ASSERT_EQ(0, chown(m_installed.c_str(), kNobodyAccount, kNobodyAccount));
    }
    std::string output;
    ASSERT_EQ(0, Merge(&output)) << output;
    struct stat status;
    ASSERT_EQ(0, stat(m_installed.c_str(), &status));
    EXPECT_EQ(0644u, status.st_mode & 07777);
    if (root)
    {
        EXPECT_EQ(kNobodyAccount, status.st_uid);
    }
    EXPECT_EQ("SOFTWARE\\QELVARO\\RAVLIN\\A=dword 2\n", Readback(m_installed));
}

TEST_F(HiveMergeTest, AFileItCannotReadOrReplaceIsNamedAndTheInstalledFileStaysAsItWas)
{
    const std::string shipped = "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,1\n";
    // The file a link in place of the installed one points at.
    const std::string elsewhere = Prepare("/etc/elsewhere");
    WriteWholeFile(elsewhere, shipped);
    struct SRefusal
    {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<SRefusal> refusals = {
        {"no new file", [&] { unlink(m_generated.c_str()); }, {m_last, m_generated, m_installed},
         "hivemerge: cannot read " + m_generated + ": No such file or directory\n"},
        {"no installed file", [&] { unlink(m_installed.c_str()); }, {m_last, m_generated, m_installed},
         "hivemerge: cannot read " + m_installed + ": No such file or directory\n"},
        {"a link in place of the installed file",
         [&] {
             unlink(m_installed.c_str());
             ASSERT_EQ(0, symlink(elsewhere.c_str(), m_installed.c_str()));
         },
         {m_last, m_generated, m_installed}, "hivemerge: " + m_installed + " is not a regular file\n"},
        {"a folder in place of the new file",
         [&] {
             unlink(m_generated.c_str());
             ASSERT_EQ(0, mkdir(m_generated.c_str(), 0755));
         },
         {m_last, m_generated, m_installed}, "hivemerge: " + m_generated + " is not a regular file\n"},
    };
    for (const SRefusal& refusal : refusals)
    {
        SCOPED_TRACE(refusal.what);
        rmdir(m_generated.c_str());
        unlink(m_installed.c_str());
        WriteWholeFile(m_last, shipped);
        WriteWholeFile(m_generated, "HKLM,Software\\Qelvaro\\Ravlin,A,0x00010001,2\n");
        WriteWholeFile(m_installed, shipped);
        refusal.arrange();
        const std::string before = FileExists(m_installed) ? ReadWholeFile(m_installed) : kMissing;
        std::string output;
        EXPECT_EQ(1, Merge(&output, refusal.arguments));
        EXPECT_EQ(refusal.message, output);
        EXPECT_EQ(before, FileExists(m_installed) ? ReadWholeFile(m_installed) : kMissing);
        EXPECT_EQ(shipped, ReadWholeFile(elsewhere));
        EXPECT_FALSE(FileExists(m_installed + ".merged"));
    }

    std::string output;
    EXPECT_EQ(1, Merge(&output, {m_generated, m_installed}));
    EXPECT_NE(std::string::npos, output.find("Usage: " HIVEMERGE_PROGRAM " <last generated> <generated> <installed>"))
        << output;
}
