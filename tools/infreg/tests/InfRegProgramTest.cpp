// The real infreg program, run as a child process inside the test's own root.
#include "RegistryHive.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kUsage =
    "Usage: %s [options]\n"
    "\t-h, --help\t\t\tPrint Usage Information\n"
    "\t-i, --inf [filename]\t\tINF File\n"
    "\t-k, --kernel [filename]\t\tKernel Module Registry File\n"
    "\t-e, --enhance [filename]\tEnhancement Module Registry File\n"
    "\t-c, --ctrlpl [filename]\t\tControl Panel Registry File\n"
    "\t-u, --unknown [filename]\tUnknown catchall Registry File\n"
    "\t-p, --pnpid [pnpid]\t\tBypass the PNP ID detection and use pnpid\n";

std::string Usage(const std::string& program)
{
    std::string text = kUsage;
    return text.replace(text.find("%s"), 2, program);
}

// The files written for the touchpad QEL1234 from the test INF.
const char* const kPadKernel =
    "HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Enum,0,0x00000000,\"ACPI\\QEL1234\"\n"
    "HKR,Parameters\\Touchpad,TapEnable,0x00010001,1\n"
    "HKLM,Software\\Qelvaro\\Ravlin\\Install,InstallPath,0,\"/opt/Qelvaro/Ravlin\"\n"
    "HKLM,Software\\Qelvaro\\Ravlin\\Install,Signature,1,51,45,4C,\\\n"
    "56,41,52,4F\n"
    "HKR,,DeviceKind,0x00010001,2\n"
    "HKLM,System\\CurrentControlSet\\Services\\Ravlin,Start,0x00010001,3\n"
    "hkr,Parameters\\Distributions,Debian,0,\"Debian 12\"\n";
const char* const kPadUser =
    "HKCU,Software\\Qelvaro\\RavlinEnh,ScrollSpeed,0x00010001,3\n"
    "HKLM,Software\\Qelvaro\\RavlinPlugIns\\Zoom,Name,0,\"Zoom\"\n"
    "HKLM,Software\\Qelvaro\\RavlinCpl,HelpPath,0,\"/opt/Qelvaro/Help files\\Cpl\"\n"
    "HKLM,Software\\Qelvaro\\RavlinEnh\\Zones,ActionID,0x00010001,7\n";
const char* const kPadUnknown = "HKLM,Software\\Unrelated\\Key,Value,0,\"Qelvaro\"\n";

struct SRun
{
    int status = -1;
    std::string out;
    std::string err;
};

class InfRegProgramTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_work = Prepare("/work/x");
        m_work.pop_back();
        m_work.pop_back();
        m_inf = m_work + "/QelPD.inf";
        WriteWholeFile(m_inf, ReadWholeFile(INFREG_TEST_DATA "/QelPD.inf"));
        m_kernel = Prepare("/opt/Qelvaro/HKLM_Kernel");
        m_user = Prepare("/opt/Qelvaro/HKLM_User");
        m_unknown = Prepare("/tmp/HKLM_Unrecognized");
    }

    // Runs infreg in the work folder with QELVARO_ROOT inherited; argv[0] is program.
    SRun Run(const std::vector<std::string>& args, const std::string& program = INFREG_BINARY)
    {
        const std::string outPath = Root() + "/stdout";
        const std::string errPath = Root() + "/stderr";
        std::vector<std::string> storage{program};
        storage.insert(storage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : storage)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);

        const pid_t child = fork();
        if (child == 0)
        {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(m_work.c_str()) != 0)
                _exit(127);
            execv(INFREG_BINARY, argv.data());
            _exit(127);
        }
        SRun run;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        run.out = ReadWholeFile(outPath);
        run.err = ReadWholeFile(errPath);
        unlink(outPath.c_str());
        unlink(errPath.c_str());
        return run;
    }

    void AcpiDevice(const std::string& name, const std::string& hid)
    {
        WriteWholeFile(Prepare("/sys/bus/acpi/devices/" + name + "/hid"), hid);
    }

    // Names in the folders of the outputs, to see that no temporary file is left behind.
    std::set<std::string> Listing()
    {
        std::set<std::string> names;
        for (const std::string& folder : {Root() + "/opt/Qelvaro", Root() + "/tmp", m_work})
        {
            if (DIR* dir = opendir(folder.c_str()))
            {
                while (const dirent* entry = readdir(dir))
                    names.insert(folder + "/" + entry->d_name);
                closedir(dir);
            }
        }
        return names;
    }

    void PlantOldFiles()
    {
        WriteWholeFile(m_kernel, "HKLM,Old\\Kernel,V,0,\"k\"\n");
        WriteWholeFile(m_user, "HKLM,Old\\User,V,0,\"u\"\n");
        WriteWholeFile(m_unknown, "old unknown\n");
    }
    void ExpectOldFiles()
    {
        EXPECT_EQ("HKLM,Old\\Kernel,V,0,\"k\"\n", ReadWholeFile(m_kernel));
        EXPECT_EQ("HKLM,Old\\User,V,0,\"u\"\n", ReadWholeFile(m_user));
        EXPECT_EQ("old unknown\n", ReadWholeFile(m_unknown));
    }

    std::string m_work, m_inf, m_kernel, m_user, m_unknown;
};
}  // namespace

