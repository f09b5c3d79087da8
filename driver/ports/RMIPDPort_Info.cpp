// The RMI device port's device-information read: the query and control registers of every function
// found become the touchpad's finger count, ranges, resolution, capability words and force-sensor
// settings; the GPIO buttons and LED registers are set up and the prepare operations run.
#include "RMIPDPort.h"

#include "MillisecondClock.h"
#include "PortDevice.h"
#include "RMIPort.h"

#include <cstring>

namespace
{
// F01: the query block, the product identifier in it and the build identifier's place.
const uint32_t kF01QueryBytes = 21;
const uint32_t kF01ProductIdOffset = 11;
const uint32_t kF01ProductIdBytes = 10;
const uint32_t kF01BuildIdOffset = 18;
// The ASIC code every RMI touchpad gets.
const uint8_t kRMIASICCode = 8;

const uint32_t kF03QueryBytes = 3;
const uint32_t kF11QueryBytes = 27;
const uint32_t kF11ControlBytes = 20;
// F11 control registers the gesture bytes switch off.
const uint32_t kF11GestureControl1 = 10;
const uint32_t kF11GestureControl2 = 11;

// F12: the control registers the read knows, and the size of the sensor-tuning block.
const uint32_t kF12ControlRegisters = 29;
const uint32_t kF12Control8 = 8;
const uint32_t kF12Control20 = 20;
const uint32_t kF12Control23 = 23;
const uint32_t kF12Control28 = 28;
const uint32_t kF12Control8Bytes = 14;
const uint32_t kF12PresenceSizeOffset = 4;
const uint32_t kF12PresenceOffset = 5;

// F21: the control block holds four sensors.
const uint32_t kF21ControlBlock = 40;
const uint32_t kF21MaxSensors = 4;
const double kF21ScaleUnit = 101.972;

const uint32_t kF30QueryBytes = 2;
const uint32_t kF34BlockSizeOffset = 3;

// What an unknown size gives as resolution, in dots per metre.
const uint32_t kDefaultResolution = 20000;

const uint32_t kCapabilities = 0xF011;
const uint32_t kCapabilitiesMultiFinger = 0xF033;
const uint32_t kCapabilitiesPS2FIFO = 0x80;
const uint32_t kExtCapabilities1 = 0x200;
const uint32_t kExtCapabilities1LEDs = 0x400000;
const uint32_t kExtCapabilities4 = 0xA0000;
const uint32_t kExtCapabilities4PassThrough2 = 0x1000;
const uint32_t kExtCapabilities4PassThrough = 0x100000;
const uint32_t kExtCapabilities4F03Bit6 = 0x40000;

// F03 pass-through kinds.
const uint8_t kPassThrough = 1;
const uint8_t kPassThroughSecondKind = 2;

inline uint32_t Bit(uint32_t value, int bit) { return value >> bit & 1; }

// The query byte at a position, 0 (feature absent) beyond what was read.
inline uint8_t QueryByte(const uint8_t* q, uint32_t count, int64_t position)
{
    return position >= 0 && position < count ? q[position] : 0;
}
}  // namespace

// What the 2-D sensor functions report, before it goes into the device information.
struct ChwRMIPDPort::SSensorGeometry
{
    uint32_t fingers = 0;
    uint32_t rmi4 = 0;
    int extendedData = 0;
    uint32_t xMax = 0;
    uint32_t yMax = 0;
    // Tenths of a millimetre; 0 when unknown.
    int64_t xSize = 0;
    int64_t ySize = 0;
};

int ChwRMIPDPort::SendPacket(SRawPacket* packets, uint32_t count)
{
    return m_pDevice ? m_pDevice->SendPacket(packets, count, nullptr, 0) : 0;
}

// --- Helpers ---

void ChwRMIPDPort::LogFunctionBlock(EEvent event, const RMIFuncDesc& descriptor, const uint8_t* bytes, uint32_t count)
{
    CKbcTransactionLogger* logger = GetControlLogger();
    if (!logger)
        return;
    CEventLogger log(logger, event);
    const uint8_t number = static_cast<uint8_t>(descriptor.FunctionNumber);
    const uint32_t now = GetMillisecondTimeStamp();
    log.LogValues(static_cast<EEvent>(0), CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead, now,
                  &number, 1);
    log.LogValues(static_cast<EEvent>(0), CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead, now,
                  bytes, static_cast<int>(count));
}

