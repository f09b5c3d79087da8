// The Debian package that CPack makes of this build (made once for these tests from the build
// folder, as `make package` makes one from a folder of its own): its control data and contents as
// dpkg-deb shows them, lintian's verdict, and what its maintainer scripts do as dpkg installs it,
// installs it again over itself, removes and purges it in the test's root (dpkg --root, the scripts
// run outside the root and told of it by DPKG_ROOT, as dpkg does for such a root).
#include "ChildProcess.h"
#include "InstalledTree.h"
#include "RegistryHive.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

using namespace installed;

namespace
{
const char* const kUserHive = "/var/lib/Qelvaro/user.1000/HKCU-Enhance-user.1000";
const char* const kUserProfile = "/var/lib/Qelvaro/user.1000/Profiles/Home.qel";
const char* const kMachineHive = "/opt/Qelvaro/HKLM_User";
const char* const kKernelHive = "/opt/Qelvaro/HKLM_Kernel";
const char* const kGeneratedCopies = "/var/lib/qelvaro-ravlin";
const char* const kShippedTips = "HKLM,Software\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,0";

// The package CPack made for these tests.
std::string PackageFile()
{
    glob_t found{};
    std::string path;
    if (glob(QEL_PACKAGE_DIR "/*.deb", 0, nullptr, &found) == 0 && found.gl_pathc == 1)
        path = found.gl_pathv[0];
    globfree(&found);
    return path;
}

// What a program printed; its exit code in *code.
std::string Output(const std::vector<std::string>& command, int* code = nullptr)
{
    std::string output;
    const int result = RunProgram(command, &output);
    if (code)
        *code = result;
    return output;
}

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A DWORD of a machine hive file as the store reads it; -1 when it holds none.
long HiveDWORD(const std::string& path, const std::string& key)
{
    CRegistryHive hive(nullptr, path.c_str(), nullptr, nullptr);
    uint32_t number = 0;
    if (!hive.LoadFromDisk(HKEY_LOCAL_MACHINE, path) || !hive.GetDWORD(HKEY_LOCAL_MACHINE, key, number))
        return -1;
    return number;
}
}  // namespace

class PackageTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_Package = PackageFile();
        ASSERT_FALSE(m_Package.empty()) << "no package in " QEL_PACKAGE_DIR;
    }

    // dpkg on the test's root, whose database starts empty: the suite's dependencies are the
    // machine's, not the root's.
    int Dpkg(const std::vector<std::string>& arguments, std::string* output)
    {
        for (const char* folder : {"/var/lib/dpkg/info", "/var/lib/dpkg/updates"})
            Prepare(std::string(folder) + "/x");
        for (const char* file : {"/var/lib/dpkg/status", "/var/lib/dpkg/available"})
            if (!FileExists(Root() + file))
                WriteWholeFile(Root() + file, "");
        std::vector<std::string> command = {"dpkg", "--root=" + Root(), "--force-script-chrootless", "--force-depends",
                                            "--log=/dev/null"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunProgram(command, output);
    }
    void Install()
    {
        std::string output;
        ASSERT_EQ(0, Dpkg({"--install", m_Package}, &output)) << output;
    }
    bool CanInstall()
    {
        // dpkg gives the files root's owner.
        return geteuid() == 0 && !FindProgram("dpkg").empty();
    }

    std::string m_Package;
};

