// A processed packet as the device API hands it to clients: a reference-counted copy of one packet
// record of the touchpad's rings, read and written by packet property.
#pragma once

#include <cstdint>

#include "ProcessedPacket.h"
#include "WinHelpers.h"

// Packet properties.
enum : int
{
    QEL_PACKET_DEVICE = 0x10000301,
    QEL_PACKET_SEQUENCE_NUMBER = 0x10000302,
    QEL_PACKET_TIME_STAMP = 0x10000303,
    QEL_PACKET_RAW_X = 0x10000304,
    QEL_PACKET_RAW_Y = 0x10000305,
    QEL_PACKET_RAW_Z = 0x10000306,
    QEL_PACKET_RAW_W = 0x10000307,
    QEL_PACKET_WIDTH = 0x10000308,
    QEL_PACKET_X = 0x10000309,
    QEL_PACKET_Y = 0x1000030A,
    QEL_PACKET_Z = 0x1000030B,
    QEL_PACKET_MOTION_X = 0x1000030C,
    QEL_PACKET_MOTION_Y = 0x1000030D,
    QEL_PACKET_MOTION_Z = 0x1000030E,
    QEL_PACKET_DELTA_X = 0x1000030F,
    QEL_PACKET_DELTA_Y = 0x10000310,
    QEL_PACKET_FINGER_STATE_WORD = 0x10000311,
    QEL_PACKET_FINGER_STATE = 0x10000312,
    QEL_PACKET_EXTENDED_STATE = 0x10000313,
    QEL_PACKET_BUTTON_STATE = 0x10000314,
    QEL_PACKET_FINGERS = 0x10000315,
    QEL_PACKET_WHEEL_DELTA = 0x10000316,
    QEL_PACKET_FINGER_INDEX = 0x10000317,
    QEL_PACKET_WORD_23 = 0x10000318,
    QEL_PACKET_GROUP_SEQUENCE_NUMBER = 0x10000319,
    QEL_PACKET_KIND = 0x1000031A,
    QEL_PACKET_SUPPRESS_FLAGS = 0x1000031B,
    QEL_PACKET_WORD_27 = 0x1000031C,
    QEL_PACKET_WORD_28 = 0x1000031D,
    QEL_PACKET_WORD_29 = 0x1000031E,
    QEL_PACKET_WORD_30 = 0x1000031F,
};

class IQelPacket : public IUnknown
{
public:
    virtual HRESULT GetProperty(int id, int* value) = 0;
    virtual HRESULT SetProperty(int id, int value) = 0;
    virtual HRESULT GetStringProperty(int id, char* buffer, int* size) = 0;
    virtual HRESULT Copy(IQelPacket* source) = 0;
};

class CQelPacket : public IQelPacket
{
public:
    static constexpr int kWords = 32;
    // Bits of the finger-state word that the button state owns.
    static constexpr uint32_t kButtonBitsOfFingerState =
        kProcessedButtonMask | eFSLeftPosted | eFSRightPosted | eFSMiddlePosted;

    CQelPacket();
    ~CQelPacket() override {}

    HRESULT GetProperty(int id, int* value) override;
    HRESULT SetProperty(int id, int value) override;
    HRESULT GetStringProperty(int id, char* buffer, int* size) override;
    HRESULT Copy(IQelPacket* source) override;

    // The button state composed from a finger-state word and an extended-state word, and a button
    // state split back into them.
    static uint32_t ComposeButtonState(uint32_t fingerState, uint32_t extendedState);
    static void SplitButtonState(uint32_t buttonState, uint32_t& fingerState, uint32_t& extendedState);

    // The record word behind a property; -1 for the composed ones and for any other id.
    static int RecordWord(int id);

    const uint32_t* Record() const { return m_Record; }

private:
    uint32_t m_Record[kWords];
};

// Drops the reference that packet holds and nulls it; the last reference deletes the packet.
void ReleasePacketRef(IQelPacket*& packet);