int ChwRMIPDPort::ReadFunctionBlock(const RMIFuncDesc& descriptor, int control, uint32_t offset, uint8_t* buffer,
                                    uint32_t count)
{
    const uint8_t base = control ? descriptor.ControlBase : descriptor.QueryBase;
    if (!ReadRMIRegisters(RegisterAddress(descriptor, base, offset), buffer, count))
        return 0;
    LogFunctionBlock(control ? eEventRMIControlRead : eEventRMIQueryRead, descriptor, buffer, count);
    return 1;
}

int ChwRMIPDPort::WriteRMIInterruptEnableMask(uint32_t mask)
{
    const RMIFuncDesc& f01 = m_FuncDesc[eSlotF01];
    const uint32_t bytes = (m_ulInterruptIndex + 7) / 8;
    for (uint32_t i = 0; i < bytes; ++i)
    {
        const uint8_t value = static_cast<uint8_t>(mask >> (8 * (i & 3)));
        CEventLogger log(GetControlLogger());
        log.LogValues(eEventRMIInterruptEnable, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationWrite,
                      GetMillisecondTimeStamp(), &value, 1);
        if (!WriteRMIRegister(RegisterAddress(f01, f01.ControlBase, 1 + i), value))
            return 0;
    }
    return 1;
}

// --- The functions ---

int ChwRMIPDPort::ReadF01Info(CPortDevice* device)
{
    const RMIFuncDesc& f01 = m_FuncDesc[eSlotF01];
    uint8_t q[kF01QueryBytes];
    if (!ReadFunctionBlock(f01, 0, 0, q, kF01QueryBytes))
        return 0;
    if (device->GetPortType() != ePortRMINoBus)
        device->m_ulFirmwareRevision = static_cast<uint32_t>(q[2]) << 24 | static_cast<uint32_t>(q[3]) << 16;
    device->m_ucASICCode = kRMIASICCode;
    std::memcpy(m_szProductId, q + kF01ProductIdOffset, kF01ProductIdBytes);
    m_szProductId[kF01ProductIdBytes] = 0;

    if (!Bit(q[1], 7))
        return 1;
    // The extended queries follow the block, behind the optional ones q[1] announces.
    const uint32_t extended = kF01QueryBytes + (Bit(q[1], 2) ? 20 : 0) + (Bit(q[1], 3) ? 1 : 0);
    uint8_t e[2];
    if (!ReadRMIRegisters(RegisterAddress(f01, f01.QueryBase, extended), e, sizeof e))
        return 0;
    uint8_t v = 0;
    if (Bit(e[0], 0))
    {
        uint8_t f[3];
        if (!ReadRMIRegisters(RegisterAddress(f01, f01.QueryBase, extended + 2), f, sizeof f))
            return 0;
        if (Bit(f[1], 1))
        {
            uint8_t build[3];
            if (!ReadRMIRegisters(RegisterAddress(f01, f01.QueryBase, kF01BuildIdOffset), build, sizeof build))
                return 0;
            device->m_ulBuildId = build[0] | static_cast<uint32_t>(build[1]) << 8 | static_cast<uint32_t>(build[2]) << 16;
        }
        const uint32_t at = extended + 4 + Bit(f[0], 2) + Bit(f[2], 0) + Bit(f[2], 1);
        if (!ReadRMIRegister(RegisterAddress(f01, f01.QueryBase, at), v))
            return 0;
    }
    if (Bit(e[0], 4))
    {
        const uint32_t rate = Bit(e[0], 0) ? v : e[1];
        device->m_ulLowReportRate = rate;
        device->m_ulHighReportRate = rate;
    }
    return 1;
}