TEST_F(PackageTest, ItsControlNamesTheDependenciesTheScriptsAndTheConfigurationFilesDpkgKeeps)
{
    const std::string architecture = Output({"dpkg", "--print-architecture"});
    EXPECT_EQ("qelvaro-ravlin\n", Output({"dpkg-deb", "--field", m_Package, "Package"}));
    EXPECT_EQ("17.0.5.1\n", Output({"dpkg-deb", "--field", m_Package, "Version"}));
    EXPECT_EQ(architecture, Output({"dpkg-deb", "--field", m_Package, "Architecture"}));
    EXPECT_EQ("xorg-driver-input\n", Output({"dpkg-deb", "--field", m_Package, "Provides"}));

    // What the shared libraries need (found by dpkg-shlibdeps), and what the scripts and the outside
    // steps run; the suite's own libraries are the package's.
    const std::string depends = Output({"dpkg-deb", "--field", m_Package, "Depends"});
    std::set<std::string> names;
    std::istringstream entries(depends);
    for (std::string entry; std::getline(entries, entry, ',');)
    {
        entry.erase(0, entry.find_first_not_of(" \n"));
        names.insert(entry.substr(0, entry.find_first_of(" \n")));
    }
    for (const std::string& name : {std::string("libc6"), std::string("libstdc++6"), std::string("libdbus-c++-1-0v5"),
                                    std::string("libwxgtk3.2-1"), std::string("libx11-6"), std::string("libxtst6"),
                                    std::string("libuuid1"), std::string("dbus-daemon"), std::string("xserver-xorg-core"),
                                    "xorg-input-abi-" + std::string(QEL_XORG_INPUT_ABI_MAJOR)})
        EXPECT_EQ(1u, names.count(name)) << name << " in " << depends;
    EXPECT_EQ(std::string::npos, depends.find("ravlin")) << depends;

    // The three scripts, executable, and the two files under /etc that stay as the administrator
    // left them.
    const std::string info = Output({"dpkg-deb", "--info", m_Package});
    for (const char* script : {"postinst", "prerm", "postrm"})
    {
        const size_t at = info.find(std::string(script) + " ");
        ASSERT_NE(std::string::npos, at) << info;
        const std::string line = info.substr(info.rfind('\n', at) + 1, info.find('\n', at) - info.rfind('\n', at) - 1);
        EXPECT_NE(std::string::npos, line.find("*  " + std::string(script))) << line;
    }
    EXPECT_EQ(kBusConfig + "\n" + kAutostartEntry + "\n", Output({"dpkg-deb", "--info", m_Package, "conffiles"}));
}

TEST_F(PackageTest, ItHoldsEveryDeliverableWhereTheSystemLooksAndNothingTheInstallationGenerates)
{
    // "mode owner/group size date time ./path"
    std::map<std::string, std::string> modes;
    std::istringstream lines(Output({"dpkg-deb", "--contents", m_Package}));
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::string mode, owner, size, date, time, path;
        words >> mode >> owner >> size >> date >> time >> path;
        ASSERT_EQ(0u, path.rfind("./", 0)) << line;
        path.erase(0, 1);
        if (path.size() > 1 && path.back() == '/')
            path.pop_back();
        EXPECT_EQ("root/root", owner) << line;
        if (mode[0] == 'd')
        {
            EXPECT_EQ("drwxr-xr-x", mode) << line;
        }
        EXPECT_EQ(std::string::npos, path.find("HKLM_")) << line;
        EXPECT_NE(0u, path.rfind("/tmp", 0)) << line;
        EXPECT_NE(0u, path.rfind("/usr/local", 0)) << line;
        modes[path] = mode;
    }
    const std::map<std::string, std::string> expected = {
        {kXModuleDir + "/ravlin_drv.so", "-rw-r--r--"},
        {kBinDir + "/RavlinEnh", "-rwxr-xr-x"},
        {kBinDir + "/RavlinCpl", "-rwxr-xr-x"},
        {kBinDir + "/qelcontrol", "-rwxr-xr-x"},
        {kSbinDir + "/infreg", "-rwxr-xr-x"},
        {kPrivateDir + "/libravlinapi.so", "-rw-r--r--"},
        {kPrivateDir + "/libravlindev.so", "-rw-r--r--"},
        {kHelperDir + "/hivemerge", "-rwxr-xr-x"},
        {kUpdateHives, "-rwxr-xr-x"},
        {"/opt/Qelvaro/Ravlin/QelPD.inf", "-rw-r--r--"},
        {"/opt/Qelvaro/Ravlin/Enh/libuitextUS.so", "-rw-r--r--"},
        {"/opt/Qelvaro/Ravlin/Cpl/libuitextUS.so", "-rw-r--r--"},
        {"/opt/Qelvaro/Ravlin/Cpl/RavlinCplHelp.txt", "-rw-r--r--"},
        {kBusConfig, "-rw-r--r--"},
        {kUnitDir + "/qelvaro-bus.socket", "-rw-r--r--"},
        {kUnitDir + "/qelvaro-bus.service", "-rw-r--r--"},
        {kXSnippet, "-rw-r--r--"},
        {kAutostartEntry, "-rw-r--r--"},
        {kDocDir + "/copyright", "-rw-r--r--"},
        {kDocDir + "/changelog.gz", "-rw-r--r--"},
        {"/opt/Qelvaro", "drwxr-xr-x"},
        {"/var/lib/Qelvaro", "drwxr-xr-x"},
    };
    for (const auto& file : expected)
        EXPECT_EQ(file.second, modes.count(file.first) ? modes[file.first] : "(missing)") << file.first;

    // Its programs are stripped and find the suite's libraries from where they are installed.
    const std::string unpacked = Root() + "/unpacked";
    int code = 0;
    const std::string output = Output({"dpkg-deb", "--extract", m_Package, unpacked}, &code);
    ASSERT_EQ(0, code) << output;
    for (const char* name : {"RavlinEnh", "RavlinCpl", "qelcontrol"})
    {
        const std::string program = unpacked + kBinDir + "/" + name;
        const std::string dynamic = Output({"readelf", "--dynamic", program});
        const size_t runpath = dynamic.find("Library runpath: [");
        ASSERT_NE(std::string::npos, runpath) << dynamic;
        const std::string line = dynamic.substr(runpath, dynamic.find('\n', runpath) - runpath);
        EXPECT_NE(std::string::npos, line.find("$ORIGIN/../lib/qelvaro-ravlin")) << line;
        EXPECT_EQ(std::string::npos, line.find(QEL_BUILD_DIR)) << line;
        EXPECT_EQ(std::string::npos, Output({"readelf", "--section-headers", program}).find(".debug_info")) << program;
    }
}

