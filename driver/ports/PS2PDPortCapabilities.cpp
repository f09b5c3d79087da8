// The PS/2 device port: capabilities, resolutions, coordinate ranges and the mode query; the mode
// byte and the setting bytes of the device state; the quick mode bytes, the manufacturer commands,
// recalibration and the small firmware commands.
#include "PS2PDPort.h"

#include "Parameter.h"
#include "PortDevice.h"

#include <algorithm>

namespace
{
// Firmware revisions the readers test.
const uint32_t kFirmware40 = 0x04000000;
const uint32_t kFirmware75 = 0x07050000;
const uint32_t kFirmware80 = 0x08000000;

// The capability reply: bit 23 says the word is valid.
const uint32_t kCapabilityReplyValid = 0x800000;
// Capability word bits.
const uint32_t kCapsMultiFinger = 0x20;
const uint32_t kCapsExtended1 = 0x7000;
const uint32_t kCapsExtended4 = 0x4000;
// Extended capability word 1 bits.
const uint32_t kExtCaps1ExtendedWMode = 0x40000;
const uint32_t kExtCaps1GlassPass = 0x100000;
const uint32_t kExtCaps1LED = 0x400000;
const uint32_t kExtCaps1ButtonByte = 0x800000;
// Extended capability word 4 bits.
const uint32_t kExtCaps4LowCoordinates = 0x2000;
const uint32_t kExtCaps4Backdoor = 0x4000;
const uint32_t kExtCaps4ButtonSensitivity = 0x10000;
const uint32_t kExtCaps4Coordinates = 0x20000;

// A resolution reply is valid with bit 15 and both resolution bytes; it is asked this often.
const uint32_t kResolutionValid = 0x8000;
const int kResolutionTries = 3;
const uint32_t kDotsPerMetreUnit = 1000;
// The low ends of the coordinate range when the device does not report them.
const uint32_t kDefaultLowCoordinate = 1024;

// Mode byte bits.
const uint8_t kModeAbsolute = 0x80;
const uint8_t kModeHighRate = 0x40;
const uint8_t kModeSleep = 0x08;
const uint8_t kModeExtendedW = 0x04;
const uint8_t kModeGuest = 0x02;
const uint8_t kModeWMode = 0x01;
// Quick mode bytes: the mode byte's added bit.
const uint8_t kModeQuickExtra = 0x20;

// The LED byte: the time-on-touch bits and the disabled bit.
const uint32_t kLEDTimeOnTouchMask = 0x07;
const uint32_t kLEDDisabled = 0x10;

// The quick-mode-byte word.
const uint32_t kQuickModeByte = 0x80000000;
const uint32_t kQuickModeExtra = 0x40000000;

// Manufacturer commands: opcodes 0 to 10 and 11 (limited) as command bytes from 0xD1.
const uint8_t kManufacturerBase = 0xD1;
const uint32_t kManufacturerPlain = 10;
const uint32_t kManufacturerLimited = 11;

// Recalibration, firmware LED and data-switch commands.
const uint8_t kCmdRecalibrate = 0x80;
const uint8_t kCmdFWLEDOn = 0xE4;
const uint8_t kCmdFWLEDOff = 0xE5;
const uint8_t kCmdEnable = 0xF4;

// The packet format of four-byte stick packets from behind an RMI host.
const uint32_t kPacketFormatStick4Byte = 10;

bool IsGuestWithMode(EDeviceType type)
{
    return type == edtWheelmouse || type == edtNublet || type == edt5BtnWheelmouse;
}

const char* ConfigName(CPortDevice* device)
{
    const char* name = device->GetConfigKeyName();
    return name && name[0] ? name : nullptr;
}

uint32_t ReadDeviceParameter(CPortDevice* device, const char* name, uint32_t defaultValue)
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.number = defaultValue;
    return parameter.GetDriverParameter(ConfigName(device), value, eDriverKeyParameters);
}

