// The installed suite, not the build tree: this build installed with `cmake --install` into the
// test's root (DESTDIR, with QELVARO_ROOT at the same root), and from then on only installed files
// run. The installed hive step runs the installed infreg; the bus daemon runs as the installed unit
// says, with the installed configuration; the X server loads the installed module through the
// installed configuration snippet (naming the emulated pad); the daemon starts as the installed autostart entry says and
// scrolls from the right edge; the installed qelcontrol reads the driver's version and the installed
// control panel shows its sheet. And an installation over an earlier one keeps what was changed.
#include "EnhDaemonFixture.h"

#include "ControlPanelProgram.h"
#include "InstalledTree.h"
#include "Paths.h"
#include "RegistryHive.h"
#include "Screenshot.h"

#include <dirent.h>
#include <sys/stat.h>

using namespace installed;

namespace
{
const int kBusWaitMs = 20000;

struct SInstalledFile
{
    std::string path;
    mode_t mode;  // with the file type bits
};

mode_t ModeOf(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

std::string Octal(mode_t mode)
{
    char text[16];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(mode));
    return text;
}

// Every folder below root, found by walking it.
void Folders(const std::string& folder, std::vector<std::string>* found)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        if (name == "." || name == ".." || !S_ISDIR(ModeOf(path)))
            continue;
        found->push_back(path);
        Folders(path, found);
    }
    closedir(dir);
}

// The bus daemon as the installed service unit starts it, with the two things systemd would give
// it: its socket (here the root's, at the address the suite resolves) and a log (here a file).
bool StartInstalledBus(const std::string& root, CChildProcess& daemon, std::string* error)
{
    const std::string unit = ReadWholeFile(root + kUnitDir + "/qelvaro-bus.service");
    std::vector<std::string> words = Words(EntryValue(unit, "ExecStart"));
    if (words.empty())
        return *error = "the installed service names no program:\n" + unit, false;
    const std::string configOption = "--config-file=";
    bool configured = false;
    for (std::string& word : words)
    {
        if (word.compare(0, configOption.size(), configOption) == 0)
        {
            word = configOption + root + word.substr(configOption.size());
            configured = true;
        }
        else if (word == "--address=systemd:")
            word = "--address=unix:path=" + QelvaroPath(pszQELVARO_BUS_SOCKET);
        else if (word == "--syslog-only")
            word = "--nosyslog";
    }
    if (!configured)
        return *error = "the installed service names no configuration file:\n" + unit, false;
    const std::string socket = QelvaroPath(pszQELVARO_BUS_SOCKET);
    std::filesystem::create_directories(std::filesystem::path(socket).parent_path());
    SChildOptions options;
    options.arguments = words;
    options.outputFile = root + "/bus.txt";
    if (!daemon.Start(options, error))
        return false;
    // It listens once a client is answered.
    const bool listening = WaitUntilTrue(
        [&] {
            return daemon.IsRunning() &&
                   RunDBusSend("unix:path=" + socket,
                               {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"})
                           .exitCode == 0;
        },
        std::chrono::milliseconds(kBusWaitMs));
    if (!listening)
        return *error = "the installed bus did not listen: " + ReadWholeFile(root + "/bus.txt"), false;
    // What the socket unit's SocketMode gives the socket under systemd.
    chmod(socket.c_str(), 0666);
    return true;
}
}  // namespace

// The installation alone, for what it put where.
class InstalledFilesTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string output;
        ASSERT_EQ(0, InstallInto(Root(), &output)) << output;
    }
};

