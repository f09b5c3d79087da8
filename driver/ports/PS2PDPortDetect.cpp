// The PS/2 device port: construction, and detection and identification of the device on the
// auxiliary channel.
#include "PS2PDPort.h"

#include "MillisecondClock.h"
#include "Parameter.h"
#include "PortDevice.h"

#include <utility>

namespace
{
// Identify: the middle reply byte names the maker's device kinds.
const uint8_t kIdTouchPad = 0x47;
const uint8_t kIdNublet = 0x46;
const uint8_t kIdControlBar = 0x44;
const uint8_t kIdRGBControlBar = 0x43;

// Commands of detection.
const uint8_t kCmdResetWrapMode = 0xEC;
const uint8_t kCmdReadDeviceType = 0xF2;
const uint8_t kCmdStickIdentify = 0xE1;
const uint8_t kCmdStickRAM = 0xE2;
const uint8_t kCmdReadChannel = 0x5A;
const uint8_t kStickProbeArgument = 0x40;
const uint8_t kStickRateWithPortType = 0x3C;
const uint8_t kStickRateWithoutPortType = 0x28;
const uint8_t kStickIdentity = 0x01;
const uint8_t kWheelmouseId = 0x03;
const uint8_t k5BtnWheelmouseId = 0x04;
const uint8_t kDefaultsResolution = 0x03;

// Channels of the chip-family probe.
const uint8_t kChannelA = 11;
const uint8_t kChannelB = 12;
const uint8_t kChannelC = 13;

// The controller type that takes no five-button probe.
const uint32_t kKBCMultiKey6 = 6;

// Thread requests during which the reply cache is not used: recovery and the re-detections the
// byte port asks for.
const uint32_t kRequestRecover = 3;
const uint32_t kRequestRedetect = 4;
const uint32_t kRequestRedetectAgain = 6;

// Firmware revisions that matter here.
const uint32_t kFirmware40 = 0x04000000;
const uint32_t kFirmware31 = 0x0301;  // bits 31-16

// Device registers of the gear-shift handling.
const uint32_t kGearShiftRegister = 0x18;
const uint32_t kGearShiftEnable = 0x20;
const uint32_t kGearShiftModeRegister = 0xFD;
const uint32_t kGearShiftModeUnread = 0x003F;
const uint32_t kGearShiftModeBit = 0x200;

// Capability bits detection tests.
const uint32_t kExtCaps1GlassPass = 0x100000;
const uint32_t kExtCaps4Backdoor = 0x4000;
const uint32_t kCaps20ms = 0x80;

uint32_t ReadParameter(const char* name, uint32_t defaultValue)
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.number = defaultValue;
    return parameter.GetDriverParameter(nullptr, value, eDriverKeyParameters);
}

bool IsMakersKind(EDeviceType type)
{
    return type == edtTouchPad || type == edtNublet || type == edtControlBar || type == edtRGBControlBar;
}

uint32_t Bit(uint32_t word, unsigned bit) { return word >> bit & 1; }
}  // namespace

// --- Construction ---

ChwPS2PDPort::ChwPS2PDPort(CPortDriver* driver, CPortDevice* device) : ChwPS2PDPort(driver, device, nullptr)
{
    // A device made by another device (the RMI companion of a PS/2 touchpad) talks over its
    // creator's channel; a guest behind an RMI host has no PS/2 channel of its own.
    CPortDevice* creator = device ? device->GetPS2Companion() : nullptr;
    ChwPS2PDPort* creatorPort = creator ? dynamic_cast<ChwPS2PDPort*>(creator->GetPort()) : nullptr;
    CPortDevice* host = device ? device->GetParent() : nullptr;
    if (creatorPort && creatorPort->m_pPS2Port)
    {
        m_pPS2Port = creatorPort->m_pPS2Port;
        m_bCreatedByDevice = 1;
    }
    else if (!host || !host->IsRMI())
        m_pPS2Port = std::make_shared<CosPS2Port>();
    if (m_pPS2Port)
        m_ulAuxPort = static_cast<uint32_t>(m_pPS2Port->ConnectPDPort(this));
}

