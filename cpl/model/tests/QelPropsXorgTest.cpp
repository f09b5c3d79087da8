// The panel model against the built driver module in a real headless Xorg on the emulated PS/2
// touchpad, over the private bus. The harnesses are composed here without the driver library,
// whose pointing device shares its class name with the panel's entry.
#include "EmulatedPS2Touchpad.h"
#include "HeadlessXorg.h"
#include "ModelOnBusFixture.h"
#include "Paths.h"
#include "PointingDevice.h"

#include <pwd.h>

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
}  // namespace
