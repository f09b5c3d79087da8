#include "DiagReport.h"
#include "FakeDiagDevices.h"
#include "ScopedEnv.h"

#include "OsUtil.h"
#include "Paths.h"
#include "SystemText.h"
#include "TextPieces.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <dirent.h>
#include <fcntl.h>
#include <cstdio>
#include <ctime>
#include <regex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const std::string kRule(40, '-');

struct SBox
{
    std::wstring text;
    std::wstring caption;
    long style;
};
std::vector<SBox> g_Boxes;

int RecordBox(HWND, const wchar_t* text, const wchar_t* caption, long style)
{
    g_Boxes.push_back({text ? text : L"", caption ? caption : L"", style});
    return 5100;
}

// What the callback was given, and whether the report's text so far was already in the file.
struct SCallbackCall
{
    std::string path;
    uint32_t root;
    std::string key;
    bool flushed;
    mode_t mode;
};
std::vector<SCallbackCall> g_Callbacks;
// Set by a test to put a link in place of the report file during the callback.
std::string g_sLinkTarget;

void AppendingCallback(const wchar_t* outputPath, HKEY root, const wchar_t* keyPath)
{
    std::string path;
    std::string key;
    WideToSystem(outputPath, path);
    WideToSystem(keyPath, key);
    struct stat status = {};
    lstat(path.c_str(), &status);
    g_Callbacks.push_back({path, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(root)), key,
                           ReadWholeFile(path).find("Registry Info") != std::string::npos, status.st_mode});
    if (!g_sLinkTarget.empty())
    {
        unlink(path.c_str());
        symlink(g_sLinkTarget.c_str(), path.c_str());
        return;
    }
    FILE* file = fopen(path.c_str(), "a");
    fprintf(file, "callback %s\n", key.c_str());
    fclose(file);
}

// The names in a folder that start with prefix.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(directory))
            if (std::string(entry->d_name).rfind(prefix, 0) == 0)
                names.push_back(entry->d_name);
        closedir(directory);
    }
    return names;
}

std::wstring Wide(const std::string& bytes) { return SystemToWide(bytes); }

class DiagReportTest : public DiagHiveTest
{
protected:
    void SetUp() override
    {
        LoadMachineHive("HKLM,SOFTWARE\\Qelvaro\\Diag,Level,0x00010001,0x2A\n");
        ASSERT_EQ(1, CRegistryHive::s_pcRegistryHive->SetString(HKEY_CURRENT_USER, "SOFTWARE\\QELVARO\\USER\\WHO", "me"));
        m_sTmp = Prepare("/tmp/x");
        m_sTmp.resize(m_sTmp.size() - 2);
        m_sHome = Root() + "/home";
        mkdir(m_sHome.c_str(), 0755);
        m_pHome.reset(new CScopedEnv("HOME", m_sHome.c_str()));
        g_Boxes.clear();
        g_Callbacks.clear();
        g_sLinkTarget.clear();
        m_pfnPreviousBox = CDiagReport::s_pfnMessageBox;
        CDiagReport::s_pfnMessageBox = &RecordBox;
    }
    void TearDown() override
    {
        CDiagReport::s_pfnMessageBox = m_pfnPreviousBox;
        m_pHome.reset();
        DiagHiveTest::TearDown();
    }

    std::string Log(const char* name) const { return m_sTmp + "/" + name; }

    // A report of the API object (or none) saved to a file of the root; its bytes.
    std::string Report(IQelAPI* api, CDiagReport::WriteKeyCallback callback = nullptr, const wchar_t* header = nullptr)
    {
        CFakeDiagDevice* device = CFakeDiagDevice::Create();
        device->m_Devices = m_Devices;
        CDiagReport report(api, callback, device);
        const std::string path = Root() + "/report.log";
        unlink(path.c_str());
        testing::internal::CaptureStderr();
        m_lSaved = report.Save(Wide(path).c_str(), header, 0);
        testing::internal::GetCapturedStderr();
        return ReadWholeFile(path);
    }

