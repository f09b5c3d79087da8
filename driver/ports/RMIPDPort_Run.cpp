// The running side of the RMI device port: starting the device, the interrupt chain that reads the
// status and the data of every function that raised an interrupt and then processes them in table
// order, polling, the PS/2 pass-through through F03, the GPIO device disable, the LED of F30,
// reset and recalibration, the keyboard-controller notices and the slots the port fills.
#include "RMIPDPort.h"

#include "MillisecondClock.h"
#include "PS2PDPort.h"
#include "PortDevice.h"
#include "RMIPort.h"

#include <cerrno>
#include <ctime>

namespace
{
// A partner with this bit in its extended capabilities 4 needs the bus switched to RMI mode.
const uint32_t kPartnerNeedsModeSwitch = 0x4000;
const uint32_t kModeSwitchPause = 30;

// Extended capabilities 1: the device has LEDs.
const uint32_t kExtCaps1LEDs = 0x400000;
// Illumination flags: on, off, the two pattern bits and the own pattern in bits 12 to 15.
const uint32_t kLEDOn = 0x08;
const uint32_t kLEDOff = 0x10;
const uint32_t kLEDLow = 0x40;
const uint32_t kLEDHigh = 0x80;
const uint32_t kLEDOwnPattern = 0x100;
const uint8_t kPatternBoth = 15;
const uint8_t kPatternLow = 5;
const uint8_t kPatternHigh = 11;

// Keyboard-controller notices: the command, and the ports of command and data.
const uint8_t kKBCNotifyCommand = 0x97;
const uint8_t kKBCCommandPort = 0x64;
const uint8_t kKBCDataPort = 0x60;
const uint32_t kNotifyIdleStates = 0x01;
const uint32_t kNotifyPresenceStates = 0x20;

// F01's command register: 1 resets the device.
const uint8_t kF01Reset = 1;
// The manufacturer byte at F01's query base.
const uint8_t kManufacturerQelvaro = 1;

// The PS/2 acknowledgement, and the tries of one byte.
const uint8_t kPS2Ack = 0xFA;
const int kPS2WriteTries = 2;
// F03's FIFO modes: queue the replies in the ring, or feed the pass-through device.
const int32_t kFIFOQueue = 1;
const int32_t kFIFOPassThrough = 2;
const uint8_t kFIFOStatusByte = 0x01;

const uint32_t kStatusWordBytes = 4;

// The bytes of a function's data that its buffer holds.
uint32_t DataBytes(const RMIFuncDesc& descriptor)
{
    return descriptor.DataLength < RMIFuncDesc::kDataSize ? descriptor.DataLength : RMIFuncDesc::kDataSize;
}
}  // namespace

// --- Slots ---

void ChwRMIPDPort::OnSurpriseRemoval()
{
    if (m_pRMIPort)
        m_pRMIPort->OnSurpriseRemoval();
}

void ChwRMIPDPort::ThreadFunction()
{
    switch (m_ulWorkCode)
    {
    case ePortWorkPoll:
        OnInterrupt(kReadInterruptStatus);
        m_ulWorkCode = ePortWorkPoll;
        break;
    case ePortWorkButtonResend:
        SendPacketsWithButtonBit();
        break;
    default:
        break;
    }
}

int ChwRMIPDPort::IsValid() { return m_pRMIPort ? 1 : 0; }

int ChwRMIPDPort::SendOSControl(CosControlInfo* info) { return m_pRMIPort ? m_pRMIPort->OSControl(info) : 0; }

int ChwRMIPDPort::GetTargetGUID() { return m_pRMIPort ? m_pRMIPort->GetTargetGUID() : 0; }

void ChwRMIPDPort::ConnectSlavePointingDevice(CPortDevice* device) { m_pPassThruDevice = device; }

int ChwRMIPDPort::IdleDevice(CPortDevice* device, int argument, int /*started*/)
{
    if (m_pRMIPort)
        m_pRMIPort->IdleDevice(device, argument);
    m_bInterruptsEnabled = 0;
    return m_pRMIPort ? 1 : 0;
}

