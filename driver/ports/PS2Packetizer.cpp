#include "PS2Packetizer.h"

#include "DeviceInfo.h"
#include "MillisecondClock.h"
#include "OsPS2Port.h"
#include "PortDevice.h"

#include <cstring>

namespace
{
inline uint32_t Bit(uint32_t word, unsigned bit) { return (word >> bit) & 1u; }

// Capability bits the decoders read.
const unsigned kCapabilityMiddleButton = 10;
const unsigned kExtCapabilities1ExtendedW = 18;
const unsigned kExtCapabilities4MiddleButton = 20;
const unsigned kExtCapabilities4NoMiddleButton = 8;
const unsigned kExtCapabilities4SecondaryW = 11;
const unsigned kExtCapabilities4Classification = 15;

// W values of the W mode.
const uint32_t kWExtended = 2;
const uint32_t kWPassThrough = 3;
const uint32_t kWReportedFinger = 4;

// A packet that looks like the keyboard controller lost the sync: the position sits on this value.
const uint32_t kSuspiciousMask = 0x1FFC;
const uint32_t kSuspiciousX = 0x808;
const uint32_t kSuspiciousY = 0;

int32_t SignExtend(uint32_t value, unsigned bits)
{
    const uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return static_cast<int32_t>(value ^ sign) - static_cast<int32_t>(sign);
}

// A relative motion byte with its sign bit: the byte, or the byte minus 256.
int32_t SignedByte(uint8_t value, uint32_t sign) { return sign ? static_cast<int32_t>(value) - 256 : value; }

// Both sync bytes of the six-byte layouts.
bool NewSync(const uint8_t* b) { return (b[1] & 0xC0) == 0x80 && (b[4] & 0xC0) == 0xC0; }

// The value the classification word keeps of W for a contact of pressure z.
uint32_t Classification(uint8_t z, uint32_t w)
{
    if (z == 6)
        return w == 10 ? 10 : 0;
    switch (w)
    {
    case 4:
    case 6:
    case 12:
    case 13:
    case 14:
    case 15:
        return w;
    default:
        return 0;
    }
}

// A W built from the secondary W bits: 8 alone stands for an ordinary finger.
uint32_t SecondaryW(uint32_t bits)
{
    const uint32_t w = bits | 8;
    return w == 8 ? kWReportedFinger : w;
}
}  // namespace

// What the decoders read of the device for a byte that can end a packet; all zero without a device.
struct ChwPS2Packetizer::SDevice
{
    EDeviceType kind = edtNone;
    uint32_t packetFormat = 0;
    uint32_t capabilities = 0;
    uint32_t extCapabilities1 = 0;
    uint32_t extCapabilities4 = 0;
    bool f8 = false;
    bool f9 = false;
    bool f10 = false;
    bool f11 = false;
    bool pen = false;
    bool multiFinger = false;
    bool hasGuest = false;
    EDeviceType guestKind = edtNone;

    explicit SDevice(CPortDevice* device)
    {
        if (!device)
            return;
        kind = device->m_eDeviceType;
        packetFormat = device->m_ulPacketFormat;
        capabilities = device->m_ulCapabilities;
        extCapabilities1 = device->m_ulExtCapabilities1;
        extCapabilities4 = device->m_ulExtCapabilities4;
        f8 = device->m_ulF8 != 0;
        f9 = device->m_ulF9 != 0;
        f10 = device->m_ulF10 != 0;
        f11 = device->m_ulF11 != 0;
        pen = device->m_ulPenFlag != 0;
        multiFinger = device->HasMultiFingerGestures();
        if (CPortDevice* guest = device->GetPassThruDevice())
        {
            hasGuest = true;
            guestKind = guest->m_eDeviceType;
        }
    }

    uint32_t ExtendedButtons() const { return (extCapabilities1 >> 12) & 0xF; }
    bool MiddleButton() const { return Bit(capabilities, kCapabilityMiddleButton) != 0; }
    bool MiddleButtonByExtCapabilities4() const
    {
        return Bit(extCapabilities4, kExtCapabilities4MiddleButton) && !Bit(extCapabilities4, kExtCapabilities4NoMiddleButton);
    }
};