ChwPS2PDPort::ChwPS2PDPort(CPortDriver* driver, CPortDevice* device, std::shared_ptr<CosPS2Port> ps2Port)
    : CPDPort(driver, device),
      ChwPS2Packetizer(),
      m_pPS2Port(std::move(ps2Port)),
      m_ulAuxPort(0),
      m_pGuest(nullptr),
      m_pRMICompanion(nullptr),
      m_bEnableAfterConfigure(1),
      m_b20ms(0),
      m_bRMIStartFailed(0),
      m_bGlassPass(0),
      m_bGearShiftFirmware(0),
      m_bMousePresent(0),
      m_bTouchPadDisabled(0),
      m_bStarted(0),
      m_bCreatedByDevice(0),
      m_bRMIBackdoor(0),
      m_ulLEDMask(kLEDUnknownMask),
      m_ulLEDRegister{kLEDUnknownRegister, kLEDUnknownRegister},
      m_bDribblePending(0),
      m_ulManufacturerWrite(0),
      m_ulManufacturerRead(0)
{
    m_ulForceThreeButtonOnError = ReadParameter("ForceThreeButtonOnError", 0);
    m_ulPollForDeviceRemoval = ReadParameter("PollForDeviceRemoval", 1);
    m_ulRedetectPassThruOnResume = ReadParameter("RedetectPassThruOnResume", 1);
    m_ulRMIRevertToPS2WhenIdleDevice = ReadParameter("RMIRevertToPS2WhenIdleDevice", 1);
    SetDetectionRetries(ReadParameter("RetryCountForDeviceRedetection", 0));
    SetDoRedetectForBogusData(ReadParameter("DoRedetectForBogusData", 0));
    m_ulRetryTimeoutsDuringDetection = ReadParameter("RetryTimeoutsDuringDetection", 1);
    m_ulRetryTimeoutsDuringReset = ReadParameter("RetryTimeoutsDuringReset", 0);
    SetIgnoreParity(ReadParameter("IgnoreParity", 1));
    SetIgnoreTimeout(ReadParameter("IgnoreTimeout", 1));
    m_ulSendAuxResetWrapMode = ReadParameter("SendAuxResetWrapMode", 0);
    SetResyncInterval(ReadParameter("ResyncPacketOnStaleDataMs", 0));
    m_ulForceGearShift = ReadParameter("ForceGearShift", 4);
    m_ulKBCNotifyConfig = ReadParameter("KBCNotifyConfig", 0);
    m_ulSendDribblePacketsEnable = ReadParameter("SendDribblePacketsEnable", 0);
    m_ulSendModeBytesWithGlassPass = ReadParameter("SendModeBytesWithGlassPass", 0);
    m_ulKBCNotificationCommand = ReadParameter("KBCNotificationCommand", 0x97);
    m_ulInvertZOnStick = ReadParameter("InvertZOnStick", 0);
    SetRedetectPassThru(m_ulRedetectPassThruOnResume ? 1 : 0);
    if (m_pPS2Port)
        m_ulAuxPort = static_cast<uint32_t>(m_pPS2Port->ConnectPDPort(this));
}

ChwPS2PDPort::~ChwPS2PDPort()
{
    m_pManufacturerRing.reset();
    // A byte port that outlives this port must not name it in its alerts any more.
    if (m_pPS2Port && m_pPS2Port->GetConnectedPDPort() == this)
        m_pPS2Port->ConnectPDPort(nullptr);
    m_pPS2Port.reset();
}

// --- Helpers ---

CPortDevice* ChwPS2PDPort::Host(CPortDevice* device) { return device ? device->GetParent() : nullptr; }

int ChwPS2PDPort::UsePassThroughTunnel(CPortDevice* device) { return Host(device) && !m_bGlassPass ? 1 : 0; }

int ChwPS2PDPort::IsReplyCacheMode() const { return m_pPS2Port && m_pPS2Port->GetStatusCacheEnabled(); }

void ChwPS2PDPort::SetReplyCacheMode(int on)
{
    if (m_pPS2Port)
        m_pPS2Port->SetStatusCacheEnabled(on);
}

int ChwPS2PDPort::Query(CPortDevice* device, uint8_t query, uint32_t& reply)
{
    if (!m_pPS2Port || !device)
        return 0;
    const uint32_t key = static_cast<uint32_t>(device->m_lConfigKeyNumber);
    return m_pPS2Port->StatusRequestSequence(query, reply, key, UsePassThroughTunnel(device));
}

int ChwPS2PDPort::SendBytes(CPortDevice* /*device*/, const uint8_t* bytes, size_t count, int tunnel)
{
    for (size_t i = 0; i < count; ++i)
        if (!SendAuxDeviceByte(bytes[i], tunnel, 0))
            return 0;
    return 1;
}

// --- The detection pass ---

