// The touchpad pipeline allocates nothing per packet, counted with the benchmarks' allocation
// counter (no timing here). The fake server records the posts: a warm-up of as many packets as
// are counted gives its records their room first.
#include "AllocationCounter.h"
#include "FakeXBridge.h"
#include "TouchPadStroke.h"

#include <gtest/gtest.h>

namespace
{
const uint32_t kPackets = 1100;

uint64_t AllocationsOfStrokes(CStrokeTouchPad& device, bool alongEdge, bool filterOnly)
{
    auto run = [&](uint32_t first) {
        SProcessedPacket packet{};
        for (uint32_t i = first; i < first + kPackets; ++i)
        {
            SRawPacket raw = StrokePacket(i, alongEdge);
            if (filterOnly)
                device.Filter().ProcessPacket(&raw, &packet);
            else
                device.SendPacket(&raw, 1, nullptr, 0);
        }
    };
    run(0);
    CFakeXBridge::ClearPosts();
    const uint64_t before = AllocationCount();
    run(kPackets);
    return AllocationCount() - before;
}
}  // namespace

TEST(TPPipelineAllocationTest, StrokesThroughTheFilterAndThePacketPathAllocateNothing)
{
    struct SCase
    {
        const char* name;
        bool guarded;
        bool alongEdge;
        bool filterOnly;
    } cases[] = {
        {"the filter alone", false, false, true},
        {"the packet path", false, false, false},
        {"with the motion guards along an edge", true, true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStrokeTouchPad device(c.guarded);
        EXPECT_EQ(0u, AllocationsOfStrokes(device, c.alongEdge, c.filterOnly));
    }
}
