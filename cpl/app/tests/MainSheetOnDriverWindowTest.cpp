// The main sheet with the pointing-device page against the built driver module in a headless Xorg
// on the emulated PS/2 touchpad, while a finger's packets arrive at about 200 a second: the page is
// on the model's packet-handler list while it is shown and leaves it when OK or Cancel closes the
// sheet, so no packet reaches a page that is gone (which the address sanitizer reports in the
// sanitized build).
#include "CplAppHarness.h"

#include "FingerFeed.h"
#include "PagePointingDevice.h"
#include "Paths.h"
#include "PropertySheet.h"
#include "QelProps.h"

#include <wx/button.h>
#include <wx/notebook.h>

#include <algorithm>
#include <atomic>
#include <chrono>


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
        ASSERT_TRUE(m_Driver.Start(QELVARO_XMODULE_DIR, &why)) << why;
        m_pModel.reset(new CQelProps);
        ASSERT_EQ(0, m_pModel->Initialize()) << m_Driver.Xorg().LogText();
        ASSERT_GE(m_pModel->m_ulDeviceCount, 1u) << m_Driver.Xorg().LogText();
#endif
    }
    void TearDown() override
    {
        m_Finger.Stop();
        CplAppTest::TearDown();
        m_pModel.reset();
        m_Driver.Stop();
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

    CXorgTouchpadOnBus m_Driver;
    // Packets at about 200 a second.
    CFingerFeed m_Finger{m_Driver.Pad()};
    std::unique_ptr<CQelProps> m_pModel;
};

TEST_F(MainSheetOnDriverTest, OkAndCancelTakeThePageOffThePacketListWhilePacketsArrive)
{
    CCountingHandler counter;
    m_pModel->AddPacketHandler(&counter);
    m_Finger.Start();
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
    m_Finger.Stop();
    m_pModel->ForgetPacketHandler(&counter);
}
}  // namespace
