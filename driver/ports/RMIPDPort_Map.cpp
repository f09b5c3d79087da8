// The RMI device port's register map: construction and parameters, the table of known functions,
// the page description table scan, register access through the bus port and the prepare step.
#include "RMIPDPort.h"

#include "PortDevice.h"
#include "RMIPort.h"

#include <cstring>

namespace
{
const uint32_t kDefaultPollInterval = 12500;
const uint32_t kDefaultDisableTPDeviceMask = 16;
const uint32_t kDefaultDisablePassthruDeviceMask = 8;

// The bytes of a page description table entry.
enum EEntryByte
{
    eEntryQueryBase = 0,
    eEntryCommandBase = 1,
    eEntryControlBase = 2,
    eEntryDataBase = 3,
    eEntrySources = 4,
    eEntryFunction = 5,
};
const uint8_t kEntrySourceMask = 0x07;

// RMI4 capability bits: the F11 data-layout flags.
const uint32_t kLayoutRelative = 0x1;
const uint32_t kLayoutGesture1 = 0x2;
const uint32_t kLayoutGesture2 = 0x4;

// The interrupt status and mask words hold 32 bits.
const uint32_t kInterruptBits = 32;

struct SFunctionEntry
{
    uint32_t number;
    RMIFuncDesc::PFN_OPERATION prepare;
    RMIFuncDesc::PFN_OPERATION process;
};
const SFunctionEntry kFunctionTable[ChwRMIPDPort::kFunctions] = {
    {0x01, &ChwRMIPDPort::PrepareF01, &ChwRMIPDPort::ProcessF01Interrupt},
    {0x03, &ChwRMIPDPort::PrepareF03, &ChwRMIPDPort::ProcessF03Interrupt},
    {0x30, &ChwRMIPDPort::PrepareF30, &ChwRMIPDPort::ProcessF30Interrupt},
    {0x21, &ChwRMIPDPort::PrepareF21, &ChwRMIPDPort::ProcessF21Interrupt},
    {0x11, &ChwRMIPDPort::PrepareF11, &ChwRMIPDPort::ProcessF11Interrupt},
    {0x12, &ChwRMIPDPort::PrepareF12, &ChwRMIPDPort::ProcessF12Interrupt},
    {0x34, &ChwRMIPDPort::PrepareF34, &ChwRMIPDPort::ProcessF34Interrupt},
    {0x55, nullptr, nullptr},
};
}  // namespace

// --- Construction ---

