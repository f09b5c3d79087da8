#include "SimulatedRMIBus.h"

#include <algorithm>

namespace
{
const int kFailed = -1;
const uint32_t kMappingSize = 4;
}  // namespace

int CSimulatedRMIBus::Transfer(int fd, uint32_t request, SRMIBusRecord* record)
{
    ++m_count;
    STransfer transfer;
    if (m_logging)
    {
        transfer.fd = fd;
        transfer.request = request;
        transfer.record = *record;
    }
    int result = kFailed;
    if (fd >= 0 && !TakeFailure(request, *record))
        result = Answer(request, *record, transfer);
    if (m_logging)
    {
        transfer.result = result;
        m_transfers.push_back(std::move(transfer));
    }
    return result;
}

int CSimulatedRMIBus::Answer(uint32_t request, SRMIBusRecord& record, STransfer& transfer)
{
    switch (request)
    {
    case eRMIBusI2CWrite:
        if (record.Count > SRMIBusRecord::kDataSize)
            return kFailed;
        WriteRegisters(record.Address, record.Count, record, transfer);
        return 0;
    case eRMIBusI2CRead:
        if (record.Count > SRMIBusRecord::kDataSize)
            return kFailed;
        ReadRegisters(record.Address, record.Count, record, transfer);
        return 0;
    case eRMIBusSMBBlockWrite:
    {
        if (record.Count > kSMBusBlockMax)
            return kFailed;
        if (record.Command >= kMappingCommand && record.Command < kMappingCommand + kMappings)
        {
            if (record.Count != kMappingSize)
                return kFailed;
            SMapping& mapping = m_mappings[record.Command - kMappingCommand];
            mapping.mapped = true;
            mapping.address = static_cast<uint16_t>(record.Data[0] | record.Data[1] << 8);
            mapping.count = record.Data[2];
            mapping.flag = record.Data[3];
            if (m_logging)
                transfer.data.assign(record.Data, record.Data + kMappingSize);
            return 0;
        }
        if (record.Command >= kMappings || !m_mappings[record.Command].mapped)
            return kFailed;
        WriteRegisters(m_mappings[record.Command].address, record.Count, record, transfer);
        return 0;
    }
    case eRMIBusSMBBlockRead:
    {
        if (record.Command >= kMappings || !m_mappings[record.Command].mapped)
            return kFailed;
        const SMapping& mapping = m_mappings[record.Command];
        if (mapping.count > kSMBusBlockMax)
            return kFailed;
        ReadRegisters(mapping.address, mapping.count, record, transfer);
        record.Count = mapping.count;
        return 0;
    }
    default:
        return kFailed;
    }
}

void CSimulatedRMIBus::ReadRegisters(uint16_t address, uint32_t count, SRMIBusRecord& record, STransfer& transfer)
{
    m_registers.ReadBlock(address, record.Data, count);
    if (m_logging)
    {
        transfer.address = address;
        transfer.data.assign(record.Data, record.Data + count);
    }
}

void CSimulatedRMIBus::WriteRegisters(uint16_t address, uint32_t count, const SRMIBusRecord& record, STransfer& transfer)
{
    m_registers.WriteBlock(address, record.Data, count);
    if (m_logging)
    {
        transfer.address = address;
        transfer.data.assign(record.Data, record.Data + count);
    }
}

void CSimulatedRMIBus::ForgetMappings()
{
    for (SMapping& mapping : m_mappings)
        mapping = SMapping();
}

void CSimulatedRMIBus::InjectFailure(uint32_t request, int times, int target)
{
    m_failures.push_back({request, target, times});
}

bool CSimulatedRMIBus::TakeFailure(uint32_t request, const SRMIBusRecord& record)
{
    const bool i2c = request == eRMIBusI2CRead || request == eRMIBusI2CWrite;
    const int target = i2c ? record.Address : record.Command;
    for (auto failure = m_failures.begin(); failure != m_failures.end(); ++failure)
    {
        if (failure->request != request || (failure->target >= 0 && failure->target != target))
            continue;
        if (--failure->times <= 0)
            m_failures.erase(failure);
        return true;
    }
    return false;
}