    std::string m_sTmp;
    std::string m_sHome;
    std::unique_ptr<CScopedEnv> m_pHome;
    std::map<int, SFakeDevice> m_Devices;
    int m_lSaved = -1;
    CDiagReport::MessageBoxProc m_pfnPreviousBox = nullptr;
};
}  // namespace

TEST_F(DiagReportTest, TheSectionsFollowEachOtherWithTheFreshLogsAtTheEnd)
{
    CFakeDiagAPI api;
    // Device 5 is gone by the time it is read.
    api.m_Handles = {0, 2, 5};
    api.m_Values = {{0x10000004, 0x01020305}, {0x01000002, 0x0A0B0C00}, {0x10000003, 2}, {0x10000002, 3}, {0x0100006F, 0}};
    m_Devices[0].values = {{0x10000102, 1}};
    m_Devices[2].values = {{0x10000102, 2}};
    WriteWholeFile(Log("Control.KTL"), "stale control\n");
    WriteWholeFile(Log("PacketOS.KTL"), "stale packets\n");
    WriteWholeFile(Log("NGIControl.KTL"), "ngi control\n");
    // Bytes that are no text in any locale come over unchanged.
    WriteWholeFile(Log("UsbPacket.KTL"), std::string("usb \xFF\xFE\0 packet\n", 16));
    WriteWholeFile(Log("Enhancement.KTL"), "enhancement log\n");
    bool staleGone = false;
    api.m_OnBroadcast = [&] {
        staleGone = !FileExists(Log("Control.KTL")) && !FileExists(Log("PacketOS.KTL"));
        WriteWholeFile(Log("Control.KTL"), "fresh control\n");
        WriteWholeFile(Log("Packet.KTL"), "packets\n");
    };
    CScopedEnv greeting("QEL_DIAG_GREETING", "Gr\xC3\xBC\xC3\x9F" "e");

    const std::string text = Report(&api, nullptr, L"Header l\u00EDnea\n");
    EXPECT_EQ(1, m_lSaved);
    EXPECT_EQ(0u, text.find("Header l\xC3\xADnea\nSystem Info\n" + kRule + "\nOS Platform              32-bit Linux\n"));
    EXPECT_EQ("", FirstMissingInOrder(text, {"OS Release               ", "Processor Architecture   ",
                                             "\nDriver Info\n" + kRule + "\nDriver Revision 1.2.3.5\nAPI Version 10.11.12\n"
                                             "Devices Present 2\nMaximum Handle Value 2\nDefault Handle Value 0\n\nDevice 0\n" +
                                                 kRule + "\nDevice Type\tMouse\n",
                                             "\nDevice 2\n" + kRule + "\nDevice Type\tTouchPad\n",
                                             "\nDevice 5\n" + kRule + "\nUnable to open device 5\n\n\nEnviroment Info\n" + kRule + "\n", "QEL_DIAG_GREETING=Gr\xC3\xBC\xC3\x9F" "e\n",
                                             "\nRegistry Info\n" + kRule + "\n", " HKLM\\SOFTWARE\\Qelvaro\n",
                                             "   LEVEL = REG_DWORD 0x0000002A\n", " HKCU\\SOFTWARE\\Qelvaro\n", "WHO = me\n"}));
    // The store's copies once each, nothing of the roots it has no keys under.
    EXPECT_EQ(1u, Count(text, "HKLM\\SOFTWARE\\Qelvaro\n"));
    EXPECT_EQ(1u, Count(text, "HKCU\\SOFTWARE\\Qelvaro\n"));
    EXPECT_EQ(0u, Count(text, "HKCR"));
    EXPECT_EQ(0u, Count(text, "HK??"));
    const std::string logs = "\nfresh control\npackets\nngi control\n" + std::string("usb \xFF\xFE\0 packet\n", 16) +
                             "enhancement log\n";
    ASSERT_GE(text.size(), logs.size());
    EXPECT_EQ(logs, text.substr(text.size() - logs.size()));

    EXPECT_TRUE(staleGone);
    EXPECT_EQ(std::vector<uint32_t>{0x8000203C}, api.m_Broadcasts);
    EXPECT_EQ((std::pair<int, int>(0, 0)), api.m_Finds.front());
    EXPECT_FALSE(FileExists(Log("Enhancement.KTL")));
    EXPECT_TRUE(FileExists(Log("Control.KTL")));
    // The temporary file is gone; the report is the user's alone.
    EXPECT_TRUE(FilesIn(m_sTmp, "QelDiag.").empty());
    struct stat status = {};
    ASSERT_EQ(0, stat((Root() + "/report.log").c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 0777);
}

TEST_F(DiagReportTest, TheDriverSection)
{
    struct SCase
    {
        const char* name;
        std::map<int, int> values;
        const char* expected;
    } cases[] = {
        {"three numbers", {{0x10000004, 0x07050300}, {0x10000002, 3}, {0x10000003, 1}, {0x0100006F, 4}},
         "Driver Revision 7.5.3\nAPI Version 0.0.0\nDevices Present 1\nMaximum Handle Value 2\nDefault Handle Value 4\n"},
        {"four numbers", {{0x10000004, static_cast<int>(0xFF000005u)}, {0x01000002, 0x01020304}, {0x10000002, 0}},
         "Driver Revision 255.0.0.5\nAPI Version 1.2.3\nDevices Present 0\nMaximum Handle Value 0\nDefault Handle Value 0\n"},
        {"nothing readable", {},
         "Driver Revision 0.0.0\nAPI Version 0.0.0\nDevices Present 0\nMaximum Handle Value 0\nDefault Handle Value 0\n"},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        CFakeDiagAPI api;
        api.m_Values = item.values;
        const std::string text = Report(&api);
        // Without any device the environment follows at once.
        EXPECT_NE(std::string::npos,
                  text.find("\nDriver Info\n" + kRule + "\n" + item.expected + "\nEnviroment Info\n" + kRule + "\n"));
        EXPECT_EQ(std::string::npos, text.find("Driver UUID"));
    }

    // Without an API object: the error line, no devices, no dump request; the rest as usual.
    WriteWholeFile(Log("Enhancement.KTL"), "enhancement log\n");
    const std::string text = Report(nullptr);
    EXPECT_EQ(1, m_lSaved);
    EXPECT_EQ("", FirstMissingInOrder(text, {"\nError in loading QelAPI\n" + kRule + "\n\nEnviroment Info\n",
                                             "\nRegistry Info\n", "HKLM\\SOFTWARE\\Qelvaro\n", "\nenhancement log\n"}));
    EXPECT_EQ(std::string::npos, text.find("Driver Info"));

    // An API object whose search does not move on lists its device once instead of forever.
    class CStuckAPI : public CFakeDiagAPI
    {
    public:
        HRESULT FindDevice(int, int, int* position) override
        {
            *position = 0;
            return 0;
        }
    } stuck;
    EXPECT_EQ(1u, Count(Report(&stuck), "\nDevice 0\n"));
}

TEST_F(DiagReportTest, TheCallbackAppendsToTheClosedTemporaryFile)
{
    // The name the report used to take: a link planted there is left alone.
    const std::string victim = Root() + "/victim";
    WriteWholeFile(victim, "victim\n");
    const std::string oldName = m_sTmp + "/QelDiag." + std::to_string(getpid());
    ASSERT_EQ(0, symlink(victim.c_str(), oldName.c_str()));

    CFakeDiagAPI api;
    WriteWholeFile(Log("Enhancement.KTL"), "enhancement log\n");
    const std::string text = Report(&api, &AppendingCallback);
    EXPECT_EQ(1, m_lSaved);
    EXPECT_EQ("victim\n", ReadWholeFile(victim));

    const char* services = "SYSTEM\\CurrentControlSet\\Services\\Ravlin";
    // The user's keys open in the store whether they hold values or not, so only the rows the
    // store cannot open at all go to the callback.
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {0x80000002u, services},
        {0x80000002u, "SYSTEM\\CurrentControlSet\\Enum\\ACPI"},
        {0x80000002u, "SYSTEM\\CurrentControlSet\\Enum\\HID"},
        {0x80000002u, "SYSTEM\\CurrentControlSet\\Enum\\SERENUM"},
        {0x80000002u, "SOFTWARE\\Qelvaro"},
        {0x80000001u, "SOFTWARE\\Qelvaro"},
        {0x80000003u, ".DEFAULT\\Control Panel\\Mouse"},
        {0x80000000u, "CLSID\\{7C4B19D2-8E53-4A06-B1F7-3D92E6A08C54}\\InProcServer32"},
        {0x80000002u, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"},
    };
    ASSERT_EQ(expected.size(), g_Callbacks.size());
    const std::regex temporary(std::regex_replace(m_sTmp, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                               "/QelDiag\\." + std::to_string(getpid()) + "\\.[A-Za-z0-9]{6}");
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].second);
        EXPECT_EQ(expected[i].first, g_Callbacks[i].root);
        EXPECT_EQ(expected[i].second, g_Callbacks[i].key);
        EXPECT_TRUE(std::regex_match(g_Callbacks[i].path, temporary)) << g_Callbacks[i].path;
        EXPECT_TRUE(g_Callbacks[i].flushed);
        EXPECT_TRUE(S_ISREG(g_Callbacks[i].mode));
        EXPECT_EQ(0600u, g_Callbacks[i].mode & 0777);
    }
    // The dumps of the callback and of the store in the table's order, then the logs.
    EXPECT_EQ("", FirstMissingInOrder(text, {"callback SYSTEM\\CurrentControlSet\\Enum\\SERENUM\n",
                                             "callback SOFTWARE\\Qelvaro\n", " HKLM\\SOFTWARE\\Qelvaro\n",
                                             "callback SOFTWARE\\Qelvaro\n", " HKCU\\SOFTWARE\\Qelvaro\n",
                                             " HKCU\\Control Panel\\Desktop\n", " HKCU\\Control Panel\\Mouse\n",
                                             "callback .DEFAULT\\Control Panel\\Mouse\n",
                                             "callback SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\n",
                                             "\nenhancement log\n"}));
    EXPECT_EQ(std::vector<uint32_t>{0x8000203C}, api.m_Broadcasts);
    EXPECT_TRUE(FilesIn(m_sTmp, "QelDiag.").size() == 1u);  // the planted link only
}