// Two 12-bit values of a coordinate reply.
void CoordinatePair(uint32_t reply, uint32_t& a, uint32_t& b)
{
    a = (reply >> 16 & 0xFF) << 4 | (reply >> 8 & 0x0F);
    b = (reply & 0xFF) << 4 | (reply >> 12 & 0x0F);
}
}  // namespace

// --- Readers ---

int ChwPS2PDPort::ReadCapabilities(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadCapabilities);
    if (!device)
        return 0;
    // What the last read learnt of the RMI back door belongs to that read.
    ForgetLEDRegisters();
    m_bRMIBackdoor = 0;
    if (device->m_eDeviceType == edtTouchPad && device->FWRevisionCheck(eFWOlder, kFirmware40))
        return 1;
    uint32_t reply = 0;
    if (!Query(device, ePS2QueryCapabilities, reply))
        return 0;
    const uint32_t word = reply & kCapabilityReplyValid ? (reply >> 16 & 0xFF) << 8 | (reply & 0xFF) : 0;
    device->SetCapabilities(word, ConfigName(device));
    if (!device->FWRevisionCheck(eFWOlder, kFirmware75))
        device->m_ulPortWords[kPortWordCapabilitiesMiddleByte] = reply >> 8 & 0xFF;

    if (device->m_ulCapabilities & kCapsExtended1)
    {
        uint32_t extended = 0;
        if (!Query(device, ePS2QueryExtCapabilities1, extended))
            return 0;
        device->SetExtraCapabilities1(extended, ConfigName(device));
        if (device->m_eDeviceType == edtNublet)
            device->m_ulPortWords[kPortWordStickCapabilities] = device->m_ulExtCapabilities1 & 0xFF;
    }

    if (device->m_ulCapabilities & kCapsExtended4)
    {
        uint32_t extended = 0;
        if (!Query(device, ePS2QueryExtCapabilities4, extended))
            return 0;
        ForgetLEDRegisters();
        m_bRMIBackdoor = extended & kExtCaps4Backdoor ? 1 : 0;
        // A companion that would not start: the device is driven as a PS/2 touchpad.
        if (m_bRMIStartFailed)
            extended &= ~kExtCaps4Backdoor;
        device->SetExtraCapabilities4(extended, ConfigName(device));
    }

    if (device->m_eDeviceType == edtTouchPad && (device->m_ulCapabilities & kCapsMultiFinger))
        device->m_ulFingerCount = 2;
    return 1;
}

int ChwPS2PDPort::ReadResolutions(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadResolutions);
    if (!device)
        return 0;
    uint32_t reply = 0;
    if (device->m_eDeviceType == edtRGBControlBar)
    {
        if (!Query(device, ePS2QueryResolutions, reply))
            return 0;
        device->m_ulPortWords[kPortWordControlBarCapabilities] = reply >> 8 & 0xFF;
        return 1;
    }
    if (device->m_eDeviceType != edtTouchPad || device->FWRevisionCheck(eFWOlder, kFirmware40))
        return 1;
    for (int attempt = 0; attempt < kResolutionTries; ++attempt)
    {
        if (!Query(device, ePS2QueryResolutions, reply))
            return 0;
        if ((reply & kResolutionValid) && (reply & 0xFF) && (reply & 0xFF0000))
        {
            device->m_ulXResolution = (reply >> 16 & 0xFF) * kDotsPerMetreUnit;
            device->m_ulYResolution = (reply & 0xFF) * kDotsPerMetreUnit;
            return 1;
        }
    }
    // A device that keeps answering nonsense keeps the resolutions it had.
    return 1;
}

