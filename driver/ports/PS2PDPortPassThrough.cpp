// The PS/2 device port past its one device: the guest behind the pass-through port and glass pass,
// RMI registers over the PS/2 channel with the back doors, the re-zero command and the LED of RMI
// function 0x30, the RMI companion and the write block that quiets the PS/2 side meanwhile, and the
// RAM settings of an OEM stick.
#include "PS2PDPort.h"

#include "Parameter.h"
#include "PortDevice.h"

#include <cstring>
#include <functional>

namespace
{
// Control-log events.
constexpr EEvent eEventGlassPassOn = static_cast<EEvent>(35);
constexpr EEvent eEventGlassPassOff = static_cast<EEvent>(85);
constexpr EEvent eEventFullRMIBackdoor = static_cast<EEvent>(156);   // + port
constexpr EEvent eEventTurboRMIBackdoor = static_cast<EEvent>(157);  // + port
constexpr EEvent eEventWriteRMIRegister = static_cast<EEvent>(158);
constexpr EEvent eEventReadRMIRegister = static_cast<EEvent>(159);
constexpr EEvent eEventWriteRMIRegisterThenBackdoor = static_cast<EEvent>(164);

// Glass pass: the mode bit that makes the touchpad forward every byte, and the escape of the two
// bytes it would take for itself.
const uint8_t kModeGlassPass = 0x20;
const uint8_t kCmdResetWrapMode = 0xEC;
const int kGlassPassEscapeAttempts = 3;

// The back doors: the mode byte of the full one and the byte of the turbo one.
const uint8_t kRMIBackdoorModeByte = 0x7F;
const uint8_t kRMITurboByte = 0x83;

// RMI registers: the page register and the page description entries, which run downwards from the
// top one; the function number is an entry's highest register.
const uint32_t kRMIPageRegister = 0xFF;
const uint32_t kLastRMIPage = 255;
const int kPageDescriptionTop = 0xEE;
const int kPageDescriptionEntry = 6;
const int kQueryBaseOffset = 5;
const int kCommandBaseOffset = 4;
const int kControlBaseOffset = 3;
const uint8_t kFunctionNone = 0x00;
const uint8_t kFunctionReZero = 0x11;
const uint8_t kFunctionLED = 0x30;
const uint32_t kReZeroCommand = 1;

// Function 0x30's first query register: an LED, and a control register that says which.
const uint8_t kLEDQueryPresent = 0x04;
const uint8_t kLEDQueryMasked = 0x08;
// Bits of a control register a read can hand back: the register and the two after it.
const uint32_t kControlBitsRead = 24;

// The LED byte.
const uint32_t kLEDByteOn = 0x08;
const uint32_t kLEDByteOff = 0x10;
const uint32_t kLEDByteLow = 0x40;
const uint32_t kLEDByteHigh = 0x80;
const uint32_t kLEDByteOwnBrightness = 0x100;
const uint8_t kLEDBrightnessLow = 5;
const uint8_t kLEDBrightnessHigh = 11;

// The OEM stick's RAM commands and the addresses of its settings.
const uint8_t kCmdStickRAM = 0xE2;
const uint8_t kStickRAMHighPage = 0x80;
const uint8_t kStickRAMWrite = 0x81;
const uint8_t kStickRAMToggle = 0x47;
const uint8_t kStickRAMFirstHigh = 0x40;
const uint8_t kCmdStickSettings = 0xEA;
const int kStickRAMReadAttempts = 3;
const uint8_t kStickPressToDrag = 0x58;
const uint8_t kStickReleaseToSelectSpeed = 0x5A;
const uint8_t kStickPressToSelectSpeed = 0x5E;
const uint8_t kStickTouchSensitivity = 0x4A;
const uint8_t kStickRightClick[3] = {0x41, 0x42, 0x43};
const uint8_t kStickRightClickByte = 0xE7;
const uint8_t kStickPressToSelect = 0x2C;
const uint8_t kStickPressToSelectBit = 0;
const uint8_t kStickInvertZBit = 5;
// The release speed that turns release-to-select off.
const uint8_t kStickReleaseOff = 0xFF;

// The companion's port names by "PS2RMIAuxPortType".
const char* const kRMIAuxPortNames[] = {"PS2", "COM", "USB", "PS2Keyboard", "HIDHook", "SMB", "I2C", "RMIHID"};

uint32_t ReadDriverParameter(const char* name, uint32_t defaultValue)
{
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.number = defaultValue;
    return parameter.GetDriverParameter(nullptr, value, eDriverKeyParameters);
}

uint32_t ReadDeviceParameter(CPortDevice* device, const char* name, uint32_t defaultValue)
{
    const char* config = device->GetConfigKeyName();
    CParameter parameter(name, defaultValue);
    SParameterValue value;
    value.number = defaultValue;
    return parameter.GetDriverParameter(config && config[0] ? config : nullptr, value, eDriverKeyParameters);
}

uint32_t PageOf(uint32_t address) { return address >> 8 & 0xFF; }
}  // namespace

