// The RMI packetizer: finger reports of F11 and F12, GPIO buttons of F30, force values of F21 and
// the button resend.
#include "RMIPacketizer.h"

#include "IntegerHelpers.h"
#include "MillisecondClock.h"
#include "PortDevice.h"

#include <cstddef>
#include <cstring>

namespace
{
// W of an F11 finger on SMBus, by the larger nibble of its width byte.
const uint32_t kSMBusWidth[16] = {4, 4, 4, 4, 4, 4, 6, 8, 12, 12, 15, 15, 15, 15, 15, 15};

// Finger attribute of an F11 extended-data code 1 to 7; code 0 stands for (12, 0xFF).
const uint32_t kExtendedDataCodes[7] = {4, 6, 2, 10, 15, 15, 12};
const uint32_t kExtendedDataNoCode = 12;
const uint8_t kExtendedDataNoCodeValue = 0xFF;

// F11 finger states: 1 and 2 mean present; 2 also sets a status bit.
const uint32_t kF11StatePresent = 1;
const uint32_t kF11StatePresent2 = 2;
// F12 object types that are fingers.
const uint8_t kF12Finger = 1;
const uint8_t kF12Finger3 = 3;

const uint32_t kFingerCountBits = eRawOneFinger | eRawTwoFingers | eRawThreeFingers;

// The F11 data-layout flags and the extended-data flag.
const uint32_t kLayoutRelative = 0x1;
const uint32_t kLayoutGesture1 = 0x2;
const uint32_t kLayoutGesture2 = 0x4;
const uint32_t kF11ExtendedData = 0x8000;

const uint32_t kF11Function = 0x11;

void ZeroPacket(SRawPacket& packet) { std::memset(&packet, 0, sizeof packet); }

void LogData(CKbcTransactionLogger* logger, EEvent event, uint32_t timestamp, const uint8_t* data, uint32_t length)
{
    if (!logger)
        return;
    CEventLogger log(logger);
    log.LogValues(event, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead, timestamp, data,
                  static_cast<int>(length));
}
}  // namespace

ChwRMIPacketizer::ChwRMIPacketizer()
    : m_lMaxFingerReport(-1),
      m_lButtonResendCountdown(0),
      m_lButtonBitsMask(7),
      m_lFingerCount(0),
      m_ulGpioCount(0),
      m_ucGpioMask(0),
      m_ucButtonPressedValue(0),
      m_ulGpioButtonBits{eRawLeftButton, eRawRightButton, eRawMiddleButton, 0, 0, 0, 0, 0},
      m_ulButtonState(0),
      m_bButtonsHeld(0),
      m_pPacketLogger(nullptr)
{
    std::memset(m_KeptPackets, 0, sizeof m_KeptPackets);
}

ChwRMIPacketizer::~ChwRMIPacketizer()
{
    delete m_pPacketLogger;
    m_pPacketLogger = nullptr;
}

uint32_t ChwRMIPacketizer::SensorFingers()
{
    CPortDevice* device = GetPointingDevice();
    const uint32_t fingers = device ? device->m_ulFingerCount : 0;
    return fingers < kMaxFingers ? fingers : kMaxFingers;
}

CKbcTransactionLogger* ChwRMIPacketizer::GetPacketLogger()
{
    if (!m_pPacketLogger)
        m_pPacketLogger = new CKbcTransactionLogger(kPacketLogPerFinger * SensorFingers());
    return m_pPacketLogger;
}

void ChwRMIPacketizer::ReInitialize()
{
    m_lFingerCount = 0;
    m_ucButtonPressedValue = 0;
    m_ulButtonState = 0;
    m_bButtonsHeld = 0;
    m_lButtonResendCountdown = 0;
}

// --- Finger blocks ---

int ChwRMIPacketizer::FillRawPacketF11Data(SRawPacket* packet, const uint8_t*& cursor, const uint8_t* last)
{
    if (!cursor || !last || cursor > last || last - cursor < static_cast<ptrdiff_t>(kF11FingerBytes - 1))
        return 0;
    const uint8_t* b = cursor;
    SAbsolutePacket& absolute = packet->Absolute;
    absolute.X = b[0] * 16 + (b[2] & 0x0F);
    absolute.Y = b[1] * 16 + (b[2] >> 4);
    const uint32_t low = b[3] & 0x0F;
    const uint32_t high = b[3] >> 4;
    uint32_t w = low > high ? low : high;
    CPortDevice* device = GetPointingDevice();
    if (device && device->GetPortType() == ePortRMISMBus)
        w = kSMBusWidth[w];
    absolute.W = w;
    absolute.Z = b[4];
    cursor += kF11FingerBytes;
    return 1;
}

