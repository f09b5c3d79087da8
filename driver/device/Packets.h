// The raw packet a decoder makes of one hardware report. The processed packet a filter makes of it
// and the group record are the driver's contract with its clients (ProcessedPacket.h).
#pragma once

#include "ProcessedPacket.h"

#include <cstddef>
#include <cstdint>

// First word of every raw packet. Values outside the list are kept as they are and read and write
// their time stamp and status at the relative packet's places.
enum EPacketType : uint32_t
{
    ePacketAbsolute = 1,
    ePacketRelative = 2,
    ePacketExtendedWMode = 3,
    ePacketUninterpreted = 4,
    ePacketTrundix = 5,
};

// First word of an extended W mode packet.
enum EExtPacketSubType : uint32_t
{
    eExtPacketTrundixData = 0,
    eExtPacketSecondaryFinger = 1,
    eExtPacketFingerCount = 2,
};

// Bits of a raw packet's status word.
enum ERawStatusBits : uint32_t
{
    eRawRightButton = 0x00000001,
    eRawMiddleButton = 0x00000002,
    eRawLeftButton = 0x00000004,
    eRawOneFinger = 0x00000008,
    eRawClientButton19 = 0x00000010,
    eRawClientButton20 = 0x00000020,
    eRawGesture = 0x00000040,  // the report's gesture mark
    eRawClientButton15 = 0x00000080,
    eRawUpButton = 0x00000100,
    eRawDownButton = 0x00000200,
    eRawTwoFingers = 0x00000400,
    eRawThreeFingers = 0x00000800,
    eRawExtendedButton1 = 0x00010000,
    eRawExtendedButton2 = 0x00020000,
    eRawExtendedButton3 = 0x00040000,
    eRawExtendedButton4 = 0x00080000,
    eRawExtendedButton5 = 0x00100000,
    eRawExtendedButton6 = 0x00200000,
    eRawExtendedButton7 = 0x00400000,
    eRawExtendedButton8 = 0x00800000,
    eRawExtendedButtons = 0x00FF0000,
    eRawRepeatedPacket = 0x01000000,  // a port sent the packet again
    eRawButton4 = 0x02000000,
    eRawButton5 = 0x04000000,
    eRawRMIFingerState2 = 0x08000000,
    // The buttons, the one-finger bit and the gesture mark: what a finger-count or strip
    // sub-packet keeps of the status it takes over.
    eRawLowBits = 0x000000FF,
    // Every physical-button bit; a buttons-only packet keeps exactly these.
    eRawButtonMask = 0x06FF0307,
};

// Offsets below are those within SRawPacket; the sub-records start at offset 4.
struct SAbsolutePacket
{
    uint32_t W;                  // 4
    int32_t X;                   // 8
    int32_t Y;                   // 12
    uint8_t Z;                   // 16
    uint8_t ControlBarValue;     // 17: read instead of W by control bars
    uint8_t Unused18[2];
    int32_t FingerIndex;         // 20: negative for no finger slot (-2 buttons only)
    uint32_t FingerAttribute1;   // 24
    uint8_t FingerAttribute2;    // 28
    uint8_t Unused29[3];
    uint32_t TimeStamp;          // 32
    uint32_t Status;             // 36
    uint32_t Reserved;           // 40
};

struct SRelativePacket
{
    int32_t DeltaX;      // 4
    int32_t DeltaY;      // 8: PS/2 sign already applied
    int32_t Wheel;       // 12
    uint32_t TimeStamp;  // 16
    uint32_t Status;     // 20
};

struct SUninterpretedPacket
{
    uint32_t NewerWord;  // 4: newest byte in bits 7 to 0
    uint32_t OlderWord;  // 8
    uint32_t TimeStamp;  // 12
    uint32_t Unused16;
    uint32_t Status;     // 20
};

// Kind 5 on its own, and the payload of extended W sub-kind 0 (then 4 bytes further on).
struct STrundixPacket
{
    int32_t StripDelta;  // 4
    uint32_t Data[3];    // 8 to 19
    uint32_t TimeStamp;  // 20
    uint32_t Status;     // 24
};

struct SSecondaryFingerPacket
{
    uint8_t W;                   // 8
    uint8_t Unused9[3];
    int32_t X;                   // 12
    int32_t Y;                   // 16
    uint8_t Z;                   // 20
    uint8_t Unused21[3];
    int32_t FingerIndex;         // 24: 1 from the decoder
    uint32_t FingerAttribute1;   // 28
    uint32_t FingerAttribute2;   // 32
    uint32_t TimeStamp;          // 36
    uint32_t Status;             // 40
};

struct SFingerCountPacket
{
    uint8_t FingerCount;  // 8
    uint8_t Unused9[3];
    uint32_t ValueA;      // 12
    uint32_t ValueB;      // 16
    uint32_t TimeStamp;   // 20
    uint32_t Status;      // 24
};

struct SExtendedWModePacket
{
    EExtPacketSubType SubType;  // 4
    union
    {
        STrundixPacket Trundix;
        SSecondaryFingerPacket SecondaryFinger;
        SFingerCountPacket FingerCount;
    };

