// The settings bridge on real API and device objects against the driver core hosted by a program of
// its own (a touchpad the test feeds and the maker's stick) and the daemon's stand-in on a private
// bus: the plug-in table, apply and revert, live packets from the real feed thread, and the bridge
// torn down on the GUI thread while the feed delivers. The thread sanitizer runs this file too.
#include "GuiLocker.h"
#include "ModelOnHostedDriver.h"
#include "SettingsProps.h"

#include <atomic>
#include <thread>

namespace
{
class CCountingHandler : public CPacketHandler
{
public:
    void OnDevicePacket(IQelPacket*) override
    {
        if (wxGuiLocker::m_bLocked != 1 || !pthread_equal(wxGuiLocker::m_pthreadID, pthread_self()))
            ++m_lUnlocked;
        ++m_lPackets;
    }
    std::atomic<int> m_lPackets{0};
    std::atomic<int> m_lUnlocked{0};
};

class SettingsPropsDriverTest : public ModelOnHostedDriverTest
{
protected:
    void AddDaemonAnswers(SMessageStubScript& script) override { script.answers[0x8007] = 1; }
    void TearDown() override
    {
        m_pBridge.reset();
        ModelOnHostedDriverTest::TearDown();
    }

    std::unique_ptr<CSettingsProps> m_pBridge;
};

TEST_F(SettingsPropsDriverTest, TheHostedTouchpadsBridgeWithItsPlugInTableApplyAndRevert)
{
    m_pBridge.reset(new CSettingsProps(0, nullptr, 0));
    EXPECT_EQ(0, m_pBridge->Primary().m_lHandle);
    EXPECT_TRUE(m_pBridge->Primary().IsTouchPad());
    // The daemon client's window token is 32 bits wide.
    EXPECT_EQ(0xCAFE0001ull, m_pBridge->m_ullDaemonToken);

    CRavlinAPI& table = m_pBridge->RavlinAPI();
    EXPECT_TRUE(table.IsValid());
    for (int position = 0; position < CRavlinAPI::kEntryPoints; ++position)
        EXPECT_NE(nullptr, table.EntryPoint(position)) << CRavlinAPI::s_EntryPointNames[position];

    // The daemon confirms the persist and refuses the restore.
    EXPECT_TRUE(m_pBridge->Apply());
    EXPECT_FALSE(m_pBridge->Revert());
    const std::vector<SMessageStubCall> calls = m_Daemon.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(SendMessageCall(0x8009, 0, 0), calls[calls.size() - 2]);
    EXPECT_EQ(SendMessageCall(0x8008, 0, 0), calls.back());

    // A handle the driver lacks.
    m_pBridge.reset(new CSettingsProps(7, nullptr, 0));
    EXPECT_EQ(-1, m_pBridge->Primary().m_lHandle);
    EXPECT_EQ(-1, m_pBridge->m_lSecondaryHandle);
}

TEST_F(SettingsPropsDriverTest, SampleSettingsOnTheDriverAndTheDaemon)
{
    m_pBridge.reset(new CSettingsProps(0, nullptr, 0));
    ASSERT_EQ(0, m_pBridge->Primary().m_lHandle);
    SCtrlValue record = {};
    // A driver item by the default rule, as a device entry of its own reads it.
    CPointingDevice entry;
    ASSERT_EQ(0, entry.Select(0, nullptr));
    record.w[0] = -1;
    EXPECT_EQ(1, m_pBridge->GetValue(0x01000070, &record, nullptr));
    EXPECT_EQ(entry.Property(0x01000070), record.w[0]);
    EXPECT_NE(0, record.w[0]);

    // Daemon-held: the group item goes to the daemon as a set; the read asks with the context.
    const size_t before = m_Daemon.Calls().size();
    record.w[0] = -5;
    EXPECT_EQ(1, m_pBridge->SetValue(0x01000BFE, &record, nullptr));
    uint64_t context = 0x99;
    EXPECT_EQ(1, m_pBridge->GetValue(0x01000C00, &record, &context));
    EXPECT_EQ(-5, record.w[0]) << "nothing stored";
    const std::vector<SMessageStubCall> calls = m_Daemon.Calls();
    ASSERT_EQ(before + 2, calls.size());
    EXPECT_EQ(SendMessageCall(0x8007, 0, 0x002EFFFB), calls[before]);
    EXPECT_EQ(SendMessageCall(0x800F, 0x99, 0x00300000), calls[before + 1]);

    // The control support on the hosted touchpad, with the hosted stick somewhere.
    EXPECT_TRUE(m_pBridge->IsSupported(0x1000135));
    EXPECT_TRUE(m_pBridge->IsSupported(0x1000BE5));
    EXPECT_FALSE(m_pBridge->IsSupported(0x1000BE0));
    EXPECT_TRUE(m_pBridge->IsSupported(0x10004EA));
}

TEST_F(SettingsPropsDriverTest, LivePacketsReachTheHandlersUnderTheGuiLock)
{
    CCountingHandler handler;
    m_pBridge.reset(new CSettingsProps(0, nullptr, 0));
    m_pBridge->AddPacketHandler(&handler);
    // The feed goes on delivering after the checks: the handler must leave before it goes out of scope.
    struct SDetach
    {
        CSettingsProps* m_pBridge;
        CCountingHandler* m_pHandler;
        ~SDetach() { m_pBridge->RemovePacketHandler(m_pHandler); }
    } detach{m_pBridge.get(), &handler};
    ASSERT_TRUE(m_Host.SendPackets(5, 0, 100));
    ASSERT_TRUE(WaitUntilTrue([&] { return handler.m_lPackets >= 1; }));
    EXPECT_EQ(0, handler.m_lUnlocked.load());
}

TEST_F(SettingsPropsDriverTest, TearingDownOnTheGuiThreadWhileTheFeedDeliversNeitherHangsNorCrashes)
{
    CCountingHandler handler;
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        while (sending)
            m_Host.SendPackets(20, 0, 100);
    });
    // Also when an assertion ends the test early.
    struct SJoin
    {
        std::atomic<bool>& flag;
        std::thread& thread;
        ~SJoin()
        {
            flag = false;
            thread.join();
        }
    } join{sending, sender};
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        const int before = handler.m_lPackets;
        m_pBridge.reset(new CSettingsProps(0, nullptr, 0));
        m_pBridge->AddPacketHandler(&handler);
        ASSERT_TRUE(WaitUntilTrue([&] { return handler.m_lPackets > before; }));
        {
            // The GUI thread holds its lock while the dialog goes.
            wxGuiLocker::CShellHold gui;
            m_pBridge.reset();
            EXPECT_EQ(1u, wxGuiLocker::ShellDepth()) << "the hold is back after the join";
        }
    }
    EXPECT_EQ(0, handler.m_lUnlocked.load());
}
}  // namespace
