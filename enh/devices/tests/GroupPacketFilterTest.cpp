// The group packet filter on scripted groups: a thumb resting in the button area is hidden and the
// moving finger carried as finger 0, simultaneous touch-downs keep the thumb, groups without a
// hidden finger pass unchanged, and Fill keeps only finger packets.
#include "GroupPacketFilter.h"
#include "ManagedPointingDevice.h"
#include "QelPacket.h"
#include "ScriptedDevice.h"
#include "StrokeScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr uint32_t kButtonArea = 0x01000000;

int Value(IQelPacket* packet, int id)
{
    return CManagedPointingDevice::GetPacketValue(packet, id);
}
}  // namespace

class GroupPacketFilterTest : public ::testing::Test
{
protected:
    GroupPacketFilterTest() : m_Device(CScriptedDevice::Create()), m_Filter(&m_Device) { m_Filter.SetConfiguration(2); }

    // Rows as finger packets of one group, stamped from stamp on; the filter's result.
    int Run(std::vector<SStrokeRow> rows, int stamp, int kind = 1)
    {
        std::vector<IQelPacket*> packets;
        for (SStrokeRow& row : rows)
        {
            packets.push_back(CStrokeScript::MakePacket(row));
            packets.back()->SetProperty(QEL_PACKET_KIND, kind);
            packets.back()->SetProperty(QEL_PACKET_SEQUENCE_NUMBER, stamp++);
        }
        m_Filter.Fill(packets.data(), static_cast<int>(packets.size()));
        for (IQelPacket* packet : packets)
            packet->Release();
        return m_Filter.Update();
    }
    static SStrokeRow Thumb()
    {
        SStrokeRow row = Touch(0, 500, 2900, 2);
        row.extendedState = kButtonArea;
        return row;
    }

    CManagedPointingDevice m_Device;
    CGroupPacketFilter m_Filter;
};

TEST_F(GroupPacketFilterTest, RestingThumbIsHiddenAndTheMovingFingerBecomesFingerZero)
{
    SStrokeRow alone = Thumb();
    alone.fingers = 1;
    // The thumb alone: nothing to move, the input passes.
    EXPECT_EQ(Run({alone}, 100), 0);
    EXPECT_EQ(m_Filter.GetOutputCount(), 1u);

    // A finger joins: slot 0 changes its finger and is shown lifted once, then carries it.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Run({Thumb(), Touch(1, 1500 + pass * 50, 1000, 2)}, 200 + pass * 10), 1);
        IQelPacket* out = m_Filter.GetOutputPacket(0);
        EXPECT_EQ(Value(out, QEL_PACKET_X), 1500 + pass * 50);
        EXPECT_EQ(Value(out, QEL_PACKET_FINGER_INDEX), 0);
        EXPECT_EQ((Value(out, QEL_PACKET_FINGER_STATE) & 0x2000) != 0, pass == 1);
        EXPECT_EQ(Value(out, QEL_PACKET_FINGERS) & 0xFF, pass == 1 ? 1 : 0);
        EXPECT_EQ(Value(m_Filter.GetOutputPacket(1), QEL_PACKET_FINGER_STATE) & 0x2000, 0);
        // Outputs are renumbered from the first input's stamp.
        EXPECT_EQ(Value(m_Filter.GetOutputPacket(1), QEL_PACKET_SEQUENCE_NUMBER), 200 + pass * 10 + 1);
    }

    // The finger lifts: the group that ends the remapping comes out all lifted.
    EXPECT_EQ(Run({Thumb(), Lift(1)}, 300), 1);
    for (unsigned k = 0; k < m_Filter.GetOutputCount(); ++k)
    {
        EXPECT_EQ(Value(m_Filter.GetOutputPacket(k), QEL_PACKET_FINGER_STATE) & 0x2000, 0);
        EXPECT_EQ(Value(m_Filter.GetOutputPacket(k), QEL_PACKET_FINGERS) & 0xFF, 0);
    }
}

TEST_F(GroupPacketFilterTest, SimultaneousTouchDownsKeepTheThumb)
{
    m_Device.m_lKnapdeckButtonZoneGestureDecoding = 0x100;
    m_Device.m_lKnapdeckSimultaneousTouchThreshold = 10;
    EXPECT_EQ(Run({Thumb(), Touch(1, 1500, 1000, 2)}, 100), 0);
    EXPECT_EQ(m_Filter.IsOutputValid(), 0);
    EXPECT_EQ(Value(m_Filter.GetOutputPacket(0), QEL_PACKET_X), 500);

}

TEST_F(GroupPacketFilterTest, ThresholdOf100000NeverCountsTouchDownsAsSimultaneous)
{
    m_Device.m_lKnapdeckButtonZoneGestureDecoding = 0x100;
    m_Device.m_lKnapdeckSimultaneousTouchThreshold = 100000;
    EXPECT_EQ(Run({Thumb(), Touch(1, 1500, 1000, 2)}, 100), 1);
    EXPECT_EQ(Value(m_Filter.GetOutputPacket(0), QEL_PACKET_X), 1500);
}

TEST_F(GroupPacketFilterTest, UnhiddenGroupsAndConfigurationZeroPassUnchanged)
{
    EXPECT_EQ(Run({Touch(0, 100, 100, 2), Touch(1, 1500, 1000, 2)}, 100), 0);
    EXPECT_EQ(m_Filter.GetOutputCount(), 2u);
    EXPECT_EQ(Value(m_Filter.GetOutputPacket(1), QEL_PACKET_X), 1500);
    m_Filter.SetConfiguration(0);
    EXPECT_EQ(Run({Thumb(), Touch(1, 1500, 1000, 2)}, 200), 0);
}

TEST_F(GroupPacketFilterTest, FillKeepsOnlyFingerPackets)
{
    Run({Touch(0, 100, 100, 1)}, 100, 0);
    EXPECT_EQ(m_Filter.GetOutputCount(), 0u);
    std::vector<SStrokeRow> rows(12, Touch(0, 100, 100, 1));
    rows[11] = Touch(3, 700, 700, 1);
    Run(rows, 200);
    EXPECT_EQ(m_Filter.GetOutputCount(), 1u) << "index 11 is beyond the group";
}