TEST_F(InfRegProgramTest, DefaultPathsDetectedDeviceAndExactFiles)
{
    AcpiDevice("LNXSYSTM:00", "LNXSYSTM\n");
    AcpiDevice("QEL1234:00", "QEL1234\n");
    PlantOldFiles();
    const SRun run = Run({});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("Recognized Device QEL1234\nSuccessfully Generated Registry Files\n", run.out);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(kPadKernel, ReadWholeFile(m_kernel));
    // By default the daemon's and the control panel's lines share their machine file.
    EXPECT_EQ(kPadUser, ReadWholeFile(m_user));
    EXPECT_EQ(kPadUnknown, ReadWholeFile(m_unknown));

    struct stat status;
    ASSERT_EQ(0, stat(m_kernel.c_str(), &status));
    EXPECT_EQ(0644u, status.st_mode & 07777);
    const std::set<std::string> expected = {
        Root() + "/opt/Qelvaro/.", Root() + "/opt/Qelvaro/..", m_kernel, m_user, Root() + "/tmp/.",
        Root() + "/tmp/..", m_unknown, m_work + "/.", m_work + "/..", m_inf};
    EXPECT_EQ(expected, Listing());
}

TEST_F(InfRegProgramTest, GivenIdentifierAndOneFileForAllComponents)
{
    const std::string one = m_work + "/All";
    const SRun run = Run({"-p", "qel5678", "--kernel", one, "-e", one, "--ctrlpl", one, "-u", one + ".unknown"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("Successfully Generated Registry Files\n", run.out);
    EXPECT_EQ("Failed to find the appropriate install section: StickInst.HW\n", run.err);
    EXPECT_EQ(
        "HKLM,System\\CurrentControlSet\\Services\\Ravlin\\Enum,0,0x00000000,\"ACPI\\QEL5678\"\n"
        "HKR,Parameters\\Stick,Speed,0x00010001,5\n"
        "HKLM,System\\CurrentControlSet\\Services\\Ravlin,Start,0x00010001,3\n"
        "HKLM,Software\\Qelvaro\\RavlinCpl,HelpPath,0,\"/opt/Qelvaro/Help files\\Cpl\"\n"
        "HKLM,Software\\Qelvaro\\RavlinEnh\\Zones,ActionID,0x00010001,7\n"
        "hkr,Parameters\\Distributions,Debian,0,\"Debian 12\"\n",
        ReadWholeFile(one));
    EXPECT_EQ("", ReadWholeFile(one + ".unknown"));
    // The default machine files were never touched.
    EXPECT_FALSE(FileExists(m_kernel));
    EXPECT_FALSE(FileExists(m_user));
}

TEST_F(InfRegProgramTest, NoSupportedDeviceFallsBackToDefaultIdentifier)
{
    AcpiDevice("LNXPWRBN:00", "LNXPWRBN\n");
    SRun run = Run({});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("No Supported Devices are installed on this System. Use Default\n", run.err);
    EXPECT_NE(std::string::npos, ReadWholeFile(m_kernel).find("\"ACPI\\PNP0F13\"\n"));

    // When the INF has no model for the default either, the run fails and keeps the files.
    PlantOldFiles();
    std::string inf = ReadWholeFile(m_inf);
    inf.replace(inf.find(", PNP0F13"), 9, "");
    WriteWholeFile(m_inf, inf);
    run = Run({});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("No Supported Devices are installed on this System. Use Default\nFailed to find PNP ID PNP0F13\n", run.err);
    EXPECT_EQ("", run.out);
    ExpectOldFiles();
}

TEST_F(InfRegProgramTest, FailedRunsKeepEveryEarlierFile)
{
    const struct
    {
        const char* name;
        std::string inf;
        const char* error;
    } cases[] = {
        {"no Service_AddReg", "[Manufacturer]\nM=Models\n[Models]\nD=Inst,QEL1234\n[Inst]\nAddReg=G\n[Inst.HW]\n[G]\nHKR,,A,0,1\n"
                              "[Strings]\n",
         "Failed to get lines for Section \"Service_AddReg\"\n"},
        {"stray percent and no '='", "[Manufacturer]\r\nM=Models\r\n[Models]\r\nD=Inst,QEL1234\r\n[Inst]\r\nCopyFiles\r\n"
                                     "[Strings]\r\n100%\r\n",
         "Invalid Line in String Section: 100%\nFailed to find the appropriate install section: Inst.HW\n"
         "Failed to determine installation group\n"},
        {"malformed headers", "[Manufacturer\nM=[Models\n[[Models]\nD=Inst,QEL1234\n]\n",
         "Failed to Find String Section in INF File. String subsitution will not be performed.\n"
         "Failed to find the appropriate install section: Inst\n"},
        {"binary bytes", std::string("\x7f" "ELF\x02\x01\x01\0\0\0[\xff\xfe]\n\x00\x01%\x02=\x03\n", 22), "Failed to find PNP ID QEL1234\n"},
    };
    for (const auto& c : cases)
    {
        PlantOldFiles();
        const std::set<std::string> before = Listing();
        WriteWholeFile(m_inf, c.inf);
        const SRun run = Run({"-p", "QEL1234"});
        EXPECT_EQ(1, run.status) << c.name;
        EXPECT_EQ("", run.out) << c.name;
        EXPECT_NE(std::string::npos, run.err.find(c.error)) << c.name << ": " << run.err;
        ExpectOldFiles();
        EXPECT_EQ(before, Listing()) << c.name;
    }
}

TEST_F(InfRegProgramTest, FilesThatWillNotOpenInOrder)
{
    const std::string missing = Root() + "/no/such/folder/File";
    const std::string folder = Root() + "/opt";
    const struct
    {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"-i", "absent.inf", "-k", missing}, "Failed to open INF File: absent.inf\n"},
        {{"-k", missing, "-e", missing}, "Failed to open Kernel Module Registry File: " + missing + "\n"},
        {{"-e", folder, "-c", missing}, "Failed to open Enhancement Module Registry File: " + folder + "\n"},
        {{"-c", missing, "-u", missing}, "Failed to open Control Panel Registry File: " + missing + "\n"},
        {{"-u", missing}, "Failed to open Unknown Registry File: " + missing + "\n"},
    };
    for (const auto& c : cases)
    {
        PlantOldFiles();
        const std::set<std::string> before = Listing();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-p", "QEL1234"});
        const SRun run = Run(args);
        EXPECT_EQ(1, run.status) << c.error;
        EXPECT_EQ(c.error, run.err);
        EXPECT_EQ("", run.out);
        ExpectOldFiles();
        EXPECT_EQ(before, Listing()) << c.error;
    }
}

