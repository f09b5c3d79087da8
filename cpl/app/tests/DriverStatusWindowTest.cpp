// The driver diagnostics window under Xvfb: the driver tab's identity, versions and file lines, its
// three buttons (the diagnostics report with the user's values and the daemon told to write its
// log; the reset and the debug masks that ring only on success), and the window itself: its title,
// its size, one tab per device but a device's buttons entry, and the tabs built again when devices
// come and go.
#include "CplAppHarness.h"
#include "DeviceStatus.h"
#include "DriverStatus.h"
#include "Page.h"
#include "ScriptedModel.h"

#include "DBusEnhClient.h"
#include "DiagReport.h"
#include "EnhClientScope.h"
#include "MessageStubServer.h"
#include "PanelTextRoot.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "RegistryEx.h"
#include "Screenshot.h"
#include "UserFiles.h"

#include <dbus-c++/dbus.h>
#include <wx/notebook.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/time.h>
#include <unistd.h>

namespace
{
const wchar_t kCplKey[] = L"Software\\Qelvaro\\RavlinCpl";

// An API object with driver-wide values and a driver name.
class CDriverInfoApi : public CScriptedApi
{
public:
    HRESULT GetProperty(int id, int* value) override
    {
        const auto found = m_Values.find(id);
        if (found == m_Values.end() || !value)
            return QEL_E_FAIL;
        *value = found->second;
        return 0;
    }
    HRESULT GetStringProperty(int id, char* buffer, int* size) override
    {
        if (id != 0x10000501 || m_sName.empty() || !buffer || !size || *size <= static_cast<int>(m_sName.size()))
            return QEL_E_FAIL;
        std::copy(m_sName.begin(), m_sName.end(), buffer);
        buffer[m_sName.size()] = '\0';
        return 0;
    }
    std::map<int, int> m_Values;
    std::string m_sName;
};

// The bell's rings.
int g_iBells = 0;
void CountBell()
{
    ++g_iBells;
}

// What the report's closing box saw: the collect button's state and the report's text so far.
struct SReportBox
{
    int shown = 0;
    bool buttonEnabled = true;
    wxString text;
};
SReportBox g_ReportBox;
wxWindow* g_pCollectButton = nullptr;
int RecordReportBox(HWND, const wchar_t* text, const wchar_t*, long)
{
    ++g_ReportBox.shown;
    g_ReportBox.buttonEnabled = g_pCollectButton && g_pCollectButton->IsEnabled();
    g_ReportBox.text = text ? text : L"";
    return wxID_OK;
}

// A file of size bytes whose last change is at the local date given.
void MakeFile(const std::string& path, off_t size, int year, int month, int day)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path).close();
    ASSERT_EQ(0, truncate(path.c_str(), size));
    struct tm local = {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const time_t when = mktime(&local);
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(0, utimes(path.c_str(), times));
}

// The modal sheet while it is shown; none otherwise.
CPropertySheet* ShownSheet()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (CPropertySheet* sheet = dynamic_cast<CPropertySheet*>(window); sheet && sheet->IsModal())
            return sheet;
    return nullptr;
}
}  // namespace

class DriverStatusTest : public CplAppTest
{
protected:
    void SetUp() override
    {
        CplAppTest::SetUp();
        if (IsSkipped())
            return;
        g_iBells = 0;
        CDriverStatus::s_pfnBell = &CountBell;
        m_pSheet = new CPropertySheet(nullptr, wxID_ANY, 0);
    }
    void TearDown() override
    {
        CplAppTest::TearDown();
        m_pModel.reset();
        CDriverStatus::s_pfnBell = nullptr;
    }

