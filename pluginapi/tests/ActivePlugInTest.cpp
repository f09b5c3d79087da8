// One plug-in binding: set up from the plug-in registry in hive files of the test's root, and its
// messages delivered over the real daemon client to a recording daemon stub, or to a callback.
#include "ActivePlugIn.h"
#include "DaemonStubClient.h"
#include "PlugInHiveFixture.h"
#include "RegistryKey.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
struct SCallbackCall
{
    void* window;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};
std::vector<SCallbackCall> g_CallbackCalls;

int64_t RecordingCallback(void* window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    g_CallbackCalls.push_back({window, message, wParam, lParam});
    return 0;
}

int Init(CActivePlugIn& binding, const wchar_t* name, uint32_t action, const wchar_t* geometry = nullptr,
         EPluginZoneType type = EPluginZoneType_Rectangle, int reset = 0)
{
    return binding.Init(2, TP_ZoneID_LeftButton, name, action, reset, geometry, type,
                        static_cast<EPluginActivationType>(1), 0, 500);
}

class ActivePlugInTest : public PlugInHiveTest
{
protected:
    void SetUp() override
    {
        CActivePlugIn::s_dwStartTimeout = 0;
        g_CallbackCalls.clear();
        LoadHive(PlugInLines("Zoom", {1, 2, 65538}) +
                 HiveNumber(std::string(kPlugInsKey) + "\\Zoom\\2", "Configurable", 1) +
                 HiveNumber(std::string(kPlugInsKey) + "\\Long\\1", "Configurable", 0) +
                 HiveNumber(std::string(kPlugInsKey) + "\\TooLong\\1", "Configurable", 0) +
                 HiveNumber(std::string(kPlugInsKey) + "\\NoStart\\1", "Configurable", 0));
        // Start commands longer than a hive line carries, set through the key API.
        ASSERT_EQ(1, CRegistryKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Qelvaro\\RavlinPlugIns\\Long", 1)
                         .SetString(L"Start", std::wstring(255, L's').c_str()));
        ASSERT_EQ(1, CRegistryKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Qelvaro\\RavlinPlugIns\\TooLong", 1)
                         .SetString(L"Start", std::wstring(256, L's').c_str()));
    }

    std::unique_ptr<CActivePlugIn> m_pBinding{new CActivePlugIn};
};
}  // namespace

TEST_F(ActivePlugInTest, MessageParameterCarriesDeviceAndLowActionBits)
{
    struct
    {
        int device;
        uint32_t action;
        int64_t lParam;
    } cases[] = {
        {3, 2, 3 * 65536 + 2},
        {3, 65538, 3 * 65536 + 2},
        {0, 0xFFFF, 0xFFFF},
        {-1, 1, -65536 + 1},
        {-1, 0, -65536},
    };
    for (const auto& c : cases)
    {
        m_pBinding->m_nDevice = c.device;
        m_pBinding->m_dwActionID = c.action;
        EXPECT_EQ(c.lParam, m_pBinding->MessageLParam()) << c.device << " " << c.action;
    }
}

TEST_F(ActivePlugInTest, GeometryByZoneType)
{
    struct
    {
        EPluginZoneType type;
        const wchar_t* geometry;
        int result;
    } cases[] = {
        {EPluginZoneType_Rectangle, L"1,2,3", 0},
        {EPluginZoneType_Rectangle, L"1,2,3,4,5", 0},
        {EPluginZoneType_Rectangle, L"10,-20,30,40", 1},
        {EPluginZoneType_Ring, L"1,2,3,4,5", 0},
        {EPluginZoneType_Ring, L"5,6,7,8,90,-180", 1},
        {EPluginZoneType_NoArea, L"any text at all", 1},
        {EPluginZoneType_WholePad, L"", 1},
        {static_cast<EPluginZoneType>(4), L"1,2,3,4", 0},
        {static_cast<EPluginZoneType>(4), nullptr, 1},
    };
    for (const auto& c : cases)
    {
        m_pBinding.reset(new CActivePlugIn);
        m_pBinding->m_rcZone = tagRECT{7, 7, 7, 7};
        EXPECT_EQ(c.result, Init(*m_pBinding, L"Zoom", 1, c.geometry, c.type)) << c.type;
        EXPECT_EQ(c.result ? TP_ZoneID_LeftButton : 0u, m_pBinding->m_eZone);
        EXPECT_EQ(2, m_pBinding->m_nDevice);
    }
    m_pBinding.reset(new CActivePlugIn);
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1, L"10,-20,30,40"));
    EXPECT_EQ(-20, m_pBinding->GetRect()->top);
    EXPECT_EQ(40, m_pBinding->GetRect()->bottom);
    // A null text keeps the geometry.
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1, nullptr, EPluginZoneType_Ring));
    EXPECT_EQ(30, m_pBinding->GetRect()->right);
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1, L"5,6,7,8,90,-180", EPluginZoneType_Ring));
    EXPECT_EQ(8, m_pBinding->GetDonut()->outerRadius);
    EXPECT_EQ(-180, m_pBinding->GetDonut()->endAngle);
}