int ChwRMIPacketizer::FillRawPacketF12Data(SRawPacket* packet, const uint8_t*& cursor, const uint8_t* last)
{
    if (!cursor || !last || cursor > last || last - cursor < static_cast<ptrdiff_t>(kF12FingerBytes - 1))
        return 0;
    const uint8_t* b = cursor;
    SAbsolutePacket& absolute = packet->Absolute;
    // b[0], the object type, told whether the finger is there.
    absolute.X = b[1] + b[2] * 256;
    absolute.Y = b[3] + b[4] * 256;
    absolute.Z = b[5];
    absolute.W = static_cast<uint32_t>(iHypot(b[6], b[7]));
    cursor += kF12FingerBytes;
    return 1;
}

// --- Sensor reports ---

int ChwRMIPacketizer::ProcessSensorData(uint32_t functionNumber, const uint8_t* data, uint32_t length)
{
    CPortDevice* device = GetPointingDevice();
    if (!device)
        return 0;
    if (!data)
        length = 0;
    const bool f11 = functionNumber == kF11Function;
    const uint32_t fingers = SensorFingers();
    const uint32_t now = GetMillisecondTimeStamp();
    LogData(GetPacketLogger(), f11 ? eEventRMIF11Data : eEventRMIF12Data, now, data, length);

    // Which fingers are there: F11 keeps two state bits per finger in front of the finger blocks,
    // F12 an object type at the head of each block. Bytes the block does not have count as 0.
    uint32_t states = 0;
    uint32_t present = 0;
    size_t offset = 0;
    if (f11)
    {
        const uint32_t stateBytes = (fingers + 3) / 4;
        for (uint32_t i = 0; i < stateBytes && i < length; ++i)
            states |= static_cast<uint32_t>(data[i]) << (8 * i);
        offset = stateBytes;
    }
    bool isPresent[kMaxFingers] = {};
    for (uint32_t i = 0; i < fingers; ++i)
    {
        if (f11)
        {
            const uint32_t state = states >> (2 * i) & 3;
            isPresent[i] = state == kF11StatePresent || state == kF11StatePresent2;
        }
        else
        {
            const size_t head = static_cast<size_t>(kF12FingerBytes) * i;
            isPresent[i] = head < length && (data[head] == kF12Finger || data[head] == kF12Finger3);
        }
        if (isPresent[i])
            ++present;
    }

    SRawPacket report[kMaxReportPackets];
    uint32_t count = 0;
    const uint32_t previous = static_cast<uint32_t>(m_lFingerCount);
    if (present != previous)
    {
        // A change to or from more than three fingers is announced before the fingers.
        if (present > 3 || previous > 3)
        {
            SRawPacket& announce = report[count++];
            ZeroPacket(announce);
            announce.PacketType = ePacketExtendedWMode;
            announce.ExtendedW.SubType = eExtPacketFingerCount;
            announce.ExtendedW.FingerCount.FingerCount = static_cast<uint8_t>(present);
            announce.ExtendedW.FingerCount.TimeStamp = now;
        }
        m_lFingerCount = static_cast<int32_t>(present);
    }

    const uint32_t limit = static_cast<uint32_t>(m_lMaxFingerReport);
    const uint32_t slots = fingers < limit ? fingers : limit;
    SRawPacket* const first = &report[count];
    const uint8_t* last = length ? data + length - 1 : nullptr;
    const size_t blockBytes = f11 ? kF11FingerBytes : kF12FingerBytes;
    for (uint32_t i = 0; i < slots; ++i)
    {
        SRawPacket& packet = report[count++];
        ZeroPacket(packet);
        packet.PacketType = ePacketAbsolute;
        packet.Absolute.TimeStamp = now;
        packet.Absolute.Status = m_ulButtonState;
        packet.Absolute.FingerIndex = static_cast<int32_t>(i);
        if (!isPresent[i])
            offset += blockBytes;
        else
        {
            // A block that does not fit keeps zero coordinates and the cursor where it is.
            const uint8_t* cursor = offset < length ? data + offset : nullptr;
            if (f11 ? FillRawPacketF11Data(&packet, cursor, last) : FillRawPacketF12Data(&packet, cursor, last))
                offset = static_cast<size_t>(cursor - data);
            if (f11 && (states >> (2 * i) & 3) == kF11StatePresent2)
                packet.Absolute.Status |= eRawRMIFingerState2;
        }

        if (m_lFingerCount == 1)
            packet.Absolute.Status |= eRawOneFinger;
        else if (m_lFingerCount == 2)
            packet.Absolute.Status |= eRawTwoFingers;
        else if (m_lFingerCount >= 3)
            packet.Absolute.Status |= eRawThreeFingers;
        if (packet.Absolute.W == 0 && packet.Absolute.Z == 0)
        {
            packet.Absolute.X = 0;
            packet.Absolute.Y = 0;
            packet.Absolute.Status &= ~kFingerCountBits;
        }
    }

    if (f11)
    {
        const uint32_t layout = device->m_ulRMI4Capabilities;
        if (layout & kLayoutRelative)
            offset += 2 * static_cast<size_t>(slots);
        if (layout & kLayoutGesture1)
            offset += 1;
        if (layout & kLayoutGesture2)
            offset += 1;
        if (device->m_ulExtCapabilities4 & kF11ExtendedData)
        {
            for (uint32_t i = 0; i < slots && offset + 1 < length; ++i, offset += 2)
            {
                const uint8_t code = data[offset];
                const uint8_t value = data[offset + 1];
                uint32_t attribute = 0;
                uint8_t attributeValue = 0;
                if (isPresent[i])
                {
                    if (code == 0)
                    {
                        attribute = kExtendedDataNoCode;
                        attributeValue = kExtendedDataNoCodeValue;
                    }
                    // A code the table does not know is taken as no data.
                    else if (code <= 7)
                    {
                        attribute = kExtendedDataCodes[code - 1];
                        attributeValue = value;
                    }
                }
                first[i].Absolute.FingerAttribute1 = attribute;
                first[i].Absolute.FingerAttribute2 = attributeValue;
            }
        }
    }

    for (uint32_t i = 0; i < slots; ++i)
        m_KeptPackets[i] = first[i];
    const int result = SendPacket(report, count);
    m_bButtonsHeld = present == 0 && m_ulButtonState != 0 ? 1 : 0;
    m_lButtonResendCountdown = 0;
    return result;
}

