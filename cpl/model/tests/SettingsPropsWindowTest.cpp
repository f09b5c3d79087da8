// The settings bridge's close request in a real dialog under Xvfb: a driver notification that a
// device went, on a thread of its own, closes the dialog of a device that still answers by name, on
// the GUI thread and not forced; other notifications never do, nor one that comes after the bridge.
#include "MachineHives.h"
#include "PanelTextRoot.h"
#include "ScriptedModel.h"
#include "SettingsProps.h"
#include "WxXvfb.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <memory>
#include <thread>

namespace
{
const int kName = 0x10000603;

class SettingsPropsWindowTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped())
            return;
        LoadPanelTextsAndHive(Prepare("/opt/Qelvaro/HKLM_User"));
        m_Devices = {{1, {{0x10000102, 2}}}};
        m_pDialog = new wxDialog(nullptr, wxID_ANY, "settings");
        m_pDialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            m_Closes.push_back(event.CanVeto());
            m_bOnGuiThread = m_bOnGuiThread && wxThread::IsMain();
            event.Veto();
        });
        m_pDialog->Show();
    }
    void TearDown() override
    {
        m_pBridge.reset();
        ForgetRegistryHives();
        WxXvfbTest::TearDown();
    }
    void Open(const char* name)
    {
        CScriptedApi* api = new CScriptedApi;
        api->AddRef();
        m_pDevice = CPanelDeviceDouble::Create();
        m_pDevice->m_pDevices = &m_Devices;
        m_pDevice->m_Texts[kName] = name;
        CPanelDeviceDouble* partner = CPanelDeviceDouble::Create();
        m_pBridge.reset(new CSettingsProps(1, nullptr, 0, api, m_pDevice, partner));
        m_pBridge->SetDialogWindow(m_pDialog);
    }
    // The notification on a thread of the device API's kind, then the GUI loop for a while.
    void Notify(uint32_t reason)
    {
        CSettingsProps* bridge = m_pBridge.get();
        std::thread([bridge, reason] { EXPECT_EQ(0, bridge->OnQelAPINotify(reason)); }).join();
    }

    std::map<int, Values> m_Devices;
    wxDialog* m_pDialog = nullptr;
    CPanelDeviceDouble* m_pDevice = nullptr;  // owned by the bridge
    std::unique_ptr<CSettingsProps> m_pBridge;
    std::vector<bool> m_Closes;  // CanVeto of each close request
    bool m_bOnGuiThread = true;
};

TEST_F(SettingsPropsWindowTest, ReasonTwoClosesTheDialogOfADeviceThatStillAnswersByName)
{
    Open("TouchPad");
    for (uint32_t reason : {0u, 1u, 3u, 4u})
        Notify(reason);
    PumpGuiFor(100);
    EXPECT_TRUE(m_Closes.empty()) << "only reason 2 closes";

    Notify(2);
    ASSERT_TRUE(PumpGuiUntil([&] { return !m_Closes.empty(); }));
    EXPECT_EQ(std::vector<bool>{true}, m_Closes) << "asked, not forced";
    EXPECT_TRUE(m_bOnGuiThread);

    // Another name now: the dialog's device is not the one that answers.
    m_Closes.clear();
    m_pDevice->m_Texts[kName] = "Stick";
    Notify(2);
    PumpGuiFor(100);
    EXPECT_TRUE(m_Closes.empty());
}

TEST_F(SettingsPropsWindowTest, ARequestQueuedBeforeTheBridgeWentClosesNothing)
{
    Open("TouchPad");
    Notify(2);
    m_pBridge.reset();
    PumpGuiFor(100);
    EXPECT_TRUE(m_Closes.empty());
}
}  // namespace