TEST_F(InstalledFilesTest, EveryDeliverableIsWhereTheSystemLooksForItOpenToEveryUser)
{
    const mode_t file = S_IFREG | 0644;
    const mode_t program = S_IFREG | 0755;
    const mode_t folder = S_IFDIR | 0755;
    const std::vector<SInstalledFile> files = {
        {kXModuleDir + "/ravlin_drv.so", file},
        {kBinDir + "/RavlinEnh", program},
        {kBinDir + "/RavlinCpl", program},
        {kBinDir + "/qelcontrol", program},
        {kSbinDir + "/infreg", program},
        {kPrivateDir + "/libravlinapi.so", file},
        {kPrivateDir + "/libravlindev.so", file},
        {kHelperDir + "/hivemerge", program},
        {kUpdateHives, program},
        {"/opt/Qelvaro/Ravlin/QelPD.inf", file},
        {"/opt/Qelvaro/Ravlin/QelLogo.bmp", file},
        {"/opt/Qelvaro/Ravlin/Enh/libuitextUS.so", file},
        {"/opt/Qelvaro/Ravlin/Enh/Bitmaps.rc", file},
        {"/opt/Qelvaro/Ravlin/Cpl/libuitextUS.so", file},
        {"/opt/Qelvaro/Ravlin/Cpl/RavlinCplHelp.txt", file},
        {kBusConfig, file},
        {kUnitDir + "/qelvaro-bus.socket", file},
        {kUnitDir + "/qelvaro-bus.service", file},
        {kXSnippet, file},
        {kAutostartEntry, file},
        {kDocDir + "/README.md", file},
        {"/opt/Qelvaro", folder},
        {"/var/lib/Qelvaro", folder},
    };
    for (const SInstalledFile& expected : files)
        EXPECT_EQ(Octal(expected.mode), Octal(ModeOf(Root() + expected.path))) << expected.path;
    // Made under an umask of 077, every folder is open all the same: each user's daemon and panel
    // read below them.
    std::vector<std::string> folders;
    Folders(Root(), &folders);
    for (const std::string& path : folders)
        EXPECT_EQ(Octal(folder), Octal(ModeOf(path))) << path;
    // The machine hives are the installation's to generate, not files of the build.
    EXPECT_FALSE(FileExists(Root() + "/opt/Qelvaro/HKLM_User"));
    EXPECT_FALSE(FileExists(Root() + "/opt/Qelvaro/HKLM_Kernel"));
}

TEST_F(InstalledFilesTest, TheProgramsFindTheInstalledLibrariesNotTheBuildsAndTheOutsideStepsNameTheInstalledFiles)
{
    for (const char* name : {"RavlinEnh", "RavlinCpl", "qelcontrol"})
    {
        std::string libraries;
        ASSERT_EQ(0, RunProgram({"ldd", Root() + kBinDir + "/" + name}, &libraries)) << libraries;
        EXPECT_NE(std::string::npos, libraries.find("libravlinapi.so => " + Root() + kBinDir + "/../")) << libraries;
        EXPECT_EQ(std::string::npos, libraries.find("not found")) << libraries;
        EXPECT_EQ(std::string::npos, libraries.find(QEL_BUILD_DIR)) << libraries;
        std::string dynamic;
        ASSERT_EQ(0, RunProgram({"readelf", "-d", Root() + kBinDir + "/" + name}, &dynamic)) << dynamic;
        EXPECT_EQ(std::string::npos, dynamic.find(QEL_BUILD_DIR)) << dynamic;
    }

    // The session starts the installed daemon; the entry is valid for the desktops that read it.
    const std::string entry = ReadWholeFile(Root() + kAutostartEntry);
    EXPECT_EQ(kBinDir + "/RavlinEnh", EntryValue(entry, "Exec")) << entry;
    EXPECT_EQ("Application", EntryValue(entry, "Type")) << entry;
    if (!FindProgram("desktop-file-validate").empty())
    {
        std::string verdict;
        EXPECT_EQ(0, RunProgram({"desktop-file-validate", Root() + kAutostartEntry}, &verdict)) << verdict;
        EXPECT_EQ("", verdict);
    }

    // The socket unit, the bus's configuration and the suite listen and connect at one place (/var/run
    // is /run).
    const std::string socket = pszQELVARO_BUS_SOCKET;
    const std::string unit = ReadWholeFile(Root() + kUnitDir + "/qelvaro-bus.socket");
    EXPECT_EQ("/run" + socket.substr(std::strlen("/var/run")), EntryValue(unit, "ListenStream")) << unit;
    EXPECT_NE(std::string::npos, ReadWholeFile(Root() + kBusConfig).find("<listen>unix:path=" + socket + "</listen>"));
    const std::vector<std::string> start = Words(EntryValue(ReadWholeFile(Root() + kUnitDir + "/qelvaro-bus.service"), "ExecStart"));
    ASSERT_FALSE(start.empty());
    EXPECT_TRUE(std::find(start.begin(), start.end(), "--config-file=" + kBusConfig) != start.end());
    EXPECT_FALSE(FindProgram(start[0]).empty()) << start[0];
    if (!FindProgram("systemd-analyze").empty())
    {
        // systemd's own check of both units, together as they refer to each other.
        std::string verdict;
        EXPECT_EQ(0, RunProgram({"systemd-analyze", "verify", Root() + kUnitDir + "/qelvaro-bus.socket",
                                 Root() + kUnitDir + "/qelvaro-bus.service"},
                                &verdict))
            << verdict;
        EXPECT_EQ("", verdict);
    }

    // The snippet names our driver on the PS/2 device for the server's layout.
    const std::string snippet = ReadWholeFile(Root() + kXSnippet);
    for (const char* line : {"Driver \"ravlin\"", "Option \"Device\" \"/dev/psaux\"", "Option \"AutoServerLayout\" \"on\""})
        EXPECT_NE(std::string::npos, snippet.find(line)) << line << "\n" << snippet;
}

