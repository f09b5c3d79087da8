#include "RMIPort.h"

#include "MillisecondClock.h"
#include "OsHardwareInfo.h"
#include "Parameter.h"
#include "RMIPDPort.h"

#include <cstring>
#include <sys/ioctl.h>

static_assert(eRMIBusI2CWrite == _IOW('s', 1, uint32_t) && eRMIBusI2CRead == _IOR('s', 2, uint32_t) &&
                  eRMIBusSMBBlockWrite == _IOW('s', 3, uint32_t) && eRMIBusSMBBlockRead == _IOR('s', 4, uint32_t),
              "the bus requests of the device file");

namespace
{
const uint32_t kDefaultLogSize = 16000;

uint32_t ReadLogSize()
{
    CParameter parameter("KbcTransactionBufferSize", kDefaultLogSize);
    SParameterValue value;
    return parameter.GetDriverParameter("Debug", value, eDriverKeyParameters);
}

// The descriptor a concrete bus takes from the hardware information; a null argument keeps it.
// A record without a descriptor leaves the one held.
void TakeDescriptor(int& fd, CosHardwareInfo* info)
{
    if (info && info->Fd >= 0)
        fd = info->Fd;
}
}  // namespace

// --- The transfer ---

int CosRMIBusIoctl::Transfer(int fd, uint32_t request, SRMIBusRecord* record)
{
    return ioctl(fd, static_cast<unsigned long>(request), record);
}

CosRMIBusIoctl& CosRMIBusIoctl::Instance()
{
    static CosRMIBusIoctl s_Ioctl;
    return s_Ioctl;
}

// --- CRMIPort ---

namespace
{
CRMIBusTransfer* s_pDefaultTransfer = nullptr;

CRMIBusTransfer* DefaultTransfer() { return s_pDefaultTransfer ? s_pDefaultTransfer : &CosRMIBusIoctl::Instance(); }
}  // namespace

void CRMIPort::SetDefaultTransfer(CRMIBusTransfer* transfer) { s_pDefaultTransfer = transfer; }

CRMIPort::CRMIPort(uint8_t busAddress, CPDPort* owner)
    : m_ucBusAddress(busAddress),
      m_pLogger(new CKbcTransactionLogger(ReadLogSize())),
      m_pOwner(owner),
      m_bProcessingInterrupt(0),
      m_pTransfer(DefaultTransfer())
{
}

CRMIPort::~CRMIPort() { delete m_pLogger; }

void CRMIPort::SetTransfer(CRMIBusTransfer* transfer)
{
    m_pTransfer = transfer ? transfer : DefaultTransfer();
}

int CRMIPort::TransferBlock(int fd, uint32_t request, SRMIBusRecord& record, const uint8_t* data, uint8_t* buffer,
                            uint32_t count)
{
    if (count > SRMIBusRecord::kDataSize)
        return 0;
    if (data && count)
        std::memcpy(record.Data, data, count);
    if (m_pTransfer->Transfer(fd, request, &record) != 0)
        return 0;
    if (buffer && count)
        std::memcpy(buffer, record.Data, count);
    return 1;
}

int CRMIPort::GetTargetGUID() { return 0; }
int CRMIPort::OSControl(CosControlInfo*) { return 1; }
int CRMIPort::StartDevice(CosHardwareInfo*) { return 1; }
void CRMIPort::IdleDevice(CPortDevice*, int) {}
void CRMIPort::ProcessAttention(uint16_t) {}
int CRMIPort::QueryRemoveDevice() { return 1; }
void CRMIPort::OnSurpriseRemoval() {}
int CRMIPort::SwitchMode() { return 1; }

int CRMIPort::ReadByte(uint16_t address, uint8_t& value) { return Read(address, &value, 1); }

int CRMIPort::WriteByte(uint16_t address, uint8_t value) { return Write(address, &value, 1); }

int CRMIPort::ReadWord(uint16_t address, uint16_t& value)
{
    uint8_t bytes[2] = {};
    if (!Read(address, bytes, 2))
        return 0;
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return 1;
}