int ChwPS2PDPort::OnDetectDevice(CPortDevice* device, int redetect, int statusFlag)
{
    if (!device || !m_pPS2Port)
        return 0;
    const uint8_t selected = m_pPS2Port->GetPS2PortAuxDevice();
    CEventLogger scope(
        GetControlLogger(),
        static_cast<EEvent>((Host(device) ? eEventDetectDeviceWithHost : eEventDetectDevice) + selected));

    if (statusFlag && GetPortStatus() == ePortStatusMousePresent)
    {
        m_bMousePresent = 0;
        m_bTouchPadDisabled = 0;
    }

    PrepareControllerForDetection();

    CPortDevice* host = Host(device);
    if (host && (host->m_ulExtCapabilities1 & kExtCaps1GlassPass))
        SetPS2GlassPassMode(1);

    const int identified = ReadHoardexID(device);

    CPortDriver* driver = m_pDriver ? m_pDriver : CPortDriver::Current();
    const uint32_t request = GetWorkCode();
    if (driver && driver->GetReadDeviceInfoFromRegistry() && !redetect && request != kRequestRecover &&
        request != kRequestRedetect && request != kRequestRedetectAgain && identified)
    {
        const uint32_t key = static_cast<uint32_t>(device->m_lConfigKeyNumber);
        SetReplyCacheMode(1);
        uint32_t cached = 0;
        if (!m_pPS2Port->GetStatusRequestRegistryValue(key, ePS2QueryHoardexID, cached))
        {
            // A device not seen before is asked everything, and its replies are kept for the next
            // detection, which the identifier stored here lets run from the cache.
            SetReplyCacheMode(0);
            m_pPS2Port->SetStatusRequestRegistryValue(key, ePS2QueryHoardexID, key);
        }
    }

    const int result = CPDPort::OnDetectDevice(device, redetect, statusFlag);

    if (device->m_eDeviceType == edtTouchPad && (device->m_ulExtCapabilities4 & kExtCaps4Backdoor))
        HandleRMICompanion(device);
    if (device->m_eDeviceType == edtTouchPad && (device->m_ulCapabilities & kCaps20ms))
        m_b20ms = 1;

    SetReplyCacheMode(0);
    return result;
}

int ChwPS2PDPort::OnDetectDeviceStandard(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventDetectStandard);
    CPortDevice* host = Host(device);
    if (!host)
        m_bEnableAfterConfigure = 1;
    if (IsReplyCacheMode())
        return 1;
    if (m_ulSendAuxResetWrapMode && !SendAuxDeviceByte(kCmdResetWrapMode, UsePassThroughTunnel(device), 0))
    {
        if (!host)
            m_bEnableAfterConfigure = 0;
        return 0;
    }
    return ResetDevicePolled(device);
}

EDeviceType ChwPS2PDPort::OnDetectDeviceQelvaro(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventDetectQelvaro);
    if (GetPortStatus() == ePortStatusMousePresent || !device)
        return edtUnknown;
    device->m_eDeviceType = IdentifyQelvaro(device);
    return device->m_eDeviceType;
}

EDeviceType ChwPS2PDPort::IdentifyQelvaro(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventIdentifyQelvaro);
    uint32_t reply = 0;
    if (!Query(device, ePS2QueryIdentify, reply))
        return edtUnknown;
    EDeviceType type;
    switch (reply >> 8 & 0xFF)
    {
    case kIdTouchPad:
        type = edtTouchPad;
        break;
    case kIdNublet:
        type = edtNublet;
        break;
    case kIdControlBar:
        type = edtControlBar;
        break;
    case kIdRGBControlBar:
        type = edtRGBControlBar;
        break;
    default:
        return edtUnknown;
    }
    device->m_ulFirmwareRevision = (reply & 0x0F) << 24 | (reply & 0xFF0000);
    if (type == edtTouchPad || type == edtNublet)
        device->m_ucModelCode = static_cast<uint8_t>(reply >> 4 & 0x0F);
    return type;
}

// --- Reset ---

int ChwPS2PDPort::OnResetDevice(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventResetDevice);
    if (IsRMIActive())
        return 1;
    return ResetDevicePolled(device);
}

