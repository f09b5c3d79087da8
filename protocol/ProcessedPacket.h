// The processed packet a filter makes of each raw packet and the group record of one moment's
// packets: the entries of the shared queues that client processes map and the fields that packet
// reads return, so their layouts and every bit of their words are fixed byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

// FingerState: the buttons and what the filter made of the finger and its taps.
enum EFingerState : uint32_t
{
    // The buttons as the device reports them, the actions the filter decided for them, and what
    // went to the X server.
    eFSLeftButton = 0x1,
    eFSRightButton = 0x2,
    eFSMiddleButton = 0x4,
    eFSLeftAction = 0x8,
    eFSRightAction = 0x10,
    eFSMiddleAction = 0x20,
    eFSLeftPosted = 0x40,
    eFSRightPosted = 0x80,
    eFSMiddlePosted = 0x100,
    eFSProximity = 0x200,        // Z above the proximity level
    eFSTouching = 0x400,         // Z at or above the touch threshold; a control bar's second sensor
    eFSFingerDown = 0x2000,      // a finger on the pad; a control bar's first sensor
    eFSTapCandidate = 0x4000,    // the touch so far could still be a tap
    eFSClientButton15 = 0x8000,  // the raw status's client button 15
    eFSTapClick = 0x10000,       // a tap's click (the left button's action)
    eFSDragButton = 0x20000,     // tap-and-hold drag
    eFSLockButton = 0x40000,     // locking drag
    // A click decoded as the left, right or middle button (a tap, a press or a stick click).
    eFSLeftDecoded = 0x80000,
    eFSRightDecoded = 0x100000,
    eFSMiddleDecoded = 0x200000,
    eFSMotion = 0x400000,
    eFSLargeMotion = 0x800000,
    // A corner tap or touch.
    eFSTopLeftTap = 0x1000000,
    eFSTopRightTap = 0x2000000,
    eFSBottomLeftTap = 0x4000000,
    eFSBottomRightTap = 0x8000000,
    eFSUpButton = 0x10000000,
    eFSDownButton = 0x20000000,
    eFSTwoFingerTap = 0x40000000,
    eFSThreeFingerTap = 0x80000000,
};

constexpr uint32_t kFingerStateCornerTaps = eFSTopLeftTap | eFSTopRightTap | eFSBottomLeftTap | eFSBottomRightTap;
// The corner tap bits by corner: top-left, top-right, bottom-left, bottom-right.
constexpr uint32_t kCornerTapBits[4] = {eFSTopLeftTap, eFSTopRightTap, eFSBottomLeftTap, eFSBottomRightTap};
// The button part of FingerState; a buttons-only post keeps exactly these bits.
constexpr uint32_t kProcessedButtonMask = eFSLeftButton | eFSRightButton | eFSMiddleButton | eFSLeftAction |
                                          eFSRightAction | eFSMiddleAction | eFSUpButton | eFSDownButton;

// ExtendedState: the extended buttons and the marks the filters and the driver core set.
enum EExtendedState : uint32_t
{
    // Extended buttons 1 to 8 down.
    eESExtendedButton1 = 0x1,
    eESExtendedButton2 = 0x2,
    eESExtendedButton3 = 0x4,
    eESExtendedButton4 = 0x8,
    eESExtendedButton5 = 0x10,
    eESExtendedButton6 = 0x20,
    eESExtendedButton7 = 0x40,
    eESExtendedButton8 = 0x80,
    eESNoPosition = 0x100,       // the finger's place is not known yet
    eESRepeatedPacket = 0x200,   // the raw packet came again (the raw status's repeat mark)
    eESButton4 = 0x400,
    eESButton5 = 0x800,
    eESButton4Action = 0x1000,
    eESButton5Action = 0x2000,
    eESButton4Posted = 0x4000,
    eESButton5Posted = 0x8000,
    eESMomentum = 0x10000,            // momentum running
    eESNearKeyPress = 0x20000,
    eESMotionSuppressed = 0x40000,
    eESSwitcherSuppressed = 0x80000,  // the working-device switcher holds the pad back for the stick
    eESFiltersSwapped = 0x100000,     // made by the other finger's filter: the delivered index is the other
    eESPalmDelay = 0x200000,          // a palm delay violation: the packet takes part in no click
    eESSystemCtrlKey = 0x400000,      // the system Ctrl key is down
    eESTapDecoded = 0x800000,         // this packet decoded a tap
    eESInLeftButtonArea = 0x1000000,
    eESInRightButtonArea = 0x2000000,
    eESInRestingZone = 0x40000000,    // the finger lies in a resting-finger zone
    eESStayedInButtonArea = 0x80000000,  // the touch began and ended inside one button area
};

constexpr uint32_t kExtendedStateExtendedButtons = 0xFF;
// Every mark of a finger's area (0x04000000 to 0x20000000 are kept for further areas).
constexpr uint32_t kExtendedStateAreaMarks = 0x7F000000;

// SuppressFlags: what the filters held back and how the packet is to be posted.
enum ESuppressFlags : uint32_t
{
    eSFPalmViolation = 0x1,   // near a key press or a palm: the packet takes part in no click
    eSFMotion = 0x2,          // the packet's motion is held back
    eSFFourFingerTap = 0x4,
    eSFNeverToOS = 0x8,       // the packet goes to the clients only
    eSFOnePalmOneFinger = 0x10,
    eSFDoubleTapToggle = 0x20,  // the top-left double tap that switches the device
    eSFHorizontalWheel = 0x40,
    eSFInjectedMark = 0x80,   // bit 31 of a relative injection, passed on to the clients
    eSFJump = 0x100,          // a jump of the finger's place
    eSFTouchDown = 0x200,     // motion held back in the touch-down window
    eSFFingersLanding = 0x400,  // motion held back while more fingers land
    eSFTopRightExtraTap = 0x2000000,  // a top-right corner tap whose action goes to the clients
};