int ChwRMIPDPort::ReadF03Info(uint8_t& passThroughKind, int& passThroughBit6)
{
    const RMIFuncDesc& f03 = m_FuncDesc[eSlotF03];
    uint8_t q[kF03QueryBytes];
    if (!ReadFunctionBlock(f03, 0, 0, q, kF03QueryBytes))
        return 0;
    if (m_ucGpioMask == 0)
        m_ucGpioMask = q[2] & 7;
    passThroughKind = q[2] >> 4;
    passThroughBit6 = static_cast<int>(Bit(q[1], 6));
    return 1;
}

int ChwRMIPDPort::ReadF11Info(SSensorGeometry& sensor)
{
    const RMIFuncDesc& f11 = m_FuncDesc[eSlotF11];
    uint8_t q[kF11QueryBytes];
    if (!ReadFunctionBlock(f11, 0, 0, q, kF11QueryBytes))
        return 0;
    auto Q = [&](int64_t position) { return QueryByte(q, kF11QueryBytes, position); };
    const uint32_t rel = Bit(q[1], 3);
    const bool gest = Bit(q[1], 5) != 0;

    const uint32_t fingerCode = q[1] & 7;
    sensor.fingers = fingerCode <= 4 ? fingerCode + 1 : fingerCode == 5 ? 10 : 0;

    sensor.rmi4 = rel;
    if (gest)
    {
        const uint32_t gesture1 = Q(6 + rel) != 0;
        const uint32_t gesture2 = gesture1 ? 1 : Q(7 + rel) != 0;
        sensor.rmi4 |= gesture1 << 1 | gesture2 << 2;
    }

    // The size block and the extended-data flag sit behind query bytes that only some sensors
    // have, so their places are counted from the feature bits.
    uint8_t d = 0;
    if (Bit(q[0], 5))
    {
        int64_t p = gest ? 10 + rel + Bit(Q(8), 2) : 8 + rel;
        p -= !Bit(q[0], 3);
        p -= !Bit(q[0], 4);
        d = Q(p);
        if (Bit(d, 5))
        {
            const int64_t s = p + 2 + Bit(q[5], 7) - !Bit(d, 4);
            sensor.xSize = Q(s) + Q(s + 1) * 256;
            sensor.ySize = Q(s + 2) + Q(s + 3) * 256;
        }
        else
            sensor.xSize = sensor.ySize = 0;
    }
    if (Bit(q[0], 7))
    {
        int64_t t = Bit(q[1], 4) ? 26 + Bit(q[5], 7) : 26;
        t += rel;
        t -= gest ? !Bit(Q(8), 2) : 3;
        t -= !Bit(q[0], 3);
        t -= !Bit(q[0], 4);
        int64_t u;
        if (Bit(q[0], 5))
        {
            t -= !Bit(d, 4);
            u = Bit(d, 5) ? t - 8 : t - 12;
        }
        else
            u = t - 14;
        const int64_t position = u - 1 + (Bit(q[0], 6) && !m_bIgnoreQuery27 ? 1 : 0);
        const uint8_t g = Q(position);
        if (Bit(g, 6))
        {
            int64_t e = position + 6;
            if (Bit(q[0], 5))
                e += Bit(d, 0) + Bit(d, 1);
            e -= !Bit(g, 0);
            e -= !Bit(g, 1);
            e -= !Bit(q[0], 6);
            e -= !Bit(g, 3);
            e -= !Bit(g, 4);
            sensor.extendedData = static_cast<int>(Bit(Q(e), 5));
        }
    }

    uint8_t c[kF11ControlBytes];
    if (!ReadFunctionBlock(f11, 1, 0, c, kF11ControlBytes))
        return 0;
    if (Bit(q[5], 4))
    {
        c[0] |= 0x40;
        if (!WriteRMIRegister(RegisterAddress(f11, f11.ControlBase, 0), c[0]))
            return 0;
    }
    sensor.xMax = c[6] + c[7] * 256u;
    sensor.yMax = c[8] + c[9] * 256u;
    if (gest)
    {
        if (Q(6 + rel) != 0 && !WriteRMIRegister(RegisterAddress(f11, f11.ControlBase, kF11GestureControl1), 0))
            return 0;
        if (Q(7 + rel) != 0 && !WriteRMIRegister(RegisterAddress(f11, f11.ControlBase, kF11GestureControl2), 0))
            return 0;
    }
    return 1;
}