// --- Pass-through ---

int ChwPS2PDPort::SendAuxDeviceByte(uint8_t byte, int tunnel, int resetMark)
{
    if (!m_pPS2Port)
        return 0;
    if (tunnel && !m_bGlassPass)
        return m_pPS2Port->PutAuxDeviceByte(byte, 1, 0, 0, resetMark);
    if (!tunnel || (byte != PS2_CMD_RESET && byte != PS2_CMD_SET_SCALING_21))
        return m_pPS2Port->PutAuxDeviceByte(byte, 0, 0, 0, resetMark);

    // The touchpad in glass pass keeps these two for itself unless they come behind its escape.
    for (int attempt = 0; attempt < kGlassPassEscapeAttempts; ++attempt)
    {
        const uint32_t resends = m_pPS2Port->GetMaxResends();
        m_pPS2Port->SetMaxResends(1);
        const int sent = m_pPS2Port->PutAuxDeviceByte(PS2_CMD_SET_SCALING_21, 0, 0, 0, 0) &&
                         m_pPS2Port->PutAuxDeviceByte(byte, 0, 0, 0, resetMark);
        m_pPS2Port->SetMaxResends(resends);
        if (sent)
            return 1;
        if (!m_pPS2Port->PutAuxDeviceByte(kCmdResetWrapMode, 0, 0, 0, 0))
            return 0;
    }
    m_pPS2Port->PutAuxDeviceByte(kCmdResetWrapMode, 0, 0, 0, 0);
    return 0;
}

int ChwPS2PDPort::ReceiveAuxDeviceByte(uint8_t& byte, int tunnel)
{
    if (!m_pPS2Port)
        return 0;
    return m_pPS2Port->GetAuxDeviceByte(byte, tunnel && !m_bGlassPass ? 1 : 0, -1, 0, 0);
}

int ChwPS2PDPort::SetPS2GlassPassMode(int on)
{
    if (!m_pPS2Port)
        return 0;
    if (on)
    {
        CEventLogger scope(GetControlLogger(), eEventGlassPassOn);
        uint32_t modes = 0;
        if (!m_pPS2Port->StatusRequestSequence(ePS2QueryModes, modes, PS2_NO_CACHE_KEY, 0) ||
            !m_pPS2Port->SampleRateSequence(ePS2RateModeByte, static_cast<uint8_t>(modes | kModeGlassPass), 0, 1))
            return 0;
        m_bGlassPass = 1;
        return 1;
    }
    CEventLogger scope(GetControlLogger(), eEventGlassPassOff);
    if (!m_pPS2Port->PutAuxDeviceByte(PS2_CMD_SET_SCALING_21, 0, 0, 0, 0) ||
        !m_pPS2Port->PutAuxDeviceByte(PS2_CMD_SET_SCALING_11, 0, 0, 0, 0))
        return 0;
    m_bGlassPass = 0;
    return 1;
}

// --- RMI registers over PS/2 ---

int ChwPS2PDPort::ReadRMIRegister(uint32_t reg, uint32_t& value, int argument1, int argument2)
{
    CEventLogger scope(GetControlLogger(), eEventReadRMIRegister);
    if (!m_pPS2Port)
        return 0;
    return m_pPS2Port->ReadTPRMIRegister(reg & 0xFF, value, argument1, argument2, 1);
}

