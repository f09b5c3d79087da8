// The packet watcher's check of a shared-memory record against the same packet asked of the real
// driver (hosted in another process) by request.
#include "HostedDriverClient.h"
#include "PacketWatcher.h"
#include "TempRoot.h"
#include "TouchPad.h"

class PacketWatcherTest : public TempRootTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Client.Start(error)) << error;
    }
    void TearDown() override { m_Client.Stop(); }

    // The record of sequence as read from the mapped queue into the pad's ring.
    static TPpacketBuffer Mapped(CTouchPad& pad, uint32_t sequence)
    {
        EXPECT_EQ(static_cast<int32_t>(sequence), pad.GetPacket(sequence));
        CTouchPadPacket packet(&pad, sequence);
        EXPECT_TRUE(packet.m_bValid);
        return packet.m_Record;
    }

    CHostedDriverClient m_Client;
};

TEST_F(PacketWatcherTest, AnOlderPacketIsComparedWithItselfAfterAReadOfTheNewest)
{
    ASSERT_TRUE(m_Client.Host().SendPackets(3, 0, 100));
    CTouchPad pad(0);
    ASSERT_TRUE(pad.PacketQueue().IsShared());
    const TPpacketBuffer first = Mapped(pad, 1);
    // As the feed does when woken: the newest read leaves its request behind as the last one.
    ASSERT_EQ(3, pad.GetPacket(0));
    EXPECT_EQ("", CompareWithRequest(pad, first));
    EXPECT_EQ("", CompareWithRequest(pad, Mapped(pad, 2)));
}

TEST_F(PacketWatcherTest, ADifferenceNamesTheWordsAndWhetherTheQueueEntryChanged)
{
    ASSERT_TRUE(m_Client.Host().SendPackets(2, 0, 100));
    CTouchPad pad(0);
    TPpacketBuffer copy = Mapped(pad, 2);
    // A copy that no longer matches the entry, as one taken before the driver changed it would.
    const int32_t x = copy.X;
    copy.X = x + 1;
    copy.ExtendedState ^= eESMotionSuppressed;
    char expected[200];
    std::snprintf(expected, sizeof(expected),
                  "differ   seq 2: X shared 0x%08X request 0x%08X ExtendedState shared 0x%08X request 0x%08X; "
                  "shared again: as the request",
                  static_cast<uint32_t>(x + 1), static_cast<uint32_t>(x), copy.ExtendedState,
                  copy.ExtendedState ^ eESMotionSuppressed);
    EXPECT_EQ(expected, CompareWithRequest(pad, copy));
}