int ChwRMIPDPort::ReadF12Info(SSensorGeometry& sensor)
{
    const RMIFuncDesc& f12 = m_FuncDesc[eSlotF12];
    uint8_t first = 0;
    uint8_t size = 0;
    if (!ReadRMIRegister(RegisterAddress(f12, f12.QueryBase, 0), first) ||
        !ReadRMIRegister(RegisterAddress(f12, f12.QueryBase, kF12PresenceSizeOffset), size))
        return 0;
    // The presence register holds at most 255 bytes: it fits on the stack.
    uint8_t presence[256] = {};
    if (size && !ReadRMIRegisters(RegisterAddress(f12, f12.QueryBase, kF12PresenceOffset), presence, size))
        return 0;

    // Each control register the device has takes the next address from the control base.
    int32_t address[kF12ControlRegisters];
    const uint32_t start = presence[0] ? 1 : 3;
    uint32_t next = 0;
    for (uint32_t j = 0; j < kF12ControlRegisters; ++j)
        address[j] = -1;
    for (uint32_t j = 0; j < kF12ControlRegisters; ++j)
    {
        const uint32_t byte = start + j / 8;
        if (byte >= size)
            break;
        if (Bit(presence[byte], static_cast<int>(j & 7)))
            address[j] = RegisterAddress(f12, f12.ControlBase, next++);
    }

    if (address[kF12Control8] >= 0)
    {
        uint8_t k[kF12Control8Bytes];
        if (!ReadRMIRegisters(static_cast<uint16_t>(address[kF12Control8]), k, kF12Control8Bytes))
            return 0;
        LogFunctionBlock(eEventRMIControlRead, f12, k, kF12Control8Bytes);
        sensor.xMax = k[0] + k[1] * 256u;
        sensor.yMax = k[2] + k[3] * 256u;
        // Electrode counts and pitches give the two widths of the sensor.
        const double a = (k[4] + k[5] * 256) / 4096.0;
        const int64_t receive = static_cast<int64_t>(k[12] * a - (k[9] + k[8]) * a / 128);
        const RMIFuncDesc& f55 = m_FuncDesc[eSlotF55];
        if (receive != 0 && f55.Present)
        {
            uint8_t m = 0;
            if (!ReadRMIRegister(RegisterAddress(f55, f55.ControlBase, 0), m))
                return 0;
            const double b = (k[6] + k[7] * 256) / 4096.0;
            const int64_t transmit = static_cast<int64_t>(k[13] * b - (k[11] + k[10]) * b / 128);
            if (Bit(m, 0))
            {
                sensor.xSize = receive * 10;
                sensor.ySize = transmit * 10;
            }
            else
            {
                sensor.xSize = transmit * 10;
                sensor.ySize = receive * 10;
            }
        }
    }
    if (address[kF12Control20] >= 0)
    {
        uint8_t c20[3];
        const uint16_t at = static_cast<uint16_t>(address[kF12Control20]);
        if (!ReadRMIRegisters(at, c20, sizeof c20))
            return 0;
        c20[2] |= 0x04;
        if (!WriteRMIRegisters(at, c20, sizeof c20))
            return 0;
    }
    if (address[kF12Control23] >= 0)
    {
        uint8_t c23[2];
        if (!ReadRMIRegisters(static_cast<uint16_t>(address[kF12Control23]), c23, sizeof c23))
            return 0;
        sensor.fingers = c23[1];
    }
    if (address[kF12Control28] >= 0 && !WriteRMIRegister(static_cast<uint16_t>(address[kF12Control28]), 0xFF))
        return 0;
    return 1;
}