int ChwPS2PDPort::ReadCoordinates(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadCoordinates);
    if (!device)
        return 0;
    if (!(device->m_ulExtCapabilities4 & kExtCaps4Coordinates))
        return 1;
    // The range is low and high narrow, then low and high wide; a portrait sensor exchanges them.
    uint32_t* range = device->m_ulReportedRange;
    const bool portrait = device->m_ulPortrait != 0;
    uint32_t reply = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    if (!Query(device, ePS2QueryCoordinates, reply))
        return 0;
    CoordinatePair(reply, a, b);
    range[0] = kDefaultLowCoordinate;
    range[2] = kDefaultLowCoordinate;
    range[portrait ? 1 : 3] = 2 * a;
    range[portrait ? 3 : 1] = 2 * b;
    if (device->m_ulExtCapabilities4 & kExtCaps4LowCoordinates)
    {
        if (!Query(device, ePS2QueryLowCoordinates, reply))
            return 0;
        CoordinatePair(reply, a, b);
        range[portrait ? 0 : 2] = 2 * a;
        range[portrait ? 2 : 0] = 2 * b;
    }
    return 1;
}

int ChwPS2PDPort::ReadModeByte(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventReadModeByte);
    if (!device)
        return 0;
    const bool rgb = device->m_eDeviceType == edtRGBControlBar;
    const bool touchpad = device->m_eDeviceType == edtTouchPad && !device->FWRevisionCheck(eFWOlder, kFirmware80);
    if (!rgb && !touchpad)
        return 1;
    uint32_t reply = 0;
    if (!Query(device, ePS2QueryModes, reply))
        return 0;
    if (rgb)
    {
        device->m_ulModeFields[1] = reply >> 14 & 0x03;
        device->m_ulModeFields[2] = reply >> 8 & 0x3F;
    }
    else
        device->m_ulBoardNumber = (reply >> 18 & 0x3F) << 8 | (reply >> 8 & 0xFF);
    return 1;
}

int ChwPS2PDPort::ReadTouchPadBoardNumber(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), static_cast<EEvent>(eEventReadTouchPadBoardNumber + m_ulAuxPort));
    if (!device || device->m_eDeviceType != edtTouchPad || device->FWRevisionCheck(eFWOlder, kFirmware80))
        return 0;
    int result = 0;
    if (ConfigurePort(ePortStateCommands))
        result = ReadModeByte(device);
    return ConfigurePort(ePortStateData) && result ? 1 : 0;
}

// --- Mode byte and device state ---

uint8_t ChwPS2PDPort::CalculateModeByte2(CPortDevice* device)
{
    if (!device)
        return 0;
    const bool absolute = device->m_ulAbsoluteMode != 0;
    uint8_t mode = 0;
    if (absolute)
        mode |= kModeAbsolute;
    if (device->m_ulReportRateHigh || device->m_ulF14)
        mode |= kModeHighRate;
    if (device->m_lSleep)
        mode |= kModeSleep;
    if ((absolute && (device->m_ulExtCapabilities1 & kExtCaps1ExtendedWMode)) || device->m_ulModeByteBit2)
        mode |= kModeExtendedW;
    CPortDevice* guest = device->GetPassThruDevice();
    if (device->m_ulModeByteBit1 || (device->HasPassThruPort() && guest && IsGuestWithMode(guest->m_eDeviceType)))
        mode |= kModeGuest;
    if (device->m_eDeviceType == edtTouchPad ? device->m_ulF8 || device->m_ulF9
                                             : device->m_eDeviceType == edtNublet && !Host(device))
        mode |= kModeWMode;
    return mode;
}

int ChwPS2PDPort::SendSetting(CPortDevice* device, uint8_t rate, uint8_t value)
{
    return m_pPS2Port && m_pPS2Port->SampleRateSequence(rate, value, UsePassThroughTunnel(device), 1);
}

