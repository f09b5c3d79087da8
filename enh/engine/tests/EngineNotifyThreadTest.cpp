// Driver notifications on the device API's real notification thread, over the in-process stand-in
// of the driver: the engine's sink queues each reason and returns while the GUI thread holds its
// lock, and the work runs on the GUI thread in arrival order. The burst with device objects made and
// released on the GUI thread also runs under the thread sanitizer (a program of its own).
#include "RavlinEnh.h"

#include "EnhWndProc.h"
#include "FakeDriver.h"
#include "PluginAction.h"
#include "QelAPI.h"
#include "QelDevice.h"
#include "ScrollAction.h"
#include "TempRoot.h"
#include "DaemonTexts.h"
#include "TrayAction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// The engine as its start leaves it on the stand-in driver: the API object open and the engine its
// notification sink, the actions at hand. Its requests for a run on the GUI thread wake the test's
// GUI loop; the reasons are kept as they arrive, with the thread they arrived on.
class CNotifyEngine : public CRavlinEnh
{
public:
    // The sink goes before this object's own members do.
    ~CNotifyEngine() override { StopNotifications(); }

    bool Open()
    {
        if (m_pQelAPI->Initialize() != 0 || m_pQelAPI->SetSynchronousNotification(this) != 0)
            return false;
        m_bNotificationSink = true;
        m_pPluginAction = dynamic_cast<CPluginAction*>(GetAction(2));
        m_pScrollAction = dynamic_cast<CScrollAction*>(GetAction(3));
        LoadDaemonTexts();
        m_pTrayAction = dynamic_cast<CTrayAction*>(GetAction(4));
        m_bAcceptNotifications = true;
        return true;
    }

    int64_t OnQelAPINotification(uint32_t reason) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Arrived.push_back(reason);
            m_Threads.push_back(std::this_thread::get_id());
        }
        const int64_t answer = CRavlinEnh::OnQelAPINotification(reason);
        m_Changed.notify_all();
        return answer;
    }

    // Waits (bounded) until count reasons have arrived.
    bool WaitForArrivals(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_Arrived.size() >= count; });
    }
    // Waits (bounded) until a run was asked for.
    bool WaitForRunRequest(std::chrono::milliseconds bound)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        const bool asked = m_Changed.wait_for(lock, bound, [&] { return m_bRunRequested; });
        m_bRunRequested = false;
        return asked;
    }
    std::vector<uint32_t> Arrived()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Arrived;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Threads;
    }

protected:
    void RequestNotificationRun() override
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_bRunRequested = true;
        }
        m_Changed.notify_all();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<uint32_t> m_Arrived;
    std::vector<std::thread::id> m_Threads;
    bool m_bRunRequested = false;
};

// Device objects of the API on the stand-in, with a packet sink each, so that making and releasing
// one takes the notification object's lock.
class CNoPackets : public _IQelDeviceEvents
{
public:
    HRESULT OnQelDevicePacket(int) override { return 0; }
};

class EngineNotifyThreadTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        m_Driver.deviceTypes[0] = 2;
        m_Driver.SetValue(0, 0x01000379, 2);
        m_Engine.reset(new CNotifyEngine);
        ASSERT_TRUE(m_Engine->Open());
    }
    void TearDown() override
    {
        m_Engine.reset();
        g_bEnhWndProcStarted = false;
    }

    // The device list's requests as the reasons 2 and 256 leave them.
    static std::vector<std::string> RefreshesOf(const std::vector<uint32_t>& reasons)
    {
        std::vector<std::string> refreshes;
        for (uint32_t reason : reasons)
            refreshes.push_back("Refresh " + std::to_string(reason));
        return refreshes;
    }

    CFakeDriver m_Driver;
    std::unique_ptr<CNotifyEngine> m_Engine;
};
}  // namespace

TEST_F(EngineNotifyThreadTest, ReasonsArriveWhileTheGuiThreadHoldsItsLockAndRunThereInOrder)
{
    std::mutex guiLock;
    {
        // The GUI thread is busy: the notification thread queues and goes on.
        std::lock_guard<std::mutex> busy(guiLock);
        m_Driver.Notify(2);
        ASSERT_TRUE(m_Engine->WaitForArrivals(1));
        m_Driver.Notify(256);
        ASSERT_TRUE(m_Engine->WaitForArrivals(2));
        EXPECT_TRUE(m_Engine->GetDeviceList().Requests().empty());
    }
    for (const std::thread::id& thread : m_Engine->Threads())
        EXPECT_NE(std::this_thread::get_id(), thread);
    EXPECT_EQ(2u, m_Engine->GetPendingNotificationCount());

    std::lock_guard<std::mutex> gui(guiLock);
    m_Engine->RunPendingNotifications();
    EXPECT_EQ(RefreshesOf({2, 256}), m_Engine->GetDeviceList().Requests());
    EXPECT_EQ(0u, m_Engine->GetPendingNotificationCount());
}

TEST_F(EngineNotifyThreadTest, ABurstWhileTheGuiThreadMakesAndReleasesDevicesNeverDeadlocks)
{
    constexpr int kNotifications = 300;
    // The last reason of the burst, which changes nothing the test looks at.
    constexpr uint32_t kLast = 4096;
    std::mutex guiLock;
    std::atomic<bool> sent(false);
    std::thread driver([&] {
        for (int i = 0; i < kNotifications; ++i)
        {
            m_Driver.Notify(i % 2 ? 256 : 2);
            if (i % 10 == 0)
                std::this_thread::yield();
        }
        m_Driver.Notify(kLast);
        sent = true;
    });

    // The GUI loop: under its lock it makes a device object with a packet sink and releases it,
    // and runs what the notification thread queued.
    CNoPackets sink;
    int devices = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline)
    {
        m_Engine->WaitForRunRequest(std::chrono::milliseconds(5));
        std::lock_guard<std::mutex> gui(guiLock);
        IQelDevice* device = nullptr;
        if (m_Engine->GetQelAPI()->CreateDevice(0, &device) == 0 && device)
        {
            device->Select(0);
            device->SetSynchronousNotification(&sink);
            device->Release();
            ++devices;
        }
        m_Engine->RunPendingNotifications();
        // The driver keeps a short ring: a reason overtaken there is lost, the newest never is.
        if (sent && !m_Engine->Arrived().empty() && m_Engine->Arrived().back() == kLast &&
            m_Engine->GetPendingNotificationCount() == 0)
            break;
    }
    driver.join();
    ASSERT_TRUE(sent);
    EXPECT_GT(devices, 0);
    std::vector<uint32_t> arrived = m_Engine->Arrived();
    ASSERT_FALSE(arrived.empty());
    EXPECT_EQ(kLast, arrived.back());
    arrived.pop_back();
    // Every reason that arrived ran, in the order it arrived.
    EXPECT_EQ(RefreshesOf(arrived), m_Engine->GetDeviceList().Requests());
}