int ChwRMIPDPort::ReadF21Info(CPortDevice* device)
{
    const RMIFuncDesc& f21 = m_FuncDesc[eSlotF21];
    uint8_t q = 0;
    if (!ReadFunctionBlock(f21, 0, 0, &q, 1))
        return 0;
    // The control block holds four sensors; a larger count would read past it.
    uint32_t sensors = q & 7;
    if (sensors > kF21MaxSensors)
        sensors = kF21MaxSensors;
    const char* configName = device->GetConfigKeyName();
    device->SetForceCapabilities(sensors, configName && configName[0] ? configName : nullptr);

    uint8_t c[kF21ControlBlock] = {};
    if (!ReadFunctionBlock(f21, 1, 0, c, 8 + 8 * sensors))
        return 0;
    for (uint32_t i = 0; i < sensors; ++i)
    {
        device->m_ulForceValuesB[i] = c[4 + i] & 0x7F;
        device->m_ulForceValuesC[i] = c[4 + sensors + i] * 10u;
        device->m_dForceValuesA[i] = c[28 + i] * 256.0 + c[32 + i];
    }
    device->m_dForceScale = (c[36] >> 4) * kF21ScaleUnit;
    const uint32_t limit1 = c[37] * 16u + (c[39] & 0x0F);
    const uint32_t limit2 = (c[39] & 0xF0) + c[38] * 16u;
    if (limit1 != 0)
        device->m_ulForceLimits[0] = limit1;
    if (limit2 != 0)
        device->m_ulForceLimits[1] = limit2;
    return 1;
}

int ChwRMIPDPort::ReadF30Buttons(int hasLEDs, int hasGPIO, uint32_t lines)
{
    RMIFuncDesc& f30 = m_FuncDesc[eSlotF30];
    uint32_t collected = 0;
    if (hasLEDs && hasGPIO)
    {
        uint8_t leds = 0;
        if (!ReadRMIRegister(RegisterAddress(f30, f30.ControlBase, 0), leds))
            return 0;
        for (uint32_t line = 0; line < lines; ++line)
        {
            if (line < 8 && Bit(leds, static_cast<int>(line)))
            {
                if (m_ulLEDEntryCount < kMaxLEDEntries)
                    m_ucLEDEntries[m_ulLEDEntryCount++] = static_cast<uint8_t>(1u << line);
            }
            else
            {
                ++m_ulGpioCount;
                if (line < 32)
                    collected |= 1u << line;
            }
        }
    }
    else if (hasLEDs)
    {
        // An LED entry is a bit of the 8-bit LED register: lines past the eighth have none.
        for (uint32_t line = 0; line < lines && line < kMaxLEDEntries; ++line)
            m_ucLEDEntries[m_ulLEDEntryCount++] = static_cast<uint8_t>(1u << line);
    }
    else if (hasGPIO)
        m_ulGpioCount = lines;
    if (m_ucGpioMask == 0)
        m_ucGpioMask = static_cast<uint8_t>(collected);

    if (hasGPIO)
    {
        uint8_t control = 0;
        if (!ReadRMIRegister(RegisterAddress(f30, f30.ControlBase, hasLEDs ? 2 : 1), control))
            return 0;
        LogFunctionBlock(eEventRMIControlRead, f30, &control, 1);
    }
    if (hasLEDs)
    {
        m_usLEDRegister = RegisterAddress(f30, f30.ControlBase, hasGPIO ? 4 : 1);
        m_usLEDPatternRegister = RegisterAddress(f30, f30.ControlBase, hasGPIO ? 7 + m_ulGpioCount : 4);
        if (!WriteRMIRegister(static_cast<uint16_t>(m_usLEDRegister + 1), 0))
            return 0;
    }
    // Without buttons F30's interrupts are of no use.
    if (m_ulGpioCount == 0)
    {
        f30.Process = nullptr;
        m_ulInterruptEnableMask &= ~f30.InterruptMask;
    }
    return 1;
}

// --- The read ---