TEST_F(DiagReportTest, AFileThatCannotBeReopenedEndsTheRegistrySectionAndSkipsTheLogs)
{
    const std::string elsewhere = Root() + "/elsewhere";
    WriteWholeFile(elsewhere, "elsewhere\n");
    g_sLinkTarget = elsewhere;
    WriteWholeFile(Log("Enhancement.KTL"), "enhancement log\n");
    CFakeDiagAPI api;
    Report(&api, &AppendingCallback);

    EXPECT_EQ(1u, g_Callbacks.size());
    EXPECT_TRUE(api.m_Broadcasts.empty());
    EXPECT_TRUE(FileExists(Log("Enhancement.KTL")));
    // Not appended to through the link.
    EXPECT_EQ("elsewhere\n", ReadWholeFile(elsewhere));
    EXPECT_TRUE(FilesIn(m_sTmp, "QelDiag.").empty());
}

TEST_F(DiagReportTest, TheDefaultNameLiesInHomeOrTmpAndTheOutcomeIsShown)
{
    const std::string greek = Root() + "/Gr\xC3\xBC\xC3\x9F" "e";
    mkdir(greek.c_str(), 0755);
    struct SCase
    {
        const char* name;
        const char* home;  // null: unset
        std::string folder;
        bool viaSave;
        int show;
        bool saved;
    } cases[] = {
        {"Save without a path", m_sHome.c_str(), m_sHome, true, 0, true},
        {"Save without a path, with the box", m_sHome.c_str(), m_sHome, true, 1, true},
        {"default name with the box", m_sHome.c_str(), m_sHome, false, 1, true},
        {"default name without the box", m_sHome.c_str(), m_sHome, false, 0, true},
        {"HOME unset", nullptr, m_sTmp, false, 1, true},
        {"HOME empty", "", m_sTmp, false, 1, true},
        {"HOME in UTF-8", greek.c_str(), greek, false, 1, true},
        {"HOME missing", "/nonexistent/qel", "/nonexistent/qel", false, 1, false},
    };
    // The date and time, then six characters nobody can foresee.
    const std::regex name(R"(QelDiag\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}_[A-Za-z0-9]{6}\.log)");
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        g_Boxes.clear();
        CScopedEnv home("HOME", item.home);
        CFakeDiagAPI api;
        CDiagReport report(&api, nullptr, CFakeDiagDevice::Create());
        EXPECT_EQ(Wide(item.folder), report.GetDefaultFolder());
        const int saved = item.viaSave ? report.Save(nullptr, nullptr, item.show) : report.SaveWithDefaultName(nullptr, item.show);
        EXPECT_EQ(item.saved ? 1 : 0, saved);

        const std::vector<std::string> files = FilesIn(item.folder, "QelDiag2");
        std::string path;
        if (item.saved)
        {
            ASSERT_EQ(1u, files.size());
            EXPECT_TRUE(std::regex_match(files[0], name)) << files[0];
            path = item.folder + "/" + files[0];
            struct stat status = {};
            ASSERT_EQ(0, stat(path.c_str(), &status));
            EXPECT_EQ(0600u, status.st_mode & 0777);
            unlink(path.c_str());
        }
        if (!item.show)
        {
            EXPECT_TRUE(g_Boxes.empty());
            continue;
        }
        ASSERT_EQ(1u, g_Boxes.size());
        EXPECT_EQ(L"Diagnostics", g_Boxes[0].caption);
        EXPECT_EQ(wxOK | wxICON_INFORMATION, g_Boxes[0].style);
        if (item.saved)
            EXPECT_EQ(L"Diagnostic information saved in \"" + Wide(path) + L"\"", g_Boxes[0].text);
        else
            EXPECT_EQ(0u, g_Boxes[0].text.find(L"Could not save diagnostic information to \"/nonexistent/qel/QelDiag"));
        EXPECT_TRUE(FilesIn(m_sTmp, "QelDiag.").empty());
    }
}

