// The main sheet with the pointing-device page against the built driver module in a headless Xorg
// on the emulated PS/2 touchpad, while a finger's packets arrive at about 200 a second: the page is
// on the model's packet-handler list while it is shown and leaves it when OK or Cancel closes the
// sheet, so no packet reaches a page that is gone (which the address sanitizer reports in the
// sanitized build).
#include "CplAppHarness.h"

#include "DBusEnhClient.h"
#include "DBusKernelClient.h"
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "PagePointingDevice.h"
#include "Paths.h"
#include "PrivateBus.h"
#include "PropertySheet.h"
#include "QelAPI.h"
#include "QelProps.h"
#include "ScopedDisplay.h"

#include <dbus-c++/dbus.h>

#include <wx/button.h>
#include <wx/notebook.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class CCountingHandler : public CPacketHandler
{
public:
    void OnDevicePacket(IQelPacket*) override { ++m_lPackets; }
    std::atomic<int> m_lPackets{0};
};

class MainSheetOnDriverTest : public CplAppTest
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
        Prepare(pszQELVARO_BUS_SOCKET);
        ASSERT_TRUE(m_Bus.Start(&why)) << why;
        m_Pad.SetOneFingerTouchpad();
        SXorgOptions options;
        options.moduleFolder = QELVARO_XMODULE_DIR;
        options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
        ASSERT_TRUE(m_Xorg.Start(options, &why)) << why;
        // The device API's clients talk to the driver of the Xorg display; the windows stay on Xvfb.
        CScopedDisplay::Set(m_Xorg.DisplayName().c_str());
        ASSERT_NO_THROW(CLinuxQelAPI::DBusInit());
        m_Display.Restore();
        m_pModel.reset(new CQelProps);
        ASSERT_EQ(0, m_pModel->Initialize()) << m_Xorg.LogText();
        ASSERT_GE(m_pModel->m_ulDeviceCount, 1u) << m_Xorg.LogText();
#endif
    }
    void TearDown() override
    {
        StopSending();
        CplAppTest::TearDown();
        m_pModel.reset();
        CQelAPI::ProcessDetach(nullptr);
        CDBusKernelClient::Unload();
        CDBusEnhClient::Unload();
        DBus::default_dispatcher = nullptr;
        m_Xorg.Stop();
        m_Bus.Stop();
        m_Display.Restore();
    }

    // Packets of a finger on the touchpad, one every 5 ms, until StopSending.
    void StartSending()
    {
        m_bSending = true;
        m_Sender = std::thread([this] {
            for (uint32_t x = 2000; m_bSending; x = x < 5000 ? x + 7 : 2000)
            {
                CEmulatedPS2Touchpad::SAbsoluteReport report;
                report.x = x;
                report.y = 2400;
                report.z = 62;
                m_Pad.SendToHost(CEmulatedPS2Touchpad::AbsoluteReport(report));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void StopSending()
    {
        m_bSending = false;
        if (m_Sender.joinable())
            m_Sender.join();
    }

    // The main window as the start-up opens it, over the test's model.
    CPropertySheet* OpenSheet(CPagePointingDevice** page)
    {
        CPropertySheet* sheet = new CPropertySheet(nullptr, wxID_ANY, CPropertySheet::kContextHelpButton);
        *page = new CPagePointingDevice(sheet->GetNotebook(), m_pModel.get());
        sheet->AddPage(*page, "Device Settings", true);
        m_pModel->m_apTargets[0] = *page;
        sheet->FitAndCentre(wxBOTH);
        sheet->Show();
        (*page)->OnSetActive();
        return sheet;
    }

    size_t Registrations(CPacketHandler* handler)
    {
        const CPacketHandlerList& list = m_pModel->GetPacketHandlerList();
        return static_cast<size_t>(std::count(list.begin(), list.end(), handler));
    }

    CScopedDisplay m_Display;
    CPrivateBus m_Bus;
    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
    std::unique_ptr<CQelProps> m_pModel;
    std::atomic<bool> m_bSending{false};
    std::thread m_Sender;
};

TEST_F(MainSheetOnDriverTest, OkAndCancelTakeThePageOffThePacketListWhilePacketsArrive)
{
    CCountingHandler counter;
    m_pModel->AddPacketHandler(&counter);
    StartSending();
    ASSERT_TRUE(PumpGuiUntil([&] { return counter.m_lPackets > 0; })) << "the touchpad's packets reach the model";

    for (const int button : {CPropertySheet::kOkId, CPropertySheet::kCancelId})
    {
        SCOPED_TRACE(button);
        CPagePointingDevice* page = nullptr;
        CPropertySheet* sheet = OpenSheet(&page);
        EXPECT_EQ(1u, Registrations(page));
        // Shown twice (the notebook's selection, then the start-up's call): still one page to forget.
        page->OnSetActive();
        const int before = counter.m_lPackets;
        ASSERT_TRUE(PumpGuiUntil([&] { return counter.m_lPackets > before + 10; }));

        wxCommandEvent click(wxEVT_BUTTON, button);
        click.SetEventObject(sheet->FindWindow(button));
        sheet->GetEventHandler()->ProcessEvent(click);
        ASSERT_TRUE(PumpGuiUntil([&] {
            return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), sheet) == wxTopLevelWindows.end();
        })) << "the sheet goes";
        // The feed runs on with the page gone.
        const int after = counter.m_lPackets;
        ASSERT_TRUE(PumpGuiUntil([&] { return counter.m_lPackets > after + 20; }));
        const CPacketHandlerList& list = m_pModel->GetPacketHandlerList();
        EXPECT_EQ(std::vector<CPacketHandler*>{&counter}, std::vector<CPacketHandler*>(list.begin(), list.end()));
        m_pModel->m_apTargets[0] = nullptr;
    }
    StopSending();
    m_pModel->ForgetPacketHandler(&counter);
}
}  // namespace