ChwRMIPDPort::ChwRMIPDPort(CPortDriver* driver, CPortDevice* device, EPortType portType)
    : CPDPort(driver, device),
      ChwRMIPacketizer(),
      m_ePortType(portType),
      m_pRMIPort(nullptr),
      m_FuncDesc(),
      m_bPollInterrupts(0),
      m_ulPollInterval(0),
      m_ucFoundFunctions(),
      m_ulFoundFunctionCount(0),
      m_ulInterruptIndex(0),
      m_ulInterruptSources(0),
      m_ulInterruptEnableMask(0),
      m_szProductId(),
      m_ulF34BlockSize(0),
      m_bDisableDeviceViaGpio(0),
      m_ucDisableTPDeviceMask(0),
      m_ucDisablePassthruDeviceMask(0),
      m_ulKBCNotifyConfig(0),
      m_bIgnoreQuery27(0),
      m_ulPendingInterrupts(0),
      m_bInterruptsEnabled(0),
      m_ulLEDEntryCount(0),
      m_ucLEDEntries(),
      m_usLEDRegister(0),
      m_usLEDPatternRegister(0),
      m_ucPS2Ring(),
      m_ulPS2ReadPosition(0),
      m_ulPS2WritePosition(0),
      m_ulPS2FIFOSize(0),
      m_iFIFOMode(0),
      m_pPassThruDevice(nullptr),
      m_ulChainReads(0)
{
    InitRMIRegisterMap(0);

    const uint8_t busAddress = static_cast<uint8_t>(ReadParameter("RMIBusAddress", 0));
    // A bus port needs an address; without one only a port without a bus of its own goes on.
    if (busAddress == 0 && portType != ePortRMINoBus)
        return;
    if (busAddress != 0)
    {
        if (portType == ePortRMISMBus)
            m_pRMIPort = new CosSMBPort(busAddress, this);
        else if (portType == ePortRMII2C)
            m_pRMIPort = new CosI2CPort(busAddress, this);
    }

    m_bPollInterrupts = ReadParameter("RMIPollInterrupts", 0) ? 1 : 0;
    m_ulPollInterval = ReadParameter("RMIPollInterval", kDefaultPollInterval);
    m_lMaxFingerReport = static_cast<int32_t>(ReadParameter("RMIMaxFingerReport", 0xFFFFFFFF));
    m_ucGpioMask = static_cast<uint8_t>(ReadParameter("RMIGpioMask", 0));
    m_ucButtonPressedValue = static_cast<uint8_t>(ReadParameter("RMIButtonPressedValue", 0));
    m_bDisableDeviceViaGpio = ReadParameter("RMIDisableDeviceViaGpio", 0) ? 1 : 0;
    m_ucDisableTPDeviceMask = static_cast<uint8_t>(ReadParameter("RMIDisableTPDeviceMask", kDefaultDisableTPDeviceMask));
    m_ucDisablePassthruDeviceMask =
        static_cast<uint8_t>(ReadParameter("RMIDisablePassthruDeviceMask", kDefaultDisablePassthruDeviceMask));
    m_ulKBCNotifyConfig = ReadParameter("KBCNotifyConfig", 0);
    m_bIgnoreQuery27 = ReadParameter("RMIIgnoreQuery27", 0) ? 1 : 0;
}

ChwRMIPDPort::~ChwRMIPDPort()
{
    delete m_pRMIPort;
    m_pRMIPort = nullptr;
}

uint32_t ChwRMIPDPort::ReadParameter(const char* name, uint32_t defaultValue) const
{
    if (!m_pDriver)
        return defaultValue;
    SParameterValue value;
    value.number = defaultValue;
    return m_pDriver->GetDriverParameter(nullptr, name, value, eDriverKeyParameters);
}

CKbcTransactionLogger* ChwRMIPDPort::GetControlLogger() { return m_pRMIPort ? m_pRMIPort->GetTransactionLogger() : nullptr; }

// --- The function table and the scan ---

void ChwRMIPDPort::InitRMIRegisterMap(int noF01Handler)
{
    for (int slot = 0; slot < kFunctions; ++slot)
    {
        RMIFuncDesc& descriptor = m_FuncDesc[slot];
        descriptor = RMIFuncDesc();
        descriptor.FunctionNumber = kFunctionTable[slot].number;
        descriptor.Prepare = kFunctionTable[slot].prepare;
        descriptor.Process = kFunctionTable[slot].process;
    }
    if (noF01Handler)
        m_FuncDesc[eSlotF01].Process = nullptr;
}

RMIFuncDesc* ChwRMIPDPort::FindRMIFuncDesc(uint32_t functionNumber)
{
    for (RMIFuncDesc& descriptor : m_FuncDesc)
        if (descriptor.FunctionNumber == functionNumber)
            return &descriptor;
    return nullptr;
}

