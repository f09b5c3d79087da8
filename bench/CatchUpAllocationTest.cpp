// A client catching up on a touchpad's packets allocates nothing per packet once warm, whether it
// reads the mapped queue or asks the driver packet by packet: the device API's request call and the
// driver's answering side (its kernel server, request decoder and packet cursor) reuse their
// buffers. The driver and its touchpad run in this process behind the kernel server; the counter
// sees both sides. No timing here.
#include "AllocationCounter.h"
#include "LocalDriverFeed.h"
#include "ProcessedItemQueue.h"
#include "TempRoot.h"
#include "TouchPad.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
const uint32_t kPackets = 640;

class CatchUpAllocationTest : public TempRootTest
{
};

// Reads every packet of the queue by number; the numbers it got wrong.
uint32_t ReadAll(CTouchPad& pad)
{
    uint32_t wrong = 0;
    for (uint32_t i = 1; i <= kPackets; ++i)
        wrong += pad.GetPacket(i) != static_cast<int32_t>(i);
    return wrong;
}
}  // namespace

TEST_F(CatchUpAllocationTest, ReadingEveryQueuedPacketAgainAllocatesNothing)
{
    for (const bool shared : {true, false})
    {
        SCOPED_TRACE(shared ? "from the mapped queue" : "by request");
        CLocalDriverFeed driver;
        ASSERT_TRUE(driver.IsReady());
        driver.SendPackets(kPackets, 0, 10);
        // Without the queue file the client can only ask the driver.
        if (!shared)
        {
            ASSERT_EQ(0, unlink(CProcessedItemQueue::ConstructSharedQueueFilename(0, eQueuePackets).c_str()));
        }
        CTouchPad pad(0);
        ASSERT_EQ(shared, pad.PacketQueue().IsShared());
        ASSERT_EQ(0u, ReadAll(pad));
        const uint64_t before = AllocationCount();
        EXPECT_EQ(0u, ReadAll(pad));
        EXPECT_EQ(0u, AllocationCount() - before);
    }
}
