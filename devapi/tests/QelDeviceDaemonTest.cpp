// The device object's daemon items against a recording stub of the enhancements daemon on a private
// bus, with the driver's requests answered by the in-process stand-in.
#include "TouchPadTestUtil.h"

#include "DBusEnhClient.h"
#include "MessageStubServer.h"
#include "PrivateBus.h"
#include "QelDevice.h"
#include "ScopedDisplay.h"

#include <cstdlib>
#include <memory>

class QelDeviceDaemonTest : public TouchPadTest
{
protected:
    void SetUp() override
    {
        TouchPadTest::SetUp();
        m_pBus.reset(new CPrivateBus);
        std::string error;
        ASSERT_TRUE(m_pBus->Start(&error)) << error;
    }
    void TearDown() override
    {
        CDBusEnhClient::Unload();
        if (m_pConnection && m_pConnection->connected())
            m_pConnection->disconnect();
        m_pConnection.reset();
        DBus::default_dispatcher = nullptr;
        m_Stub.Stop();
        m_pBus.reset();
        m_Display.Restore();
        TouchPadTest::TearDown();
    }

    // The stub first, then this process's daemon client for display 0.
    void Serve(const SMessageStubScript& script)
    {
        std::string error;
        ASSERT_TRUE(m_Stub.Start(m_pBus->Address(), eStubEnh, script, &error)) << error;
        CScopedDisplay::Set(":0");
        DBus::default_dispatcher = &m_Dispatcher;
        m_pConnection.reset(new DBus::Connection(m_pBus->Address().c_str(), true));
        m_pConnection->register_bus();
        ASSERT_TRUE(CDBusEnhClient::Initialize(*m_pConnection, error)) << error;
    }
    std::vector<SMessageStubCall> Calls(size_t count)
    {
        EXPECT_TRUE(m_Stub.WaitForCalls(count));
        return m_Stub.Calls();
    }

    std::unique_ptr<CPrivateBus> m_pBus;
    CMessageStubServer m_Stub;
    DBus::BusDispatcher m_Dispatcher;
    std::unique_ptr<DBus::Connection> m_pConnection;
    CScopedDisplay m_Display;
};

TEST_F(QelDeviceDaemonTest, DaemonItemsGoAsTheDaemonsItemMessages)
{
    SMessageStubScript script;
    script.answer = [](uint32_t msg, uint64_t, int64_t lParam) -> int32_t {
        if (msg == 0x8006)
            return 0x1234;
        if (msg == 0x8005)
            return 77;
        // The daemon refuses a 5.
        return (lParam & 0xFFFF) == 5 ? 0 : 1;
    };
    Serve(script);
    CQelDevice device(nullptr);
    EXPECT_EQ(0xCAFE0001u, device.GetDaemonToken());

    int value = 0;
    EXPECT_EQ(S_OK, device.GetProperty(0x1000016C, &value));
    EXPECT_EQ(0x1234, value);
    EXPECT_EQ(S_OK, device.GetPropertyDefault(0x1000016C, &value));
    EXPECT_EQ(77, value);
    EXPECT_EQ(S_OK, device.SetProperty(0x1000016C, -2));
    EXPECT_EQ(E_INVALIDARG, device.SetProperty(0x1000016C, 5));
    // A value the message cannot carry fails before any message; a daemon item is not validated.
    EXPECT_EQ(E_INVALIDARG, device.SetProperty(0x1000016C, 70000));
    EXPECT_EQ(E_INVALIDARG, device.SetProperty(0x1000016C, -32769));
    EXPECT_EQ(E_INVALIDARG, device.ValidateProperty(0x1000016C, 0));
    EXPECT_EQ((std::vector<SMessageStubCall>{FindWindowCall(), SendMessageCall(0x8006, 0, 0x000F0000),
                                             SendMessageCall(0x8005, 0, 0x000F0000),
                                             SendMessageCall(0x8007, 0, 0x000FFFFE),
                                             SendMessageCall(0x8007, 0, 0x000F0005)}),
              Calls(5));
}

TEST_F(QelDeviceDaemonTest, ADaemonAbsentAtConstructionServesNoItems)
{
    SMessageStubScript script;
    script.token = 0;
    script.otherwise = 9;
    Serve(script);
    CQelDevice device(nullptr);
    EXPECT_EQ(0u, device.GetDaemonToken());
    int value = -1;
    EXPECT_EQ(E_INVALIDARG, device.GetProperty(0x1000016C, &value));
    EXPECT_EQ(-1, value);
    EXPECT_EQ(E_INVALIDARG, device.GetPropertyDefault(0x1000016C, &value));
    EXPECT_EQ(E_INVALIDARG, device.SetProperty(0x1000016C, 1));
    // Driver items are not the daemon's business.
    EXPECT_EQ(S_OK, device.GetProperty(0x10000102, &value));
    EXPECT_EQ(2, value);
    EXPECT_EQ((std::vector<SMessageStubCall>{FindWindowCall()}), Calls(1));
}