constexpr uint32_t kSuppressFlagsHeldBackAtTouchDown = eSFTouchDown | eSFFingersLanding;

// The button part of ExtendedState.
constexpr uint32_t kExtendedStateButtonPart = kExtendedStateExtendedButtons | eESButton4 | eESButton5 |
                                              eESButton4Action | eESButton5Action | eESButton4Posted |
                                              eESButton5Posted;

// ButtonState: a packet's buttons as one word for the clients, made of the button parts of
// FingerState and ExtendedState.
enum EButtonState : uint32_t
{
    eBSLeftButton = 0x1,
    eBSRightButton = 0x2,
    eBSMiddleButton = 0x4,
    eBSUpButton = 0x10,
    eBSDownButton = 0x20,
    eBSButton4 = 0x40,
    eBSButton5 = 0x80,
    eBSExtendedButton1 = 0x100,
    eBSLeftPosted = 0x10000,
    eBSRightPosted = 0x20000,
    eBSMiddlePosted = 0x40000,
    eBSButton4Posted = 0x80000,
    eBSLeftAction = 0x100000,
    eBSRightAction = 0x200000,
    eBSMiddleAction = 0x400000,
    eBSButton4Action = 0x800000,
    eBSButton5Posted = 0x1000000,
    eBSButton5Action = 0x2000000,
};

constexpr uint32_t kButtonStateExtendedButtons = 0xFF00;  // extended buttons 1 to 8

// PacketFlags: the mapped position, and the kind of a packet a filter made itself.
enum EPacketFlags : uint32_t
{
    ePFMappedPosition = 0x1,  // MappedX and MappedY hold the finger's place in the mapping
    ePFSynthetic = 0x2,       // made by a filter (a chord, a release, the end of momentum)
    ePFUnroll = 0x4,          // a stick filter's unrolled click
};

// OSButtons: the X buttons 1, 3, 2, 6 and 7.
enum EOSButtons : uint32_t
{
    eOSButton1 = 0x20,
    eOSButton3 = 0x10,
    eOSButton2 = 0x08,
    eOSButton6 = 0x04,
    eOSButton7 = 0x02,
};

// PacketKind of a processed packet.
enum EProcessedPacketKind : uint32_t
{
    ePacketKindNone = 0,
    ePacketKindFinger = 1,
    ePacketKindFingerCount = 2,
    ePacketKindSynthetic = 3,
    ePacketKindInterpolated = 4,  // not a finger's own: the click corrections pass it over
    ePacketKindEncodedFinger = 5,
    ePacketKindCorrection = 6,    // sent by rollback or playback
    ePacketKindScratch = 7,       // a queue's scratch entry: rollback passes it over
};

// ExtraFingerState: the number of fingers on the pad in bits 0 to 7, the contact id in 8 to 15; a
// finger-count packet of more than three fingers puts its two values in bits 16 to 23 and 24 to 31.
constexpr uint32_t kExtraFingerCountMask = 0xFF;
constexpr uint32_t kExtraContactIdShift = 8;
constexpr uint32_t kExtraContactIdMask = 0xFF00;
constexpr uint32_t kExtraValueAShift = 16;
constexpr uint32_t kExtraValueAMask = 0xFF0000;
constexpr uint32_t kExtraValueBShift = 24;

// 140 bytes, 35 words: the filter's output and the entry of the shared packet queues.
struct SProcessedPacket
{
    uint32_t SequenceNumber;       // 0
    uint32_t TimeStamp;            // 4
    uint32_t OSButtons;            // 8: EOSButtons for the X server
    int32_t DeltaX;                // 12: pointer motion for the X server
    int32_t DeltaY;                // 16
    int32_t WheelDelta;            // 20: negative up; horizontal with eSFHorizontalWheel
    uint32_t FingerState;          // 24: EFingerState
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
    uint32_t ExtraFingerState;     // 80: finger count and contact id
    uint32_t PacketFlags;          // 84: EPacketFlags
    int32_t MappedX;               // 88
    int32_t MappedY;               // 92
    uint32_t ExtendedState;        // 96: EExtendedState
    uint32_t FilterWord;           // 100
    int32_t FingerIndex;           // 104: -1 never goes to the X server
    uint32_t FilterIndex;          // 108: per-finger filter that made the packet
    uint32_t GroupSequenceNumber;  // 112
    uint32_t PacketKind;           // 116: EProcessedPacketKind
    uint32_t SuppressFlags;        // 120: ESuppressFlags
    uint32_t FingerForce;          // 124: filter value
    uint32_t RawZCopy;             // 128: filter value
    uint32_t FingerAttribute1;     // 132: the raw packet's attribute words
    uint32_t FingerAttribute2;     // 136

    // A buttons-only post keeps the sequence and group numbers, time stamp, the button part of
    // FingerState, ExtendedState and PacketKind; every other byte becomes zero.
    void MakeButtonsOnly();
};

// The byte offset in the processed packet of the word that a packet-read item reads (ApiCodes.h);
// -1 for any other item. The finger index is read as delivered (eESFiltersSwapped inverts it).
int PacketFieldOffset(uint32_t item);

inline uint32_t FingerCountOf(const SProcessedPacket& packet)
{
    return packet.ExtraFingerState & kExtraFingerCountMask;
}
inline uint32_t ContactIdOf(const SProcessedPacket& packet)
{
    return (packet.ExtraFingerState & kExtraContactIdMask) >> kExtraContactIdShift;
}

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