ChwPS2Packetizer::ChwPS2Packetizer()
    : m_ulNewerWord(0),
      m_ulOlderWord(0),
      m_ucByteCount(0),
      m_ucPreviousByte(0),
      m_ulStaleDeadline(0),
      m_ulResyncInterval(0),
      m_bParityError(0),
      m_bTimeoutError(0),
      m_bIgnoreParity(1),
      m_bIgnoreTimeout(1),
      m_ulParityErrors(0),
      m_ulTimeoutErrors(0),
      m_ulParityThreshold(0xFFFFFFFF),
      m_ulTimeoutThreshold(0xFFFFFFFF),
      m_bRedetectForBogusData(0),
      m_ucLastStatus(0),
      m_ulStatusRepeats(0),
      m_bVerifyKBCSync(0),
      m_ulSuspiciousPackets(0),
      m_bWheelmouseRedetect(1),
      m_bLRButtonsSwap(0),
      m_bHotPlug(0),
      m_ucSkipCounter(0),
      m_ulRelativeWindows(0),
      m_bRelativePacketWatch(0),
      m_ulUninterpretedLength(0),
      m_bLastPacketValid(0),
      m_bTimerPending(0),
      m_ulTickCount(0)
{
    std::memset(&m_LastPacket, 0, sizeof(m_LastPacket));
}

ChwPS2Packetizer::~ChwPS2Packetizer() {}

void ChwPS2Packetizer::OnTimerTick()
{
    if (!m_bTimerPending)
        return;
    ++m_ulTickCount;
    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketAbsolute;
    packet.Absolute.TimeStamp = m_ulTickCount;
    SendPacket(&packet, 0);
    m_bTimerPending = 0;
}

void ChwPS2Packetizer::FlushPacketizer()
{
    m_ulNewerWord = 0;
    m_ulOlderWord = 0;
    m_ucPreviousByte = 0;
    m_ucByteCount = 0;
    m_bTimerPending = 0;
    m_ulTickCount = 0;
    m_bParityError = 0;
    m_bTimeoutError = 0;
    m_ulRelativeWindows = 0;
}

CKbcTransactionLogger* ChwPS2Packetizer::GetPacketLogger()
{
    CPortDevice* device = GetPointingDevice();
    CosPS2Port* port = device ? device->GetPS2Port() : nullptr;
    return port ? port->GetPacketLogger() : nullptr;
}

uint32_t ChwPS2Packetizer::GetPortNumber()
{
    CPortDevice* device = GetPointingDevice();
    return device ? device->GetPortNum() : 0;
}

void ChwPS2Packetizer::LogEvent(uint8_t code)
{
    CEventLogger mark(GetPacketLogger(), static_cast<EEvent>(code), CKbcTransactionInfo::eOperationClose);
}

void ChwPS2Packetizer::LogPacketEvent(EEvent event) { LogEvent(static_cast<uint8_t>(event + GetPortNumber())); }

void ChwPS2Packetizer::ProcessData(uint8_t data, uint8_t status)
{
    if (DataByteError(data, status, m_bParityError, m_bTimeoutError))
        return;

    // What the decoders read of the device is gathered only for a byte that can end a packet.
    CPortDevice* const pointingDevice = GetPointingDevice();
    const EDeviceType kind = pointingDevice ? pointingDevice->m_eDeviceType : edtNone;
    if (kind != edtNGIPS2Legacy)
    {
        if (PotentialHotPlug(data, status, m_ucPreviousByte))
        {
            SendAlert(eAlertHotPlug);
            m_bHotPlug = 1;
        }
        else if (m_bHotPlug)
        {
            SendAlert(eAlertHotPlugOver);
            m_bHotPlug = 0;
        }
    }

    if (m_ulResyncInterval)
    {
        // A pause inside a packet means the rest of it was lost: start again with this byte.
        const uint32_t now = GetReadTimeStamp();
        if (m_ucByteCount && static_cast<int32_t>(now - m_ulStaleDeadline) > 0)
            m_ucByteCount = 0;
        m_ulStaleDeadline = now + m_ulResyncInterval;
    }

    m_ulOlderWord = m_ulOlderWord << 8 | ((m_ulNewerWord >> 16) & 0xFF);
    m_ulNewerWord = m_ulNewerWord << 8 | data;
    ++m_ucByteCount;

    if (m_ulUninterpretedLength)
    {
        CheckUninterpreted();
        m_ucPreviousByte = data;
        return;
    }

    switch (kind)
    {
    case edtStandard:
    case edtOrvaneStick:
        CheckRelative();
        break;
    case edtTouchPad:
        if (pointingDevice->m_ulPacketFormat == PS2_PACKET_FORMAT_NEW_ABSOLUTE)
        {
            // Before its sixth byte the checker would only wait.
            if (m_ucByteCount >= kSixBytePacket)
                CheckNewAbsolute(SDevice(pointingDevice));
        }
        else
            CheckOldAbsolute();
        CheckRelativeWindow();
        break;
    case edtWheelmouse:
    case edt5BtnWheelmouse:
        CheckWheelmouse(SDevice(pointingDevice));
        break;
    case edtNublet:
    {
        const SDevice device(pointingDevice);
        if (device.packetFormat == PS2_PACKET_FORMAT_STICK_4BYTE)
            CheckStick4Byte(device);
        else
            CheckStick(device);
        CheckRelativeWindow();
        break;
    }
    case edtControlBar:
    case edtRGBControlBar:
        CheckControlBar();
        break;
    case edtNGIPS2Legacy:
        CheckLegacyByte(data);
        break;
    default:
        CheckBogusData(status);
        break;
    }
    m_ucPreviousByte = data;
}