TEST_F(DiagReportTest, TheDefaultNameCannotBeForeseenOrTakenFirst)
{
    // With HOME unset the report lies in the shared /tmp: whatever another user placed there under
    // the names that the date and time alone would give (a link, a file of theirs) is neither
    // followed nor written.
    CScopedEnv home("HOME", nullptr);
    const std::string elsewhere = Root() + "/elsewhere";
    WriteWholeFile(elsewhere, "untouched");
    tzset();
    const time_t now = time(nullptr);
    for (time_t second = now; second < now + 5; ++second)
    {
        struct tm local = {};
        localtime_r(&second, &local);
        char planted[64];
        std::snprintf(planted, sizeof planted, "/QelDiag%.4d-%.2d-%.2d_%.2d-%.2d-%.2d.log", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        ASSERT_EQ(0, symlink(elsewhere.c_str(), (m_sTmp + planted).c_str()));
    }
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i)
    {
        CDiagReport report(nullptr, nullptr, CFakeDiagDevice::Create());
        ASSERT_EQ(1, report.SaveWithDefaultName(nullptr, 0));
    }
    for (const std::string& file : FilesIn(m_sTmp, "QelDiag2"))
    {
        struct stat status = {};
        ASSERT_EQ(0, lstat((m_sTmp + "/" + file).c_str(), &status));
        if (S_ISLNK(status.st_mode))
            continue;
        names.insert(file);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(0600u, status.st_mode & 0777);
        EXPECT_EQ(0u, ReadWholeFile(m_sTmp + "/" + file).find("System Info")) << file;
    }
    // Three reports in the same second are three files of their own.
    EXPECT_EQ(3u, names.size());
    EXPECT_EQ("untouched", ReadWholeFile(elsewhere));
}

