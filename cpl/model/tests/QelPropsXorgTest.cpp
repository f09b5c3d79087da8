// The panel model against the built driver module in a real headless Xorg on the emulated PS/2
// touchpad, over the private bus. The harnesses are composed here without the driver library,
// whose pointing device shares its class name with the panel's entry.
#include "EmulatedPS2Touchpad.h"
#include "FingerFeed.h"
#include "HeadlessXorg.h"
#include "ModelOnBusFixture.h"
#include "Paths.h"
#include "PointingDevice.h"

#include <atomic>
#include <pwd.h>
#include <vector>

namespace
{
class QelPropsXorgTest : public ModelOnBusTest
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!CHeadlessXorg::CanRun(&why))
            GTEST_SKIP() << why;
        PanelTextRootTest::SetUp();
        // The driver waits for the bus socket at its start: the bus comes first.
        std::string error;
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        m_Pad.SetOneFingerTouchpad();
        SXorgOptions options;
        options.moduleFolder = QELVARO_XMODULE_DIR;
        options.inputDevices.push_back(SXorgInputDevice::Ravlin("Touchpad", m_Pad.SlavePath()));
        options.startMilliseconds = 30000;
        ASSERT_TRUE(m_Xorg.Start(options, &error)) << error;
        AttachApi(m_Xorg.DisplayName());
    }
    void StopServers() override { m_Xorg.Stop(); }

    CEmulatedPS2Touchpad m_Pad;
    CHeadlessXorg m_Xorg;
};

TEST_F(QelPropsXorgTest, ListsTheTouchpadAndPersistsIntoTheUsersKernelHive)
{
    m_pModel.reset(new CQelProps);
    ASSERT_EQ(0, m_pModel->Initialize()) << m_Xorg.LogText();
    ASSERT_EQ(1u, m_pModel->m_ulDeviceCount) << m_Xorg.LogText();
    EXPECT_TRUE(m_pModel->GetDevice(0)->IsTouchPad());
    // The emulated pad's firmware, on the port the driver reports for it.
    const wxString port = GetPointingDevicePortName(m_pModel->GetDevice(0)->NameSlot());
    EXPECT_NE(L"Unknown", port);
    EXPECT_TRUE(m_pModel->m_asNames[0].StartsWith(L"Qelvaro TouchPad V8.1 on " + port + L" Port"))
        << m_pModel->m_asNames[0];
    EXPECT_EQ(L"Other Pointing Devices", m_pModel->m_asNames[1].ToStdWstring());

    // Logged in as this account (as its daemon would be), a persist writes the account's kernel
    // hive; without a daemon to confirm it the model reports the persist as failed.
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(nullptr, account);
    const std::string user = account->pw_name;
    const std::string hive = QelvaroPath("/var/lib/Qelvaro/" + user + "." + std::to_string(account->pw_uid) +
                                         "/HKCU-Kernel-" + user + "." + std::to_string(account->pw_uid));
    CKernelInterface::s_pInstance->Login(user);
    std::remove(hive.c_str());
    EXPECT_FALSE(m_pModel->PersistState());
    EXPECT_TRUE(FileExists(hive)) << hive << "\n" << m_Xorg.LogText();
}

// A finger's packets at about 200 a second reach the model on the feed thread, which counts them
// for its device switching and hands them to the handler list, while this thread adds and removes
// handlers as the pages do and reads and writes the panel's keys. Built with the thread sanitizer
// too (with the model, its entries, the list and the registry): neither shows a race there.
TEST_F(QelPropsXorgTest, TheFeedsPacketsTheHandlerListAndTheRegistryFromTwoThreads)
{
    class CCounter : public CPacketHandler
    {
    public:
        void OnDevicePacket(IQelPacket*) override { ++m_lPackets; }
        std::atomic<int> m_lPackets{0};
    };
    m_pModel.reset(new CQelProps);
    ASSERT_EQ(0, m_pModel->Initialize()) << m_Xorg.LogText();
    ASSERT_EQ(1u, m_pModel->m_ulDeviceCount);
    // Not locked to a device: each packet goes through the switching count.
    m_pModel->m_lSelectionLock = 0;
    m_pModel->m_ulCurrentSlot = 1;
    CCounter counter;
    CCounter page;
    m_pModel->AddPacketHandler(&counter);
    CFingerFeed finger(m_Pad);
    finger.Start();
    // Also when an assertion ends the test early: the feed stops, then no handler stays listed.
    struct SStop
    {
        CFingerFeed& feed;
        CQelProps& model;
        std::vector<CPacketHandler*> handlers;
        ~SStop()
        {
            feed.Stop();
            for (CPacketHandler* handler : handlers)
                model.ForgetPacketHandler(handler);
        }
    } stop{finger, *m_pModel, {&counter, &page}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < deadline &&
           (rounds < 200 || counter.m_lPackets < 100 || page.m_lPackets == 0))
    {
        m_pModel->AddPacketHandler(&page);
        m_pModel->AddPacketHandler(&page);
        CQelProps::PanelOption(L"ExcludeDevice", 0);
        m_pModel->ClearLaunchTarget();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        m_pModel->RemovePacketHandler(&page);
        m_pModel->ForgetPacketHandler(&page);
        ++rounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GE(counter.m_lPackets.load(), 100) << m_Xorg.LogText();
    EXPECT_GT(page.m_lPackets.load(), 0) << "packets while the page was registered";
    // Sixteen packets of the device that is not current made it current.
    EXPECT_EQ(0u, m_pModel->m_ulCurrentSlot);
}
}  // namespace
