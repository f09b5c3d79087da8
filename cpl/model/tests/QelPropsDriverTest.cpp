// The panel model against the real driver core (a touchpad and the maker's stick, hosted by a
// program of its own, as this binary must not link the driver) and the daemon's stand-in on a
// private bus: enumeration with buttons entries, and persist and restore through the daemon.
#include "ModelOnHostedDriver.h"
#include "PointingDevice.h"

namespace
{
const std::wstring kCplKey = L"Software\\Qelvaro\\RavlinCpl";

class QelPropsDriverTest : public ModelOnHostedDriverTest
{
};

TEST_F(QelPropsDriverTest, TheDriversPadAndStickWithTheirButtonsAndTheDaemonConfirmingAPersist)
{
    SetMachineValue(kCplKey, L"ButtonsPseudoDevice", 1);
    m_pModel.reset(new CQelProps);
    ASSERT_EQ(0, m_pModel->Initialize());
    ASSERT_EQ(4u, m_pModel->m_ulDeviceCount);
    const struct
    {
        int32_t handle;
        int32_t buddy;
        bool touchpad;
        bool stick;
    } expected[] = {{0, 0, true, false}, {0, 1, true, false}, {1, 0, false, true}, {1, 1, false, true}};
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        CPointingDevice* entry = m_pModel->GetDevice(slot);
        ASSERT_NE(nullptr, entry) << slot;
        EXPECT_EQ(expected[slot].handle, entry->m_lHandle) << slot;
        EXPECT_EQ(expected[slot].buddy, entry->m_lBuddy) << slot;
        EXPECT_EQ(expected[slot].touchpad, entry->IsTouchPad()) << slot;
        EXPECT_EQ(expected[slot].stick, entry->IsNubletOnly()) << slot;
        EXPECT_FALSE(m_pModel->m_asNames[slot].empty()) << slot;
    }
    EXPECT_EQ(L"Other Pointing Devices", m_pModel->m_asNames[4].ToStdWstring());
    EXPECT_EQ(m_pModel->GetDevice(0), m_pModel->FindTouchPad(0, 0, 0x1000385, 1));

    // The daemon confirms the persist and refuses the restore.
    EXPECT_TRUE(m_pModel->PersistState());
    EXPECT_FALSE(m_pModel->RestoreState());
    const std::vector<SMessageStubCall> calls = m_Daemon.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(SendMessageCall(0x8009, 0, 0), calls[calls.size() - 2]);
    EXPECT_EQ(SendMessageCall(0x8008, 0, 0), calls.back());
}
}  // namespace
