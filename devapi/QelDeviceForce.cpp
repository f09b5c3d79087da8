// The device object's forced motion and forced packets, and cursor and wheel suppression.
#include "QelDevice.h"

#include "IntegerHelpers.h"
#include "ProcessedPacket.h"

#include <unistd.h>

namespace
{
// Bits of a forced packet's state word taken from the packet's finger state.
const uint32_t kForcedFingerCountStateBits = eFSFingerDown | eFSClientButton15;
const uint32_t kForcedFingerStateBits = kForcedFingerCountStateBits | eFSLeftDecoded | eFSRightDecoded;

// A packet's property, 0 when there is no packet or the property cannot be read.
uint32_t PacketProperty(IQelPacket* packet, int id)
{
    int value = 0;
    if (!packet || packet->GetProperty(id, &value) < 0)
        return 0;
    return static_cast<uint32_t>(value);
}

// The state word of a forced packet: the buttons, the given finger-state bits and the up and down
// buttons at their finger-state places.
uint32_t ForcedState(IQelPacket* packet, uint32_t fingerStateBits, bool extraButtons)
{
    const uint32_t buttons = PacketProperty(packet, QEL_PACKET_BUTTON_STATE);
    uint32_t state = MoveBits(buttons, eBSLeftButton | eBSRightButton | eBSMiddleButton, eFSLeftButton) |
                     (PacketProperty(packet, QEL_PACKET_FINGER_STATE) & fingerStateBits);
    if (extraButtons)
        state |= MoveBits(buttons, eBSUpButton | eBSDownButton, eFSUpButton);
    return state;
}

// Holds the caller's packet by one more reference for the length of a call.
class CPacketHold
{
public:
    explicit CPacketHold(IQelPacket* packet) : m_pPacket(packet)
    {
        if (m_pPacket)
            m_pPacket->AddRef();
    }
    ~CPacketHold()
    {
        if (m_pPacket)
            m_pPacket->Release();
    }
    CPacketHold(const CPacketHold&) = delete;
    CPacketHold& operator=(const CPacketHold&) = delete;

private:
    IQelPacket* m_pPacket;
};
}  // namespace

HRESULT CQelDevice::ForceMotionWithFlags(int dx, int dy, int buttons, int wheel, int horizontal, int flag31)
{
    int left, right, middle;
    if (buttons & 0x7)
    {
        left = buttons & 0x1;
        right = buttons & 0x2;
        middle = buttons & 0x4;
    }
    else
    {
        left = buttons & 0x10000;
        right = buttons & 0x40000;
        middle = buttons & 0x20000;
    }
    return m_TouchPad.ForceMovement(dx, dy, left, right, middle, wheel, horizontal, flag31) ? S_OK : QEL_E_FAIL;
}

HRESULT CQelDevice::ForceMotion(int dx, int dy, int buttons) { return ForceMotionWithFlags(dx, dy, buttons, 0, 0, 0); }

HRESULT CQelDevice::ForceMotionWithWheel(int dx, int dy, int buttons, int wheel)
{
    return ForceMotionWithFlags(dx, dy, buttons, wheel, 0, 0);
}

HRESULT CQelDevice::ForceMotionWithHorizontalWheel(int dx, int dy, int buttons, int wheel)
{
    return ForceMotionWithFlags(dx, dy, buttons, wheel, 1, 0);
}

HRESULT CQelDevice::ForceMotionWithWheelEx(int dx, int dy, int buttons, int wheel, int wheelFlags)
{
    return ForceMotionWithFlags(dx, dy, buttons, wheel, wheelFlags & 0x1, wheelFlags & 0x2);
}

HRESULT CQelDevice::ForcePacket(IQelPacket* packet)
{
    CPacketHold hold(packet);
    const uint8_t width = static_cast<uint8_t>(PacketProperty(packet, QEL_PACKET_WIDTH));
    const uint16_t x = static_cast<uint16_t>(PacketProperty(packet, QEL_PACKET_RAW_X));
    const uint16_t y = static_cast<uint16_t>(PacketProperty(packet, QEL_PACKET_RAW_Y));
    const uint8_t z = static_cast<uint8_t>(PacketProperty(packet, QEL_PACKET_RAW_Z));
    const uint32_t state = ForcedState(packet, kForcedFingerStateBits, true);
    const uint32_t extended = PacketProperty(packet, QEL_PACKET_EXTENDED_STATE);
    const uint32_t fingers = PacketProperty(packet, QEL_PACKET_FINGERS) & 0xFF;
    const uint8_t finger = static_cast<uint8_t>(PacketProperty(packet, QEL_PACKET_FINGER_INDEX));
    return m_TouchPad.ForceAbsPacket(width, x, y, z, state, extended, fingers, finger) ? S_OK : QEL_E_FAIL;
}

HRESULT CQelDevice::ForceSecondaryFingerPacket(IQelPacket* packet)
{
    CPacketHold hold(packet);
    const uint16_t x = static_cast<uint16_t>(PacketProperty(packet, QEL_PACKET_RAW_X));
    const uint16_t y = static_cast<uint16_t>(PacketProperty(packet, QEL_PACKET_RAW_Y));
    const uint8_t z = static_cast<uint8_t>(PacketProperty(packet, QEL_PACKET_RAW_Z));
    const uint32_t state = ForcedState(packet, kForcedFingerStateBits, true);
    return m_TouchPad.ForceAbsSecondaryFingerPacket(x, y, z, state) ? S_OK : QEL_E_FAIL;
}

HRESULT CQelDevice::ForceFingerCountPacket(IQelPacket* packet)
{
    CPacketHold hold(packet);
    const uint32_t fingers = PacketProperty(packet, QEL_PACKET_FINGERS);
    const uint32_t state = ForcedState(packet, kForcedFingerCountStateBits, false);
    return m_TouchPad.ForceAbsFingerCountPacket(fingers & kExtraFingerCountMask,
                                                (fingers & kExtraValueAMask) >> kExtraValueAShift,
                                                fingers >> kExtraValueBShift, state)
               ? S_OK
               : QEL_E_FAIL;
}

HRESULT CQelDevice::Acquire(int kind)
{
    if (kind == 2)
        return m_TouchPad.SuppressWheel(1) ? S_OK : QEL_E_ACCESSDENIED;
    const uint32_t item = kind == 3   ? ITEM_SUPPRESS_TAPS
                          : kind == 1 ? ITEM_SUPPRESS_MOTION
                                      : ITEM_SUPPRESS_ALL;
    return m_TouchPad.SuppressCursor(1, item) ? S_OK : QEL_E_ACCESSDENIED;
}

HRESULT CQelDevice::Unacquire()
{
    if (!m_TouchPad.SuppressCursor(0, ITEM_SUPPRESS_ALL))
        return QEL_E_ACCESSDENIED;
    if (m_TouchPad.SuppressWheel(0))
        return S_OK;
    // The shared block has one holder for every kind: once the cursor release freed it, the wheel
    // has nothing left to release, which is no failure.
    const CCursorSuppress& block = m_TouchPad.Suppression();
    return block.IsMapped() && block.GetSuppressingConnection() != static_cast<uint32_t>(getpid()) ? S_OK
                                                                                                   : QEL_E_ACCESSDENIED;
}