TEST_F(ActivePlugInTest, InitReadsTheRegistryAndFailsLeavingTheBindingUnused)
{
    ASSERT_EQ(1, Init(*m_pBinding, L"zoom", 2));
    EXPECT_EQ(1, m_pBinding->m_bConfigurable);
    EXPECT_STREQ(L"run", m_pBinding->m_szStart);
    EXPECT_STREQ(L"zoom", m_pBinding->PlugInName());
    EXPECT_EQ(2u, m_pBinding->m_dwActionID);
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1));
    EXPECT_EQ(0, m_pBinding->m_bConfigurable);
    ASSERT_EQ(1, Init(*m_pBinding, L"Long", 1));
    EXPECT_EQ(std::wstring(255, L's'), m_pBinding->m_szStart);

    const std::wstring overlong(256, L'Z');
    const wchar_t* failing[] = {L"TooLong", L"NoStart", L"Absent", overlong.c_str()};
    for (const wchar_t* name : failing)
    {
        ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1));
        m_pBinding->m_nDevice = 9;
        EXPECT_EQ(0, Init(*m_pBinding, name, 1)) << name;
        EXPECT_EQ(0u, m_pBinding->m_eZone) << name;
        // The device index was stored before the failing step.
        EXPECT_EQ(2, m_pBinding->m_nDevice) << name;
    }
    EXPECT_STREQ(L"Zoom", m_pBinding->PlugInName());
    EXPECT_EQ(1, m_pBinding->Matches("ZOOM"));
    EXPECT_EQ(1, m_pBinding->Matches(L"zoom"));
    EXPECT_EQ(0, m_pBinding->Matches("Zoo"));
}

TEST_F(ActivePlugInTest, StartTimeoutIsReadOncePerProcess)
{
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1));
    EXPECT_EQ(5000u, CActivePlugIn::s_dwStartTimeout);
    CActivePlugIn::s_dwStartTimeout = 0;
    LoadHive(PlugInLines("Zoom", {1}) + HiveNumber(kPlugInsKey, "StartTimeout", 1234));
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1));
    EXPECT_EQ(1234u, CActivePlugIn::s_dwStartTimeout);
    LoadHive(PlugInLines("Zoom", {1}) + HiveNumber(kPlugInsKey, "StartTimeout", 99));
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1));
    EXPECT_EQ(1234u, CActivePlugIn::s_dwStartTimeout);
}

TEST_F(ActivePlugInTest, CallbackSurvivesInitUnlessReset)
{
    ASSERT_EQ(0, m_pBinding->SetHwnd(nullptr));
    ASSERT_EQ(1, m_pBinding->SetHwnd(reinterpret_cast<void*>(&RecordingCallback)));
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1));
    EXPECT_EQ(reinterpret_cast<void*>(&RecordingCallback), m_pBinding->GetOwnCallback());
    m_pBinding->m_dwFailures = 4;
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 1, nullptr, EPluginZoneType_Rectangle, 1));
    EXPECT_EQ(nullptr, m_pBinding->m_pCallback);
    EXPECT_EQ(0u, m_pBinding->m_dwCallbackPid);
    EXPECT_EQ(0u, m_pBinding->m_dwFailures);
}