    // The model over an API object (none when api is null), taking it over.
    void MakeModel(CDriverInfoApi* api)
    {
        if (api)
            api->AddRef();
        m_pModel.reset(new CQelProps(api));
    }
    // count device entries with handles 100 upward; the entry in slot buddy (if any) is the buttons
    // entry of the one before it.
    void AddDevices(uint32_t count, int buddy = -1)
    {
        for (uint32_t slot = 0; slot < count && slot < CQelProps::kSlots; ++slot)
        {
            CPanelDeviceDouble* device = CPanelDeviceDouble::Create();
            CPointingDevice* entry = new CPointingDevice(device);
            entry->m_lHandle = 100 + static_cast<int32_t>(slot);
            entry->m_lBuddy = static_cast<int32_t>(slot) == buddy ? 1 : 0;
            m_pModel->m_apDevices[slot] = entry;
        }
        m_pModel->m_ulDeviceCount = count;
    }
    CDriverStatus* MakeDriverPage()
    {
        CDriverStatus* page = new CDriverStatus(m_pSheet->GetNotebook(), m_pModel.get());
        m_pSheet->AddPage(page, "Driver", true);
        page->SetSize(420, 480);
        return page;
    }
    static void Click(wxWindow* page, int id)
    {
        wxWindow* button = page->FindWindow(id);
        ASSERT_NE(nullptr, button);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    std::unique_ptr<CQelProps> m_pModel;
    CPropertySheet* m_pSheet = nullptr;
};

TEST_F(DriverStatusTest, DriverIdentityVersionsAndHandles)
{
    struct SCase
    {
        const char* name;
        bool api;
        std::map<int, int> values;
        const char* driverName;
        const char* title;
        const char* values_;
    };
    const SCase cases[] = {
        {"four-part version",
         true,
         {{0x10000004, 0x11000501}, {0x1000002, 0x01020300}, {0x10000002, 5}, {0x100006F, 1}, {0x10000003, 2}},
         "Qelvaro TouchPad Driver",
         "Qelvaro TouchPad Driver",
         "17.0.5.1\r\n1.2.3\r\n2\r\n4\r\n1\r\n"},
        {"three-part version, no highest handle", true, {{0x10000004, 0x11000500}, {0x10000002, 0}}, "Driver",
         "Driver", "17.0.5\r\n0.0.0\r\n0\r\n0\r\n0\r\n"},
        {"driver not answering", true, {}, "", "Driver Not Present", "0.0.0\r\n0.0.0\r\n0\r\n0\r\n0\r\n"},
        {"no device API", false, {}, "", "Driver Not Present", "0.0.0\r\n0.0.0\r\n0\r\n0\r\n0\r\n"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDriverInfoApi* api = nullptr;
        if (c.api)
        {
            api = new CDriverInfoApi;
            api->m_Values = c.values;
            api->m_sName = c.driverName;
        }
        MakeModel(api);
        CDriverStatus* page = MakeDriverPage();
        EXPECT_EQ("Title", page->FindWindow(1045)->GetLabel());
        EXPECT_EQ(1, page->OnSetActive());
        EXPECT_EQ(c.title, page->FindWindow(1045)->GetLabel());
        EXPECT_EQ("Driver Revision\nAPI Version\nDevices Present\nMaximum Handle Value\nDefault Handle Value\n",
                  page->m_sLabels);
        EXPECT_EQ(c.values_, page->m_sValues) << "no driver files in the root";
        EXPECT_EQ(page->m_sLabels, page->FindWindow(1044)->GetLabel());
        EXPECT_EQ("0x0409 (US) English - U.S.A.", page->FindWindow(1496)->GetLabel());
        m_pSheet->GetNotebook()->DeletePage(0);
        m_pModel.reset();
    }
}

TEST_F(DriverStatusTest, FileLinesGiveSizeInThousandsAndDateOfRegularFilesOnly)
{
    MakeFile(Prepare("/usr/lib/xorg/modules/input/ravlin_drv.so"), 2048000, 2025, 3, 4);
    MakeFile(Prepare("/opt/Qelvaro/bin/qelcontrol"), 999, 2024, 12, 31);
    MakeFile(Prepare("/opt/Qelvaro/bin/tools/inner"), 5000, 2024, 1, 1);
    MakeFile(Prepare("/opt/Qelvaro/lib/libravlinapi.so"), 12345, 2023, 7, 8);
    MakeModel(nullptr);
    CDriverStatus* page = MakeDriverPage();
    page->OnSetActive();
    const wxString fixedLabels = "Driver Revision\nAPI Version\nDevices Present\nMaximum Handle Value\nDefault Handle Value\n";
    EXPECT_EQ(fixedLabels + "input/ravlin_drv.so\nbin/qelcontrol\nlib/libravlinapi.so\n", page->m_sLabels);
    EXPECT_TRUE(page->m_sValues.EndsWith("0\r\n2048 03/04/2025\n0 12/31/2024\n12 07/08/2023\n")) << page->m_sValues;

    // Built again on every activation, not added to.
    page->OnSetActive();
    EXPECT_EQ(fixedLabels + "input/ravlin_drv.so\nbin/qelcontrol\nlib/libravlinapi.so\n", page->m_sLabels);

    // A path that cannot be examined, or a directory that cannot be opened, adds nothing.
    const wxString before = page->m_sLabels;
    page->AddFileLines("/opt/Qelvaro/missing", "x/", "y");
    std::filesystem::permissions(Prepare("/opt/Qelvaro/bin"), std::filesystem::perms::none);
    if (geteuid() != 0)
    {
        page->AddFileLines("/opt/Qelvaro/bin", "bin/", "");
    }
    std::filesystem::permissions(Prepare("/opt/Qelvaro/bin"), std::filesystem::perms::owner_all);
    EXPECT_EQ(before, page->m_sLabels);
}

TEST_F(DriverStatusTest, ResetAndDebugMasksRingOnlyWhenTheDriverTookThem)
{
    struct SCase
    {
        const char* name;
        HRESULT answer;
        int bells;
        size_t selectsPerPage;
    };
    const SCase cases[] = {{"taken", 0, 1, 2}, {"refused", QEL_E_FAIL, 0, 1}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDriverInfoApi* api = new CDriverInfoApi;
        api->m_Answer = c.answer;
        MakeModel(api);
        AddDevices(2);
        CDriverStatus* page = MakeDriverPage();
        std::vector<CPanelDeviceDouble*> devices;
        for (uint32_t slot = 0; slot < 2; ++slot)
        {
            CPanelDeviceDouble* device = CPanelDeviceDouble::Create();
            devices.push_back(device);
            page->m_apDevicePages[slot] =
                new CDeviceStatus(m_pSheet->GetNotebook(), m_pModel.get(), slot, 0, 1, device, CPanelDeviceDouble::Create());
            m_pSheet->AddPage(page->m_apDevicePages[slot], page->m_apDevicePages[slot]->m_sPageName, false);
        }
        g_iBells = 0;
        Click(page, 1051);
        EXPECT_EQ(c.bells, g_iBells);
        for (uint32_t slot = 0; slot < 2; ++slot)
        {
            const std::vector<std::string>& calls = devices[slot]->m_Calls;
            EXPECT_EQ(c.selectsPerPage, static_cast<size_t>(std::count(calls.begin(), calls.end(),
                                                                        "Select " + std::to_string(100 + slot))));
        }
        g_iBells = 0;
        Click(page, 1070);
        EXPECT_EQ(c.bells, g_iBells);
        EXPECT_EQ((std::vector<std::string>{"HardwareBroadcast 0x1", "HardwareBroadcast 0x80002038"}), api->m_Calls);
        while (m_pSheet->GetPageCount() > 0)
            m_pSheet->GetNotebook()->DeletePage(0);
        m_pModel.reset();
    }
    // Without a model's API nothing rings.
    MakeModel(nullptr);
    CDriverStatus* page = MakeDriverPage();
    Click(page, 1051);
    Click(page, 1070);
    EXPECT_EQ(0, g_iBells);
}

TEST_F(DriverStatusTest, CollectDiagnosticsWritesTheReportWithTheUsersValuesAndTellsTheDaemon)
{
    Prepare(pszQELVARO_BUS_SOCKET);
    CPrivateBus bus;
    std::string error;
    ASSERT_TRUE(bus.Start(&error)) << error;
    const std::string display = CWxXvfbEnvironment::DisplayName();
    SMessageStubScript script;
    script.display = std::stoi(display.substr(1));
    script.token = 0x1CAFE0001ull;
    CMessageStubServer daemon;
    ASSERT_TRUE(daemon.Start(bus.Address(), eStubEnh, script, &error)) << error;

    // The user's own hive holds a value the report lists; HOME is where the report lands.
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(nullptr, account);
    std::string userHive;
    ASSERT_TRUE(GenerateUserRegistryFilename(account->pw_name, eRegistryEnhance, userHive));
    std::filesystem::create_directories(std::filesystem::path(userHive).parent_path());
    std::ofstream(userHive) << "HKCU,Software\\Qelvaro\\RavlinEnh,DiagnosticsProbe,0x00000000,probe-value\n";
    const std::string home = Prepare("/home/tester/x");
    // The report is written in the temporary folder first.
    Prepare("/tmp/QelDiag");
    std::filesystem::remove(home);
    std::filesystem::create_directories(std::filesystem::path(home).parent_path());
    const char* previousHome = std::getenv("HOME");
    const std::string savedHome = previousHome ? previousHome : "";
    setenv("HOME", std::filesystem::path(home).parent_path().c_str(), 1);

    CDiagReport::MessageBoxProc previousBox = CDiagReport::s_pfnMessageBox;
    CDiagReport::s_pfnMessageBox = &RecordReportBox;
    g_ReportBox = SReportBox();
    {
        CEnhClientScope client(bus.Address());
        ASSERT_TRUE(client.Ready()) << client.Error();
        MakeModel(nullptr);
        CDriverStatus* page = MakeDriverPage();
        page->m_lExtendedReport = 1;
        g_pCollectButton = page->FindWindow(1707);
        Click(page, 1707);
        EXPECT_TRUE(g_pCollectButton->IsEnabled()) << "enabled again afterwards";
        g_pCollectButton = nullptr;
    }
    CDiagReport::s_pfnMessageBox = previousBox;
    if (previousHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");

    EXPECT_EQ(1, g_ReportBox.shown);
    EXPECT_FALSE(g_ReportBox.buttonEnabled) << "disabled while the report is written";
    // The report under its dated name in HOME, with the user's value, which is gone again after.
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(home).parent_path()))
        if (entry.path().filename().string().rfind("QelDiag", 0) == 0 && entry.path().extension() == ".log")
            reports.push_back(entry.path());
    ASSERT_EQ(1u, reports.size()) << g_ReportBox.text;
    const std::string report = ReadWholeFile(reports[0]);
    EXPECT_NE(std::string::npos, report.find("probe-value")) << report.substr(0, 2000);
    CRegistryEx key;
    uint32_t size = 0;
    EXPECT_FALSE(key.Open(HKEY_CURRENT_USER, L"Software\\Qelvaro\\RavlinEnh") &&
                 key.GetString(L"DiagnosticsProbe", nullptr, &size))
        << "the user's values leave the panel's hive";
    const std::vector<SMessageStubCall> calls = daemon.Calls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), SendMessageCall(0x8023, 0, 0)));
    daemon.Stop();
}