void ChwPS2Packetizer::CheckLegacyByte(uint8_t data)
{
    if (m_ucByteCount == 1 && data != PS2_SELF_TEST_PASSED)
        SendAlert(eAlertUnexpectedLegacyByte);
}

void ChwPS2Packetizer::CheckBogusData(uint8_t status)
{
    if (!m_bRedetectForBogusData)
        return;
    if (status != m_ucLastStatus)
    {
        m_ucLastStatus = status;
        m_ulStatusRepeats = 0;
        return;
    }
    if (++m_ulStatusRepeats > kMaxStatusRepeats)
    {
        SendAlert(eAlertHotPlug);
        m_ulStatusRepeats = 0;
    }
}

ChwPS2Packetizer::EPrologue ChwPS2Packetizer::Prologue(uint8_t length, bool counted, bool logged)
{
    if (m_ucByteCount < length)
        return ePrologueWait;
    if (m_bParityError && !m_bIgnoreParity)
    {
        m_bParityError = 0;
        m_ucByteCount = 0;
        if (counted && ++m_ulParityErrors >= m_ulParityThreshold)
        {
            m_ulParityErrors = 0;
            SendAlert(eAlertErrorThreshold);
        }
        if (logged)
            LogEvent(eEventParityDrop);
        return ePrologueDropped;
    }
    if (m_bTimeoutError && !m_bIgnoreTimeout)
    {
        m_bTimeoutError = 0;
        m_ucByteCount = 0;
        if (counted && ++m_ulTimeoutErrors >= m_ulTimeoutThreshold)
        {
            m_ulTimeoutErrors = 0;
            SendAlert(eAlertErrorThreshold);
        }
        if (logged)
            LogEvent(eEventTimeoutDrop);
        return ePrologueDropped;
    }
    return ePrologueReady;
}

void ChwPS2Packetizer::SixBytes(uint8_t* b) const
{
    b[0] = 0;
    b[1] = static_cast<uint8_t>(m_ulOlderWord >> 16);
    b[2] = static_cast<uint8_t>(m_ulOlderWord >> 8);
    b[3] = static_cast<uint8_t>(m_ulOlderWord);
    b[4] = static_cast<uint8_t>(m_ulNewerWord >> 16);
    b[5] = static_cast<uint8_t>(m_ulNewerWord >> 8);
    b[6] = static_cast<uint8_t>(m_ulNewerWord);
}

void ChwPS2Packetizer::StoreSixBytes(const uint8_t* b)
{
    m_ulOlderWord = (m_ulOlderWord & 0xFF000000) | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
    m_ulNewerWord = (m_ulNewerWord & 0xFF000000) | static_cast<uint32_t>(b[4]) << 16 | static_cast<uint32_t>(b[5]) << 8 | b[6];
}

void ChwPS2Packetizer::CountSuspiciousPacket(const SRawPacket& packet)
{
    if (!m_bVerifyKBCSync)
        return;
    if (packet.PacketType == ePacketAbsolute && (static_cast<uint32_t>(packet.Absolute.X) & kSuspiciousMask) == kSuspiciousX &&
        (static_cast<uint32_t>(packet.Absolute.Y) & kSuspiciousMask) == kSuspiciousY)
        ++m_ulSuspiciousPackets;
    else
        m_ulSuspiciousPackets = 0;
}

ChwPS2Packetizer::EPrologue ChwPS2Packetizer::NewFormatPrologue(uint8_t* b, bool counted)
{
    const EPrologue prologue = Prologue(kSixBytePacket, counted, true);
    if (prologue != ePrologueReady)
        return prologue;
    SixBytes(b);
    if (!NewSync(b))
    {
        LogEvent(eEventSyncError);
        return ePrologueWait;
    }
    return ePrologueReady;
}

bool ChwPS2Packetizer::DifferenceButtons(const SDevice& device, bool middleRule, uint8_t* b, uint32_t& status)
{
    // Buttons beyond left and right show as bits where b4 differs from b1.
    const uint8_t differ = b[1] ^ b[4];
    if (device.f10)
    {
        if (Bit(differ, 0))
            status |= eRawUpButton;
        if (Bit(differ, 1))
            status |= eRawDownButton;
    }
    if (middleRule && Bit(differ, 0))
        status |= eRawMiddleButton;
    const uint32_t extendedButtons = device.ExtendedButtons();
    if (!device.f10 && !middleRule && extendedButtons == 0 && (differ & 3))
    {
        m_ucByteCount = 0;
        m_ucSkipCounter = 0;
        LogEvent(eEventUnexpectedButtons);
        return false;
    }
    if (extendedButtons && Bit(differ, 1))
    {
        // The extended buttons take the low position bits of b5 and b6 in turn.
        for (uint32_t i = 0; i < extendedButtons; ++i)
        {
            uint8_t& byte = (i & 1) ? b[6] : b[5];
            const unsigned bit = i / 2;
            if (Bit(byte, bit))
                status |= static_cast<uint32_t>(eRawExtendedButton1) << i;
            byte = static_cast<uint8_t>(byte & ~(1u << bit));
        }
        StoreSixBytes(b);
    }
    return true;
}