// The installed bus and its policy: every account may connect and own names, except the driver's.
class InstalledBusTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string output;
        ASSERT_EQ(0, InstallInto(Root(), &output)) << output;
        // An ordinary account reaches the socket below the root.
        ASSERT_EQ(0, chmod(Root().c_str(), 0755));
        std::string error;
        ASSERT_TRUE(StartInstalledBus(Root(), m_Bus, &error)) << error;
    }
    void TearDown() override { m_Bus.Stop(); }

    SDBusSendResult Own(const std::string& name, bool asNobody)
    {
        return RunDBusSend("unix:path=" + QelvaroPath(pszQELVARO_BUS_SOCKET),
                           {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.RequestName",
                            "string:" + name, "uint32:0"},
                           asNobody);
    }

    CChildProcess m_Bus;
};

TEST_F(InstalledBusTest, OnlyRootOwnsTheDriversNamesAndEveryAccountOwnsTheOthers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "an ordinary account is taken from root";
    struct SOwner
    {
        const char* name;
        bool asNobody;
        bool owns;
    };
    const SOwner owners[] = {
        {"com.qelvaro.XDriver.Display42", true, false},
        {"com.qelvaro.XDriver.Display42", false, true},
        {"com.qelvaro.Enh.Display42", true, true},
        {"com.qelvaro.Cpl.Display42", true, true},
    };
    for (const SOwner& owner : owners)
    {
        const SDBusSendResult result = Own(owner.name, owner.asNobody);
        SCOPED_TRACE(std::string(owner.name) + (owner.asNobody ? " as nobody" : " as root"));
        if (owner.owns)
        {
            EXPECT_EQ(0, result.exitCode) << result.output;
            EXPECT_NE(std::string::npos, result.output.find("uint32 1")) << result.output;
        }
        else
        {
            EXPECT_NE(0, result.exitCode) << result.output;
            EXPECT_NE(std::string::npos, result.output.find("AccessDenied")) << result.output;
        }
    }
}

// The whole installed suite on the headless Xorg and the emulated touchpad.
class InstalledSuiteTest : public EnhDaemonTest
{
protected:
    void SetUp() override
    {
        std::string output;
        ASSERT_EQ(0, InstallInto(Root(), &output)) << output;
        ASSERT_EQ(0, chmod(Root().c_str(), 0755));
        EnhDaemonTest::SetUp();
    }

    void TearDown() override
    {
        CloseControlPanel(m_Panel, XDisplay(), kDaemonWaitMs);
        m_Daemon.Stop();
        EnhDaemonTest::TearDown();
        m_InstalledBus.Stop();
    }

    bool StartBus(std::string* error) override { return StartInstalledBus(Root(), m_InstalledBus, error); }

    // The installation's own step writes the machine hives; the daemon's files are installed.
    void PrepareRoot() override
    {
        std::string output;
        ASSERT_EQ(0, UpdateMachineHives(Root(), &output)) << output;
        // The machine's own /tmp, where the programs keep their locks and shared blocks.
        const std::string tmp = Root() + "/tmp";
        mkdir(tmp.c_str(), 01777);
        ASSERT_EQ(0, chmod(tmp.c_str(), 01777));
    }

    std::string DeviceName() const override { return kSnippetDevice; }