int ChwRMIPDPort::LoadRMIRegisterMap(int pageZeroOnly)
{
    CEventLogger mark(GetControlLogger(), eEventRMILoadRegisterMap);
    InitRMIRegisterMap(pageZeroOnly);
    m_ulInterruptIndex = 0;
    m_ulInterruptEnableMask = 0;
    m_ulFoundFunctionCount = 0;

    for (uint32_t page = 0;; ++page)
    {
        const uint16_t pageBase = static_cast<uint16_t>(page << 8);
        bool pageHasEntries = false;
        // The entries run downwards from the top one; a table that fills the page ends with the
        // lowest entry that still lies inside it.
        for (uint32_t offset = kPageDescriptionTop;; offset -= kPageDescriptionEntry)
        {
            uint8_t entry[kPageDescriptionEntry];
            if (!ReadRMIRegisters(static_cast<uint16_t>(pageBase + offset), entry, kPageDescriptionEntry))
                return 0;
            const uint8_t number = entry[eEntryFunction];
            if (number == 0)
                break;
            pageHasEntries = true;

            const uint32_t sources = entry[eEntrySources] & kEntrySourceMask;
            RMIFuncDesc* descriptor = FindRMIFuncDesc(number);
            // A function outside the table, or one named a second time, only takes its interrupt
            // bits; the first description of a function is the one kept.
            if (!descriptor || descriptor->Present)
                m_ulInterruptIndex += sources;
            else
            {
                const uint32_t first = m_ulInterruptIndex;
                uint32_t mask = 0;
                for (uint32_t source = 0; source < sources; ++source, ++m_ulInterruptIndex)
                    if (descriptor->Process && m_ulInterruptIndex < kInterruptBits)
                        mask |= 1u << m_ulInterruptIndex;
                m_ulInterruptEnableMask |= mask;
                m_ulInterruptSources = m_ulInterruptIndex;
                if (m_ulFoundFunctionCount < kMaxFoundFunctions)
                    m_ucFoundFunctions[m_ulFoundFunctionCount++] = number;

                descriptor->Present = 1;
                descriptor->Page = static_cast<uint8_t>(page);
                descriptor->SourceCount = sources;
                descriptor->FirstInterrupt = first;
                descriptor->InterruptMask = mask;
                descriptor->QueryBase = entry[eEntryQueryBase];
                descriptor->CommandBase = entry[eEntryCommandBase];
                descriptor->ControlBase = entry[eEntryControlBase];
                descriptor->DataBase = entry[eEntryDataBase];
            }
            if (offset < kPageDescriptionEntry)
                break;
        }
        if (!pageHasEntries || page == kLastPage || pageZeroOnly)
            break;
    }
    return 1;
}

// --- Register access ---

int ChwRMIPDPort::ReadRMIRegister(uint16_t address, uint8_t& value)
{
    return m_pRMIPort ? m_pRMIPort->ReadByte(address, value) : 0;
}

int ChwRMIPDPort::WriteRMIRegister(uint16_t address, uint8_t value)
{
    return m_pRMIPort ? m_pRMIPort->WriteByte(address, value) : 0;
}

int ChwRMIPDPort::ReadRMIRegisters(uint16_t address, uint16_t& value)
{
    return m_pRMIPort ? m_pRMIPort->ReadWord(address, value) : 0;
}

int ChwRMIPDPort::WriteRMIRegisters(uint16_t address, uint16_t value)
{
    return m_pRMIPort ? m_pRMIPort->WriteWord(address, value) : 0;
}

int ChwRMIPDPort::ReadRMIRegisters(uint16_t address, uint8_t* buffer, uint32_t count)
{
    return m_pRMIPort ? m_pRMIPort->ReadBlock(address, buffer, count) : 0;
}

int ChwRMIPDPort::WriteRMIRegisters(uint16_t address, const uint8_t* data, uint32_t count)
{
    return m_pRMIPort ? m_pRMIPort->WriteBlock(address, data, count) : 0;
}

// --- Prepare operations ---

uint16_t ChwRMIPDPort::RegisterAddress(const RMIFuncDesc& descriptor, uint8_t base, uint32_t offset)
{
    return static_cast<uint16_t>((descriptor.Page << 8) + base + offset);
}

uint32_t ChwRMIPDPort::ClampDataLength(uint64_t length)
{
    return length < RMIFuncDesc::kDataSize ? static_cast<uint32_t>(length) : RMIFuncDesc::kDataSize;
}

