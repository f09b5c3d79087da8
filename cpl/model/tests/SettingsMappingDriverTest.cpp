// The panel's border setting with the driver core hosted by a program of its own: once the five items
// are written, the driver is asked to pass its parameters on and tells its clients.
#include "ModelOnHostedDriver.h"
#include "PanelDeviceDouble.h"
#include "SettingsProps.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace
{
class CReasons : public _IQelAPIEvents
{
public:
    HRESULT OnQelAPINotify(uint32_t reason) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Reasons.push_back(reason);
        m_Changed.notify_all();
        return 0;
    }
    bool WaitFor(uint32_t reason)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::seconds(30), [&] {
            for (uint32_t seen : m_Reasons)
                if (seen == reason)
                    return true;
            return false;
        });
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<uint32_t> m_Reasons;
};

class SettingsMappingDriverTest : public ModelOnHostedDriverTest
{
protected:
    void TearDown() override
    {
        if (m_pListener)
        {
            m_pListener->SetSynchronousNotification(nullptr);
            m_pListener->Release();
        }
        m_pBridge.reset();
        ModelOnHostedDriverTest::TearDown();
    }

    std::unique_ptr<CSettingsProps> m_pBridge;
    IQelAPI* m_pListener = nullptr;
};

TEST_F(SettingsMappingDriverTest, AfterTheBordersTheDriverUpdatesItsClients)
{
    CReasons reasons;
    m_pListener = new CLinuxQelAPI;
    m_pListener->AddRef();
    ASSERT_EQ(0, m_pListener->Initialize());
    ASSERT_EQ(0, m_pListener->SetSynchronousNotification(&reasons));

    // The hosted device has no borders of its own: the bridge's devices are doubles that take them,
    // its API object is the real one.
    IQelAPI* api = new CLinuxQelAPI;
    api->AddRef();
    CPanelDeviceDouble* primary = CPanelDeviceDouble::Create();
    m_pBridge.reset(new CSettingsProps(0, nullptr, 0, api, primary, CPanelDeviceDouble::Create()));
    ASSERT_EQ(0, m_pBridge->Primary().m_lHandle);
    SCtrlValue record = {{250, 260, 270, 280, 1}};
    ASSERT_EQ(1, m_pBridge->SetValue(0x040003F7, &record, nullptr));
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0x0100021E, 250}, {0x0100021F, 260}, {0x0100021C, 270},
                                                {0x0100021D, 280}, {0x010002DF, 1}}),
              primary->m_Writes);
    EXPECT_TRUE(reasons.WaitFor(1)) << "the clients hear of the new parameters";
}
}  // namespace