TEST_F(PackageTest, LintianFindsNoError)
{
    if (FindProgram("lintian").empty())
        GTEST_SKIP() << "lintian is not installed";
#ifdef QEL_SANITIZED_TREE
    GTEST_SKIP() << "a sanitized tree's programs find the sanitizer's runtime by a search path of their own: its "
                    "package is for these tests, not for a machine";
#endif
    int code = 0;
    const std::string verdict = Output({"lintian", "--fail-on", "error", m_Package}, &code);
    EXPECT_EQ(0, code) << verdict;
    std::istringstream lines(verdict);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(0u, line.rfind("E: ", 0)) << line;
}

TEST_F(PackageTest, InstallingItWritesTheMachineHivesWithInfregAndEnablesTheBusSocket)
{
    if (!CanInstall())
        GTEST_SKIP() << "dpkg installs as root only";
    // The scripts run outside the root: they must not touch the machine's own installation.
    const bool machineHadHives = Exists(kMachineHive);
    const bool machineHadCopies = Exists(kGeneratedCopies);
    Install();
    EXPECT_EQ(machineHadHives, Exists(kMachineHive));
    EXPECT_EQ(machineHadCopies, Exists(kGeneratedCopies));

    std::string status;
    ASSERT_EQ(0, Dpkg({"--status", "qelvaro-ravlin"}, &status)) << status;
    EXPECT_NE(std::string::npos, status.find("Status: install ok installed")) << status;
    for (const char* hive : {kMachineHive, kKernelHive})
    {
        EXPECT_EQ(0644u, ModeOf(Root() + hive)) << hive;
        // infreg's file of this installation is kept for the next one.
        EXPECT_EQ(ReadWholeFile(Root() + hive),
                  ReadWholeFile(Root() + kGeneratedCopies + std::string(hive).substr(std::strlen("/opt/Qelvaro"))));
    }
    EXPECT_NE(std::string::npos, ReadWholeFile(Root() + kKernelHive).find("\"ACPI\\PNP0F13\""));
    EXPECT_NE(std::string::npos, ReadWholeFile(Root() + kMachineHive).find(kShippedTips));
    char link[256] = {};
    ASSERT_GT(readlink((Root() + "/etc/systemd/system/sockets.target.wants/qelvaro-bus.socket").c_str(), link,
                       sizeof link - 1),
              0);
    EXPECT_EQ(kUnitDir + "/qelvaro-bus.socket", std::string(link));
}

