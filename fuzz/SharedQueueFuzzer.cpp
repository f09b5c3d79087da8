// The driver's shared packet and group queues as a client reads them: any file content, read
// through the queue classes and through the touchpad object's packet reads that fill its rings.
#include "FuzzInput.h"

#include "ProcessedItemQueue.h"
#include "TempRoot.h"
#include "TouchPad.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace
{
const int kDevice = 0;

CScopedTempRoot* g_pRoot = nullptr;
volatile uint32_t g_Sink;

void WriteQueueFile(EQueueType type, const std::vector<uint8_t>& bytes)
{
    std::ofstream(CProcessedItemQueue::ConstructSharedQueueFilename(kDevice, type), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A client's touchpad object on the queue files, as its feed sets it up.
class CQueueReadingTouchPad : public CTouchPad
{
public:
    CQueueReadingTouchPad() : CTouchPad(kDevice) {}

    void SetUp(bool groups, uint32_t packetsPerSlot, uint32_t fingers, uint32_t groupSetting)
    {
        m_ulDevice = kDevice;
        m_ulFeedFlags = groups ? TP_FEED_GROUPS : 0;
        m_Cache.m_ulWords[72] = fingers;
        m_Cache.m_ulWords[74] = groupSetting;
        m_PacketQueue.Initialize(0, kDevice, 1, 1, eQueuePackets);
        m_GroupQueue.Initialize(0, kDevice, 1, 1, eQueueGroups);
        m_Rings.Initialize(packetsPerSlot, static_cast<int>(groupSetting), this);
    }

    void Read(uint32_t sequence)
    {
        GetPacket(sequence);
        CTouchPadPacket packets[CTouchPadPacketBuffers::kMaxPacketsPerSlot];
        CTouchPadGroup group;
        GetPacketGroup(sequence, packets);
        GetGroup(sequence, packets, &group);
        CTouchPadPacket next(this, sequence);
        next.RefreshWithNextPendingPacket(sequence & 1);
        g_Sink = static_cast<uint32_t>(packets[0].m_Record.X) ^ group.m_Record.GroupSequence;
    }
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pRoot = new CScopedTempRoot;
    g_pRoot->Prepare("/tmp/queues");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    CFuzzInput in(data, size);
    const bool groups = in.Flag();
    const uint32_t packetsPerSlot = 1 + in.Below(CTouchPadPacketBuffers::kMaxPacketsPerSlot - 1);
    const uint32_t fingers = in.Below(12);
    const uint32_t groupSetting = in.Below(2);
    uint32_t sequences[6];
    for (uint32_t& sequence : sequences)
        sequence = in.Word();
    const int32_t finger = static_cast<int32_t>(in.Word());
    WriteQueueFile(eQueueGroups, in.Run(16 * 1024));
    WriteQueueFile(eQueuePackets, in.Rest());

    // The queue classes alone.
    {
        CProcessedPacketQueue packets;
        CProcessedGroupQueue groupQueue;
        packets.Initialize(0, kDevice, 1, 1, eQueuePackets);
        groupQueue.Initialize(0, kDevice, 1, 1, eQueueGroups);
        g_Sink = packets.GetCapacity() ^ packets.GetNewestSequence() ^ packets.GetNewestGroup();
        for (uint32_t sequence : sequences)
        {
            // Each entry found is read, as a client reads it.
            SProcessedPacket copy;
            g_Sink = static_cast<uint32_t>(packets.FindQPacket(sequence, 0)->X) ^
                     static_cast<uint32_t>(packets.FindQPacket(sequence, 1)->Y) ^
                     static_cast<uint32_t>(packets.FindQPrimaryPacket(sequence)->Z) ^
                     static_cast<uint32_t>(packets.FindQGroupPacket(sequence, finger)->X) ^
                     static_cast<uint32_t>(packets.FindQGroupPacket(sequence, 0)->Y) ^
                     static_cast<uint32_t>(packets.CopyQPacket(sequence, &copy)) ^
                     groupQueue.FindQGroup(sequence)->GroupSequenceNumber;
        }
    }

    // Through the touchpad object's reads.
    CQueueReadingTouchPad touchPad;
    touchPad.SetUp(groups, packetsPerSlot, fingers, groupSetting);
    for (uint32_t sequence : sequences)
        touchPad.Read(sequence);
    touchPad.Read(0);
    touchPad.Read(0xFFFFFFFE);
    return 0;
}
