// The engine's window procedure behind the daemon's real D-Bus path: the Enh server on a private
// bus hands each call to the application's GUI thread (the wx loop under Xvfb), where the engine's
// procedure answers; this process's daemon client is the caller, of the same account.
#include "EnhWndProc.h"
#include "RavlinEnh.h"

#include "DBusEnhClient.h"
#include "EnhAppHarness.h"
#include "MachineHives.h"
#include "PluginAction.h"
#include "PrivateBus.h"
#include "RegistryHive.h"
#include "RegistryKey.h"
#include "ScopedDisplay.h"
#include "ScrollAction.h"
#include "DaemonTexts.h"
#include "TrayAction.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The engine as its start leaves it, without a driver: the actions at hand, the procedure started.
class CBusEngine : public CRavlinEnh
{
public:
    CBusEngine()
    {
        LoadDaemonTexts();
        m_pPluginAction = dynamic_cast<CPluginAction*>(GetAction(2));
        m_pScrollAction = dynamic_cast<CScrollAction*>(GetAction(3));
        m_pTrayAction = dynamic_cast<CTrayAction*>(GetAction(4));
        g_bEnhWndProcStarted = true;
    }
    ~CBusEngine() override { g_bEnhWndProcStarted = false; }
};

class EngineBusTest : public EnhAppTest
{
protected:
    void SetUp() override
    {
        EnhAppTest::SetUp();
        if (IsSkipped())
            return;
        // The engine's own procedure, not the recorder the harness installs.
        g_pfnEnhWndProcReplacement = nullptr;
        std::string error;
        ASSERT_TRUE(GenerateMachineHives(&error)) << error;
        m_sUserHive = Prepare("/var/lib/Qelvaro/u.1/HKCU-u.1");
        WriteWholeFile(m_sUserHive, "");
        CRegistryHive::InitHive(nullptr, eRegistryEnhance, m_sUserHive.c_str());
        CScopedDisplay::Set(":0");
        ASSERT_TRUE(m_Bus.Start(&error)) << error;
        ASSERT_TRUE(m_Stack.Start(m_Bus.Address(), &error)) << error;
        ASSERT_TRUE(m_Client.Start(m_Bus.Address(), &error)) << error;
        m_pEngine.reset(new CBusEngine);
    }
    void TearDown() override
    {
        m_Client.Stop();
        m_Stack.Stop();
        m_Bus.Stop();
        m_pEngine.reset();
        ForgetRegistryHives();
        EnhAppTest::TearDown();
    }

    CScopedDisplay m_Display;
    CPrivateBus m_Bus;
    CEnhServerStack m_Stack;
    CEnhTestClient m_Client;
    std::unique_ptr<CBusEngine> m_pEngine;
    std::string m_sUserHive;
};
}  // namespace

TEST_F(EngineBusTest, AClientOfTheSameAccountSetsTheTrayIconAndReadsItBackAndHasTheLogWritten)
{
    const std::string log = Prepare("/tmp/Enhancement.KTL");
    int set = 0;
    int read = 0;
    int signedRead = 0;
    int written = 0;
    // The client names an item by its item word: the number in the upper 16 bits.
    const uint32_t kTrayIconItem = 23u << 16;
    int64_t packed = 0;
    ASSERT_TRUE(CDBusEnhClient::PackItemValue(kTrayIconItem, 0x21, packed));
    EXPECT_EQ(0x170021, packed);
    ASSERT_TRUE(RunGuiLoopWhile([&] {
        set = CDBusEnhClient::SetItem(0, kTrayIconItem, 0x21);
        read = CDBusEnhClient::GetItem(0, kTrayIconItem);
        // The scrolling configuration refuses -1, which arrives as a signed 16-bit value.
        signedRead = CDBusEnhClient::SetItem(0, 6u << 16, -1);
        written = CDBusEnhClient::s_pInstance->SendMessage(0x8023, 0, 0);
    }));
    EXPECT_EQ(1, set);
    EXPECT_EQ(0x21, read);
    EXPECT_EQ(0, signedRead);
    EXPECT_EQ(1, written);
    EXPECT_TRUE(std::filesystem::exists(log));
    // Stored at once in the user's key.
    CRegistryKey user;
    uint32_t stored = 0;
    ASSERT_TRUE(user.Open(HKEY_CURRENT_USER, CRavlinEnh::kEnhKey, 0));
    EXPECT_TRUE(user.GetDWORD(L"TrayIcon", &stored));
    EXPECT_EQ(0x21u, stored);
}