void ChwPS2PDPort::WriteRMIRegister(uint32_t reg, uint32_t value, int argument) { WriteRMIByte(reg, value, argument); }

int ChwPS2PDPort::WriteRMIByte(uint32_t reg, uint32_t value, int tunnel)
{
    CEventLogger scope(GetControlLogger(), eEventWriteRMIRegister);
    if (!m_pPS2Port)
        return 0;
    return m_pPS2Port->WriteTPRMIRegister(reg & 0xFF, value & 0xFFFF, tunnel, 0);
}

int ChwPS2PDPort::ReadRMIByte(uint32_t reg, uint8_t& value)
{
    uint32_t reply = 0;
    if (!ReadRMIRegister(reg, reply, 0, -1))
        return 0;
    value = static_cast<uint8_t>(reply);
    return 1;
}

int ChwPS2PDPort::WriteRMIRegisterThenBackdoor(uint32_t reg, uint32_t value, int argument)
{
    CEventLogger scope(GetControlLogger(), eEventWriteRMIRegisterThenBackdoor);
    if (!m_pPS2Port || !m_pPS2Port->WriteTPRMIRegister(reg & 0xFF, value & 0xFFFF, argument, 1))
        return 0;
    return FullRMIBackdoor(m_pDevice);
}

// --- The back doors ---

int ChwPS2PDPort::FullRMIBackdoor(CPortDevice* /*device*/)
{
    CEventLogger scope(GetControlLogger(), static_cast<EEvent>(eEventFullRMIBackdoor + m_ulAuxPort));
    if (!m_pPS2Port)
        return 0;
    BeginCommandRun();
    const int result = SendAuxDeviceByte(PS2_CMD_DISABLE, 0, 0) &&
                       m_pPS2Port->SampleRateSequence(ePS2RateModeByte, kRMIBackdoorModeByte, 0, 0);
    FlushPacketizer();
    // The register traffic that follows needs the command state; the next data switch ends it.
    m_pPS2Port->ReleasePortMutex();
    return result;
}

int ChwPS2PDPort::TurboRMIBackdoor(CPortDevice* /*device*/)
{
    CEventLogger scope(GetControlLogger(), static_cast<EEvent>(eEventTurboRMIBackdoor + m_ulAuxPort));
    if (!m_pPS2Port)
        return 0;
    BeginCommandRun();
    const int result = SendAuxDeviceByte(PS2_CMD_DISABLE, 0, 0) && SendAuxDeviceByte(kRMITurboByte, 0, 0);
    FlushPacketizer();
    EndCommandRun(0);
    return result;
}

void ChwPS2PDPort::SetRMIActive(int active, int allPorts)
{
    if (!m_pPS2Port)
        return;
    if (!allPorts)
    {
        m_pPS2Port->DisableWrite(m_ulAuxPort, active);
        return;
    }
    for (uint32_t aux = 0; aux < 4; ++aux)
        m_pPS2Port->DisableWrite(aux, active);
}

int ChwPS2PDPort::ReZeroDevice()
{
    if (!m_pPS2Port || !FullRMIBackdoor(m_pDevice) || !WriteRMIByte(kRMIPageRegister, 0))
        return 0;
    for (int top = kPageDescriptionTop; top >= kQueryBaseOffset; top -= kPageDescriptionEntry)
    {
        uint8_t function = 0;
        if (!ReadRMIByte(static_cast<uint32_t>(top), function) || function == kFunctionNone)
            return 0;
        if (function != kFunctionReZero)
            continue;
        uint8_t command = 0;
        if (!ReadRMIByte(static_cast<uint32_t>(top - kCommandBaseOffset), command) || command == 0)
            return 0;
        return WriteRMIByte(command, kReZeroCommand);
    }
    return 0;
}

// --- The LED of function 0x30 ---