TEST(DiagnosticsWindowSizeTest, IsAtMost420By524OfTheClientArea)
{
    EXPECT_EQ(wxSize(420, 524), CPage::DiagnosticsSize(wxSize(1024, 600)));
    EXPECT_EQ(wxSize(420, 480), CPage::DiagnosticsSize(wxSize(800, 480)));
    EXPECT_EQ(wxSize(300, 200), CPage::DiagnosticsSize(wxSize(300, 200)));
}

TEST_F(DriverStatusTest, TheWindowHasADriverTabAndOneTabPerDeviceButButtonsEntries)
{
    struct SCase
    {
        const char* name;
        uint32_t devices;
        int buddy;
        std::vector<wxString> tabs;
    };
    const SCase cases[] = {
        {"twelve devices give ten tabs",
         12,
         -1,
         {"Driver", "Device 100", "Device 101", "Device 102", "Device 103", "Device 104", "Device 105", "Device 106",
          "Device 107", "Device 108", "Device 109"}},
        {"a buttons entry gets none", 3, 1, {"Driver", "Device 100", "Device 102"}},
        {"no devices", 0, -1, {"Driver"}},
    };
    SetPanelMachineValue(kCplKey, L"ShowFullDiagnostics", 1);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDriverInfoApi* api = new CDriverInfoApi;
        api->m_Values = {{0x10000004, 0x11000501}};
        api->m_sName = "Qelvaro TouchPad Driver";
        MakeModel(api);
        AddDevices(c.devices, c.buddy);
        CPage* page = new CPage(m_pSheet->GetNotebook(), m_pModel.get());
        m_pSheet->AddPage(page, "Plain", false);
        page->InitPage();

        wxString title;
        wxSize size;
        std::vector<wxString> tabs;
        bool known = false;
        int fullVersions = -1;
        int extendedReport = -1;
        size_t afterRemoval = 0;
        wxTheApp->CallAfter([&] {
            CPropertySheet* sheet = ShownSheet();
            if (!sheet)
                return;
            known = page->m_pDiagnostics == sheet;
            title = sheet->GetTitle();
            size = sheet->GetSize();
            for (size_t index = 0; index < sheet->GetPageCount(); ++index)
                tabs.push_back(sheet->GetNotebook()->GetPageText(index));
            if (CDriverStatus* driver = dynamic_cast<CDriverStatus*>(sheet->GetPage(0)))
            {
                fullVersions = driver->m_lFullVersions;
                extendedReport = driver->m_lExtendedReport;
                if (CDeviceStatus* device = driver->m_apDevicePages[0])
                {
                    EXPECT_EQ(1, device->m_lFullVersions);
                    EXPECT_EQ(1, device->m_lExtendedReport);
                }
            }
            // The devices leave (the scripted driver lists none): the device tabs go with them.
            page->OnDeviceNotification(2);
            afterRemoval = sheet->GetPageCount();
            sheet->EndModal(wxID_OK);
        });
        page->ShowDiagnostics();
        EXPECT_TRUE(known);
        EXPECT_EQ("TouchPad Driver Diagnostics V17.0.5.1", title);
        EXPECT_EQ(wxSize(420, 524), size) << "on the 1024 x 768 screen";
        EXPECT_EQ(c.tabs, tabs);
        EXPECT_EQ(1, fullVersions);
        EXPECT_EQ(1, extendedReport);
        EXPECT_EQ(1u, afterRemoval);
        EXPECT_EQ(nullptr, page->m_pDiagnostics);
        EXPECT_EQ(nullptr, ShownSheet());
        m_pSheet->GetNotebook()->DeletePage(0);
        m_pModel.reset();
    }
}

