// The processed packet a filter makes of each raw packet and the group record of one moment's
// packets: the entries of the shared queues that client processes map and the fields that packet
// reads return, so their layouts and every bit of their words are fixed byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

// Button part of a processed packet's FingerState; a buttons-only post keeps exactly these bits.
const uint32_t kProcessedButtonMask = 0x3000003F;

// PacketKind of a processed packet.
enum EProcessedPacketKind : uint32_t
{
    ePacketKindNone = 0,
    ePacketKindFinger = 1,
    ePacketKindFingerCount = 2,
    ePacketKindSynthetic = 3,
    ePacketKindInterpolated = 4,
    ePacketKindEncodedFinger = 5,
    ePacketKindCorrection = 6,
    ePacketKindScratch = 7,
};

// ExtendedState bits that the driver core sets or reads.
enum EProcessedExtendedState : uint32_t
{
    eExtStateNeedsFingerOnKnapdeck = 0x8,
    eExtStateMotionSuppressed = 0x40000,
    eExtStateSwitcherSuppressed = 0x80000,
    eExtStateFiltersSwapped = 0x100000,
};

// SuppressFlags bits that the driver core sets or reads (posting flags).
enum EProcessedPostingFlags : uint32_t
{
    ePostInterpolatedCountDiffers = 0x02,
    ePostNeverToOS = 0x08,
    ePostHorizontalWheel = 0x40,
    ePostInjectedBit31 = 0x80,
};

// 140 bytes, 35 words: the filter's output and the entry of the shared packet queues.
struct SProcessedPacket
{
    uint32_t SequenceNumber;       // 0
    uint32_t TimeStamp;            // 4
    uint32_t OSButtons;            // 8: buttons for the X server
    int32_t DeltaX;                // 12: pointer motion for the X server
    int32_t DeltaY;                // 16
    int32_t WheelDelta;            // 20: negative up; horizontal with SuppressFlags 0x40
    uint32_t FingerState;          // 24: button part kProcessedButtonMask
    int32_t X;                     // 28
    int32_t Y;                     // 32
    int32_t Z;                     // 36
    uint32_t Z2;                   // 40: filter word
    int32_t MotionX;               // 44: change since the filter's previous packet
    int32_t MotionY;               // 48
    int32_t MotionZ;               // 52
    int32_t MotionZ2;              // 56: filter word
    uint32_t RawX;                 // 60: as the device reported them
    uint32_t RawY;                 // 64
    uint32_t RawZ;                 // 68
    uint32_t RawW;                 // 72: the raw packet's control-bar value
    uint32_t W;                    // 76
    uint32_t ExtraFingerState;     // 80: low byte the finger count
    uint32_t PacketFlags;          // 84: filter words 84 to 92
    int32_t MappedX;               // 88
    int32_t MappedY;               // 92
    uint32_t ExtendedState;        // 96: EProcessedExtendedState and the filters' bits
    uint32_t FilterWord;           // 100
    int32_t FingerIndex;           // 104: -1 never goes to the X server
    uint32_t FilterIndex;          // 108: per-finger filter that made the packet
    uint32_t GroupSequenceNumber;  // 112
    uint32_t PacketKind;           // 116: EProcessedPacketKind
    uint32_t SuppressFlags;        // 120: posting flags
    uint32_t FingerForce;          // 124: filter value
    uint32_t RawZCopy;             // 128: filter value
    uint32_t FingerAttribute1;     // 132: the raw packet's attribute words
    uint32_t FingerAttribute2;     // 136

    // A buttons-only post keeps the sequence and group numbers, time stamp, the button part of
    // FingerState, ExtendedState and PacketKind; every other byte becomes zero.
    void MakeButtonsOnly();
};

// Largest number of per-sensor values a group record holds.
const uint32_t kGroupValueCount = 4;

// 36 bytes: the entry of the shared group queue.
struct SProcessedGroup
{
    uint32_t GroupSequenceNumber;            // 0
    uint32_t FirstValues[kGroupValueCount];  // 4 to 19
    uint32_t SecondValues[kGroupValueCount]; // 20 to 35

    // Writes the first n values of each array, n the low four bits of the force-sensor count but
    // never more than the record holds.
    void SetValues(uint32_t forceSensorCount, const uint32_t* first, const uint32_t* second);
};

static_assert(sizeof(SProcessedPacket) == 140, "processed packet");
static_assert(offsetof(SProcessedPacket, SequenceNumber) == 0 && offsetof(SProcessedPacket, TimeStamp) == 4 &&
                  offsetof(SProcessedPacket, OSButtons) == 8 && offsetof(SProcessedPacket, DeltaX) == 12 &&
                  offsetof(SProcessedPacket, DeltaY) == 16 && offsetof(SProcessedPacket, WheelDelta) == 20 &&
                  offsetof(SProcessedPacket, FingerState) == 24 && offsetof(SProcessedPacket, X) == 28 &&
                  offsetof(SProcessedPacket, Y) == 32 && offsetof(SProcessedPacket, Z) == 36 &&
                  offsetof(SProcessedPacket, Z2) == 40 && offsetof(SProcessedPacket, MotionX) == 44 &&
                  offsetof(SProcessedPacket, MotionY) == 48 && offsetof(SProcessedPacket, MotionZ) == 52 &&
                  offsetof(SProcessedPacket, MotionZ2) == 56 && offsetof(SProcessedPacket, RawX) == 60 &&
                  offsetof(SProcessedPacket, RawY) == 64 && offsetof(SProcessedPacket, RawZ) == 68 &&
                  offsetof(SProcessedPacket, RawW) == 72 && offsetof(SProcessedPacket, W) == 76 &&
                  offsetof(SProcessedPacket, ExtraFingerState) == 80,
              "processed packet layout, words 0 to 80");
static_assert(offsetof(SProcessedPacket, PacketFlags) == 84 && offsetof(SProcessedPacket, MappedX) == 88 &&
                  offsetof(SProcessedPacket, MappedY) == 92 && offsetof(SProcessedPacket, ExtendedState) == 96 &&
                  offsetof(SProcessedPacket, FilterWord) == 100 && offsetof(SProcessedPacket, FingerIndex) == 104 &&
                  offsetof(SProcessedPacket, FilterIndex) == 108 &&
                  offsetof(SProcessedPacket, GroupSequenceNumber) == 112 &&
                  offsetof(SProcessedPacket, PacketKind) == 116 && offsetof(SProcessedPacket, SuppressFlags) == 120 &&
                  offsetof(SProcessedPacket, FingerForce) == 124 && offsetof(SProcessedPacket, RawZCopy) == 128 &&
                  offsetof(SProcessedPacket, FingerAttribute1) == 132 &&
                  offsetof(SProcessedPacket, FingerAttribute2) == 136,
              "processed packet layout, words 84 to 136");

static_assert(sizeof(SProcessedGroup) == 36, "group record");
static_assert(offsetof(SProcessedGroup, GroupSequenceNumber) == 0 && offsetof(SProcessedGroup, FirstValues) == 4 &&
                  offsetof(SProcessedGroup, SecondValues) == 20,
              "group record layout");