bool ChwPS2Packetizer::CheckNewAbsolute(const SDevice& device)
{
    uint8_t b[7];
    const EPrologue prologue = NewFormatPrologue(b, true);
    if (prologue != ePrologueReady)
        return prologue == ePrologueDropped;
    m_ulParityErrors = 0;
    m_ulTimeoutErrors = 0;

    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketAbsolute;
    packet.Absolute.TimeStamp = GetReadTimeStamp();
    packet.Absolute.Z = b[3];
    uint32_t status = 0;
    if (!DifferenceButtons(device, device.MiddleButton() || device.MiddleButtonByExtCapabilities4(), b, status))
        return true;

    uint32_t left = Bit(b[1], 0);
    uint32_t right = Bit(b[1], 1);
    if (m_bLRButtonsSwap)
    {
        const uint32_t swap = left;
        left = right;
        right = swap;
    }
    if (left)
        status |= eRawLeftButton;
    if (right)
        status |= eRawRightButton;

    bool decodePosition = true;
    bool positionBitsCarryW = device.f8;
    uint32_t w = 0;
    if (!device.f9)
    {
        if (!device.f8)
        {
            if (Bit(b[1], 4))
                status |= eRawGesture;
            if (Bit(b[1], 5))
                status |= eRawOneFinger;
        }
        else
        {
            w = Bit(b[5], 0) | Bit(b[6], 0) << 1 | Bit(b[1], 4) << 2 | Bit(b[1], 5) << 3;
            if (packet.Absolute.Z == 0)
                w = 0;
            packet.Absolute.W = w;
        }
        if (Bit(b[4], 2))
            status |= eRawClientButton19;
        packet.Absolute.Status = status;
    }
    else
    {
        w = Bit(b[4], 2) | Bit(b[1], 2) << 1 | Bit(b[1], 4) << 2 | Bit(b[1], 5) << 3;
        packet.Absolute.Status = status;
        if (w == kWExtended && Bit(device.extCapabilities1, kExtCapabilities1ExtendedW))
        {
            packet.SetPacketType(ePacketExtendedWMode);
            if (!PacketizeExtendedWModePacket(packet, b))
            {
                LogEvent(eEventExtendedWRejected);
                m_ucByteCount = 0;
                return false;
            }
            decodePosition = false;
        }
        else if (w == kWPassThrough && device.hasGuest)
        {
            if (m_bLastPacketValid)
            {
                uint32_t* last = m_LastPacket.Status();
                if ((*last & 7) != (status & 7))
                {
                    *last = (*last & ~7u) | (status & 7);
                    // The receiver may trim what it is handed; the kept packet stays whole.
                    SRawPacket resend = m_LastPacket;
                    SendPacket(&resend, 0);
                }
            }
            PS2PassThroughPacketFormat(device, b);
            m_ucByteCount = 0;
            return true;
        }
        else
        {
            if (packet.Absolute.Z != 0)
            {
                if (w == 1 && device.multiFinger)
                    packet.Absolute.Status |= eRawThreeFingers;
                else if (w == 0 && device.multiFinger)
                    packet.Absolute.Status |= eRawTwoFingers;
                else if (w == kWExtended && device.pen)
                    packet.Absolute.Status |= eRawClientButton15;
            }
            if (device.f11)
                packet.Absolute.W = (w == 0 || w == 1 || w == kWPassThrough) ? kWReportedFinger : w;
        }
        if (Bit(device.extCapabilities4, kExtCapabilities4SecondaryW))
        {
            if (packet.PacketType == ePacketAbsolute && w < 2)
                packet.Absolute.W = SecondaryW(Bit(b[5], 1) | Bit(b[6], 1) << 1 | Bit(b[3], 0) << 2);
            else if (packet.PacketType == ePacketExtendedWMode && packet.ExtendedW.SubType == eExtPacketSecondaryFinger)
                packet.ExtendedW.SecondaryFinger.W =
                    static_cast<uint8_t>(SecondaryW(Bit(b[2], 0) | Bit(b[3], 0) << 1 | Bit(b[6], 0) << 2));
        }
    }

    if (decodePosition)
    {
        const uint8_t low5 = positionBitsCarryW ? (b[5] & 0xFE) : b[5];
        const uint8_t low6 = positionBitsCarryW ? (b[6] & 0xFE) : b[6];
        packet.Absolute.X = static_cast<int32_t>(Bit(b[4], 4) << 12 | static_cast<uint32_t>(b[2] & 0x0F) << 8 | low5);
        packet.Absolute.Y = static_cast<int32_t>(Bit(b[4], 5) << 12 | static_cast<uint32_t>(b[2] >> 4) << 8 | low6);
    }

    CountSuspiciousPacket(packet);
    if (Bit(device.extCapabilities4, kExtCapabilities4Classification))
    {
        if (packet.PacketType == ePacketAbsolute)
        {
            packet.Absolute.FingerAttribute1 = Classification(packet.Absolute.Z, packet.Absolute.W);
            packet.Absolute.FingerAttribute2 = 0;
        }
        else if (packet.PacketType == ePacketExtendedWMode && packet.ExtendedW.SubType == eExtPacketSecondaryFinger)
        {
            SSecondaryFingerPacket& finger = packet.ExtendedW.SecondaryFinger;
            finger.FingerAttribute1 = Classification(finger.Z, finger.W);
            finger.FingerAttribute2 &= ~0xFFu;
        }
    }
    m_LastPacket = packet;
    m_bLastPacketValid = 1;
    SendPacket(&packet, 0);
    LogPacketEvent(eEventPacketAbsolute);
    m_ucByteCount = 0;
    m_ucSkipCounter = 0;
    return true;
}