TEST_F(DriverStatusTest, TheWindowAppearsOnTheScreenAtItsSizeWithTheDriversLines)
{
    std::string why;
    if (!CScreenshot::CanTake(&why))
        GTEST_SKIP() << why;
    CDriverInfoApi* api = new CDriverInfoApi;
    api->m_Values = {{0x10000004, 0x11000501}, {0x10000003, 1}};
    api->m_sName = "Qelvaro TouchPad Driver";
    MakeModel(api);
    AddDevices(1);
    CPage* page = new CPage(m_pSheet->GetNotebook(), m_pModel.get());
    m_pSheet->AddPage(page, "Plain", false);

    CScreenshot before;
    ASSERT_TRUE(before.Take(CWxXvfbEnvironment::DisplayName(), Root() + "/before.png", &why)) << why;
    CScreenshot shown;
    bool taken = false;
    wxTheApp->CallAfter([&] {
        CPropertySheet* sheet = ShownSheet();
        if (!sheet)
            return;
        PumpGuiFor(300);
        taken = shown.Take(CWxXvfbEnvironment::DisplayName(), Root() + "/diagnostics.png", &why);
        sheet->EndModal(wxID_OK);
    });
    page->ShowDiagnostics();
    ASSERT_TRUE(taken) << why;
    // No window manager: the window and its frame are one box of the window's size.
    const SScreenBox window = shown.ChangedSince(before);
    EXPECT_NEAR(420, window.Width(), 4);
    EXPECT_NEAR(524, window.Height(), 4);
    // The driver's five lines and its title show as lines of text in the upper half.
    const SScreenBox upper = {window.left + 20, window.top + 40, window.right - 20, window.top + 262};
    EXPECT_GE(shown.CountRowBands(shown.MostCommonColour(upper), upper), 6);
}
