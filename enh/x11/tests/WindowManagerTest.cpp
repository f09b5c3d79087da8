#include "ManagedPointingDeviceList.h"
#include "RavlinEnhXlib.h"
#include "RecordingDevice.h"
#include "ScopedEnv.h"
#include "TempRoot.h"
#include "WindowManager.h"

#include <chrono>
#include <filesystem>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <typeinfo>
#include <unistd.h>

extern char** environ;

namespace
{
// What stands at a process's cmdline or environ: the text given, nothing, or a folder (which opens
// but cannot be read).
enum EProcFile
{
    eText,
    eMissing,
    eFolder,
};

// One entry of a hand-made "/proc": a process folder (or, with file set, a plain file) with the
// command line and environment given.
struct SProcEntry
{
    std::string name;
    std::string commandLine;
    EProcFile commandLineKind = eText;
    std::string environment = "";
    EProcFile environmentKind = eMissing;
    uid_t owner = 0;
    bool file = false;
};

SProcEntry Process(const std::string& name, const std::string& commandLine)
{
    SProcEntry entry;
    entry.name = name;
    entry.commandLine = commandLine;
    entry.owner = getuid();
    return entry;
}

SProcEntry WithEnvironment(SProcEntry entry, const std::string& environment)
{
    entry.environment = environment;
    entry.environmentKind = eText;
    return entry;
}

SProcEntry Unreadable(SProcEntry entry, EProcFile commandLine, EProcFile environment)
{
    entry.commandLineKind = commandLine;
    entry.environmentKind = environment;
    return entry;
}

void MakeProcFile(const std::string& path, EProcFile kind, const std::string& text)
{
    if (kind == eText)
        WriteWholeFile(path, text);
    else if (kind == eFolder)
        mkdir(path.c_str(), 0755);
}

class WindowManagerTest : public TempRootTest
{
protected:
    // Replaces the hand-made "/proc" with the entries given.
    void MakeProc(const std::vector<SProcEntry>& entries)
    {
        const std::string proc = Root() + "/proc";
        std::filesystem::remove_all(proc);
        ASSERT_EQ(0, mkdir(proc.c_str(), 0755));
        for (const SProcEntry& entry : entries)
        {
            const std::string path = proc + "/" + entry.name;
            if (entry.file)
            {
                WriteWholeFile(path, entry.commandLine);
                continue;
            }
            ASSERT_EQ(0, mkdir(path.c_str(), 0755));
            MakeProcFile(path + "/cmdline", entry.commandLineKind, entry.commandLine);
            MakeProcFile(path + "/environ", entry.environmentKind, entry.environment);
            if (entry.owner != getuid())
            {
                ASSERT_EQ(0, chown(path.c_str(), entry.owner, static_cast<gid_t>(-1)));
            }
        }
    }
};

std::string Args(std::initializer_list<const char*> arguments)
{
    std::string text;
    for (const char* argument : arguments)
        text += std::string(argument) + '\0';
    return text;
}
}  // namespace