// Without a daemon client: the callback this process registered, and no other address.
TEST_F(ActivePlugInTest, WithoutClientOnlyTheOwnCallbackIsCalled)
{
    ASSERT_EQ(nullptr, CDBusEnhClient::GetInstance());
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 65538));
    // Neither callback nor client: nothing goes, the results stay 1.
    EXPECT_EQ(1, m_pBinding->SendEvent(1));
    EXPECT_EQ(1u, m_pBinding->m_dwFailures);

    ASSERT_EQ(1, m_pBinding->SetHwnd(reinterpret_cast<void*>(&RecordingCallback)));
    EXPECT_EQ(1, m_pBinding->Start());
    EXPECT_EQ(1, m_pBinding->SendEvent(1));
    EXPECT_EQ(1, m_pBinding->Configure(1, nullptr));
    EXPECT_EQ(1u, m_pBinding->m_dwFailures);
    ASSERT_EQ(3u, g_CallbackCalls.size());
    const uint32_t messages[] = {PLUGIN_MSG_START, PLUGIN_MSG_EVENT_ON, PLUGIN_MSG_CONFIGURE_DEFAULTS};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(nullptr, g_CallbackCalls[i].window);
        EXPECT_EQ(messages[i], g_CallbackCalls[i].message);
        EXPECT_EQ(TP_ZoneID_LeftButton, g_CallbackCalls[i].wParam);
        EXPECT_EQ(2 * 65536 + 2, g_CallbackCalls[i].lParam);
    }

    // An address another process wrote into the shared record is never called.
    g_CallbackCalls.clear();
    m_pBinding->m_dwCallbackPid += 1;
    EXPECT_EQ(0, m_pBinding->PostMessage(PLUGIN_MSG_START, m_pBinding->m_eZone, 0));
    EXPECT_EQ(1, m_pBinding->SendEvent(1));
    EXPECT_EQ(2u, m_pBinding->m_dwFailures);
    EXPECT_TRUE(g_CallbackCalls.empty());
}

class ActivePlugInDaemonTest : public ActivePlugInTest
{
protected:
    void SetUp() override
    {
        ActivePlugInTest::SetUp();
        SMessageStubScript script;
        script.otherwise = 1;
        script.answers[PLUGIN_MSG_EVENT_ON] = 0;
        script.answers[PLUGIN_MSG_CONFIGURE] = 0;
        std::string error;
        ASSERT_TRUE(m_Client.Start(script, error)) << error;
    }

    void TearDown() override
    {
        m_Client.Stop();
        ActivePlugInTest::TearDown();
    }

    CDaemonStubClient m_Client;
};

TEST_F(ActivePlugInDaemonTest, MessagesGoToTheDaemonAndUnansweredOnesAskForAStart)
{
    ASSERT_NE(nullptr, CDBusEnhClient::GetInstance());
    ASSERT_EQ(1, Init(*m_pBinding, L"Zoom", 65538));
    // The client takes precedence over a callback of this process.
    ASSERT_EQ(1, m_pBinding->SetHwnd(reinterpret_cast<void*>(&RecordingCallback)));
    const uint64_t zone = TP_ZoneID_LeftButton;
    const int64_t lParam = 2 * 65536 + 2;
    EXPECT_EQ(1, m_pBinding->Start());
    EXPECT_EQ(1, m_pBinding->Stop());
    EXPECT_EQ(1, m_pBinding->Exit());
    EXPECT_EQ(1, m_pBinding->Configure(1, nullptr));
    EXPECT_EQ(1, m_pBinding->Configure(0, nullptr));
    EXPECT_EQ(1, m_pBinding->SendEvent(0));
    EXPECT_EQ(0u, m_pBinding->m_dwFailures);
    EXPECT_EQ(1, m_pBinding->SendEvent(1));
    EXPECT_EQ(1u, m_pBinding->m_dwFailures);
    const std::vector<SMessageStubCall> expected = {
        SendMessageCall(0x9000, zone, lParam), SendMessageCall(0x9001, zone, lParam),
        SendMessageCall(0x9004, zone, lParam), SendMessageCall(0x9007, zone, lParam),
        SendMessageCall(0x9002, zone, lParam), SendMessageCall(0x9000, zone, lParam),
        SendMessageCall(0x9005, zone, lParam), SendMessageCall(0x9003, zone, lParam),
        SendMessageCall(0x9000, zone, lParam),
    };
    EXPECT_EQ(expected, m_Client.Daemon().Calls());
    EXPECT_TRUE(g_CallbackCalls.empty());
}