int ChwPS2PDPort::ResetDevicePolled(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventResetDevicePolled);
    if (!m_pPS2Port)
        return 0;
    CPortDevice* host = Host(device);
    // A guest's Reset asks for the tunnel and lets the byte functions weigh glass pass: in glass
    // pass the touchpad would take a plain Reset for itself, so it must go escaped.
    const int tunnel = host ? 1 : 0;
    const int attempts = m_ulRetryTimeoutsDuringReset ? kResetAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (!host)
            m_bEnableAfterConfigure = 1;
        const uint32_t window = host ? kResetWindowBehindHost : kResetWindow;
        const uint32_t start = GetMillisecondTimeStamp();
        int acknowledged = SendAuxDeviceByte(PS2_CMD_RESET, tunnel, 1);
        while (!acknowledged && m_ulRetryTimeoutsDuringDetection && GetMillisecondTimeStamp() - start < window)
        {
            WaitMilliseconds(kResetRetryPause);
            acknowledged = SendAuxDeviceByte(PS2_CMD_RESET, tunnel, 1);
        }
        if (!acknowledged)
        {
            // Nothing there to reset: the data switch must not enable what never answered.
            if (!host)
                m_bEnableAfterConfigure = 0;
            return 0;
        }
        const int done = AwaitSelfTest(tunnel);
        if (done > 0)
            return 1;
        if (done < 0)
            return 0;
    }
    return 0;
}

int ChwPS2PDPort::AwaitSelfTest(int tunnel)
{
    // Time-outs and stray bytes spend a budget, so a silent or chattering device ends the wait.
    uint32_t budget = kResetBudget;
    bool selfTested = false;
    while (budget > 0)
    {
        uint8_t byte = 0;
        if (!ReceiveAuxDeviceByte(byte, tunnel))
        {
            if (selfTested)
                return 0;
            budget = budget > kResetTimeoutCost ? budget - kResetTimeoutCost : 0;
            continue;
        }
        if (selfTested)
            return byte == 0x00 ? 1 : 0;
        if (byte == PS2_SELF_TEST_PASSED || byte == PS2_ERROR)
        {
            selfTested = true;
            continue;
        }
        if (byte == PS2_RESEND)
            return -1;
        budget -= kResetStrayByteCost;
        WaitMicroseconds(kResetStrayBytePauseMicroseconds);
    }
    return 0;
}

// --- Identification ---

int ChwPS2PDPort::ReadModelId(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadModelId);
    uint32_t reply = 0;
    if (!Query(device, ePS2QueryModelId, reply))
        return 0;
    if (device->m_eDeviceType == edtControlBar || device->m_eDeviceType == edtRGBControlBar)
    {
        device->m_ulModelFlagBit5 = 1;
        device->m_ulBoardNumber = reply >> 8 & 0xFFF;
        device->m_ucASICCode = static_cast<uint8_t>(reply >> 20 & 0x0F);
        device->m_ulFirmwareRevision |= (reply & 0xFF) << 8;
        return 1;
    }
    // A reply with bit 8 set carries no model identifier.
    if (reply & 0x100)
        return 1;
    device->m_ulSensorType = reply >> 16 & 0x3F;
    device->m_ulRotated = Bit(reply, 23);
    device->m_ulPortrait = Bit(reply, 22);
    device->m_ulModelFlagBit4 = Bit(reply, 4);
    device->m_ulModelFlagBit5 = Bit(reply, 5);
    device->m_ulPenFlag = Bit(reply, 6);
    device->m_ulNewAbsoluteFormat = Bit(reply, 7);
    device->m_ucGeometryCode = static_cast<uint8_t>(reply & 0x0F);
    device->m_ucASICCode = static_cast<uint8_t>(reply >> 13 & 0x07);
    const uint32_t date = ReadCompilationDate(device);
    device->m_ulFirmwareRevision =
        (device->m_ulFirmwareRevision & ~0x7F00u) | (reply >> 9 & 0x0F) << 8 | (date >> 13 & 0x07) << 12;
    return 1;
}

uint32_t ChwPS2PDPort::ReadCompilationDate(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadCompilationDate);
    uint32_t reply = 0;
    return Query(device, ePS2QueryCompilationDate, reply) ? reply : 0;
}

int ChwPS2PDPort::ReadSerialNumber(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadSerialNumber);
    if (!device)
        return 0;
    if (device->m_eDeviceType == edtTouchPad && device->m_ulFirmwareRevision < kFirmware40)
        return 1;
    uint32_t prefix = 0;
    if (!Query(device, ePS2QuerySerialPrefix, prefix))
        return 0;
    if ((prefix & 0xFFF000) == 0)
        return 1;
    uint32_t suffix = 0;
    if (!Query(device, ePS2QuerySerialSuffix, suffix))
        return 0;
    device->m_ulSerialNumberPrefix = (prefix >> 12 & 0x0F) << 8 | (prefix >> 16 & 0xFF);
    device->m_ulSerialNumber = suffix & 0xFFFFFF;
    return 1;
}