int CRMIPort::WriteWord(uint16_t address, uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return Write(address, bytes, 2);
}

int CRMIPort::ReadBlock(uint16_t address, uint8_t* buffer, uint32_t count) { return Read(address, buffer, count); }

int CRMIPort::WriteBlock(uint16_t address, const uint8_t* data, uint32_t count) { return Write(address, data, count); }

int CRMIPort::StartProcessingInterrupt()
{
    m_bProcessingInterrupt = 1;
    return 1;
}

void CRMIPort::FinishProcessingInterrupt() { m_bProcessingInterrupt = 0; }

int CRMIPort::IsProcessingInterrupt() { return m_bProcessingInterrupt; }

int CRMIPort::OnPrepareFunc(RMIFuncDesc*) { return 1; }

int CRMIPort::ReadFuncData(void* context, RMIFuncDesc* descriptor, PFN_RMI_FUNC_DATA_CALLBACK callback)
{
    // The prepare step keeps the length within the buffer; a descriptor filled some other way is
    // cut to it all the same.
    const uint32_t length = descriptor->DataLength < RMIFuncDesc::kDataSize ? descriptor->DataLength : RMIFuncDesc::kDataSize;
    descriptor->Pending = ReadBlock(descriptor->DataAddress, descriptor->Data, length) ? 1 : 0;
    if (callback)
        callback(context, descriptor);
    return 1;
}

// --- CRMISMBPort ---

CRMISMBPort::CRMISMBPort(uint8_t busAddress, CPDPort* owner) : CRMIPort(busAddress, owner), m_Mappings(), m_ulNextSlot(0) {}

int CRMISMBPort::SwitchMode()
{
    CEventLogger mark(m_pLogger, eEventRMISwitchMode);
    uint8_t value = 0;
    for (int attempt = 0; attempt < kModeTries; ++attempt)
    {
        if (!ReadSMBByte(kModeRegister, value))
            return 0;
        if (value == 1)
            return 1;
    }
    return 0;
}

int CRMISMBPort::Read(uint16_t address, uint8_t* buffer, uint32_t count)
{
    while (count)
    {
        const uint32_t piece = count < kMaxPiece ? count : kMaxPiece;
        if (!SMBRead(address, buffer, piece))
            return 0;
        address = static_cast<uint16_t>(address + piece);
        buffer += piece;
        count -= piece;
    }
    return 1;
}

int CRMISMBPort::Write(uint16_t address, const uint8_t* data, uint32_t count)
{
    while (count)
    {
        const uint32_t piece = count < kMaxPiece ? count : kMaxPiece;
        if (!SMBWrite(address, data, piece))
            return 0;
        address = static_cast<uint16_t>(address + piece);
        data += piece;
        count -= piece;
    }
    return 1;
}

int CRMISMBPort::SMBRead(uint16_t address, uint8_t* buffer, uint32_t count)
{
    return MappedTransfer(eSmbRead, address, buffer, nullptr, count);
}

int CRMISMBPort::SMBWrite(uint16_t address, const uint8_t* data, uint32_t count)
{
    return MappedTransfer(eSmbWrite, address, nullptr, data, count);
}

int CRMISMBPort::MappedTransfer(ESmbTransactionType type, uint16_t address, uint8_t* buffer, const uint8_t* data, uint32_t count)
{
    uint8_t code = 0;
    if (!GetSMBCommandCode(code, type, address, count, 0, 0))
        return 0;
    if (type == eSmbRead ? ReadSMBBlock(code, buffer, count) : WriteSMBBlock(code, data, count))
        return 1;
    // The device may have lost its mappings: map the address afresh into an empty table and try
    // once more.
    if (!GetSMBCommandCode(code, type, address, count, 0, 1))
        return 0;
    return type == eSmbRead ? ReadSMBBlock(code, buffer, count) : WriteSMBBlock(code, data, count);
}