void ChwRMIPDPort::ReconnectDevice(CosHardwareInfo* /*info*/) {}

int ChwRMIPDPort::QueryRemoveDevice() { return m_pRMIPort ? m_pRMIPort->QueryRemoveDevice() : 1; }

uint32_t ChwRMIPDPort::APISaveState() { return API_SUCCESS; }

uint32_t ChwRMIPDPort::APILoadState(_EDefaultState /*state*/) { return API_SUCCESS; }

int ChwRMIPDPort::PortState() { return 0; }

EPortType ChwRMIPDPort::GetPortType() { return m_ePortType; }

uint32_t ChwRMIPDPort::GetPortNum()
{
    CPortDevice* partner = Partner();
    if (m_ePortType == ePortRMISMBus && partner)
        return partner->GetPortNum();
    return CPDPort::GetPortNum();
}

int ChwRMIPDPort::IgnoreModifierFromHotkey() { return m_ulKBCNotifyConfig >> 3 & 1; }

int ChwRMIPDPort::NotifyKBCOfDisableStateAfterHotkeyReceived() { return m_ulKBCNotifyConfig >> 4 & 1; }

int ChwRMIPDPort::FullRMIBackdoor(CPortDevice* /*device*/) { return 1; }

int ChwRMIPDPort::TurboRMIBackdoor(CPortDevice* /*device*/) { return 1; }

int ChwRMIPDPort::OnConfigurePortForIdle(int /*sendDisable*/) { return 1; }

int ChwRMIPDPort::OnConfigurePortForDiag() { return 1; }

int ChwRMIPDPort::OnDetectDeviceWheelmouse(CPortDevice* /*device*/) { return 0; }

int ChwRMIPDPort::OnDetectDeviceStick(CPortDevice* /*device*/) { return 0; }

int ChwRMIPDPort::ReadDeviceInfoNublet(CPortDevice* /*device*/) { return 0; }

int ChwRMIPDPort::ReadDeviceInfoControlBar(CPortDevice* /*device*/) { return 0; }

int ChwRMIPDPort::OnDetectDevice5BtnWheelmouse(CPortDevice* /*device*/) { return 0; }