int ChwPS2PDPort::QelDevReadHoardexID(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadHoardexID);
    if (!device)
        return 0;
    uint32_t reply = 0;
    if (!m_pPS2Port ||
        !m_pPS2Port->StatusRequestSequence(ePS2QueryHoardexID, reply, PS2_NO_CACHE_KEY, UsePassThroughTunnel(device)))
    {
        device->m_lConfigKeyNumber = -1;
        return 0;
    }
    device->m_lConfigKeyNumber = static_cast<int32_t>(reply);
    return 1;
}

int ChwPS2PDPort::ReadHoardexID(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadHoardexID);
    if (!device)
        return 0;
    CPortDriver* driver = m_pDriver ? m_pDriver : CPortDriver::Current();
    const int fromRegistry = driver && driver->GetReadDeviceInfoFromRegistry();
    if (!fromRegistry && !device->GetUseHoardexIDAsConfigKey())
        return 0;
    if (!IsMakersKind(IdentifyQelvaro(device)))
        return 0;
    return QelDevReadHoardexID(device);
}

// --- Device information readers ---

int ChwPS2PDPort::ReadDeviceInfoNublet(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadDeviceInfoNublet);
    return ReadModelId(device) && ReadCapabilities(device);
}

int ChwPS2PDPort::ReadDeviceInfoControlBar(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadDeviceInfoControlBar);
    return ReadModelId(device) && ReadCapabilities(device) && ReadResolutions(device) && ReadModeByte(device);
}

int ChwPS2PDPort::ReadDeviceInfoTouchPad(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadDeviceInfoTouchPad);
    if (!ReadModelId(device) || !ReadCapabilities(device) || !ReadResolutions(device) || !ReadCoordinates(device))
        return 0;
    // The serial number is for showing: a pad that will not tell it is still a touchpad.
    ReadSerialNumber(device);
    QelDevReadHoardexID(device);
    if (device->m_ulFirmwareRevision >> 16 == kFirmware31)
        device->m_eASICType = static_cast<EASICType>(DeduceASICType(device));

    const uint32_t firmware = device->m_ulFirmwareRevision & 0xFFFFFF00;
    const uint32_t sensor = device->m_ulSensorType;
    m_bGearShiftFirmware = (sensor == 14 && firmware == 0x04030C00) || (sensor == 15 && firmware == 0x04060E00) ||
                                   (sensor == 1 && firmware == 0x04010400)
                               ? 1
                               : 0;
    NukeGearShifting(device);
    return 1;
}

uint32_t ChwPS2PDPort::DeduceASICType(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventDeduceASICType);
    uint32_t type = 0;
    uint16_t value = 0;
    if (ReadChannel(device, kChannelA, value))
    {
        if (value != 0)
            type = 1;
        else if (ReadChannel(device, kChannelB, value))
        {
            if (value != 0)
                type = 1;
            else if (ReadChannel(device, kChannelC, value))
                type = value == 0 ? 2 : 1;
        }
    }
    // Leave the channel mode.
    if (SendAuxDeviceByte(PS2_CMD_SET_SCALING_21, 0, 0) && SendAuxDeviceByte(kCmdStickIdentify, 0, 0))
        SendAuxDeviceByte(0x00, 0, 0);
    if (type != 2)
        OnResetDevice(device);
    return type;
}

int ChwPS2PDPort::ReadChannel(CPortDevice* /*device*/, uint8_t channel, uint16_t& value)
{
    uint8_t high = 0;
    uint8_t low = 0;
    if (!SendAuxDeviceByte(kCmdReadChannel, 0, 0) || !SendAuxDeviceByte(channel, 0, 0) ||
        !ReceiveAuxDeviceByte(high, 0) || !ReceiveAuxDeviceByte(low, 0))
        return 0;
    value = static_cast<uint16_t>(high << 8 | low);
    return 1;
}

