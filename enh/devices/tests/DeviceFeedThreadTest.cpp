// The managed device on the real device object and its feed thread, against the driver core hosted
// in a second process behind a private bus: packets reach the zones under the GUI lock, and the
// GUI thread that stops the feed while the feed thread waits for that lock, or for the device list's
// lock that the stopping thread holds, does not deadlock.
#include "GuiLocker.h"
#include "HostedDriverClient.h"
#include "ManagedPointingDevice.h"
#include "ManagedPointingDeviceList.h"
#include "QelDevice.h"
#include "RecordingZone.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

namespace
{
// A zone that looks its device up in a device list on the feed thread, as the tray's packet hook
// does, and says when it is about to.
class CListLookupZone : public CRecordingZone
{
public:
    CListLookupZone(CManagedPointingDevice* device, CManagedPointingDeviceList& list)
        : CRecordingZone(device, L"Lookup"), m_List(list)
    {
    }
    int ProcessPacket(IQelPacket*& packet, IQelPacket*& lastPacket, int more) override
    {
        m_bLooking = true;
        m_List.FindByHandle(0);
        return CRecordingZone::ProcessPacket(packet, lastPacket, more);
    }

    CManagedPointingDeviceList& m_List;
    std::atomic<bool> m_bLooking{false};
};

// Whether another thread finds the list's lock taken.
bool HeldElsewhere(CManagedPointingDeviceList& list)
{
    bool busy = false;
    std::thread([&] {
        const int result = pthread_mutex_trylock(list.GetLock());
        busy = result == EBUSY;
        if (result == 0)
            pthread_mutex_unlock(list.GetLock());
    }).join();
    return busy;
}
}  // namespace

class DeviceFeedThreadTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Client.Start(error)) << error;
        m_pObject = new CLinuxQelDevice;
        m_pObject->AddRef();
        ASSERT_EQ(m_pObject->Select(0), S_OK);
        m_pDevice.reset(new CManagedPointingDevice(m_pObject));
        m_pDevice->m_lMaxFingerCount = 2;
        m_pZone = static_cast<CRecordingZone*>(m_pDevice->Add(new CRecordingZone(m_pDevice.get())));
    }
    void TearDown() override
    {
        m_pDevice.reset();
        m_Client.Stop();
    }

    // Zone records read under the GUI lock, as the feed thread writes them under it.
    size_t Seen()
    {
        wxGuiLocker lock;
        return m_pZone->m_Seen.size();
    }

    CHostedDriverClient m_Client;
    CLinuxQelDevice* m_pObject = nullptr;
    std::unique_ptr<CManagedPointingDevice> m_pDevice;
    CRecordingZone* m_pZone = nullptr;
};

TEST_F(DeviceFeedThreadTest, PacketsReachTheZonesOnTheFeedThread)
{
    ASSERT_EQ(m_pDevice->StartNotifications(), 1);
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(m_Client.Host().SendPackets(1, 0, 100 + static_cast<int32_t>(i)));
        ASSERT_TRUE(WaitUntilTrue([&] { return Seen() > i; }));
    }
    wxGuiLocker lock;
    EXPECT_EQ(m_pZone->m_Seen.back().finger, 0);
    EXPECT_EQ(m_pZone->m_Seen.back().x, 102);
}

TEST_F(DeviceFeedThreadTest, StoppingTheFeedWhileItWaitsForTheLockEndsWithoutDeadlock)
{
    ASSERT_EQ(m_pDevice->StartNotifications(), 1);
    {
        // The GUI thread holds the lock as around a window message.
        wxGuiLocker::CShellHold hold;
        ASSERT_TRUE(m_Client.Host().SendPackets(1, 0, 100));
        // The feed thread calls the sink, which waits for the lock.
        ASSERT_TRUE(WaitUntilTrue([] { return wxGuiLocker::ShellWaiters() > 0; }));
        EXPECT_EQ(m_pDevice->SuspendProcessing(), 1);
        // The lock came back to this thread as deep as it was.
        EXPECT_EQ(wxGuiLocker::ShellDepth(), 1u);
    }
    // The stopped feed delivered nothing to the zones.
    EXPECT_EQ(Seen(), 0u);
    EXPECT_EQ(m_pZone->m_EndGestures, std::vector<int>{1});
}

TEST_F(DeviceFeedThreadTest, StoppingTheFeedWhileItWaitsForTheDeviceListEndsWithoutDeadlock)
{
    CManagedPointingDeviceList list;
    auto* lookup = static_cast<CListLookupZone*>(m_pDevice->Add(new CListLookupZone(m_pDevice.get(), list)));
    ASSERT_EQ(m_pDevice->StartNotifications(), 1);
    // The stopping thread holds the list, as an enumeration does, twice over.
    list.Lock();
    list.Lock();
    ASSERT_TRUE(m_Client.Host().SendPackets(1, 0, 100));
    ASSERT_TRUE(WaitUntilTrue([&] { return lookup->m_bLooking.load(); }));
    EXPECT_EQ(m_pDevice->SuspendProcessing(), 1);
    // The zone finished its packet while the list was given up; the list came back as deep as it was.
    EXPECT_EQ(lookup->m_Seen.size(), 1u);
    EXPECT_TRUE(HeldElsewhere(list));
    list.Unlock();
    EXPECT_TRUE(HeldElsewhere(list));
    list.Unlock();
    EXPECT_FALSE(HeldElsewhere(list));
}