// --- Buttons ---

int ChwRMIPacketizer::ProcessF30Data(const uint8_t* data, uint32_t length, int send)
{
    const uint32_t now = GetMillisecondTimeStamp();
    if (!data)
        length = 0;
    LogData(GetPacketLogger(), eEventRMIF30Data, now, data, length);
    if (length > 0)
    {
        // Only the first data byte is read: lines 0 to 7.
        for (uint32_t line = 0; line < m_ulGpioCount && line < kGpioLines; ++line)
        {
            if (!(m_ucGpioMask >> line & 1))
                continue;
            if ((data[0] >> line & 1) == m_ucButtonPressedValue)
                m_ulButtonState |= m_ulGpioButtonBits[line];
            else
                m_ulButtonState &= ~m_ulGpioButtonBits[line];
        }
    }
    if (!send)
        return 1;

    SRawPacket packet;
    ZeroPacket(packet);
    packet.PacketType = ePacketAbsolute;
    packet.Absolute.FingerIndex = kButtonsOnlyFinger;
    packet.Absolute.TimeStamp = GetMillisecondTimeStamp();
    packet.Absolute.Status = m_ulButtonState;
    const int result = SendPacket(&packet, 1);
    if (m_ulButtonState != 0)
    {
        m_lButtonResendCountdown = 0;
        m_bButtonsHeld = 1;
    }
    else
        m_lButtonResendCountdown = kButtonReleaseResends;
    return result;
}

int ChwRMIPacketizer::SendPacketsWithButtonBit()
{
    CPortDevice* device = GetPointingDevice();
    const uint32_t fingers = device ? device->m_ulFingerCount : 0;
    const uint32_t limit = static_cast<uint32_t>(m_lMaxFingerReport);
    const uint32_t count = limit < fingers ? limit : fingers;
    if (count > kMaxFingers)
        return 0;

    SRawPacket packets[kMaxFingers];
    const uint32_t now = GetMillisecondTimeStamp();
    for (uint32_t i = 0; i < count; ++i)
    {
        packets[i] = m_KeptPackets[i];
        uint32_t* status = packets[i].SetPacketType(ePacketAbsolute);
        packets[i].Absolute.TimeStamp = now;
        packets[i].Absolute.FingerIndex = static_cast<int32_t>(i);
        *status = (*status & ~static_cast<uint32_t>(m_lButtonBitsMask)) | m_ulButtonState;
    }
    SendPacket(packets, count);

    if (m_lButtonResendCountdown != 0)
    {
        if (m_ulButtonState != 0)
            return 1;
        --m_lButtonResendCountdown;
        return m_lButtonResendCountdown > 0 ? 1 : 0;
    }
    return m_ulButtonState != 0 ? 1 : 0;
}

// --- Force values ---

int ChwRMIPacketizer::ProcessF21Data(const uint8_t* data, uint32_t length)
{
    CPortDevice* device = GetPointingDevice();
    if (!data)
        length = 0;
    const uint32_t sensors = device ? device->m_ulForceCapabilities & 0x0F : 0;
    LogData(GetPacketLogger(), eEventRMIF21Data, GetMillisecondTimeStamp(), data, length);
    int32_t* forces = device ? device->GetForceValues() : nullptr;
    if (!forces)
        return 1;
    // All high bytes first, then all low bytes; values the block or the array cannot hold are left.
    const uint32_t room = device->GetForceValueCount();
    for (uint32_t i = 0; i < sensors && i < room && sensors + i < length; ++i)
        forces[i] = data[i] * 256 + data[sensors + i];
    return 1;
}
