#include "ProcessedPacket.h"

#include <cstring>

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
