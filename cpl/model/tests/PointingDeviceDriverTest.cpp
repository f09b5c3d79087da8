// Device entries on real device objects against the real driver core: a touchpad, a stick and a
// control bar behind the kernel D-Bus server, hosted by a program of its own (this binary must not
// link the driver, whose pointing device shares the entry's class name).
#include "DriverHostProgram.h"
#include "HostedDriverClient.h"
#include "PanelDeviceDouble.h"
#include "TempRoot.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// An entry that also counts the packets its device object delivered, so that a test can wait for
// them whether or not the entry passed them on.
class CCountingEntry : public CPointingDevice
{
public:
    HRESULT OnQelDevicePacket(int sequence) override
    {
        const HRESULT result = CPointingDevice::OnQelDevicePacket(sequence);
        ++m_lDelivered;
        return result;
    }
    std::atomic<int> m_lDelivered{0};
};

class PointingDeviceDriverTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string error;
        // Slot 0 the fed touchpad, then the maker's stick and a control bar.
        ASSERT_TRUE(m_Client.Start(error, 1, {5, 8})) << error;
    }
    void TearDown() override { m_Client.Stop(); }

    CHostedDriverClientT<CDriverHostProgram> m_Client;
};

TEST_F(PointingDeviceDriverTest, EntriesSelectTheDriversDevicesAndTellTheirKinds)
{
    const struct
    {
        int32_t handle;
        bool touchpad, stick;
        int controlBar;
    } cases[] = {{0, true, false, 0}, {1, false, true, 0}, {2, false, false, 1}};
    for (const auto& c : cases)
    {
        CPointingDevice entry;
        ASSERT_EQ(0, entry.Select(c.handle, nullptr)) << c.handle;
        EXPECT_EQ(c.handle, entry.m_lHandle);
        EXPECT_EQ(c.touchpad, entry.IsTouchPad()) << c.handle;
        EXPECT_EQ(c.stick, entry.IsNubletOnly()) << c.handle;
        EXPECT_EQ(c.controlBar, entry.IsControlBarDevice()) << c.handle;
        EXPECT_FALSE(entry.IsDisabled()) << c.handle;
        EXPECT_TRUE(entry.IsFeatureSupported(0x1000385)) << c.handle;
    }
    CPointingDevice missing;
    EXPECT_EQ(QEL_E_FAIL, missing.Select(7, nullptr));
    EXPECT_EQ(-1, missing.m_lHandle);
    EXPECT_FALSE(missing.IsFeatureSupported(0x1000385));
}

TEST_F(PointingDeviceDriverTest, TouchpadPacketsWithoutAFingerNeverReachTheModel)
{
    CRecordingPanelModel model;
    CCountingEntry entry;
    entry.m_pOwner = &model;
    entry.m_lSlot = 0;
    ASSERT_EQ(0, entry.Select(0, &entry));
    // The hosted touchpad reports button bits only: no packet of it says a finger touches.
    ASSERT_TRUE(m_Client.Host().SendPackets(5, 0, 100));
    ASSERT_TRUE(WaitUntilTrue([&] { return entry.m_lDelivered >= 5; }));
    EXPECT_TRUE(model.m_Packets.empty());
    EXPECT_EQ(0, entry.Select(0, nullptr));
}
}  // namespace