int CRMISMBPort::GetSMBCommandCode(uint8_t& code, ESmbTransactionType type, uint16_t address, uint32_t count, int pin, int reset)
{
    CEventLogger log(m_pLogger);
    log.LogValues(eEventRMICommandCode, CKbcTransactionInfo::ePortCommand, CKbcTransactionInfo::eOperationWrite,
                  GetMillisecondTimeStamp(), 3, static_cast<int>(type), address >> 8, address & 0xFF);

    if (reset)
        ResetSMBMappingTable();
    else
    {
        for (int slot = 0; slot < kMappings; ++slot)
        {
            const SMapping& entry = m_Mappings[slot];
            if (entry.Address != address)
                continue;
            if (type == eSmbRead && entry.Count != static_cast<uint8_t>(count))
                continue;
            code = static_cast<uint8_t>(slot);
            return 1;
        }
    }

    int slot = -1;
    for (int tried = 0; tried < kMappings; ++tried)
    {
        const int candidate = static_cast<int>((m_ulNextSlot + tried) % kMappings);
        if (m_Mappings[candidate].Pin == 0)
        {
            slot = candidate;
            break;
        }
    }
    if (slot < 0)
        return 0;

    const uint8_t mapping[4] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(count), 1};
    if (!WriteSMBBlock(static_cast<uint8_t>(kMappingCommand + slot), mapping, sizeof(mapping)))
        return 0;
    m_Mappings[slot].Address = address;
    m_Mappings[slot].Count = static_cast<uint8_t>(count);
    m_Mappings[slot].Pin = static_cast<uint32_t>(pin);
    code = static_cast<uint8_t>(slot);
    m_ulNextSlot = static_cast<uint32_t>(slot + 1) % kMappings;
    return 1;
}

void CRMISMBPort::ResetSMBMappingTable()
{
    for (SMapping& entry : m_Mappings)
        entry = SMapping();
    m_ulNextSlot = 0;
}

// --- CosSMBPort ---

CosSMBPort::CosSMBPort(uint8_t busAddress, CPDPort* owner) : CRMISMBPort(busAddress, owner), m_iFd(-1) {}

int CosSMBPort::IsValid() { return m_iFd >= 0 ? 1 : 0; }

int CosSMBPort::StartDevice(CosHardwareInfo* info)
{
    TakeDescriptor(m_iFd, info);
    return 1;
}

int CosSMBPort::ReadSMBByte(uint8_t, uint8_t&) { return 0; }

int CosSMBPort::WriteSMBByte(uint8_t, uint8_t) { return 0; }

int CosSMBPort::ReadSMBBlock(uint8_t command, uint8_t* buffer, uint32_t count)
{
    SRMIBusRecord record{};
    record.Command = command;
    return TransferBlock(m_iFd, eRMIBusSMBBlockRead, record, nullptr, buffer, count);
}

int CosSMBPort::WriteSMBBlock(uint8_t command, const uint8_t* data, uint32_t count)
{
    SRMIBusRecord record{};
    record.Command = command;
    record.Count = count;
    return TransferBlock(m_iFd, eRMIBusSMBBlockWrite, record, data, nullptr, count);
}

// --- CosI2CPort ---

CosI2CPort::CosI2CPort(uint8_t busAddress, CPDPort* owner) : CRMIPort(busAddress, owner), m_iFd(-1) {}

int CosI2CPort::IsValid() { return m_iFd >= 0 ? 1 : 0; }

int CosI2CPort::StartDevice(CosHardwareInfo* info)
{
    TakeDescriptor(m_iFd, info);
    return 1;
}

int CosI2CPort::Read(uint16_t address, uint8_t* buffer, uint32_t count)
{
    SRMIBusRecord record{};
    record.Address = address;
    record.Count = count;
    return TransferBlock(m_iFd, eRMIBusI2CRead, record, nullptr, buffer, count);
}

int CosI2CPort::Write(uint16_t address, const uint8_t* data, uint32_t count)
{
    SRMIBusRecord record{};
    record.Address = address;
    record.Count = count;
    return TransferBlock(m_iFd, eRMIBusI2CWrite, record, data, nullptr, count);
}
