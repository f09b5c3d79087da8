#include "ProcessedPacket.h"

#include "ApiCodes.h"

#include <cstring>

namespace
{
struct SPacketField
{
    uint32_t item;
    uint32_t offset;
};

constexpr SPacketField kPacketFields[] = {
    {ITEM_PACKET_SEQUENCE, offsetof(SProcessedPacket, SequenceNumber)},
    {ITEM_PACKET_TIME_STAMP, offsetof(SProcessedPacket, TimeStamp)},
    {ITEM_PACKET_FINGER_STATE, offsetof(SProcessedPacket, FingerState)},
    {ITEM_PACKET_EXTENDED_STATE, offsetof(SProcessedPacket, ExtendedState)},
    {ITEM_PACKET_FINGER_ATTRIBUTE1, offsetof(SProcessedPacket, FingerAttribute1)},
    {ITEM_PACKET_FINGER_ATTRIBUTE2, offsetof(SProcessedPacket, FingerAttribute2)},
    {ITEM_PACKET_W, offsetof(SProcessedPacket, W)},
    {ITEM_PACKET_X, offsetof(SProcessedPacket, X)},
    {ITEM_PACKET_Y, offsetof(SProcessedPacket, Y)},
    {ITEM_PACKET_Z, offsetof(SProcessedPacket, Z)},
    {ITEM_PACKET_MOTION_X, offsetof(SProcessedPacket, MotionX)},
    {ITEM_PACKET_MOTION_Y, offsetof(SProcessedPacket, MotionY)},
    {ITEM_PACKET_MOTION_Z, offsetof(SProcessedPacket, MotionZ)},
    {ITEM_PACKET_DELTA_X, offsetof(SProcessedPacket, DeltaX)},
    {ITEM_PACKET_DELTA_Y, offsetof(SProcessedPacket, DeltaY)},
    {ITEM_PACKET_WHEEL_DELTA, offsetof(SProcessedPacket, WheelDelta)},
    {ITEM_PACKET_EXTRA_FINGER_STATE, offsetof(SProcessedPacket, ExtraFingerState)},
    {ITEM_PACKET_RAW_X, offsetof(SProcessedPacket, RawX)},
    {ITEM_PACKET_RAW_Y, offsetof(SProcessedPacket, RawY)},
    {ITEM_PACKET_RAW_Z, offsetof(SProcessedPacket, RawZ)},
    {ITEM_PACKET_RAW_W, offsetof(SProcessedPacket, RawW)},
    {ITEM_PACKET_FINGER_INDEX, offsetof(SProcessedPacket, FingerIndex)},
    {ITEM_PACKET_SUPPRESS_FLAGS, offsetof(SProcessedPacket, SuppressFlags)},
    {ITEM_PACKET_FILTER_INDEX, offsetof(SProcessedPacket, FilterIndex)},
    {ITEM_PACKET_FINGER_FORCE, offsetof(SProcessedPacket, FingerForce)},
    {ITEM_PACKET_RAW_Z_COPY, offsetof(SProcessedPacket, RawZCopy)},
    {ITEM_PACKET_GROUP, offsetof(SProcessedPacket, GroupSequenceNumber)},
    {ITEM_PACKET_KIND, offsetof(SProcessedPacket, PacketKind)},
};


// The offsets by item over the run of packet-read items, -1 in its gaps: one look-up per item,
// since a packet read asks for some thirty of them for each packet.
const uint32_t kFirstRunItem = ITEM_PACKET_SEQUENCE;
const uint32_t kLastRunItem = ITEM_PACKET_RAW_Z_COPY;

struct SPacketFieldRun
{
    int offsets[kLastRunItem - kFirstRunItem + 1];

    constexpr SPacketFieldRun() : offsets()
    {
        for (int& offset : offsets)
            offset = -1;
        for (const SPacketField& field : kPacketFields)
            if (field.item >= kFirstRunItem && field.item <= kLastRunItem)
                offsets[field.item - kFirstRunItem] = static_cast<int>(field.offset);
    }
};

constexpr SPacketFieldRun kPacketFieldRun;
}  // namespace

int PacketFieldOffset(uint32_t item)
{
    if (item >= kFirstRunItem && item <= kLastRunItem)
        return kPacketFieldRun.offsets[item - kFirstRunItem];
    // The few items beyond the run.
    for (const SPacketField& field : kPacketFields)
        if (field.item == item)
            return static_cast<int>(field.offset);
    return -1;
}

void SProcessedPacket::MakeButtonsOnly()
{
    SProcessedPacket kept;
    std::memset(&kept, 0, sizeof kept);
    kept.SequenceNumber = SequenceNumber;
    kept.TimeStamp = TimeStamp;
    kept.FingerState = FingerState & kProcessedButtonMask;
    kept.ExtendedState = ExtendedState;
    kept.GroupSequenceNumber = GroupSequenceNumber;
    kept.PacketKind = PacketKind;
    *this = kept;
}

void SProcessedGroup::SetValues(uint32_t forceSensorCount, const uint32_t* first, const uint32_t* second)
{
    uint32_t count = forceSensorCount & 0xF;
    if (count > kGroupValueCount)
        count = kGroupValueCount;
    for (uint32_t i = 0; i < count; ++i)
    {
        FirstValues[i] = first ? first[i] : 0;
        SecondValues[i] = second ? second[i] : 0;
    }
}