int ChwPS2PDPort::FindLEDRegisters(uint32_t& page)
{
    for (page = 0; page <= kLastRMIPage; ++page)
    {
        if (page && !WriteRMIByte(kRMIPageRegister, page))
            return 0;
        for (int top = kPageDescriptionTop; top >= kQueryBaseOffset; top -= kPageDescriptionEntry)
        {
            uint8_t function = 0;
            if (!ReadRMIByte(static_cast<uint32_t>(top), function))
                return 0;
            if (function == kFunctionNone)
                break;
            if (function != kFunctionLED)
                continue;

            uint8_t queryBase = 0;
            uint8_t controlBase = 0;
            uint8_t query = 0;
            uint8_t ledCount = 0;
            if (!ReadRMIByte(static_cast<uint32_t>(top - kQueryBaseOffset), queryBase) ||
                !ReadRMIByte(static_cast<uint32_t>(top - kControlBaseOffset), controlBase) ||
                !ReadRMIByte(queryBase, query) || !ReadRMIByte((queryBase + 1u) & 0xFF, ledCount))
                return 0;
            const uint32_t control = page << 8 | controlBase;
            if ((query & (kLEDQueryPresent | kLEDQueryMasked)) == (kLEDQueryPresent | kLEDQueryMasked))
            {
                // The control bits name the LEDs; the zero bits among them shift the brightness
                // register, the lowest set one is the LED to drive.
                uint32_t bits = 0;
                if (!ReadRMIRegister(controlBase, bits, 0, -1))
                    return 0;
                uint32_t zeros = 0;
                uint32_t lowest = 0;
                for (uint32_t bit = 0; bit < ledCount && bit < kControlBitsRead; ++bit)
                {
                    if (!(bits >> bit & 1))
                        ++zeros;
                    else if (!lowest)
                        lowest = 1u << bit;
                }
                if (m_ulLEDMask == kLEDUnknownMask)
                    m_ulLEDMask = lowest;
                m_ulLEDRegister[0] = control + 4;
                m_ulLEDRegister[1] = control + 7 + zeros;
            }
            else if (query & kLEDQueryPresent)
            {
                m_ulLEDMask = 1;
                m_ulLEDRegister[0] = control + 1;
                m_ulLEDRegister[1] = control + 4;
            }
            else
                return 0;  // no LED this port can name
            return WriteRMIByte(m_ulLEDRegister[0] + 1, 0);
        }
    }
    return 0;
}

int ChwPS2PDPort::SetLEDThruRMIBackdoor(uint32_t led)
{
    if (!m_pPS2Port || !m_pDevice || !m_bRMIBackdoor || !ReadDeviceParameter(m_pDevice, "TouchZoneEnableDisableLED", 0) ||
        m_pPS2Port->GetPS2PortState() != CPS2Port::ePS2PortCommand)
        return 0;
    if (!m_pPS2Port->SampleRateSequence(ePS2RateModeByte, kRMIBackdoorModeByte, 0, 0) ||
        !WriteRMIByte(kRMIPageRegister, 0))
        return 0;
    uint32_t page = 0;
    if (m_ulLEDRegister[0] == kLEDUnknownRegister && !FindLEDRegisters(page))
        return 0;

    // Each register is reached on its own page.
    auto select = [&](uint32_t address) {
        if (PageOf(address) == page)
            return 1;
        if (!WriteRMIByte(kRMIPageRegister, PageOf(address)))
            return 0;
        page = PageOf(address);
        return 1;
    };
    uint8_t current = 0;
    if (!select(m_ulLEDRegister[0]) || !ReadRMIByte(m_ulLEDRegister[0], current))
        return 0;
    const uint8_t mask = m_ulLEDMask == kLEDUnknownMask ? 0 : static_cast<uint8_t>(m_ulLEDMask);
    if (led & kLEDByteOn)
    {
        uint8_t brightness = 0;
        if (led & kLEDByteOwnBrightness)
            brightness = static_cast<uint8_t>(led >> 12 & 0x0F);
        else if (led & kLEDByteLow)
            brightness = kLEDBrightnessLow;
        else if (led & kLEDByteHigh)
            brightness = kLEDBrightnessHigh;
        if (select(m_ulLEDRegister[1]))
            WriteRMIByte(m_ulLEDRegister[1], brightness);
        if (select(m_ulLEDRegister[0]))
            WriteRMIByte(m_ulLEDRegister[0], current | mask);
    }
    if (led & kLEDByteOff)
    {
        if (select(m_ulLEDRegister[0]))
            WriteRMIByte(m_ulLEDRegister[0], current & ~mask);
    }
    return 1;
}