void ChwRMIPDPort::WaitMilliseconds(uint32_t milliseconds)
{
    timespec left = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

CPortDevice* ChwRMIPDPort::Partner() const { return m_pDevice ? m_pDevice->GetPS2Companion() : nullptr; }

CPDPort* ChwRMIPDPort::PS2PartnerPort() const
{
    CPortDevice* partner = Partner();
    return partner && partner->GetPortType() == ePortPS2 ? partner->GetPort() : nullptr;
}

uint16_t ChwRMIPDPort::F01Address(uint8_t base, uint32_t offset) const
{
    return RegisterAddress(m_FuncDesc[eSlotF01], base, offset);
}

// --- Starting ---

int ChwRMIPDPort::StartDevice(CosHardwareInfo* info)
{
    CEventLogger mark(GetControlLogger(), eEventRMIStartDevice);
    if (m_ePortType == 0 || !m_pRMIPort)
        return 0;
    // The bus port learns the device file first: before that it has no descriptor and could
    // never count as valid.
    if (info && !m_pRMIPort->StartDevice(info))
        return 0;
    if (!m_pRMIPort->IsValid())
        return 0;

    CPortDevice* partner = Partner();
    CPDPort* partnerPort = PS2PartnerPort();
    if (partnerPort)
    {
        if (partner->m_eDeviceType != edtNGIPS2Legacy)
        {
            partnerPort->ConfigurePort(ePortStateDisableOn);
            partner->m_eDeviceType = edtNGIPS2Legacy;
        }
        partnerPort->SetRMIActive(1, 0);
    }

    auto fail = [&] {
        if (partnerPort)
            partnerPort->SetRMIActive(0, 0);
        return 0;
    };

    m_bInterruptsEnabled = 0;
    if (partner && (partner->m_ulExtCapabilities4 & kPartnerNeedsModeSwitch))
    {
        WaitMilliseconds(kModeSwitchPause);
        if (!m_pRMIPort->SwitchMode())
            return fail();
        // Hot keys now reach this device: the partner's hook goes over to it.
        if (HKEYBOARDHOOK hook = partner->GetKeyboardHook())
        {
            if (m_pDriver)
                m_pDriver->UnRegisterKeyboardHook(hook);
            partner->SetKeyboardHook(nullptr);
            if (m_pDriver && m_pDevice)
                m_pDevice->RegisterDeviceKeyboardHook(m_pDriver);
        }
    }

    if (!LoadRMIRegisterMap(0) || !WriteRMIInterruptEnableMask(0))
        return fail();
    // The PS/2 side handles what F01 reports.
    if (partnerPort)
        m_FuncDesc[eSlotF01].Process = nullptr;
    if (m_bPollInterrupts && !ScheduleThread(m_ulPollInterval, static_cast<EThreadFlags>(kDelayedRunFlags), ePortWorkPoll))
        return fail();
    if (!ClearInterruptStatus())
        return fail();
    if (partner && partner->GetPassThruDevice())
        partner->GetPassThruDevice()->m_eDeviceType = edtNGIPS2Legacy;
    return 1;
}

// --- Interrupt enabling and status ---

int ChwRMIPDPort::OnConfigurePortForData(int enableReporting)
{
    if (m_bPollInterrupts || !enableReporting || m_bInterruptsEnabled)
        return 1;
    if (!WriteRMIInterruptEnableMask(m_ulInterruptEnableMask))
        return 0;
    m_bInterruptsEnabled = 1;
    return 1;
}

int ChwRMIPDPort::OnConfigurePortForCommands()
{
    if (!WriteRMIInterruptEnableMask(0))
        return 0;
    m_bInterruptsEnabled = 0;
    return 1;
}

int ChwRMIPDPort::ReadRMIInterruptStatus(uint32_t& status)
{
    const uint16_t address = F01Address(m_FuncDesc[eSlotF01].DataBase, 1);
    uint8_t bytes[kStatusWordBytes] = {};
    uint32_t count = 0;
    if (m_ulInterruptSources <= 8)
    {
        count = 1;
        if (!ReadRMIRegister(address, bytes[0]))
            return 0;
    }
    else
    {
        uint16_t low = 0;
        uint16_t high = 0;
        count = m_ulInterruptSources <= 16 ? 2 : 4;
        if (!ReadRMIRegisters(address, low) || (count == 4 && !ReadRMIRegisters(static_cast<uint16_t>(address + 2), high)))
            return 0;
        bytes[0] = static_cast<uint8_t>(low);
        bytes[1] = static_cast<uint8_t>(low >> 8);
        bytes[2] = static_cast<uint8_t>(high);
        bytes[3] = static_cast<uint8_t>(high >> 8);
    }
    CEventLogger(GetControlLogger())
        .LogValues(eEventRMIInterruptStatus, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead,
                   GetMillisecondTimeStamp(), bytes, static_cast<int>(count));
    status = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
             static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return 1;
}

int ChwRMIPDPort::ClearInterruptStatus()
{
    uint32_t status = 0;
    return ReadRMIInterruptStatus(status);
}

// --- The interrupt chain ---

int ChwRMIPDPort::OnInterrupt(uint32_t status)
{
    if (!m_bInterruptsEnabled || !m_pRMIPort)
        return 0;
    if (!m_pRMIPort->StartProcessingInterrupt())
        return 0;
    m_ulChainReads = 0;
    RMIFuncDesc& f01 = m_FuncDesc[eSlotF01];
    if (status == kReadInterruptStatus)
    {
        m_pRMIPort->ReadFuncData(this, &f01, &ChwRMIPDPort::ReadFuncDataCB);
        return 1;
    }
    const uint32_t length = DataBytes(f01);
    for (uint32_t i = 0; i < length; ++i)
        f01.Data[i] = i < kStatusWordBytes ? static_cast<uint8_t>(status >> (8 * i)) : 0;
    f01.Pending = 1;
    ReadFuncDataCB(this, &f01);
    return 1;
}

void ChwRMIPDPort::ReadFuncDataCB(void* context, RMIFuncDesc* descriptor)
{
    ChwRMIPDPort* port = static_cast<ChwRMIPDPort*>(context);
    if (!port || !descriptor)
        return;
    if (!descriptor->Pending)
    {
        port->DropInterrupt();
        return;
    }
    RMIFuncDesc& f01 = port->m_FuncDesc[eSlotF01];
    if (descriptor == &f01)
    {
        // The status registers: a bit per source, byte i holding bits 8i to 8i + 7.
        uint32_t bits = 0;
        const uint32_t length = f01.DataLength < kStatusWordBytes ? f01.DataLength : kStatusWordBytes;
        for (uint32_t i = 0; i < length; ++i)
            bits |= static_cast<uint32_t>(f01.Data[i]) << (8 * i);
        port->m_ulPendingInterrupts |= bits;
        if (!(bits & f01.InterruptMask))
            f01.Pending = 0;
    }
    port->ContinueInterruptChain();
}

void ChwRMIPDPort::ContinueInterruptChain()
{
    for (int slot = 0; slot < kFunctions; ++slot)
    {
        RMIFuncDesc& descriptor = m_FuncDesc[slot];
        if (!(descriptor.InterruptMask & m_ulPendingInterrupts))
            continue;
        m_ulPendingInterrupts &= ~descriptor.InterruptMask;
        if (m_ulChainReads & (1u << slot))
            continue;
        m_ulChainReads |= 1u << slot;
        m_pRMIPort->ReadFuncData(this, &descriptor, &ChwRMIPDPort::ReadFuncDataCB);
        return;
    }
    ProcessFuncData();
    m_ulPendingInterrupts = 0;
    m_pRMIPort->FinishProcessingInterrupt();
}

void ChwRMIPDPort::DropInterrupt()
{
    for (RMIFuncDesc& descriptor : m_FuncDesc)
        descriptor.Pending = 0;
    m_ulPendingInterrupts = 0;
    if (m_pRMIPort)
        m_pRMIPort->FinishProcessingInterrupt();
}

void ChwRMIPDPort::ProcessFuncData()
{
    for (RMIFuncDesc& descriptor : m_FuncDesc)
    {
        if (!descriptor.Pending)
            continue;
        if (descriptor.Process)
            (this->*descriptor.Process)(&descriptor);
        else
            descriptor.Pending = 0;
    }
    if (m_bButtonsHeld)
        ScheduleThread(kButtonResendDelay, static_cast<EThreadFlags>(kDelayedRunFlags), ePortWorkButtonResend);
}

// --- Process operations ---

int ChwRMIPDPort::ProcessF01Interrupt(RMIFuncDesc* descriptor)
{
    descriptor->Pending = 0;
    CEventLogger mark(GetControlLogger(), eEventRMIF01Interrupt);
    return m_pDevice ? m_pDevice->Detect(0, 0, nullptr) : 0;
}

int ChwRMIPDPort::ProcessF03Interrupt(RMIFuncDesc* descriptor)
{
    descriptor->Pending = 0;
    const uint32_t length = DataBytes(*descriptor);
    CEventLogger(GetPacketLogger())
        .LogValues(eEventRMIF03Data, CKbcTransactionInfo::ePortData, CKbcTransactionInfo::eOperationRead,
                   GetMillisecondTimeStamp(), descriptor->Data, static_cast<int>(length));
    ChwPS2PDPort* guestPort =
        m_pPassThruDevice ? dynamic_cast<ChwPS2PDPort*>(m_pPassThruDevice->GetPort()) : nullptr;
    for (uint32_t i = 0; i + 1 < length; i += 2)
    {
        const uint8_t status = descriptor->Data[i];
        const uint8_t byte = descriptor->Data[i + 1];
        if (status == 0)
            continue;
        if (m_iFIFOMode == kFIFOQueue && (status & kFIFOStatusByte))
        {
            m_ucPS2Ring[m_ulPS2WritePosition] = byte;
            m_ulPS2WritePosition = (m_ulPS2WritePosition + 1) % kPS2RingSize;
        }
        else if (m_iFIFOMode == kFIFOPassThrough && guestPort)
            guestPort->ProcessData(byte, status);
    }
    return 1;
}

int ChwRMIPDPort::ProcessF30Interrupt(RMIFuncDesc* descriptor)
{
    descriptor->Pending = 0;
    CEventLogger mark(GetControlLogger(), eEventRMIF30Interrupt);
    const int send = !m_FuncDesc[eSlotF11].Pending && !m_FuncDesc[eSlotF12].Pending ? 1 : 0;
    return ProcessF30Data(descriptor->Data, DataBytes(*descriptor), send);
}

int ChwRMIPDPort::ProcessF21Interrupt(RMIFuncDesc* descriptor)
{
    descriptor->Pending = 0;
    return ProcessF21Data(descriptor->Data, DataBytes(*descriptor));
}

int ChwRMIPDPort::ProcessF11Interrupt(RMIFuncDesc* descriptor)
{
    descriptor->Pending = 0;
    CEventLogger mark(GetControlLogger(), eEventRMIF11Interrupt);
    return ProcessSensorData(0x11, descriptor->Data, DataBytes(*descriptor));
}

int ChwRMIPDPort::ProcessF12Interrupt(RMIFuncDesc* descriptor)
{
    descriptor->Pending = 0;
    CEventLogger mark(GetControlLogger(), eEventRMIF12Interrupt);
    return ProcessSensorData(0x12, descriptor->Data, DataBytes(*descriptor));
}

int ChwRMIPDPort::ProcessF34Interrupt(RMIFuncDesc* descriptor)
{
    descriptor->Pending = 0;
    return 1;
}

// --- The PS/2 pass-through FIFO ---

int ChwRMIPDPort::WritePS2Byte(uint8_t byte)
{
    const RMIFuncDesc& f03 = m_FuncDesc[eSlotF03];
    // Without F03 the data register would be some other function's register.
    if (!f03.Present)
        return 0;
    for (int attempt = 0; attempt < kPS2WriteTries; ++attempt)
    {
        m_ulPS2ReadPosition = 0;
        m_ulPS2WritePosition = 0;
        WriteRMIRegister(RegisterAddress(f03, f03.DataBase, 0), byte);
        uint8_t reply = 0;
        ReadPS2Byte(reply, 0);
        if (reply == kPS2Ack)
            return 1;
    }
    return 0;
}

int ChwRMIPDPort::ReadPS2Byte(uint8_t& byte, uint32_t /*waitTime*/)
{
    byte = m_ucPS2Ring[m_ulPS2ReadPosition % kPS2RingSize];
    m_ulPS2ReadPosition = (m_ulPS2ReadPosition + 1) % kPS2RingSize;
    return 1;
}

int ChwRMIPDPort::ClearPS2FIFO()
{
    RMIFuncDesc& f03 = m_FuncDesc[eSlotF03];
    if (!f03.Present)
        return 1;
    if (!m_pRMIPort)
        return 0;
    const uint32_t length = DataBytes(f03);
    uint8_t dropped[RMIFuncDesc::kDataSize];
    return m_pRMIPort->ReadBlock(f03.DataAddress, dropped, length);
}

void ChwRMIPDPort::PutControllerByteToPS2Port(uint8_t /*port*/, uint8_t /*value*/) {}

void ChwRMIPDPort::OnDataNotification(void* /*context*/, uint8_t address, uint16_t value)
{
    if (!m_pRMIPort)
        return;
    if (m_ePortType == ePortRMINoBus)
        m_pRMIPort->ProcessAttention(value);
    else if (address == m_pRMIPort->GetBusAddress())
        OnInterrupt(kReadInterruptStatus);
}

// --- GPIO, LEDs, reset and notices ---

int ChwRMIPDPort::CheckDeviceDisabledByGpio(int& disabled, int passThrough)
{
    if (!m_bDisableDeviceViaGpio)
        return 0;
    disabled = 0;
    const RMIFuncDesc& f30 = m_FuncDesc[eSlotF30];
    uint8_t lines = 0;
    if (!ReadRMIRegister(RegisterAddress(f30, f30.DataBase, 0), lines))
        return 1;
    const uint8_t mask = passThrough ? m_ucDisablePassthruDeviceMask : m_ucDisableTPDeviceMask;
    disabled = (lines & mask) != 0 ? 1 : 0;
    return 1;
}

int ChwRMIPDPort::OnSendDeviceState(CPortDevice* device)
{
    if (!device || !(device->m_ulExtCapabilities1 & kExtCaps1LEDs))
        return 1;
    uint32_t flags = 0;
    if (device->GetTouchZoneEnableDisableLED() != 0)
        flags = device->IsDisabled() ? device->m_ulDisabledIlluminationPower : device->m_ulEnabledIlluminationPower;

    uint8_t value = 0;
    if (!ReadRMIRegister(m_usLEDRegister, value))
        return 0;
    const uint8_t first = m_ulLEDEntryCount ? m_ucLEDEntries[0] : 0;
    if (flags & kLEDOn)
    {
        uint8_t pattern = 0;
        if (flags & kLEDOwnPattern)
            pattern = static_cast<uint8_t>(flags >> 12 & 0x0F);
        else if ((flags & kLEDLow) && (flags & kLEDHigh))
            pattern = kPatternBoth;
        else if (flags & kLEDLow)
            pattern = kPatternLow;
        else if (flags & kLEDHigh)
            pattern = kPatternHigh;
        WriteRMIRegister(m_usLEDPatternRegister, pattern);
        return WriteRMIRegister(m_usLEDRegister, static_cast<uint8_t>(value | first));
    }
    if (flags & kLEDOff)
        return WriteRMIRegister(m_usLEDRegister, static_cast<uint8_t>(value & ~first));
    return 1;
}

int ChwRMIPDPort::OnDeviceReset()
{
    ReInitialize();
    if (CPDPort* partnerPort = PS2PartnerPort())
        partnerPort->SetRMIActive(0, 0);
    return 1;
}

int ChwRMIPDPort::OnResetDevice(CPortDevice* /*device*/)
{
    const RMIFuncDesc& f01 = m_FuncDesc[eSlotF01];
    return WriteRMIRegister(F01Address(f01.CommandBase, 0), kF01Reset);
}

int ChwRMIPDPort::OnRecalibrateDevice(CPortDevice* device)
{
    const uint32_t method = device ? device->m_ulRecalibrationMethod : 0;
    if (method == 0)
        return 0;
    if (method == 1)
        return OnResetDevice(device) && OnSendDeviceState(device) ? 1 : 0;
    return 1;
}

int ChwRMIPDPort::OnDetectDeviceStandard(CPortDevice* /*device*/)
{
    uint8_t manufacturer = 0;
    return ReadRMIRegister(F01Address(m_FuncDesc[eSlotF01].QueryBase, 0), manufacturer);
}

EDeviceType ChwRMIPDPort::OnDetectDeviceQelvaro(CPortDevice* /*device*/)
{
    uint8_t manufacturer = 0;
    if (!ReadRMIRegister(F01Address(m_FuncDesc[eSlotF01].QueryBase, 0), manufacturer) ||
        manufacturer != kManufacturerQelvaro)
        return edtUnknown;
    return edtTouchPad;
}

void ChwRMIPDPort::NotifyKBCOfDeviceStateChange(uint32_t state)
{
    uint8_t value = 0;
    if ((m_ulKBCNotifyConfig & kNotifyIdleStates) && (state == 0 || state == 1))
        value = state == 1 ? 1 : 2;
    else if ((m_ulKBCNotifyConfig & kNotifyPresenceStates) && (state == 2 || state == 3))
        value = state == 2 ? 4 : 5;
    else
        return;
    CEventLogger mark(GetControlLogger(), eEventRMINotifyKBC);
    PutControllerByteToPS2Port(kKBCCommandPort, kKBCNotifyCommand);
    PutControllerByteToPS2Port(kKBCDataPort, value);
}