    // The installed module folder before the system's, and the installed snippet as the server's
    // configuration, with no device of the test's own. The snippet names the machine's PS/2 port,
    // which the emulated pad cannot be, and the device-path file could name the pad only by a path
    // below the root's /dev shorter than the driver takes: the server reads a copy of the installed
    // snippet that names the pad in its place and is the same in all else.
    SXorgOptions Options(const std::string& device) override
    {
        const std::string snippet = ReadFile(Root() + kXSnippet);
        const std::string port = "\"/dev/psaux\"";
        const size_t at = snippet.find(port);
        EXPECT_NE(std::string::npos, at) << snippet;
        EXPECT_EQ(std::string::npos, snippet.find(port, at + 1)) << snippet;
        std::string copy = snippet;
        if (at != std::string::npos)
            copy.replace(at, port.size(), "\"" + device + "\"");
        const std::string folder = Root() + "/xorg.conf.d";
        WriteWholeFile(Prepare("/xorg.conf.d/" + kXSnippet.substr(kXSnippet.rfind('/') + 1)), copy);
        SXorgOptions options;
        options.moduleFolder = Root() + kXModuleDir.substr(0, kXModuleDir.rfind('/'));
        options.configFolder = folder;
        return options;
    }

    CChildProcess m_InstalledBus;
    CChildProcess m_Daemon;
    CChildProcess m_Panel;
};

TEST_F(InstalledSuiteTest, TheInstalledDriverDaemonToolAndPanelWorkTogether)
{
    // The server took the installed module for the snippet's device.
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Loading " + Root() + kXModuleDir + "/ravlin_drv.so")) << log;
    EXPECT_NE(std::string::npos, log.find("Using input driver 'ravlin' for '" + std::string(kSnippetDevice) + "'")) << log;
    EXPECT_NE(std::string::npos, log.find("device: " + m_Pad.SlavePath())) << log;
    // The installed infreg wrote the hives from the installed INF, for every user to read.
    EXPECT_EQ(S_IFREG | 0644, ModeOf(Root() + "/opt/Qelvaro/HKLM_User"));
    EXPECT_EQ(S_IFREG | 0644, ModeOf(Root() + "/opt/Qelvaro/HKLM_Kernel"));
    EXPECT_NE(std::string::npos, ReadFile(Root() + "/opt/Qelvaro/HKLM_Kernel").find("\"ACPI\\PNP0F13\""));
    EXPECT_NE(std::string::npos, ReadFile(Root() + "/opt/Qelvaro/HKLM_User").find("RavlinPlugIns\\Ravlin,Start,0,\"RavlinEnh\""));
    // The driver serves on the installed bus.
    EXPECT_TRUE(m_Bus.WaitForOwner(KernelBusName())) << Log();

    std::string why;
    if (FindProgram("trayer").empty() || FindProgram("xdotool").empty() || !CScreenshot::CanTake(&why))
        GTEST_SKIP() << "trayer, xdotool or ImageMagick missing " << why;
    ASSERT_TRUE(StartTrayer()) << ReadFile(Root() + "/trayer.txt");
    ListenForRawEvents();

    // The session starts the program the autostart entry names.
    const std::string exec = EntryValue(ReadFile(Root() + kAutostartEntry), "Exec");
    ASSERT_EQ(kBinDir + "/RavlinEnh", exec);
    m_sDaemonProgram = Root() + exec;
    Launch(m_Daemon, "autostart");
    ASSERT_TRUE(WaitUntilStarted(m_Daemon)) << ReadFile(Output("autostart"));
    RightEdgeStroke();
    Click();
    const SRawEvents seen = Collect([](const SRawEvents& s) { return Released(s, 1); });
    EXPECT_GT(WheelPresses(seen), 0) << ReadFile(Output("autostart"));

    // An ordinary account reads the driver's version with the installed tool.
    std::string version;
    EXPECT_EQ(0, RunProgram({"/usr/bin/env", "DISPLAY=" + XDisplay(), "HOME=/nonexistent", Root() + kBinDir + "/qelcontrol",
                             "version"},
                            &version, kNobodyAccount))
        << version;
    EXPECT_EQ("Qelvaro Pointing Device Driver 17.0.5.1 16Jul13\n", version);

    // The installed panel shows its sheet, with the installed texts, pictures and help.
    std::string error;
    ASSERT_TRUE(StartControlPanel(m_Panel, XDisplay(), Home(), Root() + "/cpl.txt", &error, Root() + kBinDir + "/RavlinCpl"))
        << error;
    std::string sheet;
    WaitWhileRunning(m_Panel, [&] { return !(sheet = FindShownWindow(XDisplay(), "^Mouse Properties$")).empty(); });
    ASSERT_FALSE(sheet.empty()) << ReadFile(Root() + "/cpl.txt");
    EXPECT_EQ("Mouse Properties", WindowTitle(XDisplay(), sheet));
    SWindowPlace place;
    ASSERT_TRUE(WindowPlace(XDisplay(), sheet, &place));
    EXPECT_GT(place.width, 300);
    EXPECT_GT(place.height, 300);
    CScreenshot shot;
    ASSERT_TRUE(shot.Take(XDisplay(), Root() + "/cpl.png", &error)) << error;
}