bool ChwPS2Packetizer::PacketizeExtendedWModePacket(SRawPacket& packet, const uint8_t* b)
{
    SExtendedWModePacket& extended = packet.ExtendedW;
    if (b[6] & 0x80)
        return false;
    switch (b[6] >> 4)
    {
    case 1:
    {
        const uint32_t lastStatus = m_bLastPacketValid ? *m_LastPacket.Status() : 0;
        const bool lastCountOfThree = m_bLastPacketValid && m_LastPacket.PacketType == ePacketExtendedWMode &&
                                      m_LastPacket.ExtendedW.SubType == eExtPacketFingerCount &&
                                      m_LastPacket.ExtendedW.FingerCount.FingerCount == 3;
        uint32_t* status = extended.SetExtPacketSubType(eExtPacketSecondaryFinger);
        SSecondaryFingerPacket& finger = extended.SecondaryFinger;
        // The attribute words are the finger's own: nothing of the moved words stays in them.
        finger.FingerAttribute1 = 0;
        finger.FingerAttribute2 = 0;
        finger.X = static_cast<int32_t>(static_cast<uint32_t>(b[2]) << 1 | static_cast<uint32_t>(b[5] & 0x0F) << 9);
        finger.Y = static_cast<int32_t>(static_cast<uint32_t>(b[3]) << 1 | static_cast<uint32_t>(b[5] >> 4) << 9);
        finger.Z = static_cast<uint8_t>((b[6] & 0x0F) << 1 | ((b[4] >> 4) & 3) << 5);
        finger.FingerIndex = 1;
        *status |= ((lastStatus & eRawThreeFingers) || lastCountOfThree) ? eRawThreeFingers : eRawTwoFingers;
        *extended.TimeStamp() = GetReadTimeStamp();
        return true;
    }
    case 2:
    {
        uint32_t* status = extended.SetExtPacketSubType(eExtPacketFingerCount);
        SFingerCountPacket& count = extended.FingerCount;
        count.FingerCount = b[2] & 0x0F;
        count.ValueA = b[3];
        count.ValueB = b[5];
        *status &= eRawLowBits;
        *extended.TimeStamp() = GetReadTimeStamp();
        return true;
    }
    case 0:
        if (b[4] == 0 && b[5] == 0)
            return false;
        PacketizeTrundixPacket(packet, b);
        return true;
    default:
        return false;
    }
}

void ChwPS2Packetizer::PacketizeTrundixPacket(SRawPacket& packet, const uint8_t* b)
{
    SExtendedWModePacket& extended = packet.ExtendedW;
    uint32_t* status = extended.SetExtPacketSubType(eExtPacketTrundixData);
    extended.Trundix.StripDelta = static_cast<int8_t>(b[2]);
    extended.Trundix.Data[0] = extended.Trundix.Data[1] = extended.Trundix.Data[2] = 0;
    *status &= eRawLowBits;
    *extended.TimeStamp() = GetReadTimeStamp();
}