TEST_F(PackageTest, InstallingItOverItselfKeepsTheUsersFilesTheMachineHivesChangesAndTheAdministratorsConfiguration)
{
    if (!CanInstall())
        GTEST_SKIP() << "dpkg installs as root only";
    Install();
    const std::string userText = "HKCU,SOFTWARE\\QELVARO\\RAVLINENH,TRAYICON,0x00010001,0x00000002\n";
    WriteWholeFile(Prepare(kUserHive), userText);
    // The administrator turns the tips on and lets the bus log more; the driver caches a reply.
    std::string machine = ReadWholeFile(Root() + kMachineHive);
    ASSERT_NE(std::string::npos, machine.find(kShippedTips));
    machine.replace(machine.find(kShippedTips), std::strlen(kShippedTips),
                    "HKLM,Software\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,1");
    WriteWholeFile(Root() + kMachineHive, machine);
    WriteWholeFile(Root() + kKernelHive,
                   ReadWholeFile(Root() + kKernelHive) + "HKLM,SOFTWARE\\QELVARO\\RAVLIN\\CACHE,E6REPLY,0x00010001,0x00000064\n");
    std::string bus = ReadWholeFile(Root() + kBusConfig);
    bus.replace(bus.find("</busconfig>"), 0, "  <syslog/>\n");
    WriteWholeFile(Root() + kBusConfig, bus);

    Install();

    EXPECT_EQ(userText, ReadWholeFile(Root() + kUserHive));
    EXPECT_EQ(1, HiveDWORD(Root() + kMachineHive, "SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS"));
    // What the installation ships is there as before.
    EXPECT_EQ(8, HiveDWORD(Root() + kMachineHive, "SOFTWARE\\QELVARO\\RAVLINENH\\BITMAPCURSORS\\148\\ANCHOR"));
    EXPECT_EQ(100, HiveDWORD(Root() + kKernelHive, "SOFTWARE\\QELVARO\\RAVLIN\\CACHE\\E6REPLY"));
    EXPECT_EQ(bus, ReadWholeFile(Root() + kBusConfig));
}

TEST_F(PackageTest, RemovingItLeavesTheUsersFilesAndPurgingRemovesOnlyWhatTheInstallationMade)
{
    if (!CanInstall())
        GTEST_SKIP() << "dpkg installs as root only";
    Install();
    const std::string userText = "HKCU,SOFTWARE\\QELVARO\\RAVLINENH,TRAYICON,0x00010001,0x00000002\n";
    WriteWholeFile(Prepare(kUserHive), userText);
    WriteWholeFile(Prepare(kUserProfile), "a profile of the user's\n");

    std::string output;
    ASSERT_EQ(0, Dpkg({"--remove", "qelvaro-ravlin"}, &output)) << output;
    EXPECT_FALSE(Exists(Root() + kBinDir + "/RavlinEnh"));
    EXPECT_FALSE(Exists(Root() + kXModuleDir + "/ravlin_drv.so"));
    EXPECT_EQ(userText, ReadWholeFile(Root() + kUserHive));
    EXPECT_EQ("a profile of the user's\n", ReadWholeFile(Root() + kUserProfile));
    // Configuration stays until a purge: the machine hives and the files under /etc.
    EXPECT_TRUE(Exists(Root() + kMachineHive));
    EXPECT_TRUE(Exists(Root() + kBusConfig));

    ASSERT_EQ(0, Dpkg({"--purge", "qelvaro-ravlin"}, &output)) << output;
    EXPECT_EQ(userText, ReadWholeFile(Root() + kUserHive));
    EXPECT_EQ("a profile of the user's\n", ReadWholeFile(Root() + kUserProfile));
    for (const std::string& made : {std::string(kMachineHive), std::string(kKernelHive), std::string(kGeneratedCopies),
                                    kBusConfig, kAutostartEntry})
        EXPECT_FALSE(Exists(Root() + made)) << made;
}
