#include "Packets.h"

#include <cstring>

namespace
{
// Places of an extended W packet's time stamp and status, counted from its own first word.
size_t ExtTimeStampOffset(uint32_t subType)
{
    switch (subType)
    {
    case eExtPacketSecondaryFinger:
        return 32;
    case eExtPacketFingerCount:
        return 16;
    default:
        return 20;
    }
}

uint32_t LoadWord(const void* base, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof value);
    return value;
}

void StoreWord(void* base, size_t offset, uint32_t value)
{
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof value);
}

uint32_t* WordAt(void* base, size_t offset)
{
    return reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(base) + offset);
}

const uint32_t* WordAt(const void* base, size_t offset)
{
    return reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(base) + offset);
}
}  // namespace

size_t SRawPacket::TimeStampOffset(uint32_t type, uint32_t subType)
{
    switch (type)
    {
    case ePacketAbsolute:
        return 32;
    case ePacketExtendedWMode:
        return 4 + ExtTimeStampOffset(subType);
    case ePacketUninterpreted:
        return 12;
    case ePacketTrundix:
        return 20;
    default:
        // Relative, and any kind value outside the list.
        return 16;
    }
}

size_t SRawPacket::StatusOffset(uint32_t type, uint32_t subType)
{
    switch (type)
    {
    case ePacketAbsolute:
        return 36;
    case ePacketExtendedWMode:
        return 4 + ExtTimeStampOffset(subType) + 4;
    case ePacketUninterpreted:
        return 20;
    case ePacketTrundix:
        return 24;
    default:
        return 20;
    }
}

uint32_t* SRawPacket::SetPacketType(EPacketType type)
{
    const uint32_t oldType = PacketType;
    const uint32_t subType = ExtendedW.SubType;
    const uint32_t timeStamp = LoadWord(this, TimeStampOffset(oldType, subType));
    const uint32_t status = LoadWord(this, StatusOffset(oldType, subType));
    PacketType = type;
    StoreWord(this, TimeStampOffset(type, subType), timeStamp);
    StoreWord(this, StatusOffset(type, subType), status);
    return Status();
}

uint32_t* SRawPacket::Status() { return WordAt(this, StatusOffset(PacketType, ExtendedW.SubType)); }

const uint32_t* SRawPacket::Status() const { return WordAt(this, StatusOffset(PacketType, ExtendedW.SubType)); }

uint32_t* SRawPacket::TimeStamp() { return WordAt(this, TimeStampOffset(PacketType, ExtendedW.SubType)); }

const uint32_t* SRawPacket::TimeStamp() const
{
    return WordAt(this, TimeStampOffset(PacketType, ExtendedW.SubType));
}

void SRawPacket::MakeButtonsOnly()
{
    if (PacketType != ePacketAbsolute)
        return;
    Absolute.W = 0;
    Absolute.X = 0;
    Absolute.Y = 0;
    Absolute.Z = 0;
    Absolute.Status &= eRawButtonMask;
}

uint32_t* SExtendedWModePacket::SetExtPacketSubType(EExtPacketSubType subType)
{
    const uint32_t timeStamp = LoadWord(this, ExtTimeStampOffset(SubType));
    const uint32_t status = LoadWord(this, ExtTimeStampOffset(SubType) + 4);
    SubType = subType;
    StoreWord(this, ExtTimeStampOffset(subType), timeStamp);
    StoreWord(this, ExtTimeStampOffset(subType) + 4, status);
    return Status();
}

uint32_t* SExtendedWModePacket::Status() { return WordAt(this, ExtTimeStampOffset(SubType) + 4); }

uint32_t* SExtendedWModePacket::TimeStamp() { return WordAt(this, ExtTimeStampOffset(SubType)); }