TEST_F(InfRegProgramTest, UsageAndBadOptions)
{
    SRun run = Run({"-h"}, "./infreg-under-test");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(Usage("./infreg-under-test"), run.out);
    EXPECT_EQ("", run.err);

    run = Run({"--help", "-k"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(Usage(INFREG_BINARY), run.out);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-x"}, {"--bogus"}, {"-p", "QEL1234", "-k"}, {"--inf"}})
    {
        PlantOldFiles();
        run = Run(args, "infreg");
        EXPECT_EQ(1, run.status);
        EXPECT_EQ(Usage("infreg"), run.out);
        // The option parser's own diagnostic comes first.
        ASSERT_GE(run.err.size(), 18u);
        EXPECT_EQ("Invalid Parameter\n", run.err.substr(run.err.size() - 18)) << run.err;
        EXPECT_NE("Invalid Parameter\n", run.err);
        ExpectOldFiles();
    }
}

TEST_F(InfRegProgramTest, WrittenFilesLoadThroughTheHiveReader)
{
    ASSERT_EQ(0, Run({"-p", "QEL1234"}).status);
    CRegistryHive hive(nullptr, m_kernel.c_str(), nullptr, nullptr);
    ASSERT_EQ(1, hive.LoadFromDisk(HKEY_LOCAL_MACHINE, m_kernel));

    uint32_t number = 0;
    EXPECT_EQ(1, hive.GetDWORD(HKEY_LOCAL_MACHINE, "SYSTEM\\CURRENTCONTROLSET\\SERVICES\\RAVLIN\\PARAMETERS\\TOUCHPAD\\TAPENABLE", number));
    EXPECT_EQ(1u, number);
    EXPECT_EQ(1, hive.GetDWORD(HKEY_LOCAL_MACHINE, "SYSTEM\\CURRENTCONTROLSET\\SERVICES\\RAVLIN\\START", number));
    EXPECT_EQ(3u, number);
    std::string text;
    EXPECT_EQ(1, hive.GetString(HKEY_LOCAL_MACHINE, "SYSTEM\\CURRENTCONTROLSET\\SERVICES\\RAVLIN\\ENUM\\0", text));
    EXPECT_EQ("ACPI\\QEL1234", text);
    EXPECT_EQ(1, hive.GetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\QELVARO\\RAVLIN\\INSTALL\\INSTALLPATH", text));
    EXPECT_EQ("/opt/Qelvaro/Ravlin", text);
    // The continued binary line joins again into one value.
    char bytes[16] = {};
    uint32_t size = sizeof bytes;
    EXPECT_EQ(1, hive.GetBinary(HKEY_LOCAL_MACHINE, "SOFTWARE\\QELVARO\\RAVLIN\\INSTALL\\SIGNATURE", bytes, size));
    EXPECT_EQ("QELVARO", std::string(bytes, size));

    ASSERT_EQ(1, hive.LoadFromDisk(HKEY_LOCAL_MACHINE, m_user));
    EXPECT_EQ(1, hive.GetDWORD(HKEY_LOCAL_MACHINE, "SOFTWARE\\QELVARO\\RAVLINENH\\ZONES\\ACTIONID", number));
    EXPECT_EQ(7u, number);
    EXPECT_EQ(1, hive.GetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\QELVARO\\RAVLINPLUGINS\\ZOOM\\NAME", text));
    EXPECT_EQ("Zoom", text);
    ASSERT_EQ(1, hive.LoadFromDisk(HKEY_CURRENT_USER, m_user));
    EXPECT_EQ(1, hive.GetDWORD(HKEY_CURRENT_USER, "SOFTWARE\\QELVARO\\RAVLINENH\\SCROLLSPEED", number));
    EXPECT_EQ(3u, number);
}

TEST_F(InfRegProgramTest, LinksAreReplacedNotFollowedAndDevicesWrittenInPlace)
{
    const std::string victim = m_work + "/victim";
    WriteWholeFile(victim, "precious\n");
    ASSERT_EQ(0, symlink(victim.c_str(), m_unknown.c_str()));
    const SRun run = Run({"-p", "QEL1234"});
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ("precious\n", ReadWholeFile(victim));
    struct stat status;
    ASSERT_EQ(0, lstat(m_unknown.c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(kPadUnknown, ReadWholeFile(m_unknown));

    // A catch-all file of /dev/null discards the lines and stays the device it is.
    ASSERT_EQ(0, Run({"-p", "QEL1234", "-u", "/dev/null"}).status);
    ASSERT_EQ(0, stat("/dev/null", &status));
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(kPadKernel, ReadWholeFile(m_kernel));
}
