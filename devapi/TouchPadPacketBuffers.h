// The touchpad object's packet rings: 1024 slots indexed by sequence number, each holding the
// packets (one, or a whole group) that a packet read brought in, and one group record per slot, so
// that a client can look at a packet some time after its number was delivered. Also the fixed
// records that the packet and group reads fill and the requests that produce them.
#pragma once

#include "ApiCodes.h"

#include <cstdint>
#include <pthread.h>

class CTouchPad;

// One packet as a packet read returns it: word k answers item k of kPacketItems.
struct TPpacketBuffer
{
    uint32_t Device;               // 0x0100000A
    uint32_t Echo;                 // the requested sequence, 0 for the newest
    uint32_t FirstFinger;          // finger index asked for in group mode, else 0
    uint32_t SequenceNumber;       // 0x010002C6
    uint32_t TimeStamp;            // 0x010002C7
    uint32_t FingerState;          // 0x010002C8
    uint32_t Width;                // 0x010002CF
    int32_t X;                     // 0x010002D0
    int32_t Y;                     // 0x010002D1
    int32_t Z;                     // 0x010002D2
    int32_t MotionX;               // 0x010002D3
    int32_t MotionY;               // 0x010002D4
    int32_t MotionZ;               // 0x010002D5
    int32_t DeltaX;                // 0x010002D6
    int32_t DeltaY;                // 0x010002D7
    uint32_t RawX;                 // 0x010002DA
    uint32_t RawY;                 // 0x010002DB
    uint32_t RawZ;                 // 0x010002DC
    uint32_t RawW;                 // 0x010002DD
    uint32_t ExtraFingerState;     // 0x010002D9
    uint32_t ExtendedState;        // 0x010002C9
    int32_t WheelDelta;            // 0x010002D8
    int32_t FingerIndex;           // 0x010002DE, as delivered
    uint32_t FilterIndex;          // 0x010002E1
    uint32_t GroupSequenceNumber;  // 0x0100037B
    uint32_t PacketKind;           // 0x0100037C
    uint32_t SuppressFlags;        // 0x010002E0
    uint32_t FingerForce;          // 0x010002E2
    uint32_t RawZCopy;             // 0x010002E3
    uint32_t FingerAttribute1;     // 0x010002CA
    uint32_t FingerAttribute2;     // 0x010002CB
    int32_t NextFinger;            // 0x010002C0

    static const int kWords = 32;
    // The item behind each word; words 0 to 2 are those of the first packet of a full request.
    static const uint32_t kItems[kWords];

    uint32_t* Words() { return reinterpret_cast<uint32_t*>(this); }
    const uint32_t* Words() const { return reinterpret_cast<const uint32_t*>(this); }
};
static_assert(sizeof(TPpacketBuffer) == 128, "a packet record is 32 words");

// One group as a group read returns it.
struct TPgroupBuffer
{
    uint32_t Device;         // 0x0100000A
    uint32_t Echo;           // 0x010002BE
    uint32_t GroupSequence;  // 0x010002C1
    struct
    {
        uint32_t First;      // 0x010002C2
        uint32_t Second;     // 0x010002C3
        uint32_t Cursor;     // 0x010002C4
    } Values[4];

    static const int kWords = 15;
    uint32_t* Words() { return reinterpret_cast<uint32_t*>(this); }
};
static_assert(sizeof(TPgroupBuffer) == 60, "a group record is 15 words");

class CTouchPadPacket
{
public:
    CTouchPadPacket();
    // The owner's packet of the sequence from its rings (-2: the newest, read first); not valid
    // when the ring holds another packet there.
    CTouchPadPacket(CTouchPad* owner, uint32_t sequence);
    virtual ~CTouchPadPacket() {}

    bool RefreshWithSeqNumber(uint32_t sequence);
    // The packet after this one from the owner's rings; with skip, passes over lost numbers up to
    // the last delivered one.
    bool RefreshWithNextPendingPacket(int skip);

    TPpacketBuffer m_Record;
    int m_bValid;
    CTouchPad* m_pOwner;
};

class CTouchPadGroup
{
public:
    CTouchPadGroup();
    virtual ~CTouchPadGroup() {}

    TPgroupBuffer m_Record;
    uint32_t m_ulReserved;
    CTouchPad* m_pOwner;
};

class CTouchPadPacketBuffers
{
public:
    static const uint32_t kSlots = 1024;
    static const uint32_t kSlotMask = kSlots - 1;
    // The packet arrays that clients fill from a slot hold this many packets.
    static const uint32_t kMaxPacketsPerSlot = 11;
    static const uint32_t kGroupRequestWords = 19;

    CTouchPadPacketBuffers();
    virtual ~CTouchPadPacketBuffers();
    CTouchPadPacketBuffers(const CTouchPadPacketBuffers&) = delete;
    CTouchPadPacketBuffers& operator=(const CTouchPadPacketBuffers&) = delete;

    virtual void LockBuffers();
    virtual void UnlockBuffers();

    // Sizes the slots for packetsPerSlot packets (at most kMaxPacketsPerSlot) and, for an owner
    // with packet groups, sets up the group read; the same size again only clears the records.
    bool Initialize(uint32_t packetsPerSlot, int groupSetting, CTouchPad* owner);
    // Forgets every stored sequence number.
    void Reset();

    bool SetPacket(uint32_t slot, uint32_t index, const TPpacketBuffer* record);
    // Stores a whole read: every record takes the device number of the first.
    bool SetPacketGroup(uint32_t slot, TPpacketBuffer* records);
    bool SetGroup(uint32_t slot, const TPgroupBuffer* record);
    bool GetPacket(uint32_t slot, uint32_t index, CTouchPadPacket* packet);
    bool GetPacketGroup(uint32_t slot, CTouchPadPacket* packets);
    bool GetGroup(uint32_t slot, CTouchPadGroup* group);

    uint32_t GetPacketsPerSlot() const { return m_ulPacketsPerSlot; }
    uint32_t GetPacketRequestWords() const { return m_ulPacketRequestWords; }
    uint32_t* GetPacketRequest() { return m_pPacketRequest; }
    TPpacketBuffer* GetPacketRecords() { return m_pPacketRecords; }
    uint32_t* GetGroupRequest() { return m_pGroupRequest; }
    TPgroupBuffer* GetGroupRecord() { return m_pGroupRecord; }

private:
    void FreeSlots();

    uint32_t m_ulPacketsPerSlot;
    uint32_t m_ulPacketRequestWords;
    uint32_t* m_pPacketRequest;
    TPpacketBuffer* m_pPacketRecords;
    CTouchPadPacket* m_pSlots[kSlots];
    int m_iGroupSetting;
    uint32_t m_ulGroupRequestWords;
    uint32_t* m_pGroupRequest;
    TPgroupBuffer* m_pGroupRecord;
    CTouchPadGroup m_Groups[kSlots];
    pthread_mutex_t m_mLock;
};
