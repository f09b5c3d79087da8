// The diagnostics window's pages against the built driver module in a real headless Xorg on the
// emulated PS/2 touchpad, over the private bus, with the panel's windows on the test program's
// Xvfb: the touchpad's packets reach the device tab on the device API's feed thread, and the
// diagnostics report holds the key the driver appended to it. The harnesses are composed without
// the driver library, whose pointing device shares its class name with the panel's entry.
#include "CplAppHarness.h"
#include "DeviceStatus.h"
#include "DriverStatus.h"

#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "DiagReport.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "Paths.h"
#include "PointingDevice.h"
#include "PrivateBus.h"
#include "QelAPI.h"
#include "QelProps.h"
#include "ScopedDisplay.h"

#include <dbus-c++/dbus.h>
#include <wx/notebook.h>

#include <filesystem>

namespace
{
std::wstring g_sReportOutcome;
int AnswerReportBox(HWND, const wchar_t* text, const wchar_t*, long)
{
    g_sReportOutcome = text ? text : L"";
    return wxID_OK;
}

class DiagnosticsXorgTest : public CplAppTest
{
protected:
    void SetUp() override
    {
        CplAppTest::SetUp();
        if (IsSkipped())
            return;
#ifndef QELVARO_XMODULE_DIR
        GTEST_SKIP() << "the driver module is not built";
#else
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
            GTEST_SKIP() << why;
        // A value only the driver's own registry has, under the key the report asks it for.
        WriteWholeFile(Prepare("/opt/Qelvaro/HKLM_Kernel"),
                       "HKLM,SOFTWARE\\Qelvaro,DiagnosticsMarker,0x00000000,kernel-marker\n");
        Prepare(pszQELVARO_BUS_SOCKET);
        ASSERT_TRUE(m_Driver.Start(QELVARO_XMODULE_DIR, &why)) << why;
        m_pModel.reset(new CQelProps);
        ASSERT_EQ(0, m_pModel->Initialize()) << m_Xorg.LogText();
        ASSERT_GE(m_pModel->m_ulDeviceCount, 1u) << m_Xorg.LogText();
        m_pSheet = new CPropertySheet(nullptr, wxID_ANY, 0);
#endif
    }
    void TearDown() override
    {
        CplAppTest::TearDown();
        m_pModel.reset();
        m_Driver.Stop();
    }

    CXorgTouchpadOnBus m_Driver;
    CEmulatedPS2Touchpad& m_Pad = m_Driver.Pad();
    CHeadlessXorg& m_Xorg = m_Driver.Xorg();
    std::unique_ptr<CQelProps> m_pModel;
    CPropertySheet* m_pSheet = nullptr;
};

TEST_F(DiagnosticsXorgTest, TheTouchpadsPacketsReachItsTabAndTheReportHoldsTheDriversKey)
{
    CDriverStatus* driver = new CDriverStatus(m_pSheet->GetNotebook(), m_pModel.get());
    m_pSheet->AddPage(driver, "Driver", true);
    EXPECT_EQ("17.0.5.1", driver->m_sDriverVersion);
    EXPECT_NE("Driver Not Present", driver->m_sDriverName);

    ASSERT_TRUE(m_pModel->GetDevice(0)->IsTouchPad());
    CDeviceStatus* page = new CDeviceStatus(m_pSheet->GetNotebook(), m_pModel.get(), 0, 0, 1);
    m_pSheet->AddPage(page, page->m_sPageName, false);
    driver->m_apDevicePages[0] = page;
    ASSERT_NE(-1, page->m_lSelectedHandle);
    page->OnSetActive();

    // A finger moving on the pad: its packets show in the feed rows.
    auto stroke = [this] {
        for (uint32_t i = 0; i < 20; ++i)
        {
            CEmulatedPS2Touchpad::SAbsoluteReport report;
            report.x = 3000 + i * 40;
            report.y = 2400;
            report.z = 62;
            m_Pad.SendToHost(CEmulatedPS2Touchpad::AbsoluteReport(report));
        }
    };
    stroke();
    EXPECT_TRUE(PumpGuiUntil([&] { return !page->FindWindow(1050)->GetLabel().empty(); })) << m_Xorg.LogText();
    EXPECT_NE("", page->FindWindow(1051)->GetLabel());
    EXPECT_NE("None", page->FindWindow(1068)->GetLabel()) << "a finger on the pad";

    // The report: written to HOME, with the key the driver dumped into it.
    const std::string home = Root() + "/home";
    // The report is written in the temporary folder first.
    Prepare("/tmp/QelDiag");
    std::filesystem::create_directories(home);
    const char* previousHome = std::getenv("HOME");
    const std::string savedHome = previousHome ? previousHome : "";
    setenv("HOME", home.c_str(), 1);
    CDiagReport::MessageBoxProc previousBox = CDiagReport::s_pfnMessageBox;
    CDiagReport::s_pfnMessageBox = &AnswerReportBox;
    wxCommandEvent click(wxEVT_BUTTON, CDriverStatus::kCollectButton);
    driver->FindWindow(CDriverStatus::kCollectButton)->GetEventHandler()->ProcessEvent(click);
    CDiagReport::s_pfnMessageBox = previousBox;
    if (previousHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(home))
        report += ReadWholeFile(entry.path());
    EXPECT_NE(std::string::npos, report.find("kernel-marker"))
        << wxString(g_sReportOutcome) << "\n" << report.substr(std::min(report.size(), report.find("Registry Info")), 3000);

    // A reset of the devices re-selects the tab, whose packets go on arriving.
    wxCommandEvent reset(wxEVT_BUTTON, CDriverStatus::kResetButton);
    driver->FindWindow(CDriverStatus::kResetButton)->GetEventHandler()->ProcessEvent(reset);
    page->OnSetActive();
    EXPECT_EQ("", page->FindWindow(1050)->GetLabel());
    stroke();
    EXPECT_TRUE(PumpGuiUntil([&] { return !page->FindWindow(1050)->GetLabel().empty(); })) << m_Xorg.LogText();
}
}  // namespace