TEST_F(DiagReportTest, AppendLogFileCopiesRegularLogsAndRefusesTheRest)
{
    const std::string output = Root() + "/out.txt";
    FILE* file = fopen(output.c_str(), "w");
    ASSERT_TRUE(file);
    CDiagReport report(nullptr, nullptr, CFakeDiagDevice::Create());

    const std::string log = Log("Some.KTL");
    WriteWholeFile(log, std::string("line one\n\x80\x81\0two", 13));
    const std::string link = Log("Link.KTL");
    ASSERT_EQ(0, symlink(log.c_str(), link.c_str()));
    const std::string pipe = Log("Pipe.KTL");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    const std::string folder = Log("Folder.KTL");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    struct SCase
    {
        std::string path;
        int copied;
    } cases[] = {
        {log, 1},
        {Log("Missing.KTL"), 0},
        // Not through a link, not from a pipe without a writer (no wait), not a folder.
        {link, 0},
        {pipe, 0},
        {folder, 0},
        {log + "/below", 0},
    };
    for (const SCase& item : cases)
        EXPECT_EQ(item.copied, report.AppendLogFile(file, Wide(item.path).c_str())) << item.path;
    // The report's own text goes on after the copied bytes.
    _ftprintf(file, L"\nnext section\n");
    fclose(file);
    EXPECT_EQ(std::string("line one\n\x80\x81\0two", 13) + "\nnext section\n", ReadWholeFile(output));

    const std::pair<int, bool> errors[] = {{ENOENT, false}, {EACCES, false}, {ELOOP, false}, {EISDIR, false},
                                           {EMFILE, true},  {ENFILE, true},  {EINTR, true},  {ENOMEM, true}};
    for (const auto& error : errors)
        EXPECT_EQ(error.second, CDiagReport::IsTransientOpenError(error.first)) << error.first;
}