void ChwPS2Packetizer::PS2PassThroughPacketFormat(const SDevice& device, const uint8_t* b)
{
    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    uint32_t buttons = 0;
    if (Bit(b[2], 0))
        buttons |= eRawLeftButton;
    if (Bit(b[2], 1))
        buttons |= eRawRightButton;
    if (Bit(b[2], 2))
        buttons |= eRawMiddleButton;

    EEvent event;
    switch (device.guestKind)
    {
    case edtStandard:
    case edtOrvaneStick:
    case edtWheelmouse:
    case edt5BtnWheelmouse:
        packet.PacketType = ePacketRelative;
        packet.Relative.DeltaX = SignedByte(b[5], Bit(b[2], 4));
        packet.Relative.DeltaY = SignedByte(b[6], Bit(b[2], 5));
        packet.Relative.TimeStamp = GetReadTimeStamp();
        if (device.guestKind == edtWheelmouse)
        {
            packet.Relative.Wheel = static_cast<int8_t>(b[3]);
            event = eEventPacketGuestWheel;
        }
        else if (device.guestKind == edt5BtnWheelmouse)
        {
            packet.Relative.Wheel = SignExtend(b[3], 4);
            if (Bit(b[3], 4))
                buttons |= eRawButton4;
            if (Bit(b[3], 5))
                buttons |= eRawButton5;
            event = eEventPacketGuest5BtnWheel;
        }
        else
            event = eEventPacketGuestRelative;
        packet.Relative.Status = buttons;
        break;
    case edtNublet:
        packet.PacketType = ePacketAbsolute;
        packet.Absolute.X = SignExtend(static_cast<uint32_t>(b[5]) << 2 | ((b[2] >> 4) & 3), 10);
        packet.Absolute.Y = SignExtend(static_cast<uint32_t>(b[6]) << 2 | ((b[2] >> 6) & 3), 10);
        packet.Absolute.Z = b[3];
        packet.Absolute.TimeStamp = GetReadTimeStamp();
        packet.Absolute.Status = buttons;
        event = eEventPacketGuestStick;
        break;
    default:
        return;
    }
    SendPacket(&packet, 1);
    LogPacketEvent(event);
}

bool ChwPS2Packetizer::CheckOldAbsolute()
{
    switch (Prologue(kSixBytePacket, false, false))
    {
    case ePrologueWait:
        return false;
    case ePrologueDropped:
        return true;
    case ePrologueReady:
        break;
    }
    uint8_t b[7];
    SixBytes(b);
    if ((b[1] & 0xC0) != 0xC0 || (b[4] & 0xC0) != 0x80)
        return false;
    m_ucByteCount = 0;
    if ((b[2] | b[5]) & 0x60)
        return true;

    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketAbsolute;
    packet.Absolute.TimeStamp = GetReadTimeStamp();
    packet.Absolute.X = static_cast<int32_t>(static_cast<uint32_t>(b[2] & 0x1F) << 8 | b[3]);
    packet.Absolute.Y = static_cast<int32_t>(static_cast<uint32_t>(b[5] & 0x1F) << 8 | b[6]);
    packet.Absolute.Z = static_cast<uint8_t>(((b[1] >> 4) & 3) << 6 | (b[4] & 0x3F));
    uint32_t status = 0;
    if (Bit(b[1], 0))
        status |= eRawLeftButton;
    if (Bit(b[1], 1))
        status |= eRawRightButton;
    if (Bit(b[1], 2))
        status |= eRawClientButton19;
    if (Bit(b[1], 3))
        status |= eRawClientButton20;
    if (Bit(b[5], 7))
        status |= eRawGesture;
    if (Bit(b[2], 7))
        status |= eRawOneFinger;
    packet.Absolute.Status = status;
    SendPacket(&packet, 0);
    return true;
}

bool ChwPS2Packetizer::CheckRelative()
{
    switch (Prologue(kRelativePacket, false, true))
    {
    case ePrologueWait:
        return false;
    case ePrologueDropped:
        LogPacketEvent(eEventPacketRelative);
        return true;
    case ePrologueReady:
        break;
    }
    const uint8_t b1 = static_cast<uint8_t>(m_ulNewerWord >> 16);
    const uint8_t b2 = static_cast<uint8_t>(m_ulNewerWord >> 8);
    const uint8_t b3 = static_cast<uint8_t>(m_ulNewerWord);
    const int32_t dx = SignedByte(b2, Bit(b1, 4));
    const int32_t dy = SignedByte(b3, Bit(b1, 5));
    // An overflow flag goes with motion at the end of the range; anything else is out of step.
    if ((Bit(b1, 7) && dy != -256 && dy != 255) || (Bit(b1, 6) && dx != -256 && dx != 255))
    {
        m_ucByteCount = 2;
        return false;
    }
    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketRelative;
    packet.Relative.DeltaX = dx;
    packet.Relative.DeltaY = dy;
    packet.Relative.TimeStamp = GetReadTimeStamp();
    uint32_t status = 0;
    if (Bit(b1, 0))
        status |= eRawLeftButton;
    if (Bit(b1, 1))
        status |= eRawRightButton;
    if (Bit(b1, 2))
        status |= eRawMiddleButton;
    packet.Relative.Status = status;
    m_ucByteCount = 0;
    SendPacket(&packet, 0);
    LogPacketEvent(eEventPacketRelative);
    return true;
}