int ChwPS2PDPort::OnSendDeviceState(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), eEventSendDeviceState);
    if (!device || !m_pPS2Port)
        return 0;
    if (IsRMIActive())
        return 1;
    CPortDevice* host = Host(device);
    if (!host)
    {
        uint32_t answer = 0;
        QueryKBCForDeviceState(answer, 0);
    }
    if (m_ulSendModeBytesWithGlassPass && host && (host->m_ulExtCapabilities1 & kExtCaps1GlassPass))
        SetPS2GlassPassMode(1);

    switch (device->m_eDeviceType)
    {
    case edtTouchPad:
    case edtNublet:
        break;
    case edtOrvaneStick:
        return SendStickRAMSettings(device);
    case edtControlBar:
    case edtRGBControlBar:
        return m_pPS2Port->SampleRateSequence(ePS2RateModeByte, CalculateModeByte2(device), 0, 1);
    default:
        return 1;
    }

    if (device->m_ulF4)
        return m_pPS2Port->SampleRateSequence(ePS2RateModeByte, device->m_ulAbsoluteMode ? kModeAbsolute : 0, 0, 1);

    if (device->m_ulExtCapabilities1 & kExtCaps1LED)
    {
        const uint32_t touchZoneLED = ReadDeviceParameter(device, "TouchZoneEnableDisableLED", 0);
        const bool disabled = device->IsDisabled() != 0;
        uint32_t led;
        if (touchZoneLED)
            led = disabled ? device->m_ulDisabledIlluminationPower : device->m_ulEnabledIlluminationPower;
        else
            led = (device->m_ulIlluminationState & ~kLEDTimeOnTouchMask) |
                  (device->m_ucIlluminationTimeOnTouch & kLEDTimeOnTouchMask) | (disabled ? kLEDDisabled : 0);
        m_bDribblePending = 1;
        if (touchZoneLED && m_bRMIBackdoor)
            SetLEDThruRMIBackdoor(led);
        else if (!SendSetting(device, ePS2RateFirstSetting, static_cast<uint8_t>(led)))
            return 0;
    }
    else if (!device->m_ulModelFlagBit5)
    {
        const uint8_t first =
            static_cast<uint8_t>((device->m_ucModeBits01 & 0x03) | (device->m_ucModeBits23 & 0x03) << 2 |
                                 (device->m_ucModeBits46 & 0x07) << 4 | (device->m_ulModeBit7 ? 0x80 : 0));
        if (!SendSetting(device, ePS2RateFirstSetting, first))
            return 0;
    }

    if (!SendSetting(device, ePS2RateModeByte, CalculateModeByte2(device)))
        return 0;

    if (device->m_ulF2)
    {
        const uint8_t* nibble = device->m_ucSensitivity;
        if (!SendSetting(device, ePS2RateSecondSetting,
                         static_cast<uint8_t>((nibble[1] & 0x0F) << 4 | (nibble[0] & 0x0F))) ||
            !SendSetting(device, ePS2RateThirdSetting,
                         static_cast<uint8_t>((nibble[3] & 0x0F) << 4 | (nibble[2] & 0x0F))))
            return 0;
    }

    uint8_t buttons = 0;
    bool buttonByte = false;
    if (device->m_ulExtCapabilities4 & kExtCaps4ButtonSensitivity)
    {
        // The item takes any byte; the device knows 0 to 7, so a larger value is its highest.
        const unsigned sensitivity = std::min<unsigned>(device->m_ucButtonSensitivity, 7);
        buttons |= static_cast<uint8_t>((7 - sensitivity) << 4);
        buttonByte = true;
    }
    if (device->m_ulExtCapabilities1 & kExtCaps1ButtonByte)
    {
        buttons |= 0x01;
        device->m_ulCapabilities |= 0x02;
        buttonByte = true;
    }
    if (device->m_eDeviceType == edtTouchPad && (device->m_ulCapabilities & kCapsMultiFinger))
    {
        buttons |= 0x03;
        buttonByte = true;
    }
    if (buttonByte && !SendSetting(device, ePS2RateButtons, buttons))
        return 0;

    CPortDevice* owner = m_pDevice;
    if (device->m_eDeviceType == edtNublet && owner && Host(owner) && Host(owner)->IsRMI())
        owner->m_ulPacketFormat = kPacketFormatStick4Byte;
    if (host)
        OnSendDeviceState(host);
    return 1;
}

// --- Quick mode bytes and manufacturer commands ---

void ChwPS2PDPort::BeginCommandRun()
{
    m_pPS2Port->AcquirePortMutex();
    m_pPS2Port->SetPS2PortAuxDevice(static_cast<uint8_t>(m_ulAuxPort));
    m_pPS2Port->SetPS2PortState(CPS2Port::ePS2PortCommand);
    m_pPS2Port->SetDeviceInterruptResponse();
}