TEST_F(WindowManagerTest, KindFromTheUsersProcessesOnThisDisplay)
{
    const bool root = getuid() == 0;
    SProcEntry notDirectory = Process("77", Args({"metacity"}));
    notDirectory.file = true;
    SProcEntry foreign = Process("78", Args({"metacity"}));
    foreign.owner = 65534;

    const struct
    {
        const char* what;
        std::vector<SProcEntry> entries;
        EWindowManagerType expected;
        const char* windowManager = nullptr;
        const char* display = ":0.0";
        bool needsRoot = false;
    } cases[] = {
        {"metacity --replace", {Process("100", Args({"/usr/bin/metacity", "--replace"}))}, ewmtMetacity},
        {"kwin", {Process("100", Args({"kwin"}))}, ewmtKwin},
        {"icewm", {Process("100", Args({"/usr/local/bin/icewm"}))}, ewmtIcewm},
        {"twm", {Process("100", Args({"twm"}))}, ewmtTwm},
        {"cut at the first blank", {Process("100", Args({"/usr/bin/twm -f rc"}))}, ewmtTwm},
        {"kwin_x11", {Process("100", Args({"kwin_x11"}))}, ewmtUnknown},
        {"Metacity", {Process("100", Args({"Metacity"}))}, ewmtUnknown},
        {"no name", {Process("100", "")}, ewmtUnknown},
        {"not a number", {Process("self", Args({"metacity"})), Process("12a", Args({"metacity"}))}, ewmtUnknown},
        {"not a directory", {notDirectory}, ewmtUnknown},
        {"another user's", {foreign}, ewmtUnknown, nullptr, ":0.0", true},
        {"no command line", {Unreadable(Process("100", ""), eMissing, eMissing)}, ewmtUnknown,
         "/usr/bin/gnome-session"},
        {"an unreadable command line", {Unreadable(Process("100", ""), eFolder, eMissing)}, ewmtIcewm,
         "/usr/bin/gnome-session"},
        {"an unreadable environment", {Unreadable(Process("100", Args({"twm"})), eText, eFolder)}, ewmtTwm},
        {"another display, then this one",
         {WithEnvironment(Process("100", Args({"metacity"})), Args({"HOME=/", "DISPLAY=:1"})),
          WithEnvironment(Process("200", Args({"kwin"})), Args({"DISPLAY=:0", "DISPLAY=:1"}))},
         ewmtKwin},
        {":0 is :0.0", {WithEnvironment(Process("100", Args({"metacity"})), Args({"DISPLAY=:0"}))}, ewmtMetacity},
        {":0.0 is :0", {WithEnvironment(Process("100", Args({"metacity"})), Args({"DISPLAY=:0.0"}))}, ewmtMetacity,
         nullptr, ":0"},
        {"no DISPLAY entry", {WithEnvironment(Process("100", Args({"metacity"})), Args({"HOME=/"}))}, ewmtMetacity},
        {"an entry cut short", {WithEnvironment(Process("100", Args({"metacity"})), std::string("HOME=/\0DISPLAY=:1", 17))}, ewmtUnknown},
        {"daemon without DISPLAY", {WithEnvironment(Process("100", Args({"metacity"})), Args({"DISPLAY=:1"}))},
         ewmtMetacity, nullptr, nullptr},
        {"a GNOME session", {Process("100", Args({"bash"}))}, ewmtIcewm, "/usr/bin/gnome-session"},
        {"a GNOME session elsewhere", {Process("100", Args({"bash"}))}, ewmtUnknown, "/usr/local/bin/gnome-session"},
        {"no processes", {}, ewmtUnknown},
    };
    for (const auto& c : cases)
    {
        if (c.needsRoot && !root)
            continue;
        MakeProc(c.entries);
        CScopedEnv windowManager("WINDOWMANAGER", c.windowManager);
        CScopedEnv display("DISPLAY", c.display);
        CRavlinEnhXlib xlib;
        EXPECT_EQ(c.expected, xlib.DetectWindowManager(true)) << c.what;
    }
}

TEST_F(WindowManagerTest, StoredKindOnlyAsksForDetectionAndAFoundKindStays)
{
    CScopedEnv windowManager("WINDOWMANAGER", nullptr);
    CRavlinEnhXlib xlib;
    // Without "/proc" nothing is found, and the next call looks again.
    EXPECT_EQ(ewmtUnknown, xlib.DetectWindowManager(true));

    MakeProc({Process("100", Args({"metacity"}))});
    EXPECT_EQ(ewmtUnknown, xlib.DetectWindowManager(false));
    EXPECT_EQ(ewmtMetacity, xlib.DetectWindowManager(true));
    MakeProc({Process("100", Args({"kwin"}))});
    EXPECT_EQ(ewmtMetacity, xlib.DetectWindowManager(true));
    EXPECT_EQ(ewmtMetacity, xlib.DetectWindowManager(false));
}