bool ChwPS2Packetizer::CheckWheelmouse(const SDevice& device)
{
    switch (Prologue(kWheelmousePacket, false, true))
    {
    case ePrologueWait:
        return false;
    case ePrologueDropped:
        LogPacketEvent(eEventPacketWheelmouse);
        return true;
    case ePrologueReady:
        break;
    }
    const uint8_t b1 = static_cast<uint8_t>(m_ulNewerWord >> 24);
    const uint8_t b2 = static_cast<uint8_t>(m_ulNewerWord >> 16);
    const uint8_t b3 = static_cast<uint8_t>(m_ulNewerWord >> 8);
    const uint8_t b4 = static_cast<uint8_t>(m_ulNewerWord);
    const int32_t dx = SignedByte(b2, Bit(b1, 4));
    const int32_t dy = SignedByte(b3, Bit(b1, 5));
    bool valid = !(Bit(b1, 7) && dy != -256 && dy != 255) && !(Bit(b1, 6) && dx != -256 && dx != 255);
    uint32_t status = 0;
    int32_t wheel;
    if (device.kind == edt5BtnWheelmouse)
    {
        wheel = SignExtend(b4, 4);
        if (Bit(b4, 4))
            status |= eRawButton4;
        if (Bit(b4, 5))
            status |= eRawButton5;
    }
    else
    {
        wheel = static_cast<int8_t>(b4);
        valid = valid && wheel >= -7 && wheel <= 7;
    }
    if (!valid)
    {
        // Right after an answer byte the stream is only out of step by one: slide on.
        if (!m_bWheelmouseRedetect || m_ulOlderWord == PS2_ACK)
        {
            m_ucByteCount = 3;
            return false;
        }
        SendAlert(eAlertRelativePackets);
        m_ucByteCount = 0;
        LogEvent(eEventWheelmouseResync);
        LogPacketEvent(eEventPacketWheelmouse);
        return true;
    }
    if (Bit(b1, 0))
        status |= eRawLeftButton;
    if (Bit(b1, 1))
        status |= eRawRightButton;
    if (Bit(b1, 2))
        status |= eRawMiddleButton;
    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketRelative;
    packet.Relative.DeltaX = dx;
    packet.Relative.DeltaY = dy;
    packet.Relative.Wheel = wheel;
    packet.Relative.TimeStamp = GetReadTimeStamp();
    packet.Relative.Status = status;
    m_ucByteCount = 0;
    SendPacket(&packet, 0);
    LogPacketEvent(eEventPacketWheelmouse);
    return true;
}

bool ChwPS2Packetizer::CheckStick(const SDevice& device)
{
    uint8_t b[7];
    const EPrologue prologue = NewFormatPrologue(b, false);
    if (prologue != ePrologueReady)
        return prologue == ePrologueDropped;

    uint32_t status = 0;
    if (!DifferenceButtons(device, device.MiddleButton(), b, status))
        return true;
    if (Bit(b[1], 0))
        status |= eRawLeftButton;
    if (Bit(b[1], 1))
        status |= eRawRightButton;
    if (Bit(b[1], 4))
        status |= eRawGesture;
    if (Bit(b[1], 5))
        status |= eRawOneFinger;
    if (Bit(b[4], 2))
        status |= eRawClientButton19;

    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketAbsolute;
    packet.Absolute.TimeStamp = GetReadTimeStamp();
    // Bits 4 and 5 of b4 are the signs: they fill every bit from bit 12 up.
    uint32_t x = static_cast<uint32_t>(b[2] & 0x0F) << 8 | b[5];
    uint32_t y = static_cast<uint32_t>(b[2] >> 4) << 8 | b[6];
    if (Bit(b[4], 4))
        x |= ~0xFFFu;
    if (Bit(b[4], 5))
        y |= ~0xFFFu;
    packet.Absolute.X = static_cast<int32_t>(x);
    packet.Absolute.Y = static_cast<int32_t>(y);
    packet.Absolute.Z = b[3];
    packet.Absolute.Status = status;
    CountSuspiciousPacket(packet);
    m_ucByteCount = 0;
    SendPacket(&packet, 0);
    LogPacketEvent(eEventPacketStick);
    return true;
}

