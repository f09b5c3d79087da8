// The touchpad pipeline allocates nothing per packet, counted with the benchmarks' allocation
// counter (no timing here).
#include "AllocationCounter.h"
#include "TouchPadStroke.h"

#include <gtest/gtest.h>

TEST(TPPipelineAllocationTest, AStrokeThroughTheFilterAndThePacketPathAllocatesNothing)
{
    CStrokeTouchPad device;
    SProcessedPacket packet{};
    // The first packets may set up what lasts.
    for (uint32_t i = 0; i < 220; ++i)
    {
        SRawPacket raw = StrokePacket(i);
        device.SendPacket(&raw, 1, nullptr, 0);
    }
    const uint64_t before = AllocationCount();
    for (uint32_t i = 220; i < 1320; ++i)
    {
        SRawPacket raw = StrokePacket(i);
        ASSERT_EQ(1, device.Filter().ProcessPacket(&raw, &packet));
        raw = StrokePacket(i);
        device.SendPacket(&raw, 1, nullptr, 0);
    }
    EXPECT_EQ(0u, AllocationCount() - before);
}