TEST_F(WindowManagerTest, ARealProcessRenamedByItsShell)
{
    // A display name no other process has, so that only this child is of "this display".
    const std::string ownDisplay = ":qelvaro-wm-test-" + std::to_string(getpid());
    const std::string displayEntry = "DISPLAY=" + ownDisplay;
    std::vector<char*> environment = {const_cast<char*>(displayEntry.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"),
                                      nullptr};
    char shell[] = "/bin/bash";
    char command[] = "-c";
    char script[] = "exec -a twm sleep 60";
    char* argv[] = {shell, command, script, nullptr};
    pid_t child = -1;
    ASSERT_EQ(0, posix_spawn(&child, "/bin/bash", nullptr, nullptr, argv, environment.data()));
    // The shell replaces itself a moment after the spawn returns.
    const std::string cmdline = "/proc/" + std::to_string(child) + "/cmdline";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ReadWholeFile(cmdline).compare(0, 4, std::string("twm\0", 4)) != 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    {
        // The real /proc, not the temporary root.
        CScopedEnv realRoot("QELVARO_ROOT", nullptr);
        CScopedEnv windowManager("WINDOWMANAGER", nullptr);
        CScopedEnv display("DISPLAY", ownDisplay.c_str());
        CRavlinEnhXlib xlib;
        EXPECT_EQ(ewmtTwm, xlib.DetectWindowManager(true));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// ---- The adapter's choice ----

namespace
{
class AdapterChoiceTest : public WindowManagerTest
{
protected:
    void TearDown() override
    {
        delete CWindowManager::s_pInstance;
        WindowManagerTest::TearDown();
    }
};
}  // namespace

TEST_F(AdapterChoiceTest, EachWindowManagerGetsItsAdapterAndEveryDeviceTheDoubleClickTime)
{
    CScopedEnv windowManager("WINDOWMANAGER", nullptr);
    CScopedEnv display("DISPLAY", nullptr);
    // No session bus: metacity's adapter must not go looking for one.
    CScopedEnv sessionBus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Root() + "/no-bus").c_str());
    const struct
    {
        const char* program;
        const std::type_info& adapter;
        uint32_t doubleClickTime;
    } cases[] = {
        {"twm", typeid(CDefaultWindowManager), 500},
        {"icewm", typeid(CIceWindowManager), 500},
        {"kwin", typeid(CKdeWindowManager), 500},
        {"metacity", typeid(CMetacityWindowManager), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.program);
        MakeProc({Process("100", Args({c.program}))});
        CManagedPointingDeviceList devices;
        CRecordingDevice* first = CRecordingDevice::Create();
        CRecordingDevice* second = CRecordingDevice::Create();
        devices.Add(new CManagedPointingDevice(first));
        devices.Add(new CManagedPointingDevice);
        devices.Add(new CManagedPointingDevice(second));
        CRavlinEnhXlib xlib;
        // Found at the first try: no pause is taken.
        CWindowManager* adapter = CWindowManager::Choose(xlib, &devices, 60, 60000);
        ASSERT_NE(nullptr, adapter);
        EXPECT_EQ(adapter, CWindowManager::s_pInstance);
        EXPECT_EQ(c.adapter, typeid(*adapter));
        const std::vector<std::pair<int, int>> writes = {{0x1000343, static_cast<int>(c.doubleClickTime)}};
        EXPECT_EQ(writes, first->m_Writes);
        EXPECT_EQ(writes, second->m_Writes);
        delete adapter;
        EXPECT_EQ(nullptr, CWindowManager::s_pInstance);
    }
}

TEST_F(AdapterChoiceTest, WithoutAWindowManagerTheTriesRunOutIntoTheDefaultAdapterWhichStays)
{
    CScopedEnv windowManager("WINDOWMANAGER", nullptr);
    MakeProc({Process("100", Args({"bash"}))});
    CRavlinEnhXlib xlib;
    CWindowManager* adapter = CWindowManager::Choose(xlib, nullptr, 3, 1);
    EXPECT_EQ(typeid(CDefaultWindowManager), typeid(*adapter));
    EXPECT_EQ(ewmtUnknown, xlib.DetectWindowManager(false));

    // A later choice keeps the adapter and still tells the devices.
    MakeProc({Process("100", Args({"kwin"}))});
    CManagedPointingDeviceList devices;
    CRecordingDevice* device = CRecordingDevice::Create();
    devices.Add(new CManagedPointingDevice(device));
    EXPECT_EQ(adapter, CWindowManager::Choose(xlib, &devices, 3, 1));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0x1000343, 500}}), device->m_Writes);
}