// --- The RMI companion ---

const char* ChwPS2PDPort::RMIAuxPortName(uint32_t portType)
{
    const uint32_t count = sizeof(kRMIAuxPortNames) / sizeof(kRMIAuxPortNames[0]);
    return portType >= 1 && portType <= count ? kRMIAuxPortNames[portType - 1] : "Unknown";
}

void ChwPS2PDPort::HandleRMICompanion(CPortDevice* device)
{
    // A companion on its creator's channel sees the creator's touchpad and would make a companion
    // of its own, and that one another, until the driver's slots ran out.
    if (m_bCreatedByDevice)
        return;
    // A companion the driver has destroyed since is gone from its creator's links as well.
    if (m_pRMICompanion && device->GetRMICompanion() != m_pRMICompanion)
        m_pRMICompanion = nullptr;
    if (m_pRMICompanion)
    {
        device->m_eDeviceType = edtNGIPS2Legacy;
        CPDPort* port = m_pRMICompanion->GetPort();
        if (port && port->StartDevice(nullptr))
        {
            m_pRMICompanion->Detect(0, 0, nullptr);
            return;
        }
        device->m_eDeviceType = edtTouchPad;
        SetRMIActive(0, 0);
        m_bRMIStartFailed = 1;
        return;
    }

    const uint32_t portType = ReadDriverParameter("PS2RMIAuxPortType", 0);
    CPortDriver* driver = m_pDriver ? m_pDriver : CPortDriver::Current();
    if (!portType || !driver)
        return;
    CosHardwareInfo info{};
    info.PortType = static_cast<EPortType>(portType);
    info.Fd = m_pPS2Port ? m_pPS2Port->GetFd() : -1;
    info.PortInfo.PortType = info.PortType;
    std::strncpy(info.PortInfo.PortName, RMIAuxPortName(portType), sizeof(info.PortInfo.PortName) - 1);
    CPortDevice* companion = driver->CreatePointingDevice(&info, device);
    if (!companion)
        return;
    m_pRMICompanion = companion;
}

// --- The OEM stick's RAM ---

int ChwPS2PDPort::ReadOrvanePSRAMByte(uint8_t address, uint8_t& byte, int tunnel)
{
    const int sent = SendAuxDeviceByte(kCmdStickRAM, tunnel, 0) &&
                     (address < kStickRAMFirstHigh || SendAuxDeviceByte(kStickRAMHighPage, tunnel, 0)) &&
                     SendAuxDeviceByte(address, tunnel, 0);
    return sent && ReceiveAuxDeviceByte(byte, tunnel);
}

int ChwPS2PDPort::WriteOrvanePSRAMByte(uint8_t address, uint8_t value, int tunnel)
{
    const uint8_t bytes[] = {kCmdStickRAM, kStickRAMWrite, address, value};
    return SendBytes(nullptr, bytes, sizeof(bytes), tunnel);
}

int ChwPS2PDPort::ToggleOrvanePSRAMBits(uint8_t address, uint8_t mask, int tunnel)
{
    const uint8_t bytes[] = {kCmdStickRAM, kStickRAMToggle, address, mask};
    return SendBytes(nullptr, bytes, sizeof(bytes), tunnel);
}

int ChwPS2PDPort::SetOrvanePSRAMBit(uint8_t address, uint8_t bit, int on, int tunnel)
{
    uint8_t byte = 0;
    int read = 0;
    for (int attempt = 0; attempt < kStickRAMReadAttempts && !read; ++attempt)
        read = ReadOrvanePSRAMByte(address, byte, tunnel);
    if (!read)
        return 0;
    const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
    if (((byte & mask) != 0) == (on != 0))
        return 1;
    return ToggleOrvanePSRAMBits(address, mask, tunnel);
}