// An installation over an earlier one (a new build installed, the hive step run again) keeps the
// user's hive files and what the driver and the administrator changed in the machine hives.
class InstallOverInstallationTest : public TempRootTest
{
};

TEST_F(InstallOverInstallationTest, KeepsTheUsersHivesAndTheMachineHivesChanges)
{
    std::string output;
    ASSERT_EQ(0, InstallInto(Root(), &output)) << output;
    ASSERT_EQ(0, UpdateMachineHives(Root(), &output)) << output;
    const std::string userHive = Prepare("/var/lib/Qelvaro/user.1000/HKCU-Enhance-user.1000");
    const std::string userText = "HKCU,SOFTWARE\\QELVARO\\RAVLINENH,TRAYICON,0x00010001,0x00000002\n";
    WriteWholeFile(userHive, userText);
    // The administrator turns the tips on; the driver rewrites its hive in its own form, with a value
    // it cached and the enumeration as infreg wrote it.
    const std::string machine = Root() + "/opt/Qelvaro/HKLM_User";
    std::string text = ReadWholeFile(machine);
    const std::string tips = "HKLM,Software\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,0";
    ASSERT_NE(std::string::npos, text.find(tips + "\n"));
    text.replace(text.find(tips + "\n"), tips.size(), "HKLM,Software\\Qelvaro\\RavlinEnh,ShowTips,0x00010001,1");
    WriteWholeFile(machine, text);
    const std::string kernel = Root() + "/opt/Qelvaro/HKLM_Kernel";
    WriteWholeFile(kernel, "HKLM,SOFTWARE\\QELVARO\\RAVLIN\\CACHE,E6REPLY,0x00010001,0x00000064\n"
                           "HKLM,SYSTEM\\CURRENTCONTROLSET\\SERVICES\\RAVLIN\\ENUM,0,0x00000000,\"ACPI\\PNP0F13\"\n");
    ASSERT_EQ(0, chmod(kernel.c_str(), 0600));

    ASSERT_EQ(0, InstallInto(Root(), &output)) << output;
    ASSERT_EQ(0, UpdateMachineHives(Root(), &output)) << output;

    EXPECT_EQ(userText, ReadWholeFile(userHive));
    CRegistryHive user(nullptr, machine.c_str(), nullptr, nullptr);
    ASSERT_EQ(1, user.LoadFromDisk(HKEY_LOCAL_MACHINE, machine));
    uint32_t number = 0;
    EXPECT_EQ(1, user.GetDWORD(HKEY_LOCAL_MACHINE, "SOFTWARE\\QELVARO\\RAVLINENH\\SHOWTIPS", number));
    EXPECT_EQ(1u, number);
    // Everything else the installation ships is there still.
    std::string start;
    EXPECT_EQ(1, user.GetString(HKEY_LOCAL_MACHINE, "SOFTWARE\\QELVARO\\RAVLINPLUGINS\\RAVLIN\\START", start));
    EXPECT_EQ("RavlinEnh", start);
    EXPECT_EQ(S_IFREG | 0644, ModeOf(machine));
    CRegistryHive driver(nullptr, kernel.c_str(), nullptr, nullptr);
    ASSERT_EQ(1, driver.LoadFromDisk(HKEY_LOCAL_MACHINE, kernel));
    EXPECT_EQ(1, driver.GetDWORD(HKEY_LOCAL_MACHINE, "SOFTWARE\\QELVARO\\RAVLIN\\CACHE\\E6REPLY", number));
    EXPECT_EQ(100u, number);
    EXPECT_EQ(S_IFREG | 0600, ModeOf(kernel));
}