    // Moves the time stamp and status word to where the new sub-kind keeps them; no other byte
    // changes. Returns the status word's new place.
    uint32_t* SetExtPacketSubType(EExtPacketSubType subType);
    uint32_t* Status();
    uint32_t* TimeStamp();
};

struct SRawPacket
{
    EPacketType PacketType;  // 0
    union
    {
        SAbsolutePacket Absolute;
        SRelativePacket Relative;
        SExtendedWModePacket ExtendedW;
        SUninterpretedPacket Uninterpreted;
        STrundixPacket Trundix;
    };

    // Moves the time stamp and status word from the current kind's places to the new kind's (of
    // its current sub-kind for an extended W packet); no other byte changes. Returns the status
    // word's new place.
    uint32_t* SetPacketType(EPacketType type);
    // The status word and time stamp of the current kind (and sub-kind).
    uint32_t* Status();
    const uint32_t* Status() const;
    uint32_t* TimeStamp();
    const uint32_t* TimeStamp() const;
    // An absolute packet loses W, X, Y and Z and keeps only its button bits; other kinds stay.
    void MakeButtonsOnly();

    // Byte offsets of the time stamp and status word for a kind and sub-kind.
    static size_t TimeStampOffset(uint32_t type, uint32_t subType);
    static size_t StatusOffset(uint32_t type, uint32_t subType);
};

static_assert(sizeof(SAbsolutePacket) == 40, "absolute packet");
static_assert(sizeof(SExtendedWModePacket) == 40, "extended W packet");
static_assert(sizeof(SRawPacket) == 44, "raw packet");
static_assert(offsetof(SRawPacket, Absolute.W) == 4 && offsetof(SRawPacket, Absolute.X) == 8 &&
                  offsetof(SRawPacket, Absolute.Y) == 12 && offsetof(SRawPacket, Absolute.Z) == 16 &&
                  offsetof(SRawPacket, Absolute.ControlBarValue) == 17 &&
                  offsetof(SRawPacket, Absolute.FingerIndex) == 20 &&
                  offsetof(SRawPacket, Absolute.FingerAttribute1) == 24 &&
                  offsetof(SRawPacket, Absolute.FingerAttribute2) == 28 &&
                  offsetof(SRawPacket, Absolute.TimeStamp) == 32 && offsetof(SRawPacket, Absolute.Status) == 36 &&
                  offsetof(SRawPacket, Absolute.Reserved) == 40,
              "absolute packet layout");
static_assert(offsetof(SRawPacket, Relative.DeltaX) == 4 && offsetof(SRawPacket, Relative.DeltaY) == 8 &&
                  offsetof(SRawPacket, Relative.Wheel) == 12 && offsetof(SRawPacket, Relative.TimeStamp) == 16 &&
                  offsetof(SRawPacket, Relative.Status) == 20,
              "relative packet layout");
static_assert(offsetof(SRawPacket, Uninterpreted.NewerWord) == 4 &&
                  offsetof(SRawPacket, Uninterpreted.OlderWord) == 8 &&
                  offsetof(SRawPacket, Uninterpreted.TimeStamp) == 12 &&
                  offsetof(SRawPacket, Uninterpreted.Status) == 20,
              "uninterpreted packet layout");
static_assert(offsetof(SRawPacket, Trundix.StripDelta) == 4 && offsetof(SRawPacket, Trundix.TimeStamp) == 20 &&
                  offsetof(SRawPacket, Trundix.Status) == 24,
              "Trundix packet layout");
static_assert(offsetof(SRawPacket, ExtendedW.SubType) == 4 &&
                  offsetof(SRawPacket, ExtendedW.Trundix.StripDelta) == 8 &&
                  offsetof(SRawPacket, ExtendedW.Trundix.TimeStamp) == 24 &&
                  offsetof(SRawPacket, ExtendedW.Trundix.Status) == 28,
              "extended W Trundix data layout");
static_assert(offsetof(SRawPacket, ExtendedW.SecondaryFinger.W) == 8 &&
                  offsetof(SRawPacket, ExtendedW.SecondaryFinger.X) == 12 &&
                  offsetof(SRawPacket, ExtendedW.SecondaryFinger.Y) == 16 &&
                  offsetof(SRawPacket, ExtendedW.SecondaryFinger.Z) == 20 &&
                  offsetof(SRawPacket, ExtendedW.SecondaryFinger.FingerIndex) == 24 &&
                  offsetof(SRawPacket, ExtendedW.SecondaryFinger.TimeStamp) == 36 &&
                  offsetof(SRawPacket, ExtendedW.SecondaryFinger.Status) == 40,
              "secondary finger layout");
static_assert(offsetof(SRawPacket, ExtendedW.FingerCount.FingerCount) == 8 &&
                  offsetof(SRawPacket, ExtendedW.FingerCount.ValueA) == 12 &&
                  offsetof(SRawPacket, ExtendedW.FingerCount.ValueB) == 16 &&
                  offsetof(SRawPacket, ExtendedW.FingerCount.TimeStamp) == 20 &&
                  offsetof(SRawPacket, ExtendedW.FingerCount.Status) == 24,
              "finger count layout");