int ChwRMIPDPort::ReadDeviceInfoTouchPad(CPortDevice* device)
{
    if (!device)
        return 0;
    const char* name = device->GetConfigKeyName();
    const char* configName = name && name[0] ? name : nullptr;

    if (!ReadF01Info(device))
        return 0;

    uint8_t passThroughKind = 0;
    int passThroughBit6 = 0;
    if (m_FuncDesc[eSlotF03].Present && !ReadF03Info(passThroughKind, passThroughBit6))
        return 0;

    SSensorGeometry sensor;
    if (m_FuncDesc[eSlotF11].Present && !ReadF11Info(sensor))
        return 0;
    if (m_FuncDesc[eSlotF12].Present && !ReadF12Info(sensor))
        return 0;
    // A report holds ten finger slots at most.
    if (sensor.fingers > kMaxFingers)
        sensor.fingers = kMaxFingers;

    if (m_FuncDesc[eSlotF21].Present && !ReadF21Info(device))
        return 0;

    int hasLEDs = 0;
    int hasGPIO = 0;
    uint32_t lines = 0;
    RMIFuncDesc& f30 = m_FuncDesc[eSlotF30];
    if (f30.Present)
    {
        uint8_t q[kF30QueryBytes];
        if (!ReadFunctionBlock(f30, 0, 0, q, kF30QueryBytes))
            return 0;
        hasLEDs = static_cast<int>(Bit(q[0], 2));
        hasGPIO = static_cast<int>(Bit(q[0], 3));
        lines = q[1];
        m_ulLEDEntryCount = 0;
        m_ulGpioCount = 0;
    }

    const RMIFuncDesc& f34 = m_FuncDesc[eSlotF34];
    if (f34.Present)
    {
        uint16_t blockSize = 0;
        if (!ReadRMIRegisters(RegisterAddress(f34, f34.QueryBase, kF34BlockSizeOffset), blockSize))
            return 0;
        m_ulF34BlockSize = blockSize;
    }

    m_ulPS2FIFOSize = ReadParameter("RMIPS2FIFOSize", 0);

    uint32_t capabilities = sensor.fingers <= 1 ? kCapabilities : kCapabilitiesMultiFinger;
    if (m_ulPS2FIFOSize != 0)
        capabilities |= kCapabilitiesPS2FIFO;
    device->SetCapabilities(capabilities, configName);
    device->SetExtraCapabilities1(hasLEDs ? kExtCapabilities1LEDs | kExtCapabilities1 : kExtCapabilities1, configName);
    uint32_t extended4 = kExtCapabilities4;
    if (sensor.extendedData)
        extended4 |= kF11ExtendedData;
    if (passThroughKind == kPassThroughSecondKind)
        extended4 |= kExtCapabilities4PassThrough2;
    if (passThroughKind == kPassThrough || passThroughKind == kPassThroughSecondKind)
        extended4 |= passThroughBit6 ? kExtCapabilities4PassThrough | kExtCapabilities4F03Bit6
                                     : kExtCapabilities4PassThrough;
    else if (passThroughBit6)
        extended4 |= kExtCapabilities4F03Bit6;
    device->SetExtraCapabilities4(extended4, configName);
    device->m_ulFingerCount = sensor.fingers;
    device->m_ulPacketGroups = 1;
    device->SetExtraRMI4Capabilities(sensor.rmi4, configName);

    // The sensor's X goes to the wide range unless the sensor is mounted in portrait.
    uint32_t* range = device->m_ulReportedRange;
    const bool portrait = device->m_ulPortrait != 0;
    range[0] = 0;
    range[2] = 0;
    range[portrait ? 1 : 3] = sensor.xMax;
    range[portrait ? 3 : 1] = sensor.yMax;
    // A size the device cannot mean is taken as unknown.
    auto resolution = [](uint32_t maximum, int64_t size) {
        if (size <= 0)
            return kDefaultResolution;
        return static_cast<uint32_t>((static_cast<int64_t>(maximum) * 10000 + size / 2) / size);
    };
    device->m_ulXResolution = resolution(sensor.xMax, sensor.xSize);
    device->m_ulYResolution = resolution(sensor.yMax, sensor.ySize);

    if (m_bPollInterrupts && !WriteRMIInterruptEnableMask(0))
        return 0;

    if (f30.Present && lines != 0 && !ReadF30Buttons(hasLEDs, hasGPIO, lines))
        return 0;

    m_pRMIPort->OnPrepareFunc(nullptr);
    for (RMIFuncDesc& descriptor : m_FuncDesc)
        if (descriptor.Present && descriptor.Prepare && !(this->*descriptor.Prepare)(&descriptor))
            return 0;
    return 1;
}