int ChwPS2PDPort::EndCommandRun(int enable)
{
    int result = 1;
    if (enable)
    {
        FlushPacketizer();
        result = SendAuxDeviceByte(kCmdEnable, 0, 0);
    }
    m_pPS2Port->RemoveDeviceInterruptResponse();
    m_pPS2Port->SetPS2PortState(CPS2Port::ePS2PortData);
    m_pPS2Port->ReleasePortMutex();
    return result;
}

int ChwPS2PDPort::QuickSendDeluxeModeBytes(CPortDevice* device, uint32_t word)
{
    CEventLogger scope(GetControlLogger(), static_cast<EEvent>(eEventQuickSendModeBytes + m_ulAuxPort));
    if (!m_pPS2Port || !device)
        return 0;
    BeginCommandRun();
    if (!SendAuxDeviceByte(PS2_CMD_DISABLE, 0, 0))
    {
        EndCommandRun(0);
        return 0;
    }
    int result = 1;
    if (word & kQuickModeByte)
    {
        const uint8_t mode =
            static_cast<uint8_t>(CalculateModeByte2(device) | (word & kQuickModeExtra ? kModeQuickExtra : 0));
        result = m_pPS2Port->SampleRateSequence(ePS2RateModeByte, mode, 0, 0);
    }
    static const uint8_t kRates[3] = {ePS2RateFirstSetting, ePS2RateThirdSetting, ePS2RateButtons};
    for (int i = 0; i < 3 && result; ++i)
    {
        const uint32_t selector = word >> (24 + 2 * i) & 0x03;
        if (selector)
            result = m_pPS2Port->SampleRateSequence(kRates[selector - 1], static_cast<uint8_t>(word >> (8 * i)), 0, 1);
    }
    return EndCommandRun(1) && result ? 1 : 0;
}

uint32_t ChwPS2PDPort::GetPendingManufacturerCommands() const
{
    if (!m_pManufacturerRing)
        return 0;
    return (m_ulManufacturerWrite + kManufacturerSlots - m_ulManufacturerRead) % kManufacturerSlots;
}

int ChwPS2PDPort::CacheManufacturerCommand(CPortDevice* device, uint32_t word)
{
    if (!m_pManufacturerRing)
    {
        m_pManufacturerRing.reset(new uint32_t[kManufacturerSlots]());
        m_ulManufacturerWrite = m_ulManufacturerRead = 0;
    }
    if (GetPendingManufacturerCommands() == kManufacturerSlots - 1)
    {
        CommitManufacturerCommands(device);
        if (GetPendingManufacturerCommands() == kManufacturerSlots - 1)
            m_ulManufacturerRead = (m_ulManufacturerRead + 1) % kManufacturerSlots;
    }
    m_pManufacturerRing[m_ulManufacturerWrite] = word;
    m_ulManufacturerWrite = (m_ulManufacturerWrite + 1) % kManufacturerSlots;
    return 1;
}