bool ChwPS2Packetizer::CheckStick4Byte(const SDevice& device)
{
    if (m_ucByteCount < kStick4BytePacket)
        return false;
    const uint8_t b1 = static_cast<uint8_t>(m_ulNewerWord >> 24);
    const uint8_t b2 = static_cast<uint8_t>(m_ulNewerWord >> 16);
    const uint8_t b3 = static_cast<uint8_t>(m_ulNewerWord >> 8);
    const uint8_t b4 = static_cast<uint8_t>(m_ulNewerWord);
    // The six-byte image of the same stroke: the ten-bit positions keep their signs in b2.7 and
    // b3.7, and b1.2 becomes the difference that marks the middle button. b4.1 repeats b1.1, so
    // that the right button is no difference at all.
    uint8_t image[7];
    image[0] = 0;
    image[1] = static_cast<uint8_t>(0x80 | (b1 & 3));
    image[2] = static_cast<uint8_t>((b2 >> 6) | (b3 >> 6) << 4 | (Bit(b2, 7) ? 0x0C : 0) | (Bit(b3, 7) ? 0xC0 : 0));
    image[3] = b4;
    image[4] = static_cast<uint8_t>(0xC0 | (Bit(b1, 0) ^ Bit(b1, 2)) | (b1 & 2) | (Bit(b2, 7) ? 0x10 : 0) |
                                    (Bit(b3, 7) ? 0x20 : 0));
    image[5] = static_cast<uint8_t>((b2 & 0x3F) << 2 | ((b1 >> 4) & 3));
    image[6] = static_cast<uint8_t>((b3 & 0x3F) << 2 | (b1 >> 6));
    m_ulOlderWord = static_cast<uint32_t>(image[1]) << 16 | static_cast<uint32_t>(image[2]) << 8 | image[3];
    m_ulNewerWord = static_cast<uint32_t>(image[4]) << 16 | static_cast<uint32_t>(image[5]) << 8 | image[6];
    m_ucByteCount = kSixBytePacket;
    return CheckStick(device);
}

bool ChwPS2Packetizer::CheckControlBar()
{
    uint8_t b[7];
    const EPrologue prologue = NewFormatPrologue(b, false);
    if (prologue != ePrologueReady)
        return prologue == ePrologueDropped;
    m_ucByteCount = 0;
    if (Bit(b[2], 7))
    {
        LogEvent(eEventControlBarDrop);
        return true;
    }
    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketAbsolute;
    packet.Absolute.TimeStamp = GetReadTimeStamp();
    packet.Absolute.X = static_cast<int32_t>(static_cast<uint32_t>(b[2] & 0x0F) << 8 | b[3]);
    packet.Absolute.Y = static_cast<int32_t>(static_cast<uint32_t>(b[5] & 0x0F) << 8 | b[6]);
    packet.Absolute.Z = b[1] & 0x3F;
    packet.Absolute.ControlBarValue = b[4] & 0x3F;
    packet.Absolute.Status = static_cast<uint32_t>(b[5] >> 4) << 16 | Bit(b[2], 4) << 20;
    SendPacket(&packet, 0);
    LogPacketEvent(eEventPacketControlBar);
    return true;
}

bool ChwPS2Packetizer::CheckUninterpreted()
{
    if (m_ucByteCount < m_ulUninterpretedLength)
        return false;
    if (Prologue(m_ucByteCount, false, false) != ePrologueReady)
        return true;
    SRawPacket packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.PacketType = ePacketUninterpreted;
    packet.Uninterpreted.NewerWord = m_ulNewerWord;
    packet.Uninterpreted.OlderWord = m_ulOlderWord;
    packet.Uninterpreted.TimeStamp = GetReadTimeStamp();
    m_ucByteCount = 0;
    SendPacket(&packet, 0);
    return true;
}

void ChwPS2Packetizer::CheckRelativeWindow()
{
    if (m_ucSkipCounter)
    {
        --m_ucSkipCounter;
        return;
    }
    if (m_ucByteCount < kSixBytePacket)
        return;
    const uint8_t b1 = static_cast<uint8_t>(m_ulOlderWord >> 16);
    const uint8_t b4 = static_cast<uint8_t>(m_ulNewerWord >> 16);
    // Relative packets have bits 7 and 6 clear and bit 3 set in their first byte.
    if ((b1 & 0xC8) != 0x08 || (b4 & 0xC8) != 0x08)
    {
        m_ulRelativeWindows = 0;
        return;
    }
    if (m_bRelativePacketWatch)
    {
        if (m_ulRelativeWindows < kMaxRelativeWindows)
        {
            m_ucSkipCounter = 2;
            ++m_ulRelativeWindows;
        }
        else
        {
            SendAlert(eAlertRelativePackets);
            LogEvent(eEventRelativePackets);
            m_ulRelativeWindows = 0;
        }
    }
    // Go on from b4 as the start of the next packet, three bytes in.
    m_ulNewerWord = (m_ulNewerWord & 0xFF00FFFF) | static_cast<uint32_t>(b4 & 0xC8) << 16;
    m_ucByteCount = 3;
}