TEST_F(DiagReportTest, ALogThatCannotOpenForLackOfDescriptorsIsRetriedAndGivenUp)
{
    const std::string output = Root() + "/out.txt";
    FILE* file = fopen(output.c_str(), "w");
    ASSERT_TRUE(file);
    CDiagReport report(nullptr, nullptr, CFakeDiagDevice::Create());
    const std::string log = Log("Some.KTL");
    WriteWholeFile(log, "text\n");

    // Every descriptor from the lowest free one up is out of reach.
    const int lowest = open("/dev/null", O_RDONLY);
    ASSERT_GE(lowest, 0);
    close(lowest);
    struct rlimit limits = {};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limits));
    struct rlimit lowered = limits;
    lowered.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
    const int starved = report.AppendLogFile(file, Wide(log).c_str());
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &limits));
    EXPECT_EQ(0, starved);

    EXPECT_EQ(1, report.AppendLogFile(file, Wide(log).c_str()));
    fclose(file);
    EXPECT_EQ("text\n", ReadWholeFile(output));
}

TEST_F(DiagReportTest, AnUnwritableDestinationIsReportedAndLeavesNothingBehind)
{
    CFakeDiagAPI api;
    WriteWholeFile(Log("Enhancement.KTL"), "enhancement log\n");
    CDiagReport report(&api, nullptr, CFakeDiagDevice::Create());
    EXPECT_EQ(0, report.Save(L"/nonexistent/qel/report.log", nullptr, 0));
    EXPECT_TRUE(FilesIn(m_sTmp, "QelDiag.").empty());
    // A second save of the same object works.
    const std::string path = Root() + "/again.log";
    EXPECT_EQ(1, report.Save(Wide(path).c_str(), nullptr, 0));
    EXPECT_NE(std::string::npos, ReadWholeFile(path).find("\nRegistry Info\n"));
}