int ChwPS2PDPort::SendPSPressToDrag(int on, int tunnel)
{
    SendAuxDeviceByte(kCmdStickSettings, tunnel, 0);
    return WriteOrvanePSRAMByte(kStickPressToDrag, on ? 0xFF : 0xFE, tunnel);
}

int ChwPS2PDPort::SendPSReleaseToSelectSpeed(uint8_t value, int tunnel)
{
    return SendAuxDeviceByte(kCmdStickSettings, tunnel, 0) &&
           WriteOrvanePSRAMByte(kStickReleaseToSelectSpeed, value, tunnel);
}

int ChwPS2PDPort::SendPSPressToSelectSpeed(uint8_t value, int tunnel)
{
    return SendAuxDeviceByte(kCmdStickSettings, tunnel, 0) && WriteOrvanePSRAMByte(kStickPressToSelectSpeed, value, tunnel);
}

int ChwPS2PDPort::SendPSTouchSensitivity(uint8_t value, int tunnel)
{
    return SendAuxDeviceByte(kCmdStickSettings, tunnel, 0) && WriteOrvanePSRAMByte(kStickTouchSensitivity, value, tunnel);
}

int ChwPS2PDPort::SendPSPressToSelectActionToRightClick(int on, int tunnel)
{
    return WriteOrvanePSRAMByte(kStickRightClick[0], on ? 0x00 : kStickRightClickByte, tunnel) &&
           WriteOrvanePSRAMByte(kStickRightClick[1], on ? kStickRightClickByte : 0x00, tunnel) &&
           WriteOrvanePSRAMByte(kStickRightClick[2], 0x00, tunnel);
}

int ChwPS2PDPort::SendPSPressToSelect(int on, int tunnel)
{
    if (!SetOrvanePSRAMBit(kStickPressToSelect, kStickPressToSelectBit, on, tunnel))
        return 0;
    return !m_ulInvertZOnStick || SetOrvanePSRAMBit(kStickPressToSelect, kStickInvertZBit, 0, tunnel);
}

int ChwPS2PDPort::SendStickRAMSettings(CPortDevice* device)
{
    if (!device)
        return 1;
    const int tunnel = UsePassThroughTunnel(device);
    const uint32_t state = device->m_ulPSState;
    const uint8_t touch = device->m_ucPSTouchIndex;
    const uint8_t select = device->m_ucPSSelectIndex;
    // Each setting goes out once after its value changed; an index beyond the tables has no value.
    struct SSetting
    {
        uint32_t sentBit;
        bool known;
        std::function<int()> send;
    };
    const SSetting settings[] = {
        {CDeviceState::ePSRightClick, true,
         [&] { return SendPSPressToSelectActionToRightClick(state & CDeviceState::ePSRightClick, tunnel); }},
        {CDeviceState::ePSPressToSelect, true,
         [&] { return SendPSPressToSelect(state & CDeviceState::ePSPressToSelect, tunnel); }},
        {CDeviceState::ePSPressToDrag, true, [&] { return SendPSPressToDrag(state & CDeviceState::ePSPressToDrag, tunnel); }},
        {CDeviceState::eSentTouchSensitivity, touch <= CDeviceState::kMaxPSIndex,
         [&] { return SendPSTouchSensitivity(static_cast<uint8_t>(device->m_ulPSTouchSensitivity[touch]), tunnel); }},
        {CDeviceState::eSentSelectSpeed, select <= CDeviceState::kMaxPSIndex,
         [&] { return SendPSPressToSelectSpeed(static_cast<uint8_t>(device->m_ulPSSelectSpeed[select]), tunnel); }},
        {CDeviceState::ePSGestureFlag, select <= CDeviceState::kMaxPSIndex,
         [&] {
             const uint8_t speed = state & CDeviceState::ePSGestureFlag
                                       ? static_cast<uint8_t>(device->m_ulPSThirdTable[select])
                                       : kStickReleaseOff;
             return SendPSReleaseToSelectSpeed(speed, tunnel);
         }},
    };
    for (const SSetting& setting : settings)
        if (!(device->m_ulSentFlags & setting.sentBit) && setting.known && setting.send())
            device->m_ulSentFlags |= setting.sentBit;
    return 1;
}
