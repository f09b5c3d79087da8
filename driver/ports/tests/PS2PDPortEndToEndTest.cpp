// The emulated touchpad's reports, read from its terminal and handed byte by byte to the byte port's
// log and the PS/2 device port's packetizer as the X path does, end in the pointing devices' shared
// queues: the touchpad's own packets in the touchpad's, its guest's in the guest's, and a client's
// feed semaphore is posted for each queued packet.
#include "../../core/tests/PacketPathFixture.h"
#include "../../core/tests/SemaphoreClient.h"

#include "EmulatedPS2Touchpad.h"
#include "OsPS2Port.h"
#include "PS2PDPort.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
using Touchpad = CEmulatedPS2Touchpad;
using Bytes = std::vector<uint8_t>;

class PS2EndToEndTest : public PacketPathTest
{
protected:
    void TearDown() override
    {
        if (m_iFd >= 0)
            close(m_iFd);
        PacketPathTest::TearDown();
    }

    // Reads what the device sent, up to count bytes within a generous bound, and hands each byte
    // on as the X path does.
    size_t Feed(ChwPS2PDPort& port, size_t count)
    {
        size_t fed = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fed < count && std::chrono::steady_clock::now() < deadline)
        {
            pollfd readable = {m_iFd, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0)
                continue;
            uint8_t bytes[64];
            const ssize_t got = read(m_iFd, bytes, sizeof(bytes));
            for (ssize_t i = 0; i < got; ++i)
            {
                port.GetPS2Port()->LogData(bytes[i], 0x3D);
                port.ProcessData(bytes[i], 0);
            }
            fed += got > 0 ? static_cast<size_t>(got) : 0;
        }
        return fed;
    }

    Touchpad m_Pad;
    int m_iFd = -1;
};

TEST_F(PS2EndToEndTest, TheStreamFillsTheQueuesInOrderAndPostsTheFeed)
{
    CPacketPathDevice* host = MakeDevice(edtTouchPad, 1);
    host->SetUpQueues(64);
    host->m_ulPacketFormat = PS2_PACKET_FORMAT_NEW_ABSOLUTE;
    host->m_ulF9 = 1;
    CPacketPathDevice* guest = MakeDevice(edtStandard, 1);
    guest->SetUpQueues(64);
    host->SetPassThruLink(guest);
    guest->SetParentLink(host);
    CSemaphoreClient feed(UniqueSemaphoreNumber(1));
    ASSERT_TRUE(feed.Ready());
    ASSERT_EQ(API_SUCCESS, host->GetFeedList().SetEvent(1, feed.Number()));
    ASSERT_EQ(API_SUCCESS, host->GetFeedList().SetFlags(1, FEED_ENABLED | FEED_POST_ON_EVENTS));

    m_iFd = open(m_Pad.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(m_iFd, 0);
    ChwPS2PDPort port(m_pDriver.get(), host);
    host->SetPort(&port);
    port.ConnectSlavePointingDevice(guest);
    CosHardwareInfo info{};
    info.Fd = m_iFd;
    info.PortInfo.PortType = ePortPS2;
    port.SetPortInfo(&info.PortInfo);
    ASSERT_EQ(1, port.StartDevice(&info));
    ASSERT_EQ(1, port.ConfigurePort(CPDPort::ePortStateCommands));
    ASSERT_EQ(1, port.ConfigurePort(CPDPort::ePortStateData));

    Bytes stream;
    for (uint32_t i = 0; i < 5; ++i)
    {
        if (i == 3)
        {
            Touchpad::SGuestReport move;
            move.dx = 7;
            move.dy = -3;
            const Bytes wrapped = Touchpad::GuestReport(move);
            stream.insert(stream.end(), wrapped.begin(), wrapped.end());
        }
        Touchpad::SAbsoluteReport report;
        report.x = 1000 + i * 10;
        report.y = 2000 + i;
        report.z = 40;
        const Bytes bytes = Touchpad::AbsoluteReport(report);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    m_Pad.SendToHost(stream);
    ASSERT_EQ(stream.size(), Feed(port, stream.size()));

    CProcessedPacketQueue& queue = host->GetPacketQueue();
    ASSERT_EQ(5u, queue.GetNewestSequence());
    for (uint32_t n = 1; n <= 5; ++n)
    {
        const SProcessedPacket* packet = queue.FindQPacket(n, 0);
        ASSERT_NE(nullptr, packet);
        EXPECT_EQ(static_cast<int32_t>(1000 + (n - 1) * 10), packet->X) << n;
        EXPECT_EQ(static_cast<int32_t>(2000 + n - 1), packet->Y) << n;
    }
    EXPECT_EQ(5, feed.Count());

    CProcessedPacketQueue& guestQueue = guest->GetPacketQueue();
    ASSERT_EQ(1u, guestQueue.GetNewestSequence());
    EXPECT_EQ(7, guestQueue.FindQPacket(1, 0)->DeltaX);
    EXPECT_EQ(-3, guestQueue.FindQPacket(1, 0)->DeltaY);

    // Every byte went into the packet log in the data state.
    uint32_t word = 0;
    size_t logged = 0;
    while (port.GetPS2Port()->GetPacketLogger()->GetKTLControlData(word))
        logged += (word >> 8 & 3) == CKbcTransactionInfo::ePortData;
    EXPECT_GE(logged, stream.size());
    host->SetPort(nullptr);
}
}  // namespace