int ChwRMIPDPort::PrepareF01(RMIFuncDesc* descriptor)
{
    // The interrupt status registers: a bit per source.
    descriptor->DataAddress = RegisterAddress(*descriptor, descriptor->DataBase, 1);
    descriptor->DataLength = ClampDataLength((static_cast<uint64_t>(m_ulInterruptSources) + 7) / 8);
    return m_pRMIPort ? m_pRMIPort->OnPrepareFunc(descriptor) : 0;
}

int ChwRMIPDPort::PrepareF03(RMIFuncDesc* descriptor)
{
    // Pairs of status and byte, as many as the FIFO holds.
    descriptor->DataAddress = RegisterAddress(*descriptor, descriptor->DataBase, 2);
    descriptor->DataLength = ClampDataLength(2 * static_cast<uint64_t>(m_ulPS2FIFOSize));
    return m_pRMIPort ? m_pRMIPort->OnPrepareFunc(descriptor) : 0;
}

int ChwRMIPDPort::PrepareF11(RMIFuncDesc* descriptor)
{
    const uint64_t fingers = m_pDevice ? m_pDevice->m_ulFingerCount : 0;
    // Two state bits per finger, five bytes per finger, then the extended data when present.
    uint64_t length = 5 * fingers + (fingers + 3) / 4;
    if (m_pDevice && (m_pDevice->m_ulExtCapabilities4 & kF11ExtendedData))
    {
        const uint32_t layout = m_pDevice->m_ulRMI4Capabilities;
        length += 2 * fingers;
        if (layout & kLayoutRelative)
            length += 2 * fingers;
        if (layout & kLayoutGesture1)
            length += 1;
        if (layout & kLayoutGesture2)
            length += 1;
    }
    descriptor->DataAddress = RegisterAddress(*descriptor, descriptor->DataBase, 0);
    descriptor->DataLength = ClampDataLength(length);
    return m_pRMIPort ? m_pRMIPort->OnPrepareFunc(descriptor) : 0;
}

int ChwRMIPDPort::PrepareF12(RMIFuncDesc* descriptor)
{
    const uint64_t fingers = m_pDevice ? m_pDevice->m_ulFingerCount : 0;
    // Eight bytes per finger on top of what is there; the map load starts the length at 0.
    descriptor->DataAddress = RegisterAddress(*descriptor, descriptor->DataBase, 1);
    descriptor->DataLength = ClampDataLength(descriptor->DataLength + 8 * fingers);
    return m_pRMIPort ? m_pRMIPort->OnPrepareFunc(descriptor) : 0;
}

int ChwRMIPDPort::PrepareF21(RMIFuncDesc* descriptor)
{
    const uint32_t sensors = m_pDevice ? m_pDevice->m_ulForceCapabilities & 0x0F : 0;
    descriptor->DataAddress = RegisterAddress(*descriptor, descriptor->DataBase, 0);
    descriptor->DataLength = ClampDataLength(2 * sensors + 1);
    return m_pRMIPort ? m_pRMIPort->OnPrepareFunc(descriptor) : 0;
}

int ChwRMIPDPort::PrepareF30(RMIFuncDesc* descriptor)
{
    descriptor->DataAddress = RegisterAddress(*descriptor, descriptor->DataBase, 0);
    descriptor->DataLength = 1;
    return m_pRMIPort ? m_pRMIPort->OnPrepareFunc(descriptor) : 0;
}

int ChwRMIPDPort::PrepareF34(RMIFuncDesc* descriptor)
{
    // The flash status register follows the data block within the page: base and offset add up
    // in 8 bits.
    const uint8_t offset = static_cast<uint8_t>(descriptor->DataBase + m_ulF34BlockSize + 2);
    descriptor->DataAddress = RegisterAddress(*descriptor, offset, 0);
    descriptor->DataLength = 1;
    return m_pRMIPort ? m_pRMIPort->OnPrepareFunc(descriptor) : 0;
}