int ChwPS2PDPort::NukeGearShifting(CPortDevice* device)
{
    const uint32_t force = m_ulForceGearShift;
    if (force > 7 || force == 4 || force == 5)
        return 1;
    if ((force == 2 || force == 3) && !m_bGearShiftFirmware)
        return 1;
    if (!m_pPS2Port)
        return 0;
    const int tunnel = UsePassThroughTunnel(device);
    uint32_t shift = 0;
    m_pPS2Port->ReadTPRegister(kGearShiftRegister, shift, tunnel, -1);
    int done = m_pPS2Port->WriteTPRegister(kGearShiftRegister, shift | kGearShiftEnable, tunnel);
    uint32_t mode = kGearShiftModeUnread;
    m_pPS2Port->ReadTPRegister(kGearShiftModeRegister, mode, tunnel, -1);
    if (force == 1 || force == 3 || force == 7)
        mode |= kGearShiftModeBit;
    else
        mode &= ~kGearShiftModeBit;
    done = m_pPS2Port->WriteTPRegister(kGearShiftModeRegister, mode, tunnel) && done;
    if (force != 6 && force != 7)
        done = OnResetDevice(device) && done;
    return done;
}

// --- Probes ---

int ChwPS2PDPort::OnDetectDeviceStick(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventDetectStick);
    if (GetPortStatus() == ePortStatusMousePresent)
        return 0;
    if (IsReplyCacheMode())
        return 1;
    const int tunnel = UsePassThroughTunnel(device);
    uint8_t identity = 0;
    uint8_t second = 0;
    if (!SendAuxDeviceByte(kCmdStickIdentify, tunnel, 0) || !ReceiveAuxDeviceByte(identity, tunnel) ||
        !ReceiveAuxDeviceByte(second, tunnel))
        return 0;
    // Only a device that takes the whole stick sequence can be something other than a stick.
    const uint8_t rate = device && device->GetPortType() != 0 ? kStickRateWithPortType : kStickRateWithoutPortType;
    const uint8_t sequence[] = {PS2_CMD_SET_SAMPLE_RATE, rate, kCmdStickRAM, kStickProbeArgument};
    if (!SendBytes(device, sequence, sizeof(sequence), tunnel))
        return 1;
    return identity == kStickIdentity ? 1 : 0;
}

int ChwPS2PDPort::OnDetectDeviceWheelmouse(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventDetectWheelmouse);
    if (!ReadParameter("DetectWheelmouse", 1))
        return 0;
    const int tunnel = UsePassThroughTunnel(device);
    const uint8_t knock[] = {PS2_CMD_SET_SAMPLE_RATE, 200, PS2_CMD_SET_SAMPLE_RATE, 100,
                             PS2_CMD_SET_SAMPLE_RATE, 80,  kCmdReadDeviceType};
    uint8_t id = 0;
    if (!SendBytes(device, knock, sizeof(knock), tunnel) || !ReceiveAuxDeviceByte(id, tunnel))
        return 0;
    if (id == kWheelmouseId)
        return 1;
    // A device that is no wheel mouse starts afresh after the knock.
    OnResetDevice(device);
    SwitchInternalDeviceForExternalMouse(device);
    return 0;
}

int ChwPS2PDPort::OnDetectDevice5BtnWheelmouse(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventDetect5BtnWheelmouse);
    if (!m_pPS2Port || m_pPS2Port->GetKBC() == kKBCMultiKey6)
        return 0;
    const int tunnel = UsePassThroughTunnel(device);
    const uint8_t knock[] = {PS2_CMD_SET_SAMPLE_RATE, 200, PS2_CMD_SET_SAMPLE_RATE, 200,
                             PS2_CMD_SET_SAMPLE_RATE, 80,  kCmdReadDeviceType};
    uint8_t id = 0;
    if (!SendBytes(device, knock, sizeof(knock), tunnel) || !ReceiveAuxDeviceByte(id, tunnel))
        return 0;
    if (id == k5BtnWheelmouseId)
        return 1;
    if (id == kWheelmouseId && m_ulForceThreeButtonOnError)
    {
        OnResetDevice(device);
        OnDetectDeviceWheelmouse(device);
    }
    return 0;
}

int ChwPS2PDPort::SetDefaultsRaw(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventSetDefaultsRaw);
    const uint8_t defaults[] = {PS2_CMD_SET_RESOLUTION, kDefaultsResolution};
    return SendBytes(device, defaults, sizeof(defaults), UsePassThroughTunnel(device));
}

int ChwPS2PDPort::Detect(int option1, int option2)
{
    if (!m_pDevice)
        return 0;
    if (m_pPS2Port)
        m_pPS2Port->DisableDpc();
    const int found = m_pDevice->Detect(option1, option2, nullptr);
    if (m_pPS2Port)
        m_pPS2Port->EnableDpc();
    return found;
}