int ChwPS2PDPort::CommitManufacturerCommands(CPortDevice* device)
{
    CEventLogger scope(GetControlLogger(), static_cast<EEvent>(eEventCommitManufacturerCommands + m_ulAuxPort));
    if (!device || device->IsParked() || !device->IsPresent())
    {
        // Commands meant for a device that is not there now would reach the wrong one later.
        m_ulManufacturerRead = m_ulManufacturerWrite;
        return 0;
    }
    if (!m_pManufacturerRing)
        return 1;
    if (!m_pPS2Port)
        return 0;
    BeginCommandRun();
    SendAuxDeviceByte(PS2_CMD_DISABLE, 0, 0);
    int result = 1;
    while (m_ulManufacturerRead != m_ulManufacturerWrite)
    {
        const uint32_t word = m_pManufacturerRing[m_ulManufacturerRead];
        m_ulManufacturerRead = (m_ulManufacturerRead + 1) % kManufacturerSlots;
        const uint32_t opcode = word >> 24;
        const uint8_t argument = static_cast<uint8_t>(word);
        int sent = 0;
        if (opcode <= kManufacturerPlain)
            sent = m_pPS2Port->ManufacturerCommandSequence(static_cast<uint8_t>(kManufacturerBase + opcode), argument);
        else if (opcode == kManufacturerLimited && (word >> 6 & 0x03) <= device->m_ulModeFields[1] &&
                 (word & 0x3F) <= device->m_ulModeFields[2])
            sent = m_pPS2Port->ManufacturerCommandSequence(static_cast<uint8_t>(kManufacturerBase + opcode), argument);
        if (!sent)
        {
            if (m_ulManufacturerRead != m_ulManufacturerWrite)
                m_ulManufacturerRead = (m_ulManufacturerRead + 1) % kManufacturerSlots;
            result = 0;
            break;
        }
    }
    return EndCommandRun(1) && result ? 1 : 0;
}

// --- Recalibration and firmware commands ---

int ChwPS2PDPort::OnRecalibrateDevice(CPortDevice* device)
{
    if (!device)
        return 0;
    switch (device->m_ulRecalibrationMethod)
    {
    case 0:
        return 0;
    case 1:
        return OnResetDevice(device) && OnSendDeviceState(device) ? 1 : 0;
    case 2:
    {
        const uint32_t high = device->m_ulReportRateHigh;
        device->SetReportRateHigh(high ? 0 : 1, 0);
        const int toggled = OnSendDeviceState(device);
        device->SetReportRateHigh(high, 0);
        const int restored = OnSendDeviceState(device);
        return toggled && restored ? 1 : 0;
    }
    case 3:
        return SendAuxDeviceByte(kCmdRecalibrate, 0, 0);
    case 4:
        return RecalibrateUsingTestCommand();
    case 5:
        return m_pPS2Port && m_pPS2Port->SampleRateSequence(ePS2RateRecalibrate, 0, 0, 1) ? 1 : 0;
    default:
        return 1;
    }
}

int ChwPS2PDPort::RecalibrateUsingTestCommand()
{
    static const uint8_t kTestCommand[] = {PS2_CMD_SET_SCALING_11,
                                           PS2_CMD_SET_RESOLUTION,
                                           0x00,
                                           PS2_CMD_SET_RESOLUTION,
                                           0x00,
                                           PS2_CMD_SET_RESOLUTION,
                                           0x00,
                                           PS2_CMD_SET_RESOLUTION,
                                           0x00,
                                           PS2_CMD_SET_RESOLUTION,
                                           0x00,
                                           PS2_CMD_SET_RESOLUTION,
                                           0x00,
                                           PS2_CMD_SET_RESOLUTION,
                                           0x02,
                                           PS2_CMD_SET_RESOLUTION,
                                           0x00,
                                           PS2_CMD_SET_SAMPLE_RATE,
                                           0x0B,
                                           0x5B};
    return SendBytes(m_pDevice, kTestCommand, sizeof(kTestCommand), 0);
}

int ChwPS2PDPort::EnableFWLEDControl(int on, uint32_t /*allow*/)
{
    CEventLogger scope(GetControlLogger(), eEventEnableFWLEDControl);
    int sent = 0;
    const int commands = ConfigurePort(ePortStateCommands);
    if (commands)
        sent = SendAuxDeviceByte(on ? kCmdFWLEDOn : kCmdFWLEDOff, UsePassThroughTunnel(m_pDevice), 0);
    return ConfigurePort(ePortStateData) && sent ? 1 : 0;
}

int ChwPS2PDPort::SendOEMCommand(uint8_t command)
{
    CEventLogger scope(GetControlLogger(), eEventSendOEMCommand);
    int sent = 0;
    if (ConfigurePort(ePortStateCommands))
        sent = SendAuxDeviceByte(command, UsePassThroughTunnel(m_pDevice), 0);
    return ConfigurePort(ePortStateData) && sent ? 1 : 0;
}
